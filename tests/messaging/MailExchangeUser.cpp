// Another user's program running the background mail exchange once, for
// the tests of users fetching at the same moment: arguments start-up
// folder, mail address, POP3 host, port, log-in, password. Prints the
// number of messages stored.
#include "core/TolvaVars.h"
#include "messaging/MailTransfer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: mail_exchange_user startup-folder address host port login password\n");
        return 2;
    }
    TolvaVars::StartupDir = args[1];
    TolvaVars::UserMailAddress = args[2];
    TolvaVars::UserPOPServer = args[3];
    TolvaVars::UserPOPPort = args[4].toInt();
    TolvaVars::UserPOPUserName = args[5];
    TolvaVars::UserPOPPassword = args[6];
    const mailtransfer::ExchangeOutcome outcome = mailtransfer::exchangeMail(true);
    std::printf("%d\n", outcome.newMail);
    return outcome.ran ? 0 : 1;
}
