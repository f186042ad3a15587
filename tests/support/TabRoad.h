#pragma once
#include <QList>
#include <QStringList>

class QWidget;

// The road the Tab key takes through a window, and whether it follows the
// layout: top to bottom and left to right, a column of boxes beside a
// taller control (a group of buttons spanning its lines) before that control.
namespace TabRoad {

// The first control of the window Tab stops at.
QWidget *firstStop(QWidget *window);

// The controls the focus visits from `start` on, pressing Tab on the focused
// one until it comes back to a control already visited or leaves `window`
// (the window must be active).
QList<QWidget *> walk(QWidget *window, QWidget *start, int most = 200);

// The steps of the road that go against the layout, as "from -> to" with
// the controls' names; empty when every step goes on along its line, down,
// or up only to the top of a column further right.
QStringList wrongSteps(const QWidget *window, const QList<QWidget *> &road);

// A control's name for a message: its object name, caption or label.
QString nameOf(const QWidget *w, const QWidget *window);

}
