/*
 * Draws the ruler and turns mouse actions on it into two signals, one for indent markers and one
 * for tab stops. The markers are child labels whose mouse events arrive through eventFilter, while
 * tab stops are only painted and are handled by the ruler's own mouse methods. Both kinds of drag
 * change just the ruler's picture until the button is released; then the signal goes out. Pixel
 * and point positions are converted by the tabToX and xToTab callbacks, and without them the tab
 * stops are neither drawn nor edited.
 */
#include "messaging/EditorRuler.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The dotted one-pixel line over the text while a marker is dragged.
class GuideLine : public QWidget
{
public:
    explicit GuideLine(QWidget *parent) : QWidget(parent)
    {
        // The line lies over the text, so mouse events must pass through it to the widget below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawLine(0, 0, 0, height());
    }
};

constexpr int TabMarkTop = 14;

}

TEditorRuler::TEditorRuler(QWidget *parent) : GradientPanel(parent)
{
    setObjectName(QStringLiteral("Ruler"));
    setFixedHeight(26);
    RulerLine = new QFrame(this);
    RulerLine->setObjectName(QStringLiteral("RulerLine"));
    RulerLine->setFrameShape(QFrame::HLine);
    RulerLine->setFrameShadow(QFrame::Sunken);
    RulerLine->setGeometry(4, 12, 100, 2);
    const auto make = [this](const char *name, const QString &glyph, int width, int top) {
        auto *l = new QLabel(glyph, this);
        l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setPixelSize(9);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(0, top, width, 12);
        l->setCursor(Qt::SizeHorCursor);
        // Sends the label's mouse events to eventFilter, so the labels need no class of their own.
        l->installEventFilter(this);
        return l;
    };
    // First line: pointing down from the top; following lines and the
    // right indent: pointing up from below the line.
    FirstInd = make("FirstInd", QStringLiteral("\u25BC"), 10, 2);
    LeftInd = make("LeftInd", QStringLiteral("\u25B2"), 10, 12);
    RightInd = make("RightInd", QStringLiteral("\u25B2"), 9, 13);
    FirstInd->setToolTip(QStringLiteral("First line indent"));
    LeftInd->setToolTip(QStringLiteral("Left indent"));
    RightInd->setToolTip(QStringLiteral("Right indent"));
    // The array is indexed by the Marker values; eventFilter casts an index back to Marker, so the
    // two orders must agree.
    m_markers[First] = FirstInd;
    m_markers[Left] = LeftInd;
    m_markers[Right] = RightInd;
}

void TEditorRuler::setTabs(const QList<RichTabStop> &tabs)
{
    // Nothing is emitted here, so a handler of tabsEdited can hand the list back without starting
    // a loop.
    if (tabs == m_tabs)
        return;
    m_tabs = tabs;
    update();
}

int TEditorRuler::markerCentre(Marker marker) const
{
    const QLabel *m = m_markers[marker];
    return m->x() + m->width() / 2;
}

int TEditorRuler::guideX() const { return m_guide ? m_guide->x() : -1; }
bool TEditorRuler::guideShown() const { return m_guide && m_guide->isVisible(); }

void TEditorRuler::resizeEvent(QResizeEvent *event)
{
    GradientPanel::resizeEvent(event);
    // Leaves the same margin on both sides: with x at 4, a ruler 300 wide gets a line of 292. The
    // lower limit keeps a very narrow ruler from giving a negative width.
    RulerLine->setFixedWidth(std::max(0, width() - 2 * RulerLine->x()));
}

// Makes the guide at the first drag, as a child of the guide area, and reuses it afterwards.
// Without a guide area the marker can still be dragged, just with no line.
void TEditorRuler::placeGuide()
{
    if (!m_guideArea || m_dragging < 0)
        return;
    if (!m_guide)
        m_guide = new GuideLine(m_guideArea);
    const QLabel *m = m_markers[m_dragging];
    // The ruler and the guide area are different widgets, so the marker's centre goes through
    // screen coordinates to get from one to the other.
    const int x = m_guideArea->mapFromGlobal(mapToGlobal(QPoint(m->x() + m_grabOffset, 0))).x();
    m_guide->setGeometry(x, 0, 1, m_guideArea->height());
    m_guide->show();
    m_guide->raise();
}

bool TEditorRuler::eventFilter(QObject *watched, QEvent *event)
{
    int which = -1;
    for (int i = 0; i < 3; ++i)
        if (watched == m_markers[i])
            which = i;
    if (which < 0)
        return GradientPanel::eventFilter(watched, event);
    QLabel *m = m_markers[which];
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const int x = int(static_cast<QMouseEvent *>(event)->position().x());
        m_grabOffset = m->width() / 2;
        // Puts the marker's centre under the mouse. The event's x is relative to the label, so the
        // label's own x is added: a marker 10 wide at 40, pressed at 2, moves to 40 + 2 - 5 = 37.
        m->move(std::max(0, m->x() + x - m_grabOffset), m->y());
        // Must be set before placeGuide, which does nothing while no marker is dragged.
        m_dragging = which;
        placeGuide();
        return true;
    }
    case QEvent::MouseMove: {
        if (m_dragging != which)
            return true;
        const int x = int(static_cast<QMouseEvent *>(event)->position().x());
        m->move(std::min(std::max(0, m->x() + x - m_grabOffset), width() - 2 * m_grabOffset), m->y());
        placeGuide();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_dragging != which)
            return true;
        // The drag is ended and the guide hidden before the signal, so its handlers find
        // dragging() false and may move the markers themselves.
        m_dragging = -1;
        if (m_guide)
            m_guide->hide();
        Q_EMIT markerDropped(Marker(which), m->x() + m_grabOffset);
        return true;
    }
    default:
        return GradientPanel::eventFilter(watched, event);
    }
}

// Index of the first stop within 3 pixels of x, or -1. The comparison is in pixels, so the reach
// of the mouse doesn't depend on the point scale.
int TEditorRuler::tabAt(int x) const
{
    if (!tabToX)
        return -1;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (std::abs(tabToX(m_tabs.at(i).position) - x) <= 3)
            return i;
    return -1;
}

void TEditorRuler::mousePressEvent(QMouseEvent *event)
{
    // Making a stop needs xToTab; without it the press goes to the base class.
    if (event->button() != Qt::LeftButton || !xToTab) {
        GradientPanel::mousePressEvent(event);
        return;
    }
    const int x = int(event->position().x());
    m_tabDragged = tabAt(x);
    m_tabMoved = false;
    if (m_tabDragged < 0) {
        // A new left stop where the ruler was clicked.
        const int position = xToTab(x);
        if (position < 0)
            return;
        m_tabs << RichTabStop{position, 0, 0};
        // The list is kept in order of position. Sorting also brings equal positions together,
        // which std::unique needs to drop the duplicate. m_tabDragged stays -1, so moving on with
        // the button held doesn't drag the new stop.
        std::sort(m_tabs.begin(), m_tabs.end(), [](const RichTabStop &a, const RichTabStop &b) { return a.position < b.position; });
        m_tabs.erase(std::unique(m_tabs.begin(), m_tabs.end(),
                                 [](const RichTabStop &a, const RichTabStop &b) { return a.position == b.position; }),
                     m_tabs.end());
        update();
        Q_EMIT tabsEdited(m_tabs);
    }
}

void TEditorRuler::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tabDragged < 0 || m_tabDragged >= m_tabs.size() || !xToTab)
        return;
    // The list is left unsorted during the drag, because sorting could make m_tabDragged point to
    // another stop. Left of the text's edge the position stays at 0.
    m_tabs[m_tabDragged].position = std::max(0, xToTab(int(event->position().x())));
    m_tabMoved = true;
    update();
}

void TEditorRuler::mouseReleaseEvent(QMouseEvent *event)
{
    // The index is checked again because setTabs can shorten the list in the middle of a drag.
    if (m_tabDragged < 0 || m_tabDragged >= m_tabs.size()) {
        m_tabDragged = -1;
        return;
    }
    const int y = int(event->position().y());
    // There are 8 pixels of tolerance above and below, so with a height of 26 the stop is cleared
    // below -8 or above 34.
    if (y < -8 || y > height() + 8) {
        // Dragged off the ruler: the stop goes.
        m_tabs.removeAt(m_tabDragged);
    } else if (m_tabMoved) {
        const int position = m_tabs.at(m_tabDragged).position;
        // A stop moved onto another one takes its place.
        for (int i = int(m_tabs.size()) - 1; i >= 0; --i)
            if (i != m_tabDragged && m_tabs.at(i).position == position)
                m_tabs.removeAt(i);
        std::sort(m_tabs.begin(), m_tabs.end(), [](const RichTabStop &a, const RichTabStop &b) { return a.position < b.position; });
    } else {
        // A click on a stop without movement changes nothing, so no signal is sent.
        m_tabDragged = -1;
        return;
    }
    m_tabDragged = -1;
    update();
    Q_EMIT tabsEdited(m_tabs);
}

void TEditorRuler::paintEvent(QPaintEvent *event)
{
    GradientPanel::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // Ticks every eighth of an inch from the text's left edge, numbered
    // at each inch.
    if (tabToX) {
        const int origin = tabToX(0);
        for (int eighth = 0;; ++eighth) {
            // An eighth is 12 pixels, an inch 96: with the origin at 4, the number 1 is centred at
            // 4 + 8 * 12 = 100. The loop has no count and ends at the ruler's right edge.
            const int x = origin + eighth * 12;
            if (x > width())
                break;
            if (eighth % 8 == 0 && eighth > 0) {
                QFont f = font();
                f.setPixelSize(9);
                p.setFont(f);
                p.drawText(QRect(x - 10, 1, 20, 10), Qt::AlignCenter, QString::number(eighth / 8));
            } else if (eighth % 4 == 0) {
                // Half inches get the longer tick, and so does the origin, which has no number.
                p.drawLine(x, 4, x, 9);
            } else {
                p.drawLine(x, 6, x, 7);
            }
        }
        // Tab stops: a small L (left), inverted L (right), T (center),
        // T with a dot (decimal), a bar (bar).
        for (const RichTabStop &t : m_tabs) {
            const int x = tabToX(t.position);
            const int y = TabMarkTop;
            // The stem is shared by all kinds; the switch adds the foot, or for a bar a second
            // stem beside it.
            p.drawLine(x, y, x, y + 6);
            switch (t.alignment) {
            case 0:
                p.drawLine(x, y + 6, x + 4, y + 6);
                break;
            case 2:
                p.drawLine(x - 4, y + 6, x, y + 6);
                break;
            case 1:
            case 3:
                p.drawLine(x - 3, y + 6, x + 3, y + 6);
                if (t.alignment == 3)
                    p.drawPoint(x + 2, y + 3);
                break;
            default:
                p.drawLine(x - 1, y, x - 1, y + 6);
                break;
            }
        }
    }
}
