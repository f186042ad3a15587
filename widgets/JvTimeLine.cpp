/*
 * Draws a scrollable time line with its items and turns button, key and mouse input into
 * scrolling, selection and item moves. The view position lives in m_geometry, so scrolling only
 * changes it there and asks for a repaint. Painting lays the items out and stores a rectangle in
 * each visible one, and hit tests, hints and the drag picture read those stored rectangles. A
 * press either grows into a drag in mouseMoveEvent and finishes in endDrag, or finishes in
 * mouseReleaseEvent as a move or click. BeginUpdate and EndUpdate must be paired, since neither
 * painting nor item layout happens while their count is above zero.
 */
#include "widgets/JvTimeLine.h"
#include "widgets/Logging.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using TimeLine::roundEven;
using TimeLine::TDateTime;

namespace {

// A held left or right button waits this long for its first repeat; after that the shorter
// interval below applies.
constexpr int FirstRepeatMs = 140;
constexpr int RepeatMs = 30;

// The style's scroll bar thickness is used as the side of the square buttons, so they follow the
// look of the platform. DrawAllItems adds the same size when it works out the automatic height.
int buttonSize(const QWidget *w)
{
    return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
}

// The rectangle as the desktop platform gives it: right and bottom exclusive.
QRect ltrb(int left, int top, int right, int bottom)
{
    // ltrb(4, 4, 20, 30) is 16 wide and 26 high and covers the columns 4 to 19.
    return QRect(left, top, right - left, bottom - top);
}

// An outlined, filled rectangle (the outline inside the rectangle).
void rectangle(QPainter &p, const QRect &r)
{
    // An empty or negative rectangle draws nothing. DrawItem relies on this when a picture has
    // used up the whole height of an item.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.fillRect(r, p.brush());
    // A one-pixel pen draws the right and bottom edges one pixel beyond the given size. For a
    // width of 10 the outline is therefore drawn with width 9, which covers the columns 0 to 9.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Makes the picture of a disabled item: grey, and squeezed into the lighter half of the range.
// Black becomes 128 and white 128 + 127 = 255; the transparency of each pixel is kept.
QImage greyed(const QImage &image)
{
    QImage g = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x) {
            const QRgb c = g.pixel(x, y);
            const int v = 128 + qGray(c) / 2;
            g.setPixel(x, y, qRgba(v, v, v, qAlpha(c)));
        }
    return g;
}

}

// ---------------------------------------------------------------- buttons

TJvTLScrollBtn::TJvTLScrollBtn(TJvScrollArrow direction, TJvCustomTimeLine *timeLine)
    : QWidget(timeLine)
    , m_direction(direction)
    , m_timeLine(timeLine)
{
    setObjectName(QStringLiteral("ScrollButton%1").arg(int(direction)));
    const int s = buttonSize(timeLine);
    resize(s, s);
    // The buttons take no focus themselves; buttonClicked gives it to the time line after a click.
    setFocusPolicy(Qt::NoFocus);
}

void TJvTLScrollBtn::paintEvent(QPaintEvent *)
{
    if (!m_timeLine || !isVisible())
        return;
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = rect();
    if (m_pressed)
        opt.state |= QStyle::State_Sunken;
    if (m_hot)
        opt.state |= QStyle::State_MouseOver;
    // A flat button shows its bevel only while it is pressed or under the pointer; otherwise just
    // the arrow is drawn.
    if (!Flat || m_pressed || m_hot) {
        QStyleOptionButton frame;
        frame.QStyleOption::operator=(opt);
        frame.features = Flat ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        style()->drawControl(QStyle::CE_PushButtonBevel, &frame, &p, this);
    }
    QStyle::PrimitiveElement arrow = QStyle::PE_IndicatorArrowLeft;
    switch (m_direction) {
    case scrollLeft: arrow = QStyle::PE_IndicatorArrowLeft; break;
    case scrollRight: arrow = QStyle::PE_IndicatorArrowRight; break;
    case scrollUp: arrow = QStyle::PE_IndicatorArrowUp; break;
    case scrollDown: arrow = QStyle::PE_IndicatorArrowDown; break;
    }
    // The inset for the arrow is set after the bevel has been drawn from the same option. Set
    // earlier, it would shrink the bevel too.
    opt.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(arrow, &opt, &p, this);
}

// A press alone scrolls nothing. The left and right buttons start the repeat timer here, while up
// and down act once, on release. A left button held for 100 ms gives one step, from the release;
// held for longer it gives the timer's steps and one more if it is released over the button.
void TJvTLScrollBtn::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (m_direction == scrollLeft || m_direction == scrollRight) {
        if (!m_timer) {
            m_timer = new QTimer(this);
            connect(m_timer, &QTimer::timeout, this, &TJvTLScrollBtn::repeat);
        }
        m_timer->start(FirstRepeatMs);
    }
    m_pressed = true;
    update();
}

void TJvTLScrollBtn::repeat()
{
    // The first tick comes after the long delay, and from here on the short interval applies.
    m_timer->setInterval(RepeatMs);
    // Asking for the real state of the mouse button ends the repeat even if the release never
    // reached this widget.
    if (!m_pressed || !(QApplication::mouseButtons() & Qt::LeftButton)) {
        m_timer->stop();
        return;
    }
    // Click runs handlers supplied by the owner. If one throws, the timer is stopped before the
    // exception goes on, or the same failure would come back at each tick.
    try {
        Click();
    } catch (...) {
        m_timer->stop();
        throw;
    }
}

void TJvTLScrollBtn::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (m_timer)
        m_timer->stop();
    update();
    // Letting go outside the button cancels the click, though steps already made by the timer
    // remain.
    if (rect().contains(e->position().toPoint()))
        Click();
}

void TJvTLScrollBtn::mouseDoubleClickEvent(QMouseEvent *e)
{
    // No double clicks: the second press is one more press.
    mousePressEvent(e);
}

void TJvTLScrollBtn::enterEvent(QEnterEvent *)
{
    m_hot = true;
    update();
}

void TJvTLScrollBtn::leaveEvent(QEvent *)
{
    m_hot = false;
    update();
}

void TJvTLScrollBtn::Click()
{
    // The modifier keys are read at each step, so pressing Ctrl while a horizontal button is held
    // changes the scrolling from months to years.
    if (m_timeLine)
        m_timeLine->buttonClicked(m_direction, QApplication::keyboardModifiers());
}

// ---------------------------------------------------------------- control

TJvCustomTimeLine::TJvCustomTimeLine(QWidget *parent)
    : QWidget(parent)
    , m_supportsColor(palette().color(QPalette::Button))
{
    setFocusPolicy(Qt::StrongFocus);
    // Move events are needed without a pressed button too, for the item hints and for
    // OnItemMouseMove.
    setMouseTracking(true);
    // paintAll fills the whole area first, so Qt need not erase it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_yearFont = font();
    m_yearFont.setPointSize(18);
    m_geometry.YearFontHeight = QFontMetrics(m_yearFont).height();
    m_items.calendar = &m_geometry;
    // The item list reports through these callbacks, which hold this pointer; the destructor takes
    // them out again.
    m_items.onUpdate = [this](TJvTimeItem *item) { itemUpdated(item); };
    m_items.onRepaint = [this] { update(); };
    m_items.onInvalidate = [this](const QRect &r) { update(r); };
    // The control keeps no reference to an item that is freed.
    m_items.onRemoving = [this](TJvTimeItem *item) {
        // A null item stands for all items and clears all three pointers; otherwise only the
        // pointers to that item are cleared.
        for (TJvTimeItem **kept : {&m_selectedItem, &m_anchor, &m_dropItem})
            if (!item || *kept == item)
                *kept = nullptr;
    };
    resize(width(), 120);
    for (TJvScrollArrow d : {scrollLeft, scrollRight, scrollUp, scrollDown})
        m_buttons.push_back(new TJvTLScrollBtn(d, this));
    placeButtons();
}

TJvCustomTimeLine::~TJvCustomTimeLine()
{
    // The item list is a member and is destroyed after this body has run. Without its callbacks it
    // can no longer call into a control that is partly gone.
    m_items.onUpdate = nullptr;
    m_items.onRepaint = nullptr;
    m_items.onInvalidate = nullptr;
    m_items.onRemoving = nullptr;
}

int TJvCustomTimeLine::HeaderHeight() const
{
    return m_geometry.HeaderHeight();
}

TJvTLScrollBtn *TJvCustomTimeLine::ScrollButton(TJvScrollArrow direction) const
{
    for (TJvTLScrollBtn *b : m_buttons)
        if (b->Direction() == direction)
            return b;
    return nullptr;
}

// With null, all items are laid out anew and the whole control is repainted. With an item, the
// order matters: its old area is marked first, the new rectangle is then worked out without
// painting, and the new area is marked last, so the item leaves no trace at its former place.
void TJvCustomTimeLine::itemUpdated(TJvTimeItem *item)
{
    if (!item) {
        DrawAllItems(nullptr);
        update();
        return;
    }
    update(item->Rect());
    drawItemAt(nullptr, item);
    update(item->Rect());
}

// Generates setters that repaint only on a real change. They do no layout of their own, since the
// next paint lays out all items from the geometry.
#define TIMELINE_SETTER(Name, Type, member)                                                                  \
    void TJvCustomTimeLine::Set##Name(Type value)                                                            \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        update();                                                                                            \
    }

TIMELINE_SETTER(Color, const QColor &, m_color)
TIMELINE_SETTER(BorderStyle, TJvBorderStyle, m_borderStyle)
TIMELINE_SETTER(SupportsColor, const QColor &, m_supportsColor)
TIMELINE_SETTER(TopOffset, int, m_geometry.TopOffset)
TIMELINE_SETTER(ItemHeight, int, m_geometry.ItemHeight)
#undef TIMELINE_SETTER

void TJvCustomTimeLine::SetAutoSize(bool on)
{
    if (m_autoSize == on)
        return;
    m_autoSize = on;
    // In automatic height the control grows until the lowest item fits and the down button stays
    // hidden, so the view starts at the first level.
    if (on)
        m_geometry.TopLevel = 0;
    update();
}

void TJvCustomTimeLine::SetMultiSelect(bool on)
{
    if (m_multiSelect == on)
        return;
    m_multiSelect = on;
    if (!on && m_selectedItem)
        SelectItem(m_selectedItem);
    update();
}

void TJvCustomTimeLine::SetScrollArrows(TJvScrollArrows arrows)
{
    if (m_scrollArrows == arrows)
        return;
    m_scrollArrows = arrows;
    updateButtons();
    update();
}

void TJvCustomTimeLine::SetYearFont(const QFont &font)
{
    m_yearFont = font;
    // A font sized in points reports a pixel size of -1, and its height is then measured instead.
    // The buttons are placed again because the up button sits just below the header.
    m_geometry.YearFontHeight = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    placeButtons();
    update();
}

void TJvCustomTimeLine::SetYearWidth(int width)
{
    if (m_geometry.SetYearWidth(width))
        update();
}

// The level is not checked for a range here. buttonClicked refuses negative positions, and the Up
// key works only while the up button is shown, which needs a level above 0.
void TJvCustomTimeLine::SetTopLevel(int level)
{
    if (m_geometry.TopLevel == level)
        return;
    m_geometry.TopLevel = level;
    update();
}

void TJvCustomTimeLine::SetFirstVisibleDate(const QDate &date)
{
    if (m_geometry.SetFirstVisibleDate(date))
        update();
}

void TJvCustomTimeLine::SetImages(const TimeLineImageList *images)
{
    // Only the pointer is kept, so the list must stay alive until it is replaced here or the
    // control is gone.
    m_images = images;
    update();
}

void TJvCustomTimeLine::SetHint(const QString &text)
{
    // The control's own text is remembered separately because mouseMoveEvent replaces the tool tip
    // with that of an item and must be able to bring this one back.
    m_ownHint = text;
    setToolTip(text);
}

TJvTimeItem *TJvCustomTimeLine::ItemAt(int x, int y) const
{
    // Uses the rectangles stored by the last layout. Where items overlap, the first in list order
    // is found.
    for (int i = 0; i < m_items.Count(); ++i)
        if (m_items[i]->Rect().contains(x, y))
            return m_items[i];
    return nullptr;
}

TDateTime TJvCustomTimeLine::VisibleEndDate() const
{
    return m_geometry.VisibleEndDate();
}

// ---------------------------------------------------------------- bracket, streams

void TJvCustomTimeLine::BeginUpdate()
{
    // Calls may nest. This count stops painting and layout in the control, and the call to the
    // list opens the matching bracket there.
    ++m_updateCount;
    m_items.BeginUpdate();
}

void TJvCustomTimeLine::EndUpdate()
{
    // The count is lowered before the list closes its own bracket, so a callback that arrives from
    // there can already lay out items.
    --m_updateCount;
    m_items.EndUpdate();
    if (m_updateCount == 0)
        update();
}

void TJvCustomTimeLine::SaveItemsToStream(QIODevice &stream)
{
    TimeLine::saveItems(m_items, stream, StreamFormats, OnSaveItem);
}

void TJvCustomTimeLine::LoadItemsFromStream(QIODevice &stream)
{
    TimeLine::loadItems(m_items, stream, StreamFormats, OnLoadItem);
}

void TJvCustomTimeLine::LoadItemsFromStream(TimeLine::StreamReader &reader)
{
    TimeLine::loadItems(m_items, reader, StreamFormats, OnLoadItem);
}

void TJvCustomTimeLine::SaveItemsToFile(const QString &fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If saving the
    // items throws, commit() is not reached and the earlier file remains.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("Cannot create file " + fileName + ": " + file.errorString()).toStdString());
    SaveItemsToStream(file);
    if (!file.commit())
        throw std::runtime_error(("Cannot write file " + fileName + ": " + file.errorString()).toStdString());
}

void TJvCustomTimeLine::LoadItemsFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Cannot open file " + fileName + ": " + file.errorString()).toStdString());
    LoadItemsFromStream(file);
}

// ---------------------------------------------------------------- painting

void TJvCustomTimeLine::paintEvent(QPaintEvent *)
{
    if (m_updateCount != 0)
        return;
    QPainter p(this);
    paintAll(p);
    // The painter is closed before the signal, so a receiver may open its own painter on the
    // control.
    p.end();
    Q_EMIT painted();
}

void TJvCustomTimeLine::PaintTo(QPainter &painter)
{
    // paintAll changes font, pen and brush, and the caller's painter gets its own back. As the
    // device is not the control, the frame, focus mark, drag picture and drag line are left out.
    painter.save();
    paintAll(painter);
    painter.restore();
}

// Paints from back to front: background, months, years, support lines, items, arrows for hidden
// items, then drag picture, frame, focus mark and drag line. Each stage may cover the earlier
// ones, so moving a block changes what stays visible. It also lays out the items and updates the
// scroll buttons.
void TJvCustomTimeLine::paintAll(QPainter &p)
{
    const int w = width();
    const int h = height();
    m_geometry.ClientWidth = w;
    const int hh = HeaderHeight();
    const QColor fontColour = palette().color(QPalette::WindowText);
    p.setFont(font());
    p.fillRect(rect(), m_color);
    p.setPen(fontColour);
    p.drawLine(0, TopOffset(), w, TopOffset());

    // drawMonth adds the x position of each January here; the year numbers are drawn from this
    // list once all months are done.
    QList<int> januaries;
    int firstJanuaryYear = 0;
    // The loop goes five days past the visible end, so a month that begins just beyond the edge is
    // still drawn.
    const TDateTime last = VisibleEndDate() + 5;
    // Months advance by whole pixels, so a month width of 11.7 gives steps of 11. A width below
    // one pixel gives 1; a step of 0 would put all months on the same spot.
    const int step = std::max(1, int(std::trunc(m_geometry.MonthWidth())));
    int x = 0;
    for (QDate month = FirstVisibleDate(); TimeLine::fromDate(month) <= last; month = month.addMonths(1)) {
        if (month.month() == 1 && januaries.isEmpty())
            firstJanuaryYear = month.year();
        drawMonth(p, month, x, januaries);
        x += step;
    }

    p.setFont(font());
    p.setPen(fontColour);
    if (HelperYears) {
        const QFontMetrics fm(font());
        const QString first = QString::number(FirstVisibleDate().year());
        const QString lastYear = QString::number(TimeLine::toDate(VisibleEndDate()).year());
        p.drawText(ltrb(4, 4, fm.horizontalAdvance(first) + 8, TopOffset()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, first);
        p.drawText(ltrb(w - fm.horizontalAdvance(lastYear) - 8, 4, w, TopOffset()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lastYear);
    }

    // The left support line starts below the header text, so it needs the height of the tallest
    // font in use. That is the year font as soon as a January is in view.
    int canvasFontHeight = std::abs(QFontMetrics(font()).height());
    if (!januaries.isEmpty()) {
        p.setFont(m_yearFont);
        const QFontMetrics fm(m_yearFont);
        canvasFontHeight = m_geometry.YearFontHeight;
        for (int i = 0; i < januaries.size(); ++i) {
            const int jx = januaries[i];
            // Only the year of the first January is stored and the others follow by position. A
            // view starting in October 2023 stores 2024, so the second January gets 2025.
            QString year = QString::number(firstJanuaryYear + i);
            // At narrow widths only the last two digits are drawn, "24" for 2024, to keep
            // neighbouring years apart.
            if (YearWidth() <= 96)
                year = year.right(2);
            p.setPen(fontColour);
            p.drawLine(jx, TopOffset(), jx, TopOffset() + 24);
            p.setPen(YearColor.isValid() ? YearColor : fontColour);
            const int tw = fm.horizontalAdvance(year);
            p.drawText(QRect(jx - tw / 2, TopOffset() + 32, tw + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, year);
        }
        p.setFont(font());
    }

    if (HorzSupports) {
        p.setPen(QPen(m_supportsColor, 1));
        p.drawLine(0, canvasFontHeight + TopOffset() + 8, 0, h);
        // The minimum of 1 keeps the loop moving when the item height is 0.
        for (int y = hh - 4; y < h; y += std::max(1, ItemHeight()))
            p.drawLine(0, y, w, y);
    }

    // This comes before updateButtons because it works out the lowest item edge, which decides
    // whether the down button is shown.
    DrawAllItems(&p);
    updateButtons();

    // An arrow two pixels above the left or right button tells that some item begins at or beyond
    // that edge.
    if (ShowHiddenItemHints) {
        bool hiddenLeft = false, hiddenRight = false;
        for (int i = 0; i < m_items.Count(); ++i) {
            const QRect r = m_items[i]->Rect();
            hiddenLeft = hiddenLeft || r.left() <= 0;
            hiddenRight = hiddenRight || r.left() >= w - 8;
        }
        const QPixmap left = hiddenArrow(true);
        if (hiddenLeft)
            if (TJvTLScrollBtn *b = ScrollButton(scrollLeft))
                p.drawPixmap(b->x(), b->y() - left.height() - 2, left);
        if (hiddenRight)
            if (TJvTLScrollBtn *b = ScrollButton(scrollRight))
                p.drawPixmap(b->x(), b->y() - left.height() - 2, hiddenArrow(false));
    }

    // The picture of a dragged item follows the pointer.
    if (!m_dragImage.isNull() && m_dragOverSelf && p.device() == this) {
        p.save();
        p.setOpacity(0.6);
        p.drawPixmap(DragImageRect().topLeft(), m_dragImage);
        p.restore();
    }
    // The frame is the control's own, not part of its pictures and prints.
    if (p.device() == this) {
        if (m_borderStyle == bsSingle) {
            // Sunken: the button shadow over the highlight outside, the dark
            // shadow over the button face inside.
            const QPalette &pal = palette();
            // The top and left lines stop one pixel early, so the two corners where the colours
            // meet belong to the bottom and right lines, as usual for a sunken edge.
            auto edge = [&](const QRect &r, const QColor &topLeft, const QColor &bottomRight) {
                p.setPen(topLeft);
                p.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
                p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
                p.setPen(bottomRight);
                p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
                p.drawLine(r.right(), r.bottom(), r.right(), r.top());
            };
            edge(rect(), pal.color(QPalette::Dark), pal.color(QPalette::Light));
            edge(rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Shadow), pal.color(QPalette::Button));
        } else {
            // Without a border, a two-pixel frame in the background colour covers whatever was
            // drawn at the edge.
            p.setPen(QPen(m_color, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1, 1, w - 2, h - 2));
        }
    }
    if (hasFocus() && p.device() == this) {
        p.setPen(QPen(QColor(0, 0, 128), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(3, 3, w - 6, h - 6));
    }
    // The drag line over everything.
    if (m_dragLineX >= 0 && p.device() == this) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawLine(m_dragLineX, 0, m_dragLineX, h);
    }
}

QPixmap TJvCustomTimeLine::hiddenArrow(bool left) const
{
    // The right arrow is the left one mirrored in a picture 14 wide, each x becoming 13 - x: the
    // tip moves from 0 to 13 and the shoulder from 6 to 7.
    QPixmap pm(14, 6);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    const QPolygon arrow = left ? QPolygon({QPoint(0, 3), QPoint(6, 0), QPoint(6, 2), QPoint(13, 2), QPoint(13, 4),
                                            QPoint(6, 4), QPoint(6, 6)})
                                : QPolygon({QPoint(13, 3), QPoint(7, 0), QPoint(7, 2), QPoint(0, 2), QPoint(0, 4),
                                            QPoint(7, 4), QPoint(7, 6)});
    p.drawPolygon(arrow);
    return pm;
}

// Draws what one month adds to the header, with more detail as the years get wider. Below a year
// width of 140 only April, July and October get a tick; from 140 on every month does, and from
// 1200 on the days can appear. January takes its own branch, because paintAll draws its longer
// line and the year number afterwards.
void TJvCustomTimeLine::drawMonth(QPainter &p, const QDate &month, int x, QList<int> &januaries)
{
    const int hh = HeaderHeight();
    const int top = TopOffset();
    const double mw = m_geometry.MonthWidth();
    const int yw = YearWidth();
    auto guide = [&] {
        if (!VertSupports)
            return;
        p.setPen(QPen(m_supportsColor, 1));
        p.drawLine(x, hh - 4, x, height());
    };
    auto name = [&] {
        // Full month names are used above 120 pixels a month and short ones otherwise, both in the
        // system's language.
        const QString text = QLocale::system().monthName(month.month(), mw > 120 ? QLocale::LongFormat : QLocale::ShortFormat);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const int centre = x + roundEven(mw) / 2;
        const int tw = QFontMetrics(font()).horizontalAdvance(text);
        p.drawText(QRect(centre - tw / 2, top + 24, tw + 1, QFontMetrics(font()).height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    };
    if (month.month() == 1) {
        januaries.append(x);
        guide();
        if (ShowMonthNames && yw >= 144)
            name();
        if (ShowDays && yw >= 1200)
            drawDays(p, month, x);
        return;
    }
    if (yw >= 140 || month.month() % 3 == 1) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawLine(x, top, x, top + 10);
        guide();
    }
    if (ShowMonthNames && yw >= 140)
        name();
    if (ShowDays && yw >= 1200)
        drawDays(p, month, x);
}

void TJvCustomTimeLine::drawDays(QPainter &p, const QDate &month, int x)
{
    const int n = month.daysInMonth();
    const double mw = m_geometry.MonthWidth();
    const int top = TopOffset();
    // Day numbers need at least 360 pixels a month; below that only the ticks are drawn.
    if (mw >= 360) {
        // Two points smaller (a font sized in pixels: three pixels).
        QFont small = font();
        if (small.pixelSize() > 0)
            small.setPixelSize(std::max(1, small.pixelSize() - 3));
        else
            small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
        p.setFont(small);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(small);
        for (int i = 0; i < n; ++i) {
            const QString number = QString::number(i + 1);
            // The centre is half a day's width plus the days before it. With 372 pixels for 31
            // days each day takes 12, so day 3 is centred at 6 + 24 = 30 from the start of the
            // month.
            const int centre = x + roundEven(mw / n) / 2 + roundEven(mw / n * i);
            const int tw = fm.horizontalAdvance(number);
            p.drawText(QRect(centre - tw / 2, top + 5, tw + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, number);
        }
        p.setFont(font());
    }
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // Starts at 1, as the start of the first day already has the month's own line. Each position
    // is worked out from the start of the month, so rounding errors do not add up.
    for (int i = 1; i < n; ++i) {
        const int tx = x + int(std::trunc(i * mw / n));
        p.drawLine(tx, top, tx, top + 4);
    }
}

int TJvCustomTimeLine::MeasureItem(TJvTimeItem *item)
{
    // The handler starts from the normal item height and may change it, but it is asked only in
    // the variable owner-drawn style.
    int h = ItemHeight();
    if (OnMeasureItem && Style == tlOwnerDrawVariable)
        OnMeasureItem(item, h);
    return h;
}

// Lays out one item and paints it if a painter is given. An item above the top level or outside
// the control keeps the rectangle it had.
void TJvCustomTimeLine::drawItemAt(QPainter *p, TJvTimeItem *item)
{
    const int h = MeasureItem(item);
    const QRect r = m_geometry.ItemRect(*item, h);
    // Taken before the visibility test, so items scrolled out of view still count for the
    // automatic height and for the down button.
    m_lowestBottom = std::max(m_lowestBottom, r.top() + r.height() + TopOffset());
    if (item->Level() < TopLevel() || !r.intersects(rect()) || m_updateCount != 0)
        return;
    // The rectangle is set before drawing so a draw handler can read it from the item, and set
    // again afterwards in case the handler changed it.
    item->SetRect(r);
    if (p)
        DrawItem(*p, item, r);
    item->SetRect(r);
}

void TJvCustomTimeLine::DrawAllItems(QPainter *p)
{
    m_geometry.ClientWidth = width();
    // Starts from zero at each pass so the value can also shrink after items are removed or moved
    // up.
    m_lowestBottom = 0;
    for (int i = 0; i < m_items.Count(); ++i)
        drawItemAt(p, m_items[i]);
    if (p && m_autoSize && m_items.Count() > 0) {
        // Leaves room for a row of scroll buttons below the items: a lowest edge of 150 and
        // buttons of 16 give 168.
        const int wanted = m_lowestBottom + buttonSize(this) + 2;
        if (wanted != height()) {
            // The resize waits until the event loop runs again, because changing the size in the
            // middle of a paint would disturb that paint. The next paint finds the height as
            // wanted and asks for no further change. With the control as context, the call is
            // dropped if the control is deleted first.
            QTimer::singleShot(0, this, [this, wanted] {
                setFixedHeight(wanted);
                if (OnSize)
                    OnSize();
            });
        }
    }
}

void TJvCustomTimeLine::DrawItem(QPainter &p, TJvTimeItem *item, QRect r)
{
    // In both owner-drawn styles the handler replaces all of the drawing below, picture included.
    if (OnDrawItem && (Style == tlOwnerDrawFixed || Style == tlOwnerDrawVariable)) {
        OnDrawItem(p, item, r);
        return;
    }
    if (m_images && item->ImageIndex() >= 0 && item->ImageIndex() < m_images->count()) {
        const QRect imageRect(r.left() + item->ImageOffset(), r.top(), m_images->size.width(), m_images->size.height());
        p.fillRect(imageRect, m_color);
        const QImage &image = m_images->images[std::size_t(item->ImageIndex())];
        p.drawImage(imageRect.topLeft(), item->Enabled() ? image : greyed(image));
        // The bar starts four pixels below the picture, so a picture 16 high moves it down by 20.
        // The bottom edge stays, which leaves less height for the bar.
        r.setTop(r.top() + m_images->size.height() + 4);
    }
    QColor fill, text;
    if (item->Selected() && item->Enabled() && ShowSelection) {
        fill = palette().color(QPalette::Highlight);
        text = palette().color(QPalette::HighlightedText);
    } else if (item->Enabled()) {
        fill = item->Color();
        text = item->TextColor();
    } else {
        fill = m_color;
        // A disabled item is filled with the background colour and takes its inverse for the text,
        // so black text results on white.
        text = QColor(~m_color.rgb() & 0xFFFFFF);
    }
    p.setBrush(fill);
    p.setPen(QPen(Qt::black, 1));
    const QFontMetrics fm(font());
    const int bottom = r.top() + r.height();
    if (item->Caption().isEmpty()) {
        // The bar is one text line high but does not pass the item's bottom. QRect counts its
        // bottom row as inside, hence the 1: a top of 40 and a text height of 13 give the rows 40
        // to 52.
        r.setBottom(std::min(r.top() + fm.height(), bottom) - 1);
        rectangle(p, r);
        if (item->Selected() && item->Enabled()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r.adjusted(1, 1, -1, -1);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
        return;
    }
    r.setBottom(std::min(r.top() + fm.height(), bottom) - 1);
    rectangle(p, r);
    r.setLeft(r.left() + 2);
    p.setPen(text);
    // The text is cut with dots to the width that remains. The lower limit of 0 covers items
    // narrower than the two-pixel indent.
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(item->Caption(), Qt::ElideRight, std::max(0, r.width())));
}

// ---------------------------------------------------------------- buttons, scrolling

void TJvCustomTimeLine::placeButtons()
{
    // Buttons keep 8 pixels from the edges, and the right and down buttons leave the corner
    // between them free. At a width of 400 and a size of 16, the right button stands at x 360 and
    // the up and down buttons at 376.
    const int s = buttonSize(this);
    const int w = width(), h = height(), hh = HeaderHeight();
    for (TJvTLScrollBtn *b : m_buttons) {
        b->resize(s, s);
        switch (b->Direction()) {
        case scrollLeft: b->move(8, h - s - 8); break;
        case scrollRight: b->move(w - 2 * s - 8, h - s - 8); break;
        case scrollUp: b->move(w - s - 8, hh + 8); break;
        case scrollDown: b->move(w - s - 8, h - 2 * s - 8); break;
        }
    }
}

void TJvCustomTimeLine::updateButtons()
{
    for (TJvTLScrollBtn *b : m_buttons) {
        b->Flat = Flat;
        bool on = false;
        switch (b->Direction()) {
        case scrollLeft: on = m_scrollArrows & scrollLeft; break;
        case scrollRight: on = m_scrollArrows & scrollRight; break;
        case scrollUp: on = (m_scrollArrows & scrollUp) && TopLevel() > 0; break;
        // Down is offered only while the lowest item reaches the bottom edge. In automatic height
        // the control itself grows instead.
        case scrollDown: on = (m_scrollArrows & scrollDown) && m_lowestBottom >= height() && !m_autoSize; break;
        }
        // isVisibleTo tells the button's own setting even while the time line is hidden. Acting
        // only on a difference keeps a paint from changing the buttons each time.
        if (b->isVisibleTo(this) != on)
            b->setVisible(on);
    }
}

void TJvCustomTimeLine::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_geometry.ClientWidth = width();
    placeButtons();
}

void TJvCustomTimeLine::ScrollMonthForward()
{
    SetFirstVisibleDate(FirstVisibleDate().addMonths(1));
}

void TJvCustomTimeLine::ScrollMonthBack()
{
    SetFirstVisibleDate(FirstVisibleDate().addMonths(-1));
}

void TJvCustomTimeLine::ScrollYearForward()
{
    SetFirstVisibleDate(FirstVisibleDate().addMonths(12));
}

void TJvCustomTimeLine::ScrollYearBack()
{
    SetFirstVisibleDate(FirstVisibleDate().addMonths(-12));
}

// Horizontal steps scroll first and then report; vertical steps report the proposed level first
// and then apply it. In both cases the position left by the handler is the one that counts.
void TJvCustomTimeLine::buttonClicked(TJvScrollArrow direction, Qt::KeyboardModifiers mods)
{
    const bool ctrl = mods & Qt::ControlModifier;
    if (direction == scrollLeft || direction == scrollRight) {
        int code;
        if (direction == scrollLeft) {
            code = ctrl ? scPageUp : scLineUp;
            ctrl ? ScrollYearBack() : ScrollMonthBack();
        } else {
            code = ctrl ? scPageDown : scLineDown;
            ctrl ? ScrollYearForward() : ScrollMonthForward();
        }
        // The position is the day number of the first visible date. If the handler leaves it
        // alone, the call below names the date already set.
        int position = int(TimeLine::fromDate(FirstVisibleDate()));
        if (OnHorzScroll)
            OnHorzScroll(code, position);
        SetFirstVisibleDate(TimeLine::toDate(position));
    } else {
        int position;
        int code;
        if (direction == scrollUp) {
            if (TopLevel() <= 0)
                return;
            position = TopLevel() - 1;
            code = scLineUp;
        } else {
            position = TopLevel() + 1;
            code = scLineDown;
        }
        if (OnVertScroll)
            OnVertScroll(code, position);
        // A handler can refuse a vertical step by setting a negative position.
        if (position >= 0)
            SetTopLevel(position);
    }
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
}

// Keys scroll without calling OnHorzScroll or OnVertScroll. Up and Down work only while their
// button is shown, so the limits set in updateButtons hold for the keys too.
void TJvCustomTimeLine::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Left: ctrl ? ScrollYearBack() : ScrollMonthBack(); return;
    case Qt::Key_Right: ctrl ? ScrollYearForward() : ScrollMonthForward(); return;
    case Qt::Key_Up:
        if (TJvTLScrollBtn *b = ScrollButton(scrollUp); b && b->isVisibleTo(this))
            SetTopLevel(TopLevel() - 1);
        return;
    case Qt::Key_Down:
        if (TJvTLScrollBtn *b = ScrollButton(scrollDown); b && b->isVisibleTo(this))
            SetTopLevel(TopLevel() + 1);
        return;
    default: QWidget::keyPressEvent(e);
    }
}

// ---------------------------------------------------------------- selection

void TJvCustomTimeLine::SelectItem(TJvTimeItem *item)
{
    if (!item)
        return;
    // The item is added to the selection and becomes the current one. Callers that want it alone
    // call ClearSelection first.
    item->SetSelected(true);
    m_selectedItem = item;
    update();
}

void TJvCustomTimeLine::DeselectItem(TJvTimeItem *item)
{
    if (!item)
        return;
    item->SetSelected(false);
    if (m_selectedItem == item)
        m_selectedItem = nullptr;
    update();
}

void TJvCustomTimeLine::ClearSelection()
{
    for (int i = 0; i < m_items.Count(); ++i)
        m_items[i]->SetSelected(false);
    m_selectedItem = nullptr;
    update();
}

// Selects the items in the box spanned by two items, in levels and in dates, whichever way round
// they are given. Level 1 on 10 May and level 3 on 2 May cover the levels 1 to 3 from 2 to 10 May.
// With keep, items selected outside the box stay selected.
void TJvCustomTimeLine::selectRange(TJvTimeItem *a, TJvTimeItem *b, bool keep)
{
    const int lowLevel = std::min(a->Level(), b->Level()), highLevel = std::max(a->Level(), b->Level());
    const TDateTime early = std::min(a->Date(), b->Date()), late = std::max(a->Date(), b->Date());
    for (int i = 0; i < m_items.Count(); ++i) {
        TJvTimeItem *it = m_items[i];
        const bool inside = it->Level() >= lowLevel && it->Level() <= highLevel && it->Date() >= early && it->Date() <= late;
        it->SetSelected(inside || (keep && it->Selected()));
    }
}

void TJvCustomTimeLine::clickSelect(TJvTimeItem *item, Qt::KeyboardModifiers mods)
{
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    if (ctrl && shift) {
        // The anchor is left where it is, so further clicks with both keys measure from the same
        // item. Without an anchor the range is the clicked item alone.
        selectRange(m_anchor ? m_anchor : item, item, true);
        m_selectedItem = item;
    } else if (ctrl) {
        m_anchor = item;
        item->Selected() ? DeselectItem(item) : SelectItem(item);
    } else if (shift) {
        m_anchor = item;
        SelectItem(item);
    } else {
        if (!item->Selected())
            SelectItem(item);
        m_anchor = item;
    }
}

// ---------------------------------------------------------------- mouse

bool TJvCustomTimeLine::QueryItemMoving(TJvTimeItem *item)
{
    // Moving is allowed unless a handler objects. On a press, an item that is refused is neither
    // selected nor dragged.
    bool allow = true;
    if (OnItemMoving)
        OnItemMoving(item, allow);
    return allow;
}

void TJvCustomTimeLine::NotifyItemMoved(TJvTimeItem *item, TDateTime &date, int &level)
{
    // Date and level are passed by reference, and the release handler applies the values they hold
    // after this call.
    if (OnItemMoved)
        OnItemMoved(item, date, level);
}

bool TJvCustomTimeLine::NotifyItemMouseMove(int x, int y)
{
    TJvTimeItem *item = ItemAt(x, y);
    if (item && OnItemMouseMove) {
        OnItemMouseMove(item, x, y);
        return true;
    }
    return false;
}

// Moves the dotted line, with -1 meaning no line. Only narrow strips are repainted: going from 50
// to 60 marks the columns 49 to 51 and 59 to 61. When DragLine is off the position goes back to
// -1, so paintAll draws nothing.
void TJvCustomTimeLine::MoveDragLine(int x)
{
    if (x == m_dragLineX)
        return;
    const int old = m_dragLineX;
    m_dragLineX = x;
    if (old >= 0)
        update(QRect(old - 1, 0, 3, height()));
    if (x >= 0 && DragLine)
        update(QRect(x - 1, 0, 3, height()));
    if (!DragLine)
        m_dragLineX = -1;
}

QRect TJvCustomTimeLine::DragImageRect() const
{
    if (m_dragImage.isNull())
        return {};
    // The pointer sits 10 pixels inside the picture. The size is taken in logical units, because
    // on a high-density screen the pixmap has more pixels than it covers.
    return QRect(m_dragCursor - QPoint(10, 10), m_dragImage.deviceIndependentSize().toSize());
}

void TJvCustomTimeLine::beginDragImage()
{
    // The old picture goes first, so each early return leaves the drag without one.
    m_dragImage = QPixmap();
    if (!m_dropItem)
        return;
    const QRect r = m_dropItem->Rect();
    const int h = MeasureItem(m_dropItem);
    if (r.width() <= 0 || h <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // At a device ratio of 2, an item of 100 by 20 needs 200 by 40 pixels to look sharp.
    QPixmap image(QSize(r.width(), h) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(m_color);
    QPainter p(&image);
    p.setFont(font());
    // DrawItem works in the control's coordinates, so the painter is shifted to bring the item's
    // corner to the picture's origin.
    p.translate(-r.topLeft());
    DrawItem(p, m_dropItem, QRect(r.topLeft(), QSize(r.width(), h)));
    p.end();
    m_dragImage = image;
}

void TJvCustomTimeLine::moveDragImage(const QPoint &cursor)
{
    if (m_dragImage.isNull())
        return;
    // Marks the area at the old pointer position before the position changes and the new area
    // after it; otherwise the old picture would remain on screen.
    update(DragImageRect());
    m_dragCursor = cursor;
    update(DragImageRect());
}

// Prepares a drag of the item under the last press. It starts at once, or stays pending until the
// pointer has moved far enough; a negative threshold selects the system's drag distance.
void TJvCustomTimeLine::StartItemDrag(bool immediate, int threshold)
{
    m_dragBegun = true;
    m_dragThreshold = threshold < 0 ? QApplication::startDragDistance() : threshold;
    m_dropItem = ItemAt(m_mouseDown.x(), m_mouseDown.y());
    if (immediate) {
        m_dragging = true;
        m_dragOverSelf = true;
        m_itemMovable = true;
        m_dragCursor = m_mouseDown;
        beginDragImage();
    } else {
        m_dragPending = true;
    }
}

void TJvCustomTimeLine::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Other buttons are only reported; selection and dragging belong to the left one.
    if (e->button() != Qt::LeftButton) {
        if (OnMouseDown)
            OnMouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
        return;
    }
    m_leftDown = true;
    m_mouseDown = pos;
    m_inDblClick = false;
    const bool automatic = DragMode == dmAutomatic || m_dragging;
    TJvTimeItem *hit = ItemAt(pos.x(), pos.y());
    TJvTimeItem *candidate = nullptr;
    m_itemMovable = false;
    if (hit && QueryItemMoving(hit)) {
        m_itemMovable = true;
        candidate = hit;
    }
    // Remembered for the release, which then reduces the selection to the current item if no drag
    // came of the press.
    if (m_multiSelect && !mods && hit && automatic)
        m_deselectOnRelease = true;
    // A plain press on an item starts a new selection, as does a press with modifier keys when
    // only single selection is allowed. In multiple selection, a plain press on empty ground
    // clears it.
    if ((!hit && m_multiSelect && !mods) || (hit && (!mods || !m_multiSelect))) {
        ClearSelection();
        if (candidate)
            SelectItem(candidate);
    }
    if (!hasFocus() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (hit) {
        if (m_multiSelect && !m_dragging && mods) {
            if (candidate)
                clickSelect(candidate, mods);
        } else if (!mods) {
            m_anchor = candidate;
        }
        // The drag is only pending here, so a simple click can still end as a click.
        if (automatic)
            StartItemDrag(false);
    }
    if (OnMouseDown)
        OnMouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
    if ((m_dragging || DragMode == dmAutomatic) && m_itemMovable && m_leftDown && !m_dragBegun)
        MoveDragLine(pos.x());
}

void TJvCustomTimeLine::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // The distance is the sum of both directions: 6 pixels across and 4 down count as 10.
    if (m_dragPending && (e->buttons() & Qt::LeftButton)
        && (pos - m_mouseDown).manhattanLength() >= m_dragThreshold) {
        m_dragPending = false;
        m_dragging = true;
        m_dragBegun = false;
        m_itemMovable = true;
        m_dragOverSelf = true;
        // The dragged item becomes the only selected one.
        if (m_dropItem) {
            ClearSelection();
            SelectItem(m_dropItem);
        }
        m_dragCursor = pos;
        beginDragImage();
    }
    if (m_dragging) {
        moveDragImage(pos);
        const bool over = rect().contains(pos);
        // When the pointer leaves the control, the drag line is removed and paintAll stops drawing
        // the picture; both come back when it returns during the same drag.
        if (over != m_dragOverSelf) {
            m_dragOverSelf = over;
            if (!over)
                MoveDragLine(-1);
        }
        setCursor(over ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    }
    if ((m_leftDown || m_dragOverSelf) && m_itemMovable && (DragMode == dmAutomatic || m_dragging) && m_dragOverSelf)
        MoveDragLine(pos.x());
    if (ShowItemHint) {
        TJvTimeItem *item = ItemAt(pos.x(), pos.y());
        // An item without a hint of its own shows the control's text. The tool tip is touched only
        // when the text changes, and one already on screen is replaced at once.
        const QString hint = item && !item->Hint().isEmpty() ? item->Hint() : m_ownHint;
        if (hint != toolTip()) {
            setToolTip(hint);
            if (QToolTip::isVisible())
                QToolTip::showText(e->globalPosition().toPoint(), hint, this);
        }
    }
    // Over an item that has a handler, the general OnMouseMove is not called as well.
    if (!NotifyItemMouseMove(pos.x(), pos.y()) && OnMouseMove)
        OnMouseMove(e->modifiers(), pos.x(), pos.y());
}

void TJvCustomTimeLine::endDrag(const QPoint &at, bool drop)
{
    unsetCursor();
    // The drop needs a dragged item, a position inside the control and a handler that agrees. The
    // answer starts as false, so without OnDragOver nothing is dropped.
    const bool accept = [&] {
        if (!drop || !rect().contains(at) || !m_dropItem)
            return false;
        bool ok = false;
        if (OnDragOver)
            OnDragOver(this, at.x(), at.y(), ok);
        return ok;
    }();
    // The drag state is cleared before OnDragDrop runs, so a handler that opens a dialog does not
    // leave a drag running behind it.
    m_dragging = false;
    m_dragPending = false;
    m_dragBegun = false;
    m_dragOverSelf = false;
    m_deselectOnRelease = false;
    MoveDragLine(-1);
    // The picture's area must be marked while the picture still exists, since DragImageRect is
    // empty without one.
    update(DragImageRect());
    m_dragImage = QPixmap();
    if (accept && OnDragDrop)
        OnDragDrop(this, at.x(), at.y());
    // Cleared only after the drop handler, which may still need to know the dragged item.
    m_dropItem = nullptr;
    update();
}

void TJvCustomTimeLine::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() != Qt::LeftButton || !m_leftDown)
        return;
    m_leftDown = false;
    // A finished drag ends here and produces neither a click nor an item move of its own.
    if (m_dragging) {
        endDrag(pos, true);
        return;
    }
    // Saved before the flag is cleared, because the move test below still needs it.
    const bool wasPending = m_dragPending;
    m_dragPending = false;
    m_dragBegun = false;
    MoveDragLine(-1);
    if (m_deselectOnRelease) {
        const bool was = m_selectedItem && m_selectedItem->Selected();
        TJvTimeItem *keep = m_selectedItem;
        ClearSelection();
        if (was)
            SelectItem(keep);
        update();
    }
    const QPoint moved = pos - m_mouseDown;
    // Outside automatic mode, a pending drag counts as a move only beyond 10 pixels across or half
    // an item height up or down. With items 20 high, 11 pixels either way are enough and 10 are
    // not.
    const bool moveTest = DragMode == dmAutomatic
        || (wasPending && (std::abs(moved.x()) > 10 || std::abs(moved.y()) > ItemHeight() / 2));
    if (m_selectedItem && m_itemMovable && moveTest) {
        TDateTime date = DateAt(pos.x());
        int level = LevelAt(pos.y());
        NotifyItemMoved(m_selectedItem, date, level);
        m_selectedItem->SetDate(date);
        m_selectedItem->SetLevel(level);
        update();
    }
    m_deselectOnRelease = false;
    m_dropItem = nullptr;
    // The click of this press and release.
    if (rect().contains(pos) && !m_inDblClick) {
        if (OnClick)
            OnClick();
        // The item is looked up after OnClick, which may have changed the items. A click on empty
        // ground leaves no current item.
        m_selectedItem = ItemAt(pos.x(), pos.y());
        if (m_selectedItem && OnItemClick)
            OnItemClick(m_selectedItem);
        update();
    }
    m_inDblClick = false;
}

void TJvCustomTimeLine::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    m_leftDown = true;
    m_mouseDown = pos;
    // The release that follows a double click is not counted as another click.
    m_inDblClick = true;
    const bool dragLine = DragLine;
    DragLine = false;
    // Switches the drag line off while the handlers run and restores it when the function is left,
    // also by an exception.
    struct Restore {
        TJvCustomTimeLine *t;
        bool on;
        ~Restore() { t->DragLine = on; }
    } restore{this, dragLine};
    if (OnDblClick)
        OnDblClick();
    m_selectedItem = ItemAt(pos.x(), pos.y());
    if (m_selectedItem) {
        // Keeps the coming release from moving the item.
        m_itemMovable = false;
        if (OnItemDblClick)
            OnItemDblClick(m_selectedItem);
    }
}

void TJvCustomTimeLine::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    update();
}

void TJvCustomTimeLine::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    // Losing the focus cancels a running drag. Nothing is dropped, so the position passed does not
    // matter.
    if (m_dragging)
        endDrag(QPoint(-1, -1), false);
    update();
}

bool TJvCustomTimeLine::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        // The arrow keys are the control's own, not focus moves.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

// Spreads overlapping items over several levels by pushing the second item of each overlapping
// pair one level down.
void TJvCustomTimeLine::ReassignLevels(bool complete, bool resetLevels)
{
    BeginUpdate();
    // Closes the update bracket on every way out, exceptions included, so the control does not
    // stay frozen.
    struct End {
        TJvCustomTimeLine *t;
        ~End() { t->EndUpdate(); }
    } end{this};
    // Sorting works on a copy of the pointers, so the order in the item list itself is not
    // changed.
    std::vector<TJvTimeItem *> list;
    for (int i = 0; i < m_items.Count(); ++i)
        list.push_back(m_items[i]);
    if (resetLevels)
        for (TJvTimeItem *it : list)
            it->SetLevel(0);
    std::stable_sort(list.begin(), list.end(),
                     [](TJvTimeItem *a, TJvTimeItem *b) { return std::trunc(a->Date() - b->Date()) < 0; });
    // Without complete, each item is compared only with those after it. Three items that all
    // overlap and start at level 0 end at 0, 1 and 2: the first pushes the other two and the
    // second pushes the third again. With complete, each item is compared with all others.
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = complete ? 0 : i + 1; j < list.size(); ++j)
            if (list[i] != list[j] && list[i]->Rect().intersects(list[j]->Rect()))
                list[j]->SetLevel(list[j]->Level() + 1);
}
