#pragma once
#include <QDate>
#include <QList>
#include <QString>

class TJvTFAppt;

// The arithmetic of the scheduling views, free of windows: where an
// appointment stands in a day column, the texts of the week and month cells,
// and the days a month page shows.
namespace ScheduleLayout {

// One appointment placed in a day column: its minutes within the day (an
// appointment from another day is cut at midnight) and its lane among the
// appointments it overlaps (lane 0 of `lanes`, side by side).
struct DayItem
{
    TJvTFAppt *appt = nullptr;
    int startMinute = 0;
    int endMinute = 0;
    int lane = 0;
    int lanes = 1;
};

// Places the appointments of one column on the day. Appointments that share
// time get lanes of their own; every appointment of a cluster of overlapping
// ones gets the cluster's number of lanes, so their widths agree. An
// appointment shorter than `minMinutes` is drawn that long.
QList<DayItem> LayoutDay(const QList<TJvTFAppt *> &appts, const QDate &day, int minMinutes = 1);

// A time of day as the views write it: "14:30" on the 24-hour clock, else
// "2:30 PM".
QString TimeText(const QTime &time, bool hour24);

// A glance cell's line for an appointment on the day: with times, the start
// (or "..." when it began on an earlier day) and the end (or "..." when it
// goes on past the day) before the text.
QString GlanceText(const TJvTFAppt &appt, const QString &text, const QDate &day, bool showTimes, bool hour24);

// The 42 days (six weeks) of a month page, beginning on `firstDay` of the
// week that holds the month's first day.
QList<QDate> MonthPageDays(const QDate &anyDayOfMonth, Qt::DayOfWeek firstDay);

// The first day of the week holding `day`.
QDate WeekStart(const QDate &day, Qt::DayOfWeek firstDay);

// A date moved by whole months as the diary steps: the day of month kept,
// except that a day past 28 in February becomes the 28th (leap years too) and
// a 31st in a 30-day month becomes the 30th.
QDate StepMonths(const QDate &date, int months);

}
