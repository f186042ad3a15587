#pragma once
#include <QLoggingCategory>

// The logging category of the contacts library ("vantorell.contacts"): a handler that
// catches a failure and shows a general message logs the cause here first.
inline const QLoggingCategory &lcContacts()
{
    static const QLoggingCategory category("vantorell.contacts");
    return category;
}
