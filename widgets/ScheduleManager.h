#pragma once
#include "widgets/ScheduleAppt.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

// Where the schedule manager reads and writes appointments: the diary's
// tables. Errors are raised to the caller of the change.
class ScheduleStore
{
public:
    virtual ~ScheduleStore() = default;
    // The appointments of one schedule that take up any part of the days
    // from..to (those that start before or end after the range included),
    // each with all of its schedules.
    virtual QList<ScheduleApptData> LoadBatch(const QString &schedule, const QDate &from, const QDate &to) = 0;
    // One appointment as stored now; nothing when it is gone.
    virtual std::optional<ScheduleApptData> RefreshAppt(const QString &apptID) = 0;
    // Writes the appointment and replaces its schedules, all or nothing.
    virtual void PostAppt(const ScheduleApptData &appt) = 0;
    virtual void DeleteAppt(const QString &apptID) = 0;
    // The manager let go of what it had read: whatever the store keeps
    // about the tables is read again when next needed.
    virtual void Forget() {}
};

// Holds the appointments every diary view, the editor and the alarm share.
// A schedule's days are read from the store in batches the first time
// something asks for them (contiguous missing days in one batch); an
// appointment read again by a later batch, or through another schedule it is
// shared with, stays the one object already held and keeps any change made to
// it. A change made through an appointment's setters is written at once, or
// at the end of its edit bracket.
class TJvTFScheduleManager : public QObject
{
    Q_OBJECT

public:
    explicit TJvTFScheduleManager(QObject *parent = nullptr);
    ~TJvTFScheduleManager() override;

    void SetStore(ScheduleStore *store) { m_store = store; }   // not owned
    ScheduleStore *Store() const { return m_store; }

    // The user who looks at the diary (the logged-on user's schedule name):
    // another user's private appointment reads "Not available" to anyone who
    // is not one of its schedules.
    QString Viewer;
    QString DisplayText(const TJvTFAppt &appt) const;
    static QString NotAvailableText();

    // Entry i: the colour of category i and of priority i as a decimal colour
    // number (0x00BBGGRR); applied as appointments are loaded or refreshed.
    QStringList CategoryColors;
    QStringList PriorityColors;
    // The colour of entry `index` of a list; white when it is missing or no number.
    static QColor ListColor(const QStringList &list, int index);

    // Makes sure the schedule's days from..to are held (loading what is
    // missing) and returns its appointments that take up any of those days,
    // by start.
    QList<TJvTFAppt *> Appointments(const QString &schedule, const QDate &from, const QDate &to);
    // The same among what is held, without reading.
    QList<TJvTFAppt *> HeldAppointments(const QString &schedule, const QDate &from, const QDate &to) const;
    void RequestSchedule(const QString &schedule, const QDate &from, const QDate &to);
    bool IsLoaded(const QString &schedule, const QDate &day) const;
    // The schedule's days are read again when next asked for; what is held
    // stays (an appointment read again is the one held).
    void ForgetDays(const QString &schedule, const QDate &from, const QDate &to);
    // Number of batches read so far.
    int BatchCount() const { return m_batches; }

    TJvTFAppt *FindAppt(const QString &apptID) const;
    int HeldCount() const { return int(m_appts.size()); }

    // A new appointment with a new identifier, held in memory and written
    // only once it is in a schedule.
    TJvTFAppt *NewAppt();
    static QString NewApptID(const QDateTime &now);
    // Lets go of a new appointment that was never written (a cancelled add).
    void DiscardAppt(TJvTFAppt *appt);
    // Deletes from the store, then lets go of it.
    void DeleteAppt(TJvTFAppt *appt);
    // Reads the appointment again from the store.
    void RefreshAppt(TJvTFAppt *appt);
    // Writes the appointment now.
    void PostAppt(TJvTFAppt *appt);
    // Writes every changed appointment.
    void PostAppointments();
    // Forgets what was read: unchanged appointments are let go, and every
    // schedule's days are read again when next asked for.
    void Reload();

Q_SIGNALS:
    // An appointment was added, changed, deleted, or the held ones reloaded.
    void Changed();

private:
    friend class TJvTFAppt;
    void apptChanged(TJvTFAppt *appt);
    void applyColors(TJvTFAppt *appt) const;
    void loadBatch(const QString &schedule, const QDate &from, const QDate &to);
    void remove(TJvTFAppt *appt);

    ScheduleStore *m_store = nullptr;
    QHash<QString, TJvTFAppt *> m_appts;                  // by identifier, owned
    QHash<QString, QSet<qint64>> m_loadedDays;            // schedule -> Julian days
    int m_batches = 0;
    bool m_loading = false;
};
