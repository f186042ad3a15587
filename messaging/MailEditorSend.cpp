// The composer's Send and Send Later: the message goes out by SMTP at once,
// logged as an activity and filed under "Sent Items", or waits in the
// Outbox.
#include "messaging/Logging.h"
#include "messaging/MailEditor.h"
#include "messaging/MailForm.h"
#include "messaging/MimeMessage.h"
#include "messaging/net/IpWatcher.h"
#include "messaging/net/SmtpSender.h"

#include "core/EventsUpDate.h"
#include "core/TolvaVars.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTreeWidget>

namespace {

const QString PlacedInOutbox = QStringLiteral("The message could not be sent at this time and has been placed in your Outbox.");

// The checks of Send and Send Later: some recipient, and a subject or the
// user's consent to go without.
bool readyToSend(const TEditorForm &form)
{
    // The fields are trimmed, so three boxes of blanks count as no recipient; one filled box is
    // enough, and nothing here checks the form of an address.
    if (form.Edit1->text().trimmed().isEmpty() && form.Edit2->text().trimmed().isEmpty()
        && form.Edit3->text().trimmed().isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("The message could not be sent\r\rYou must specify some recipients for the message"),
                            mtWarning, mbOK);
        return false;
    }
    // The dialog opens only for an empty subject, which is not trimmed, so a single space passes
    // unasked. An answer other than OK stops the send.
    if (form.Edit4->text().isEmpty()
        && Dialogs::messageDlg(QStringLiteral("The message has no subject. Select OK to send anyway."), mtWarning,
                               mbOKCancel) != mrOk)
        return false;
    return true;
}

}

void TEditorForm::SendLaterClick()
{
    // m_sending is tested first: while SendClick waits for the server, a second command must not
    // rebuild Built or open another dialog.
    if (m_sending || !readyToSend(*this))
        return;
    BuildMessage();
    StoreMessage(QStringLiteral("Outbox"), true);
    finishAndClose();
}

void TEditorForm::SendClick()
{
    if (m_sending || !readyToSend(*this))
        return;
    BuildMessage();
    // A configured company server counts as online without a check. Otherwise the onlineCheck hook
    // decides if it is set, and failing that a machine address other than loopback.
    bool online = !TolvaVars::CompanyMailServer.isEmpty()
                  || (onlineCheck ? onlineCheck() : IpWatcher::machineAddress() != QLatin1String("127.0.0.1"));
    // Yes opens no connection by itself; it only lets the send be tried, and a send that fails
    // still ends in the Outbox.
    if (!online)
        online = Dialogs::messageDlg(QStringLiteral("You are currently working offline.\r\nDo you want to go online now?"),
                                     mtConfirmation, mbYesNo)
                 == mrYes;
    if (online) {
        // The window waits for the server while the user interface turns.
        const QScopedValueRollback sending(m_sending, true);
        setEnabled(false);
        // The guard enables the window again even when sendNow throws, as it can when StoreMessage
        // fails.
        const auto enable = qScopeGuard([this] { setEnabled(true); });
        sendNow();
    } else {
        StoreMessage(QStringLiteral("Outbox"), true);
        Dialogs::messageDlg(PlacedInOutbox, mtInformation, mbOK);
    }
    refreshMailWindow();
    finishAndClose();
}

void TEditorForm::sendNow()
{
    mailnet::SmtpSender smtp;
    // The company server replaces the host alone; port, login and timeout are the same for both.
    smtp.host = TolvaVars::CompanyMailServer.isEmpty() ? TolvaVars::UserSMTPServer : TolvaVars::CompanyMailServer;
    smtp.port = TolvaVars::UserSMTPPort;
    smtp.username = TolvaVars::UserSMTPUserName;
    smtp.password = TolvaVars::UserSMTPPassword;
    smtp.authenticate = TolvaVars::UserSMTPAuth;
    smtp.timeoutMs = smtpTimeoutMs;
    bool accepted = false;
    try {
        smtp.send(Built.fromAddress, Built.recipients, Built.bytes);
        accepted = true;
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Sending a message");
    }
    // The send's error was logged, not passed on. Closing has its own try because an exception
    // there would skip the store in the Outbox.
    if (!accepted) {
        try {
            smtp.close();
        } catch (...) {
            engine::logCaughtFailure(lcMessaging(), "Closing the SMTP connection after a failed send");
        }
        StoreMessage(QStringLiteral("Outbox"), true);
        Dialogs::messageDlg(PlacedInOutbox, mtInformation, mbOK);
        return;
    }
    // The server has the message: from here on nothing queues it again.
    try {
        mime::MailMessage sent;
        sent.load(Built.bytes, true);
        TEventsUpDate logger(this);
        logger.LogMailMessage(MailMessageInfo{Built.fromAddress, sent.toAddresses(), Built.subject, Built.date}, false);
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Logging a sent message as an activity");
    }
    try {
        smtp.close();
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Closing the SMTP connection after a send");
    }
    // This runs outside the try blocks: if the store fails, the exception passes SendClick before
    // finishAndClose, and the window stays open.
    StoreMessage(QStringLiteral("Sent Items"), true);
}

void TEditorForm::refreshMailWindow()
{
    if (!MainMailForm || !MainMailForm->isVisible())
        return;
    try {
        if (MainMailForm->Mailbox && MainMailForm->Mailbox->isActive())
            MainMailForm->Mailbox->refresh();
        MainMailForm->FolderTreeChange(MainMailForm->FolderTree->currentItem());
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Refreshing the mail window after a send");
    }
}

void TEditorForm::finishAndClose()
{
    // The mark is cleared before close(), so the text no longer counts as changed when the window
    // closes.
    Editor->document()->setModified(false);
    ShowModifiedFlag(false);
    close();
}
