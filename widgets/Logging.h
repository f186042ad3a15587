#pragma once
#include <QLoggingCategory>

// The logging category of the widgets library ("vantorell.widgets"): a handler that
// catches a failure and shows a general message logs the cause here first.
inline const QLoggingCategory &lcWidgets()
{
    static const QLoggingCategory category("vantorell.widgets");
    return category;
}
