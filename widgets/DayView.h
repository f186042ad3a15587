#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTime>

#include "widgets/ScheduleLayout.h"
#include "widgets/ScheduleManager.h"

class TJvTFAppt;
class TJvTFScheduleManager;

// The diary's day view: time rows down the side and one column per schedule
// and day, appointments drawn over them in lanes. Two templates: linear (one
// schedule over one or more days) and comparative (several schedules side by
// side on one day). The user selects cells by dragging over them and an
// appointment by clicking it; the appointments come from a schedule manager,
// which reads the days it does not hold yet when the view moves to them.
class TJvTFDays : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum TemplateKind { Linear, Comparative };
    struct Column
    {
        QString schedule;
        QDate date;
    };

    explicit TJvTFDays(QWidget *parent = nullptr);
    ~TJvTFDays() override;

    void SetManager(TJvTFScheduleManager *manager);
    TJvTFScheduleManager *Manager() const { return m_manager; }

    // Linear: `schedule` over `days` days from `date`.
    void SetLinear(const QString &schedule, const QDate &date, int days = 1);
    // Comparative: the schedules side by side on `date`.
    void SetComparative(const QStringList &schedules, const QDate &date);
    TemplateKind Template() const { return m_template; }
    QString LinearSchedule() const { return m_linearSchedule; }
    QStringList ComparativeSchedules() const { return m_compSchedules; }
    QDate Date() const { return m_date; }
    // Moves the view to the date, keeping its template and schedules.
    void GotoDate(const QDate &date);
    QList<Column> Columns() const { return m_columns; }

    // Rows: minutes per row, and the part of the day the grid covers (an end
    // of 00:00 is midnight at the end of the day).
    void SetGranularity(int minutes);
    int Granularity() const { return m_granularity; }
    void SetGridTimes(const QTime &start, const QTime &end);
    QTime GridStartTime() const { return QTime::fromMSecsSinceStartOfDay(m_gridStart * 60000); }
    QTime GridEndTime() const;
    int RowCount() const;
    QTime RowStartTime(int row) const;
    // Prime (working) time and its colour; the colour of the rest.
    void SetPrimeTime(const QTime &start, const QTime &end);
    QColor PrimeColor = QColor(255, 255, 0);
    QColor OffColor = QColor(128, 128, 128);
    bool Hour24 = false;

    // The cell selection: column and row where it starts and ends (-1 none).
    bool HasSelection() const { return m_selStartCol >= 0; }
    void SetSelection(int startCol, int startRow, int endCol, int endRow);
    void ClearSelection();
    int SelStartCol() const { return m_selStartCol; }
    int SelEndCol() const { return m_selEndCol; }
    QDateTime SelStart() const;
    QDateTime SelEnd() const;
    // The schedule of the column where the selection starts; empty when
    // nothing is selected.
    QString SelectedColumnSchedule() const;
    // The schedules of the columns from where the selection starts to where
    // it ends.
    QStringList SelectedSchedules() const;

    TJvTFAppt *SelectedAppt() const;
    void SetSelectedAppt(TJvTFAppt *appt);

    void ScrollToTime(const QTime &time);
    void ScrollToAppt(TJvTFAppt *appt);

    // Geometry, in viewport coordinates at the current scroll position.
    int RowHeight = 20;
    int ColumnHeaderHeight() const;
    int RowHeaderWidth = 64;
    QRect CellRect(int col, int row) const;
    int ColumnAt(const QPoint &pos) const;
    int RowAt(const QPoint &pos) const;
    TJvTFAppt *ApptAt(const QPoint &pos) const;
    // The appointments of a column as drawn (placed in lanes).
    QList<ScheduleLayout::DayItem> ColumnItems(int col) const;

Q_SIGNALS:
    void SelectionChanged();
    void SelectedApptChanged();
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void rebuildColumns();
    void loadColumns();
    void updateScrollBars();
    void invalidateLayout();
    QRect apptRect(int col, const ScheduleLayout::DayItem &item) const;
    int columnWidth() const;
    int minutesToY(int minutes) const;

    QPointer<TJvTFScheduleManager> m_manager;
    TemplateKind m_template = Linear;
    QString m_linearSchedule;
    int m_linearDays = 1;
    QStringList m_compSchedules;
    QDate m_date;
    QList<Column> m_columns;
    int m_granularity = 30;
    int m_gridStart = 0;         // minutes
    int m_gridEnd = 24 * 60;
    int m_primeStart = 8 * 60;
    int m_primeEnd = 17 * 60;
    int m_selStartCol = -1, m_selStartRow = -1, m_selEndCol = -1, m_selEndRow = -1;
    QString m_selectedAppt;
    mutable QHash<int, QList<ScheduleLayout::DayItem>> m_layout;   // by column
    bool m_dragging = false;
};
