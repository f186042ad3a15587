#pragma once
#include <QLoggingCategory>

// The logging category of the mail network library ("vantorell.messaging.net"):
// the POP3 client, the SMTP sender and the IP watcher log failures here. The
// POP3 dialogue is logged at debug level, shown only when asked for
// (QT_LOGGING_RULES="vantorell.messaging.net.debug=true").
inline const QLoggingCategory &lcMailNet()
{
    static const QLoggingCategory category("vantorell.messaging.net", QtInfoMsg);
    return category;
}
