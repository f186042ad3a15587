/*
 * Keeps the timeline's items and tells their owner, through optional callbacks, what has to be
 * redrawn. A changed item reports to its collection, which passes the change on as an update of
 * one item, an update of the whole collection or a repaint of the control. BeginUpdate and
 * EndUpdate hold back the updates but not the repaints. Moving an item by its edges works the
 * other way round: the calendar, when there is one, turns the new pixel position into a date or a
 * level. The date functions convert between Qt's dates and day numbers.
 */
#include "widgets/TimeLineItems.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>

#include <cmath>

namespace TimeLine {

namespace {
const QDate DayZero(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;
}

TDateTime fromDate(const QDate &date)
{
    // An invalid date becomes 0, the same number as day zero itself.
    return date.isValid() ? double(DayZero.daysTo(date)) : 0.0;
}

TDateTime fromDateTime(const QDateTime &moment)
{
    return fromDate(moment.date()) + moment.time().msecsSinceStartOfDay() / MsPerDay;
}

QDate toDate(TDateTime value)
{
    // floor, not a cast, keeps times before day zero on their own day: -0.25 is 18:00 on 29
    // December 1899, where a cast would give the 30th.
    return DayZero.addDays(qint64(std::floor(value)));
}

QDateTime toDateTime(TDateTime value)
{
    const double day = std::floor(value);
    // Rounded to the millisecond, since a fraction of a day is seldom exact in a double: 1.75
    // gives 64800000 ms, 18:00 on 31 December 1899.
    const qint64 ms = qint64(std::llround((value - day) * MsPerDay));
    return QDateTime(DayZero.addDays(qint64(day)), QTime(0, 0)).addMSecs(ms);
}

TDateTime now()
{
    return fromDateTime(QDateTime::currentDateTime());
}

TDateTime today()
{
    // Asked once per new item: the date is read from the clock (and the
    // time zone) at most once a second.
    static QElapsedTimer clock;
    static TDateTime day = 0;
    // The clock is invalid until first started, so the first call reads the date. After midnight
    // the old day can be returned for up to a second.
    if (!clock.isValid() || clock.elapsed() > 1000) {
        day = fromDate(QDate::currentDate());
        clock.start();
    }
    return day;
}

}

namespace {

// The system's window colour, as a new item's fill takes it.
QColor windowColour()
{
    // The palette belongs to a GUI application; without one, items can still be made and are
    // white.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Base);
    return Qt::white;
}

}

TJvTimeItem::TJvTimeItem(TJvTimeItems *collection)
    : m_collection(collection)
    , m_color(windowColour())
    , m_date(TimeLine::today())
{
    // Add constructs the item before storing it, so Count() is the index it is about to get. Each
    // new item thus starts on a row of its own.
    const int index = collection ? collection->Count() : 0;
    m_imageIndex = index;
    m_level = index;
}

void TJvTimeItem::Update()
{
    if (m_collection)
        m_collection->Update(this);
}

// The early return keeps an unchanged value from causing a redraw. Dates are compared exactly, so
// the smallest difference counts as a change.
#define TIMEITEM_SETTER(Name, Type, member)                                                                 \
    void TJvTimeItem::Set##Name(Type value)                                                                 \
    {                                                                                                        \
        if (member == value)                                                                                 \
            return;                                                                                          \
        member = value;                                                                                      \
        Update();                                                                                            \
    }

TIMEITEM_SETTER(Enabled, bool, m_enabled)
TIMEITEM_SETTER(Caption, const QString &, m_caption)
TIMEITEM_SETTER(Color, const QColor &, m_color)
TIMEITEM_SETTER(Date, TimeLine::TDateTime, m_date)
TIMEITEM_SETTER(Hint, const QString &, m_hint)
TIMEITEM_SETTER(ImageIndex, int, m_imageIndex)
TIMEITEM_SETTER(ImageOffset, int, m_imageOffset)
TIMEITEM_SETTER(Selected, bool, m_selected)
TIMEITEM_SETTER(TextColor, const QColor &, m_textColor)
TIMEITEM_SETTER(WidthAs, TJvTimeItemType, m_widthAs)
TIMEITEM_SETTER(Width, int, m_width)
TIMEITEM_SETTER(Complete, int, m_complete)
TIMEITEM_SETTER(TaskOwner, const QString &, m_taskOwner)
TIMEITEM_SETTER(TaskCost, engine::Currency, m_taskCost)
TIMEITEM_SETTER(TaskCostE, engine::Currency, m_taskCostE)

#undef TIMEITEM_SETTER

void TJvTimeItem::SetLevel(int level)
{
    if (m_level == level)
        return;
    m_level = level;
    if (m_collection)
        m_collection->Repaint();
}

// Moves the stored rectangle without changing its size and takes the date under its new left edge.
// Without a calendar the date stays as it was.
void TJvTimeItem::SetLeft(int x)
{
    if (x == m_rect.left())
        return;
    m_rect.moveLeft(x);
    if (m_collection && m_collection->calendar)
        m_date = m_collection->calendar->DateAt(x);
    if (m_collection)
        m_collection->Repaint();
}

void TJvTimeItem::SetTop(int y)
{
    const int least = m_collection && m_collection->calendar ? m_collection->calendar->HeaderHeight() : 0;
    // Limited before the comparison, so dragging further up into the header changes nothing once
    // the item is at the top.
    y = std::max(y, least);
    if (y == m_rect.top())
        return;
    m_rect.moveTop(y);
    if (m_collection && m_collection->calendar)
        m_level = m_collection->calendar->LevelAt(y);
    if (m_collection)
        m_collection->Repaint();
}

// Writes the members directly, so that the owner gets one update instead of one for each setter.
void TJvTimeItem::Assign(const TJvTimeItem &other)
{
    m_caption = other.m_caption;
    m_imageIndex = other.m_imageIndex;
    m_date = other.m_date;
    m_level = other.m_level;
    m_width = other.m_width;
    m_hint = other.m_hint;
    m_color = other.m_color;
    m_textColor = other.m_textColor;
    Update();
}

QString TJvTimeItem::GetDisplayName() const
{
    return m_caption.isEmpty() ? QStringLiteral("TJvTimeItem") : m_caption;
}

int TJvTimeItem::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

TJvTimeItem *TJvTimeItems::Add()
{
    // Items are held by pointer, so the addresses handed out stay valid when the vector grows;
    // they end with Remove or Clear.
    m_items.push_back(std::make_unique<TJvTimeItem>(this));
    TJvTimeItem *item = m_items.back().get();
    Update(item);
    return item;
}

int TJvTimeItems::IndexOf(const TJvTimeItem *item) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

// An item that is not in this collection is ignored. The rectangle and the onRemoving call both
// need the living item, so they come before the erase; the update follows once the item is gone.
void TJvTimeItems::Remove(TJvTimeItem *item)
{
    const int i = IndexOf(item);
    if (i < 0)
        return;
    Invalidate(item->Rect());
    if (onRemoving)
        onRemoving(item);
    m_items.erase(m_items.begin() + i);
    Update(nullptr);
}

void TJvTimeItems::Clear()
{
    if (onRemoving)
        onRemoving(nullptr);
    m_items.clear();
    Update(nullptr);
}

void TJvTimeItems::EndUpdate()
{
    // Brackets may be nested: only the outermost end sends the one update that stands for all
    // those held back.
    if (--m_updating == 0)
        Update(nullptr);
}

void TJvTimeItems::Update(TJvTimeItem *item)
{
    if (m_updating == 0 && onUpdate)
        onUpdate(item);
}

void TJvTimeItems::Repaint()
{
    if (onRepaint)
        onRepaint();
}

void TJvTimeItems::Invalidate(const QRect &r)
{
    if (onInvalidate)
        onInvalidate(r);
}
