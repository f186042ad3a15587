#pragma once
#include "widgets/TimeLineGeometry.h"
#include "widgets/TimeLineStream.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TJvCustomTimeLine;

enum TJvScrollArrow { scrollLeft = 0x1, scrollRight = 0x2, scrollUp = 0x4, scrollDown = 0x8 };
using TJvScrollArrows = int;
enum TJvTimeLineStyle { tlDefault, tlOwnerDrawFixed, tlOwnerDrawVariable };
enum TJvDragMode { dmManual, dmAutomatic };
// A sunken two-pixel frame around the control, or a flat one in its colour.
enum TJvBorderStyle { bsNone, bsSingle };

// Scroll codes of the scroll events (left/up 0, right/down 1; with Ctrl, a
// year: 2 and 3).
enum TJvScrollCode { scLineUp = 0, scLineDown = 1, scPageUp = 2, scPageDown = 3 };

// The pictures drawn above the bars: images of one size, by index.
struct TimeLineImageList
{
    QSize size;
    std::vector<QImage> images;
    int count() const { return int(images.size()); }
};

// One scroll arrow button of the timeline: left and right repeat while held
// (first after 140 ms, then every 30 ms); up and down do not.
class TJvTLScrollBtn : public QWidget
{
    Q_OBJECT

public:
    TJvTLScrollBtn(TJvScrollArrow direction, TJvCustomTimeLine *timeLine);

    TJvScrollArrow Direction() const { return m_direction; }
    bool Flat = false;
    bool pressed() const { return m_pressed; }
    // A click: scrolls as the direction says (Ctrl: a year).
    void Click();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void repeat();

    TJvScrollArrow m_direction;
    TJvCustomTimeLine *m_timeLine;
    QTimer *m_timer = nullptr;
    bool m_pressed = false;
    bool m_hot = false;
};

// The timeline control: planned items as bars on a horizontal calendar, one
// row per level, with a header of years, months and days, four scroll
// buttons, selection, hints, drag line and drag and drop of items onto
// itself. Only the items whose bars meet the client area are drawn.
class TJvCustomTimeLine : public QWidget
{
    Q_OBJECT

public:
    explicit TJvCustomTimeLine(QWidget *parent = nullptr);
    ~TJvCustomTimeLine() override;

    // --- settings
    bool DragLine = true;
    bool HelperYears = true;
    bool ShowSelection = false;
    bool ShowHiddenItemHints = true;
    bool ShowItemHint = false;
    bool ShowMonthNames = false;
    bool ShowDays = false;
    bool VertSupports = false;
    bool HorzSupports = false;
    bool Flat = false;
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool on);
    TJvScrollArrows ScrollArrows() const { return m_scrollArrows; }
    void SetScrollArrows(TJvScrollArrows arrows);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &c);
    TJvBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TJvBorderStyle style);
    QColor SupportsColor() const { return m_supportsColor; }
    void SetSupportsColor(const QColor &c);
    // The colour of the year labels (invalid: the font's colour).
    QColor YearColor;
    QFont YearFont() const { return m_yearFont; }
    void SetYearFont(const QFont &font);
    int YearWidth() const { return m_geometry.YearWidth(); }
    void SetYearWidth(int width);
    int TopOffset() const { return m_geometry.TopOffset; }
    void SetTopOffset(int offset);
    int ItemHeight() const { return m_geometry.ItemHeight; }
    void SetItemHeight(int h);
    int TopLevel() const { return m_geometry.TopLevel; }
    void SetTopLevel(int level);
    QDate FirstVisibleDate() const { return m_geometry.FirstVisibleDate(); }
    void SetFirstVisibleDate(const QDate &date);
    TJvTimeLineStyle Style = tlDefault;
    TJvDragMode DragMode = dmManual;
    const TimeLineImageList *Images() const { return m_images; }
    void SetImages(const TimeLineImageList *images);
    // The control's own hint (the item hints replace it while over an item).
    void SetHint(const QString &text);

    TJvTimeItems &Items() { return m_items; }
    const TJvTimeItems &Items() const { return m_items; }
    TJvTimeItem *Selected() const { return m_selectedItem; }
    const TimeLineGeometry &Geometry() const { return m_geometry; }
    int HeaderHeight() const;

    // --- geometry
    int XOfDate(TimeLine::TDateTime date) const { return m_geometry.XOfDate(date); }
    TimeLine::TDateTime DateAt(int x) const { return m_geometry.DateAt(x); }
    int LevelAt(int y) const { return m_geometry.LevelAt(y); }
    TJvTimeItem *ItemAt(int x, int y) const;
    TimeLine::TDateTime VisibleEndDate() const;

    // --- update bracket and streams
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    void SaveItemsToStream(QIODevice &stream);
    void LoadItemsFromStream(QIODevice &stream);
    void LoadItemsFromStream(TimeLine::StreamReader &reader);
    void SaveItemsToFile(const QString &fileName);
    void LoadItemsFromFile(const QString &fileName);
    TimeLine::StreamFormats StreamFormats = TimeLine::StreamFormats::system();

    // --- scrolling and selection
    void ScrollMonthForward();
    void ScrollMonthBack();
    void ScrollYearForward();
    void ScrollYearBack();
    void SelectItem(TJvTimeItem *item);
    void DeselectItem(TJvTimeItem *item);
    void ClearSelection();
    void StartItemDrag(bool immediate, int threshold = -1);
    bool Dragging() const { return m_dragging; }
    // The picture of the dragged item that follows the pointer over the
    // control (hot spot 10, 10), and where it is drawn; empty when no item
    // is dragged.
    QPixmap DragImage() const { return m_dragImage; }
    QRect DragImageRect() const;
    TJvTLScrollBtn *ScrollButton(TJvScrollArrow direction) const;
    void ReassignLevels(bool complete, bool resetLevels);

    // Paints the whole control (header, items, buttons' hints) on a painter,
    // as on screen: for pictures and prints.
    void PaintTo(QPainter &painter);

    // --- events
    std::function<void(TJvTimeItem *)> OnItemClick;
    std::function<void(TJvTimeItem *)> OnItemDblClick;
    std::function<void()> OnSize;
    std::function<void(int code, int &position)> OnHorzScroll;
    std::function<void(int code, int &position)> OnVertScroll;
    std::function<void(QPainter &, TJvTimeItem *, QRect &)> OnDrawItem;
    std::function<void(TJvTimeItem *, int &)> OnMeasureItem;
    TimeLine::SaveItemHandler OnSaveItem;
    TimeLine::LoadItemHandler OnLoadItem;
    std::function<void(TJvTimeItem *, TimeLine::TDateTime &, int &)> OnItemMoved;
    std::function<void(TJvTimeItem *, int x, int y)> OnItemMouseMove;
    std::function<void(TJvTimeItem *, bool &)> OnItemMoving;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    // Drag and drop onto the control (the only target of its drags).
    std::function<void(QObject *source, int x, int y, bool &accept)> OnDragOver;
    std::function<void(QObject *source, int x, int y)> OnDragDrop;

Q_SIGNALS:
    void painted();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool event(QEvent *e) override;

    virtual bool QueryItemMoving(TJvTimeItem *item);
    virtual void NotifyItemMoved(TJvTimeItem *item, TimeLine::TDateTime &date, int &level);
    virtual bool NotifyItemMouseMove(int x, int y);
    virtual void MoveDragLine(int x);
    virtual int MeasureItem(TJvTimeItem *item);
    virtual void DrawItem(QPainter &p, TJvTimeItem *item, QRect r);

private:
    friend class TJvTLScrollBtn;
    void paintAll(QPainter &p);
    void drawMonth(QPainter &p, const QDate &month, int x, QList<int> &januaries);
    void drawDays(QPainter &p, const QDate &month, int x);
    void drawItemAt(QPainter *p, TJvTimeItem *item);
    void DrawAllItems(QPainter *p);
    void updateButtons();
    void placeButtons();
    void buttonClicked(TJvScrollArrow direction, Qt::KeyboardModifiers mods);
    void itemUpdated(TJvTimeItem *item);
    void clickSelect(TJvTimeItem *item, Qt::KeyboardModifiers mods);
    void selectRange(TJvTimeItem *a, TJvTimeItem *b, bool keep);
    void endDrag(const QPoint &at, bool drop);
    void beginDragImage();
    void moveDragImage(const QPoint &cursor);
    QPixmap hiddenArrow(bool left) const;

    TimeLineGeometry m_geometry;
    TJvTimeItems m_items;
    const TimeLineImageList *m_images = nullptr;
    QFont m_yearFont;
    QColor m_color = Qt::white;
    TJvBorderStyle m_borderStyle = bsSingle;
    QColor m_supportsColor;
    TJvScrollArrows m_scrollArrows = scrollLeft | scrollRight | scrollUp | scrollDown;
    bool m_autoSize = false;
    bool m_multiSelect = false;
    int m_updateCount = 0;
    int m_lowestBottom = 0;
    QString m_ownHint;
    std::vector<TJvTLScrollBtn *> m_buttons;

    // interaction
    TJvTimeItem *m_selectedItem = nullptr;
    TJvTimeItem *m_anchor = nullptr;
    TJvTimeItem *m_dropItem = nullptr;
    QPoint m_mouseDown;
    bool m_itemMovable = false;
    bool m_leftDown = false;
    bool m_dragBegun = false;
    bool m_dragging = false;
    bool m_dragPending = false;
    int m_dragThreshold = 0;
    bool m_dragOverSelf = false;
    bool m_deselectOnRelease = false;
    int m_dragLineX = -1;
    bool m_inDblClick = false;
    QPixmap m_dragImage;
    QPoint m_dragCursor;
};

// The control as the windows place it (the settings published).
class TJvTimeLine : public TJvCustomTimeLine
{
    Q_OBJECT

public:
    using TJvCustomTimeLine::TJvCustomTimeLine;
};
