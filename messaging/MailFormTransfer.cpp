// The mail window's transfers: Get Headers, Get Message, Delete and Send &
// Receive between MailBox and the mail servers. The rows they write and the
// connection rules live in MailTransfer (no window); here are the commands'
// steps, their status texts and the window's report of a failure.
//
// Nothing is lost: a message is deleted on the server only after it has been
// stored; a message whose sending fails stays in the Outbox; every session
// that connected ends with QUIT, also after a failure (a dropped line ends it
// without: the server then carries out none of its deletions).
#include "messaging/Logging.h"
#include "messaging/MailBoxViews.h"
#include "messaging/MailForm.h"
#include "messaging/MailTransfer.h"
#include "messaging/MimeMessage.h"
#include "messaging/net/IpWatcher.h"
#include "messaging/net/MailErrors.h"
#include "messaging/net/Pop3Client.h"
#include "messaging/net/SmtpSender.h"

#include "core/CRMData.h"
#include "core/EventsUpDate.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/ErrorReporter.h"
#include "platform/Guarded.h"
#include "widgets/DbGrid.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString ConnectionFailedText = QStringLiteral(
    "Unable to connect to the Mail Server!\r\nPlease check your settings or contact your system administrator to "
    "resolve the problem.");

// Whether a failure is the connection's (the server cannot be reached, the
// line dropped or went silent, the log-in was refused).
bool isConnectionFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const mailnet::EIdSocketError &) {
        return true;
    } catch (const mailnet::MailTimeoutError &) {
        return true;
    } catch (const mailnet::MailAuthError &) {
        return true;
    } catch (...) {
        return false;
    }
}

}

// For the length of a transfer: the one transfer of the program, its buttons
// off and the window kept open; afterwards the buttons follow the connection
// and the current row again.
class TMainMailForm::TransferScope
{
public:
    explicit TransferScope(TMainMailForm *form) : m_form(form)
    {
        m_form->m_transferActive = true;
        for (QToolButton *b : buttons())
            b->setEnabled(false);
    }
    ~TransferScope()
    {
        m_form->m_transferActive = false;
        m_form->FollowTransferButtons();
    }
    TransferScope(const TransferScope &) = delete;
    TransferScope &operator=(const TransferScope &) = delete;

private:
    QList<QToolButton *> buttons() const
    {
        return {m_form->GetHdrsBtn, m_form->GetBody, m_form->DeleteBtn, m_form->SpeedButton9};
    }
    TMainMailForm *m_form;
    mailtransfer::TransferLock m_lock;
};

void TMainMailForm::closeEvent(QCloseEvent *event)
{
    // A transfer waiting for its server has this window's state on its
    // stack: the window closes once it is done.
    if (m_transferActive) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TMainMailForm::FollowTransferButtons()
{
    if (m_transferActive)
        return;
    if (mailtransfer::TransferLock::running()) {
        // Another transfer (the background exchange) runs.
        for (QToolButton *b : {GetHdrsBtn, GetBody, DeleteBtn, SpeedButton9})
            b->setEnabled(false);
        return;
    }
    const bool connected = POP->isConnected();
    const bool row = Mailbox->isActive() && !Mailbox->isEmpty() && Splitter1->isVisibleTo(this);
    bool headerOnly = false;
    try {
        headerOnly = row && !Mailbox->fieldByName(QStringLiteral("Retrrieved")).asBoolean();
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Reading the current row after a transfer");
    }
    GetHdrsBtn->setEnabled(!connected);
    GetBody->setEnabled(connected || headerOnly);
    DeleteBtn->setEnabled(row);
    SpeedButton9->setEnabled(true);
}

QString TMainMailForm::selectedFolderText() const
{
    const QTreeWidgetItem *node = FolderTree->currentItem();
    return node ? node->text(0) : QString();
}

void TMainMailForm::SetConnected(bool connected)
{
    GetHdrsBtn->setEnabled(!connected);
    GetBody->setEnabled(connected);
    ShowStatus(connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
}

bool TMainMailForm::OnlineCheck()
{
    if (mailtransfer::isOnline(IdIPWatch1->isOnline()))
        return true;
    return Dialogs::messageDlg(QStringLiteral("You are currently working offline.\r\nDo you want to go online now?"),
                               mtConfirmation, mbYesNo)
           == mrYes;
}

void TMainMailForm::ReportTransferFailure(std::exception_ptr failure)
{
    if (isConnectionFailure(failure)) {
        ShowBusy(false);
        Dialogs::messageDlg(ConnectionFailedText, mtError, mbOK);
    } else {
        reportException(failure);
    }
}

void TMainMailForm::ClosePop()
{
    if (POP->isConnected())
        POP->disconnectFromServer();
}

// Get Headers -----------------------------------------------------------------

void TMainMailForm::GetHdrsBtnClick()
{
    if (mailtransfer::TransferLock::running())
        return;
    const TransferScope scope(this);
    ShowBusy(true);
    ShowStatus(QStringLiteral("Connecting...."));
    if (OnlineCheck()) {
        mailtransfer::setChecking(false);
        try {
            ClosePop();
            mailtransfer::configurePop3(*POP);
            POP->connectToServer();
            SetConnected(true);
            const int count = POP->messageCount();
            if (count > 0)
                RetrieveHeaders(count);
            else
                ShowStatus(QStringLiteral("No messages on server"));
            ClosePop();
        } catch (...) {
            engine::logCaughtFailure(lcMessaging(), "Get Headers");
            const std::exception_ptr failure = std::current_exception();
            mailtransfer::quitAfterFailure(*POP);
            SetConnected(false);
            mailtransfer::setChecking(true);
            guarded([this] { FolderTreeChange(FolderTree->currentItem()); });
            ReportTransferFailure(failure);
            return;
        }
        mailtransfer::setChecking(true);
    }
    SetConnected(false);
    ShowBusy(false);
}

void TMainMailForm::RetrieveHeaders(int count)
{
    engine::Database &db = mailtransfer::startupDatabase();
    const QString owner = TolvaVars::UserMailAddress;
    const QString account = POP->host;
    // Messages the user deleted while not connected go first; the numbers
    // they had in this session stay theirs (deleted ones are not listed).
    mailtransfer::FetchedRecord record(db, owner, account, POP->username);
    std::set<int> deleted;
    mailtransfer::deleteMarkedOnServer(db, *POP, owner, account, record, deleted);
    mailtransfer::purgeHeaderOnlyRows(db, owner);
    if (selectedFolderText().compare(QLatin1String("Inbox"), Qt::CaseInsensitive) == 0)
        Mailbox->refresh();
    // A message stored (or deleted) in an earlier session whose deletions
    // the server did not carry out is deleted now, not listed again.
    const std::vector<QByteArray> identities = mailtransfer::sessionIdentities(*POP, count);
    record.keepOnly(identities);
    const QString remembered = statusText(1);
    for (int n = 1; n <= count; ++n) {
        if (deleted.count(n))
            continue;
        if (record.contains(identities[std::size_t(n - 1)])) {
            POP->deleteMessage(n);
            continue;
        }
        ShowStatus(QStringLiteral("Message %1 of %2").arg(n).arg(count));
        QCoreApplication::processEvents();
        const QByteArray headers = POP->retrieveHeaders(n);
        const qint64 size = POP->listSize(n);
        mailtransfer::storeHeaderRow(db, owner, account, n, headers, size);
    }
    ShowStatus(remembered);
    FolderTreeChange(FolderTree->currentItem());
}

// Get Message -----------------------------------------------------------------

void TMainMailForm::GetBodyClick()
{
    if (mailtransfer::TransferLock::running())
        return;
    if (!Mailbox->isActive() || Mailbox->isEmpty()
        || Mailbox->fieldByName(QStringLiteral("Retrrieved")).asBoolean())
        return;
    const int docNum = Mailbox->fieldByName(QStringLiteral("DocNum")).asInteger();
    const int listed = Mailbox->fieldByName(QStringLiteral("PopIndex")).asInteger();
    const QByteArray stored = Mailbox->fieldByName(QStringLiteral("Message")).asBytes();
    const TransferScope scope(this);
    ShowBusy(true);
    mailtransfer::setChecking(false);
    ShowStatus(QStringLiteral("Connecting...."));
    QString remembered;
    try {
        if (!POP->isConnected()) {
            mailtransfer::configurePop3(*POP);
            POP->connectToServer();
            SetConnected(true);
        }
        remembered = statusText(1);
        CurrentMessage = std::make_unique<mime::MailMessage>();
        ShowBody(QString(), false);
        lvMessageParts->clear();
        pnlAttachments->hide();
        ShowStatus(QStringLiteral("Retrieving message \"%1\"").arg(listed));
        // The number is of the session that listed it: the message is
        // confirmed by its headers first.
        const std::optional<int> n = mailtransfer::confirmNumber(*POP, listed, stored);
        const QByteArray identity = n ? POP->identityOf(*n) : QByteArray();
        if (!n) {
            qCInfo(lcMessaging) << "Get Message: the message of row" << docNum
                                << "is no longer on the server; the row stays as it is";
        } else if (const std::optional<QByteArray> raw = POP->retrieve(*n)) {
            engine::Database &db = mailtransfer::startupDatabase();
            mailtransfer::FetchedRecord record(db, TolvaVars::UserMailAddress, POP->host, POP->username);
            bool storedNow = false;
            {
                const QScopedValueRollback hold(HoldCurrentMessage, true);
                CurrentMessage->load(*raw);
                // Stored and remembered together: should its deletion not
                // be carried out, the next session deletes it unstored.
                engine::TransactionGuard transaction(db);
                storedNow = mailtransfer::completeHeaderRow(db, docNum, *raw);
                if (storedNow)
                    record.add(identity);
                transaction.commit();
            }
            if (storedNow) {
                POP->deleteMessage(*n);
                const std::unique_ptr<TEventsUpDate> logger = mailtransfer::newActivityLogger(this);
                mailtransfer::logMail(logger.get(), *CurrentMessage, true);
            }
        }
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Get Message");
        const std::exception_ptr failure = std::current_exception();
        mailtransfer::quitAfterFailure(*POP);
        SetConnected(false);
        mailtransfer::setChecking(true);
        guarded([this] { Mailbox->refresh(); });
        ReportTransferFailure(failure);
        return;
    }
    mailtransfer::setChecking(true);
    ShowStatus(remembered);
    ShowBusy(false);
    Mailbox->refresh();
}

// Delete ----------------------------------------------------------------------

void TMainMailForm::DeleteBtnClick()
{
    if (mailtransfer::TransferLock::running())
        return;
    if (!Mailbox->isActive() || Mailbox->isEmpty())
        return;
    const TransferScope scope(this);
    const int docNum = Mailbox->fieldByName(QStringLiteral("DocNum")).asInteger();
    std::exception_ptr failure;
    if (Mailbox->fieldByName(QStringLiteral("Retrrieved")).asBoolean()) {
        Mailbox->edit();
        Mailbox->fieldByName(QStringLiteral("Folder")).setAsString(QStringLiteral("Deleted Items"));
        Mailbox->post();
    } else if (POP->isConnected()) {
        const int listed = Mailbox->fieldByName(QStringLiteral("PopIndex")).asInteger();
        const QByteArray stored = Mailbox->fieldByName(QStringLiteral("Message")).asBytes();
        try {
            // Gone from the server already: the row goes all the same.
            engine::Database &db = mailtransfer::startupDatabase();
            const std::optional<int> n = mailtransfer::confirmNumber(*POP, listed, stored);
            {
                // The message is remembered as deleted, so that it does not
                // come back should the server not carry the deletion out.
                mailtransfer::FetchedRecord record(db, TolvaVars::UserMailAddress, POP->host, POP->username);
                const QByteArray identity = n ? POP->identityOf(*n) : QByteArray();
                engine::TransactionGuard transaction(db);
                if (n)
                    record.add(identity);
                mailtransfer::deleteRow(db, docNum);
                transaction.commit();
            }
            if (n)
                POP->deleteMessage(*n);
        } catch (...) {
            engine::logCaughtFailure(lcMessaging(), "Deleting a message on the server");
            failure = std::current_exception();
            mailtransfer::quitAfterFailure(*POP);
            SetConnected(false);
        }
    } else {
        Mailbox->edit();
        Mailbox->fieldByName(QStringLiteral("Delete")).setAsBoolean(true);
        Mailbox->fieldByName(QStringLiteral("Retrrieved")).setAsBoolean(false);
        Mailbox->post();
    }
    Mailbox->refresh();
    FolderTreeChange(FolderTree->currentItem());
    JvDBGrid1->viewport()->update();
    if (failure)
        ReportTransferFailure(failure);
}

// Send & Receive --------------------------------------------------------------

void TMainMailForm::SpeedButton9Click()
{
    if (mailtransfer::TransferLock::running())
        return;
    const TransferScope scope(this);
    mailtransfer::setChecking(false);
    if (!OnlineCheck()) {
        mailtransfer::setChecking(true);
        return;
    }
    try {
        ClosePop();
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Closing the window's POP3 session");
    }
    SetConnected(false);
    engine::Database &db = mailtransfer::startupDatabase();
    const QString owner = TolvaVars::UserMailAddress;
    const std::unique_ptr<TEventsUpDate> logger = mailtransfer::newActivityLogger(this);
    // Both phases need a company server or a machine that is online (a Yes
    // to the offline question does not count).
    const bool online = mailtransfer::isOnline(IdIPWatch1->isOnline());
    std::exception_ptr failure;

    if (online) {
        mailnet::Pop3Client pop;
        mailtransfer::configurePop3(pop);
        try {
            pop.connectToServer();
            SetConnected(true);
            mime::MailMessage message;
            mailtransfer::FetchHooks hooks;
            hooks.beforeEach = [] { QCoreApplication::processEvents(); };
            hooks.stored = [&](const QByteArray &raw) {
                message.load(raw);
                mailtransfer::logMail(logger.get(), message, true);
                if (selectedFolderText() == QLatin1String("Inbox"))
                    Mailbox->refresh();
            };
            mailtransfer::fetchWhole(db, pop, owner, hooks);
            pop.disconnectFromServer();
            SetConnected(false);
        } catch (...) {
            engine::logCaughtFailure(lcMessaging(), "Send & Receive, receiving");
            failure = std::current_exception();
            mailtransfer::quitAfterFailure(pop);
            SetConnected(false);
        }
    }

    QList<int> outbox;
    if (online) {
        try {
            outbox = mailtransfer::outboxRows(db, owner);
        } catch (...) {
            engine::logCaughtFailure(lcMessaging(), "Send & Receive, reading the Outbox");
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (!outbox.isEmpty()) {
        mailnet::SmtpSender smtp;
        mailtransfer::configureSmtp(smtp);
        try {
            SetConnected(true);
            mailtransfer::sendOutbox(db, smtp, outbox, owner, [&](const mime::MailMessage &message) {
                mailtransfer::logMail(logger.get(), message, false);
                const QString shown = selectedFolderText();
                if (shown == QLatin1String("Outbox") || shown == QLatin1String("Deleted Items")
                    || shown == QLatin1String("Sent Items"))
                    Mailbox->refresh();
            });
            smtp.close();
            SetConnected(false);
        } catch (...) {
            engine::logCaughtFailure(lcMessaging(), "Send & Receive, sending");
            if (!failure)
                failure = std::current_exception();
            SetConnected(false);
        }
    }

    guarded([this] { FolderTreeChange(FolderTree->currentItem()); });
    mailtransfer::setChecking(true);
    if (failure)
        ReportTransferFailure(failure);
}
