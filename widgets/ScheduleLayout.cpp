/*
 * Turns appointments and dates into positions and texts, keeping no state between calls. LayoutDay
 * cuts appointments to minutes of the day, sorts them and gives out lanes in one sweep. The date
 * functions find week starts, month pages and month steps by remainders of 7 and 12.
 */
#include "widgets/ScheduleLayout.h"

#include "widgets/ScheduleAppt.h"

#include <QTime>
#include <algorithm>

namespace ScheduleLayout {

namespace {
constexpr int MinutesPerDay = 24 * 60;

// The result stays within 0 to 1440: 22:00 to 02:00 becomes 1320 to 1440 on the first day and 0 to
// 120 on the next.
int minuteOfDay(const QDateTime &at, const QDate &day)
{
    if (at.date() < day)
        return 0;
    if (at.date() > day)
        return MinutesPerDay;
    return at.time().hour() * 60 + at.time().minute();
}
}

QList<DayItem> LayoutDay(const QList<TJvTFAppt *> &appts, const QDate &day, int minMinutes)
{
    QList<DayItem> items;
    items.reserve(appts.size());
    for (TJvTFAppt *appt : appts) {
        if (!appt->Overlaps(day))
            continue;
        DayItem item;
        item.appt = appt;
        item.startMinute = minuteOfDay(appt->Start(), day);
        item.endMinute = std::max(minuteOfDay(appt->End(), day), item.startMinute + std::max(minMinutes, 1));
        // A minimum length running past midnight moves the start back instead: 23:50 to 23:55 with
        // minMinutes 30 becomes 1410 to 1440.
        if (item.endMinute > MinutesPerDay) {
            item.endMinute = MinutesPerDay;
            item.startMinute = std::min(item.startMinute, MinutesPerDay - std::max(minMinutes, 1));
        }
        items.append(item);
    }
    std::stable_sort(items.begin(), items.end(), [](const DayItem &a, const DayItem &b) {
        if (a.startMinute != b.startMinute)
            return a.startMinute < b.startMinute;
        // Of two with the same start, the longer is placed first and so gets the lower lane.
        return a.endMinute > b.endMinute;
    });
    // Sweep: a cluster ends when no placed appointment reaches past the next
    // one's start. Each lane remembers where its last appointment ends.
    qsizetype clusterStart = 0;
    int clusterEnd = -1;
    QList<int> laneEnds;
    auto closeCluster = [&](qsizetype end) {
        for (qsizetype i = clusterStart; i < end; ++i)
            items[i].lanes = int(laneEnds.size());
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        DayItem &item = items[i];
        if (item.startMinute >= clusterEnd) {
            // The finished cluster must get its lane count before laneEnds is cleared.
            closeCluster(i);
            clusterStart = i;
            laneEnds.clear();
        }
        int lane = 0;
        // The lowest free lane is reused: 540-660, 570-600 and 600-630 get lanes 0, 1 and 1, and
        // lanes becomes 2 for all three.
        while (lane < laneEnds.size() && laneEnds[lane] > item.startMinute)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.append(item.endMinute);
        else
            laneEnds[lane] = item.endMinute;
        item.lane = lane;
        clusterEnd = std::max(clusterEnd, item.endMinute);
    }
    closeCluster(items.size());
    return items;
}

QString TimeText(const QTime &time, bool hour24)
{
    return time.toString(hour24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AP"));
}

QString GlanceText(const TJvTFAppt &appt, const QString &text, const QDate &day, bool showTimes, bool hour24)
{
    if (!showTimes)
        return text;
    const QString start = appt.Start().date() < day ? QStringLiteral("...") : TimeText(appt.Start().time(), hour24);
    const QString end = appt.End().date() > day ? QStringLiteral("...") : TimeText(appt.End().time(), hour24);
    return start + u'-' + end + u' ' + text;
}

QDate WeekStart(const QDate &day, Qt::DayOfWeek firstDay)
{
    // Adding 7 keeps the remainder from going negative: Wednesday (3) with Sunday (7) first gives
    // 3 days back.
    const int back = (day.dayOfWeek() - int(firstDay) + 7) % 7;
    return day.addDays(-back);
}

QList<QDate> MonthPageDays(const QDate &anyDayOfMonth, Qt::DayOfWeek firstDay)
{
    const QDate first = WeekStart(QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1), firstDay);
    QList<QDate> days;
    // At most 6 leading days and 31 of the month make 37, so the whole month fits.
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(first.addDays(i));
    return days;
}

QDate StepMonths(const QDate &date, int months)
{
    int month = date.month() - 1 + months;
    // Two months back from January gives month -2, so (-2 - 11) / 12 takes off one year and the
    // remainder gives November.
    int year = date.year() + (month >= 0 ? month / 12 : (month - 11) / 12);
    month = ((month % 12) + 12) % 12 + 1;
    int day = date.day();
    if (month == 2 && day > 28)
        day = 28;
    else if (day == 31 && (month == 4 || month == 6 || month == 9 || month == 11))
        day = 30;
    return QDate(year, month, day);
}

}
