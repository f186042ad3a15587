/*
 * Keeps a stack of pages with large-icon buttons, works out where they lie, draws them and turns
 * mouse input into page changes and button clicks. Positions are not stored: they are computed
 * anew from the active page index, the widget size and each page's m_top, so painting and hit
 * testing agree. A press only records its target, and the release acts when it lands on the same
 * one. Changes to buttons go through clampScroll before the repaint, because a caption or a
 * removal can alter how much fits. Painting runs back to front through drawPart, which lets
 * OnCustomDraw replace a part, and ends with the scroll arrows.
 */
#include "widgets/OutlookBar.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace {

// buttonHeight, ButtonFrameRect and drawButton share these distances; a distance used in one but
// not the others would move the picture or caption away from the area that takes the click.
constexpr int imageTop = 4;       // space above a button's picture
constexpr int imageGap = 4;       // between picture and caption
constexpr int buttonBottom = 6;   // below the caption
constexpr int pageTopGap = 4;     // between a page's top and its first button
// Smaller than imageTop, so the frame starts 4 - 3 = 1 pixel below the cell's top and does not
// reach into the button above.
constexpr int frameMargin = 3;    // the frame around the picture
constexpr int arrowSize = 16;

const QColor standardPage(0x80, 0x80, 0x80);
const QColor standardCaptionBar(0x6A, 0x7B, 0x99);
const QColor standardCaptionLight(0x9A, 0xA8, 0xC0);
const QColor standardCaptionDark(0x3E, 0x4A, 0x5E);

// The second pair of lines is drawn over the first, so the top-right and bottom-left corners take
// the bottomRight colour. Swapping the two colours makes a raised edge look sunken.
void drawBevel(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}

// Buttons ----------------------------------------------------------------

TJvOutlookBarButton::TJvOutlookBarButton(TJvOutlookBarPage *page, const QString &caption, const QPixmap &image)
    : QObject(page), m_caption(caption), m_image(image)
{
}

TJvOutlookBarPage *TJvOutlookBarButton::Page() const
{
    // The constructor passes the page as QObject parent, which makes this cast valid and also
    // frees the button with its page.
    return static_cast<TJvOutlookBarPage *>(parent());
}

int TJvOutlookBarButton::Index() const
{
    return Page()->IndexOfButton(this);
}

void TJvOutlookBarButton::SetCaption(const QString &caption)
{
    m_caption = caption;
    changed();
}

void TJvOutlookBarButton::SetImage(const QPixmap &image)
{
    m_image = image;
    changed();
}

void TJvOutlookBarButton::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    changed();
}

void TJvOutlookBarButton::Click()
{
    if (!m_enabled)
        return;
    TJvOutlookBar *bar = Page()->Bar();
    // A slot on clicked() may delete this button, or the whole bar, which takes its pages and
    // buttons along. In both cases self turns null and the bar's signal is not sent.
    QPointer<TJvOutlookBarButton> self(this);
    Q_EMIT clicked();
    if (self && bar)
        Q_EMIT bar->buttonClicked(this);
}

void TJvOutlookBarButton::changed()
{
    // Goes through the bar and not just a repaint: a new caption may wrap to another number of
    // lines, which changes the button's height and so the scroll range.
    Page()->Bar()->buttonChanged(this);
}

// Pages ------------------------------------------------------------------

TJvOutlookBarPage::TJvOutlookBarPage(TJvOutlookBar *bar, const QString &caption)
    : QObject(bar), m_bar(bar), m_caption(caption)
{
}

void TJvOutlookBarPage::SetCaption(const QString &caption)
{
    // A caption bar has a fixed height, so a repaint is enough here and the scroll position stays
    // valid.
    m_caption = caption;
    m_bar->update();
}

TJvOutlookBarButton *TJvOutlookBarPage::Button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

TJvOutlookBarButton *TJvOutlookBarPage::AddButton(const QString &caption, const QString &name, const QPixmap &image)
{
    auto *button = new TJvOutlookBarButton(this, caption, image);
    button->setObjectName(name);
    m_buttons.append(button);
    m_bar->update();
    return button;
}

void TJvOutlookBarPage::RemoveButton(int index)
{
    TJvOutlookBarButton *button = Button(index);
    if (!button)
        return;
    // The button leaves the list before it is freed, since buttonRemoved measures the buttons
    // still listed. The bar's m_hot and m_pressed are QPointers and clear themselves on the
    // delete.
    m_buttons.removeAt(index);
    delete button;
    m_bar->buttonRemoved();
}

int TJvOutlookBarPage::Index() const
{
    return int(m_bar->m_pages.indexOf(this));
}

// The bar -----------------------------------------------------------------

TJvOutlookBar::TJvOutlookBar(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a mouse button is held, and no button
    // would light up under the pointer.
    setMouseTracking(true);
    // Qt no longer clears the widget before painting, so the Background stage has to cover the
    // whole rectangle, also when a custom-draw handler takes it over.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TJvOutlookBar::~TJvOutlookBar() = default;

QSize TJvOutlookBar::sizeHint() const
{
    return {105, 400};
}

TJvOutlookBarPage *TJvOutlookBar::Page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

TJvOutlookBarPage *TJvOutlookBar::AddPage(const QString &caption)
{
    auto *page = new TJvOutlookBarPage(this, caption);
    // m_activePage starts at 0, so the first page added is active at once, without an
    // activePageChanged signal.
    m_pages.append(page);
    update();
    return page;
}

void TJvOutlookBar::SetActivePageIndex(int index)
{
    // An index out of range or equal to the current one is ignored, and no signal is sent.
    if (index < 0 || index >= m_pages.size() || index == m_activePage)
        return;
    m_activePage = index;
    // Both belong to the page being left and must not stay lit or pressed when it is shown again.
    m_hot = nullptr;
    m_pressed = nullptr;
    // clampScroll pulls hidden buttons back into view for the active page only, so a page that was
    // inactive during a resize catches up here.
    clampScroll();
    update();
    Q_EMIT activePageChanged(index);
}

TJvOutlookBarButton *TJvOutlookBar::FindButton(const QString &name) const
{
    // With duplicate names the first match in page order wins.
    for (TJvOutlookBarPage *page : m_pages)
        for (TJvOutlookBarButton *button : page->m_buttons)
            if (button->objectName() == name)
                return button;
    return nullptr;
}

void TJvOutlookBar::SetButtonFontColor(const QColor &color)
{
    m_buttonFont = color;
    update();
}

void TJvOutlookBar::buttonChanged(TJvOutlookBarButton *button)
{
    // A disabled button must not stay lit until the next mouse move. m_pressed may remain, as
    // Click tests the enabled state itself.
    if (!button->Enabled() && m_hot == button)
        m_hot = nullptr;
    clampScroll();
    update();
}

void TJvOutlookBar::buttonRemoved()
{
    clampScroll();
    update();
}

// Geometry ----------------------------------------------------------------

QRect TJvOutlookBar::PageButtonRect(int page) const
{
    if (page < 0 || page >= m_pages.size())
        return {};
    // Bars up to the active page stack from the top, the others from the bottom. With height 400,
    // three pages and page 0 active, the tops are 0, 400 - 2 * 20 = 360 and 400 - 1 * 20 = 380.
    const int top = page <= m_activePage ? page * PageButtonHeight
                                         : height() - int(m_pages.size() - page) * PageButtonHeight;
    return {0, top, width(), PageButtonHeight};
}

QRect TJvOutlookBar::PageRect() const
{
    if (m_pages.isEmpty())
        return rect();
    // The space left between the two stacks: with height 400, three pages and page 0 active it
    // runs from 20 to 360, so it is 340 high. A bar too short for its captions gets height 0, not
    // a negative one.
    const int top = (m_activePage + 1) * PageButtonHeight;
    const int bottom = height() - int(m_pages.size() - m_activePage - 1) * PageButtonHeight;
    return {0, top, width(), std::max(0, bottom - top)};
}

QStringList TJvOutlookBar::DisplayLines(const QString &caption)
{
    QString text = caption;
    // The pair is replaced first; otherwise its "\r" would become a second line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Reads pairs from the left: "A && &B" becomes "A & B", and a lone "&" at the end is
        // dropped.
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                shown += u'&';
                ++i;
            }
            continue;
        }
        shown += text.at(i);
    }
    QStringList lines = shown.split(u'\n');
    for (QString &line : lines) {
        while (line.endsWith(u' '))
            line.chop(1);
    }
    return lines;
}

QString TJvOutlookBar::DisplayCaption(const QString &caption)
{
    return DisplayLines(caption).join(u' ');
}

void TJvOutlookBar::DrawPageCaption(QPainter &p, const QRect &rect, const QString &caption)
{
    const int room = rect.width() - 4;
    QFont font = p.font();
    qreal size = font.pointSizeF();
    // Shrinks in half-point steps and stops at exactly 6, so 6.2 goes to 6.0 and not 5.7. A font
    // set in pixels reports a point size of -1, skips the loop and is only cut with an ellipsis.
    while (size > 6.0 && QFontMetrics(font).horizontalAdvance(caption) > room) {
        size = std::max(6.0, size - 0.5);
        font.setPointSizeF(size);
    }
    p.save();
    p.setFont(font);
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, p.fontMetrics().elidedText(caption, Qt::ElideRight, room));
    p.restore();
}

QStringList TJvOutlookBar::captionLines(const TJvOutlookBarButton *button) const
{
    // Each line of the caption, wrapped at blanks where it is wider than the bar.
    const QFontMetrics fm = fontMetrics();
    const int room = width() - 4;
    QStringList wrapped;
    for (const QString &line : DisplayLines(button->Caption())) {
        QString current;
        // Skipping empty parts turns a run of blanks into one. An empty line yields no words but
        // is still appended below, so it keeps its height.
        for (const QString &word : line.split(u' ', Qt::SkipEmptyParts)) {
            const QString candidate = current.isEmpty() ? word : current + u' ' + word;
            // The test for an empty current keeps a single word wider than the bar on a line of
            // its own instead of putting an empty line before it; drawButton shortens it when
            // drawing.
            if (!current.isEmpty() && fm.horizontalAdvance(candidate) > room) {
                wrapped << current;
                current = word;
            } else {
                current = candidate;
            }
        }
        wrapped << current;
    }
    return wrapped;
}

int TJvOutlookBar::buttonHeight(const TJvOutlookBarButton *button) const
{
    const int lines = int(captionLines(button).size());
    // The fixed parts add up to 4 + 32 + 4 + 6 = 46, so two caption lines in a font 15 pixels high
    // give 76.
    return imageTop + ImageSize + imageGap + lines * fontMetrics().height() + buttonBottom;
}

QRect TJvOutlookBar::ButtonRect(const TJvOutlookBarButton *button) const
{
    const TJvOutlookBarPage *page = ActivePage();
    if (!button || !page || button->Page() != page)
        return {};
    const int index = page->IndexOfButton(button);
    // Buttons before m_top are scrolled off above. The rest are placed by adding up heights from
    // m_top, because heights differ with the number of caption lines.
    if (index < page->m_top)
        return {};
    const QRect area = PageRect();
    int y = area.top() + pageTopGap;
    for (int i = page->m_top; i < index; ++i)
        y += buttonHeight(page->m_buttons.at(i));
    // Only a button that starts below the area counts as hidden. One that is cut by the lower edge
    // keeps its full rectangle, and paintEvent clips it.
    if (y >= area.bottom())
        return {};
    return {area.left(), y, area.width(), buttonHeight(button)};
}

QRect TJvOutlookBar::ButtonFrameRect(const TJvOutlookBarButton *button) const
{
    const QRect cell = ButtonRect(button);
    if (cell.isEmpty())
        return {};
    const QRect image(cell.center().x() - ImageSize / 2, cell.top() + imageTop, ImageSize, ImageSize);
    return image.adjusted(-frameMargin, -frameMargin, frameMargin, frameMargin);
}

QRect TJvOutlookBar::ScrollUpRect() const
{
    const QRect area = PageRect();
    return {area.right() - arrowSize - 2, area.top() + 2, arrowSize, arrowSize};
}

QRect TJvOutlookBar::ScrollDownRect() const
{
    const QRect area = PageRect();
    return {area.right() - arrowSize - 2, area.bottom() - arrowSize - 1, arrowSize, arrowSize};
}

bool TJvOutlookBar::CanScrollUp() const
{
    const TJvOutlookBarPage *page = ActivePage();
    return page && page->m_top > 0;
}

bool TJvOutlookBar::CanScrollDown() const
{
    const TJvOutlookBarPage *page = ActivePage();
    if (!page || page->m_buttons.isEmpty())
        return false;
    const QRect area = PageRect();
    int y = area.top() + pageTopGap;
    for (int i = page->m_top; i < page->m_buttons.size(); ++i)
        y += buttonHeight(page->m_buttons.at(i));
    // QRect::bottom() is the last row inside, so buttons ending at y = bottom() + 1 just fit. The
    // second condition stops at the last button, even if it alone is taller than the area.
    return y > area.bottom() + 1 && page->m_top < page->m_buttons.size() - 1;
}

void TJvOutlookBar::ScrollBy(int buttons)
{
    TJvOutlookBarPage *page = ActivePage();
    if (!page)
        return;
    // The limit is tested again at every step, so a large count stops at the end of the page.
    for (; buttons > 0 && CanScrollDown(); --buttons)
        ++page->m_top;
    for (; buttons < 0 && CanScrollUp(); ++buttons)
        --page->m_top;
    update();
}

void TJvOutlookBar::clampScroll()
{
    // Keeps m_top a valid index after removals, on inactive pages too; an empty page gets 0.
    for (TJvOutlookBarPage *page : m_pages)
        page->m_top = std::clamp(page->m_top, 0, std::max(0, int(page->m_buttons.size()) - 1));
    // A taller bar shows buttons above the first one shown when they fit.
    while (CanScrollUp()) {
        // Tries one button further up. If the end of the page then no longer fits, the step is
        // taken back and the loop ends.
        TJvOutlookBarPage *page = ActivePage();
        --page->m_top;
        if (CanScrollDown()) {
            ++page->m_top;
            break;
        }
    }
}

int TJvOutlookBar::pageButtonAt(const QPoint &pos) const
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (PageButtonRect(i).contains(pos))
            return i;
    return -1;
}

TJvOutlookBarButton *TJvOutlookBar::buttonAt(const QPoint &pos) const
{
    const TJvOutlookBarPage *page = ActivePage();
    if (!page || !PageRect().contains(pos))
        return nullptr;
    // The arrows lie on top of the buttons, so a point on a visible arrow does not belong to the
    // button beneath. A hidden arrow blocks nothing.
    if ((CanScrollUp() && ScrollUpRect().contains(pos)) || (CanScrollDown() && ScrollDownRect().contains(pos)))
        return nullptr;
    for (TJvOutlookBarButton *button : page->m_buttons) {
        const QRect r = ButtonRect(button);
        if (!r.isEmpty() && r.contains(pos))
            return button;
    }
    return nullptr;
}

// Mouse -------------------------------------------------------------------

void TJvOutlookBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Arrows scroll on the press and record no target, so the release that follows does nothing.
    if (CanScrollUp() && ScrollUpRect().contains(pos)) {
        ScrollBy(-1);
        return;
    }
    if (CanScrollDown() && ScrollDownRect().contains(pos)) {
        ScrollBy(1);
        return;
    }
    m_pressedPage = pageButtonAt(pos);
    TJvOutlookBarButton *button = buttonAt(pos);
    // A disabled button is not recorded, so it neither looks pressed nor gets clicked on release.
    m_pressed = button && button->Enabled() ? button : nullptr;
    update();
}

void TJvOutlookBar::mouseMoveEvent(QMouseEvent *event)
{
    TJvOutlookBarButton *button = buttonAt(event->position().toPoint());
    TJvOutlookBarButton *hot = button && button->Enabled() ? button : nullptr;
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void TJvOutlookBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The targets are copied and cleared before acting: the slots reached below may delete buttons
    // or open a dialog, and no old press may be left over then.
    const int page = m_pressedPage;
    QPointer<TJvOutlookBarButton> pressed = m_pressed;
    m_pressedPage = -1;
    m_pressed = nullptr;
    update();
    if (page >= 0 && pageButtonAt(pos) == page) {
        SetActivePageIndex(page);
        return;
    }
    // Releasing elsewhere cancels the click. The QPointer also covers a button deleted while the
    // mouse was held down.
    if (pressed && buttonAt(pos) == pressed)
        pressed->Click();
}

void TJvOutlookBar::leaveEvent(QEvent *event)
{
    m_hot = nullptr;
    update();
    QWidget::leaveEvent(event);
}

void TJvOutlookBar::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // One button per wheel event, whatever the size of delta; a positive delta scrolls up.
    if (delta != 0)
        ScrollBy(delta > 0 ? -1 : 1);
    event->accept();
}

void TJvOutlookBar::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_popupMenu)
        m_popupMenu->popup(event->globalPos());
    event->accept();
}

void TJvOutlookBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width decides how captions wrap and the height how many buttons fit, so both can change
    // the scroll limits.
    clampScroll();
}

// Drawing -----------------------------------------------------------------

void TJvOutlookBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawPart(p, OutlookBarStage::Background, rect(), -1, -1, false);
    for (int i = 0; i < m_pages.size(); ++i)
        drawPart(p, OutlookBarStage::PageButton, PageButtonRect(i), i, -1, m_pressedPage == i,
                 DisplayCaption(m_pages.at(i)->Caption()));
    const TJvOutlookBarPage *page = ActivePage();
    if (!page)
        return;
    const QRect area = PageRect();
    drawPart(p, OutlookBarStage::Page, area, m_activePage, -1, false);
    p.save();
    // Keeps a button cut off at the lower edge from painting over the caption bars below.
    p.setClipRect(area);
    for (TJvOutlookBarButton *button : page->m_buttons) {
        const QRect r = ButtonRect(button);
        if (r.isEmpty())
            continue;
        const int index = page->IndexOfButton(button);
        // Dragging off a held button makes it look raised again, as a release there would not
        // click it. Its frame stays, because the test for the frame accepts either state.
        const bool pressed = m_pressed == button && m_hot == button;
        drawPart(p, OutlookBarStage::Button, r, m_activePage, index, pressed);
        if (button->Enabled() && (m_hot == button || m_pressed == button))
            drawPart(p, OutlookBarStage::ButtonFrame, ButtonFrameRect(button), m_activePage, index, pressed);
    }
    p.restore();
    // Drawn last to lie over the buttons, and directly, so OnCustomDraw is not asked about the
    // arrows.
    drawScrollArrows(p);
}

void TJvOutlookBar::drawPart(QPainter &p, OutlookBarStage stage, const QRect &rect, int page, int button,
                             bool pressed, const QString &caption)
{
    OutlookBarDrawItem item;
    item.Stage = stage;
    item.Painter = &p;
    item.Rect = rect;
    item.PageIndex = page;
    item.ButtonIndex = button;
    item.Pressed = pressed;
    item.Caption = caption;
    if (OnCustomDraw) {
        // Saving the painter keeps a pen, font or clip set by the handler out of the parts drawn
        // later.
        p.save();
        OnCustomDraw(item);
        p.restore();
    }
    // The handler gets item by reference, so changes it makes to the rectangle or caption carry
    // over into the default drawing.
    if (item.DefaultDraw)
        defaultDraw(p, item);
}

void TJvOutlookBar::defaultDraw(QPainter &p, const OutlookBarDrawItem &item)
{
    p.save();
    const QRect r = item.Rect;
    switch (item.Stage) {
    case OutlookBarStage::Background:
    case OutlookBarStage::Page:
        p.fillRect(r, standardPage);
        break;
    case OutlookBarStage::PageButton: {
        p.fillRect(r, standardCaptionBar);
        const QRect edge = r.adjusted(0, 0, -1, -1);
        if (item.Pressed)
            drawBevel(p, edge, standardCaptionDark, standardCaptionLight);
        else
            drawBevel(p, edge, standardCaptionLight, standardCaptionDark);
        p.setFont(font());
        p.setPen(Qt::white);
        DrawPageCaption(p, item.Pressed ? r.translated(1, 1) : r, item.Caption);
        break;
    }
    case OutlookBarStage::Button:
        drawButton(p, item);
        break;
    case OutlookBarStage::ButtonFrame: {
        const QRect edge = r.adjusted(0, 0, -1, -1);
        if (item.Pressed)
            drawBevel(p, edge, QColor(0x40, 0x40, 0x40), Qt::white);
        else
            drawBevel(p, edge, Qt::white, QColor(0x40, 0x40, 0x40));
        break;
    }
    }
    p.restore();
}

void TJvOutlookBar::drawButton(QPainter &p, const OutlookBarDrawItem &item)
{
    // Neither lookup is tested for null: the indexes must name an existing button, also after a
    // handler has had the item.
    const TJvOutlookBarButton *button = Page(item.PageIndex)->Button(item.ButtonIndex);
    const QRect cell = item.Rect;
    QRect image(cell.center().x() - ImageSize / 2, cell.top() + imageTop, ImageSize, ImageSize);
    // Only the picture moves when pressed; the caption below stays in place.
    if (item.Pressed)
        image.translate(1, 1);
    if (!button->Image().isNull()) {
        // QIcon supplies the greyed look of a disabled button and a pixmap suited to the screen's
        // pixel ratio. A smaller picture is stretched to the 32-pixel square.
        const QIcon icon(button->Image());
        p.drawPixmap(image, icon.pixmap(QSize(ImageSize, ImageSize), devicePixelRatioF(),
                                        button->Enabled() ? QIcon::Normal : QIcon::Disabled));
    }
    QColor text = m_buttonFont;
    if (!button->Enabled())
        text.setAlpha(110);
    p.setPen(text);
    p.setFont(font());
    const QStringList lines = captionLines(button);
    const int lineHeight = fontMetrics().height();
    // Starts 4 + 32 + 4 = 40 pixels down and advances by the same line height buttonHeight counts,
    // so the text ends buttonBottom above the cell's end.
    int y = cell.top() + imageTop + ImageSize + imageGap;
    for (const QString &line : lines) {
        p.drawText(QRect(cell.left() + 2, y, cell.width() - 4, lineHeight), Qt::AlignHCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(line, Qt::ElideRight, cell.width() - 4));
        y += lineHeight;
    }
}

void TJvOutlookBar::drawScrollArrows(QPainter &p)
{
    auto arrow = [&p](const QRect &r, bool up) {
        p.fillRect(r, QColor(0xD4, 0xD0, 0xC8));
        drawBevel(p, r.adjusted(0, 0, -1, -1), Qt::white, QColor(0x40, 0x40, 0x40));
        const QPointF c = QRectF(r).center();
        // The sign of d flips the triangle: for up, the base lies 1.5 below the centre and the tip
        // 3 above it; for down, the reverse.
        const qreal d = up ? -3 : 3;
        const QPointF tri[3] = {{c.x() - 4, c.y() - d / 2}, {c.x() + 4, c.y() - d / 2}, {c.x(), c.y() + d}};
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(tri, 3);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (CanScrollUp())
        arrow(ScrollUpRect(), true);
    if (CanScrollDown())
        arrow(ScrollDownRect(), false);
    p.restore();
}
