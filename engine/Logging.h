#pragma once
#include "engine/EngineError.h"

#include <QLoggingCategory>
#include <exception>

namespace engine {

// The logging category of the engine library ("vantorell.engine").
inline const QLoggingCategory &lcEngine()
{
    static const QLoggingCategory category("vantorell.engine");
    return category;
}

// The cause of a failure as a log line gives it: an engine error's code and
// text ("engine error 9729: ..."), else the exception's own text.
inline QString failureCause(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const EDBISAMEngineError &e) {
        return QStringLiteral("engine error %1: %2").arg(e.ErrorCode).arg(e.Message);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
    return QStringLiteral("no exception");
}

// Logs, under the caller's category, what failed and the cause of the
// failure being handled. Call it inside the catch block, before any message
// to the user.
inline void logCaughtFailure(const QLoggingCategory &category, const char *what)
{
    qCWarning(category).noquote() << what << "failed:" << failureCause(std::current_exception());
}

}
