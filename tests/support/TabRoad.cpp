/*
 * Drives the focus through a window with real Tab key presses and judges the resulting order by
 * geometry. walk() records the controls reached from a start such as firstStop() finds, and
 * wrongSteps() compares each neighbouring pair of that list as rectangles in window coordinates,
 * naming offenders through nameOf().
 */
#include "tests/support/TabRoad.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

constexpr int slack = 2;   // pixels two neighbours may share

QRect placeOf(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// Length shared by two spans, negative for a gap: 10 to 30 and 25 to 50 share 5, while 10 to 20
// and 25 to 50 give -5.
int overlap(int aFrom, int aTo, int bFrom, int bTo)
{
    return std::min(aTo, bTo) - std::max(aFrom, bFrom);
}

}

namespace TabRoad {

QWidget *firstStop(QWidget *window)
{
    // The focus chain is a ring, so coming back to the window ends the search. A control with a
    // focus proxy is passed over because the proxy receives the focus in its place.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (window->isAncestorOf(w) && w->isVisibleTo(window) && w->isEnabled() && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

QList<QWidget *> walk(QWidget *window, QWidget *start, int most)
{
    QList<QWidget *> road;
    if (!start)
        return road;
    start->setFocus(Qt::TabFocusReason);
    // A start that did not take the focus gives an empty road.
    if (QApplication::focusWidget() != start)
        return road;
    road << start;
    for (int i = 0; i < most; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *at = QApplication::focusWidget();
        // The contains test also catches a loop that never returns to `start`, such as A, B, C, B.
        if (!at || at == start || !window->isAncestorOf(at) || road.contains(at))
            break;
        road << at;
    }
    return road;
}

QString nameOf(const QWidget *w, const QWidget *window)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return QStringLiteral("\"%1\"").arg(button->text());
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == w)
            return QStringLiteral("\"%1\"").arg(label->text());
    const QRect r = placeOf(w, window);
    return QStringLiteral("%1 at %2,%3").arg(QLatin1String(w->metaObject()->className())).arg(r.x()).arg(r.y());
}

QStringList wrongSteps(const QWidget *window, const QList<QWidget *> &road)
{
    QStringList wrong;
    for (qsizetype i = 1; i < road.size(); ++i) {
        const QRect a = placeOf(road.at(i - 1), window);
        const QRect b = placeOf(road.at(i), window);
        // With bottom 29 above and top 27 below, the overlap is 2, within the slack, so the pair
        // counts as two lines and `below` holds.
        const bool sameLine = overlap(a.top(), a.bottom(), b.top(), b.bottom()) > slack;
        const bool sameColumn = overlap(a.left(), a.right(), b.left(), b.right()) > slack;
        const bool below = b.top() >= a.bottom() - slack;
        const bool right = b.left() >= a.right() - slack;
        bool fine = false;
        if (sameLine)
            fine = b.center().x() > a.center().x();   // on along the line
        else if (below)
            fine = true;   // down, to the next line or on in the column
        else
            fine = right && !sameColumn;   // up only to the top of a column further right
        if (!fine)
            wrong << QStringLiteral("%1 -> %2").arg(nameOf(road.at(i - 1), window), nameOf(road.at(i), window));
    }
    return wrong;
}

}
