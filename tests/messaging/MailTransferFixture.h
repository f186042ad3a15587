/*
 * Runs alice's mail window against the test mail servers and reads back what is then in the
 * mailbox and on the server. TransferFixture fills the global mail settings before a window
 * exists, and openOnline() opens the window with a made-up network address. The row helpers read
 * the table through an engine::Table of their own, so they do not depend on the folder or row the
 * window shows. NEEDS_MAIL_SERVERS belongs at the top of a test, before the fixture asks for hosts
 * and ports.
 */
#pragma once
// The mail transfers' tests against the test mail servers: messages, the
// rows of the mailbox, and alice's mail settings pointing at the servers.
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "messaging/MailTransfer.h"
#include "messaging/MimeMessage.h"
#include "messaging/net/IpWatcher.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/messaging/MailWindowFixture.h"

#include <QSet>

namespace {

const QString Alice = QStringLiteral("alice");
const QString Bob = QStringLiteral("bob");
const QString ConnectionFailed = QStringLiteral(
    "Unable to connect to the Mail Server!\r\nPlease check your settings or contact your system administrator to "
    "resolve the problem.");

QByteArray mail(const QByteArray &from, const QByteArray &to, const QByteArray &subject, const QByteArray &extra = {})
{
    // The Message-ID is the subject in hex, so "Hi" gives 4869 and equal subjects give equal IDs.
    // A non-empty extra must end with its own newline, or the blank line that ends the headers is
    // lost.
    return "From: " + from + "\nTo: " + to + "\nSubject: " + subject + "\nDate: Tue, 01 Dec 2026 09:30:00 +0000\n"
           + "Message-ID: <" + subject.toHex() + "@example.test>\n" + extra + "\nBody of " + subject + "\n";
}

struct Row {
    int docNum = 0;
    QString folder, owner, account;
    bool whole = false, marked = false, read = false;
    int popIndex = 0;
    qint64 size = 0;
    QByteArray message;
    QDateTime sent;
    QString sui;
};

// Every row of the mailbox, in DocNum order.
QList<Row> allRows(MailBoxFixture &fx)
{
    QList<Row> out;
    engine::Table t(fx.db(), mailbox::TableName);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        const auto f = [&t](const char *name) -> engine::Field & { return t.fieldByName(QString::fromLatin1(name)); };
        // The values are matched to Row's members by position, so a member added or moved there
        // must be added or moved here too.
        out << Row{f("DocNum").asInteger(), f("Folder").asString(), f("Owner").asString(), f("Account").asString(),
                   f("Retrrieved").asBoolean(), f("Delete").asBoolean(), f("Read").asBoolean(),
                   f("PopIndex").asInteger(), f("Size").asLargeInt(), f("Message").asBytes(),
                   f("Sent").asDateTime(), f("SUI").asString()};
    }
    t.close();
    return out;
}

QList<Row> rowsIn(MailBoxFixture &fx, const QString &folder)
{
    QList<Row> out;
    for (const Row &r : allRows(fx))
        if (r.folder == folder)
            out << r;
    return out;
}

// The subjects of a user's messages on the server, in their order.
QStringList serverSubjects(const QString &user)
{
    QStringList out;
    // Only the headers are parsed; a subject on the server twice is listed twice.
    for (const QString &f : MailTestServer::messageFiles(user))
        out << mime::readHeaderFields(MailTestServer::readFile(f)).subject;
    return out;
}

// The mail window of alice, with her mail settings pointing at the test
// servers (her own ones, no company server) and the machine online.
class TransferFixture : public MailWindowFixture
{
public:
    TransferFixture() : MailWindowFixture(MailTestServer::address(Alice))
    {
        TolvaVars::UserPOPServer = MailTestServer::host();
        TolvaVars::UserPOPPort = MailTestServer::pop3Port();
        TolvaVars::UserPOPUserName = Alice;
        TolvaVars::UserPOPPassword = MailTestServer::password();
        TolvaVars::UserSMTPServer = MailTestServer::host();
        TolvaVars::UserSMTPPort = MailTestServer::submissionPort();
        TolvaVars::UserSMTPUserName = Alice;
        TolvaVars::UserSMTPPassword = MailTestServer::password();
        TolvaVars::UserSMTPAuth = true;
        TolvaVars::CompanyMailServer.clear();
        // This state outlives a fixture, so it is reset here and in the destructor to keep one
        // test's exchange out of the next.
        mailtransfer::background() = {};
    }
    // Runs before the base destructors, so a window still open is destroyed with these settings
    // already blank.
    ~TransferFixture()
    {
        for (QString *s : {&TolvaVars::UserPOPServer, &TolvaVars::UserPOPUserName, &TolvaVars::UserPOPPassword,
                           &TolvaVars::UserSMTPServer, &TolvaVars::UserSMTPUserName, &TolvaVars::UserSMTPPassword,
                           &TolvaVars::CompanyMailServer})
            s->clear();
        TolvaVars::UserPOPPort = TolvaVars::UserSMTPPort = 0;
        TolvaVars::UserSMTPAuth = false;
        mailtransfer::background() = {};
    }

    TMainMailForm &openOnline(bool online = true)
    {
        TMainMailForm &w = open();
        w.IdIPWatch1->setActive(false);
        w.IdIPWatch1->historyEnabled = false;
        // The lambda outlives this call, so it holds online by value. A loopback address stands
        // for a machine that is offline.
        w.IdIPWatch1->addressSource = [online] {
            return online ? QStringLiteral("192.0.2.10") : QStringLiteral("127.0.0.1");
        };
        // Makes the watcher take up the new address now, before the test goes on.
        w.IdIPWatch1->check();
        return w;
    }
    // Makes the row with this subject the grid's current one.
    void current(const QString &subject)
    {
        // Moves the window's own table, so the window must be open and the row's folder selected.
        // QFAIL returns from this method only; the calling test is marked failed but runs on.
        engine::Table &m = *window->Mailbox;
        for (m.first(); !m.eof(); m.next())
            if (m.fieldByName(QStringLiteral("SUI")).asString() == subject)
                return;
        QFAIL(qPrintable(QStringLiteral("no row %1 shown").arg(subject)));
    }
};

// A macro because QSKIP returns from the function it stands in: inside a helper it would leave
// just the helper, and the test would continue.
#define NEEDS_MAIL_SERVERS()                                                                     \
    if (!MailTestServer::configured())                                                           \
        QSKIP(qPrintable(MailTestServer::skipReason()));

// The subjects of the Inbox rows, sorted.
inline QStringList inboxSubjects(MailBoxFixture &fx)
{
    QStringList out;
    for (const Row &r : rowsIn(fx, QStringLiteral("Inbox")))
        out << r.sui;
    // Sorted so that a comparison does not depend on the order in which messages were stored.
    out.sort();
    return out;
}
inline bool noneTwice(const QStringList &subjects)
{
    // The set drops repeats: a, b, a leaves 2 of 3 and gives false. An empty list gives true.
    return QSet<QString>(subjects.begin(), subjects.end()).size() == subjects.size();
}


}
