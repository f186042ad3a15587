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
// view's schedules on that day in one line each (the glance texts), with
// "+n more" when they do not fit. The week view (one row of seven days) and
// the month view (six weeks) are its two shapes.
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

    // The days in view, row by row.
    QList<QDate> Days() const { return m_days; }
    QRect CellRect(int index) const;
    // The date under a point, and the appointment whose line is there.
    QDate DateAt(const QPoint &pos) const;
    TJvTFAppt *ApptAt(const QPoint &pos) const;
    // What a cell lists, by start.
    QList<TJvTFAppt *> CellAppointments(const QDate &day) const;
    // The lines a cell shows at its present size ("+n more" last when cut).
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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    QStringList m_dayLetters;

private:
    int titleHeight() const;
    int lineHeight() const;
    int linesFit(int index) const;
    int headerHeight() const;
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
