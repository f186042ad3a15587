#include "widgets/GradientPanel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>

GradientPanel::GradientPanel(QWidget *parent)
    : QWidget(parent)
{
    // The panel paints every pixel itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::setStartColor(const QColor &color)
{
    setColors(color, m_end);
}

void GradientPanel::setEndColor(const QColor &color)
{
    setColors(m_start, color);
}

void GradientPanel::setColors(const QColor &start, const QColor &end)
{
    if (start == m_start && end == m_end)
        return;
    m_start = start;
    m_end = end;
    update();
}

void GradientPanel::setGradientVisible(bool visible)
{
    if (visible == m_gradientVisible)
        return;
    m_gradientVisible = visible;
    update();
}

void GradientPanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!m_gradientVisible) {
        painter.fillRect(event->rect(), palette().brush(QPalette::Window));
        return;
    }
    if (height() <= 1) {
        painter.fillRect(event->rect(), m_start);
        return;
    }
    // The end points lie on the centres of the first and last pixel rows, so
    // the top row is exactly the start colour and the bottom row the end colour.
    QLinearGradient gradient(QPointF(0, 0.5), QPointF(0, height() - 0.5));
    gradient.setColorAt(0, m_start);
    gradient.setColorAt(1, m_end);
    painter.fillRect(event->rect(), gradient);
}
