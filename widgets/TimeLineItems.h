#pragma once
#include "engine/Currency.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QRect>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <vector>

// The timeline control's items, free of windows: one planned item (a task or
// event drawn as a bar), the collection that owns them, and dates as the
// control counts them (TDateTime: days from 30 December 1899, the fraction is
// the time of day).
namespace TimeLine {

using TDateTime = double;

TDateTime fromDate(const QDate &date);
TDateTime fromDateTime(const QDateTime &moment);
// The date part (days are cut towards the past, as the calendar shows them).
QDate toDate(TDateTime value);
QDateTime toDateTime(TDateTime value);
TDateTime now();
TDateTime today();

}

enum TJvTimeItemType { asPixels, asDays };

class TJvTimeItems;

// One planned item. Setters store a value only when it differs and then ask
// the collection to redraw the item (Level: the whole control).
class TJvTimeItem
{
public:
    explicit TJvTimeItem(TJvTimeItems *collection);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    // The stored rectangle's edges; setting them moves the item (Date and
    // Level follow from the calendar).
    int Left() const { return m_rect.left(); }
    void SetLeft(int x);
    int Top() const { return m_rect.top(); }
    void SetTop(int y);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &text);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &c);
    TimeLine::TDateTime Date() const { return m_date; }
    void SetDate(TimeLine::TDateTime d);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &text);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int i);
    int ImageOffset() const { return m_imageOffset; }
    void SetImageOffset(int px);
    int Level() const { return m_level; }
    void SetLevel(int level);
    bool Selected() const { return m_selected; }
    void SetSelected(bool on);
    QColor TextColor() const { return m_textColor; }
    void SetTextColor(const QColor &c);
    TJvTimeItemType WidthAs() const { return m_widthAs; }
    void SetWidthAs(TJvTimeItemType as);
    int Width() const { return m_width; }
    void SetWidth(int w);
    int Complete() const { return m_complete; }
    void SetComplete(int percent);
    QString TaskOwner() const { return m_taskOwner; }
    void SetTaskOwner(const QString &name);
    // Costs in the home and the reference currency (exact amounts).
    engine::Currency TaskCost() const { return m_taskCost; }
    void SetTaskCost(engine::Currency c);
    engine::Currency TaskCostE() const { return m_taskCostE; }
    void SetTaskCostE(engine::Currency c);

    // The user's data (the control never reads it); destroyed with the item.
    std::any Data;

    // The rectangle of the last drawing inside the client area (all zero
    // until first drawn); right and bottom are exclusive.
    QRect Rect() const { return m_rect; }
    void SetRect(const QRect &r) { m_rect = r; }

    // Copies Caption, ImageIndex, Date, Level, Width, Hint, Color, TextColor.
    void Assign(const TJvTimeItem &other);
    QString GetDisplayName() const;
    int Index() const;
    TJvTimeItems *Collection() const { return m_collection; }
    void Update();

private:
    TJvTimeItems *m_collection;
    bool m_enabled = true;
    QString m_caption;
    QColor m_color;
    TimeLine::TDateTime m_date = 0;
    QString m_hint;
    int m_imageIndex = 0;
    int m_imageOffset = 0;
    int m_level = 0;
    bool m_selected = false;
    QColor m_textColor = Qt::black;
    TJvTimeItemType m_widthAs = asDays;
    int m_width = 50;
    int m_complete = 0;
    QString m_taskOwner;
    engine::Currency m_taskCost;
    engine::Currency m_taskCostE;
    QRect m_rect;
};

// The geometry an item's Left and Top setters need (the control gives it).
class TimeLineCalendar
{
public:
    virtual ~TimeLineCalendar() = default;
    virtual TimeLine::TDateTime DateAt(int x) const = 0;
    virtual int LevelAt(int y) const = 0;
    virtual int HeaderHeight() const = 0;
};

// The control's items, in collection order.
class TJvTimeItems
{
public:
    TJvTimeItems() = default;
    TJvTimeItems(const TJvTimeItems &) = delete;
    TJvTimeItems &operator=(const TJvTimeItems &) = delete;

    TJvTimeItem *Add();
    int Count() const { return int(m_items.size()); }
    TJvTimeItem *operator[](int i) const { return m_items[std::size_t(i)].get(); }
    TJvTimeItem *Items(int i) const { return (*this)[i]; }
    int IndexOf(const TJvTimeItem *item) const;
    // Invalidates the item's place, then frees it.
    void Remove(TJvTimeItem *item);
    void Clear();
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

    // The owner's redraw of one item (nullptr: the whole collection) and of
    // the whole control (Level), and its geometry; all optional.
    std::function<void(TJvTimeItem *)> onUpdate;
    std::function<void()> onRepaint;
    std::function<void(const QRect &)> onInvalidate;
    // Before an item is freed (nullptr: every item, the collection is cleared).
    std::function<void(TJvTimeItem *)> onRemoving;
    const TimeLineCalendar *calendar = nullptr;

    void Update(TJvTimeItem *item);
    void Repaint();
    void Invalidate(const QRect &r);

private:
    std::vector<std::unique_ptr<TJvTimeItem>> m_items;
    int m_updating = 0;
};
