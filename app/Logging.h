#pragma once
#include <QLoggingCategory>

// The logging category of the app library ("vantorell.app"): a handler that
// catches a failure and shows a general message logs the cause here first.
inline const QLoggingCategory &lcApp()
{
    static const QLoggingCategory category("vantorell.app");
    return category;
}
