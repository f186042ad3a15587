#pragma once
#include <QByteArray>
#include <QObject>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace engine {
class Database;
}
namespace mime {
class MailMessage;
}
namespace mailnet {
class Pop3Client;
class SmtpSender;
}
struct MailMessageInfo;
class TEventsUpDate;

// What the mail transfers (the mail window's Get Headers, Get Message,
// Delete and Send & Receive, and the background exchange) share, without a
// window: the connection rules, keeping clear of the background exchange,
// and the rows they write into MailBox.
//
// Rows are written for the logged-on user only: marked deletions, the purge
// of header-only rows and the Outbox sends touch the rows whose Owner is the
// user's address (without regard to case), and deletions on a server only
// the rows of that server. A POP3 message number is valid only in the session
// that listed it: a row's number is confirmed against the row's stored header
// section before a RETR or DELE in a later session.
namespace mailtransfer {

// The connection rules: the company mail server, when there is one, takes
// every connection, with the user's own ports and accounts.
QString pop3Host();
QString smtpHost();
void configurePop3(mailnet::Pop3Client &pop);
void configureSmtp(mailnet::SmtpSender &smtp);
// The machine counts as online with a company mail server, or when the IP
// watcher says so.
bool isOnline(bool watcherOnline);

// The alert timer, reached through a hook that the program connects at
// start-up (the background-alerts window lives in a library above this one).
struct BackgroundHooks {
    std::function<void(bool on)> setChecking;     // the alert timer on or off
};
BackgroundHooks &background();
void setChecking(bool on);

// At most one transfer works at a time, interactive or background: a
// transfer holds this for its length; a second one asks running() and stays
// away (it never waits for the first). Windows follow TransferState to keep
// their transfer commands off meanwhile.
class TransferLock
{
public:
    TransferLock();
    ~TransferLock();
    TransferLock(const TransferLock &) = delete;
    TransferLock &operator=(const TransferLock &) = delete;
    static bool running();
    // Asks the running transfer to end before its next message: the user
    // leaves the company or the program. A new transfer starts unasked.
    static void requestStop();
    static bool stopRequested();
};

class TransferState : public QObject
{
    Q_OBJECT
public:
    static TransferState &instance();
Q_SIGNALS:
    // A transfer began (true) or ended (false).
    void runningChanged(bool running);
};

// The MailBox of the start-up directory.
engine::Database &startupDatabase();

// The number message n of this session has, confirmed by its header section
// (TOP n 0) against the header section stored for it; when message n is
// another one now, the message is looked for among all of the session's
// messages. std::nullopt when it is no longer on the server.
std::optional<int> confirmNumber(mailnet::Pop3Client &pop, int n, const QByteArray &storedMessage);

// The messages of one mailbox on a server (the user's address, the host,
// the log-in) that the user is done with: each stored into MailBox, or
// deleted by the user, and to be deleted on the server. POP3 carries
// deletions out only at QUIT, so a session that breaks after a message was
// stored leaves it on the server; the next session meets it again, finds it
// here and deletes it without storing it a second time.
//
// A message is known by its identity in the session (Pop3Client::identityOf:
// its UIDL, else a digest of its header section). The record is the table
// MailFetched beside MailBox in the start-up directory, made on first use;
// MailBox itself stays as it is.
class FetchedRecord
{
public:
    FetchedRecord(engine::Database &db, const QString &owner, const QString &host, const QString &login);
    bool contains(const QByteArray &identity) const;
    // Remembers a message; inside the caller's transaction when there is
    // one, so that it is remembered exactly when its row is stored.
    void add(const QByteArray &identity);
    // Forgets the messages no longer on the server (onServer: the identity
    // of every message the server lists now), except those added by this
    // object (deleted in this session, so not listed).
    void keepOnly(const std::vector<QByteArray> &onServer);

    static inline const QString TableName = QStringLiteral("MailFetched");

private:
    engine::Database &m_db;
    QString m_owner, m_host, m_login;
    std::set<QByteArray> m_known;
    std::set<QByteArray> m_added;
};

// The identity of every message of the session, message n at n - 1: one UIDL
// when the server offers it, else the header digest of each (TOP n 0); empty
// for a message deleted earlier in the session.
std::vector<QByteArray> sessionIdentities(mailnet::Pop3Client &pop, int count);

// Server deletions of a header fetch or Send & Receive: every row of the
// owner from this server (Account, without regard to case) marked Delete
// leaves the table, its message remembered in record (both in one
// transaction), and the message is then deleted (DELE, once its number is
// confirmed); a row whose message is no longer on the server leaves it too.
// The numbers deleted in this session go into deleted.
void deleteMarkedOnServer(engine::Database &db, mailnet::Pop3Client &pop, const QString &owner,
                          const QString &account, FetchedRecord &record, std::set<int> &deleted);
// Removes the owner's header-only rows that are not marked for deletion.
void purgeHeaderOnlyRows(engine::Database &db, const QString &owner);
// Appends the header-only row of message n (its header section and the size
// the server lists for it); its DocNum.
int storeHeaderRow(engine::Database &db, const QString &owner, const QString &account, int n,
                   const QByteArray &headers, qint64 listedSize);
// Stores a message fetched whole into the Inbox: it replaces the owner's
// header-only row of the same server that holds this message's header
// section, or is appended. Its DocNum.
int storeWholeMessage(engine::Database &db, const QString &owner, const QString &account, const QByteArray &raw);

// Get Message: the header-only row DocNum now holds the whole message
// (Message, Retrrieved true, PopIndex 0; its sort keys, Size and ATI stay as
// the headers gave them). False when the row is gone.
bool completeHeaderRow(engine::Database &db, int docNum, const QByteArray &raw);
// Removes a row (gone already: nothing happens).
void deleteRow(engine::Database &db, int docNum);

// The owner's Outbox rows (DocNum), in DocNum order.
QList<int> outboxRows(engine::Database &db, const QString &owner);
// A row's stored message (empty when the row is gone).
QByteArray storedMessage(engine::Database &db, int docNum);
// Files a sent row: Message the text sent, Folder "Sent Items", Account
// the SMTP host, Sent the moment of sending.
void fileAsSent(engine::Database &db, int docNum, const QByteArray &sent, const QString &smtpHost,
                const QDateTime &when);

// Ends a session after a failure: QUIT when the line is still there (the
// session's deletions are of stored messages only), else nothing.
void quitAfterFailure(mailnet::Pop3Client &pop);

// Fetching every message of a connected session whole into the owner's
// Inbox (Account the session's host), the rules of Send & Receive: first
// the owner's rows of this server marked Delete go (deleteMarkedOnServer);
// each message is stored and remembered in one transaction, then deleted on
// the server at once; one stored by an earlier session whose deletions were
// not carried out is deleted unstored; a refused RETR leaves the message on
// the server. The session stays open; a failure is raised, with what was
// stored before it kept.
struct FetchHooks {
    std::function<void()> beforeEach;                    // before each message (the event loop may run)
    std::function<void(const QByteArray &raw)> stored;   // after each stored message
    std::function<void()> removed;                       // a marked row left the table
};
void fetchWhole(engine::Database &db, mailnet::Pop3Client &pop, const QString &owner, const FetchHooks &hooks);

// Sends the Outbox rows (DocNum) through the sender: each with its Date set
// to now, to every To, Cc and Bcc address, from its From address (else the
// owner's); once sent it is filed in Sent Items and sent(message) runs. A
// message the server refuses stays in the Outbox and the others go on; a
// refused log-in or a lost line ends the sending (raised).
void sendOutbox(engine::Database &db, mailnet::SmtpSender &smtp, const QList<int> &outbox, const QString &owner,
                const std::function<void(const mime::MailMessage &sent)> &sent);

// An activity logger while a company is open; null otherwise.
std::unique_ptr<TEventsUpDate> newActivityLogger(QObject *owner);
// Logs a mail activity (nothing without a logger); a failure is logged and
// goes no further: the mail is stored or sent whatever becomes of it.
void logMail(TEventsUpDate *logger, const mime::MailMessage &message, bool received);

// The background exchange of the alert timer's mail tick (the logged-on
// user's rows only, the rules above): the company mail server's mailbox,
// when there is a company server; the user's own POP3 server's, when it is
// another one and the machine is online (watcherOnline); then the user's
// Outbox, when the machine counts as online. Each of the three steps ends
// at its own failure (logged) and the next one runs. Stored and sent mail
// is logged as activities (loggerOwner owns the logger meanwhile). Another
// transfer running, or no mail address logged on: nothing is done (ran
// false).
struct ExchangeOutcome {
    bool ran = false;
    int newMail = 0;        // messages stored
    bool changed = false;   // a message stored or sent, or a marked row removed
    bool stopped = false;   // ended early: the user left (TransferLock::requestStop)
};
ExchangeOutcome exchangeMail(bool watcherOnline, QObject *loggerOwner = nullptr);

// The message with its Date header set to when (replaced, or added at the
// end of the header section).
QByteArray withDate(const QByteArray &raw, const QDateTime &when);
// The bare addresses of an address-list text ("Ann <a@x>, b@y").
QStringList addressesOf(const QString &listText);
// Everyone a message goes to: To, Cc and Bcc, each address once.
QStringList envelopeRecipients(const mime::MailMessage &m);
// What the activity logger reads of a message.
MailMessageInfo activityInfo(const mime::MailMessage &m);

}
