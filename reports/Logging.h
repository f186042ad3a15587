#pragma once
#include <QLoggingCategory>

// The logging category of the report layer ("vantorell.reports").
inline const QLoggingCategory &lcReports()
{
    static const QLoggingCategory category("vantorell.reports");
    return category;
}
