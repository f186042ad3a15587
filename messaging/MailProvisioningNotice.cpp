/*
 * Sends a person's mail settings to the company mail server and turns a failure into a log entry
 * and a warning box. The dataset overload only extracts the values; the other builds the line,
 * sends it and gathers a refused value or a failed session in one text, which is empty on success.
 */
#include "messaging/MailProvisioningNotice.h"

#include "core/TolvaVars.h"
#include "messaging/Logging.h"
#include "messaging/MailProvisioning.h"
#include "platform/DialogService.h"

const char *const ProvisioningFailedText =
    "Failed to update the user list on the Mail Server\r\nThis must now be done directly on the Mail Server";

bool SendProvisioningLine(QChar kind, int resourceNumber, const engine::Dataset &mailUsers)
{
    // Tested here as well so that the dataset is not read when there is no server to tell.
    if (TolvaVars::CompanyMailServer.isEmpty())
        return true;
    return SendProvisioningLine(kind, resourceNumber, MailProvisioning::valuesOf(mailUsers));
}

bool SendProvisioningLine(QChar kind, int resourceNumber, const MailProvisioning::MailUserValues &values)
{
    using namespace TolvaVars;
    if (CompanyMailServer.isEmpty())
        return true;
    const MailProvisioning::Line line = MailProvisioning::buildLine(kind, resourceNumber, values);
    QString failure;
    if (!line.ok()) {
        failure = QStringLiteral("the value of %1 holds a blank or a control character").arg(line.refusal);
    } else {
        MailProvisioning::Server server;
        server.host = CompanyMailServer;
        server.port = UserPOPPort;
        server.userName = UserPOPUserName;
        server.password = UserPOPPassword;
        failure = MailProvisioning::send(server, line.text);
    }
    if (failure.isEmpty())
        return true;
    // The cause goes only to the log, since the box shows a fixed text. For an unsendable value
    // the log names the field, not its contents.
    qCWarning(lcMessaging).noquote() << "Provisioning mail user" << resourceNumber << "on" << CompanyMailServer
                                     << "failed:" << failure;
    Dialogs::messageDlg(QString::fromLatin1(ProvisioningFailedText), mtWarning, mbOK);
    return false;
}
