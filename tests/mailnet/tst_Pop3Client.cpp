// The POP3 client against the real Dovecot the test command starts.
#include "messaging/net/MailErrors.h"
#include "messaging/net/Pop3Client.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/support/TestMain.h"

#include <QTcpServer>
#include <QTest>

using mailnet::Pop3Client;

namespace {

const QString user = QStringLiteral("alice");

QByteArray message(const QByteArray &subject, const QByteArray &body)
{
    return "From: Bob <bob@example.test>\nTo: alice@example.test\nSubject: " + subject
           + "\nMessage-ID: <" + subject.toHex() + "@example.test>\n\n" + body;
}

QByteArray headerSection(const QByteArray &m)
{
    return m.left(m.indexOf("\r\n\r\n") + 4);
}

QByteArray largeBody()
{
    QByteArray body;
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i)
        body += "line " + QByteArray::number(i) + (i % 7 == 0 ? "\n.dotted line\n" : " of a large message\n");
    return body;
}

}

class TestPop3Client : public QObject
{
    Q_OBJECT

    std::unique_ptr<Pop3Client> connected(const QString &pass = MailTestServer::password())
    {
        auto c = std::make_unique<Pop3Client>();
        c->host = MailTestServer::host();
        c->port = MailTestServer::pop3Port();
        c->username = user;
        c->password = pass;
        c->timeoutMs = 20000;
        c->connectToServer();
        return c;
    }

private Q_SLOTS:
    void init()
    {
        if (!MailTestServer::configured())
            QSKIP(qPrintable(MailTestServer::skipReason()));
        MailTestServer::clearMailbox(user);
    }

    // STAT, LIST n, TOP n 0, UIDL and RETR n of a message put into the
    // mailbox: RETR gives back exactly the stored text (dot-unstuffed, 8-bit
    // bytes untouched), LIST and STAT its size in CR LF form.
    void retrievesWhatWasStored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("plain") << message("plain", "Hello Alice,\nsee you.\n");
        QTest::newRow("dot-stuffed lines")
            << message("dots", ".\n..\n.leading dot\nmiddle . dot\n...\n.\nlast\n");
        QTest::newRow("8-bit bytes") << message("bytes", "caf\xc3\xa9 \xff\xfe\x80 end\n\x01\x7f\n");
        QTest::newRow("large") << message("large", largeBody());
    }
    void retrievesWhatWasStored()
    {
        QFETCH(QByteArray, stored);
        MailTestServer::putMessage(user, message("first", "one\n"));
        MailTestServer::putMessage(user, stored);
        const QByteArray expected = MailTestServer::crlf(stored);

        auto pop = connected();
        QVERIFY(pop->capabilities().contains(QStringLiteral("UIDL")));
        const Pop3Client::Stat stat = pop->stat();
        QCOMPARE(stat.count, 2);
        QCOMPARE(stat.size, MailTestServer::crlf(message("first", "one\n")).size() + expected.size());
        QCOMPARE(pop->listSize(2), expected.size());
        QCOMPARE(pop->retrieveHeaders(2), headerSection(expected));
        const std::optional<QByteArray> got = pop->retrieve(2);
        QVERIFY(got);
        QCOMPARE(got->size(), expected.size());
        QVERIFY(*got == expected);

        const auto uids = pop->uidList();
        QCOMPARE(uids.size(), size_t(2));
        QCOMPARE(uids[1].number, 2);
        QCOMPARE(pop->uid(2), uids[1].uid);
        QVERIFY(uids[0].uid != uids[1].uid);
        pop->disconnectFromServer();
        QVERIFY(!pop->isConnected());
    }

    // DELE takes effect at QUIT; a session that ends any other way (closed
    // without QUIT, or cut off by the server) deletes nothing.
    void deletionNeedsQuit_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("left");
        QTest::newRow("QUIT") << "quit" << 1;
        QTest::newRow("closed without QUIT") << "abort" << 2;
        QTest::newRow("client destroyed") << "destroy" << 1;
        QTest::newRow("server gone") << "kick" << 2;
    }
    void deletionNeedsQuit()
    {
        QFETCH(QString, ending);
        QFETCH(int, left);
        MailTestServer::putMessage(user, message("keep", "kept\n"));
        MailTestServer::putMessage(user, message("gone", "deleted\n"));
        {
            auto pop = connected();
            pop->deleteMessage(2);
            if (ending == u"destroy") {
                pop.reset();
            } else if (ending == u"quit") {
                pop->disconnectFromServer();
            } else if (ending == u"abort") {
                pop->abort();
            } else {
                QVERIFY(MailTestServer::kick(user));
                // The session may serve a command more before it ends; then
                // Dovecot says goodbye ("-ERR ... shutting down") and drops
                // the line, and the command after finds it gone.
                bool failed = false;
                for (QDeadlineTimer deadline(10000); !failed && !deadline.hasExpired(); QTest::qWait(20)) {
                    try {
                        pop->stat();
                    } catch (const mailnet::MailError &) {
                        failed = true;
                    }
                }
                QVERIFY(failed);
                if (pop->isConnected())
                    QVERIFY_THROWS_EXCEPTION(mailnet::EIdSocketError, pop->stat());
                QVERIFY(!pop->isConnected());
            }
        }
        // The server may still be ending the first session.
        QTRY_COMPARE_WITH_TIMEOUT(connected()->stat().count, left, 5000);
        auto pop = connected();
        QVERIFY(pop->retrieve(1)->contains("Subject: keep"));
        pop->disconnectFromServer();
    }

    void refusesWrongPassword()
    {
        MailTestServer::putMessage(user, message("x", "x\n"));
        try {
            connected(QStringLiteral("not the password"));
            QFAIL("the log-in was accepted");
        } catch (const mailnet::MailAuthError &e) {
            QVERIFY(e.reply().startsWith(u"-ERR"));
        }
        // The mailbox is untouched and the right password still works.
        auto pop = connected();
        QCOMPARE(pop->stat().count, 1);
    }

    void refusesUnknownMessage()
    {
        MailTestServer::putMessage(user, message("only", "x\n"));
        auto pop = connected();
        QVERIFY(!pop->retrieve(5).has_value());
        QVERIFY_THROWS_EXCEPTION(mailnet::MailReplyError, pop->deleteMessage(5));
        QVERIFY_THROWS_EXCEPTION(mailnet::MailReplyError, pop->retrieveHeaders(5));
        // A refusal leaves the session usable.
        QVERIFY(pop->isConnected());
        QVERIFY(pop->retrieve(1).has_value());
    }

    // A number kept from an earlier session is used only when the message
    // there is still the same one: after message 1 went, number 2 names no
    // message and the kept message is number 1.
    void numbersFromAnEarlierSessionAreConfirmed()
    {
        MailTestServer::putMessage(user, message("first", "1\n"));
        MailTestServer::putMessage(user, message("second", "2\n"));
        QByteArray identity;
        {
            auto pop = connected();
            identity = pop->identityOf(2);
            pop->disconnectFromServer();
        }
        {
            auto pop = connected();
            pop->deleteMessage(1);
            pop->disconnectFromServer();
        }
        auto pop = connected();
        QCOMPARE(pop->numberOf(identity), std::optional<int>(1));
        QByteArray got;
        QCOMPARE(pop->retrieveIfSame(2, identity, got), Pop3Client::Checked::NotTheSame);
        QCOMPARE(pop->deleteIfSame(2, identity), Pop3Client::Checked::NotTheSame);
        QVERIFY(got.isEmpty());
        QCOMPARE(pop->retrieveIfSame(1, identity, got), Pop3Client::Checked::Done);
        QVERIFY(got.contains("Subject: second"));
        QCOMPARE(pop->deleteIfSame(1, identity), Pop3Client::Checked::Done);
        QCOMPARE(pop->numberOf(identity), std::nullopt); // a marked message is listed no more
        pop->disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected()->stat().count, 0, 5000);
        QCOMPARE(connected()->numberOf(identity), std::nullopt);
    }

    // Over TLS the server's certificate must verify: with its authority
    // trusted the session works, without it nothing is sent.
    void tlsNeedsATrustedCertificate_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("not trusted") << false;
    }
    void tlsNeedsATrustedCertificate()
    {
        QFETCH(bool, trusted);
        MailTestServer::putMessage(user, message("secure", "x\n"));
        Pop3Client pop;
        pop.host = MailTestServer::host();
        pop.port = MailTestServer::pop3sPort();
        pop.security = Pop3Client::Security::ImplicitTls;
        pop.caCertificatesFile = trusted ? MailTestServer::certificateFile() : QString();
        pop.username = user;
        pop.password = MailTestServer::password();
        pop.timeoutMs = 20000;
        if (!trusted) {
            QVERIFY_THROWS_EXCEPTION(mailnet::EIdSocketError, pop.connectToServer());
            QVERIFY(!pop.isConnected());
            return;
        }
        pop.connectToServer();
        QVERIFY(pop.retrieve(1)->contains("Subject: secure"));
        pop.disconnectFromServer();
    }

    void unreachableServerIsASocketError()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        Pop3Client pop;
        pop.host = QStringLiteral("127.0.0.1");
        pop.port = port;
        pop.username = user;
        QVERIFY_THROWS_EXCEPTION(mailnet::EIdSocketError, pop.connectToServer());
        QVERIFY(!pop.isConnected());
    }

    // The event loop keeps turning while a reply is awaited: a timer fires
    // in the middle of a large RETR.
    void userInterfaceTurnsDuringRetrieve()
    {
        MailTestServer::putMessage(user, message("large", largeBody()));
        auto pop = connected();
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(0);
        QVERIFY(pop->retrieve(1).has_value());
        QVERIFY(ticks > 0);
    }
};

VANTORELL_TEST(TestPop3Client)
#include "tst_Pop3Client.moc"
