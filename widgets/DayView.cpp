/*
 * Shows appointments in a scrolling grid of days, with time running down and one column for a day
 * of a schedule, and lets the user select slots, drag appointments and edit their text in place.
 * The setters fix the columns; loadColumns asks the manager for their days, and ColumnItems lays a
 * column out when it is first needed and caches it until invalidateLayout. Painting, hit tests and
 * keys work from that same layout. Between events an appointment is remembered by its ID and
 * looked up again, as a reload may replace what is held. A press, the moves and the release share
 * m_apptDrag, and changes are stored through applyChange. Times of day are handled as minutes
 * since midnight.
 */
#include "widgets/DayView.h"

#include <QFocusEvent>

#include "engine/Logging.h"
#include "platform/Guarded.h"
#include "widgets/Logging.h"
#include "widgets/ScheduleAppt.h"
#include "widgets/ScheduleManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Also stands for a grid end at 24:00, which a QTime cannot express.
constexpr int MinutesPerDay = 24 * 60;
// Pixels kept free at the left of an appointment for its coloured strip: apptRect shifts the box
// by this much and paintEvent fills the gap, less one pixel.
constexpr int BarWidth = 5;
}

TJvTFDays::TJvTFDays(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("JvTFDays1"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, which is all that dragging
    // needs.
    viewport()->setMouseTracking(false);
    // Qt no longer clears the background, so paintEvent has to fill the whole viewport itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_date = QDate::currentDate();
}

TJvTFDays::~TJvTFDays()
{
    // The editor is a child of the viewport and is destroyed after this body has run, so its
    // events must stop coming here first.
    if (m_editor)
        m_editor->removeEventFilter(this);
}

void TJvTFDays::SetManager(TJvTFScheduleManager *manager)
{
    // Otherwise a manager set earlier would go on causing reloads. A null manager is accepted and
    // leaves the grid empty.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    if (m_manager) {
        connect(m_manager, &TJvTFScheduleManager::Changed, this, [this] {
            // After a reload the days in view are read again.
            loadColumns();
            invalidateLayout();
            // The reload may have dropped the selected appointment. Its ID is then forgotten and
            // the listeners are told, so that they don't go on showing it.
            if (!m_selectedAppt.isEmpty() && !SelectedAppt()) {
                m_selectedAppt.clear();
                Q_EMIT SelectedApptChanged();
            }
        });
    }
    loadColumns();
    invalidateLayout();
}

void TJvTFDays::SetLinear(const QString &schedule, const QDate &date, int days)
{
    m_template = Linear;
    // Upper case throughout, because schedule names are compared exactly when columns are matched.
    m_linearSchedule = schedule.toUpper();
    m_linearDays = std::max(days, 1);
    m_date = date;
    rebuildColumns();
}

void TJvTFDays::SetComparative(const QStringList &schedules, const QDate &date)
{
    m_template = Comparative;
    m_compSchedules.clear();
    for (const QString &s : schedules)
        m_compSchedules.append(s.toUpper());
    m_date = date;
    rebuildColumns();
}

void TJvTFDays::GotoDate(const QDate &date)
{
    // The same date leaves the selection and an open editor alone, which rebuildColumns would end.
    if (date == m_date)
        return;
    m_date = date;
    rebuildColumns();
}

// Builds the columns anew from the template: a linear view of 3 days from 1 March gets 1, 2 and 3
// March of one schedule, a comparative one gets the same date for each schedule. An open edit is
// stored first. The selection has to go because it holds column numbers, which now mean other days
// or schedules.
void TJvTFDays::rebuildColumns()
{
    EndEditAppt(true);
    m_columns.clear();
    if (m_template == Linear) {
        for (int i = 0; i < m_linearDays; ++i)
            m_columns.append({m_linearSchedule, m_date.addDays(i)});
    } else {
        for (const QString &s : std::as_const(m_compSchedules))
            m_columns.append({s, m_date});
    }
    ClearSelection();
    loadColumns();
    invalidateLayout();
    updateScrollBars();
}

void TJvTFDays::RefreshView()
{
    loadColumns();
    invalidateLayout();
}

// Has the manager fetch the day of each column. Nothing is returned here: ColumnItems picks the
// appointments up later through HeldAppointments.
void TJvTFDays::loadColumns()
{
    if (!m_manager)
        return;
    // A copy: what is read may signal Changed, which reads the columns again.
    const QList<Column> columns = m_columns;
    for (const Column &c : columns)
        m_manager->RequestSchedule(c.schedule, c.date, c.date);
}

void TJvTFDays::invalidateLayout()
{
    // The cached items hold pointers to appointments and are filed by column number, so they must
    // go whenever the appointments or the columns change.
    m_layout.clear();
    viewport()->update();
}

void TJvTFDays::SetGranularity(int minutes)
{
    m_granularity = std::clamp(minutes, 1, 60 * 24);
    // The selection is kept in row numbers, which stand for other times once the row length
    // changes.
    ClearSelection();
    updateScrollBars();
    viewport()->update();
}

void TJvTFDays::SetGridTimes(const QTime &start, const QTime &end)
{
    m_gridStart = start.isValid() ? start.msecsSinceStartOfDay() / 60000 : 0;
    m_gridEnd = end.isValid() ? end.msecsSinceStartOfDay() / 60000 : 0;
    // An end of 00:00 means midnight at the end of the day: 08:00 to 00:00 becomes 480 to 1440.
    // Any other end not after the start leaves a grid of one row, so 08:00 to 07:00 at 30 minutes
    // becomes 480 to 510. An invalid end counts as 00:00.
    if (m_gridEnd <= m_gridStart)
        m_gridEnd = m_gridEnd == 0 ? MinutesPerDay : m_gridStart + m_granularity;
    ClearSelection();
    updateScrollBars();
    viewport()->update();
}

QTime TJvTFDays::GridEndTime() const
{
    // Midnight stands for 24:00 here, and SetGridTimes reads it back the same way.
    return m_gridEnd >= MinutesPerDay ? QTime(0, 0) : QTime::fromMSecsSinceStartOfDay(m_gridEnd * 60000);
}

void TJvTFDays::SetPrimeTime(const QTime &start, const QTime &end)
{
    m_primeStart = start.msecsSinceStartOfDay() / 60000;
    m_primeEnd = end.msecsSinceStartOfDay() / 60000;
    viewport()->update();
}

int TJvTFDays::RowCount() const
{
    // Rounds up, so a last part of a row still gets a whole one: 08:00 to 17:15 at 30 minutes is
    // 555 minutes, which gives 19 rows, the last running to 17:30.
    return (m_gridEnd - m_gridStart + m_granularity - 1) / m_granularity;
}

QTime TJvTFDays::RowStartTime(int row) const
{
    // The remainder keeps a row at or past 24:00 a valid time: minute 1440 gives 00:00.
    return QTime::fromMSecsSinceStartOfDay(((m_gridStart + row * m_granularity) % MinutesPerDay) * 60000);
}

int TJvTFDays::ColumnHeaderHeight() const
{
    const int line = fontMetrics().height() + 6;
    // A comparative view needs a second line, for the schedule's name above the date.
    return m_template == Comparative ? 2 * line : line;
}

// Divides what is left of the row header evenly and drops the remainder: 500 pixels for 3 columns
// make 166 each, and the last 2 belong to no column. With no columns the width is 0, which
// ColumnAt checks before it divides by it.
int TJvTFDays::columnWidth() const
{
    if (m_columns.isEmpty())
        return 0;
    return std::max(1, (viewport()->width() - RowHeaderWidth) / int(m_columns.size()));
}

// Gives the viewport position of a minute of the day, scrolling included, so results go stale when
// the view scrolls. At 30 minutes a row, 45 minutes after the grid start lies one and a half rows
// below the header. The product is taken in 64 bits before the division.
int TJvTFDays::minutesToY(int minutes) const
{
    return ColumnHeaderHeight() - verticalScrollBar()->value()
           + int((qint64(minutes - m_gridStart) * RowHeight) / m_granularity);
}

QRect TJvTFDays::CellRect(int col, int row) const
{
    const int w = columnWidth();
    return QRect(RowHeaderWidth + col * w, ColumnHeaderHeight() - verticalScrollBar()->value() + row * RowHeight, w,
                 RowHeight);
}

int TJvTFDays::ColumnAt(const QPoint &pos) const
{
    const int w = columnWidth();
    if (w <= 0 || pos.x() < RowHeaderWidth)
        return -1;
    const int col = (pos.x() - RowHeaderWidth) / w;
    return col < m_columns.size() ? col : -1;
}

int TJvTFDays::RowAt(const QPoint &pos) const
{
    if (pos.y() < ColumnHeaderHeight())
        return -1;
    // The header doesn't scroll, so its height is taken off and the scrolled distance added to get
    // a position in the whole grid.
    const int row = (pos.y() - ColumnHeaderHeight() + verticalScrollBar()->value()) / RowHeight;
    return row < RowCount() ? row : -1;
}

// The start is the anchor and the end is the cell that moves, so the end may lie above or to the
// left of the start. The cells are stored unchecked: callers pass cells that exist.
void TJvTFDays::SetSelection(int startCol, int startRow, int endCol, int endRow)
{
    m_selStartCol = startCol;
    m_selStartRow = startRow;
    m_selEndCol = endCol;
    m_selEndRow = endRow;
    viewport()->update();
    Q_EMIT SelectionChanged();
}

void TJvTFDays::ClearSelection()
{
    // Clearing nothing stays silent, so listeners hear of real changes only.
    if (m_selStartCol < 0)
        return;
    m_selStartCol = m_selStartRow = m_selEndCol = m_selEndRow = -1;
    viewport()->update();
    Q_EMIT SelectionChanged();
}

QDateTime TJvTFDays::SelStart() const
{
    if (!HasSelection())
        return {};
    // The selection may have been made upwards, so the upper of the two rows gives the time.
    const int row = std::min(m_selStartRow, m_selEndRow);
    return QDateTime(m_columns.at(m_selStartCol).date, RowStartTime(row));
}

QDateTime TJvTFDays::SelEnd() const
{
    if (!HasSelection())
        return {};
    const int row = std::max(m_selStartRow, m_selEndRow);
    // The end is the lower edge of the last row: with a grid from 08:00 at 30 minutes, row 3 gives
    // 480 + 4 * 30 = 600, which is 10:00.
    const int end = m_gridStart + (row + 1) * m_granularity;
    const QDate date = m_columns.at(m_selEndCol).date;
    // Counting on from midnight lets a last row that ends at 24:00 give 00:00 of the next day.
    return QDateTime(date, QTime(0, 0)).addSecs(qint64(end) * 60);
}

QString TJvTFDays::SelectedColumnSchedule() const
{
    return HasSelection() && m_selStartCol < m_columns.size() ? m_columns.at(m_selStartCol).schedule : QString();
}

QStringList TJvTFDays::SelectedSchedules() const
{
    QStringList list;
    if (!HasSelection())
        return list;
    // Walks from the anchor towards the moving end, so the schedule where the selection began
    // comes first. A schedule shown in several columns is listed once.
    const int step = m_selEndCol >= m_selStartCol ? 1 : -1;
    for (int c = m_selStartCol;; c += step) {
        if (c >= 0 && c < m_columns.size() && !list.contains(m_columns.at(c).schedule))
            list.append(m_columns.at(c).schedule);
        if (c == m_selEndCol)
            break;
    }
    return list;
}

TJvTFAppt *TJvTFDays::SelectedAppt() const
{
    // Looked up afresh at each call, so the result is null once the manager no longer holds the
    // appointment.
    return m_manager && !m_selectedAppt.isEmpty() ? m_manager->FindAppt(m_selectedAppt) : nullptr;
}

void TJvTFDays::SetSelectedAppt(TJvTFAppt *appt)
{
    const QString id = appt ? appt->ID() : QString();
    if (id == m_selectedAppt)
        return;
    m_selectedAppt = id;
    viewport()->update();
    Q_EMIT SelectedApptChanged();
}

void TJvTFDays::ScrollToTime(const QTime &time)
{
    const int minutes = time.msecsSinceStartOfDay() / 60000;
    // The scroll bar counts pixels and limits the value to its range, so a time outside the grid
    // scrolls to the nearest end.
    verticalScrollBar()->setValue(int(qint64(minutes - m_gridStart) * RowHeight / m_granularity));
}

// Scrolls no further than needed: a row above the view goes to its top, one below to its bottom,
// and one in full view moves nothing.
void TJvTFDays::ScrollToRow(int row)
{
    const int top = row * RowHeight;
    const int page = std::max(viewport()->height() - ColumnHeaderHeight(), RowHeight);
    QScrollBar *bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + RowHeight > bar->value() + page)
        bar->setValue(top + RowHeight - page);
}

int TJvTFDays::FirstVisibleRow() const
{
    // Rounds up to skip a row partly hidden under the header: scrolled by one and a half rows, the
    // result is row 2.
    const int row = (verticalScrollBar()->value() + RowHeight - 1) / RowHeight;
    // The inner maximum keeps the upper bound from falling below the lower one when there are no
    // rows, which std::clamp doesn't allow.
    return std::clamp(row, 0, std::max(RowCount() - 1, 0));
}

void TJvTFDays::ScrollToAppt(TJvTFAppt *appt)
{
    if (appt)
        ScrollToTime(appt->Start().time());
}

QList<ScheduleLayout::DayItem> TJvTFDays::ColumnItems(int col) const
{
    if (col < 0 || col >= m_columns.size() || !m_manager)
        return {};
    auto it = m_layout.constFind(col);
    // Laid out at the first request, from appointments the manager holds already, so painting does
    // not ask for schedules.
    if (it == m_layout.constEnd()) {
        const Column &c = m_columns.at(col);
        const int minMinutes = std::max(m_granularity / 2, 1);
        it = m_layout.insert(col, ScheduleLayout::LayoutDay(m_manager->HeldAppointments(c.schedule, c.date, c.date),
                                                            c.date, minMinutes));
    }
    return *it;
}

// Appointments that overlap share the column side by side in lanes. A column 106 pixels wide
// leaves 99 after the strip and margin, so 3 lanes get 33 each and lane 1 starts 33 to the right
// of lane 0. The times are cut to the grid, and a box is at least 3 pixels high so that a very
// short one can still be seen and clicked.
QRect TJvTFDays::apptRect(int col, const ScheduleLayout::DayItem &item) const
{
    const int w = columnWidth();
    const int left = RowHeaderWidth + col * w + BarWidth;
    const int usable = std::max(w - BarWidth - 2, 1);
    const int laneWidth = std::max(usable / std::max(item.lanes, 1), 1);
    const int top = minutesToY(std::max(item.startMinute, m_gridStart));
    const int bottom = minutesToY(std::min(item.endMinute, m_gridEnd));
    return QRect(left + item.lane * laneWidth, top, laneWidth, std::max(bottom - top, 3));
}

TJvTFAppt *TJvTFDays::ApptAt(const QPoint &pos) const
{
    const int col = ColumnAt(pos);
    if (col < 0 || pos.y() < ColumnHeaderHeight())
        return nullptr;
    const QList<ScheduleLayout::DayItem> items = ColumnItems(col);
    // Backwards through the painting order, so that where boxes overlap the one drawn on top is
    // found. Items wholly outside the grid times are passed over as in paintEvent, since apptRect
    // would still give them 3 pixels.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        if (it->endMinute > m_gridStart && it->startMinute < m_gridEnd && apptRect(col, *it).contains(pos))
            return it->appt;
    }
    return nullptr;
}

void TJvTFDays::updateScrollBars()
{
    const int content = RowCount() * RowHeight;
    const int page = std::max(viewport()->height() - ColumnHeaderHeight(), 0);
    // A range of 0 to 0 when all rows fit, which pins the view to the top.
    verticalScrollBar()->setRange(0, std::max(content - page, 0));
    verticalScrollBar()->setPageStep(std::max(page, 1));
    verticalScrollBar()->setSingleStep(RowHeight);
}

void TJvTFDays::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TJvTFDays::scrollContentsBy(int, int)
{
    // Repainted as a whole: the column headers are drawn in the same viewport and must stay put,
    // so its pixels can't simply be shifted.
    viewport()->update();
}

bool TJvTFDays::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The text is set before the event is passed on, so the tip belongs to what is under the
        // mouse now. Away from appointments it is emptied, or the last one would linger.
        if (TJvTFAppt *appt = ApptAt(help->pos()); appt && m_manager) {
            setToolTip(ScheduleLayout::TimeText(appt->Start().time(), Hour24) + u'-'
                       + ScheduleLayout::TimeText(appt->End().time(), Hour24) + u' ' + m_manager->DisplayText(*appt));
        } else {
            setToolTip(QString());
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Paints from back to front: rows, selection, column lines, appointments, the outline of a drag,
// and the headers last.
void TJvTFDays::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect all = viewport()->rect();
    const int header = ColumnHeaderHeight();
    const int w = columnWidth();
    const int rows = RowCount();
    const int scroll = verticalScrollBar()->value();
    const QPalette pal = palette();
    p.fillRect(all, pal.color(QPalette::Base));

    // The visible rows only.
    const int firstRow = std::max(scroll / RowHeight, 0);
    // With no rows this is at most -1, so the loop below does not run.
    const int lastRow = std::min((scroll + all.height() - header) / RowHeight + 1, rows - 1);
    p.save();
    // Half-scrolled rows and appointments would otherwise run into the header area.
    p.setClipRect(QRect(0, header, all.width(), all.height() - header));
    const QColor gridColor = pal.color(QPalette::Mid);
    for (int row = firstRow; row <= lastRow; ++row) {
        const int minute = m_gridStart + row * m_granularity;
        const bool prime = minute >= m_primeStart && minute < m_primeEnd;
        const QRect rowRect(RowHeaderWidth, header - scroll + row * RowHeight, w * int(m_columns.size()), RowHeight);
        p.fillRect(rowRect, prime ? PrimeColor : OffColor);
        p.setPen(gridColor);
        p.drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
        // Row header: the time at the start of each hour or row.
        const QRect headRect(0, rowRect.top(), RowHeaderWidth - 1, RowHeight);
        p.fillRect(headRect, pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(headRect.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                   ScheduleLayout::TimeText(RowStartTime(row), Hour24));
        p.setPen(gridColor);
        p.drawLine(headRect.bottomLeft(), headRect.bottomRight());
    }
    // Selection.
    if (HasSelection()) {
        // Put in order first, as the selection may run up or to the left.
        const int c1 = std::min(m_selStartCol, m_selEndCol), c2 = std::max(m_selStartCol, m_selEndCol);
        const int r1 = std::min(m_selStartRow, m_selEndRow), r2 = std::max(m_selStartRow, m_selEndRow);
        QColor sel = pal.color(QPalette::Highlight);
        sel.setAlpha(110);
        p.fillRect(CellRect(c1, r1).united(CellRect(c2, r2)), sel);
    }
    for (int col = 0; col < m_columns.size(); ++col) {
        const int x = RowHeaderWidth + col * w;
        p.setPen(gridColor);
        p.drawLine(x, header, x, all.height());
    }
    // Appointments.
    const QFontMetrics fm = fontMetrics();
    for (int col = 0; col < m_columns.size(); ++col) {
        const QList<ScheduleLayout::DayItem> items = ColumnItems(col);
        for (const ScheduleLayout::DayItem &item : items) {
            if (item.endMinute <= m_gridStart || item.startMinute >= m_gridEnd)
                continue;
            const QRect r = apptRect(col, item);
            if (r.bottom() < header || r.top() > all.height())
                continue;
            const bool selected = item.appt->ID() == m_selectedAppt;
            // An appointment without a valid colour of its own is drawn white, and so is its
            // strip.
            p.fillRect(r, item.appt->Color.isValid() ? item.appt->Color : QColor(Qt::white));
            p.fillRect(QRect(r.left() - BarWidth + 1, r.top(), BarWidth - 1, r.height()),
                       item.appt->BarColor.isValid() ? item.appt->BarColor : QColor(Qt::white));
            p.setPen(selected ? QPen(pal.color(QPalette::Highlight), 2) : QPen(Qt::black));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            if (r.height() >= fm.height() / 2 && r.width() > 8) {
                p.setPen(Qt::black);
                const QRect textRect = r.adjusted(3, 1, -2, -1);
                const QString text = m_manager->DisplayText(*item.appt);
                // With room for two lines the text wraps; a lower box shows its first line only,
                // cut off with an ellipsis.
                if (textRect.height() >= 2 * fm.height())
                    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
                else
                    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop,
                               fm.elidedText(text.section(u'\n', 0, 0).section(u'\r', 0, 0), Qt::ElideRight,
                                             textRect.width()));
            }
        }
    }
    // Where a dragged appointment would go.
    if ((m_apptDrag == Move || m_apptDrag == ResizeTop || m_apptDrag == ResizeBottom) && m_dragStart.isValid()) {
        for (int col = 0; col < m_columns.size(); ++col) {
            const Column &c = m_columns.at(col);
            // Columns of the same schedule each show their part, so an appointment dragged to
            // 22:00 until 02:00 is outlined from minute 1320 to 1440 in one day's column and from
            // 0 to 120 in the next.
            if (c.schedule != m_columns.value(m_dragCol).schedule)
                continue;
            const QDateTime dayStart(c.date, QTime(0, 0));
            const qint64 from = std::max<qint64>(dayStart.secsTo(m_dragStart) / 60, 0);
            const qint64 to = std::min<qint64>(dayStart.secsTo(m_dragEnd) / 60, MinutesPerDay);
            if (to <= from)
                continue;
            const QRect r(RowHeaderWidth + col * w + BarWidth, minutesToY(int(from)), std::max(w - BarWidth - 2, 1),
                          std::max(minutesToY(int(to)) - minutesToY(int(from)), 3));
            p.setPen(QPen(pal.color(QPalette::Highlight), 2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }
    // Lifts the clip, without which the headers could not be drawn.
    p.restore();

    // Column headers.
    const QRect headerRect(0, 0, all.width(), header);
    p.fillRect(headerRect, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::ButtonText));
    const int line = fm.height() + 6;
    for (int col = 0; col < m_columns.size(); ++col) {
        const Column &c = m_columns.at(col);
        const QRect r(RowHeaderWidth + col * w, 0, w, header);
        const QString date = QLocale().toString(c.date, QLocale::ShortFormat);
        if (m_template == Comparative) {
            p.drawText(QRect(r.left(), 0, w, line), Qt::AlignCenter, fm.elidedText(c.schedule, Qt::ElideRight, w - 4));
            p.drawText(QRect(r.left(), line, w, line), Qt::AlignCenter, fm.elidedText(date, Qt::ElideRight, w - 4));
        } else {
            p.drawText(r, Qt::AlignCenter, fm.elidedText(date, Qt::ElideRight, w - 4));
        }
        p.setPen(gridColor);
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(pal.color(QPalette::ButtonText));
    }
    p.setPen(gridColor);
    p.drawLine(0, header - 1, all.width(), header - 1);
}

void TJvTFDays::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int col = ColumnAt(pos);
    const int row = RowAt(pos);
    // A press on a header or beside the cells changes nothing, and an open editor stays.
    if (col < 0 || row < 0)
        return;
    if (m_editTimer)
        m_editTimer->stop();
    // Comes before the appointment is looked up, since storing the edited text can change what the
    // manager holds.
    EndEditAppt(true);
    TJvTFAppt *appt = ApptAt(pos);
    // Must be asked before SetSelectedAppt, after which the answer would be yes for any
    // appointment.
    m_pressOnSelected = appt && appt->ID() == m_selectedAppt;
    SetSelectedAppt(appt);
    SetSelection(col, row, col, row);
    m_dragging = true;
    m_apptDrag = NoDrag;
    if (appt) {
        m_dragAppt = appt->ID();
        m_dragCol = col;
        m_pressPos = pos;
        m_grab = grabMode(appt, col, pos);
        // Whether this is a click or a drag is settled by mouseMoveEvent, once the mouse has gone
        // far enough.
        m_apptDrag = Pending;
    }
}

void TJvTFDays::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    if (m_apptDrag == Pending) {
        // A slight tremble of the hand is still a click.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        TJvTFAppt *appt = m_manager ? m_manager->FindAppt(m_dragAppt) : nullptr;
        // A refused move or resize ends here, without a word.
        m_apptDrag = appt && mayChange(appt) ? m_grab : Refused;
    }
    if (m_apptDrag == Refused)
        return;
    if (m_apptDrag != NoDrag) {
        // Reckoned from the stored times and the point of the press, not from the last move, so
        // rounding doesn't add up along the way. The appointment itself is left as it is until the
        // release.
        std::tie(m_dragStart, m_dragEnd) = dragTimes(pos);
        viewport()->update();
        return;
    }
    const int col = ColumnAt(pos);
    const int row = RowAt(pos);
    // Signals a change only when the mouse enters another cell, not at each pixel.
    if (col >= 0 && row >= 0 && (col != m_selEndCol || row != m_selEndRow))
        SetSelection(m_selStartCol, m_selStartRow, col, row);
}

void TJvTFDays::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // The drag is over whatever happens below, even when the appointment is gone or the change
    // fails.
    const DragMode mode = std::exchange(m_apptDrag, NoDrag);
    if (mode == Move || mode == ResizeTop || mode == ResizeBottom) {
        viewport()->update();
        TJvTFAppt *appt = m_manager ? m_manager->FindAppt(m_dragAppt) : nullptr;
        if (!appt)
            return;
        m_apptDrag = mode;   // dragTimes() reads how
        const auto [start, end] = dragTimes(event->position().toPoint());
        m_apptDrag = NoDrag;
        // A drag that ends within half a row of where it began leaves the times equal, and nothing
        // is stored.
        if (start != appt->Start() || end != appt->End())
            guarded([&] { applyChange(appt, [&] { appt->SetStartEnd(start, end); }); });
        return;
    }
    // A click on the appointment that was selected already: its text is
    // edited once it is clear that no double click follows.
    if (mode == Pending && m_pressOnSelected)
        startEditTimer();
}

void TJvTFDays::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click of the pair may have started the timer, which would open the editor on top
    // of whatever the double click does.
    if (m_editTimer)
        m_editTimer->stop();
    // The second press arrives as this event instead of a press, so the selection is made here.
    // The drag state is then cleared so that the release that follows neither moves the
    // appointment nor starts the edit timer.
    mousePressEvent(event);
    m_dragging = false;
    m_apptDrag = NoDrag;
    m_pressOnSelected = false;
    Q_EMIT DoubleClicked();
}

void TJvTFDays::startEditTimer()
{
    if (!m_editTimer) {
        m_editTimer = new QTimer(this);
        m_editTimer->setSingleShot(true);
        connect(m_editTimer, &QTimer::timeout, this, [this] { BeginEditAppt(); });
    }
    // Starting a running timer begins the wait again. BeginEditAppt checks the selection anew when
    // the time is up.
    m_editTimer->start(QApplication::doubleClickInterval());
}

bool TJvTFDays::mayChange(TJvTFAppt *appt) const
{
    if (!appt || !m_manager)
        return false;
    // A personal appointment can be changed only when it is in the viewer's own schedule, whatever
    // CanChangeAppt would say.
    if (appt->Personal() && !appt->InSchedule(m_manager->Viewer))
        return false;
    // With no CanChangeAppt set, the change is allowed.
    return !CanChangeAppt || CanChangeAppt(appt);
}

void TJvTFDays::applyChange(TJvTFAppt *appt, const std::function<void()> &change)
{
    // Taken before the change, as the pointer may no longer be good after a failure.
    const QString id = appt->ID();
    try {
        change();
    } catch (...) {
        // What is held goes back to what is stored.
        try {
            if (TJvTFAppt *held = m_manager ? m_manager->FindAppt(id) : nullptr)
                m_manager->RefreshAppt(held);
        } catch (...) {
            // A second failure is only logged, so that the caller receives the first one, which
            // tells why the change failed.
            engine::logCaughtFailure(lcWidgets(), "Reading back an appointment whose change failed");
        }
        throw;
    }
}

TJvTFDays::DragMode TJvTFDays::grabMode(TJvTFAppt *appt, int col, const QPoint &pos) const
{
    const Column &c = m_columns.at(col);
    for (const ScheduleLayout::DayItem &item : ColumnItems(col)) {
        if (item.appt != appt)
            continue;
        const QRect r = apptRect(col, item);
        // At most a quarter of the height at either end, so that low boxes keep a middle to move
        // them by: 40 pixels give an edge of 4, 8 pixels an edge of 2.
        const int edge = std::min(4, r.height() / 4);
        // An end that lies on another day is not dragged here.
        if (pos.y() <= r.top() + edge && appt->Start().date() == c.date)
            return ResizeTop;
        // An end at exactly midnight still belongs to this column's day.
        if (pos.y() >= r.bottom() - edge && appt->End() <= QDateTime(c.date.addDays(1), QTime(0, 0)))
            return ResizeBottom;
        break;
    }
    return Move;
}

// Works out the times the dragged appointment would get at pos, according to m_apptDrag; in other
// modes they come back as they are. Invalid times mean that the appointment or its column is gone.
std::pair<QDateTime, QDateTime> TJvTFDays::dragTimes(const QPoint &pos) const
{
    TJvTFAppt *appt = m_manager ? m_manager->FindAppt(m_dragAppt) : nullptr;
    if (!appt || m_dragCol < 0 || m_dragCol >= m_columns.size())
        return {};
    // Moves go by whole rows, but from the appointment's own time and not to the grid lines: 09:10
    // dragged down by 1.6 rows of 30 minutes counts as 2 rows and becomes 10:10.
    const qint64 rows = std::lround(double(pos.y() - m_pressPos.y()) / std::max(RowHeight, 1));
    const qint64 secs = rows * m_granularity * 60;
    const qint64 least = qint64(m_granularity) * 60;
    QDateTime start = appt->Start(), end = appt->End();
    switch (m_apptDrag) {
    case Move: {
        qint64 days = 0;
        const int col = ColumnAt(pos);
        // Over another schedule's column the date stays, as dragging changes times and not the
        // schedule.
        if (col >= 0 && m_columns.at(col).schedule == m_columns.at(m_dragCol).schedule)
            days = m_columns.at(m_dragCol).date.daysTo(m_columns.at(col).date);
        start = start.addDays(days).addSecs(secs);
        end = end.addDays(days).addSecs(secs);
        break;
    }
    case ResizeTop:
        // At least one row must remain: with 09:00 to 10:00 at 30 minutes, a top dragged down to
        // 11:00 stops at 09:30. The bottom edge is held in the same way.
        start = std::min(start.addSecs(secs), end.addSecs(-least));
        break;
    case ResizeBottom:
        end = std::max(end.addSecs(secs), start.addSecs(least));
        break;
    default:
        break;
    }
    return {start, end};
}

bool TJvTFDays::BeginEditAppt()
{
    TJvTFAppt *appt = SelectedAppt();
    if (m_editor || !appt || !mayChange(appt))
        return false;
    int col = -1;
    // The column of the selection comes first, since an appointment over several days or schedules
    // shows in more than one; failing that, the first column that shows it is used.
    if (HasSelection() && m_selStartCol < m_columns.size() && appt->InSchedule(m_columns.at(m_selStartCol).schedule)
        && appt->Overlaps(m_columns.at(m_selStartCol).date))
        col = m_selStartCol;
    for (int c = 0; col < 0 && c < m_columns.size(); ++c)
        if (appt->InSchedule(m_columns.at(c).schedule) && appt->Overlaps(m_columns.at(c).date))
            col = c;
    if (col < 0)
        return false;
    QRect r;
    for (const ScheduleLayout::DayItem &item : ColumnItems(col))
        if (item.appt == appt)
            r = apptRect(col, item);
    // Also true for an empty rectangle, when no item was found. Scrolling shifts all boxes, so the
    // rectangle must be read again afterwards.
    if (r.bottom() < ColumnHeaderHeight() || r.top() > viewport()->height()) {
        ScrollToAppt(appt);
        for (const ScheduleLayout::DayItem &item : ColumnItems(col))
            if (item.appt == appt)
                r = apptRect(col, item);
    }
    m_editedAppt = appt->ID();
    m_editor = new QPlainTextEdit(viewport());
    m_editor->setObjectName(QStringLiteral("InplaceEditor"));
    m_editor->setPlainText(appt->Description());
    // At least two rows high, so that a short appointment still leaves room to type.
    m_editor->setGeometry(r.adjusted(1, 1, -1, 0).united(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 2 * RowHeight)));
    m_editor->installEventFilter(this);
    m_editor->selectAll();
    m_editor->show();
    m_editor->setFocus();
    return true;
}

void TJvTFDays::EndEditAppt(bool keep)
{
    if (!m_editor)
        return;
    // Cleared first, because hiding the editor and moving the focus can lead back here through its
    // FocusOut; a second call then finds nothing to do.
    QPlainTextEdit *editor = std::exchange(m_editor, nullptr);
    const QString id = std::exchange(m_editedAppt, QString());
    const QString text = editor->toPlainText();
    editor->removeEventFilter(this);
    editor->hide();
    // Not deleted at once, as this may run inside eventFilter while the editor's own event is
    // being handled.
    editor->deleteLater();
    setFocus();
    TJvTFAppt *appt = keep && m_manager ? m_manager->FindAppt(id) : nullptr;
    // Text left as it was is not stored again.
    if (appt && text != appt->Description())
        guarded([&] { applyChange(appt, [&] { appt->SetDescription(text); }); });
}

bool TJvTFDays::eventFilter(QObject *watched, QEvent *event)
{
    if (m_editor && watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                EndEditAppt(false);
                return true;
            }
            // With Shift held the key goes on to the editor, which starts a new line.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && !(key->modifiers() & Qt::ShiftModifier)) {
                EndEditAppt(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the editor stores its text. The event is not swallowed, as the editor has to
            // handle its loss of focus too.
            EndEditAppt(true);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TJvTFDays::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        BeginEditAppt();
        return;
    }
    if (m_columns.isEmpty() || RowCount() <= 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_Left
                       || event->key() == Qt::Key_Right;
    if (!HasSelection()) {
        if (!arrow) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        // With nothing selected an arrow selects the first slot in view.
        const int row = FirstVisibleRow();
        SetSelection(0, row, 0, row);
        SetSelectedAppt(apptInSlot(0, row));
        ScrollToRow(row);
        return;
    }
    // The arrows move the end of the selection and stop at the edges of the grid.
    int col = m_selEndCol, row = m_selEndRow;
    switch (event->key()) {
    case Qt::Key_Up: row = std::max(row - 1, 0); break;
    case Qt::Key_Down: row = std::min(row + 1, RowCount() - 1); break;
    case Qt::Key_Left: col = std::max(col - 1, 0); break;
    case Qt::Key_Right: col = std::min(col + 1, int(m_columns.size()) - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Q_EMIT DoubleClicked(); return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // With Shift the anchor stays and the selection grows or shrinks; the selected appointment
        // is left as it is.
        SetSelection(m_selStartCol, m_selStartRow, col, row);
    } else {
        SetSelection(col, row, col, row);
        SetSelectedAppt(apptInSlot(col, row));
    }
    ScrollToRow(row);
}

void TJvTFDays::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Reached by Tab, the view shows where the keys act: the first slot in
    // view is selected, as the first arrow would select it.
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // A click brings the focus too, but makes its own selection in mousePressEvent. A selection
    // made earlier is kept.
    if (tabbed && !HasSelection() && !m_columns.isEmpty() && RowCount() > 0) {
        const int row = FirstVisibleRow();
        SetSelection(0, row, 0, row);
        SetSelectedAppt(apptInSlot(0, row));
    }
}

TJvTFAppt *TJvTFDays::apptInSlot(int col, int row) const
{
    const int from = m_gridStart + row * m_granularity, to = from + m_granularity;
    for (const ScheduleLayout::DayItem &item : ColumnItems(col)) {
        // Touching is not overlapping: an appointment from 09:00 to 09:30 is not found in the slot
        // that starts at 09:30. Of several in a slot, the first in layout order is taken.
        if (item.startMinute < to && item.endMinute > from)
            return item.appt;
    }
    return nullptr;
}
