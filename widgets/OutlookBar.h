#pragma once
#include "widgets/OutlookBarStyle.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QMenu;
class TJvOutlookBar;
class TJvOutlookBarPage;

// One large-icon button of a navigation-bar page. Commands know a button by
// its object name, which stays its own when other buttons of the page go.
class TJvOutlookBarButton : public QObject
{
    Q_OBJECT

public:
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    QPixmap Image() const { return m_image; }
    void SetImage(const QPixmap &image);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    TJvOutlookBarPage *Page() const;
    // Position on its page, from 0.
    int Index() const;

    // What a mouse click on the button does: clicked() unless it is disabled.
    void Click();

Q_SIGNALS:
    void clicked();

private:
    friend class TJvOutlookBarPage;
    TJvOutlookBarButton(TJvOutlookBarPage *page, const QString &caption, const QPixmap &image);
    void changed();

    QString m_caption;
    QPixmap m_image;
    bool m_enabled = true;
};

// A page of the bar: a caption bar and, while it is the active page, its
// buttons beneath.
class TJvOutlookBarPage : public QObject
{
    Q_OBJECT

public:
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);

    int ButtonCount() const { return int(m_buttons.size()); }
    TJvOutlookBarButton *Button(int index) const;
    QList<TJvOutlookBarButton *> Buttons() const { return m_buttons; }
    // Appends a button named `name`.
    TJvOutlookBarButton *AddButton(const QString &caption, const QString &name, const QPixmap &image = {});
    // Removes and frees the button at index; the buttons after it move up.
    void RemoveButton(int index);
    int IndexOfButton(const TJvOutlookBarButton *button) const { return int(m_buttons.indexOf(button)); }

    TJvOutlookBar *Bar() const { return m_bar; }
    int Index() const;

    // The first button shown when the page is scrolled.
    int TopButton() const { return m_top; }

private:
    friend class TJvOutlookBar;
    friend class TJvOutlookBarButton;
    TJvOutlookBarPage(TJvOutlookBar *bar, const QString &caption);

    TJvOutlookBar *m_bar;
    QString m_caption;
    QList<TJvOutlookBarButton *> m_buttons;
    int m_top = 0;
};

// The navigation (outlook) bar: pages stacked as caption bars, the active
// page showing its large-icon buttons between the caption bars above and
// below it. A click on a caption bar activates that page; a click on an
// enabled button clicks it. The page scrolls (arrows, wheel) when its buttons
// do not fit. Every part is drawn by the bar unless a custom-draw handler
// takes it over (OnCustomDraw); the right mouse button opens PopupMenu.
//
// Captions are given as in a form description: "&&" shows a single "&",
// line breaks ("\r\n") start a new line of a button caption.
class TJvOutlookBar : public QWidget
{
    Q_OBJECT

public:
    explicit TJvOutlookBar(QWidget *parent = nullptr);
    ~TJvOutlookBar() override;

    int PageCount() const { return int(m_pages.size()); }
    TJvOutlookBarPage *Page(int index) const;
    TJvOutlookBarPage *AddPage(const QString &caption);

    int ActivePageIndex() const { return m_activePage; }
    void SetActivePageIndex(int index);
    TJvOutlookBarPage *ActivePage() const { return Page(m_activePage); }

    // The button of that object name on any page; nullptr when there is none
    // (also once it was removed).
    TJvOutlookBarButton *FindButton(const QString &name) const;

    QMenu *PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu *menu) { m_popupMenu = menu; }

    // The colour of the button captions the bar draws.
    QColor ButtonFontColor() const { return m_buttonFont; }
    void SetButtonFontColor(const QColor &color);

    std::function<void(OutlookBarDrawItem &item)> OnCustomDraw;

    // Where things are: a page's caption bar, the active page's area, and a
    // button of the active page (empty when it is scrolled out of view or on
    // another page).
    QRect PageButtonRect(int page) const;
    QRect PageRect() const;
    QRect ButtonRect(const TJvOutlookBarButton *button) const;
    // The frame drawn around a button's picture under the mouse.
    QRect ButtonFrameRect(const TJvOutlookBarButton *button) const;
    QRect ScrollUpRect() const;
    QRect ScrollDownRect() const;
    bool CanScrollUp() const;
    bool CanScrollDown() const;
    void ScrollBy(int buttons);

    // The button under the mouse and the one held down.
    TJvOutlookBarButton *HotButton() const { return m_hot; }
    TJvOutlookBarButton *PressedButton() const { return m_pressed; }

    // A caption as shown: "&&" as "&", other "&" dropped, one line per line
    // break, blanks at line ends removed.
    static QStringList DisplayLines(const QString &caption);
    static QString DisplayCaption(const QString &caption);
    // Writes a page caption on one line, centred in rect: in a smaller font
    // (down to 6 points) where the painter's font is too wide for it, and
    // cut with an ellipsis only when even that does not fit.
    static void DrawPageCaption(QPainter &p, const QRect &rect, const QString &caption);

    static constexpr int PageButtonHeight = 20;
    static constexpr int ImageSize = 32;

    QSize sizeHint() const override;

Q_SIGNALS:
    void buttonClicked(TJvOutlookBarButton *button);
    void activePageChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TJvOutlookBarPage;
    friend class TJvOutlookBarButton;
    void buttonChanged(TJvOutlookBarButton *button);
    void buttonRemoved();
    void clampScroll();

    int pageButtonAt(const QPoint &pos) const;
    TJvOutlookBarButton *buttonAt(const QPoint &pos) const;
    int buttonHeight(const TJvOutlookBarButton *button) const;
    QStringList captionLines(const TJvOutlookBarButton *button) const;

    // One part: the custom-draw handler first, then the bar's own drawing
    // unless the handler took it over.
    void drawPart(QPainter &p, OutlookBarStage stage, const QRect &rect, int page, int button, bool pressed,
                  const QString &caption = QString());
    void defaultDraw(QPainter &p, const OutlookBarDrawItem &item);
    void drawButton(QPainter &p, const OutlookBarDrawItem &item);
    void drawScrollArrows(QPainter &p);

    QList<TJvOutlookBarPage *> m_pages;
    int m_activePage = 0;
    int m_pressedPage = -1;
    QPointer<TJvOutlookBarButton> m_hot;
    QPointer<TJvOutlookBarButton> m_pressed;
    QMenu *m_popupMenu = nullptr;
    QColor m_buttonFont = Qt::white;
};
