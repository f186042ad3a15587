/*
 * Paints the emblem on a transparent square, with pen and letter scaled to the size: at 48 the
 * ring's pen is 3 wide and the letter 26 pixels high (25.6 rounded).
 */
#include "app/ProductEmblem.h"

#include <QPainter>
#include <QPen>

QPixmap productEmblem(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, size / 16.0));
    p.drawEllipse(QRectF(4, 4, size - 8, size - 8));
    QFont f = p.font();
    f.setPixelSize(qRound(size * 8 / 15.0));
    f.setBold(true);
    p.setFont(f);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("V"));
    return pixmap;
}
