#include "widgets/GlanceView.h"

#include "widgets/ScheduleAppt.h"
#include "widgets/ScheduleLayout.h"
#include "widgets/ScheduleManager.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <algorithm>

TJvTFGlanceView::TJvTFGlanceView(int rows, QWidget *parent) : QWidget(parent), m_rows(rows)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Day letters by day of the week, Monday first.
    m_dayLetters = {QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("T"),
                    QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("S")};
    m_displayDate = QDate::currentDate();
}

void TJvTFGlanceView::SetManager(TJvTFScheduleManager *manager)
{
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
    m_cellsValid = false;
    m_days = daysFor(m_displayDate);
    if (m_manager && !m_days.isEmpty()) {
        for (const QString &s : std::as_const(m_schedules))
            m_manager->RequestSchedule(s, m_days.first(), m_days.last());
    }
    update();
}

void TJvTFGlanceView::fillCells() const
{
    if (m_cellsValid)
        return;
    m_cells.clear();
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

QRect TJvTFGlanceView::CellRect(int index) const
{
    const int top = headerHeight();
    const int w = width() / 7;
    const int h = std::max((height() - top) / std::max(m_rows, 1), 1);
    return QRect((index % 7) * w, top + (index / 7) * h, w, h);
}

int TJvTFGlanceView::linesFit(int index) const
{
    return std::max((CellRect(index).height() - titleHeight()) / lineHeight(), 0);
}

QString TJvTFGlanceView::cellTitle(const QDate &day) const
{
    return QString::number(day.day());
}

QStringList TJvTFGlanceView::CellLines(int index) const
{
    QStringList lines;
    if (index < 0 || index >= m_days.size() || !m_manager)
        return lines;
    const QDate day = m_days.at(index);
    const QList<TJvTFAppt *> appts = CellAppointments(day);
    const int fit = linesFit(index);
    const bool cut = appts.size() > fit;
    const int shown = cut ? std::max(fit - 1, 0) : int(appts.size());
    for (int i = 0; i < shown; ++i)
        lines << ScheduleLayout::GlanceText(*appts.at(i), m_manager->DisplayText(*appts.at(i)), day, ShowTimes, Hour24);
    if (cut && fit > 0)
        lines << QStringLiteral("+%1 more").arg(appts.size() - shown);
    return lines;
}

QDate TJvTFGlanceView::DateAt(const QPoint &pos) const
{
    for (int i = 0; i < m_days.size(); ++i) {
        if (CellRect(i).contains(pos))
            return m_days.at(i);
    }
    return {};
}

TJvTFAppt *TJvTFGlanceView::ApptAt(const QPoint &pos) const
{
    for (int i = 0; i < m_days.size(); ++i) {
        const QRect cell = CellRect(i);
        if (!cell.contains(pos))
            continue;
        const int line = (pos.y() - cell.top() - titleHeight()) / lineHeight();
        if (pos.y() < cell.top() + titleHeight() || line < 0)
            return nullptr;
        const QList<TJvTFAppt *> appts = CellAppointments(m_days.at(i));
        const int fit = linesFit(i);
        const int shown = int(appts.size()) > fit ? std::max(fit - 1, 0) : int(appts.size());
        return line < shown ? appts.at(line) : nullptr;
    }
    return nullptr;
}

TJvTFAppt *TJvTFGlanceView::SelectedAppt() const
{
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
            sel.setAlpha(50);
            p.fillRect(cell, sel);
        }
        const QRect title(cell.left(), cell.top(), cell.width(), titleHeight());
        p.fillRect(title.adjusted(1, 1, 0, 0), day == today ? pal.color(QPalette::Highlight).lighter(160)
                                                            : pal.color(QPalette::Button).lighter(105));
        p.setPen(pal.color(QPalette::ButtonText));
        // The title as long as the cell allows: the day's long form, its
        // short form, or only its number.
        const QRect titleText = title.adjusted(3, 0, -3, 0);
        QString text = cellTitle(day);
        if (fontMetrics().horizontalAdvance(text) > titleText.width())
            text = QLocale().toString(day, QStringLiteral("ddd d MMM"));
        if (fontMetrics().horizontalAdvance(text) > titleText.width())
            text = QString::number(day.day());
        p.drawText(titleText, Qt::AlignRight | Qt::AlignVCenter, text);
        const QList<TJvTFAppt *> appts = CellAppointments(day);
        const QStringList lines = CellLines(i);
        int y = title.bottom() + 1;
        for (int l = 0; l < lines.size(); ++l) {
            const QRect lineRect(cell.left() + 2, y, cell.width() - 4, lineHeight());
            if (l < appts.size() && !(l == lines.size() - 1 && lines.size() < appts.size())) {
                TJvTFAppt *a = appts.at(l);
                p.fillRect(QRect(lineRect.left(), lineRect.top() + 1, 4, lineRect.height() - 2),
                           a->Color.isValid() ? a->Color : QColor(Qt::white));
                if (a->ID() == m_selectedAppt)
                    p.fillRect(lineRect.adjusted(5, 0, 0, 0), pal.color(QPalette::Highlight).lighter(150));
            }
            p.setPen(pal.color(QPalette::Text));
            p.drawText(lineRect.adjusted(7, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(lines.at(l), Qt::ElideRight, lineRect.width() - 7));
            y += lineHeight();
        }
        p.setPen(pal.color(QPalette::Mid));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void TJvTFGlanceView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_selectedDate = DateAt(pos);
    TJvTFAppt *appt = ApptAt(pos);
    m_selectedAppt = appt ? appt->ID() : QString();
    update();
    Q_EMIT SelectionChanged();
}

void TJvTFGlanceView::mouseDoubleClickEvent(QMouseEvent *event)
{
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
    const QDate first = ScheduleLayout::WeekStart(date, StartOfWeek);
    for (int i = 0; i < 7; ++i)
        days.append(first.addDays(i));
    return days;
}

QString TJvTFWeeks::cellTitle(const QDate &day) const
{
    return QLocale().toString(day, QStringLiteral("dddd d MMMM"));
}

TJvTFMonths::TJvTFMonths(QWidget *parent) : TJvTFGlanceView(6, parent)
{
    setObjectName(QStringLiteral("JvTFMonths1"));
    ShowTimes = false;
    RefreshView();
}

QList<QDate> TJvTFMonths::daysFor(const QDate &date) const
{
    return ScheduleLayout::MonthPageDays(date, StartOfWeek);
}

bool TJvTFMonths::dimmed(const QDate &day) const
{
    return day.month() != DisplayDate().month();
}
