#pragma once
#include <QLoggingCategory>

// The logging category of the mail and messaging libraries
// ("vantorell.messaging"): a handler that catches a failure and shows a
// general message logs the cause here first.
inline const QLoggingCategory &lcMessaging()
{
    static const QLoggingCategory category("vantorell.messaging");
    return category;
}
