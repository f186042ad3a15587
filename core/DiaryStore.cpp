/*
 * Loads, saves and deletes appointments with SQL on the appointment and link tables. A batch load
 * moves its start date back by the longest known appointment length, then folds the joined rows,
 * one per schedule, into one record per appointment. That length is cached with a timer; loading,
 * refreshing and posting can raise it, while deleting leaves it alone, since too large a value
 * only widens the read. Schedule names are upper-cased both when read and when written, so they
 * compare without regard to case.
 */
#include "core/DiaryStore.h"

#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Query.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

QString field(const char *name)
{
    return QString::fromLatin1(name);
}

// A missing time counts as midnight: 5 May with no valid time becomes 5 May 00:00. An invalid date
// still gives an invalid result, which noteLength tests for.
QDateTime at(const QDate &date, const QTime &time)
{
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

}

QStringList DiaryStore::LoadBatchSql()
{
    // Every appointment that reaches into the range from either side, once
    // per schedule it is in; the batch keeps those of its schedule. Reading
    // by date rather than by schedule lets the start-date index bound the
    // read: no appointment that reaches the range starts before :D0.
    return {QStringLiteral("Select A.ApptID, A.StartDate, A.StartTime, A.EndDate, A.EndTime, A.Description,"),
            QStringLiteral("       A.AlarmEnabled, A.AlarmAdvance, A.Private, A.Category, A.Priority, L.SchedName"),
            QStringLiteral("  From GroupAppt A, GroupLink L"),
            QStringLiteral("  Where (A.StartDate >= :D0) And (A.StartDate <= :D2) And (A.EndDate >= :D1)"),
            QStringLiteral("    And (Lower(L.ApptID) = Lower(A.ApptID))")};
}

void DiaryStore::noteLength(const ScheduleApptData &appt)
{
    // Without a cached length there is nothing to raise. Storing this one appointment's length
    // could pass for the longest in the table and make later batches look back too little.
    if (!m_longestDays || !appt.Start.isValid() || !appt.End.isValid())
        return;
    m_longestDays = std::max(*m_longestDays, int(appt.Start.date().daysTo(appt.End.date())));
}

int DiaryStore::LongestDays()
{
    // The cached value counts only while its timer is running and young enough: at 300 seconds the
    // limit is 300000 ms. The multiplication is done in 64 bits so that a large setting cannot
    // overflow.
    if (m_longestDays && m_longestRead.isValid() && m_longestRead.elapsed() < qint64(LongestRereadSeconds) * 1000)
        return *m_longestDays;
    // Most appointments end on the day they start: only the others are read.
    engine::Query q(m_db);
    q.setSql({QStringLiteral("Select StartDate, EndDate From GroupAppt"),
              QStringLiteral("  Where EndDate > StartDate")});
    q.open();
    // Starting from 0 covers a table without multi-day appointments: the batch then looks back no
    // days at all.
    qint64 longest = 0;
    for (q.first(); !q.eof(); q.next()) {
        const QDate start = q.fieldByName(field("StartDate")).asDate();
        const QDate end = q.fieldByName(field("EndDate")).asDate();
        if (start.isValid() && end.isValid())
            longest = std::max(longest, start.daysTo(end));
    }
    q.close();
    // Capped before narrowing, so that a wildly wrong date in one row cannot overflow the int.
    m_longestDays = int(std::min<qint64>(longest, 1000000));
    m_longestRead.start();
    return *m_longestDays;
}

// Converts the current row without moving the cursor. Schedules stays empty, because the names
// come from the link table and the callers add them.
ScheduleApptData DiaryStore::readAppt(engine::Dataset &row)
{
    ScheduleApptData a;
    a.ApptID = row.fieldByName(field("ApptID")).asString();
    a.Start = at(row.fieldByName(field("StartDate")).asDate(), row.fieldByName(field("StartTime")).asTime());
    a.End = at(row.fieldByName(field("EndDate")).asDate(), row.fieldByName(field("EndTime")).asTime());
    a.Description = row.fieldByName(field("Description")).asString();
    a.AlarmEnabled = row.fieldByName(field("AlarmEnabled")).asBoolean();
    // The column is read as floating point and rounded to the nearest whole number, so 14.6 gives
    // 15 where a plain cast would give 14.
    a.AlarmAdvance = int(std::lround(row.fieldByName(field("AlarmAdvance")).asFloat()));
    a.Personal = row.fieldByName(field("Private")).asBoolean();
    a.Category = row.fieldByName(field("Category")).asInteger();
    a.Priority = row.fieldByName(field("Priority")).asInteger();
    return a;
}

QList<ScheduleApptData> DiaryStore::LoadBatch(const QString &schedule, const QDate &from, const QDate &to)
{
    const int longest = LongestDays();
    engine::Query q(m_db);
    q.setSql(LoadBatchSql());
    // With a longest length of 3 days and a range from 10 March, starts from 7 March are read: one
    // that began on 6 March could last until 9 March at most.
    q.params().setValue(field("D0"), from.addDays(-longest));
    q.params().setValue(field("D1"), from);
    q.params().setValue(field("D2"), to);
    q.open();
    QList<ScheduleApptData> appts;
    // Maps an appointment's ID to its position in the list, not to a pointer, because appending
    // may move the elements.
    QHash<QString, qsizetype> index;
    for (q.first(); !q.eof(); q.next()) {
        const QString id = q.fieldByName(field("ApptID")).asString();
        auto it = index.find(id);
        if (it == index.end()) {
            // The size before the append is the position the new record is about to take, so this
            // must precede the append.
            it = index.insert(id, appts.size());
            appts.append(readAppt(q));
            noteLength(appts.last());
        }
        const QString name = q.fieldByName(field("SchedName")).asString().toUpper();
        QStringList &schedules = appts[*it].Schedules;
        if (!schedules.contains(name))
            schedules.append(name);
    }
    q.close();
    const QString wanted = schedule.toUpper();
    // Filtered only after all rows are in: an appointment that is kept must list its other
    // schedules too, and its rows may arrive in any order.
    appts.removeIf([&](const ScheduleApptData &a) { return !a.Schedules.contains(wanted); });
    return appts;
}

std::optional<ScheduleApptData> DiaryStore::RefreshAppt(const QString &apptID)
{
    engine::Query q(m_db);
    q.setSql({QStringLiteral("Select * From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")});
    q.params().setValue(field("ApptID"), apptID);
    q.open();
    // No such row means the appointment no longer exists, which the caller sees as an empty
    // optional. One without link rows is still returned, with no schedules.
    if (q.eof())
        return std::nullopt;
    ScheduleApptData a = readAppt(q);
    q.close();
    noteLength(a);
    engine::Query links(m_db);
    links.setSql({QStringLiteral("Select SchedName From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")});
    links.params().setValue(field("ApptID"), apptID);
    links.open();
    for (links.first(); !links.eof(); links.next()) {
        const QString name = links.fieldByName(field("SchedName")).asString().toUpper();
        if (!a.Schedules.contains(name))
            a.Schedules.append(name);
    }
    return a;
}

void DiaryStore::PostAppt(const ScheduleApptData &appt)
{
    engine::TransactionGuard transaction(m_db, true);
    engine::Query row(m_db);
    row.setSql({QStringLiteral("Select * From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")});
    row.setRequestLive(true);
    row.params().setValue(field("ApptID"), appt.ApptID);
    row.open();
    // The same call adds and updates: an unknown ID gets a new row and has its key set, while a
    // known row keeps its key and has the other fields overwritten.
    if (row.eof()) {
        row.append();
        row.fieldByName(field("ApptID")).setValue(appt.ApptID);
    } else {
        row.edit();
    }
    row.fieldByName(field("StartDate")).setValue(appt.Start.date());
    row.fieldByName(field("StartTime")).setValue(appt.Start.time());
    row.fieldByName(field("EndDate")).setValue(appt.End.date());
    row.fieldByName(field("EndTime")).setValue(appt.End.time());
    row.fieldByName(field("Description")).setValue(appt.Description);
    row.fieldByName(field("AlarmEnabled")).setValue(appt.AlarmEnabled);
    row.fieldByName(field("AlarmAdvance")).setValue(appt.AlarmAdvance);
    row.fieldByName(field("Private")).setValue(appt.Personal);
    row.fieldByName(field("Category")).setValue(appt.Category);
    row.fieldByName(field("Priority")).setValue(appt.Priority);
    row.post();
    row.close();

    // The links are replaced as a whole, so a schedule taken off the appointment loses its row
    // without any comparison of old and new lists.
    engine::Query drop(m_db);
    drop.setSql({QStringLiteral("Delete From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")});
    drop.params().setValue(field("ApptID"), appt.ApptID);
    drop.execSQL();

    engine::Query add(m_db);
    add.setSql({QStringLiteral("Insert into GroupLink (SchedName, ApptID) values (:SchedName, :ApptID)")});
    for (const QString &schedule : appt.Schedules) {
        add.params().setValue(field("SchedName"), schedule.toUpper());
        add.params().setValue(field("ApptID"), appt.ApptID);
        add.execSQL();
    }
    transaction.commit();
    // Noted after the commit, so a write that throws leaves the cached length as it was.
    noteLength(appt);
}

void DiaryStore::DeleteAppt(const QString &apptID)
{
    engine::TransactionGuard transaction(m_db, true);
    // One transaction spans both deletes, so that no link rows remain for an appointment that is
    // gone.
    for (const char *table : {"GroupAppt", "GroupLink"}) {
        engine::Query del(m_db);
        del.setSql({QStringLiteral("Delete From ") + field(table), QStringLiteral("  Where ApptID = :ApptID")});
        del.params().setValue(field("ApptID"), apptID);
        del.execSQL();
    }
    transaction.commit();
}
