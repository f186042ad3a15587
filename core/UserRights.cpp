/*
 * Keeps one set of rights for the whole process, where unset and empty differ: unset lets
 * everything through, empty refuses everything.
 */
#include "core/UserRights.h"
#include "core/Logging.h"

#include "platform/DialogService.h"

#include <optional>

namespace UserRights {

namespace {

// Unset until the first log-on.
std::optional<QSet<QString>> &held()
{
    static std::optional<QSet<QString>> rights;
    return rights;
}

}

void grant(const QSet<QString> &rights)
{
    held() = rights;
}

void revokeAll()
{
    // Resetting the optional instead would make has() true for every right.
    held() = QSet<QString>();
}

bool has(const QString &right)
{
    // Names match exactly: with "Email" granted, "email" is refused.
    return !held() || held()->contains(right);
}

bool mayStart(const QString &right)
{
    if (has(right))
        return true;
    qCInfo(lcCore).noquote() << "Refused to start a window or command without the right" << right;
    Dialogs::messageDlg(QStringLiteral("You have not been given the right to use this part of the program.\r\n"
                                       "Please check with your System Administrator"),
                        mtInformation, mbOK);
    return false;
}

}
