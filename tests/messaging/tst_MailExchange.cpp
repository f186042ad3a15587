// The alert timer's mail tick against the real test servers (Dovecot's POP3
// and submission), scripted servers for the replies Dovecot does not give,
// and another user's program exchanging at the same moment: mail is stored
// once, for its owner only, a message leaves the server only once stored,
// a failing exchange never leaves the timer off.
#include "core/DesktopAlert.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertWindow.h"
#include "planner/BackgroundAlerts.h"
#include "platform/ErrorReporter.h"
#include "tests/alerts/AlertTestSupport.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/mailnet/CuttingProxy.h"
#include "tests/mailnet/ScriptedServer.h"
#include "tests/messaging/MailTransferFixture.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <algorithm>
#include <optional>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>

namespace {

// Alice's mail settings (TransferFixture) with the background-alerts window
// whose tick exchanges mail, its IP watcher online or not.
class ExchangeFixture : public TransferFixture
{
public:
    explicit ExchangeFixture(bool online = true)
    {
        alerts.IdIPWatch1->setActive(false);
        alerts.IdIPWatch1->historyEnabled = false;
        setOnline(online);
        alerts.SetChecking(true);
    }
    void setOnline(bool online)
    {
        alerts.IdIPWatch1->addressSource = [online] {
            return online ? QStringLiteral("192.0.2.10") : QStringLiteral("127.0.0.1");
        };
        alerts.IdIPWatch1->check();
    }
    // One tick of the alert timer at its mail step.
    void tick()
    {
        alerts.Timer1->setInterval(TBackgroundAlerts::MailExchangeInterval);
        alerts.Timer1Timer();
    }
    QList<TJvDesktopAlert *> mailAlerts() const
    {
        QList<TJvDesktopAlert *> out;
        for (TJvDesktopAlert *a : alerts.OpenAlerts())
            if (a->Tag == TBackgroundAlerts::NewMailTag)
                out << a;
        return out;
    }
    // After every tick: the exchange is over and the timer runs on.
    void checkTimerRunsOn()
    {
        QVERIFY(!alerts.MailBusy);
        QVERIFY(alerts.Timer1->isActive());
        QCOMPARE(alerts.Timer1->interval(), TBackgroundAlerts::AfterMailInterval);
        QVERIFY(!mailtransfer::TransferLock::running());
    }

    TBackgroundAlerts alerts;
};

QStringList subjectsOf(const QList<Row> &rows, const QString &owner)
{
    QStringList out;
    for (const Row &r : rows)
        if (r.owner == owner && r.folder == QLatin1String("Inbox"))
            out << r.sui;
    out.sort();
    return out;
}

QStringList numbered(const QString &stem, int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("%1 %2").arg(stem).arg(i, 2, 10, QLatin1Char('0'));
    out.sort();
    return out;
}

QByteArray scriptedLines(const QByteArray &message)
{
    QByteArray lines;
    for (const QByteArray &line : message.chopped(1).split('\n'))
        lines += "S: " + line + "\n";
    return lines + "S: .\n";
}

}

class TestMailExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (MailTestServer::configured())
            for (const QString &user : {Alice, Bob, QStringLiteral("carol")})
                MailTestServer::clearMailbox(user);
    }

    void twoUsersAtOnce_data() { CompanyTestDb::addBackendRows(); }
    // Alice's tick and Bob's program fetch from the same server into the
    // same mailbox at the same moment: each stores all of their own mail
    // once, nothing of the other's, and leaves another user's row marked
    // for deletion alone; Alice's mail is logged and announced.
    void twoUsersAtOnce()
    {
        NEEDS_MAIL_SERVERS();
        CONTACTS_FIXTURE(company);
        CRMDATA_GUARD(ContactsTest::addContact(*company, QStringLiteral("Ann"), QStringLiteral("Sender"),
                                               QStringLiteral("Sender Ltd"), QStringLiteral("a@example.com")));
        TolvaVars::CurrentFileStub = QStringLiteral("CRMData1");
        const int count = 12;
        for (const QString &s : numbered(QStringLiteral("alice"), count))
            MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", s.toLatin1()));
        for (const QString &s : numbered(QStringLiteral("bob"), count))
            MailTestServer::putMessage(Bob, mail("b@example.com", "bob@example.test", s.toLatin1()));
        ExchangeFixture fx;
        StoredRow carols;
        carols.raw = mail("c@example.com", "carol@example.test", "carol's");
        carols.owner = MailTestServer::address(QStringLiteral("carol"));
        carols.account = MailTestServer::host();
        carols.whole = false;
        carols.markedDelete = true;
        const int carolRow = fx.store(carols);

        QProcess bob;
        bob.start(QStringLiteral(VANTORELL_MAIL_EXCHANGE_USER),
                  {fx.dir(), MailTestServer::address(Bob), MailTestServer::host(),
                   QString::number(MailTestServer::pop3Port()), Bob, MailTestServer::password()});
        QVERIFY(bob.waitForStarted());
        fx.tick();
        QTRY_VERIFY2_WITH_TIMEOUT(bob.state() == QProcess::NotRunning, bob.readAllStandardError().constData(), 120000);
        QCOMPARE(bob.exitCode(), 0);
        QCOMPARE(bob.readAllStandardOutput().trimmed(), QByteArray::number(count));

        const QList<Row> rows = allRows(fx);
        QCOMPARE(subjectsOf(rows, MailTestServer::address(Alice)), numbered(QStringLiteral("alice"), count));
        QCOMPARE(subjectsOf(rows, MailTestServer::address(Bob)), numbered(QStringLiteral("bob"), count));
        QCOMPARE(rows.size(), 2 * count + 1);
        QVERIFY(std::any_of(rows.begin(), rows.end(), [&](const Row &r) { return r.docNum == carolRow && r.marked; }));
        for (const Row &r : rows) {
            if (r.docNum == carolRow)
                continue;
            QVERIFY(r.whole);
            QCOMPARE(r.account, MailTestServer::host());
            QVERIFY(r.message.contains("Body of " + r.sui.toLatin1()));
        }
        QCOMPARE(serverSubjects(Alice), QStringList());
        QCOMPARE(serverSubjects(Bob), QStringList());
        QCOMPARE(ContactsTest::rowCount(*company, ContactsTest::Events), count);
        QCOMPARE(fx.mailAlerts().size(), 1);
        QCOMPARE(fx.mailAlerts().first()->MessageText(),
                 QStringLiteral("\r\nYou have 12 new email messages in your Inbox"));
        fx.checkTimerRunsOn();
        TolvaVars::CurrentFileStub.clear();
    }

    // The open mail window shows the new mail; its transfer commands are off
    // while the exchange runs and do nothing; a second exchange while the
    // alert is up plays the sound only; Read runs the E-mail command and
    // closes the alert.
    void alertAndMailWindow()
    {
        NEEDS_MAIL_SERVERS();
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "first"));
        ExchangeFixture fx;
        TMainMailForm &w = fx.openOnline();
        fx.select(QStringLiteral("Inbox"));
        QVERIFY(w.Mailbox->isEmpty());
        QList<bool> commandsDuring;
        QTimer::singleShot(0, &w, [&] {
            commandsDuring << w.GetHdrsBtn->isEnabled() << w.SpeedButton9->isEnabled();
            w.GetHdrsBtnClick();
            commandsDuring << w.transferActive();
        });
        fx.tick();
        QCOMPARE(commandsDuring, (QList<bool>{false, false, false}));
        QVERIFY(w.GetHdrsBtn->isEnabled());
        QVERIFY(w.SpeedButton9->isEnabled());
        QCOMPARE(w.Mailbox->recordCount(), 1);
        QCOMPARE(w.Mailbox->fieldByName(QStringLiteral("SUI")).asString(), QStringLiteral("first"));
        QCOMPARE(fx.mailAlerts().size(), 1);
        TJvDesktopAlert *alert = fx.mailAlerts().first();
        QCOMPARE(alert->HeaderText, QStringLiteral("You've got mail!"));
        const QString one = QStringLiteral("\r\nYou have have 1 new email message in your Inbox");
        QCOMPARE(alert->MessageText(), one);
        fx.checkTimerRunsOn();

        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "second"));
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "third"));
        fx.tick();
        QCOMPARE(w.Mailbox->recordCount(), 3);
        QCOMPARE(fx.mailAlerts(), QList<TJvDesktopAlert *>{alert});
        QCOMPARE(alert->MessageText(), one);

        int readRuns = 0;
        fx.alerts.OnReadMail = [&] { ++readRuns; };
        AlertTest::openFully(*alert);
        QTest::mouseClick(alert->UserButtons().first(), Qt::LeftButton);
        QCOMPARE(readRuns, 1);
        QVERIFY(fx.mailAlerts().isEmpty());
        QVERIFY(fx.alerts.Timer1->isActive());
    }

    // The user leaves (logs off, opens another company, ends the program)
    // while the exchange lets the event loop run: it ends before the next
    // message, stores and announces nothing more, and leaves the rest on the
    // server for the next exchange, which starts unasked.
    void leavingStopsTheExchange()
    {
        NEEDS_MAIL_SERVERS();
        for (const char *s : {"one", "two", "three"})
            MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", s));
        ExchangeFixture fx;
        // The user leaves once the first message is stored.
        QTimer leave;
        leave.setInterval(0);
        QObject::connect(&leave, &QTimer::timeout, [&] {
            if (!allRows(fx).isEmpty()) {
                mailtransfer::TransferLock::requestStop();
                leave.stop();
            }
        });
        leave.start();
        fx.tick();
        QVERIFY(!leave.isActive());
        const QStringList first = subjectsOf(allRows(fx), MailTestServer::address(Alice));
        QCOMPARE(first.size(), 1);
        QStringList rest = serverSubjects(Alice);
        rest << first;
        rest.sort();
        QCOMPARE(rest, (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}));
        QVERIFY(fx.mailAlerts().isEmpty());
        QVERIFY(!mailtransfer::TransferLock::running());
        mailtransfer::TransferLock::requestStop();   // nothing runs: asks nothing of the next one

        fx.tick();
        QCOMPARE(subjectsOf(allRows(fx), MailTestServer::address(Alice)),
                 (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")}));
        QCOMPARE(serverSubjects(Alice), QStringList());
        QCOMPARE(fx.mailAlerts().size(), 1);
        fx.checkTimerRunsOn();
    }

    // A line that breaks in the middle of a message fetched or sent, or a
    // server that refuses a deletion, and then a clean exchange: every
    // message stored or sent once, none lost, none left on the server.
    void brokenSession_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("POP3 line cut in the middle of RETR 2") << QStringLiteral("retr");
        QTest::newRow("SMTP line gone after the data of the second message") << QStringLiteral("data");
        QTest::newRow("DELE refused: the session still ends with QUIT") << QStringLiteral("dele");
    }
    void brokenSession()
    {
        NEEDS_MAIL_SERVERS();
        QFETCH(QString, what);
        ExchangeFixture fx;
        QStringList expectedInbox;
        if (what == QLatin1String("retr")) {
            expectedInbox = QStringList{"m1", "m2", "m3"};
            for (const QString &s : expectedInbox)
                MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", s.toLatin1()));
            // CAPA USER PASS STAT UIDL RETR 1 DELE 1 RETR 2
            CuttingProxy proxy(MailTestServer::pop3Port(), CuttingProxy::Cut::HalfReply, 8);
            TolvaVars::UserPOPPort = proxy.port();
            fx.tick();
            QVERIFY(proxy.cut());
            QVERIFY2(proxy.commands().value(7).startsWith("RETR 2"), proxy.commands().join(' ').constData());
            QCOMPARE(inboxSubjects(fx), QStringList{"m1"});
            TolvaVars::UserPOPPort = MailTestServer::pop3Port();
        } else if (what == QLatin1String("data")) {
            const QByteArray envelope =
                "C: MAIL FROM:<alice@example.test>\nS: 250 ok\nC: RCPT TO:<alice@example.test>\nS: 250 ok\n";
            ScriptedServer smtp("S: 220 scripted ESMTP\nC* EHLO \nS: 250 scripted\n" + envelope
                                + "C: DATA\nS: 354 go\nC...\nS: 250 queued\n" + envelope
                                + "C: DATA\nS: 354 go\nC...\nX\n");
            fx.add(mail("alice@example.test", "alice@example.test", "goes"), QStringLiteral("Outbox"));
            fx.add(mail("alice@example.test", "alice@example.test", "stays"), QStringLiteral("Outbox"));
            TolvaVars::UserSMTPServer = QStringLiteral("127.0.0.1");
            TolvaVars::UserSMTPPort = smtp.port();
            TolvaVars::UserSMTPAuth = false;
            fx.tick();
            QCOMPARE(smtp.faults(), QStringList());
            QCOMPARE(rowsIn(fx, QStringLiteral("Outbox")).size(), 1);
            QCOMPARE(rowsIn(fx, QStringLiteral("Outbox")).first().sui, QStringLiteral("stays"));
            TolvaVars::UserSMTPServer = MailTestServer::host();
            TolvaVars::UserSMTPPort = MailTestServer::submissionPort();
            TolvaVars::UserSMTPAuth = true;
        } else {
            const QByteArray first = mail("a@example.com", "alice@example.test", "kept");
            const QByteArray second = mail("a@example.com", "alice@example.test", "refused");
            expectedInbox = QStringList{"kept", "refused"};
            ScriptedServer pop("S: +OK ready\n"
                               "C: CAPA\nS: +OK\nS: USER\nS: UIDL\nS: TOP\nS: .\n"
                               "C: USER alice\nS: +OK\nC: PASS pw\nS: +OK\n"
                               "C: STAT\nS: +OK 2 400\n"
                               "C: UIDL\nS: +OK\nS: 1 u-kept\nS: 2 u-refused\nS: .\n"
                               "C: RETR 1\nS: +OK\n" + scriptedLines(first) + "C: DELE 1\nS: +OK\n"
                               "C: RETR 2\nS: +OK\n" + scriptedLines(second) + "C: DELE 2\nS: -ERR not now\n"
                               "C: QUIT\nS: +OK bye\n");
            TolvaVars::UserPOPServer = QStringLiteral("127.0.0.1");
            TolvaVars::UserPOPPort = pop.port();
            TolvaVars::UserPOPPassword = QStringLiteral("pw");
            fx.tick();
            QCOMPARE(pop.faults(), QStringList());
            QCOMPARE(inboxSubjects(fx), expectedInbox);
            fx.checkTimerRunsOn();
            return;
        }
        fx.checkTimerRunsOn();

        fx.tick();
        fx.checkTimerRunsOn();
        QCOMPARE(inboxSubjects(fx), expectedInbox);
        if (what != QLatin1String("data"))
            QCOMPARE(serverSubjects(Alice), QStringList());
        if (what == QLatin1String("data")) {
            QVERIFY(rowsIn(fx, QStringLiteral("Outbox")).isEmpty());
            QCOMPARE(rowsIn(fx, QStringLiteral("Sent Items")).size(), 2);
            QTRY_COMPARE_WITH_TIMEOUT(serverSubjects(Alice), QStringList{"stays"}, 20000);
        }
    }

    // Every outcome of a tick leaves the exchange over and the timer
    // running, with nothing lost and no message to the user: servers away,
    // the mailbox table gone, another transfer running (the turn left out).
    void failingExchange_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("servers away") << QStringLiteral("away");
        QTest::newRow("mailbox table gone") << QStringLiteral("table");
        QTest::newRow("another transfer running") << QStringLiteral("lock");
    }
    void failingExchange()
    {
        NEEDS_MAIL_SERVERS();
        QFETCH(QString, what);
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "waits"));
        ExchangeFixture fx;
        fx.add(mail("alice@example.test", "bob@example.test", "queued"), QStringLiteral("Outbox"));
        int reported = 0;
        ScopedErrorReporter reporter([&](std::exception_ptr) { ++reported; });
        std::optional<mailtransfer::TransferLock> other;
        if (what == QLatin1String("away")) {
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            TolvaVars::UserPOPServer = TolvaVars::UserSMTPServer = QStringLiteral("127.0.0.1");
            TolvaVars::UserPOPPort = TolvaVars::UserSMTPPort = closed.serverPort();
        } else if (what == QLatin1String("table")) {
            engine::Table(fx.db(), mailbox::TableName).deleteTable();
        } else {
            other.emplace();
        }
        fx.tick();
        QCOMPARE(reported, 0);
        QVERIFY(fx.mailAlerts().isEmpty());
        other.reset();
        fx.checkTimerRunsOn();
        QCOMPARE(serverSubjects(Alice), QStringList{"waits"});
        QCOMPARE(serverSubjects(Bob), QStringList());
    }

    // Which servers a tick reads, and whether it sends: the company server
    // always (its own mail not looked at twice when it is the user's too),
    // the user's own only while online; the Outbox with a company server or
    // while online.
    void servers_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("sent");
        QTest::newRow("company server, also the user's, offline") << true << true << false << true << true;
        QTest::newRow("the user's own server, online") << false << true << true << true << true;
        QTest::newRow("the user's own server, offline") << false << true << false << false << false;
        QTest::newRow("no server, online: sent through the user's") << false << false << true << false << true;
    }
    void servers()
    {
        NEEDS_MAIL_SERVERS();
        QFETCH(bool, company);
        QFETCH(bool, own);
        QFETCH(bool, online);
        QFETCH(bool, fetched);
        QFETCH(bool, sent);
        MailTestServer::putMessage(Alice, mail("a@example.com", "alice@example.test", "incoming"));
        ExchangeFixture fx(online);
        fx.add(mail("alice@example.test", "bob@example.test", "outgoing"), QStringLiteral("Outbox"));
        if (company)
            TolvaVars::CompanyMailServer = MailTestServer::host();
        if (!own)
            TolvaVars::UserPOPServer.clear();
        fx.tick();
        fx.checkTimerRunsOn();
        QCOMPARE(inboxSubjects(fx), fetched ? QStringList{"incoming"} : QStringList());
        QCOMPARE(serverSubjects(Alice), fetched ? QStringList() : QStringList{"incoming"});
        if (fetched)
            QCOMPARE(rowsIn(fx, QStringLiteral("Inbox")).first().account, MailTestServer::host());
        QCOMPARE(rowsIn(fx, QStringLiteral("Outbox")).size(), sent ? 0 : 1);
        QCOMPARE(fx.mailAlerts().size(), fetched ? 1 : 0);
        if (sent)
            QTRY_COMPARE_WITH_TIMEOUT(serverSubjects(Bob), QStringList{"outgoing"}, 20000);
    }
};

VANTORELL_TEST(TestMailExchange)
#include "tst_MailExchange.moc"
