#include "widgets/LeavingCheck.h"

#include "platform/Guarded.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

const char *const skipProperty = "vantorellSkipsLeavingChecks";

// Whether a press at this widget is on a button marked as skipping checks,
// or on a working window's frame outside its contents.
bool pressSkipsChecks(QWidget *hit)
{
    for (QWidget *w = hit; w; w = w->parentWidget()) {
        if (w->property(skipProperty).toBool())
            return true;
        if (auto *frame = qobject_cast<QMdiSubWindow *>(w))
            return w == hit || (frame->widget() && !frame->widget()->isAncestorOf(hit) && frame->widget() != hit);
        if (w->isWindow())
            break;
    }
    return false;
}

QWidget *widgetUnder(QWindow *window, const QPointF &at)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window && top->isVisible()) {
            QWidget *hit = top->childAt(at.toPoint());
            return hit ? hit : top;
        }
    }
    return nullptr;
}

// Watches the presses before the widgets get them (and before a press moves
// the focus): while a press that skips checks is delivered, leaving a box
// runs no check.
class PressWatch : public QObject
{
public:
    static PressWatch &instance()
    {
        static PressWatch *watch = [] {
            auto *w = new PressWatch(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return *watch;
    }

    bool skipping() const { return m_skipping; }
    // The box to give the focus back to once the click is over.
    void restoreFocusLater(QWidget *box) { m_restore = box; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWindowType())
            return false;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            QWidget *hit = widgetUnder(static_cast<QWindow *>(watched), mouse->position());
            m_skipping = hit && pressSkipsChecks(hit);
        } else if (event->type() == QEvent::MouseButtonRelease && m_skipping) {
            m_skipping = false;
            // After the click's own work (the release is delivered next).
            QTimer::singleShot(0, this, [box = m_restore] {
                if (!box || !box->isVisible() || !box->isEnabled())
                    return;
                QWidget *focus = QApplication::focusWidget();
                // Only when the focus went to the window's frame, not when
                // the click's work put it somewhere on purpose.
                if (!focus || focus == box || focus->isAncestorOf(box))
                    box->setFocus(Qt::OtherFocusReason);
            });
            m_restore = nullptr;
        }
        return false;
    }

private:
    using QObject::QObject;
    bool m_skipping = false;
    QPointer<QWidget> m_restore;
};

class BoxWatch : public QObject
{
public:
    BoxWatch(QWidget *box, std::function<void()> check) : QObject(box), m_check(std::move(check))
    {
        box->installEventFilter(this);
        PressWatch::instance();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || QApplication::activePopupWidget())
            return false;
        auto *box = static_cast<QWidget *>(watched);
        // A box being hidden (its edit is over) hands the focus on; the
        // user has not left it.
        if (!box->isVisible())
            return false;
        if (PressWatch::instance().skipping()) {
            PressWatch::instance().restoreFocusLater(box);
            return false;
        }
        // A click on what takes no focus (a record button, a label, the
        // window's frame) hands the focus to the frame around the box: the
        // user has not gone to another box, and the focus comes back.
        QWidget *next = QApplication::focusWidget();
        // Tab or an Alt key onto a button that leaves or drops the edit (or
        // checks for itself) is no exit either: its key always works.
        if (LeavingCheck::skipsChecks(next))
            return false;
        if (reason == Qt::MouseFocusReason && next && next != box && next->isAncestorOf(box)) {
            QTimer::singleShot(0, box, [box, next = QPointer<QWidget>(next)] {
                if (box->isVisible() && box->isEnabled() && QApplication::focusWidget() == next)
                    box->setFocus(Qt::OtherFocusReason);
            });
            return false;
        }
        guarded(m_check);
        return false;
    }

private:
    std::function<void()> m_check;
};

}

namespace LeavingCheck {

void watch(QWidget *box, std::function<void()> check)
{
    new BoxWatch(box, std::move(check));
}

void skipChecks(QAbstractButton *button)
{
    button->setProperty(skipProperty, true);
    PressWatch::instance();
}

bool skipsChecks(const QWidget *widget)
{
    return widget && widget->property(skipProperty).toBool();
}

}
