// The background exchange of mail: what the alert timer's mail tick does
// without a window, on the rules of the mail window's transfers.
#include "messaging/Logging.h"
#include "messaging/MailTransfer.h"
#include "messaging/MimeMessage.h"
#include "messaging/net/Pop3Client.h"
#include "messaging/net/SmtpSender.h"

#include "core/EventsUpDate.h"
#include "core/TolvaVars.h"
#include "engine/Logging.h"

#include <QCoreApplication>

namespace mailtransfer {

namespace {

// Raised between two messages when the user left while the event loop ran.
struct ExchangeStopped {};

// One fetch step: every message of the mailbox on host, stored whole. A
// failure ends the step (logged); what was stored before it stays.
void fetchFrom(const QString &host, engine::Database &db, TEventsUpDate *logger, ExchangeOutcome &outcome)
{
    mailnet::Pop3Client pop;
    configurePop3(pop);
    pop.host = host;
    try {
        pop.connectToServer();
        FetchHooks hooks;
        hooks.beforeEach = [] {
            QCoreApplication::processEvents();
            if (TransferLock::stopRequested())
                throw ExchangeStopped{};
        };
        hooks.stored = [&](const QByteArray &raw) {
            ++outcome.newMail;
            outcome.changed = true;
            mime::MailMessage message;
            message.load(raw);
            logMail(logger, message, true);
        };
        hooks.removed = [&] { outcome.changed = true; };
        fetchWhole(db, pop, TolvaVars::UserMailAddress, hooks);
        pop.disconnectFromServer();
    } catch (const ExchangeStopped &) {
        // What was stored leaves the server; the rest waits for the next time.
        qCInfo(lcMessaging) << "The background exchange stopped: the user left";
        outcome.stopped = true;
        quitAfterFailure(pop);
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "The background exchange, fetching");
        quitAfterFailure(pop);
    }
}

}

ExchangeOutcome exchangeMail(bool watcherOnline, QObject *loggerOwner)
{
    ExchangeOutcome outcome;
    if (TransferLock::running() || TolvaVars::UserMailAddress.isEmpty())
        return outcome;   // another transfer works, or no one's mail to exchange
    const TransferLock lock;
    outcome.ran = true;
    engine::Database &db = startupDatabase();
    const std::unique_ptr<TEventsUpDate> logger = newActivityLogger(loggerOwner);
    const QString company = TolvaVars::CompanyMailServer;
    const QString own = TolvaVars::UserPOPServer;

    if (!company.isEmpty())
        fetchFrom(company, db, logger.get(), outcome);
    if (!outcome.stopped && !own.isEmpty() && own != company && watcherOnline)
        fetchFrom(own, db, logger.get(), outcome);

    if (outcome.stopped || !isOnline(watcherOnline))
        return outcome;
    try {
        const QList<int> outbox = outboxRows(db, TolvaVars::UserMailAddress);
        if (outbox.isEmpty())
            return outcome;
        mailnet::SmtpSender smtp;
        configureSmtp(smtp);
        sendOutbox(db, smtp, outbox, TolvaVars::UserMailAddress, [&](const mime::MailMessage &sent) {
            outcome.changed = true;
            logMail(logger.get(), sent, false);
        });
        smtp.close();
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "The background exchange, sending");
    }
    return outcome;
}

}
