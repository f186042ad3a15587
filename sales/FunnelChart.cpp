/*
 * Draws the funnel's bars and turns clicks on them into activity numbers. setChart stores the bars
 * and chooses the visible stretch of the axis, m_min to m_max, which scrollBy then shifts. barRect
 * converts a bar from axis units to widget pixels within plotArea. Painting and hit testing both
 * go through it, so a click matches what is drawn.
 */
#include "sales/FunnelChart.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// The left margin holds the row labels. The bottom one holds the tick texts, which end 18 pixels
// under the plot, and the axis title, which ends at 36.
constexpr double LeftMargin = 90;
constexpr double RightMargin = 16;
constexpr double TopMargin = 10;
constexpr double BottomMargin = 44;

}

FunnelChart::FunnelChart(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(300, 200);
    setMouseTracking(false);
}

// Each new chart starts again at the left end, dropping any scrolling. Values get 5 % of room: a
// largest total of 2000 gives an axis to 2100. A total of 0 falls back to 10, because barRect
// needs m_max above m_min.
void FunnelChart::setChart(Funnel::Chart chart, bool events)
{
    m_chart = std::move(chart);
    m_min = 0;
    m_marks = events;
    if (events) {
        m_max = 10;
    } else {
        const double top = m_chart.maxTotal();
        m_max = top > 0 ? top * 1.05 : 10;
    }
    update();
}

void FunnelChart::scrollBy(double delta)
{
    // Both ends move by the same amount, so the scale and the bar widths stay as they are.
    m_min += delta;
    m_max += delta;
    update();
}

void FunnelChart::setAxisTitle(const QString &title)
{
    m_axisTitle = title;
    update();
}

QRectF FunnelChart::plotArea() const
{
    // At least one pixel each way, so a very small widget does not give an empty or negative area.
    return QRectF(LeftMargin, TopMargin, std::max(1.0, width() - LeftMargin - RightMargin),
                  std::max(1.0, height() - TopMargin - BottomMargin));
}

QRectF FunnelChart::barRect(const Funnel::Bar &bar) const
{
    const QRectF area = plotArea();
    if (bar.end <= m_min || bar.start >= m_max || m_max <= m_min)
        return {};
    // With a plot 400 pixels wide and an axis of 0-10, one unit is 40 pixels. A bar from 9.5 to
    // 10.5 is cut at 10 and drawn 20 wide. The minimum width of 1 below keeps very short bars
    // visible.
    const double scale = area.width() / (m_max - m_min);
    const double rowHeight = area.height() / Funnel::StageCount;
    const double left = area.left() + (std::max(bar.start, m_min) - m_min) * scale;
    const double right = area.left() + (std::min(bar.end, m_max) - m_min) * scale;
    const double top = area.top() + bar.stage * rowHeight + rowHeight * 0.15;
    return QRectF(left, top, std::max(1.0, right - left), rowHeight * 0.7);
}

const Funnel::Bar *FunnelChart::barAt(const QPointF &point) const
{
    for (const Funnel::Bar &bar : m_chart.bars) {
        // barRect gives even a bar of no length one pixel, so such bars are left out here and in
        // paintEvent. The pointer returned leads into m_chart and holds only until the next
        // setChart.
        if (bar.end > bar.start && barRect(bar).contains(point))
            return &bar;
    }
    return nullptr;
}

void FunnelChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient background(0, height(), 0, 0);
    background.setColorAt(0, QColor(0xd8, 0xe4, 0xf4));
    background.setColorAt(1, Qt::white);
    p.fillRect(rect(), background);
    const QRectF area = plotArea();
    p.setPen(Qt::gray);
    p.drawRect(area);
    const double rowHeight = area.height() / Funnel::StageCount;
    p.setPen(Qt::black);
    for (int s = 0; s < Funnel::StageCount; ++s) {
        const QRectF label(0, area.top() + s * rowHeight, LeftMargin - 6, rowHeight);
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, Funnel::rowLabel(s));
    }
    // The bottom axis: five ticks.
    for (int i = 0; i <= 5; ++i) {
        // Both ends get a tick: an axis of 0-10 is labelled 0, 2, 4, 6, 8 and 10.
        const double value = m_min + (m_max - m_min) * i / 5;
        const double x = area.left() + area.width() * i / 5;
        p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
        p.drawText(QRectF(x - 40, area.bottom() + 4, 80, 14), Qt::AlignCenter, QString::number(value, 'g', 6));
    }
    p.drawText(QRectF(area.left(), area.bottom() + 20, area.width(), 16), Qt::AlignCenter, m_axisTitle);
    // Set after the labels and the axis, which lie outside the plot and would otherwise be cut
    // away.
    p.setClipRect(area);
    for (const Funnel::Bar &bar : m_chart.bars) {
        const QRectF r = barRect(bar);
        if (r.isEmpty() || bar.end <= bar.start)
            continue;
        // The stage is used as an index without a check, so it must be a valid row number.
        p.fillRect(r, QColor::fromRgb(Funnel::stages()[size_t(bar.stage)].colour));
        p.setPen(QColor(0, 0, 0, 90));
        p.drawRect(r);
        // A mark for bars that start in view and leave room for it.
        if (m_marks && markText && r.width() >= 30 && r.left() >= area.left() - 7 && r.left() <= area.right() - 45) {
            // In a plot from x = 90 to 490 the bar must start at 445 or before. On an axis of 0-10
            // the bar from 8 to 9 starts at 410 and is marked; the one from 9 to 10 starts at 450
            // and is not.
            p.setPen(Qt::black);
            p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter, markText(bar));
        }
    }
}

void FunnelChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The screen position is passed along because the receiver places its pop-up there. A click
    // beside the bars reports nothing.
    if (const Funnel::Bar *bar = barAt(event->position()))
        Q_EMIT barClicked(bar->eventId, event->globalPosition().toPoint());
}
