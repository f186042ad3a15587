// The working windows' arrangement (Tile, Cascade), Ctrl+F4, and the Alt
// keys of the focused working window.
#include "app/CRMDesktop.h"

#include "platform/Guarded.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// The working windows to arrange: shown and not minimised, in the order
// they were opened (maximised ones come back to their normal size).
QList<QMdiSubWindow *> arrangedWindows(QMdiArea &area)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : area.subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    for (QMdiSubWindow *w : windows)
        if (w->isMaximized())
            w->showNormal();
    return windows;
}

// A frame's size for the wanted one within what its window allows (a window
// of fixed size keeps its size).
QSize allowedSize(const QMdiSubWindow &frame, QSize wanted)
{
    QSize least = frame.minimumSize().expandedTo(frame.minimumSizeHint());
    QSize most = frame.maximumSize();
    if (const QWidget *content = frame.widget()) {
        const QSize extra = frame.size() - content->size();
        least = least.expandedTo(content->minimumSize() + extra);
        const QSize contentMost = content->maximumSize();
        if (contentMost.width() < QWIDGETSIZE_MAX)
            most.setWidth(std::min(most.width(), contentMost.width() + extra.width()));
        if (contentMost.height() < QWIDGETSIZE_MAX)
            most.setHeight(std::min(most.height(), contentMost.height() + extra.height()));
    }
    return wanted.boundedTo(most).expandedTo(least);
}

// The height of a frame's title bar with its top edge.
int titleHeight(const QMdiSubWindow &frame)
{
    if (const QWidget *content = frame.widget(); content && content->isVisible())
        return content->mapTo(&frame, QPoint(0, 0)).y();
    return frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame);
}

bool altLetter(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::AltModifier && key.key() >= Qt::Key_0 && key.key() <= Qt::Key_Z;
}

// The text whose mnemonic a control answers to: a button's, or a label's
// that leads to a usable box.
QString mnemonicText(const QWidget &w)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(&w))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(&w))
        if (const QWidget *buddy = label->buddy(); buddy && buddy->isVisible() && buddy->isEnabled())
            return label->text();
    return QString();
}

}

void TForm1::TileWorkingWindows()
{
    const QList<QMdiSubWindow *> windows = arrangedWindows(*MdiArea);
    if (windows.isEmpty())
        return;
    const QSize area = MdiArea->viewport()->size();
    const int count = int(windows.size());
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;
    const QSize cell(std::max(1, area.width() / columns), std::max(1, area.height() / rows));
    // Row by row, each later window on top: a window larger than its cell
    // covers only the bodies of the windows before it, never a title bar.
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *w = windows.at(i);
        const QPoint at((i % columns) * cell.width(), (i / columns) * cell.height());
        w->setGeometry(QRect(at, allowedSize(*w, cell)));
        w->raise();
    }
    MdiArea->setActiveSubWindow(windows.last());
}

void TForm1::CascadeWorkingWindows()
{
    const QList<QMdiSubWindow *> windows = arrangedWindows(*MdiArea);
    if (windows.isEmpty())
        return;
    const QSize area = MdiArea->viewport()->size();
    int step = 0;
    for (const QMdiSubWindow *w : windows)
        step = std::max(step, titleHeight(*w) + 2);
    // Each window one title bar lower and to the right of the one before,
    // later ones on top; a step that would put a title bar below the area
    // starts again at the top, a little further right.
    QPoint at(0, 0);
    int column = 0;
    for (QMdiSubWindow *w : windows) {
        if (at.y() > 0 && at.y() + step > area.height()) {
            ++column;
            at = QPoint(column * 4 * step, 0);
        }
        if (at.x() > 0 && at.x() + 4 * step > area.width())
            at.setX(0);
        const QSize room(std::max(1, area.width() - at.x()), std::max(1, area.height() - at.y()));
        w->setGeometry(QRect(at, allowedSize(*w, w->size().boundedTo(room))));
        w->raise();
        at += QPoint(step, step);
    }
    MdiArea->setActiveSubWindow(windows.last());
}

void TForm1::CloseActiveWorkingWindow()
{
    QMdiSubWindow *frame = MdiArea->activeSubWindow();
    if (!frame)
        frame = MdiArea->currentSubWindow();
    // The frame asks its window first (an edit in progress may stay).
    if (frame)
        frame->close();
}

QWidget *TForm1::ownMnemonicTarget(const QKeyEvent &key, bool *ambiguous) const
{
    *ambiguous = false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !altLetter(key))
        return nullptr;
    QMdiSubWindow *frame = nullptr;
    for (QWidget *w = focus; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *f = qobject_cast<QMdiSubWindow *>(w)) {
            frame = f->mdiArea() == MdiArea ? f : nullptr;
            break;
        }
    }
    if (!frame || !frame->widget())
        return nullptr;
    const QKeySequence wanted(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    QList<QWidget *> owners;
    for (QWidget *w : frame->widget()->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        const QString text = mnemonicText(*w);
        if (!text.isEmpty() && QKeySequence::mnemonic(text) == wanted)
            owners << w;
    }
    if (owners.isEmpty())
        return nullptr;
    // Several controls with one letter: each press moves the focus to the next.
    *ambiguous = owners.size() > 1;
    const qsizetype at = owners.indexOf(focus);
    return owners.at(at < 0 ? 0 : (at + 1) % owners.size());
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && watched->isWidgetType()
        && watched == QApplication::focusWidget()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F4 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier
            && static_cast<QWidget *>(watched)->window() == this) {
            event->accept();
            if (type == QEvent::KeyPress)
                guarded([this] { CloseActiveWorkingWindow(); });
            return true;
        }
        bool ambiguous = false;
        if (QWidget *target = ownMnemonicTarget(*static_cast<QKeyEvent *>(event), &ambiguous)) {
            // The override keeps the key from the menu bar's shortcuts; the
            // key press that follows it acts.
            event->accept();
            if (type == QEvent::KeyPress) {
                if (auto *label = qobject_cast<QLabel *>(target))
                    label->buddy()->setFocus(Qt::ShortcutFocusReason);
                else if (ambiguous)
                    target->setFocus(Qt::ShortcutFocusReason);
                else
                    static_cast<QAbstractButton *>(target)->animateClick();
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
