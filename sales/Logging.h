#pragma once
#include <QLoggingCategory>

// The logging category of the sales library ("vantorell.sales"): a handler that
// catches a failure and shows a general message logs the cause here first.
inline const QLoggingCategory &lcSales()
{
    static const QLoggingCategory category("vantorell.sales");
    return category;
}
