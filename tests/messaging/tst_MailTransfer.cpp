// The mail window's transfers against the real test servers (Dovecot's POP3
// and submission, relaying to the SMTP server behind it), a scripted POP3
// server for a line that drops mid-message, and the rules they keep: a
// message leaves the server only once stored, a refused send stays queued,
// another user's rows are left alone.
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "messaging/MailTransfer.h"
#include "messaging/MimeMessage.h"
#include "messaging/net/IpWatcher.h"
#include "messaging/net/Pop3Client.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/mailnet/CuttingProxy.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/mailnet/ScriptedServer.h"
#include "tests/messaging/MailTransferFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>

namespace {

// The texts status panel 1 showed, each as it was painted.
class StatusTrail : public QObject
{
public:
    explicit StatusTrail(QLabel *panel) : m_panel(panel) { panel->installEventFilter(this); }
    QStringList texts;
    // The texts shown since the last call, each once in a row.
    QStringList take()
    {
        QStringList out;
        for (const QString &t : std::exchange(texts, {}))
            if (out.isEmpty() || out.last() != t)
                out << t;
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_panel && event->type() == QEvent::Paint)
            texts << m_panel->text();
        return false;
    }

private:
    QLabel *m_panel;
};

// Whether the texts came in this order (others may come in between).
bool inOrder(const QStringList &shown, const QStringList &expected)
{
    qsizetype at = 0;
    for (const QString &t : expected) {
        at = shown.indexOf(t, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

}

class TestMailTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Every mailbox a case counts starts empty, whatever the classes
        // run before left there.
        if (MailTestServer::configured()) {
            MailTestServer::clearMailbox(Alice);
            MailTestServer::clearMailbox(Bob);
            MailTestServer::clearMailbox(QStringLiteral("carol"));
        }
    }

    // Get Headers lists each message as a header-only row; Get Message on a
    // row whose number changed on the server meanwhile fetches the right
    // message by its headers; Delete with the line open deletes on the
    // server; the server carries the deletions out at the next Get Headers.
    void headersThenMessage()
    {
        NEEDS_MAIL_SERVERS();
        const QByteArray one = mail("Carl <carl@example.com>", "alice@example.test", "one");
        const QByteArray two = mail("dana@example.com", "alice@example.test", "two", "X-Priority: 1\n");
        const QByteArray three = mail("erin@example.com", "alice@example.test", "three");
        for (const QByteArray &m : {one, two, three})
            MailTestServer::putMessage(Alice, m);
        TransferFixture fx;
        // A header-only row left from an earlier fetch, and another user's.
        StoredRow stale;
        stale.raw = mail("x@example.com", "alice@example.test", "stale");
        stale.owner = fx.user();
        stale.whole = false;
        fx.store(stale);
        StoredRow others = stale;
        others.owner = QStringLiteral("bob@example.test");
        fx.store(others);
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        StatusTrail trail(w.StatusPanel1);

        w.GetHdrsBtnClick();
        const QStringList shown = trail.take();
        QVERIFY2(inOrder(shown, {"Connecting....", "Connected", "Message 1 of 3", "Message 2 of 3", "Message 3 of 3",
                                 "Not connected"}),
                 qPrintable(shown.join(u'|')));
        QCOMPARE(w.statusText(1), QStringLiteral("Not connected"));
        QVERIFY(w.GetHdrsBtn->isEnabled());
        QList<Row> inbox = rowsIn(fx, QStringLiteral("Inbox"));
        QCOMPARE(inbox.size(), 4);   // bob's header-only row stays
        QCOMPARE(inbox[0].owner, QStringLiteral("bob@example.test"));
        pop3SizesAndNumbers(inbox.mid(1), {one, two, three});
        QCOMPARE(inbox[2].sui, QStringLiteral("two"));
        QCOMPARE(w.Mailbox->recordCount(), 3);
        QCOMPARE(w.statusText(0), QStringLiteral("3 Messages"));

        // "one" goes from the server: "three" is number 2 now.
        QVERIFY(QFile::remove(MailTestServer::messageFiles(Alice).first()));
        fx.current(QStringLiteral("three"));
        QVERIFY(w.GetBody->isEnabled());
        trail.take();
        w.GetBodyClick();
        QVERIFY(trail.take().contains(QStringLiteral("Retrieving message \"3\"")));
        QVERIFY(w.POP->isConnected());
        QVERIFY(!w.GetHdrsBtn->isEnabled());
        const Row fetched = rowsIn(fx, QStringLiteral("Inbox")).last();
        QCOMPARE(fetched.sui, QStringLiteral("three"));
        QVERIFY(fetched.whole);
        QCOMPARE(fetched.popIndex, 0);
        QCOMPARE(fetched.message, MailTestServer::crlf(three));
        QCOMPARE(fetched.size, inbox[3].size);   // the listed size stays

        fx.current(QStringLiteral("two"));
        w.DeleteBtnClick();
        QCOMPARE(rowsIn(fx, QStringLiteral("Inbox")).size(), 3);   // bob's, "one" and "three"
        // Deletions are carried out when the session ends with QUIT.
        QCOMPARE(serverSubjects(Alice).size(), 2);
        trail.take();
        w.GetHdrsBtnClick();
        const QStringList empty = trail.take();
        // (The preview may put its size text in between while the window turns.)
        QVERIFY2(inOrder(empty, {"Connecting....", "Connected", "No messages on server", "Not connected"}),
                 qPrintable(empty.join(u'|')));
        QCOMPARE(serverSubjects(Alice), QStringList());
        QCOMPARE(w.statusText(1), QStringLiteral("Not connected"));
        // With no message on the server the header-only rows stay: bob's,
        // "one" (gone from the server), and the message fetched whole.
        inbox = rowsIn(fx, QStringLiteral("Inbox"));
        QCOMPARE(inbox.size(), 3);
        QCOMPARE(inbox[1].sui, QStringLiteral("one"));
        QCOMPARE(inbox[2].sui, QStringLiteral("three"));
        QVERIFY(inbox[2].whole);
    }

    // Delete: a whole row moves to Deleted Items; a header-only row while
    // not connected is marked, and the next Get Headers deletes its message
    // on the server and drops the row.
    void deleteWhileNotConnected()
    {
        NEEDS_MAIL_SERVERS();
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "keep"));
        MailTestServer::putMessage(Alice, mail("b@example.com", "alice@example.test", "drop"));
        TransferFixture fx;
        const int whole = fx.add(mail("c@example.com", "alice@example.test", "whole"));
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        w.GetHdrsBtnClick();
        fx.current(QStringLiteral("drop"));
        w.DeleteBtnClick();
        const QList<Row> marked = rowsIn(fx, QStringLiteral("Inbox"));
        QCOMPARE(marked.size(), 3);
        QVERIFY(marked.last().marked);
        QCOMPARE(serverSubjects(Alice).size(), 2);
        fx.current(QStringLiteral("whole"));
        w.DeleteBtnClick();
        QCOMPARE(rowsIn(fx, QStringLiteral("Deleted Items")).first().docNum, whole);

        w.GetHdrsBtnClick();
        QCOMPARE(serverSubjects(Alice), QStringList{QStringLiteral("keep")});
        const QList<Row> inbox = rowsIn(fx, QStringLiteral("Inbox"));
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox[0].sui, QStringLiteral("keep"));
        QVERIFY(!inbox[0].whole);
    }

    void sendAndReceive_data() { CompanyTestDb::addBackendRows(); }
    // Send & Receive sends the user's Outbox (not another user's) through
    // SMTP to every To, Cc and Bcc recipient, files each in Sent Items and
    // logs it; the message comes back through POP3 into the Inbox whole,
    // logged as received, and leaves the server.
    void sendAndReceive()
    {
        NEEDS_MAIL_SERVERS();
        CONTACTS_FIXTURE(company);
        CRMDATA_GUARD(ContactsTest::addContact(*company, QStringLiteral("Alice"), QStringLiteral("Ames"),
                                               QStringLiteral("Ames Ltd"), QStringLiteral("alice@example.test")));
        TolvaVars::CurrentFileStub = QStringLiteral("CRMData1");
        TransferFixture fx;
        const QByteArray queued = mail("Alice <alice@example.test>", "Alice Ames <alice@example.test>", "round trip",
                                       "Cc: bob@example.test\nBcc: carol@example.test\n");
        const int mine = fx.add(queued, QStringLiteral("Outbox"));
        StoredRow bobs;
        bobs.raw = mail("bob@example.test", "dave@example.test", "not alice's");
        bobs.owner = QStringLiteral("bob@example.test");
        bobs.folder = QStringLiteral("Outbox");
        const int others = fx.store(bobs);
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Outbox"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        w.SpeedButton9Click();
        const QList<Row> sent = rowsIn(fx, QStringLiteral("Sent Items"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].docNum, mine);
        QCOMPARE(sent[0].account, MailTestServer::host());
        QVERIFY(sent[0].sent >= before);
        const mime::HeaderFields headers = mime::readHeaderFields(sent[0].message);
        QVERIFY(headers.date.isValid());
        QVERIFY(headers.date >= before.toUTC().addSecs(-1));
        QCOMPARE(rowsIn(fx, QStringLiteral("Outbox")).first().docNum, others);
        QVERIFY(w.Mailbox->isEmpty());
        QCOMPARE(ContactsTest::rowCount(*company, ContactsTest::Events), 1);

        // Delivered to every recipient; the Bcc is not in what they got.
        QTRY_COMPARE_WITH_TIMEOUT(serverSubjects(Alice).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(serverSubjects(Bob).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(serverSubjects(QStringLiteral("carol")).size(), 1, 20000);
        QVERIFY(!MailTestServer::readFile(MailTestServer::messageFiles(Alice).first()).contains("carol@"));
        MailTestServer::clearMailbox(QStringLiteral("carol"));

        fx.select(QStringLiteral("Inbox"));
        w.SpeedButton9Click();
        const QList<Row> inbox = rowsIn(fx, QStringLiteral("Inbox"));
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox[0].sui, QStringLiteral("round trip"));
        QVERIFY(inbox[0].whole);
        QCOMPARE(inbox[0].owner, fx.user());
        QCOMPARE(inbox[0].popIndex, 0);
        QCOMPARE(inbox[0].size, inbox[0].message.size());
        QVERIFY(inbox[0].message.contains("Body of round trip"));
        QCOMPARE(serverSubjects(Alice), QStringList());
        QCOMPARE(ContactsTest::rowCount(*company, ContactsTest::Events), 2);
        QCOMPARE(w.Mailbox->recordCount(), 1);
        QCOMPARE(w.statusText(1), mailbox::sizeText(inbox[0].size));
        QVERIFY(w.GetHdrsBtn->isEnabled());
    }

    // A message fetched whole replaces the user's header-only row of the
    // same message; other rows stay.
    void wholeReplacesHeaderRow()
    {
        NEEDS_MAIL_SERVERS();
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "first"));
        MailTestServer::putMessage(Alice, mail("b@example.com", "alice@example.test", "second"));
        TransferFixture fx;
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        w.GetHdrsBtnClick();
        const QList<Row> headers = rowsIn(fx, QStringLiteral("Inbox"));
        QCOMPARE(headers.size(), 2);
        w.SpeedButton9Click();
        const QList<Row> inbox = rowsIn(fx, QStringLiteral("Inbox"));
        QCOMPARE(inbox.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(inbox[i].docNum, headers[i].docNum);
            QVERIFY(inbox[i].whole);
            QVERIFY(inbox[i].message.contains("Body of"));
        }
    }

    // Failures: a refused log-in or an unreachable server shows the
    // connection message and changes nothing; a send refused by the server
    // leaves the message in the Outbox.
    void failures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("wrong POP3 password, Get Headers") << "pop password";
        QTest::newRow("no POP3 server, Get Headers") << "pop port";
        QTest::newRow("wrong SMTP password, Send & Receive") << "smtp password";
        QTest::newRow("no SMTP server, Send & Receive") << "smtp port";
    }
    void failures()
    {
        NEEDS_MAIL_SERVERS();
        QFETCH(QString, what);
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "waiting"));
        TransferFixture fx;
        const int queued = fx.add(mail("alice@example.test", "bob@example.test", "queued"), QStringLiteral("Outbox"));
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const int deadPort = closed.serverPort();
        closed.close();
        if (what == QLatin1String("pop password"))
            TolvaVars::UserPOPPassword = QStringLiteral("wrong");
        else if (what == QLatin1String("pop port"))
            TolvaVars::UserPOPPort = deadPort;
        else if (what == QLatin1String("smtp password"))
            TolvaVars::UserSMTPPassword = QStringLiteral("wrong");
        else
            TolvaVars::UserSMTPPort = deadPort;
        const bool pop = what.startsWith(QLatin1String("pop"));
        QList<bool> checking;
        mailtransfer::background().setChecking = [&checking](bool on) { checking << on; };
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(ConnectionFailed).buttons(mbOK);
            if (pop)
                w.GetHdrsBtnClick();
            else
                w.SpeedButton9Click();
        }
        QCOMPARE(checking.last(), true);
        QVERIFY(w.GetHdrsBtn->isEnabled());
        QVERIFY(!w.transferActive());
        QCOMPARE(rowsIn(fx, QStringLiteral("Outbox")).first().docNum, queued);
        QVERIFY(rowsIn(fx, QStringLiteral("Sent Items")).isEmpty());
        if (pop) {
            QCOMPARE(w.statusText(1), QStringLiteral("Not connected"));
            QVERIFY(rowsIn(fx, QStringLiteral("Inbox")).isEmpty());
            QCOMPARE(serverSubjects(Alice), QStringList{QStringLiteral("waiting")});
        } else {
            // The receive phase worked: the message is stored and gone.
            QCOMPARE(rowsIn(fx, QStringLiteral("Inbox")).size(), 1);
            QCOMPARE(serverSubjects(Alice), QStringList());
        }
    }

    // Offline without a company server: No ends the command; Yes lets Get
    // Headers connect but Send & Receive transfers nothing. With a company
    // server nothing is asked and every connection goes there.
    void offline()
    {
        NEEDS_MAIL_SERVERS();
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "waiting"));
        TransferFixture fx;
        fx.add(mail("alice@example.test", "bob@example.test", "queued"), QStringLiteral("Outbox"));
        QList<bool> checking;
        mailtransfer::background().setChecking = [&checking](bool on) { checking << on; };
        TMainMailForm &w = fx.openOnline(false);
        fx.select(QStringLiteral("Inbox"));
        const QString question = QStringLiteral("You are currently working offline.\r\nDo you want to go online now?");
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(question).buttons(mbYesNo);
            dialogs.message(mtConfirmation, mrNo).text(question);
            w.GetHdrsBtnClick();
            w.SpeedButton9Click();
        }
        QCOMPARE(w.statusText(1), QStringLiteral("Not connected"));
        QCOMPARE(checking, (QList<bool>{false, true}));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(question);
            w.SpeedButton9Click();
        }
        QCOMPARE(rowsIn(fx, QStringLiteral("Outbox")).size(), 1);
        QVERIFY(rowsIn(fx, QStringLiteral("Inbox")).isEmpty());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(question);
            w.GetHdrsBtnClick();
        }
        QCOMPARE(rowsIn(fx, QStringLiteral("Inbox")).size(), 1);

        // The company server: no question; the user's own hosts are not used.
        TolvaVars::CompanyMailServer = MailTestServer::host();
        TolvaVars::UserPOPServer = TolvaVars::UserSMTPServer = QStringLiteral("nowhere.invalid");
        w.SpeedButton9Click();
        QVERIFY(rowsIn(fx, QStringLiteral("Outbox")).isEmpty());
        QCOMPARE(rowsIn(fx, QStringLiteral("Sent Items")).first().account, MailTestServer::host());
        QCOMPARE(rowsIn(fx, QStringLiteral("Inbox")).size(), 1);
        QVERIFY(rowsIn(fx, QStringLiteral("Inbox")).first().whole);
    }

    // While another transfer runs (the background exchange), the window's
    // transfer commands are off and do nothing when run; they come back
    // when it ends, and the alert timer is left alone meanwhile.
    void offWhileAnotherTransferRuns()
    {
        NEEDS_MAIL_SERVERS();
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "waiting"));
        TransferFixture fx;
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        QList<bool> checking;
        mailtransfer::background().setChecking = [&checking](bool on) { checking << on; };
        const QList<QToolButton *> commands{w.GetHdrsBtn, w.SpeedButton9};
        {
            const mailtransfer::TransferLock other;
            for (QToolButton *b : commands)
                QVERIFY(!b->isEnabled());
            w.GetHdrsBtnClick();
            w.SpeedButton9Click();
            QVERIFY(checking.isEmpty());
            QVERIFY(rowsIn(fx, QStringLiteral("Inbox")).isEmpty());
            QCOMPARE(serverSubjects(Alice), QStringList{"waiting"});
        }
        for (QToolButton *b : commands)
            QVERIFY(b->isEnabled());
        w.GetHdrsBtnClick();
        QCOMPARE(checking, (QList<bool>{false, true}));
        QCOMPARE(rowsIn(fx, QStringLiteral("Inbox")).size(), 1);
        QVERIFY(!rowsIn(fx, QStringLiteral("Inbox")).first().whole);
    }

    // A line that drops in the middle of a message: the messages stored
    // before it are kept, the one cut short is not stored, and nothing was
    // deleted on the server (no QUIT: the session's deletions are void).
    void lineDropsMidMessage()
    {
        const QByteArray first = mail("a@example.com", "alice@example.test", "first");
        QByteArray lines;
        for (const QByteArray &line : first.chopped(1).split('\n'))
            lines += "S: " + line + "\n";
        ScriptedServer server("S: +OK ready\n"
                              "C: CAPA\nS: +OK\nS: USER\nS: UIDL\nS: TOP\nS: .\n"
                              "C: USER alice\nS: +OK\nC: PASS pw\nS: +OK\n"
                              "C: STAT\nS: +OK 2 400\n"
                              "C: UIDL\nS: +OK\nS: 1 u-first\nS: 2 u-cut\nS: .\n"
                              "C: RETR 1\nS: +OK\n" + lines + "S: .\n"
                              "C: DELE 1\nS: +OK\n"
                              "C: RETR 2\nS: +OK\nS: From: b@example.com\nS~ Subject: cut\nX\n");
        TransferFixture fx;
        TolvaVars::UserPOPServer = QStringLiteral("127.0.0.1");
        TolvaVars::UserPOPPort = server.port();
        TolvaVars::UserPOPPassword = QStringLiteral("pw");
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(ConnectionFailed);
            w.SpeedButton9Click();
        }
        QCOMPARE(server.faults(), QStringList());
        const QList<Row> inbox = rowsIn(fx, QStringLiteral("Inbox"));
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox[0].sui, QStringLiteral("first"));
        QCOMPARE(inbox[0].message, MailTestServer::crlf(first));
    }

    // A line that drops after a message's data, before the server said it
    // took it: that message stays queued; the one sent before it is filed
    // as sent and not queued again. (The POP3 server is away too: the send
    // phase runs all the same, and one message tells of the failure.)
    void lineDropsDuringSend()
    {
        const QByteArray envelope = "C: MAIL FROM:<alice@example.test>\nS: 250 ok\nC: RCPT TO:<bob@example.test>\nS: 250 ok\n";
        ScriptedServer server("S: 220 scripted ESMTP\nC* EHLO \nS: 250 scripted\n" + envelope
                              + "C: DATA\nS: 354 go\nC...\nS: 250 queued\n" + envelope + "C: DATA\nS: 354 go\nC...\nX\n");
        TransferFixture fx;
        const int sentFirst = fx.add(mail("alice@example.test", "bob@example.test", "goes"), QStringLiteral("Outbox"));
        const int stays = fx.add(mail("alice@example.test", "bob@example.test", "stays"), QStringLiteral("Outbox"));
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        TolvaVars::UserPOPServer = QStringLiteral("127.0.0.1");
        TolvaVars::UserPOPPort = closed.serverPort();
        closed.close();
        TolvaVars::UserSMTPServer = QStringLiteral("127.0.0.1");
        TolvaVars::UserSMTPPort = server.port();
        TolvaVars::UserSMTPAuth = false;
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Outbox"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(ConnectionFailed);
            w.SpeedButton9Click();
        }
        QCOMPARE(server.faults(), QStringList());
        QCOMPARE(rowsIn(fx, QStringLiteral("Sent Items")).first().docNum, sentFirst);
        QCOMPARE(rowsIn(fx, QStringLiteral("Outbox")).size(), 1);
        QCOMPARE(rowsIn(fx, QStringLiteral("Outbox")).first().docNum, stays);
        QCOMPARE(w.Mailbox->recordCount(), 1);
    }

    // Send & Receive with the line cut at each step of its session, then a
    // clean retry: every message ends up stored once, none is lost, none is
    // left on the server. A message stored by a session whose deletions the
    // server never carried out is met again and deleted unstored. Only a
    // lost reply to QUIT is not a failure to report.
    void sendAndReceiveCut_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("verb");
        const QList<QByteArray> session{"CAPA", "USER", "PASS", "STAT", "UIDL", "RETR 1", "DELE 1",
                                        "RETR 2", "DELE 2", "RETR 3", "DELE 3", "QUIT"};
        for (int k = 1; k <= int(session.size()); ++k)
            QTest::addRow("reply to %s lost", session[k - 1].constData())
                << int(CuttingProxy::Cut::LoseReply) << k << session[k - 1];
        for (const int k : {4, 5, 8})
            QTest::addRow("reply to %s cut half-way", session[k - 1].constData())
                << int(CuttingProxy::Cut::HalfReply) << k << session[k - 1];
        for (const int k : {9, 12})
            QTest::addRow("%s never reaches the server", session[k - 1].constData())
                << int(CuttingProxy::Cut::BeforeCommand) << k << session[k - 1];
    }
    void sendAndReceiveCut()
    {
        NEEDS_MAIL_SERVERS();
        QFETCH(int, cut);
        QFETCH(int, command);
        QFETCH(QByteArray, verb);
        const QStringList subjects{"m1", "m2", "m3"};
        for (const QString &subject : subjects)
            MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", subject.toLatin1()));
        TransferFixture fx;
        CuttingProxy proxy(MailTestServer::pop3Port(), CuttingProxy::Cut(cut), command);
        TolvaVars::UserPOPPort = proxy.port();
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        {
            ScriptedDialogs dialogs;
            if (verb != "QUIT")
                dialogs.message(mtError, mrOk).text(ConnectionFailed);
            w.SpeedButton9Click();
        }
        QVERIFY(proxy.cut());
        QVERIFY2(proxy.commands().value(command - 1).startsWith(verb), proxy.commands().join(' ').constData());
        QVERIFY(!w.transferActive());
        QVERIFY(w.GetHdrsBtn->isEnabled());
        QVERIFY(noneTwice(inboxSubjects(fx)));

        TolvaVars::UserPOPPort = MailTestServer::pop3Port();
        w.SpeedButton9Click();
        QCOMPARE(inboxSubjects(fx), subjects);
        for (const Row &r : rowsIn(fx, QStringLiteral("Inbox")))
            QVERIFY(r.whole);
        QCOMPARE(serverSubjects(Alice), QStringList());
    }

    // Get Message on the window's open session, the line cut at each of its
    // steps, or the QUIT that ends the session later losing its reply; then
    // a clean Send & Receive: each message stored once, whole, and gone from
    // the server.
    void getMessageCut_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("verb");
        // Confirmed by its headers and known by its UIDL before RETR; the
        // QUIT comes from the next command.
        const QList<QByteArray> session{"CAPA", "USER", "PASS", "TOP 2 0", "UIDL 2", "RETR 2", "DELE 2", "QUIT"};
        for (int k = 1; k <= int(session.size()); ++k)
            QTest::addRow("reply to %s lost", session[k - 1].constData())
                << int(CuttingProxy::Cut::LoseReply) << k << session[k - 1];
        QTest::addRow("reply to RETR 2 cut half-way") << int(CuttingProxy::Cut::HalfReply) << 6 << QByteArray("RETR 2");
        QTest::addRow("DELE 2 never reaches the server")
            << int(CuttingProxy::Cut::BeforeCommand) << 7 << QByteArray("DELE 2");
    }
    void getMessageCut()
    {
        NEEDS_MAIL_SERVERS();
        QFETCH(int, cut);
        QFETCH(int, command);
        QFETCH(QByteArray, verb);
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "one"));
        MailTestServer::putMessage(Alice, mail("b@example.com", "alice@example.test", "two"));
        TransferFixture fx;
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        w.GetHdrsBtnClick();
        QCOMPARE(inboxSubjects(fx), (QStringList{"one", "two"}));

        CuttingProxy proxy(MailTestServer::pop3Port(), CuttingProxy::Cut(cut), command);
        TolvaVars::UserPOPPort = proxy.port();
        fx.current(QStringLiteral("two"));
        {
            ScriptedDialogs dialogs;
            if (verb != "QUIT")
                dialogs.message(mtError, mrOk).text(ConnectionFailed);
            w.GetBodyClick();
        }
        QCOMPARE(proxy.cut(), verb != "QUIT");
        QVERIFY(noneTwice(inboxSubjects(fx)));

        TolvaVars::UserPOPPort = MailTestServer::pop3Port();
        w.SpeedButton9Click();   // ends the window's session with QUIT first
        QVERIFY(proxy.cut());
        QVERIFY2(proxy.commands().value(command - 1).startsWith(verb), proxy.commands().join(' ').constData());
        QCOMPARE(inboxSubjects(fx), (QStringList{"one", "two"}));
        for (const Row &r : rowsIn(fx, QStringLiteral("Inbox")))
            QVERIFY(r.whole);
        QCOMPARE(serverSubjects(Alice), QStringList());
        // A later fetch finds nothing to store again.
        w.GetHdrsBtnClick();
        QCOMPARE(inboxSubjects(fx), (QStringList{"one", "two"}));
    }

    // Text helpers of sending: the Date put into a queued message, and the
    // addresses of a list's text.
    void sendingHelpers()
    {
        const QDateTime when(QDate(2026, 12, 1), QTime(9, 30, 5), QTimeZone(3600));
        const QByteArray dated = mailtransfer::withDate(
            "From: a@x\r\nDate: Mon, 1 Jan 2001 00:00:00\r\n +0000\r\nSubject: s\r\n\r\nDate: in the body\r\n", when);
        QCOMPARE(dated, QByteArray("From: a@x\r\nSubject: s\r\nDate: Tue, 01 Dec 2026 09:30:05 +0100\r\n\r\n"
                                   "Date: in the body\r\n"));
        QCOMPARE(mailtransfer::withDate("Subject: none\n\nbody\n", when),
                 QByteArray("Subject: none\nDate: Tue, 01 Dec 2026 09:30:05 +0100\n\nbody\n"));
        QCOMPARE(mailtransfer::addressesOf(QStringLiteral("\"Lee, Ann\" <ann@x.com>, bob@y.org,  <c@z.net>, nobody")),
                 (QStringList{"ann@x.com", "bob@y.org", "c@z.net"}));
    }

private:
    // The header-only rows of a fetch: numbered from 1, the size the
    // server lists, only the header section stored, from this server.
    void pop3SizesAndNumbers(const QList<Row> &rows, const QList<QByteArray> &messages)
    {
        QCOMPARE(rows.size(), messages.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QByteArray crlf = MailTestServer::crlf(messages[i]);
            QVERIFY(!rows[i].whole);
            QCOMPARE(rows[i].popIndex, i + 1);
            QCOMPARE(rows[i].size, crlf.size());
            QCOMPARE(rows[i].message, mime::headerSection(crlf));
            QCOMPARE(rows[i].account, MailTestServer::host());
            QCOMPARE(rows[i].owner, MailTestServer::address(Alice));
            QVERIFY(!rows[i].read);
        }
    }
};

VANTORELL_TEST(TestMailTransfer)
#include "tst_MailTransfer.moc"
