#pragma once
#include <QAbstractScrollArea>
#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTime>
#include <functional>

#include "widgets/ScheduleLayout.h"
#include "widgets/ScheduleManager.h"

class QPlainTextEdit;
class TJvTFAppt;
class TJvTFScheduleManager;

// The diary's day view: time rows down the side and one column per schedule
// and day, appointments drawn over them in lanes. Two templates: linear (one
// schedule over one or more days) and comparative (several schedules side by
// side on one day). The user selects cells by dragging over them and an
// appointment by clicking it; the appointments come from a schedule manager,
// which reads the days it does not hold yet when the view moves to them.
//
// An appointment is changed in the view itself: its description in place (F2,
// or a click on the selected appointment; Return keeps the text, Escape drops
// it, Shift+Return starts a new line), its times by dragging it (by rows of
// the grid, to another day's column of the same schedule too) or one of its
// ends. Each change is one write through the manager; a failed write puts the
// appointment back as stored and is reported.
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
    // Asks the manager for the days in view (those it holds fresh are not
    // read) and paints again.
    void RefreshView();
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
    // Scrolls as little as needed to show the row whole.
    void ScrollToRow(int row);
    // The first row shown whole below the column headers.
    int FirstVisibleRow() const;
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

    // Asked before an appointment is edited in place, moved or resized (the
    // cell selection then starts in the appointment's column); refused, the
    // change does not start. None set: allowed. Whatever the answer, another
    // user's private appointment that the viewer cannot read is never changed.
    std::function<bool(TJvTFAppt *appt)> CanChangeAppt;

    // In-place editing of the selected appointment's description.
    bool BeginEditAppt();
    void EndEditAppt(bool keep);
    QPlainTextEdit *InplaceEditor() const { return m_editor; }

Q_SIGNALS:
    void SelectionChanged();
    void SelectedApptChanged();
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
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
    bool mayChange(TJvTFAppt *appt) const;
    // The first appointment of the column that takes up part of the row.
    TJvTFAppt *apptInSlot(int col, int row) const;
    // Writes the appointment's change; on failure reads it back and rethrows.
    void applyChange(TJvTFAppt *appt, const std::function<void()> &change);
    void startEditTimer();
    enum DragMode { NoDrag, Pending, Move, ResizeTop, ResizeBottom, Refused };
    DragMode grabMode(TJvTFAppt *appt, int col, const QPoint &pos) const;
    // Where the dragged appointment would go for the mouse at `pos`.
    std::pair<QDateTime, QDateTime> dragTimes(const QPoint &pos) const;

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

    // Dragging an appointment: what, how, from where, and where it would go.
    DragMode m_apptDrag = NoDrag;
    DragMode m_grab = NoDrag;      // what a drag from the press would do
    QString m_dragAppt;
    int m_dragCol = -1;
    QPoint m_pressPos;
    bool m_pressOnSelected = false;
    QDateTime m_dragStart, m_dragEnd;
    QPlainTextEdit *m_editor = nullptr;
    QString m_editedAppt;
    class QTimer *m_editTimer = nullptr;
};
