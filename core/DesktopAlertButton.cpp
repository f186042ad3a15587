/*
 * Keeps a small flat button's look and click behaviour in one loop of state and repaint. The
 * setters and mouse handlers change the tool type, picture, hover or press state and ask for an
 * update; paintEvent then draws the highlight and hands the rest to paintGlyph. A left press
 * followed by a release inside the button ends in Click, which runs OnClick first and emits
 * clicked after it.
 */
#include "core/DesktopAlertButton.h"

#include "core/DesktopAlertImages.h"
#include "platform/Guarded.h"
#include "widgets/WinColor.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TJvDesktopAlertButton::TJvDesktopAlertButton(QWidget *parent) : QWidget(parent)
{
    resize(21, 21);
}

void TJvDesktopAlertButton::SetToolType(TJvDesktopAlertButtonType value)
{
    if (value == m_toolType)
        return;
    m_toolType = value;
    update();
}

void TJvDesktopAlertButton::SetImageIndex(int value)
{
    if (value == m_imageIndex)
        return;
    m_imageIndex = value;
    update();
}

DesktopAlertImages *TJvDesktopAlertButton::Images() const
{
    return m_images;
}

void TJvDesktopAlertButton::SetImages(DesktopAlertImages *value)
{
    if (value == m_images)
        return;
    // The link to the old list goes first, or its later changes would still repaint this button.
    // With no list set before, the connection is empty and disconnect does nothing.
    disconnect(m_imagesConnection);
    m_images = value;
    if (value)
        m_imagesConnection = connect(value, &DesktopAlertImages::changed, this, qOverload<>(&QWidget::update));
    update();
}

QMenu *TJvDesktopAlertButton::DropDownMenu() const
{
    return m_dropDownMenu;
}

void TJvDesktopAlertButton::SetDropDownMenu(QMenu *menu)
{
    m_dropDownMenu = menu;
}

void TJvDesktopAlertButton::Click()
{
    // This also stops clicks made from code, which don't pass through Qt's own filtering of mouse
    // input for disabled widgets.
    if (!isEnabled())
        return;
    // OnClick may delete the button, so the signal is emitted only if this pointer is still set
    // afterwards.
    QPointer<TJvDesktopAlertButton> self(this);
    if (OnClick)
        guarded([&] { OnClick(this); });
    if (self)
        Q_EMIT clicked(this);
}

void TJvDesktopAlertButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void TJvDesktopAlertButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void TJvDesktopAlertButton::mousePressEvent(QMouseEvent *event)
{
    // The base class ignores the event, so presses of other mouse buttons travel on to the parent
    // widget.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void TJvDesktopAlertButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only if the left press began on this button.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    // The state is reset before Click because a handler may delete the button; no member is
    // touched after that call.
    m_pressed = false;
    update();
    // Qt sends the release to the widget that took the press, even with the pointer outside it, so
    // dragging off the button before letting go cancels the click.
    if (rect().contains(event->position().toPoint()))
        Click();
}

void TJvDesktopAlertButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hovered) {
        painter.setPen(WinColor::toQColor(0x663300));
        painter.setBrush(WinColor::toQColor(m_pressed ? 0xCC9999 : 0xD6BEB5));
        // An outline one pixel wide reaches one pixel past the rectangle's size, so a 21 by 21
        // button needs a 20 by 20 rectangle to keep its right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    paintGlyph(painter);
}

// The glyphs are drawn as small shapes centred in the button, in the text
// colour of the palette.
void TJvDesktopAlertButton::paintGlyph(QPainter &painter)
{
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    // The floating-point centre keeps the half pixel: 21 by 21 gives (10.5, 10.5), where QRect
    // would round to (10, 10).
    const QPointF c = QRectF(rect()).center();
    // The chevron is built from whole-pixel lines, which smoothing would blur.
    painter.setRenderHint(QPainter::Antialiasing, m_toolType != abtDropDownChevron);
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(ink);

    auto triangle = [&](QPointF a, QPointF b, QPointF d) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(d);
        path.closeSubpath();
        painter.drawPath(path);
    };

    switch (m_toolType) {
    case abtArrowLeft:
        // With the centre at (10.5, 10.5) the corners are (12.5, 6.5), (12.5, 14.5) and (8.5,
        // 10.5), so the tip is on the left.
        triangle(c + QPointF(2, -4), c + QPointF(2, 4), c + QPointF(-2, 0));
        break;
    case abtArrowRight:
        triangle(c + QPointF(-2, -4), c + QPointF(-2, 4), c + QPointF(2, 0));
        break;
    case abtClose:
        painter.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        painter.drawLine(c + QPointF(-3, 3), c + QPointF(3, -3));
        break;
    case abtMaximize:
        // Without this the ink brush set above would fill the frame solid.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(c + QPointF(-4, -4), QSizeF(8, 8)));
        painter.drawLine(c + QPointF(-4, -3), c + QPointF(4, -3));
        break;
    case abtMinimize:
        painter.drawLine(c + QPointF(-4, 3), c + QPointF(2, 3));
        break;
    case abtDropDown:
        triangle(c + QPointF(-4, -2), c + QPointF(4, -2), c + QPointF(0, 2.5));
        break;
    case abtDropDownChevron:
        paintChevron(painter);
        break;
    case abtRestore:
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(c + QPointF(-4, -1), QSizeF(6, 5)));
        painter.drawRect(QRectF(c + QPointF(-2, -4), QSizeF(6, 5)));
        break;
    case abtImage:
        // The default index -1, an index past the end and a list that has been destroyed all leave
        // the button without a picture.
        if (m_images && m_imageIndex >= 0 && m_imageIndex < m_images->Count()) {
            const QPixmap image = m_images->Image(m_imageIndex);
            const int shift = m_pressed ? 1 : 0;
            // A picture 16 pixels wide in a 21-pixel button starts at 2, or at 3 while pressed,
            // which makes it seem to sink.
            const QPoint at((width() - image.width()) / 2 + shift, (height() - image.height()) / 2 + shift);
            if (isEnabled()) {
                painter.drawPixmap(at, image);
            } else {
                painter.setOpacity(0.4);
                painter.drawPixmap(at, image);
            }
        }
        break;
    }
}

// A double chevron pointing right over a small triangle pointing down, in
// one-pixel lines from the top left of a 7 by 12 area centred in the button.
void TJvDesktopAlertButton::paintChevron(QPainter &painter)
{
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // In a 21 by 21 button the area starts at x = 7, y = 4.
    const int x = (width() - 7) / 2;
    const int y = (height() - 12) / 2;
    static const int rowStart[5] = {0, 1, 2, 1, 0};
    for (int row = 0; row < 5; ++row) {
        const int sx = x + rowStart[row];
        // drawLine includes both end points, so each dash is two pixels wide; the row offsets 0,
        // 1, 2, 1, 0 bend both columns of dashes to the right.
        painter.drawLine(sx, y + row, sx + 1, y + row);
        painter.drawLine(sx + 3, y + row, sx + 4, y + row);
    }
    static const int length[3] = {5, 3, 1};
    // The rows run from x to x + 4, x + 1 to x + 3, and x + 2 alone, narrowing to the tip.
    for (int row = 0; row < 3; ++row)
        painter.drawLine(x + row, y + 8 + row, x + row + length[row] - 1, y + 8 + row);
}
