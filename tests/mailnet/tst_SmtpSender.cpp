// The SMTP sender against Dovecot's submission service (with AUTH), which
// relays to the SMTP server that delivers into the test users' Maildirs.
#include "messaging/net/MailErrors.h"
#include "messaging/net/Pop3Client.h"
#include "messaging/net/SmtpSender.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/support/TestMain.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using mailnet::SmtpSender;

namespace {

// The sender is not among the recipients, whose mailboxes init() empties before each test.
const QString senderUser = QStringLiteral("dave");
const QStringList recipients = {QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("erin")};

// Sets up a new sender with the sending user's valid login unless told otherwise. Tests change
// single fields, such as the port or authenticate, before the first send().
std::unique_ptr<SmtpSender> submission(const QString &user = senderUser, const QString &pass = MailTestServer::password())
{
    auto s = std::make_unique<SmtpSender>();
    s->host = MailTestServer::host();
    s->port = MailTestServer::submissionPort();
    s->authenticate = true;
    s->username = user;
    s->password = pass;
    s->timeoutMs = 20000;
    return s;
}

// Returns the text before the first blank line, without the line end of the last field. LF LF is
// tried before CR LF CR LF, so both forms of stored message work. With no blank line the index is
// -1 and the result is empty.
QByteArray headerSection(const QByteArray &m)
{
    const qsizetype end = m.indexOf("\n\n") >= 0 ? m.indexOf("\n\n") : m.indexOf("\r\n\r\n");
    return m.left(end);
}

}

// Messages go in through the submission service and are looked for in the mailbox files, since
// acceptance by the server does not mean they have arrived yet. Tests of time-outs and lost
// connections use a local QTcpServer instead, and the last one calls a static function without any
// connection.
class TestSmtpSender : public QObject
{
    Q_OBJECT

    // Waits until user's mailbox holds count messages and returns them.
    static QList<QByteArray> delivered(const QString &user, int count)
    {
        QStringList files;
        // After 20 seconds the wait ends without an error and fewer messages are returned, so
        // callers have to check the size. More than count may also come back, because count is
        // only the least number waited for.
        QDeadlineTimer deadline(20000);
        while ((files = MailTestServer::messageFiles(user)).size() < count && !deadline.hasExpired())
            QTest::qWait(50);
        QList<QByteArray> out;
        for (const QString &f : files)
            out << MailTestServer::readFile(f);
        return out;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Emptying the mailboxes is
    // what lets the tests expect exact counts and fetch message number 1. Without a configured
    // server even the tests that need none are skipped.
    void init()
    {
        if (!MailTestServer::configured())
            QSKIP(qPrintable(MailTestServer::skipReason()));
        for (const QString &u : recipients)
            MailTestServer::clearMailbox(u);
    }

    // One transaction reaches To, Cc and Bcc; the Bcc header is not in what
    // arrives; dot lines and 8-bit text arrive as written.
    void reachesEveryRecipientWithoutBcc()
    {
        // A line with a lone dot would end the data early if it were sent unchanged, and the other
        // two dot lines would lose a dot. The two bytes above 127 check that 8-bit text passes
        // through.
        const QByteArray body = "Dear all,\r\n.\r\n.hidden dot\r\n..two\r\ncaf\xc3\xa9\r\nend\r\n";
        // The Bcc field is folded, with one address on its second line. If only the first line
        // were removed, the search for that address below would find it.
        const QByteArray message = "From: Dave <dave@example.test>\r\n"
                                   "To: Bob <bob@example.test>\r\n"
                                   "Cc: carol@example.test\r\n"
                                   "Bcc: erin@example.test,\r\n secret@example.test\r\n"
                                   "Subject: Quarterly figures\r\n"
                                   "MIME-Version: 1.0\r\n"
                                   "Content-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Transfer-Encoding: 8bit\r\n"
                                   "\r\n"
                                   + body;
        auto smtp = submission();
        // The recipients come from this list and not from the header fields, which is how erin is
        // reached although the Bcc field is removed.
        QList<QString> to;
        for (const QString &u : recipients)
            to << MailTestServer::address(u);
        smtp->send(MailTestServer::address(senderUser), to, message);
        smtp->close();

        for (const QString &u : recipients) {
            const QList<QByteArray> got = delivered(u, 1);
            QCOMPARE(got.size(), 1);
            const QByteArray headers = headerSection(got[0]);
            QVERIFY2(headers.contains("Subject: Quarterly figures"), headers.constData());
            // The multiline option lets ^ match at the start of each header line, not just at the
            // start of the text. Latin-1 maps every byte to one character, so the conversion
            // cannot fail on 8-bit text.
            QVERIFY(!QString::fromLatin1(headers).contains(
                QRegularExpression(QStringLiteral("^bcc:"), QRegularExpression::MultilineOption
                                                                | QRegularExpression::CaseInsensitiveOption)));
            QVERIFY(!got[0].contains("secret@example.test"));
        }

        // Read back through POP3: the body arrives byte for byte.
        mailnet::Pop3Client pop;
        pop.host = MailTestServer::host();
        pop.port = MailTestServer::pop3Port();
        // The mailbox read back belongs to the recipient who was named only in Bcc.
        pop.username = QStringLiteral("erin");
        pop.password = MailTestServer::password();
        pop.connectToServer();
        const std::optional<QByteArray> fetched = pop.retrieve(1);
        QVERIFY(fetched);
        // Servers add fields at the top, so only the end is compared. Including the blank line in
        // the comparison proves that the body starts exactly there.
        QVERIFY(fetched->endsWith("\r\n\r\n" + body));
        pop.disconnectFromServer();
    }

    // Several messages over one connection, each its own transaction.
    void oneConnectionManyMessages()
    {
        // One sender serves all three calls. It is not closed in between, so send() has to leave
        // the session ready for another MAIL.
        auto smtp = submission();
        for (int i = 1; i <= 3; ++i)
            smtp->send(MailTestServer::address(senderUser), {MailTestServer::address(QStringLiteral("bob"))},
                       "Subject: number " + QByteArray::number(i) + "\r\n\r\nbody\r\n");
        const QList<QByteArray> got = delivered(QStringLiteral("bob"), 3);
        QCOMPARE(got.size(), 3);
        for (int i = 1; i <= 3; ++i) {
            const QByteArray subject = "Subject: number " + QByteArray::number(i);
            // Each subject must occur exactly once, in whatever order the files are listed.
            // Together with the size of 3 this rules out both losses and duplicates.
            QVERIFY(std::count_if(got.begin(), got.end(), [&](const QByteArray &m) { return m.contains(subject); })
                    == 1);
        }
    }

    // Refusals raise their own kind of error and send nothing: a message sent
    // right after (to the same mailbox) is the only one that arrives.
    void refusalsSendNothing_data()
    {
        QTest::addColumn<bool>("authenticate");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("extraRecipient");
        QTest::addColumn<QString>("failure");
        // An empty password in these rows stands for the right one, so a row about a wrong
        // password has to name one.
        QTest::newRow("wrong password") << true << "dave" << "wrong" << "" << "auth";
        QTest::newRow("unknown user") << true << "nobody" << "x" << "" << "auth";
        QTest::newRow("no AUTH when not asked for") << false << "dave" << "" << "" << "reply";
        // With an empty user name no login is attempted even though authenticate is true, so the
        // outcome is the same as in the row before.
        QTest::newRow("no AUTH without a user name") << true << "" << "" << "" << "reply";
        // The first recipient is valid, but one refusal calls off the whole message, so bob must
        // not receive it either.
        QTest::newRow("one recipient refused") << true << "dave" << "" << "someone@elsewhere.test" << "reply";
    }
    void refusalsSendNothing()
    {
        QFETCH(bool, authenticate);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, extraRecipient);
        QFETCH(QString, failure);
        auto smtp = submission(user, password.isEmpty() ? MailTestServer::password() : password);
        // submission() has set this to true, so the row's value has to be applied afterwards.
        smtp->authenticate = authenticate;
        QStringList to = {MailTestServer::address(QStringLiteral("bob"))};
        if (!extraRecipient.isEmpty())
            to << extraRecipient;
        QString failed;
        try {
            smtp->send(MailTestServer::address(senderUser), to, "Subject: refused\r\n\r\nx\r\n");
        } catch (const mailnet::MailAuthError &) {
            failed = QStringLiteral("auth");
        } catch (const mailnet::MailReplyError &) {
            failed = QStringLiteral("reply");
        } catch (const mailnet::MailError &e) {
            // Keeping the text of an unexpected error makes the comparison below fail with that
            // text in its output.
            failed = e.message();
        }
        QCOMPARE(failed, failure);

        // A new sender with the valid login is used, so the state left by the refused attempt
        // cannot affect this one. Its arrival also gives the wait below something definite to end
        // on.
        submission()->send(MailTestServer::address(senderUser), {MailTestServer::address(QStringLiteral("bob"))},
                           "Subject: accepted\r\n\r\nx\r\n");
        const QList<QByteArray> got = delivered(QStringLiteral("bob"), 1);
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].contains("Subject: accepted"));
    }

    void tlsNeedsATrustedCertificate_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("not trusted") << false;
    }
    void tlsNeedsATrustedCertificate()
    {
        QFETCH(bool, trusted);
        auto smtp = submission();
        smtp->port = MailTestServer::submissionsPort();
        // TLS starts with the connection itself, so this setting and the port above must be
        // changed together.
        smtp->security = SmtpSender::Security::ImplicitTls;
        // Without the test authority only the system's are trusted.
        smtp->caCertificatesFile = trusted ? MailTestServer::certificateFile() : QString();
        const auto send = [&] {
            smtp->send(MailTestServer::address(senderUser), {MailTestServer::address(QStringLiteral("bob"))},
                       "Subject: over TLS\r\n\r\nx\r\n");
        };
        if (!trusted) {
            // A certificate that cannot be verified surfaces as a socket error, the same kind as a
            // lost connection, and not as a refused login.
            QVERIFY_THROWS_EXCEPTION(mailnet::EIdSocketError, send());
            return;
        }
        send();
        smtp->close();
        const QList<QByteArray> got = delivered(QStringLiteral("bob"), 1);
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].contains("Subject: over TLS"));
    }

    void unreachableServerIsASocketError()
    {
        // Listening without a port number lets the system pick a free one. Closing the probe then
        // leaves a port on which nothing is expected to answer.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        SmtpSender smtp;
        smtp.host = QStringLiteral("127.0.0.1");
        smtp.port = port;
        QVERIFY_THROWS_EXCEPTION(mailnet::EIdSocketError,
                                 smtp.send(QStringLiteral("a@b.test"), {QStringLiteral("c@d.test")}, "x\r\n"));
    }

    // A server that accepts the connection and never greets runs into the
    // time-out, while the event loop keeps turning.
    void silentServerTimesOut()
    {
        // The system completes incoming connections for a listening socket even though the test
        // never takes them up, so the client connects and then waits for a greeting.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        SmtpSender smtp;
        smtp.host = QStringLiteral("127.0.0.1");
        smtp.port = silent.serverPort();
        smtp.timeoutMs = 1000;
        // Declared before the timer, so it outlives the timer whose lambda counts in it.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        QVERIFY_THROWS_EXCEPTION(mailnet::MailTimeoutError,
                                 smtp.send(QStringLiteral("a@b.test"), {QStringLiteral("c@d.test")}, "x\r\n"));
        // A 10 ms timer could fire about 100 times in the 1000 ms wait, so the low limit leaves
        // room for a slow machine. A blocked event loop would leave the count at 0.
        QVERIFY(ticks > 5);
    }

    // The sender may go while a message is on its way: the send ends with a
    // connection error once the worker has stopped.
    void destroyedWhileSending()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto *smtp = new SmtpSender;
        smtp->host = QStringLiteral("127.0.0.1");
        smtp->port = silent.serverPort();
        // The times are staggered: deletion after 100 ms, the test's limit at 10 s, the sender's
        // own time-out at 30 s. Ending within the limit therefore shows that the deletion stopped
        // the send and not the time-out.
        smtp->timeoutMs = 30000;
        QTimer::singleShot(100, [smtp] { delete smtp; });
        QDeadlineTimer deadline(10000);
        // The timer has deleted the sender when this returns, so smtp must not be used or deleted
        // again.
        QVERIFY_THROWS_EXCEPTION(mailnet::EIdSocketError,
                                 smtp->send(QStringLiteral("a@b.test"), {QStringLiteral("c@d.test")}, "x\r\n"));
        QVERIFY(!deadline.hasExpired());
    }

    void transmittedFormDropsBccOnly_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("LF becomes CR LF") << QByteArray("To: a\n\nline\n") << QByteArray("To: a\r\n\r\nline\r\n");
        QTest::newRow("Bcc dropped") << QByteArray("To: a\r\nBcc: b\r\nSubject: s\r\n\r\nx\r\n")
                                     << QByteArray("To: a\r\nSubject: s\r\n\r\nx\r\n");
        // Continuation lines start with a tab or a space, and both kinds go with the field. The
        // body ends without a line end and none is added.
        QTest::newRow("folded Bcc dropped whole")
            << QByteArray("BCC: b,\r\n\tc,\r\n d\r\nSubject: s\r\n\r\nx") << QByteArray("Subject: s\r\n\r\nx");
        QTest::newRow("other fields' folds kept")
            << QByteArray("To: a,\r\n b\r\nbcc:x\r\n\r\n") << QByteArray("To: a,\r\n b\r\n\r\n");
        // The whole field name has to match: one of these names contains Bcc and the other begins
        // with it, yet both stay.
        QTest::newRow("Bcc-like fields kept") << QByteArray("X-Bcc-Note: n\r\nBccx: y\r\n\r\n")
                                              << QByteArray("X-Bcc-Note: n\r\nBccx: y\r\n\r\n");
        // The first blank line ends the header, and nothing after it is treated as a field.
        QTest::newRow("Bcc line in the body kept")
            << QByteArray("To: a\r\n\r\nBcc: stays\r\n") << QByteArray("To: a\r\n\r\nBcc: stays\r\n");
    }
    void transmittedFormDropsBccOnly()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        QCOMPARE(SmtpSender::transmittedForm(message), expected);
    }
};

VANTORELL_TEST(TestSmtpSender)
#include "tst_SmtpSender.moc"
