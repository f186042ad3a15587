#include "widgets/RefreshOnActivate.h"

#include "platform/Guarded.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

RefreshOnActivate *RefreshOnActivate::install(QWidget *window, std::function<void()> refresh)
{
    return new RefreshOnActivate(window, std::move(refresh));
}

RefreshOnActivate::RefreshOnActivate(QWidget *window, std::function<void()> refresh)
    : QObject(window), m_window(window), m_refresh(std::move(refresh))
{
    window->installEventFilter(this);
    followFrame();
}

void RefreshOnActivate::followFrame()
{
    QMdiSubWindow *frame = nullptr;
    for (QWidget *w = m_window->parentWidget(); w && !frame; w = w->parentWidget())
        frame = qobject_cast<QMdiSubWindow *>(w);
    if (frame == m_frame)
        return;
    disconnect(m_frameConnection);
    m_frame = frame;
    if (frame)
        m_frameConnection = connect(frame, &QMdiSubWindow::aboutToActivate, this, &RefreshOnActivate::run,
                                    Qt::QueuedConnection);
}

void RefreshOnActivate::run()
{
    // The first activation is the window's opening: it has just read its
    // data, and the user may already be typing into it.
    if (!m_activatedBefore) {
        m_activatedBefore = true;
        return;
    }
    if (m_refresh && m_window->isVisible())
        guarded(m_refresh);
}

bool RefreshOnActivate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::ParentChange:
            followFrame();
            break;
        case QEvent::WindowActivate:
            // Within an MDI frame the frame's activation says it.
            if (!m_frame)
                run();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
