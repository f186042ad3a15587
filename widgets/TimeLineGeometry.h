#pragma once
#include "widgets/TimeLineItems.h"

// The timeline's calendar, free of windows: where a date lies on the screen
// and which date and row lie under a point, from the zoom (pixels per year),
// the first visible month, the header's height and the rows.
class TimeLineGeometry : public TimeLineCalendar
{
public:
    TimeLineGeometry();

    int YearWidth() const { return m_yearWidth; }
    // The zoom; a different value makes the month width YearWidth / 12
    // (values below 12 count as 12).
    bool SetYearWidth(int width);
    double MonthWidth() const { return m_monthWidth; }
    // Always the first day of a month; true when the stored day changed.
    QDate FirstVisibleDate() const { return m_firstVisible; }
    bool SetFirstVisibleDate(const QDate &date);

    int TopOffset = 21;
    // The year font's height in pixels (absolute).
    int YearFontHeight = 24;
    int ItemHeight = 12;
    int TopLevel = 0;
    // The control's client width (for VisibleEndDate).
    int ClientWidth = 0;

    int HeaderHeight() const override { return YearFontHeight * 2 + TopOffset + 32; }
    // A date's x in client pixels (may lie outside the client area).
    int XOfDate(TimeLine::TDateTime date) const;
    TimeLine::TDateTime DateAt(int x) const override;
    int LevelAt(int y) const override;
    // The date at the right edge.
    TimeLine::TDateTime VisibleEndDate() const;

    // An item's rectangle as drawn with row height h (right and bottom
    // exclusive).
    QRect ItemRect(const TJvTimeItem &item, int h) const;

private:
    int m_yearWidth = 140;
    double m_monthWidth = 12;
    QDate m_firstVisible;
};

namespace TimeLine {
// Rounds halves to the even neighbour (as the calendar arithmetic does).
int roundEven(double x);
}
