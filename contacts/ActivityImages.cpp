/*
 * Draws a small icon per activity type or sales stage from a table of colours and marks, and puts
 * the icons into combo boxes and a history column. The table's order is the picture index, so
 * reordering it changes the pictures shown. Types use their own number as index, while stages go
 * through SalesStageImageIndex.
 */
#include "contacts/ActivityImages.h"

#include "core/EventsUpDate.h"

#include <QComboBox>
#include <QList>
#include <QPainter>
#include <QPixmap>

namespace ActivityImages {

namespace {

struct Look {
    QColor colour;
    const char *mark;
    bool round;
};

// Types: a letter on a rounded square; stages: a mark on a disc.
const Look Looks[Count] = {
    {QColor(0x2e, 0x7d, 0x32), "P", false},   // phone call
    {QColor(0x15, 0x65, 0xc0), "@", false},   // mail
    {QColor(0x6a, 0x1b, 0x9a), "M", false},   // meeting
    {QColor(0xf9, 0xa8, 0x25), "N", false},   // note
    {QColor(0x00, 0x83, 0x8f), "S", false},   // sale
    {QColor(0x55, 0x8b, 0x2f), "$", false},   // payment
    {QColor(0x15, 0x65, 0xc0), "?", true},    // open opportunity
    {QColor(0x2e, 0x7d, 0x32), "+", true},    // sale
    {QColor(0xc6, 0x28, 0x28), "x", true},    // lost
    {QColor(0x75, 0x75, 0x75), ">", true},    // payment, follow-up
};

const QList<QIcon> &pictures()
{
    // Built on the first call and shared afterwards, because a QPixmap needs the application
    // object to exist first.
    static const QList<QIcon> list = [] {
        QList<QIcon> l;
        for (const Look &look : Looks)
            l << markedPicture(look.colour, QString::fromLatin1(look.mark), look.round);
        return l;
    }();
    return list;
}

}

QIcon markedPicture(const QColor &colour, const QString &mark, bool round)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    // The half-pixel inset leaves room for the smoothed edge inside the 16 pixels.
    if (round)
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    else
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, mark);
    // The painter is still in scope here, so it has to let go of the pixmap before the icon copies
    // it.
    p.end();
    return QIcon(pixmap);
}

QIcon picture(int index)
{
    // The range is checked first because at() must not be given an index outside the list.
    return index >= 0 && index < Count ? pictures().at(index) : QIcon();
}

void fillTypes(QComboBox *types)
{
    const QStringList texts = EventTypeTexts();
    for (int i = 0; i < texts.size(); ++i)
        types->addItem(picture(i), texts.at(i));
}

void fillStages(QComboBox *stages)
{
    const QStringList texts = SalesStageTexts();
    for (int i = 0; i < texts.size(); ++i)
        stages->addItem(picture(SalesStageImageIndex(i)), texts.at(i));
}

void TypeColumnDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QString text = index.data().toString();
    for (int type = 0; type < 6; ++type) {
        // The cell holds only text, so the type is found by comparing; a blank cell gets no
        // picture.
        if (!text.isEmpty() && text == EventTypeHistoryText(type)) {
            option->icon = picture(type);
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(16, 16);
            return;
        }
    }
}

}
