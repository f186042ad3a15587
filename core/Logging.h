#pragma once
#include <QLoggingCategory>

// The logging category of the core library ("vantorell.core"): a handler that
// catches a failure and shows a general message logs the cause here first.
inline const QLoggingCategory &lcCore()
{
    static const QLoggingCategory category("vantorell.core");
    return category;
}
