#pragma once
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

class QTimer;

// What the appointment alarm needs to know of an appointment.
struct AlarmAppointment
{
    QString ApptID;
    QDate StartDate;
    QTime StartTime;
    QDate EndDate;
    QTime EndTime;
    QString Description;
    bool AlarmEnabled = false;
    int AlarmAdvance = 0;   // minutes before the start at which the alarm rings

    // When the alarm starts ringing: the start less the advance.
    QDateTime AlarmTime() const;
};

// Where the alarm reads appointments from: the diary's appointment store.
// Asked at every look the alarm takes, so it always sees the store as it is.
class AppointmentAlarmStore
{
public:
    virtual ~AppointmentAlarmStore() = default;
    // The appointments of one schedule (a user's diary, named by the user's
    // log-on ID) that start on the day.
    virtual QList<AlarmAppointment> AlarmAppointments(const QString &schedule, const QDate &day) = 0;
};

// The diary's appointment alarm. While enabled it looks every PollInterval
// ms at today's appointments of the schedules it holds. An appointment with
// its alarm on starts ringing once the clock passes its start less its
// AlarmAdvance: OnAlarm runs, and again every snooze minutes, until the
// appointment is dismissed (by DismissAppt, or by the handler setting its
// dismiss flag). An appointment whose start or advance changes rings anew.
class TJvTFAlarm : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollInterval = 10000;   // ms
    static constexpr int StandardSnoozeMins = 5;

    // The handler may change the snooze minutes of this ring, or set dismiss.
    using AlarmEvent = std::function<void(const AlarmAppointment &appt, int &snoozeMins, bool &dismiss)>;

    explicit TJvTFAlarm(QObject *parent = nullptr);
    ~TJvTFAlarm() override;

    bool Enabled() const;
    void SetEnabled(bool value);

    // The store the schedules are read from; not owned. None: nothing rings.
    void SetStore(AppointmentAlarmStore *store) { m_store = store; }
    AppointmentAlarmStore *Store() const { return m_store; }

    QStringList Schedules() const { return m_schedules; }
    // Adds a schedule name (once; names compare without regard to case).
    void AddSchedule(const QString &name);
    // Lets go of every schedule and of what the alarm remembered of their
    // appointments (rings and dismissals).
    void ClearSchedules();

    // Minutes between rings when the handler does not say otherwise.
    int DefaultSnoozeMins = StandardSnoozeMins;

    // Marks the appointment's alarm dismissed: it rings no more.
    void DismissAppt(const QString &apptID);
    bool Dismissed(const QString &apptID) const;

    // One look at the schedules (what the poll timer runs). Nothing while
    // disabled, without a store, or while a look is already running.
    void Poll();

    AlarmEvent OnAlarm;
    // The time the alarm goes by; the system clock unless replaced.
    std::function<QDateTime()> Clock;

    const QTimer *PollTimer() const { return m_timer; }

private:
    struct Ringing
    {
        QDateTime alarmTime;   // the alarm this entry is about
        QDateTime nextRing;    // invalid until the first ring
        bool dismissed = false;
    };

    void ring(const AlarmAppointment &appt, const QDateTime &now);

    QTimer *m_timer = nullptr;
    AppointmentAlarmStore *m_store = nullptr;
    QStringList m_schedules;
    QHash<QString, Ringing> m_ringing;
    bool m_polling = false;
};
