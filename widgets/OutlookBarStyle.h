#pragma once
#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

// The themes of the navigation pane's style manager and the colours each
// gives: the header gradient of tool panels and page captions, and the
// gradient of a page behind its buttons.
enum class NavPaneTheme { Standard, XPBlue, XPSilver, XPOlive };

struct NavPaneColors {
    QColor headerStart;
    QColor headerEnd;
    QColor buttonStart;
    QColor buttonEnd;
};

// The style manager: holds the theme that the navigation bar is drawn in.
class TJvNavPaneStyleManager
{
public:
    NavPaneTheme Theme = NavPaneTheme::Standard;
    NavPaneColors Colors() const;
};

NavPaneColors navPaneColors(NavPaneTheme theme);

// What the navigation bar is about to draw; a custom-draw handler receives
// one item per stage and part, paints what it wants with the painter and
// clears DefaultDraw when the bar must not draw that part itself.
enum class OutlookBarStage { Background, PageButton, Page, Button, ButtonFrame };

struct OutlookBarDrawItem {
    OutlookBarStage Stage = OutlookBarStage::Background;
    QPainter *Painter = nullptr;
    QRect Rect;
    int PageIndex = -1;     // the page of a page button, page, button or frame
    int ButtonIndex = -1;   // the button of a button or frame
    bool Pressed = false;
    QString Caption;        // a page button's caption as shown
    bool DefaultDraw = true;
};

// Fills rect with a vertical gradient from start (top) to end (bottom) in
// `steps` colour bands.
void fillStepGradient(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end, int steps = 255);

// The drawing of the XP-style themes: the background and the page buttons in
// the header gradient (a pressed page button's caption one pixel lower and to
// the right, white, on one line, centred), a page in the button gradient, and
// the frame of a button under the mouse (outer frame navy when pressed, else
// black; one pixel inside it navy when pressed, else white). The buttons
// themselves are left to the bar.
void paintThemedStage(OutlookBarDrawItem &item, const NavPaneColors &colors);

// The frame colours of a button: outer and inner.
QColor buttonFrameOuterColor(bool pressed);
QColor buttonFrameInnerColor(bool pressed);
