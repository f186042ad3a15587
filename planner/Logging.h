#pragma once
#include <QLoggingCategory>

// The logging category of the planner library ("vantorell.planner"): a handler that
// catches a failure and shows a general message logs the cause here first.
inline const QLoggingCategory &lcPlanner()
{
    static const QLoggingCategory category("vantorell.planner");
    return category;
}
