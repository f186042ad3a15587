/*
 * Paints small pictures in code and caches them, so that an index is drawn only when it is first
 * asked for. pixmap checks the index and calls draw on a miss; draw chooses the shapes in a
 * switch, with envelope and folder as shared parts. Pen and brush stay set on the painter between
 * steps, so a step that needs other colours must set them first. The cache has no lock and QPixmap
 * belongs to the GUI, so calls should come from the GUI thread.
 */
#include "messaging/MailIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace MailIcons {

namespace {

// Open, the flap takes the top 5 units of r and the body the rest: for Read, with r from y 3.5 to
// 14.5, the body starts at 8.5 and the fold lines meet at (8, 11.5). Closed, the folds meet one
// unit below the centre. The caller's pen and brush are replaced.
void envelope(QPainter &p, const QRectF &r, const QColor &fill, const QColor &line, bool open)
{
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    if (open) {
        QPolygonF flap;
        flap << QPointF(r.left(), r.top() + 5) << QPointF(r.center().x(), r.top()) << QPointF(r.right(), r.top() + 5);
        p.drawPolygon(flap);
        p.drawRect(QRectF(r.left(), r.top() + 5, r.width(), r.height() - 5));
        p.drawLine(QPointF(r.left(), r.top() + 5), QPointF(r.center().x(), r.bottom() - 3));
        p.drawLine(QPointF(r.right(), r.top() + 5), QPointF(r.center().x(), r.bottom() - 3));
    } else {
        p.drawRect(r);
        p.drawLine(r.topLeft(), QPointF(r.center().x(), r.center().y() + 1));
        p.drawLine(r.topRight(), QPointF(r.center().x(), r.center().y() + 1));
    }
}

// The darker tab goes first, since the body, starting at y 5.5, has to cover the tab's lower edge
// at 6.5.
void folder(QPainter &p, const QColor &fill)
{
    p.setPen(QColor(120, 90, 20));
    p.setBrush(fill.darker(110));
    p.drawRect(QRectF(1.5, 3.5, 6, 3));
    p.setBrush(fill);
    p.drawRect(QRectF(1.5, 5.5, 13, 9));
}

QPixmap draw(int index)
{
    QPixmap pm(16, 16);
    // A new pixmap's contents are undefined, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // With antialiasing, a one-unit line centred on a half coordinate fills exactly one pixel row
    // or column; on a whole number it would blur over two. Hence the many .5 values.
    p.setRenderHint(QPainter::Antialiasing);
    const QColor yellow(250, 210, 90);
    const QColor paper(255, 255, 250);
    switch (index) {
    case Inbox:   // a tray with a letter
        envelope(p, QRectF(4.5, 1.5, 8, 6), paper, Qt::darkGray, false);
        p.setPen(QColor(40, 70, 140));
        p.setBrush(QColor(110, 150, 220));
        p.drawPolygon(QPolygonF({QPointF(1.5, 8.5), QPointF(5.5, 8.5), QPointF(6.5, 10.5), QPointF(9.5, 10.5),
                                 QPointF(10.5, 8.5), QPointF(14.5, 8.5), QPointF(14.5, 14.5), QPointF(1.5, 14.5)}));
        break;
    case Outbox:   // a box with an outgoing arrow
        p.setPen(QColor(100, 70, 30));
        p.setBrush(QColor(215, 170, 110));
        p.drawRect(QRectF(1.5, 7.5, 10, 7));
        p.setPen(QPen(QColor(0, 130, 0), 2));
        p.drawLine(QPointF(6, 8), QPointF(13, 2));
        p.drawLine(QPointF(13, 2), QPointF(9, 2));
        p.drawLine(QPointF(13, 2), QPointF(13, 6));
        break;
    case SentItems:   // a folder with an addressed letter
        folder(p, yellow);
        envelope(p, QRectF(5.5, 7.5, 8, 6), paper, Qt::darkGray, false);
        p.setPen(Qt::blue);
        p.drawLine(QPointF(7, 11.5), QPointF(11, 11.5));
        break;
    case Drafts:   // a folder with a written sheet
        folder(p, yellow);
        p.setPen(Qt::darkGray);
        p.setBrush(paper);
        p.drawRect(QRectF(5.5, 2.5, 7, 10));
        p.setPen(Qt::black);
        // Gives four lines of writing, at y 5, 7, 9 and 11, inside a sheet that ends at 12.5.
        for (double y = 5; y < 12; y += 2)
            p.drawLine(QPointF(7, y), QPointF(11, y));
        break;
    case Root:   // an open folder with a letter
        folder(p, yellow);
        envelope(p, QRectF(4.5, 2.5, 8, 6), paper, Qt::darkGray, false);
        p.setPen(QColor(120, 90, 20));
        p.setBrush(yellow.lighter(110));
        // The slanted front comes last so that it lies over the folder's back. It is 12 wide at
        // top and bottom, shifted 2 to the left at the bottom.
        p.drawPolygon(QPolygonF({QPointF(3.5, 9.5), QPointF(15.5, 9.5), QPointF(13.5, 14.5), QPointF(1.5, 14.5)}));
        break;
    case DeletedItems:   // a waste bin
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(170, 180, 190));
        p.drawPolygon(QPolygonF({QPointF(3.5, 4.5), QPointF(12.5, 4.5), QPointF(11.5, 14.5), QPointF(4.5, 14.5)}));
        p.drawRect(QRectF(2.5, 2.5, 11, 2));
        p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12.5));
        p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
        break;
    case Contact:   // an address card
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(250, 245, 220));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.setPen(Qt::black);
        for (double y = 6; y < 12; y += 2)
            p.drawLine(QPointF(4, y), QPointF(12, y));
        break;
    case User:   // a card with a person
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(220, 235, 250));
        p.drawRect(QRectF(1.5, 3.5, 13, 10));
        p.setBrush(QColor(60, 100, 170));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(6, 5, 4, 4));
        // drawChord counts in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse: shoulders from y 9 to 12.5, within the card's lower edge at 13.5.
        p.drawChord(QRectF(4, 9, 8, 7), 0, 180 * 16);
        break;
    case PaperClip: {
        QPainterPath clip;
        // One open stroke: down the right side, around the bottom, up the left side and over the
        // top. arcTo takes whole degrees, negative for clockwise, and joins the current point to
        // the arc's start with a line, here half a unit long.
        clip.moveTo(10, 5);
        clip.lineTo(10, 12);
        clip.arcTo(QRectF(5, 10, 5, 5), 0, -180);
        clip.lineTo(5, 3);
        clip.arcTo(QRectF(5, 1, 6, 5), 180, -180);
        clip.lineTo(11, 10);
        p.setPen(QPen(QColor(90, 90, 100), 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
        break;
    }
    case PriorityTitle:
    case HighPriority: {   // an exclamation mark, black or red
        const QColor c = index == HighPriority ? QColor(220, 0, 0) : Qt::black;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(7, 2, 2.5, 8));
        p.drawEllipse(QRectF(7, 11.5, 2.5, 2.5));
        break;
    }
    case LowPriority:   // a blue downward arrow
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 220));
        // The shaft ends at y 9 and the head begins at 8, so the overlap leaves no gap between
        // them.
        p.drawRect(QRectF(6.5, 2, 3, 7));
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(13, 8), QPointF(8, 14)}));
        break;
    case HeaderOnly:   // a closed envelope
        envelope(p, QRectF(1.5, 3.5, 13, 9), QColor(235, 235, 235), Qt::gray, false);
        break;
    case Unread:   // a closed envelope with a dark frame
        envelope(p, QRectF(1.5, 3.5, 13, 9), QColor(255, 240, 180), Qt::black, false);
        break;
    case Read:   // an open envelope
        envelope(p, QRectF(1.5, 3.5, 13, 11), QColor(255, 250, 235), Qt::darkGray, true);
        break;
    // The indexes that pixmap lets through have their own cases. One added before Count without a
    // case would come out as a transparent picture.
    default:
        break;
    }
    return pm;
}

}

QPixmap pixmap(int index)
{
    // A null entry means not drawn yet. draw returns a 16 by 16 pixmap, so a filled entry does not
    // read as null again.
    static std::array<QPixmap, Count> cache;
    // An index out of range gives a null pixmap, from which icon makes an empty icon.
    if (index < 0 || index >= Count)
        return QPixmap();
    if (cache[size_t(index)].isNull())
        cache[size_t(index)] = draw(index);
    return cache[size_t(index)];
}

}
