#pragma once
#include <QSet>
#include <QString>

// The rights of the logged-on user: the names of the access-flags fields
// that are true in the user's row ("Email", "Phone", "Event", ...). The menus
// and bar buttons only show what the user may start; every window or command
// that can be started from elsewhere too (another window's button, a desktop
// alert) asks mayStart() where it begins.
namespace UserRights {

// Log-on: from now on only these rights are held.
void grant(const QSet<QString> &rights);
// Log-off: no right is held until the next log-on.
void revokeAll();
// Before the first log-on of the program nothing has been restricted yet (no
// working window can be reached then: the working menus are hidden).
bool has(const QString &right);
// True when the user holds the right. Otherwise the user is told that this
// part of the program is not theirs, the refusal is logged, and false.
bool mayStart(const QString &right);

}
