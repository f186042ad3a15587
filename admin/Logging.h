#pragma once
#include <QLoggingCategory>

// The logging category of the administration libraries (data import, backup
// archives, backup and restore): a handler that catches a failure and shows
// a general message logs the cause here first.
inline const QLoggingCategory &lcAdmin()
{
    static const QLoggingCategory category("vantorell.admin");
    return category;
}
