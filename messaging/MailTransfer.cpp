/*
 * Moves mail between the MailBox table and the mail servers, and keeps a record of which server
 * messages were already dealt with. Fetching first carries out the deletions marked in the table,
 * then stores each remaining message and only afterwards deletes it from the server; the record,
 * written in the same transaction as the row change, lets a later session finish deletions that
 * were cut short. Sending works through the Outbox rows one by one and refiles each as sent once
 * the SMTP server has taken it. Messages are matched to rows by comparing their header sections
 * byte for byte, because server numbers change between sessions.
 */
#include "messaging/MailTransfer.h"
#include "messaging/Logging.h"
#include "engine/Logging.h"
#include "messaging/MailBoxTable.h"
#include "messaging/MailBoxViews.h"
#include "messaging/MimeMessage.h"
#include "messaging/net/MailErrors.h"
#include "messaging/net/Pop3Client.h"
#include "messaging/net/SmtpSender.h"

#include "core/CRMData.h"
#include "core/EventsUpDate.h"
#include "core/TolvaVars.h"
#include "engine/CloseAtEnd.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

namespace mailtransfer {

namespace {

// One pair of flags for the whole program, set and read through TransferLock. They are plain
// variables without locking, so they are meant for use from one thread.
bool transferRunning = false;
bool transferStopAsked = false;

// Compares owners without regard to case. A query that uses this condition has to set the Owner
// parameter before it is opened.
const QString OwnerIs = QStringLiteral("(Lower(Owner) = Lower(:Owner))");

// A live query of MailBox rows.
std::unique_ptr<engine::Query> rows(engine::Database &db, const QString &where)
{
    auto q = std::make_unique<engine::Query>(db);
    q->setSql({QStringLiteral("Select * from MailBox"), QStringLiteral("where ") + where,
               QStringLiteral("order by DocNum")});
    // Live, because callers edit, append and delete through the query. It is handed back unopened:
    // the caller sets the parameters of its condition first, then opens it.
    q->setRequestLive(true);
    return q;
}

// The row with that number, or an empty set when it has been deleted meanwhile; callers test
// isEmpty() before they edit.
std::unique_ptr<engine::Query> row(engine::Database &db, int docNum)
{
    auto q = rows(db, QStringLiteral("DocNum = :DocNum"));
    q->params().setValue(QStringLiteral("DocNum"), docNum);
    return q;
}

// Server text and stored messages both go through this one function, so that comparing two header
// sections compares like with like.
QByteArray headersOf(const QByteArray &raw)
{
    return mime::headerSection(raw);
}

// The header section of message n, or nothing when there is no such
// message now (a refused TOP on a line that is still there).
std::optional<QByteArray> topOf(mailnet::Pop3Client &pop, int n)
{
    try {
        return headersOf(pop.retrieveHeaders(n));
    } catch (const mailnet::MailReplyError &) {
        if (!pop.isConnected())
            throw;
        // The connection is still up, so only this one message was refused and the caller can go
        // on to the next.
        return std::nullopt;
    }
}

// One header line's name, lower-cased ("date" of "Date: ..."); empty for a
// continuation line.
QByteArray headerName(const QByteArray &line)
{
    if (line.isEmpty() || line.at(0) == ' ' || line.at(0) == '\t')
        return QByteArray();
    // A line without a colon also gives an empty name, so withDate treats it as belonging to the
    // field above it.
    const qsizetype colon = line.indexOf(':');
    return colon < 0 ? QByteArray() : line.left(colon).trimmed().toLower();
}

}

// A company mail server, when set, takes the place of the user's own POP and SMTP servers alike.
QString pop3Host()
{
    return TolvaVars::CompanyMailServer.isEmpty() ? TolvaVars::UserPOPServer : TolvaVars::CompanyMailServer;
}

QString smtpHost()
{
    return TolvaVars::CompanyMailServer.isEmpty() ? TolvaVars::UserSMTPServer : TolvaVars::CompanyMailServer;
}

// Only the host can come from the company setting; port, user name and password are the user's in
// either case. Fetched messages are filed under this host as their Account, so a changed host no
// longer matches rows stored under the old one.
void configurePop3(mailnet::Pop3Client &pop)
{
    pop.host = pop3Host();
    pop.port = TolvaVars::UserPOPPort;
    pop.username = TolvaVars::UserPOPUserName;
    pop.password = TolvaVars::UserPOPPassword;
}

void configureSmtp(mailnet::SmtpSender &smtp)
{
    smtp.host = smtpHost();
    smtp.port = TolvaVars::UserSMTPPort;
    smtp.username = TolvaVars::UserSMTPUserName;
    smtp.password = TolvaVars::UserSMTPPassword;
    smtp.authenticate = TolvaVars::UserSMTPAuth;
}

// With a company mail server set the program counts as online whatever the watcher reports.
bool isOnline(bool watcherOnline)
{
    return !TolvaVars::CompanyMailServer.isEmpty() || watcherOnline;
}

// The hooks exist once, made on the first call, and are returned by reference so that they can be
// filled in. A hook left unset is skipped by setChecking.
BackgroundHooks &background()
{
    static BackgroundHooks hooks;
    return hooks;
}

void setChecking(bool on)
{
    if (background().setChecking)
        background().setChecking(on);
}

TransferState &TransferState::instance()
{
    static TransferState state;
    return state;
}

TransferLock::TransferLock()
{
    // Sets the flag without testing it, so a caller that must not start a second transfer has to
    // ask running() before it makes a lock. The old stop request is cleared here, so it can't end
    // the new transfer. The signal comes last: a slot that calls running() already sees the new
    // state.
    transferRunning = true;
    transferStopAsked = false;
    Q_EMIT TransferState::instance().runningChanged(true);
}

TransferLock::~TransferLock()
{
    // Cleared before the signal for the same reason. As this is the destructor, a transfer that
    // ends by an exception releases the lock too.
    transferRunning = false;
    Q_EMIT TransferState::instance().runningChanged(false);
}

bool TransferLock::running()
{
    return transferRunning;
}

// Only leaves a request; the transfer ends when its own code asks stopRequested() and acts on it.
// Without a running transfer the request is dropped.
void TransferLock::requestStop()
{
    if (transferRunning)
        transferStopAsked = true;
}

bool TransferLock::stopRequested()
{
    return transferRunning && transferStopAsked;
}

engine::Database &startupDatabase()
{
    return engine::Session::defaultSession().database(TolvaVars::StartupDir);
}

// Finds the number a stored message has on the server now, or nothing when it is no longer there.
// The listed number is tried first, which costs one TOP when it still holds. For example, a
// message listed as 5 becomes 4 once message 2 is gone: TOP 5 does not match, the search runs from
// 1 and returns 4. A number of 0 goes straight to the search.
std::optional<int> confirmNumber(mailnet::Pop3Client &pop, int n, const QByteArray &storedMessage)
{
    const QByteArray stored = headersOf(storedMessage);
    if (n > 0) {
        const std::optional<QByteArray> now = topOf(pop, n);
        if (now && *now == stored)
            return n;
    }
    // The mailbox changed since the number was listed: look for the message.
    const int count = pop.stat().count;
    for (int m = 1; m <= count; ++m) {
        // Already compared above.
        if (m == n)
            continue;
        const std::optional<QByteArray> now = topOf(pop, m);
        if (now && *now == stored)
            return m;
    }
    return std::nullopt;
}

namespace {

// Makes the record's table when it is missing (another user may make it
// at the same moment).
void makeFetchedTable(engine::Database &db)
{
    // The usual case: the table is made once and found from then on.
    if (db.tableExists(FetchedRecord::TableName))
        return;
    engine::TableDef def;
    def.name = FetchedRecord::TableName;
    def.description = QStringLiteral("Messages of the mail servers already stored or deleted");
    const auto field = [&](const char *name, engine::FieldType type, int size = 0) {
        engine::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        def.fields.push_back(f);
    };
    field("Owner", engine::FieldType::String, 100);
    field("Host", engine::FieldType::String, 100);
    field("Login", engine::FieldType::String, 100);
    field("Identity", engine::FieldType::String, 100);
    field("Stored", engine::FieldType::DateTime);
    engine::IndexDef mailbox;
    mailbox.name = QStringLiteral("Mailbox");
    // The three columns by which the queries on this table select their rows.
    mailbox.fields = QStringLiteral("Owner;Host;Login");
    def.indexes.push_back(mailbox);
    try {
        engine::Table table(db, FetchedRecord::TableName);
        table.definition() = def;
        table.createTable();
    } catch (...) {
        // Another user's program may have made it first; anything else is raised.
        engine::logCaughtFailure(lcMessaging(), "Making the record of fetched messages");
        if (!db.tableExists(FetchedRecord::TableName))
            throw;
    }
}

// Plain comparison, unlike OwnerIs: FetchedRecord lower-cases owner and host before it writes or
// looks them up.
const QString FetchedMailbox = QStringLiteral("(Owner = :Owner) and (Host = :Host) and (Login = :Login)");

void setMailboxParams(engine::Query &q, const QString &owner, const QString &host, const QString &login)
{
    q.params().setValue(QStringLiteral("Owner"), owner);
    q.params().setValue(QStringLiteral("Host"), host);
    q.params().setValue(QStringLiteral("Login"), login);
}

}

// Reads the identities of this one mailbox into memory, so that contains() needs no query for each
// message. The login keeps its case, so two logins that differ only in case have separate records.
FetchedRecord::FetchedRecord(engine::Database &db, const QString &owner, const QString &host, const QString &login)
    : m_db(db), m_owner(owner.toLower()), m_host(host.toLower()), m_login(login)
{
    makeFetchedTable(db);
    engine::Query q(db);
    q.setSql({QStringLiteral("Select Identity from MailFetched"), QStringLiteral("where ") + FetchedMailbox});
    setMailboxParams(q, m_owner, m_host, m_login);
    q.open();
    const engine::CloseAtEnd closing(q);
    for (q.first(); !q.eof(); q.next())
        m_known.insert(q.fieldByName(QStringLiteral("Identity")).asString().toLatin1());
}

bool FetchedRecord::contains(const QByteArray &identity) const
{
    return m_known.count(identity) > 0;
}

void FetchedRecord::add(const QByteArray &identity)
{
    if (contains(identity))
        return;
    // The database comes first and the sets after it: when the insert fails, the memory doesn't
    // claim an identity that was never written.
    engine::Query q(m_db);
    q.setSql({QStringLiteral("Insert into MailFetched (Owner, Host, Login, Identity, Stored)"),
              QStringLiteral("values (:Owner, :Host, :Login, :Identity, :Stored)")});
    setMailboxParams(q, m_owner, m_host, m_login);
    q.params().setValue(QStringLiteral("Identity"), QString::fromLatin1(identity));
    q.params().setValue(QStringLiteral("Stored"), QDateTime::currentDateTime());
    q.execSQL();
    m_known.insert(identity);
    m_added.insert(identity);
}

// Drops identities the server no longer lists, so the record doesn't grow for ever. With a, b and
// c known, b listed and c added in this session, only a is deleted.
void FetchedRecord::keepOnly(const std::vector<QByteArray> &onServer)
{
    const std::set<QByteArray> listed(onServer.begin(), onServer.end());
    std::vector<QByteArray> gone;
    // Those added in this session stay: a message deleted in it is no
    // longer listed, but stays on the server until QUIT.
    for (const QByteArray &identity : m_known)
        if (!listed.count(identity) && !m_added.count(identity))
            gone.push_back(identity);
    // A second loop, since erasing from m_known while walking through it would invalidate the
    // iterator.
    for (const QByteArray &identity : gone) {
        engine::Query q(m_db);
        q.setSql({QStringLiteral("Delete from MailFetched"),
                  QStringLiteral("where ") + FetchedMailbox + QStringLiteral(" and (Identity = :Identity)")});
        setMailboxParams(q, m_owner, m_host, m_login);
        q.params().setValue(QStringLiteral("Identity"), QString::fromLatin1(identity));
        q.execSQL();
        m_known.erase(identity);
    }
}

// The result has one entry for each message number, with message n at index n - 1. Servers with
// UIDL answer for all messages at once; otherwise each message is asked for separately.
std::vector<QByteArray> sessionIdentities(mailnet::Pop3Client &pop, int count)
{
    std::vector<QByteArray> out(std::size_t(std::max(count, 0)));
    // A message deleted earlier in the session is not listed: its identity
    // stays empty.
    if (pop.supportsUidl()) {
        for (const mailnet::Pop3Client::UidEntry &e : pop.uidList())
            if (e.number >= 1 && e.number <= count)
                out[std::size_t(e.number - 1)] = e.uid;
        return out;
    }
    for (int n = 1; n <= count; ++n) {
        try {
            out[std::size_t(n - 1)] = pop.identityOf(n);
        } catch (const mailnet::MailReplyError &) {
            // A refusal leaves that entry empty and the loop goes on; a lost connection is passed
            // to the caller, since no further message could be read.
            if (!pop.isConnected())
                throw;
        }
    }
    return out;
}

// Carries out the deletions marked in the table for this owner and account. The numbers deleted on
// the server are added to the set, which fetchWhole uses to pass over them.
void deleteMarkedOnServer(engine::Database &db, mailnet::Pop3Client &pop, const QString &owner,
                          const QString &account, FetchedRecord &record, std::set<int> &deleted)
{
    auto marked = rows(db, OwnerIs + QStringLiteral(" and ([Delete] = True) and (Lower(Account) = Lower(:Account))"));
    marked->params().setValue(QStringLiteral("Owner"), owner);
    marked->params().setValue(QStringLiteral("Account"), account);
    marked->open();
    const engine::CloseAtEnd closing(*marked);
    // Each pass deletes the first row, and that is what ends the loop. A path that left the row in
    // place would meet it again for ever.
    while (!marked->isEmpty()) {
        marked->first();
        const int listed = marked->fieldByName(QStringLiteral("PopIndex")).asInteger();
        const std::optional<int> n =
            confirmNumber(pop, listed, marked->fieldByName(QStringLiteral("Message")).asBytes());
        if (n && !deleted.count(*n)) {
            {
                // The identity is recorded together with the loss of the row and before the server
                // is told. If the session breaks off before QUIT, the message is still on the
                // server, and the next fetch finds its identity and deletes it instead of storing
                // it anew.
                engine::TransactionGuard transaction(db);
                record.add(pop.identityOf(*n));
                marked->deleteRecord();
                transaction.commit();
            }
            pop.deleteMessage(*n);
            deleted.insert(*n);
        } else {
            // The message is no longer on the server, or its number was already deleted in this
            // session, so only the row is left to remove.
            marked->deleteRecord();
        }
    }
}

// Removes the owner's header-only rows of all accounts. Rows marked for deletion stay, because
// deleteMarkedOnServer still needs them. A null mark is tested separately, since in SQL a
// comparison with null is not true.
void purgeHeaderOnlyRows(engine::Database &db, const QString &owner)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("Delete from MailBox"),
              QStringLiteral("where ") + OwnerIs
                  + QStringLiteral(" and (Retrrieved = False) and (([Delete] is null) or ([Delete] = False))")});
    q.params().setValue(QStringLiteral("Owner"), owner);
    q.execSQL();
}

int storeHeaderRow(engine::Database &db, const QString &owner, const QString &account, int n,
                   const QByteArray &headers, qint64 listedSize)
{
    mime::MailMessage m;
    m.load(headers, true);
    // No row is expected under -1: the query is opened empty, just to append through it.
    auto q = row(db, -1);
    q->open();
    const engine::CloseAtEnd closing(*q);
    q->append();
    mailbox::setStoredMessageFields(*q, m, owner);
    q->fieldByName(QStringLiteral("Folder")).setAsString(QStringLiteral("Inbox"));
    if (m.date().isValid())
        q->fieldByName(QStringLiteral("Sent")).setAsDateTime(m.date().toLocalTime());
    q->fieldByName(QStringLiteral("Received")).setAsDateTime(QDateTime::currentDateTime());
    q->fieldByName(QStringLiteral("Size")).setAsInteger(int(listedSize));
    q->fieldByName(QStringLiteral("Account")).setAsString(account);
    // Later matching compares this text's header section with the server's, so save() has to give
    // the headers back unchanged.
    q->fieldByName(QStringLiteral("Message")).setAsBytes(m.save());
    q->fieldByName(QStringLiteral("Retrrieved")).setAsBoolean(false);
    q->fieldByName(QStringLiteral("Delete")).setAsBoolean(false);
    // The number in this session's listing; it may be out of date later, which is why
    // confirmNumber checks it.
    q->fieldByName(QStringLiteral("PopIndex")).setAsInteger(n);
    q->post();
    return q->fieldByName(QStringLiteral("DocNum")).asInteger();
}

// Stores a complete message in the Inbox and returns its DocNum. A header-only row of the same
// message is filled in rather than a second row added, so the message appears once.
int storeWholeMessage(engine::Database &db, const QString &owner, const QString &account, const QByteArray &raw)
{
    mime::MailMessage m;
    m.load(raw);
    const QByteArray headers = headersOf(raw);
    // The owner's header-only row of this message from this server, when
    // there is one.
    auto q = rows(db, OwnerIs
                          + QStringLiteral(" and (Retrrieved = False) and (Lower(Account) = Lower(:Account))"
                                           " and (([Delete] is null) or ([Delete] = False))"));
    q->params().setValue(QStringLiteral("Owner"), owner);
    q->params().setValue(QStringLiteral("Account"), account);
    q->open();
    const engine::CloseAtEnd closing(*q);
    bool found = false;
    for (q->first(); !q->eof(); q->next()) {
        // Any difference in the header bytes counts as another message, and a new row is then
        // appended.
        if (headersOf(q->fieldByName(QStringLiteral("Message")).asBytes()) == headers) {
            found = true;
            break;
        }
    }
    if (found)
        q->edit();
    else
        q->append();
    mailbox::setStoredMessageFields(*q, m, owner);
    q->fieldByName(QStringLiteral("Folder")).setAsString(QStringLiteral("Inbox"));
    if (m.date().isValid())
        q->fieldByName(QStringLiteral("Sent")).setAsDateTime(m.date().toLocalTime());
    else
        q->fieldByName(QStringLiteral("Sent")).clear();
    q->fieldByName(QStringLiteral("Received")).setAsDateTime(QDateTime::currentDateTime());
    q->fieldByName(QStringLiteral("Size")).setAsInteger(int(raw.size()));
    q->fieldByName(QStringLiteral("Account")).setAsString(account);
    q->fieldByName(QStringLiteral("Message")).setAsBytes(raw);
    q->fieldByName(QStringLiteral("Retrrieved")).setAsBoolean(true);
    q->fieldByName(QStringLiteral("Delete")).setAsBoolean(false);
    // A whole message no longer needs its server number, and 0 makes confirmNumber skip the direct
    // try.
    q->fieldByName(QStringLiteral("PopIndex")).setAsInteger(0);
    q->post();
    return q->fieldByName(QStringLiteral("DocNum")).asInteger();
}

// Puts the whole message into a header-only row. The fields taken from the headers earlier stay as
// they are. Returns false when the row was deleted in the meantime.
bool completeHeaderRow(engine::Database &db, int docNum, const QByteArray &raw)
{
    auto q = row(db, docNum);
    q->open();
    const engine::CloseAtEnd closing(*q);
    if (q->isEmpty())
        return false;
    q->edit();
    q->fieldByName(QStringLiteral("Message")).setAsBytes(raw);
    q->fieldByName(QStringLiteral("Retrrieved")).setAsBoolean(true);
    q->fieldByName(QStringLiteral("PopIndex")).setAsInteger(0);
    q->post();
    return true;
}

void deleteRow(engine::Database &db, int docNum)
{
    auto q = row(db, docNum);
    q->open();
    const engine::CloseAtEnd closing(*q);
    if (!q->isEmpty())
        q->deleteRecord();
}

// Returns just the numbers, so no query stays open during the sending. Each row is read again when
// its turn comes.
QList<int> outboxRows(engine::Database &db, const QString &owner)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("Select DocNum from MailBox"),
              QStringLiteral("where (Lower(Folder) = Lower(:Folder)) and ") + OwnerIs,
              QStringLiteral("order by DocNum")});
    q.params().setValue(QStringLiteral("Folder"), QStringLiteral("Outbox"));
    q.params().setValue(QStringLiteral("Owner"), owner);
    q.open();
    const engine::CloseAtEnd closing(q);
    QList<int> out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldByName(QStringLiteral("DocNum")).asInteger();
    return out;
}

// Empty for a missing row as well as for a row without a message; sendOutbox skips both.
QByteArray storedMessage(engine::Database &db, int docNum)
{
    auto q = row(db, docNum);
    q->open();
    const engine::CloseAtEnd closing(*q);
    return q->isEmpty() ? QByteArray() : q->fieldByName(QStringLiteral("Message")).asBytes();
}

// Moves the row to Sent Items with the text that was actually sent, including its new Date line.
// Account then names the SMTP host. A row deleted during the sending is not made again.
void fileAsSent(engine::Database &db, int docNum, const QByteArray &sent, const QString &smtpHost,
                const QDateTime &when)
{
    auto q = row(db, docNum);
    q->open();
    const engine::CloseAtEnd closing(*q);
    if (q->isEmpty())
        return;
    q->edit();
    q->fieldByName(QStringLiteral("Message")).setAsBytes(sent);
    q->fieldByName(QStringLiteral("Folder")).setAsString(QStringLiteral("Sent Items"));
    q->fieldByName(QStringLiteral("Account")).setAsString(smtpHost);
    q->fieldByName(QStringLiteral("Sent")).setAsDateTime(when);
    q->post();
}

// Tries an orderly end first, because a POP3 server carries out the session's deletions only at
// QUIT. Nothing is thrown from here, so the failure being handled is not replaced by another.
void quitAfterFailure(mailnet::Pop3Client &pop)
{
    if (!pop.isConnected())
        return;
    try {
        pop.disconnectFromServer();
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Ending the POP3 session after a failure");
        pop.abort();
    }
}

// Runs a whole fetch on a connected session. The order matters: marked deletions go first so that
// those messages are not downloaded, and the record is trimmed against the server's list before it
// is consulted.
void fetchWhole(engine::Database &db, mailnet::Pop3Client &pop, const QString &owner, const FetchHooks &hooks)
{
    FetchedRecord record(db, owner, pop.host, pop.username);
    std::set<int> deleted;
    deleteMarkedOnServer(db, pop, owner, pop.host, record, deleted);
    if (!deleted.empty() && hooks.removed)
        hooks.removed();
    const int count = pop.messageCount();
    const std::vector<QByteArray> identities = sessionIdentities(pop, count);
    record.keepOnly(identities);
    for (int n = 1; n <= count; ++n) {
        // Called for numbers that are then skipped, too, so a caller can count it against the
        // total.
        if (hooks.beforeEach)
            hooks.beforeEach();
        if (deleted.count(n))
            continue;
        const QByteArray &identity = identities[std::size_t(n - 1)];
        if (record.contains(identity)) {
            // Stored by a session whose deletions were not carried out.
            pop.deleteMessage(n);
            continue;
        }
        const std::optional<QByteArray> raw = pop.retrieve(n);
        if (!raw)
            continue;   // refused: it stays on the server
        {
            // Row and identity are committed together, and only then is the message deleted on the
            // server. A break after the commit leaves a message the next session recognises; a
            // break before it leaves one that is fetched again.
            engine::TransactionGuard transaction(db);
            storeWholeMessage(db, owner, pop.host, *raw);
            record.add(identity);
            transaction.commit();
        }
        // Stored: now it may go from the server.
        pop.deleteMessage(n);
        if (hooks.stored)
            hooks.stored(*raw);
    }
}

// Sends the given rows in order. One refused message doesn't hold up the rest, while failures
// other than a refusal end the run; rows sent by then are already filed.
void sendOutbox(engine::Database &db, mailnet::SmtpSender &smtp, const QList<int> &outbox, const QString &owner,
                const std::function<void(const mime::MailMessage &sent)> &sent)
{
    for (const int docNum : outbox) {
        const QByteArray queued = storedMessage(db, docNum);
        if (queued.isEmpty())
            continue;
        const QDateTime now = QDateTime::currentDateTime();
        // The same moment goes into the Date line and the row's Sent field, and the same text is
        // sent and filed.
        const QByteArray text = withDate(queued, now);
        mime::MailMessage message;
        message.load(text);
        QString from = message.fromAddress();
        if (from.isEmpty())
            from = owner;
        try {
            // Ahead of the handler for refusals, so that a failed login ends the run instead of
            // being repeated for each queued message.
            smtp.send(from, envelopeRecipients(message), text);
        } catch (const mailnet::MailAuthError &) {
            throw;
        } catch (const mailnet::MailReplyError &) {
            // This message was refused: it stays in the Outbox, the others go on.
            engine::logCaughtFailure(lcMessaging(), "Sending a queued message");
            continue;
        }
        fileAsSent(db, docNum, text, smtp.host, now);
        if (sent)
            sent(message);
    }
}

// Null when there is no data module or current file, or when making the logger fails. logMail
// accepts null, so callers need not test for it.
std::unique_ptr<TEventsUpDate> newActivityLogger(QObject *owner)
{
    if (!CRMDataModule || TolvaVars::CurrentFileStub.isEmpty())
        return nullptr;
    try {
        return std::make_unique<TEventsUpDate>(owner);
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Creating the activity logger");
        return nullptr;
    }
}

// A failure here is only logged: the message has been sent or received by now, and the transfer
// should go on.
void logMail(TEventsUpDate *logger, const mime::MailMessage &message, bool received)
{
    if (!logger)
        return;
    try {
        logger->LogMailMessage(activityInfo(message), received);
    } catch (...) {
        engine::logCaughtFailure(lcMessaging(), "Logging a mail activity");
    }
}

// Returns the message with its Date field replaced by one for the given moment, placed after the
// other headers. This needs headerSection to give an exact leading part of the message, ending
// before the blank line.
QByteArray withDate(const QByteArray &raw, const QDateTime &when)
{
    // RFC 2822: "Tue, 01 Dec 2026 09:30:00 +0100".
    QByteArray zone;
    {
        const int offset = when.offsetFromUtc();
        // The sign is set apart from the digits. An offset of -12600 seconds is 210 minutes, so 3
        // hours and 30 minutes, written "-0330".
        const int minutes = std::abs(offset) / 60;
        zone = (offset < 0 ? "-" : "+") + QByteArray::number(minutes / 60).rightJustified(2, '0')
               + QByteArray::number(minutes % 60).rightJustified(2, '0');
    }
    // The C locale keeps day and month names English whatever the user's language, as the mail
    // format requires.
    const QByteArray line =
        "Date: " + QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() + zone;
    const QByteArray headers = headersOf(raw);
    // The new line ends as the message's own lines do: CRLF when its headers use it or the message
    // has no line break at all, otherwise LF.
    const QByteArray eol = headers.contains("\r\n") || !raw.contains('\n') ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray rest = raw.mid(headers.size());
    // The header lines, with the Date field (and its continuation lines) left out.
    QByteArray kept;
    bool inDate = false;
    qsizetype at = 0;
    while (at < headers.size()) {
        qsizetype end = headers.indexOf('\n', at);
        end = end < 0 ? headers.size() : end + 1;
        const QByteArray l = headers.mid(at, end - at);
        at = end;
        const QByteArray name = headerName(l);
        // A continuation line has no name and so shares the fate of the field above it. For "Date:
        // x", " y" and "Subject: z" only the last is kept.
        if (!name.isEmpty())
            inDate = name == "date";
        if (!inDate)
            kept += l;
    }
    // Without this, a last header line lacking its line break would run into the Date line.
    if (!kept.isEmpty() && !kept.endsWith('\n'))
        kept += eol;
    return kept + line + eol + rest;
}

// Takes the bare addresses out of a recipient list. From "Sales, East" <s@x>, b@y, with the name
// in quotes, come s@x and b@y: the first comma is inside the quotes and doesn't split.
QStringList addressesOf(const QString &listText)
{
    // Entries are separated by commas outside quotes and angle brackets.
    QStringList entries;
    QString current;
    bool quoted = false;
    bool angle = false;
    for (const QChar c : listText) {
        if (c == u'"' && !angle)
            quoted = !quoted;
        else if (c == u'<' && !quoted)
            angle = true;
        else if (c == u'>' && !quoted)
            angle = false;
        if (c == u',' && !quoted && !angle) {
            entries << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last entry has no comma after it. For an empty text this adds one empty entry, which the
    // test for @ drops.
    entries << current;
    QStringList out;
    for (const QString &e : entries) {
        QString address = e.trimmed();
        // The last brackets count, so a bracket inside the display name doesn't mislead the
        // search. Without a pair the whole entry is taken as the address.
        const qsizetype open = address.lastIndexOf(u'<');
        const qsizetype close = address.lastIndexOf(u'>');
        if (open >= 0 && close > open)
            address = address.mid(open + 1, close - open - 1).trimmed();
        if (address.contains(u'@'))
            out << address;
    }
    return out;
}

// Collects To, Cc and Bcc, since the server delivers by this list and not by the headers. The To
// text is parsed only when the message gives no parsed addresses.
QStringList envelopeRecipients(const mime::MailMessage &m)
{
    QStringList out = m.toAddresses();
    if (out.isEmpty())
        out = addressesOf(m.toText());
    out << addressesOf(m.ccText()) << addressesOf(m.bccText());
    return mailnet::SmtpSender::envelopeOf(out);
}

MailMessageInfo activityInfo(const mime::MailMessage &m)
{
    MailMessageInfo info;
    info.sender = m.fromAddress();
    info.to = m.toAddresses();
    info.subject = m.subject();
    // A message without a valid date is logged under the current time.
    info.dateTime = m.date().isValid() ? m.date().toLocalTime() : QDateTime::currentDateTime();
    return info;
}

}
