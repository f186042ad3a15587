#pragma once
#include <QLoggingCategory>

// The logging category of the platform library ("vantorell.platform"): a handler that
// catches a failure and shows a general message logs the cause here first.
inline const QLoggingCategory &lcPlatform()
{
    static const QLoggingCategory category("vantorell.platform");
    return category;
}
