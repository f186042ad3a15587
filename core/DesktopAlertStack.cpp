/*
 * Stacks alert windows from one corner of the work area outwards. Add and Remove change the list,
 * and both end in UpdatePositions, which walks it from entry 0 and moves the visible windows shown
 * at the stack's corner. Entries are guarded pointers, so a window deleted elsewhere leaves an
 * empty entry rather than a dangling one.
 */
#include "core/DesktopAlertStack.h"

#include "core/DesktopAlertWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

TJvDesktopAlertStack::TJvDesktopAlertStack(QObject *owner) : QObject(owner) {}

TJvDesktopAlertStack::~TJvDesktopAlertStack() = default;

TJvDesktopAlertStack *TJvDesktopAlertStack::Shared()
{
    static QPointer<TJvDesktopAlertStack> shared;
    // The application object owns the stack and deletes it; the guarded pointer is null from then
    // on, so the old address is not handed out again.
    if (!shared) {
        shared = new TJvDesktopAlertStack(QCoreApplication::instance());
        shared->setObjectName(QStringLiteral("SharedDesktopAlertStack"));
    }
    return shared;
}

// Stores the corner without moving anything; the next UpdatePositions applies it.
void TJvDesktopAlertStack::SetPosition(TJvDesktopAlertPosition value)
{
    m_position = value;
}

TJvFormDesktopAlert *TJvDesktopAlertStack::Items(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index).data() : nullptr;
}

QRect TJvDesktopAlertStack::WorkArea()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        return area.isValid() ? area : screen->geometry();
    }
    return QRect();
}

void TJvDesktopAlertStack::Add(TJvFormDesktopAlert *window)
{
    if (!window)
        return;
    m_items.append(window);
    UpdatePositions();
}

void TJvDesktopAlertStack::Remove(TJvFormDesktopAlert *window)
{
    const qsizetype index = window ? m_items.indexOf(window) : -1;
    if (index < 0)
        return;
    m_items[index] = nullptr;
    // With A, B, C, D listed and B removed while the pointer is over C, C keeps entry 2 and D
    // takes entry 1, which leaves A, D, C.
    for (qsizetype i = index + 1; i < m_items.size(); ++i) {
        TJvFormDesktopAlert *item = m_items.at(i);
        if (!item || item->MouseInside())
            continue;
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (!m_items.at(j)) {
                m_items[j] = item;
                m_items[i] = nullptr;
                break;
            }
        }
    }
    while (!m_items.isEmpty() && !m_items.constLast())
        m_items.removeLast();
    UpdatePositions();
}

void TJvDesktopAlertStack::UpdatePositions()
{
    if (!isCornerPosition(m_position))
        return;
    const QRect area = WorkArea();
    const bool top = m_position == dapTopLeft || m_position == dapTopRight;
    const bool left = m_position == dapTopLeft || m_position == dapBottomLeft;
    int y = top ? area.top() : area.top() + area.height();
    for (const QPointer<TJvFormDesktopAlert> &entry : std::as_const(m_items)) {
        TJvFormDesktopAlert *window = entry;
        // A window shown at the centre or at its own place (a pop-up at the
        // point clicked) keeps it when the stack turns to a corner.
        if (!window || !window->isVisible() || window->ShownPosition != m_position)
            continue;
        const int x = left ? area.left() : area.left() + area.width() - window->width();
        if (top) {
            window->MoveAlertTo(QPoint(x, y));
            y += window->height();
        } else {
            // MoveAlertTo takes the top edge, so the height comes off first: from a bottom of
            // 1040, windows 76 high stand at 964 and 888.
            y -= window->height();
            window->MoveAlertTo(QPoint(x, y));
        }
    }
}
