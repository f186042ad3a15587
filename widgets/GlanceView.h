#pragma once
#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "widgets/ScheduleManager.h"

class TJvTFAppt;
class TJvTFScheduleManager;

// A glance view: a grid of day cells, each listing the appointments of the
// view's schedules on that day (the glance texts), as many as fit, and a
// "+n" mark in the day's title for those that do not. An appointment's text
// may run over up to MaxRowsPerAppt rows of its cell; its time is never cut
// (a narrow cell shows the start time only). The week view (one row of seven
// days) and the month view (six weeks) are its two shapes.
class TJvTFGlanceView : public QWidget
{
    Q_OBJECT

public:
    TJvTFGlanceView(int rows, QWidget *parent = nullptr);

    void SetManager(TJvTFScheduleManager *manager);
    TJvTFScheduleManager *Manager() const { return m_manager; }
    // The schedules shown together (an appointment shared by two of them once).
    void SetSchedules(const QStringList &schedules);
    QStringList Schedules() const { return m_schedules; }
    void SetDisplayDate(const QDate &date);
    QDate DisplayDate() const { return m_displayDate; }
    // Reads what is missing for the days in view and paints again.
    void RefreshView();

    Qt::DayOfWeek StartOfWeek = Qt::Monday;
    bool ShowTimes = true;
    bool Hour24 = false;
    int LineSpacing = 2;
    int MaxRowsPerAppt = 3;

    // What a cell shows at its present size: each appointment shown with
    // the rows of text it takes and the top of its first row, and how many
    // of the day's appointments did not fit.
    struct CellBlock
    {
        TJvTFAppt *appt = nullptr;
        QStringList rows;
        int top = 0;
    };
    struct CellContent
    {
        QList<CellBlock> blocks;
        int more = 0;
    };
    CellContent CellLayout(int index) const;
    // The mark for the appointments that do not fit: "+n".
    static QString MoreMark(int count);

    // The days in view, row by row.
    QList<QDate> Days() const { return m_days; }
    QRect CellRect(int index) const;
    // The date under a point, and the appointment whose line is there.
    QDate DateAt(const QPoint &pos) const;
    TJvTFAppt *ApptAt(const QPoint &pos) const;
    // What a cell lists, by start.
    QList<TJvTFAppt *> CellAppointments(const QDate &day) const;
    // The glance texts of the appointments a cell shows at its present size,
    // whole, one each, and the "+n" mark last when some do not fit.
    QStringList CellLines(int index) const;

    QDate SelectedDate() const { return m_selectedDate; }
    TJvTFAppt *SelectedAppt() const;

Q_SIGNALS:
    void DoubleClicked();
    void SelectionChanged();

protected:
    // The days the view shows for its display date.
    virtual QList<QDate> daysFor(const QDate &date) const = 0;
    virtual QString cellTitle(const QDate &day) const;
    virtual bool dimmed(const QDate &) const { return false; }
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    QStringList m_dayLetters;

private:
    int titleHeight() const;
    int lineHeight() const;
    int headerHeight() const;
    // The rows the appointment takes in a cell `width` wide, at most `most`.
    QStringList apptRows(const TJvTFAppt &appt, const QDate &day, int width, int most) const;
    // The appointments of every day in view, sorted out in one pass and kept
    // until the view, its schedules or the held appointments change.
    void fillCells() const;

    mutable QHash<qint64, QList<TJvTFAppt *>> m_cells;   // by Julian day
    mutable bool m_cellsValid = false;

    QPointer<TJvTFScheduleManager> m_manager;
    QStringList m_schedules;
    QDate m_displayDate;
    QList<QDate> m_days;
    int m_rows;
    QDate m_selectedDate;
    QString m_selectedAppt;
};

// Seven days from the start of the week that holds the display date.
class TJvTFWeeks : public TJvTFGlanceView
{
    Q_OBJECT

public:
    explicit TJvTFWeeks(QWidget *parent = nullptr);

protected:
    QList<QDate> daysFor(const QDate &date) const override;
    QString cellTitle(const QDate &day) const override;
};

// Six weeks around the display date's month; days of other months dimmed.
class TJvTFMonths : public TJvTFGlanceView
{
    Q_OBJECT

public:
    explicit TJvTFMonths(QWidget *parent = nullptr);

protected:
    QList<QDate> daysFor(const QDate &date) const override;
    bool dimmed(const QDate &day) const override;
};
