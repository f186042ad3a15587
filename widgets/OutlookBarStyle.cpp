/*
 * Draws the bar's themed stages from a palette of four colours chosen by theme. For a stage it
 * handles, paintThemedStage fills or frames the item's rectangle and clears DefaultDraw to tell
 * the caller that the part is done. Gradients go through fillStepGradient, which paints one-pixel
 * rows, and the frame colours come from two small helpers that depend on the pressed state alone.
 */
#include "widgets/OutlookBarStyle.h"

#include "widgets/OutlookBar.h"

#include <QPainter>
#include <algorithm>

NavPaneColors navPaneColors(NavPaneTheme theme)
{
    switch (theme) {
    case NavPaneTheme::XPBlue:
        return {QColor(0x59, 0x87, 0xD6), QColor(0x03, 0x38, 0x93), QColor(0xDD, 0xEC, 0xFE),
                QColor(0x81, 0xA9, 0xE2)};
    case NavPaneTheme::XPSilver:
        return {QColor(0xB4, 0xB3, 0xC8), QColor(0x6E, 0x6D, 0x8F), QColor(0xF3, 0xF3, 0xF7),
                QColor(0xBF, 0xBF, 0xD3)};
    case NavPaneTheme::XPOlive:
        return {QColor(0xB0, 0xC2, 0x8C), QColor(0x60, 0x77, 0x3A), QColor(0xF4, 0xF7, 0xDE),
                QColor(0xB7, 0xC6, 0x91)};
    case NavPaneTheme::Standard:
        break;
    }
    // Standard breaks out of the switch to here, and so would a value outside the enum, so there
    // is a palette for every input.
    return {QColor(0xFF, 0xFF, 0xFF), QColor(0xC4, 0xD7, 0xED), QColor(0xF5, 0xF9, 0xFF),
            QColor(0xC4, 0xD7, 0xED)};
}

NavPaneColors TJvNavPaneStyleManager::Colors() const
{
    return navPaneColors(Theme);
}

void fillStepGradient(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end, int steps)
{
    if (rect.isEmpty())
        return;
    // Zero or negative counts become one band, which channel paints in the start colour, avoiding
    // a division by steps - 1 = 0.
    steps = std::max(steps, 1);
    const int h = rect.height();
    auto channel = [steps](int a, int b, int step) {
        return steps == 1 ? a : a + (b - a) * step / (steps - 1);
    };
    // Each row takes the colour of the band it falls in.
    for (int y = 0; y < h; ++y) {
        // Step runs from 0 to at most steps - 1. With 510 rows and 255 steps, rows 0 and 1 get
        // step 0 and rows 508 and 509 get 254, the end colour. The 64-bit product cannot overflow.
        const int step = int(qint64(y) * steps / h);
        const QColor c(channel(start.red(), end.red(), step), channel(start.green(), end.green(), step),
                       channel(start.blue(), end.blue(), step));
        painter.fillRect(QRect(rect.left(), rect.top() + y, rect.width(), 1), c);
    }
}

QColor buttonFrameOuterColor(bool pressed)
{
    return pressed ? QColor(0x00, 0x00, 0x80) : QColor(Qt::black);
}

QColor buttonFrameInnerColor(bool pressed)
{
    return pressed ? QColor(0x00, 0x00, 0x80) : QColor(Qt::white);
}

void paintThemedStage(OutlookBarDrawItem &item, const NavPaneColors &colors)
{
    // Painter must be set for every stage, since it is dereferenced before the stage is looked at.
    QPainter &p = *item.Painter;
    switch (item.Stage) {
    case OutlookBarStage::Background:
        fillStepGradient(p, item.Rect, colors.headerStart, colors.headerEnd);
        item.DefaultDraw = false;
        break;
    case OutlookBarStage::PageButton: {
        fillStepGradient(p, item.Rect, colors.headerStart, colors.headerEnd);
        QRect text = item.Rect;
        if (item.Pressed)
            text.translate(1, 1);
        p.save();
        p.setPen(Qt::white);
        TJvOutlookBar::DrawPageCaption(p, text, item.Caption);
        p.restore();
        item.DefaultDraw = false;
        break;
    }
    case OutlookBarStage::Page:
        fillStepGradient(p, item.Rect, colors.buttonStart, colors.buttonEnd);
        item.DefaultDraw = false;
        break;
    // DefaultDraw stays as the caller set it.
    case OutlookBarStage::Button:
        break;
    case OutlookBarStage::ButtonFrame: {
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(buttonFrameOuterColor(item.Pressed));
        // A one-pixel pen outlines one pixel beyond the rectangle's width and height, hence the
        // -1: a 10 by 10 item is framed on pixels 0 to 9, and the inner frame on 1 to 8.
        p.drawRect(item.Rect.adjusted(0, 0, -1, -1));
        p.setPen(buttonFrameInnerColor(item.Pressed));
        p.drawRect(item.Rect.adjusted(1, 1, -2, -2));
        p.restore();
        item.DefaultDraw = false;
        break;
    }
    }
}
