/*
 * Logs a caught exception, then passes it to the handler installed last or, without one, shows its
 * text in an error box. The handlers sit in one list shared by the whole process, where each
 * ScopedErrorReporter finds its own entry again by id.
 */
#include "platform/ErrorReporter.h"
#include "platform/DialogService.h"
#include "platform/Logging.h"

#include <QtGlobal>
#include <utility>
#include <vector>

namespace {

struct Installed { unsigned long long id; ErrorHandler handler; };

std::vector<Installed> &installed()
{
    static std::vector<Installed> list;
    return list;
}

unsigned long long nextId = 0;

}

QString exceptionMessage(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined, so null skips to the general text, as do a blank
        // what() and exceptions not derived from std::exception.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        if (!message.trimmed().isEmpty())
            return message;
    } catch (...) {
    }
    return QStringLiteral("An unexpected error occurred.");
}

void showErrorBox(const QString &message)
{
    Dialogs::messageBox(mtError, message, Dialogs::applicationTitle(), mbOK);
}

void reportException(std::exception_ptr error) noexcept
{
    try {
        qCWarning(lcPlatform).noquote() << "Reported failure:" << exceptionMessage(error);
        // A copy: the reporter may remove itself while it runs.
        const ErrorHandler handler = installed().empty() ? ErrorHandler() : installed().back().handler;
        // An empty handler installed last also leads to the box, not to the handler below it.
        if (handler)
            handler(error);
        else
            showErrorBox(exceptionMessage(error));
    } catch (const std::exception &e) {
        qCCritical(lcPlatform, "The error reporter failed: %s", e.what());
    } catch (...) {
        qCCritical(lcPlatform, "The error reporter failed");
    }
}

ScopedErrorReporter::ScopedErrorReporter(ErrorHandler handler)
    : m_id(++nextId)
{
    installed().push_back(Installed{m_id, std::move(handler)});
}

ScopedErrorReporter::~ScopedErrorReporter()
{
    auto &list = installed();
    // Searching by id lets reporters be destroyed in any order: the entry need not be the last.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->id == m_id) {
            list.erase(it);
            break;
        }
}
