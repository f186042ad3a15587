#pragma once
#include <functional>

class QAbstractButton;
class QWidget;

// The check a box runs when the user leaves it (Tab, a click into another
// box). It never traps the user:
// - a message box or a pop-up list taking the focus for a while is no exit;
// - a click on something that takes no focus (the record buttons, a label,
//   the window's frame with its close box and title bar) is no exit either:
//   the check does not run and the focus goes back to the box when it is
//   still shown. Buttons that do take the focus but leave or drop the edit
//   (marked with skipChecks) count as such a click too, and so does reaching
//   one by Tab or by its Alt key.
// The checks that protect stored data run again at Save, so skipping one
// here loses nothing.
namespace LeavingCheck {

// Runs check (guarded: an exception is reported) whenever the focus leaves
// box in one of the ways above.
void watch(QWidget *box, std::function<void()> check);

// A click on this button does not run the leaving check of the box that had
// the focus.
void skipChecks(QAbstractButton *button);
bool skipsChecks(const QWidget *widget);

}
