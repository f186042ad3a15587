/*
 * Paints the small pictures of the alerts and their buttons in memory, so no image files are
 * loaded. Each shape is a lambda handed to drawn(), which gives it a painter on a fresh
 * transparent pixmap; envelope() and bell() are shapes used more than once. The coordinates are
 * plain pixels of a 32 or 16 pixel square and are not scaled, so a change of either size means
 * redrawing the shapes. FillStateImages adds its images in a fixed order, because they are looked
 * up by position. As with any QPixmap, a QGuiApplication must exist first.
 */
#include "planner/BackgroundAlertsImages.h"

#include "core/DesktopAlertImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int PictureSize = 32;
constexpr int ButtonImageSize = 16;

const QColor Ink(40, 48, 64);

QPixmap blank(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap starts with undefined contents, so it has to be filled before anything is
    // drawn with transparency around it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Draws on a new transparent pixmap of the size with antialiasing.
template <class Fn>
QPixmap drawn(int size, Fn &&draw)
{
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

void envelope(QPainter &p, const QRectF &r, const QColor &paper)
{
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(paper);
    p.drawRect(r);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    // The tip of the flap lies 60 percent of the way down. For the new-mail picture, with its top
    // at 8 and a height of 17, that is y = 8 + 10.2 = 18.2, at the middle x = 16.
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.6);
    flap.lineTo(r.topRight());
    // Without this the painter would fill the open flap path as if it were closed.
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

void bell(QPainter &p, const QColor &body)
{
    QPainterPath path;
    // The outline runs from the lower left up to (8, 3) and down to (13, 12), with the clapper
    // centred below it at y = 13.5. It fits the 16 pixel button images.
    path.moveTo(3, 12);
    path.cubicTo(5, 10, 4, 3, 8, 3);
    path.cubicTo(12, 3, 11, 10, 13, 12);
    path.closeSubpath();
    p.setPen(QPen(Ink, 1));
    p.setBrush(body);
    p.drawPath(path);
    p.drawEllipse(QPointF(8, 13.5), 1.5, 1.5);
}

}

namespace BackgroundAlertImages {

QPixmap DiaryReminderPicture()
{
    return drawn(PictureSize, [](QPainter &p) {
        p.setPen(QPen(Ink, 2));
        p.setBrush(QColor(255, 250, 220));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(QPen(Ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
    });
}

QPixmap TasksReminderPicture()
{
    return drawn(PictureSize, [](QPainter &p) {
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 3, 22, 26));
        for (int row = 0; row < 3; ++row) {
            // The three rows lie at y = 10, 17 and 24. Each tick reaches 2 pixels above and below
            // its row, so the last ends at 26, inside the page's lower edge at 29.
            const qreal y = 10 + row * 7;
            p.setPen(QPen(QColor(0, 140, 60), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, y), QPointF(10, y + 2));
            p.drawLine(QPointF(10, y + 2), QPointF(13, y - 2));
            p.setPen(QPen(Ink, 1.5));
            p.drawLine(QPointF(15, y), QPointF(24, y));
        }
    });
}

QPixmap MessageNotePicture()
{
    return drawn(PictureSize, [](QPainter &p) {
        QPainterPath note;
        note.moveTo(4, 4);
        // The lower right corner is cut off from (28, 21) to (21, 28), and the two lines drawn
        // after the path complete the folded corner. The writing lines stop at y = 18, above the
        // fold.
        note.lineTo(28, 4);
        note.lineTo(28, 21);
        note.lineTo(21, 28);
        note.lineTo(4, 28);
        note.closeSubpath();
        p.setPen(QPen(Ink, 1.5));
        p.setBrush(QColor(255, 240, 140));
        p.drawPath(note);
        p.drawLine(QPointF(28, 21), QPointF(21, 21));
        p.drawLine(QPointF(21, 21), QPointF(21, 28));
        for (int y = 10; y <= 18; y += 4)
            p.drawLine(QPointF(8, y), QPointF(24, y));
    });
}

QPixmap NewMailPicture()
{
    return drawn(PictureSize, [](QPainter &p) { envelope(p, QRectF(3, 8, 26, 17), QColor(250, 250, 255)); });
}

void FillStateImages(DesktopAlertImages &images)
{
    // Emptied first so that the positions start at 0 again when the list is filled a second time.
    images.Clear();
    images.Add(drawn(ButtonImageSize, [](QPainter &p) { bell(p, QColor(255, 210, 60)); }));
    images.Add(drawn(ButtonImageSize, [](QPainter &p) {
        bell(p, QColor(200, 200, 200));
        p.setPen(QPen(QColor(200, 0, 0), 1.8));
        p.drawLine(QPointF(2, 2), QPointF(14, 14));
    }));
    // Empty images hold places 2 and 3, so that the close image still lands on 4.
    images.Add(blank(ButtonImageSize));
    images.Add(blank(ButtonImageSize));
    images.Add(drawn(ButtonImageSize, [](QPainter &p) {   // close
        p.setPen(QPen(QColor(190, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }));
    images.Add(drawn(ButtonImageSize, [](QPainter &p) {   // help
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(60, 110, 200));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        QFont font = p.font();
        // Set in pixels, not points, so that the mark fits the 14 pixel disc whatever the screen's
        // resolution.
        font.setPixelSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
    }));
    images.Add(drawn(ButtonImageSize, [](QPainter &p) {   // reply
        QPainterPath arrow;
        arrow.moveTo(2, 7);
        arrow.lineTo(7, 2);
        arrow.lineTo(7, 5);
        arrow.cubicTo(12, 5, 14, 8, 14, 13);
        arrow.cubicTo(12, 10, 10, 9, 7, 9);
        arrow.lineTo(7, 12);
        arrow.closeSubpath();
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(40, 150, 70));
        p.drawPath(arrow);
    }));
    images.Add(drawn(ButtonImageSize, [](QPainter &p) { envelope(p, QRectF(1.5, 3.5, 13, 9), Qt::white); }));
}

}
