/*
 * A setter that gets a new value stores it and calls changed(), which marks the appointment
 * modified and hands it to the manager, or leaves that to EndUpdate while a bracket is open. A
 * value equal to the held one ends the setter early, without a write. The manager clears the mark
 * once it has posted the appointment.
 */
#include "widgets/ScheduleAppt.h"

#include "widgets/ScheduleManager.h"

bool TJvTFAppt::Overlaps(const QDate &day) const
{
    return OverlapsRange(day, day);
}

bool TJvTFAppt::OverlapsRange(const QDate &from, const QDate &to) const
{
    // An appointment ending at midnight does not take up the day it ends on,
    // unless it also starts there.
    QDate last = m_data.End.date();
    // 22:00 on the 4th to 00:00 on the 5th takes up the 4th alone; 00:00 to 00:00 on the 5th keeps
    // the 5th, else last would fall before the start.
    if (m_data.End.time() == QTime(0, 0) && last > m_data.Start.date())
        last = last.addDays(-1);
    return m_data.Start.date() <= to && last >= from;
}

void TJvTFAppt::SetStartEnd(const QDateTime &start, const QDateTime &end)
{
    if (m_data.Start == start && m_data.End == end)
        return;
    m_data.Start = start;
    m_data.End = end;
    changed();
}

void TJvTFAppt::SetDescription(const QString &text)
{
    if (m_data.Description == text)
        return;
    m_data.Description = text;
    changed();
}

void TJvTFAppt::SetAlarmEnabled(bool on)
{
    if (m_data.AlarmEnabled == on)
        return;
    m_data.AlarmEnabled = on;
    changed();
}

void TJvTFAppt::SetAlarmAdvance(int minutes)
{
    if (m_data.AlarmAdvance == minutes)
        return;
    m_data.AlarmAdvance = minutes;
    changed();
}

void TJvTFAppt::SetPersonal(bool on)
{
    if (m_data.Personal == on)
        return;
    m_data.Personal = on;
    changed();
}

void TJvTFAppt::SetCategory(int index)
{
    if (m_data.Category == index)
        return;
    m_data.Category = index;
    // Colours are renewed before changed(), since the signal it leads to may make views draw them
    // at once.
    m_manager->applyColors(this);
    changed();
}

void TJvTFAppt::SetPriority(int index)
{
    if (m_data.Priority == index)
        return;
    m_data.Priority = index;
    m_manager->applyColors(this);
    changed();
}

void TJvTFAppt::AddSchedule(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    if (upper.isEmpty() || InSchedule(upper))
        return;
    m_data.Schedules.append(upper);
    changed();
}

void TJvTFAppt::RemoveSchedule(const QString &name)
{
    const qsizetype before = m_data.Schedules.size();
    m_data.Schedules.removeIf([&](const QString &s) { return s.compare(name, Qt::CaseInsensitive) == 0; });
    if (m_data.Schedules.size() != before)
        changed();
}

void TJvTFAppt::BeginUpdate()
{
    ++m_updates;
}

void TJvTFAppt::EndUpdate()
{
    if (m_updates == 0)
        return;
    // The mark may be older than the bracket: a change whose write was held back is handed over
    // again here.
    if (--m_updates == 0 && m_modified)
        m_manager->apptChanged(this);
}

void TJvTFAppt::changed()
{
    m_modified = true;
    if (m_updates == 0)
        m_manager->apptChanged(this);
}
