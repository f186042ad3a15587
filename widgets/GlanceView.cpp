/*
 * Lays out, paints and hit-tests a grid of day cells listing appointments. RefreshView asks the
 * subclass for its days, requests their appointments from the manager and drops the cached cells,
 * which fillCells sorts out again when a cell is next asked for. CellLayout then decides what fits
 * in a cell, and painting, clicking and CellLines all use its answer, so a click finds what is
 * drawn there. The selection is kept as a date and an appointment ID, independent of the cached
 * pointers. Changed from the manager leads back to RefreshView.
 */
#include "widgets/GlanceView.h"

#include "widgets/ScheduleAppt.h"
#include "widgets/ScheduleLayout.h"
#include "widgets/ScheduleManager.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <algorithm>

TJvTFGlanceView::TJvTFGlanceView(int rows, QWidget *parent) : QWidget(parent), m_rows(rows)
{
    // Qt no longer clears the background with this set, so paintEvent has to cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Day letters by day of the week, Monday first.
    m_dayLetters = {QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("T"),
                    QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("S")};
    // The days are not worked out here: daysFor is pure virtual until the subclass constructor
    // runs, so the subclasses call RefreshView at the end of theirs.
    m_displayDate = QDate::currentDate();
}

void TJvTFGlanceView::SetManager(TJvTFScheduleManager *manager)
{
    // Without this the previous manager would go on refreshing a view that no longer shows its
    // appointments.
    if (m_manager)
        disconnect(m_manager, nullptr, this, nullptr);
    m_manager = manager;
    if (m_manager)
        connect(m_manager, &TJvTFScheduleManager::Changed, this, &TJvTFGlanceView::RefreshView);
    RefreshView();
}

void TJvTFGlanceView::SetSchedules(const QStringList &schedules)
{
    m_cellsValid = false;
    m_schedules.clear();
    for (const QString &s : schedules) {
        // Names are compared and kept in upper case, in order of first appearance, so "Work" and
        // "WORK" give a single entry.
        if (!m_schedules.contains(s.toUpper()))
            m_schedules.append(s.toUpper());
    }
    RefreshView();
}

void TJvTFGlanceView::SetDisplayDate(const QDate &date)
{
    m_displayDate = date;
    RefreshView();
}

void TJvTFGlanceView::RefreshView()
{
    // Only marks the cells as outdated; sorting waits until one is asked for, so several refreshes
    // in a row without a look at the cells cost one sort.
    m_cellsValid = false;
    m_days = daysFor(m_displayDate);
    if (m_manager && !m_days.isEmpty()) {
        // Copies: what is read may signal Changed, which refreshes this view
        // again meanwhile.
        const QStringList schedules = m_schedules;
        // The whole span is requested at once, which relies on daysFor returning the days in
        // ascending order.
        const QDate first = m_days.first(), last = m_days.last();
        for (const QString &s : schedules)
            m_manager->RequestSchedule(s, first, last);
    }
    update();
}

// Sorts the held appointments into a list per day. The lists hold bare pointers to appointments
// obtained from the manager, so they must not outlive a change there; the Changed connection sees
// to that by way of RefreshView.
void TJvTFGlanceView::fillCells() const
{
    if (m_cellsValid)
        return;
    m_cells.clear();
    // Set before the early return as well, so that a view without a manager or days remembers its
    // empty result.
    m_cellsValid = true;
    if (!m_manager || m_days.isEmpty())
        return;
    const QDate first = m_days.first(), last = m_days.last();
    QSet<TJvTFAppt *> seen;
    for (const QString &s : m_schedules) {
        for (TJvTFAppt *a : m_manager->HeldAppointments(s, first, last)) {
            if (seen.contains(a))
                continue;   // shared by two of the schedules: listed once
            seen.insert(a);
            // Cut to the days in view, so a long appointment costs no more steps than there are
            // days shown. One from 28 February to 3 March, in a view starting on 1 March, is tried
            // on the 1st, 2nd and 3rd, and Overlaps has the final say for each.
            const QDate from = std::max(a->Start().date(), first);
            const QDate to = std::min(a->End().date(), last);
            for (QDate d = from; d <= to; d = d.addDays(1)) {
                if (a->Overlaps(d))
                    m_cells[d.toJulianDay()].append(a);
            }
        }
    }
    for (QList<TJvTFAppt *> &cell : m_cells) {
        std::stable_sort(cell.begin(), cell.end(), [](const TJvTFAppt *a, const TJvTFAppt *b) {
            // Equal starts are ordered by ID, so the order does not depend on which schedule came
            // first.
            return a->Start() != b->Start() ? a->Start() < b->Start() : a->ID() < b->ID();
        });
    }
}

QList<TJvTFAppt *> TJvTFGlanceView::CellAppointments(const QDate &day) const
{
    fillCells();
    return m_cells.value(day.toJulianDay());
}

int TJvTFGlanceView::headerHeight() const
{
    return fontMetrics().height() + 4;
}

int TJvTFGlanceView::titleHeight() const
{
    return fontMetrics().height() + 4;
}

int TJvTFGlanceView::lineHeight() const
{
    return fontMetrics().height() + LineSpacing;
}

// Cells are numbered row by row, so index 9 is the third column of the second row. Whole pixels
// are used: a width of 705 gives columns of 100 and leaves 5 pixels at the right that belong to no
// cell. The lower bounds avoid a division by zero and cells without height in a very small widget.
QRect TJvTFGlanceView::CellRect(int index) const
{
    const int top = headerHeight();
    const int w = width() / 7;
    const int h = std::max((height() - top) / std::max(m_rows, 1), 1);
    return QRect((index % 7) * w, top + (index / 7) * h, w, h);
}

QString TJvTFGlanceView::cellTitle(const QDate &day) const
{
    return QString::number(day.day());
}

QString TJvTFGlanceView::MoreMark(int count)
{
    return QStringLiteral("+%1").arg(count);
}

// Builds one string of time and text and wraps it to the width, giving at most `most` rows. An
// empty result means there was no room, which CellLayout takes as the signal to stop.
QStringList TJvTFGlanceView::apptRows(const TJvTFAppt &appt, const QDate &day, int width, int most) const
{
    const QFontMetrics fm = fontMetrics();
    QString text = m_manager->DisplayText(appt).simplified();
    if (ShowTimes) {
        const QString times = ScheduleLayout::GlanceText(appt, QString(), day, true, Hour24).trimmed();
        const QString whole = times + u' ' + text;
        // The start and end when they leave room for a word of the text,
        // else the start only; the time itself is never cut.
        QString time = times;
        // The full times stay if everything fits on one row, or if they fit together with the
        // first word. Otherwise only what precedes the first hyphen is kept, so "9:00-10:30"
        // becomes "9:00".
        if (fm.horizontalAdvance(whole) > width
            && fm.horizontalAdvance(times + u' ' + text.section(u' ', 0, 0)) > width)
            time = times.section(u'-', 0, 0);
        text = text.isEmpty() ? time : time + u' ' + text;
    }
    QStringList rows;
    if (width <= 0 || most <= 0)
        return rows;
    QTextLayout layout(text, font());
    QTextOption option;
    // Breaks between words where possible, and inside a word only when it is wider than the row.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last row allowed takes all the remaining text and is elided if too long. With three
        // rows, two are wrapped and the third gets the rest; with one, the whole text is a single
        // elided row.
        if (rows.size() == most - 1) {
            rows << fm.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        rows << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return rows;
}

TJvTFGlanceView::CellContent TJvTFGlanceView::CellLayout(int index) const
{
    CellContent content;
    if (index < 0 || index >= m_days.size() || !m_manager)
        return content;
    const QDate day = m_days.at(index);
    const QList<TJvTFAppt *> appts = CellAppointments(day);
    const QRect cell = CellRect(index);
    // Must match paintEvent, where a block is 2 pixels in from each side of the cell and its text
    // starts 7 pixels further in. If the two differ, rows are wrapped to a width they are not
    // drawn in.
    const int width = cell.width() - 4 - 7;
    int top = cell.top() + titleHeight();
    // QRect::bottom is one less than top plus height, hence the 1. A cell 100 high with a title of
    // 20 and lines of 18 has room for 80 / 18 = 4 rows.
    int rowsLeft = std::max((cell.bottom() + 1 - top) / lineHeight(), 0);
    for (TJvTFAppt *a : appts) {
        if (rowsLeft <= 0)
            break;
        CellBlock block;
        block.appt = a;
        block.top = top;
        // An appointment gets its own limit or what is left of the cell, whichever is smaller, and
        // a limit below 1 counts as 1.
        block.rows = apptRows(*a, day, width, std::min(std::max(MaxRowsPerAppt, 1), rowsLeft));
        if (block.rows.isEmpty())
            break;
        rowsLeft -= int(block.rows.size());
        top += int(block.rows.size()) * lineHeight();
        content.blocks.append(block);
    }
    // The loop stops at the first appointment without room, so this counts that one and all after
    // it: five appointments and three blocks give "+2".
    content.more = int(appts.size() - content.blocks.size());
    return content;
}

QStringList TJvTFGlanceView::CellLines(int index) const
{
    QStringList lines;
    if (index < 0 || index >= m_days.size() || !m_manager)
        return lines;
    const QDate day = m_days.at(index);
    const CellContent content = CellLayout(index);
    // The layout decides only which appointments are listed; their texts are fetched anew, without
    // the wrapping and eliding of the drawn rows.
    for (const CellBlock &b : content.blocks)
        lines << ScheduleLayout::GlanceText(*b.appt, m_manager->DisplayText(*b.appt), day, ShowTimes, Hour24);
    if (content.more > 0)
        lines << MoreMark(content.more);
    return lines;
}

QSize TJvTFGlanceView::sizeHint() const
{
    // Room for a day's title and two rows in each cell, and a readable width.
    const int cellHeight = titleHeight() + 2 * lineHeight();
    return {7 * fontMetrics().horizontalAdvance(QStringLiteral("Wednesday 30 September")) * 2 / 3,
            headerHeight() + std::max(m_rows, 1) * std::max(cellHeight, m_rows == 1 ? 8 * lineHeight() : 0)};
}

QDate TJvTFGlanceView::DateAt(const QPoint &pos) const
{
    for (int i = 0; i < m_days.size(); ++i) {
        if (CellRect(i).contains(pos))
            return m_days.at(i);
    }
    // A null date, for the header and the pixels left over beside or below the cells.
    return {};
}

TJvTFAppt *TJvTFGlanceView::ApptAt(const QPoint &pos) const
{
    for (int i = 0; i < m_days.size(); ++i) {
        if (!CellRect(i).contains(pos))
            continue;
        for (const CellBlock &b : CellLayout(i).blocks) {
            // Only the height is compared, so a click anywhere across the cell at that height
            // counts. The title and the space below the last block give no appointment.
            if (pos.y() >= b.top && pos.y() < b.top + int(b.rows.size()) * lineHeight())
                return b.appt;
        }
        return nullptr;
    }
    return nullptr;
}

TJvTFAppt *TJvTFGlanceView::SelectedAppt() const
{
    // Looked up by ID on each call, because a kept pointer could dangle once the manager's
    // appointments change.
    return m_manager && !m_selectedAppt.isEmpty() ? m_manager->FindAppt(m_selectedAppt) : nullptr;
}

void TJvTFGlanceView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    const QFontMetrics fm = fontMetrics();
    const int w = width() / 7;
    // Day letters over the columns.
    p.fillRect(QRect(0, 0, width(), headerHeight()), pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::ButtonText));
    // The letters come from the dates in the first row, so they follow StartOfWeek: a column
    // starting with a Sunday takes entry 7 - 1 = 6.
    for (int c = 0; c < 7 && c < m_days.size(); ++c)
        p.drawText(QRect(c * w, 0, w, headerHeight()), Qt::AlignCenter, m_dayLetters.value(m_days.at(c).dayOfWeek() - 1));
    const QDate today = QDate::currentDate();
    for (int i = 0; i < m_days.size(); ++i) {
        const QDate day = m_days.at(i);
        const QRect cell = CellRect(i);
        if (dimmed(day))
            p.fillRect(cell, pal.color(QPalette::AlternateBase));
        if (day == m_selectedDate) {
            QColor sel = pal.color(QPalette::Highlight);
            // Mostly transparent, so that a dimmed day can still be told apart when it is
            // selected.
            sel.setAlpha(50);
            p.fillRect(cell, sel);
        }
        const QRect title(cell.left(), cell.top(), cell.width(), titleHeight());
        p.fillRect(title.adjusted(1, 1, 0, 0), day == today ? pal.color(QPalette::Highlight).lighter(160)
                                                            : pal.color(QPalette::Button).lighter(105));
        p.setPen(pal.color(QPalette::ButtonText));
        // The title as long as the cell allows beside the mark for what does
        // not fit (at its left): the day's long form, its short form, or
        // only its number.
        const CellContent content = CellLayout(i);
        const QRect titleText = title.adjusted(3, 0, -3, 0);
        QFont bold = p.font();
        bold.setBold(true);
        const QString mark = content.more > 0 ? MoreMark(content.more) : QString();
        // Measured in bold, as it is drawn; the added space keeps a gap between the mark and the
        // title.
        const int markWidth = mark.isEmpty() ? 0 : QFontMetrics(bold).horizontalAdvance(mark + u' ');
        const int titleRoom = titleText.width() - markWidth;
        QString text = cellTitle(day);
        if (fm.horizontalAdvance(text) > titleRoom)
            text = QLocale().toString(day, QStringLiteral("ddd d MMM"));
        if (fm.horizontalAdvance(text) > titleRoom)
            text = QString::number(day.day());
        p.drawText(titleText, Qt::AlignRight | Qt::AlignVCenter, text);
        if (!mark.isEmpty()) {
            // Keeps the bold font and the highlight colour from carrying over into the appointment
            // texts.
            p.save();
            p.setFont(bold);
            p.setPen(pal.color(QPalette::Highlight));
            p.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter, mark);
            p.restore();
        }
        for (const CellBlock &b : content.blocks) {
            const QRect block(cell.left() + 2, b.top, cell.width() - 4, int(b.rows.size()) * lineHeight());
            // The colour bar takes the first 4 pixels of the block, and the selection below starts
            // at 5, so the bar stays visible on a selected appointment.
            p.fillRect(QRect(block.left(), block.top() + 1, 4, block.height() - 2),
                       b.appt->Color.isValid() ? b.appt->Color : QColor(Qt::white));
            if (b.appt->ID() == m_selectedAppt)
                p.fillRect(block.adjusted(5, 0, 0, 0), pal.color(QPalette::Highlight).lighter(150));
            p.setPen(pal.color(QPalette::Text));
            for (int r = 0; r < b.rows.size(); ++r)
                p.drawText(QRect(block.left() + 7, block.top() + r * lineHeight(), block.width() - 7, lineHeight()),
                           Qt::AlignLeft | Qt::AlignVCenter, b.rows.at(r));
        }
        p.setPen(pal.color(QPalette::Mid));
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the
        // -1. The frame comes last so that no fill covers it.
        p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void TJvTFGlanceView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Both parts of the selection are replaced on each press, so clicking outside the cells clears
    // them. They are set before the signal, which lets its receivers read the new selection.
    m_selectedDate = DateAt(pos);
    TJvTFAppt *appt = ApptAt(pos);
    m_selectedAppt = appt ? appt->ID() : QString();
    update();
    Q_EMIT SelectionChanged();
}

void TJvTFGlanceView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double click as this event only, so the selection is
    // updated here first, and SelectionChanged comes before DoubleClicked.
    mousePressEvent(event);
    Q_EMIT DoubleClicked();
}

// Week and month ----------------------------------------------------------------------

TJvTFWeeks::TJvTFWeeks(QWidget *parent) : TJvTFGlanceView(1, parent)
{
    setObjectName(QStringLiteral("JvTFWeeks1"));
    RefreshView();
}

QList<QDate> TJvTFWeeks::daysFor(const QDate &date) const
{
    QList<QDate> days;
    // StartOfWeek is a plain field, so a new value shows only after the next RefreshView.
    const QDate first = ScheduleLayout::WeekStart(date, StartOfWeek);
    for (int i = 0; i < 7; ++i)
        days.append(first.addDays(i));
    return days;
}

QString TJvTFWeeks::cellTitle(const QDate &day) const
{
    // The long form is only the first choice: paintEvent falls back to a shorter one when it does
    // not fit the cell.
    return QLocale().toString(day, QStringLiteral("dddd d MMMM"));
}

TJvTFMonths::TJvTFMonths(QWidget *parent) : TJvTFGlanceView(6, parent)
{
    setObjectName(QStringLiteral("JvTFMonths1"));
    ShowTimes = false;
    // With one row each, apptRows elides a long text instead of wrapping it, so the cell lists as
    // many appointments as it has lines.
    MaxRowsPerAppt = 1;
    RefreshView();
}

QList<QDate> TJvTFMonths::daysFor(const QDate &date) const
{
    // The number of days has to suit the six rows given to the base constructor, as CellRect would
    // place an index of 42 or more below the grid.
    return ScheduleLayout::MonthPageDays(date, StartOfWeek);
}

bool TJvTFMonths::dimmed(const QDate &day) const
{
    // The month number is enough without the year, since a page of six weeks cannot reach the same
    // month of another year.
    return day.month() != DisplayDate().month();
}
