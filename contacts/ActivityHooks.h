#pragma once
#include <QString>
#include <functional>

// What the history window asks of windows that live elsewhere: the phone
// dialler and the message composer. The main window sets them when those
// windows exist; while a hook is unset its click does nothing.
struct ActivityHooks {
    // Dials a contact: "LastName, FirstName", the number to call, the
    // contact's number.
    std::function<void(const QString &contactName, const QString &number, int contactId)> dialContact;
    // Opens a new message to the address.
    std::function<void(const QString &address)> composeMail;
};

// Set by the main window at start-up.
extern ActivityHooks EventHistoryHooks;
