/*
 * A repeating timer drives Poll(), which reads today's appointments of each schedule from the
 * store and passes those that are due to ring(). ring() keeps one entry per appointment
 * identifier, holding the alarm time it stands for, the next ring and the dismissal, and
 * DismissAppt() writes to the same entries. OnAlarm runs in the middle of a look and may change
 * this state, so it is checked again afterwards.
 */
#include "planner/AppointmentAlarm.h"

#include "platform/Guarded.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>

QDateTime AlarmAppointment::AlarmTime() const
{
    // A start at 10:00 with an advance of 15 gives 09:45.
    return QDateTime(StartDate, StartTime).addSecs(-qint64(AlarmAdvance) * 60);
}

TJvTFAlarm::TJvTFAlarm(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("JvTFAlarm1"));
    Clock = [] { return QDateTime::currentDateTime(); };
    m_timer = new QTimer(this);
    m_timer->setInterval(PollInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { Poll(); });
}

TJvTFAlarm::~TJvTFAlarm() = default;

bool TJvTFAlarm::Enabled() const
{
    return m_timer->isActive();
}

void TJvTFAlarm::SetEnabled(bool value)
{
    // Starting an active timer would begin its interval again and put off the next look.
    if (value && !m_timer->isActive())
        m_timer->start();
    else if (!value)
        m_timer->stop();
}

void TJvTFAlarm::AddSchedule(const QString &name)
{
    if (!m_schedules.contains(name, Qt::CaseInsensitive))
        m_schedules.append(name);
}

void TJvTFAlarm::ClearSchedules()
{
    m_schedules.clear();
    m_ringing.clear();
}

void TJvTFAlarm::DismissAppt(const QString &apptID)
{
    auto it = m_ringing.find(apptID);
    // An appointment that has not rung yet gets an entry without an alarm time, by which ring()
    // recognises an early dismissal.
    if (it == m_ringing.end())
        it = m_ringing.insert(apptID, Ringing{});
    it->dismissed = true;
}

bool TJvTFAlarm::Dismissed(const QString &apptID) const
{
    const auto it = m_ringing.constFind(apptID);
    return it != m_ringing.constEnd() && it->dismissed;
}

void TJvTFAlarm::Poll()
{
    if (!Enabled() || !m_store || m_polling)
        return;
    // A handler that runs an event loop, for a dialog say, lets the timer fire again; this flag
    // makes that nested look return at once.
    m_polling = true;
    QPointer<TJvTFAlarm> self(this);
    guarded([&] {
        const QDateTime now = Clock();
        // A shared appointment held in two schedules rings once.
        QSet<QString> seen;
        // A copy, since the handler may add or clear schedules during the loop.
        const QStringList schedules = m_schedules;
        for (const QString &schedule : schedules) {
            const QList<AlarmAppointment> appts = m_store->AlarmAppointments(schedule, now.date());
            for (const AlarmAppointment &appt : appts) {
                if (!appt.AlarmEnabled || seen.contains(appt.ApptID))
                    continue;
                seen.insert(appt.ApptID);
                if (now >= appt.AlarmTime())
                    ring(appt, now);
                // The handler may have switched the alarm off, or ended it.
                if (!self || !Enabled() || !m_store)
                    return;
            }
        }
    });
    if (self)
        m_polling = false;
}

void TJvTFAlarm::ring(const AlarmAppointment &appt, const QDateTime &now)
{
    Ringing &entry = m_ringing[appt.ApptID];
    // A new entry has an invalid time and so always differs. Moving a dismissed appointment from
    // 10:00 to 11:00 also lands here and drops the dismissal.
    if (entry.alarmTime != appt.AlarmTime()) {
        // A new appointment, or one moved since: its alarm starts afresh. A
        // dismissal made before anything rang (by identifier alone) stays.
        const bool dismissedUnseen = entry.dismissed && !entry.alarmTime.isValid();
        entry = Ringing{appt.AlarmTime(), QDateTime(), dismissedUnseen};
    }
    if (entry.dismissed || (entry.nextRing.isValid() && now < entry.nextRing))
        return;
    int snoozeMins = DefaultSnoozeMins;
    bool dismiss = false;
    const QString id = appt.ApptID;
    if (OnAlarm)
        OnAlarm(appt, snoozeMins, dismiss);
    // The entry is looked up again: the handler may have cleared the alarm.
    const auto it = m_ringing.find(id);
    if (it == m_ringing.end())
        return;
    if (dismiss)
        it->dismissed = true;
    else if (!it->dismissed)
        it->nextRing = now.addSecs(qint64(std::max(snoozeMins, 0)) * 60);
}
