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
    // Days not held are read; days held but read before the last
    // MarkAllStale() or ForgetDays() are read again (RereadSchedule).
    // (Arguments are taken by value: what is read may signal Changed, and a
    // view may then replace the list they came from.)
    void RequestSchedule(QString schedule, QDate from, QDate to);
    // Whether the day has been read (and is not stale).
    bool IsLoaded(const QString &schedule, const QDate &day) const;
    // The schedule's days are read again when next asked for; what is held
    // stays the object it is and is brought up to date then.
    void ForgetDays(const QString &schedule, const QDate &from, const QDate &to);
    // Every day read so far is read again when next asked for (other users
    // may have written meanwhile): cheap, nothing is read here.
    void MarkAllStale();
    // Reads the schedule's days from..to again, whether held or not, to take
    // in what other users wrote meanwhile: appointments added show, those
    // changed are taken as stored, and those deleted or taken out of the
    // schedule leave it. An appointment changed here and not yet written, or
    // inside its edit bracket, is left as it is. Signals Changed() when
    // anything held changed.
    void RereadSchedule(QString schedule, QDate from, QDate to);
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
    // Whether what is held may be replaced by what is stored.
    static bool replaceable(const TJvTFAppt *appt);
    // Takes the stored data (nothing: deleted, in no schedule now); true
    // when it differed from what was held.
    bool takeStored(TJvTFAppt *appt, const std::optional<ScheduleApptData> &stored);

    ScheduleStore *m_store = nullptr;
    QHash<QString, TJvTFAppt *> m_appts;                  // by identifier, owned
    void markRead(const QString &schedule, const QDate &from, const QDate &to);
    // schedule -> Julian day -> the generation it was read in; a day read
    // before the current generation is stale.
    QHash<QString, QHash<qint64, int>> m_loadedDays;
    int m_generation = 0;
    int m_batches = 0;
    bool m_loading = false;
};
