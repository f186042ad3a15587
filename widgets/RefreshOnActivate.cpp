/*
 * Runs a callback when a window becomes active again, but not on its first activation. Inside an
 * MDI frame the frame's state changes report this; a top-level window relies on its own activation
 * event. The object is the window's child, so Qt deletes both together.
 */
#include "widgets/RefreshOnActivate.h"

#include "platform/Guarded.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

RefreshOnActivate *RefreshOnActivate::install(QWidget *window, std::function<void()> reread)
{
    return new RefreshOnActivate(window, std::move(reread));
}

RefreshOnActivate::RefreshOnActivate(QWidget *window, std::function<void()> reread)
    : QObject(window), m_window(window), m_reread(std::move(reread))
{
    window->installEventFilter(this);
    attach();
}

void RefreshOnActivate::attach()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget());
    // Each Show leads here, so a frame already attached is skipped; a second connection would
    // reread twice per activation.
    if (!frame || frame == m_frame)
        return;
    if (m_frame)
        disconnect(m_frame, nullptr, this, nullptr);
    m_frame = frame;
    m_active = frame->windowState().testFlag(Qt::WindowActive);
    // A frame that is already active sends no change for it, so this counts as the first
    // activation.
    m_seen = m_seen || m_active;
    connect(frame, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                const bool active = now.testFlag(Qt::WindowActive);
                // Maximising an active frame has the flag in both states and rereads nothing.
                if (active && !before.testFlag(Qt::WindowActive))
                    activated();
                m_active = active;
            });
}

bool RefreshOnActivate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        attach();
        break;
    case QEvent::WindowActivate:
        // A window of its own (no MDI frame) comes to the front.
        if (!m_frame && m_window->isWindow())
            activated();
        break;
    default:
        break;
    }
    return false;
}

void RefreshOnActivate::activated()
{
    if (!m_seen) {
        m_seen = true;
        return;
    }
    refresh();
}

void RefreshOnActivate::refresh()
{
    if (m_reread)
        guarded(m_reread);
}
