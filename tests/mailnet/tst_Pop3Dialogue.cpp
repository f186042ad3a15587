// The POP3 client against scripted dialogues, for the replies a real server
// does not give: garbled lines, refusals at each step, a line dropped in the
// middle of a reply, a server that falls silent.
#include "messaging/net/MailErrors.h"
#include "messaging/net/Pop3Client.h"
#include "tests/mailnet/ScriptedServer.h"
#include "tests/support/TestMain.h"

#include <QTest>

using mailnet::Pop3Client;

namespace {

// Opening part for dialogues that go on after login. It stops right after the reply to PASS, so a
// row appends just the commands of its own action. The capability list names UIDL, and u and p
// have to match the user name and password set on the client.
const QByteArray login = "S: +OK hello\nC: CAPA\nS: +OK\nS: UIDL\nS: .\nC: USER u\nS: +OK\nC: PASS p\nS: +OK in\n";

}

// A test writes both halves of a dialogue into a ScriptedServer, points a Pop3Client at its port
// and makes the calls whose commands the script expects. It then compares what the client reported
// and requires the server's list of faults to be empty; the test that deletes the client checks
// only the exception.
class TestPop3Dialogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyReplyIsChecked_data()
    {
        // Scripts that do not start from login are wrapped in QByteArray because Qt Test stores a
        // bare literal as a QString, which would not fit this column.
        QTest::addColumn<QByteArray>("script");
        // The value "connect" matches no branch in the test function, so those rows end with
        // connectToServer() itself.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("staysConnected");

        QTest::newRow("garbled greeting") << QByteArray("S: HELLO\n") << "connect" << "reply" << false;
        QTest::newRow("greeting refused") << QByteArray("S: -ERR busy\n") << "connect" << "reply" << false;
        // The -ERR to CAPA is not the failure here: the client goes on to USER without a
        // capability list, and the refusal of USER is what counts as an authentication error.
        QTest::newRow("no CAPA, USER refused")
            << QByteArray("S: +OK\nC: CAPA\nS: -ERR what\nC: USER u\nS: -ERR no such user\n") << "connect" << "auth"
            << false;
        QTest::newRow("PASS refused")
            << QByteArray("S: +OK\nC: CAPA\nS: -ERR\nC: USER u\nS: +OK\nC: PASS p\nS: -ERR [AUTH] wrong\n")
            << "connect"
            << "auth" << false;
        // The piece that arrives starts with +OK but its line is never completed, so it must count
        // as a lost connection and not as a greeting.
        QTest::newRow("line dropped in the greeting") << QByteArray("S~ +OK hel\nX\n") << "connect" << "socket"
                                                       << false;
        QTest::newRow("STAT refused") << login + "C: STAT\nS: -ERR [IN-USE] locked\n" << "stat" << "reply" << true;
        QTest::newRow("STAT malformed") << login + "C: STAT\nS: +OK three 12\n" << "stat" << "reply" << false;
        QTest::newRow("STAT silent") << login + "C: STAT\n" << "stat" << "timeout" << false;
        // The reply is well formed but speaks of message 2 when 1 was asked for, so 120 must not
        // be returned as the size of message 1. The session is still in step and stays open.
        QTest::newRow("LIST for another number") << login + "C: LIST 1\nS: +OK 2 120\n" << "list" << "reply" << true;
        // Without the plus sign the line is neither +OK nor -ERR, so the client cannot tell
        // whether the message was deleted, and it gives up the connection.
        QTest::newRow("DELE garbled") << login + "C: DELE 1\nS: OK deleted\n" << "dele" << "reply" << false;
        QTest::newRow("TOP refused") << login + "C: TOP 1 0\nS: -ERR no TOP\n" << "top" << "reply" << true;
        QTest::newRow("line dropped mid-RETR")
            << login + "C: RETR 1\nS: +OK 300 octets\nS: Subject: x\nS: \nS~ half a li\nX\n" << "retr" << "socket"
            << false;
        // Every line sent is complete and the text looks like a whole message; only the closing
        // "." is absent. The client must not hand this out as a fetched message.
        QTest::newRow("line dropped before the end line")
            << login + "C: RETR 1\nS: +OK\nS: Subject: x\nS: \nS: body\nX\n" << "retr" << "socket" << false;
        // The entry has a number but no identifier. Because the list is still read up to its "."
        // line, the next command would find the stream in step, hence the connection survives.
        QTest::newRow("UIDL list malformed") << login + "C: UIDL\nS: +OK\nS: 1\nS: .\n" << "uidl" << "reply" << true;
        QTest::newRow("QUIT refused") << login + "C: QUIT\nS: -ERR some deleted messages not removed\n" << "quit"
                                      << "reply" << false;
        // The STAT after the refused RETR shows that the session can still be used; the "retr"
        // action issues both commands.
        QTest::newRow("RETR refused is no failure")
            << login + "C: RETR 1\nS: -ERR gone\nC: STAT\nS: +OK 0 0\n" << "retr" << "" << true;
        QTest::newRow("raw line's reply is not checked")
            << login + "C: ANUR U 4 jo pw\nS: -ERR unknown command\n" << "raw" << "" << true;
    }
    void everyReplyIsChecked()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, action);
        QFETCH(QString, failure);
        QFETCH(bool, staysConnected);
        ScriptedServer server(script);
        Pop3Client pop;
        pop.host = QStringLiteral("127.0.0.1");
        pop.port = server.port();
        pop.username = QStringLiteral("u");
        pop.password = QStringLiteral("p");
        pop.timeoutMs = 500;

        // Stays empty when nothing is thrown, so the comparison with an empty failure column also
        // covers the rows that should succeed.
        QString failed;
        // Connecting is inside the try block because several rows already fail in the greeting or
        // the login.
        try {
            pop.connectToServer();
            if (action == u"stat") {
                pop.stat();
            } else if (action == u"list") {
                pop.listSize(1);
            } else if (action == u"dele") {
                pop.deleteMessage(1);
            } else if (action == u"top") {
                pop.retrieveHeaders(1);
            } else if (action == u"uidl") {
                pop.uidList();
            } else if (action == u"quit") {
                pop.disconnectFromServer();
            } else if (action == u"retr") {
                // A refused RETR gives an empty optional and no exception. The STAT reply "+OK 0
                // 0" then yields a count of 0.
                QVERIFY(!pop.retrieve(1).has_value());
                QCOMPARE(pop.stat().count, 0);
            } else if (action == u"raw") {
                QCOMPARE(pop.sendRawCommand("ANUR U 4 jo pw"), QByteArray("-ERR unknown command"));
            }
        } catch (const mailnet::MailAuthError &) {
            failed = QStringLiteral("auth");
        } catch (const mailnet::MailReplyError &) {
            failed = QStringLiteral("reply");
        } catch (const mailnet::EIdSocketError &) {
            failed = QStringLiteral("socket");
        } catch (const mailnet::MailTimeoutError &) {
            failed = QStringLiteral("timeout");
        }
        QCOMPARE(failed, failure);
        QCOMPARE(pop.isConnected(), staysConnected);
        QCOMPARE(server.faults(), QStringList());
    }

    // A number kept from an earlier session whose message changed is neither
    // fetched nor deleted: no RETR or DELE reaches the server.
    void changedMailboxIsNotTouched()
    {
        // The three UIDL exchanges serve the three calls below in order. The first two answers
        // name another message, the third says that number 3 no longer exists.
        ScriptedServer server(login
                                  + "C: UIDL 3\nS: +OK 3 other-message\n"
                                    "C: UIDL 3\nS: +OK 3 other-message\n"
                                    "C: UIDL 3\nS: -ERR no such message\n");
        Pop3Client pop;
        pop.host = QStringLiteral("127.0.0.1");
        pop.port = server.port();
        pop.username = QStringLiteral("u");
        pop.password = QStringLiteral("p");
        pop.timeoutMs = 2000;
        pop.connectToServer();
        QByteArray got;
        QCOMPARE(pop.retrieveIfSame(3, "kept-message", got), Pop3Client::Checked::NotTheSame);
        QCOMPARE(pop.deleteIfSame(3, "kept-message"), Pop3Client::Checked::NotTheSame);
        // Here the server answers -ERR, which has to be read as "not the same message" and not
        // raised as a reply error.
        QCOMPARE(pop.deleteIfSame(3, "kept-message"), Pop3Client::Checked::NotTheSame);
        QVERIFY(pop.isConnected());
        QCOMPARE(server.faults(), QStringList());
    }

    // A server without UIDL: a message is known again by its header section.
    void withoutUidlHeadersIdentify()
    {
        // This exchange is scripted twice: once for identityOf() and once for the check
        // retrieveIfSame() makes before its RETR. The last TOP in the script returns another
        // subject, so deleteIfSame() has to stop without a DELE.
        const QByteArray top2 = "C: TOP 2 0\nS: +OK\nS: Subject: two\nS: \nS: .\n";
        ScriptedServer server("S: +OK\nC: CAPA\nS: +OK\nS: TOP\nS: USER\nS: .\nC: USER u\nS: +OK\nC: PASS p\nS: +OK\n"
                              + top2 + top2
                              + "C: RETR 2\nS: +OK\nS: Subject: two\nS: \nS: body\nS: .\n"
                                "C: TOP 2 0\nS: +OK\nS: Subject: other\nS: \nS: .\n");
        Pop3Client pop;
        pop.host = QStringLiteral("127.0.0.1");
        pop.port = server.port();
        pop.username = QStringLiteral("u");
        pop.password = QStringLiteral("p");
        pop.timeoutMs = 2000;
        pop.connectToServer();
        QVERIFY(!pop.supportsUidl());
        const QByteArray identity = pop.identityOf(2);
        QByteArray got;
        QCOMPARE(pop.retrieveIfSame(2, identity, got), Pop3Client::Checked::Done);
        // The fetched text has CR LF line ends and does not include the "." that closes the reply.
        QCOMPARE(got, QByteArray("Subject: two\r\n\r\nbody\r\n"));
        QCOMPARE(pop.deleteIfSame(2, identity), Pop3Client::Checked::NotTheSame);
        QCOMPARE(server.faults(), QStringList());
    }

    // A command started from the event loop of a waiting one is refused, and
    // the waiting one still completes.
    void secondCommandWhileWaitingIsRefused()
    {
        ScriptedServer server(login + "C: STAT\nS: +OK 1 10\n");
        Pop3Client pop;
        pop.host = QStringLiteral("127.0.0.1");
        pop.port = server.port();
        pop.username = QStringLiteral("u");
        pop.password = QStringLiteral("p");
        pop.timeoutMs = 2000;
        pop.connectToServer();
        bool refused = false;
        // A zero timer fires only when an event loop runs, which first happens inside the wait of
        // stat() below. The exception is caught within the lambda because Qt does not support
        // exceptions passing through its event loop.
        QTimer::singleShot(0, [&] {
            try {
                pop.listSize(1);
            } catch (const mailnet::MailError &) {
                refused = true;
            }
        });
        QCOMPARE(pop.stat().count, 1);
        // This also proves that the timer fired during the wait; otherwise the flag would still be
        // false.
        QVERIFY(refused);
        QCOMPARE(server.faults(), QStringList());
    }

    // The window that owns the client may close while a reply is awaited:
    // the waiting call ends with a connection error and touches nothing of
    // the deleted client.
    void destroyedWhileWaiting()
    {
        ScriptedServer server(login + "C: STAT\n");
        auto *pop = new Pop3Client;
        pop->host = QStringLiteral("127.0.0.1");
        pop->port = server.port();
        pop->username = QStringLiteral("u");
        pop->password = QStringLiteral("p");
        // Far longer than the 50 ms before the deletion, so the wait is ended by the deletion and
        // not by a time-out, which would raise a different exception.
        pop->timeoutMs = 5000;
        pop->connectToServer();
        QTimer::singleShot(50, [pop] { delete pop; });
        // The timer has deleted the client by the time this returns, so pop must be neither used
        // nor deleted afterwards.
        QVERIFY_THROWS_EXCEPTION(mailnet::EIdSocketError, pop->stat());
    }
};

VANTORELL_TEST(TestPop3Dialogue)
#include "tst_Pop3Dialogue.moc"
