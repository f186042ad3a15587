/*
 * Converts between dates and pixels for the timeline, counting from the first visible month. The
 * two setters keep the zoom, the month width derived from it and that month, and report whether
 * anything changed; the conversions only read this state. XOfDate goes from a date to a pixel,
 * DateAt and LevelAt go back from a point, and ItemRect builds an item's bar on XOfDate.
 */
#include "widgets/TimeLineGeometry.h"

#include <cmath>

namespace TimeLine {

int roundEven(double x)
{
    return int(engine::roundHalfEven(x));
}

}

using TimeLine::roundEven;

TimeLineGeometry::TimeLineGeometry()
{
    const QDate today = QDate::currentDate();
    m_firstVisible = QDate(today.year(), today.month(), 1);
}

bool TimeLineGeometry::SetYearWidth(int width)
{
    // Raised before the comparison, so 5 and 12 count as the same zoom.
    width = std::max(width, 12);
    if (width == m_yearWidth)
        return false;
    m_yearWidth = width;
    m_monthWidth = width / 12.0;
    return true;
}

bool TimeLineGeometry::SetFirstVisibleDate(const QDate &date)
{
    if (!date.isValid())
        return false;
    const QDate first(date.year(), date.month(), 1);
    if (first == m_firstVisible)
        return false;
    m_firstVisible = first;
    return true;
}

// A day is placed by the end of the day before it, so the 1st counts as the full previous month.
// With March first visible and a month width of 12, 15 March gives 12 * 14 / 31 = 5 and lies at x
// 5; 1 April gives 0 months plus 12 * 31 / 31 and lies at x 12.
int TimeLineGeometry::XOfDate(TimeLine::TDateTime date) const
{
    const QDate d = TimeLine::toDate(date);
    int months = (d.year() - m_firstVisible.year()) * 12 + (d.month() - m_firstVisible.month());
    if (d.day() == 1)
        --months;
    // The day and month length of the day before.
    const QDate before = d.addDays(-1);
    const int dayBefore = before.day();
    const int length = before.daysInMonth();
    const int inMonth = roundEven(m_monthWidth) * dayBefore / length;
    return roundEven(months * m_monthWidth + inMonth + m_monthWidth / 60);
}

TimeLine::TDateTime TimeLineGeometry::DateAt(int x) const
{
    const int m = int(std::trunc(x / m_monthWidth));
    const int whole = std::max(1, int(std::trunc(m_monthWidth)));
    const int r = x % whole;
    // The month m after the first visible one, carried into the year.
    const int index = m_firstVisible.month() - 1 + m;
    // Integer division cuts towards zero, so a negative index needs its own form: January with m =
    // -1 gives index -1, December of the year before.
    const int year = m_firstVisible.year() + (index >= 0 ? index / 12 : -((11 - index) / 12));
    const int month = ((index % 12) + 12) % 12 + 1;
    const int length = QDate(year, month, 1).daysInMonth();
    int day = int(std::ceil(length / m_monthWidth * r));
    day = std::clamp(day, 1, length);
    return TimeLine::fromDate(QDate(year, month, day));
}

int TimeLineGeometry::LevelAt(int y) const
{
    const int hh = HeaderHeight();
    if (y <= hh)
        return TopLevel;
    // A row height of 0 would divide by zero without the lower limit.
    return TopLevel + (y - hh) / std::max(1, ItemHeight);
}

TimeLine::TDateTime TimeLineGeometry::VisibleEndDate() const
{
    return TimeLine::fromDate(m_firstVisible) + 365.22 * (ClientWidth - 1) / m_yearWidth;
}

QRect TimeLineGeometry::ItemRect(const TJvTimeItem &item, int h) const
{
    const int left = XOfDate(item.Date());
    const int top = (item.Level() - TopLevel) * h + HeaderHeight();
    // A width in days ends at the x of its end date, so the bar's pixels follow the zoom; a width
    // in pixels does not.
    const int right = item.WidthAs() == asDays ? XOfDate(item.Date() + item.Width()) : left + item.Width();
    return QRect(left, top, right - left, h);
}
