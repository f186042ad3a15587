// The SMTP sender against scripted dialogues, for what the real servers of
// the test command do not do: a server that offers no AUTH or only one
// mechanism, multi-line refusals, a line dropped during or after DATA.
#include "messaging/net/MailErrors.h"
#include "messaging/net/SmtpSender.h"
#include "tests/mailnet/ScriptedServer.h"
#include "tests/support/TestMain.h"

#include <QTest>

using mailnet::SmtpSender;

namespace {

// Ends before the reply to EHLO, so that each row can choose which extensions the server
// announces.
const QByteArray greeting = "S: 220 scripted ESMTP\nC* EHLO \n";
const QByteArray envelope = "C: MAIL FROM:<dave@example.test>\nS: 250 ok\nC: RCPT TO:<bob@example.test>\nS: 250 ok\n";
// Holds a Bcc field and a line starting with a dot, the two things that must look different on the
// wire. The final comparison in dialogue() expects the field gone and the dot doubled.
const QByteArray message = "Subject: hi\r\nBcc: erin@example.test\r\n\r\n.dot line\r\nend\r\n";

}

// The rows script one SMTP session each, and dialogue() sends the same message through all of
// them, so only the server's behaviour and the wish to authenticate vary. The outcome is judged by
// the kind of exception, the server's faults and, on success, the data it received.
class TestSmtpDialogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialogue_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("authenticate");
        QTest::addColumn<QString>("failure");

        // The C... step stands in for the message lines, which are not spelled out in the script;
        // what was received is read later from server.data().
        const QByteArray accepted = "C: DATA\nS: 354 go ahead\nC...\nS: 250 queued\n";
        // Asking for authentication is no demand: when the server offers none, MAIL follows EHLO
        // directly and the send succeeds.
        QTest::newRow("no AUTH offered: sent without")
            << greeting + "S: 250-scripted\nS: 250 8BITMIME\n" + envelope + accepted << true << "";
        // PLAIN is listed first, yet LOGIN is chosen, so the order of the server's list does not
        // decide. User name and password go out separately, each after its own 334.
        QTest::newRow("LOGIN preferred to PLAIN")
            << greeting + "S: 250-scripted\nS: 250 AUTH PLAIN LOGIN\n"
                          "C: AUTH LOGIN\nS: 334 VXNlcm5hbWU6\nC: ZGF2ZQ==\nS: 334 UGFzc3dvcmQ6\nC: cHc=\n"
                          "S: 235 ok\n"
                   + envelope + accepted
            << true << "";
        // The greeting and EHLO occur twice, parted by the N step, and AUTH PLAIN comes only in
        // the second round. The credentials are sent as one line after an empty 334, not along
        // with the AUTH command.
        QTest::newRow("PLAIN when it is the only one")
            << greeting + "S: 250-scripted\nS: 250 AUTH PLAIN\nN\n" + greeting
                   + "S: 250-scripted\nS: 250 AUTH PLAIN\nC: AUTH PLAIN\nS: 334 \nC: AGRhdmUAcHc=\nS: 235 ok\n"
                   + envelope + accepted
            << true << "";
        QTest::newRow("LOGIN refused") << greeting
                + "S: 250-scripted\nS: 250 AUTH LOGIN\nC: AUTH LOGIN\nS: 334 VXNlcm5hbWU6\nC: ZGF2ZQ==\n"
                  "S: 334 UGFzc3dvcmQ6\nC: cHc=\nS: 535 5.7.8 no\n"
                                       << true << "auth";
        QTest::newRow("AUTH offered but not asked for")
            << greeting + "S: 250-scripted\nS: 250 AUTH PLAIN LOGIN\n" + envelope + accepted << false << "";
        QTest::newRow("greeting refused") << QByteArray("S: 554 go away\n") << true << "reply";
        // A hyphen after the code announces a further line. Both 550 lines have to be read as one
        // reply, or the second would be taken for the answer to QUIT.
        QTest::newRow("multi-line refusal of a recipient")
            << greeting
                   + "S: 250 scripted\nC: MAIL FROM:<dave@example.test>\nS: 250 ok\nC: RCPT TO:<bob@example.test>\n"
                     "S: 550-no such user\nS: 550 5.1.1 not here\nC: QUIT\nS: 221 bye\n"
            << true << "reply";
        // The server accepted the envelope and took the data, so only the last reply shows that
        // the message was not queued.
        QTest::newRow("refused after the data")
            << greeting + "S: 250 scripted\n" + envelope + "C: DATA\nS: 354 go\nC...\nS: 554 5.7.1 spam\nC: QUIT\nS: 221 bye\n" << true
            << "reply";
        QTest::newRow("line dropped during DATA")
            << greeting + "S: 250 scripted\n" + envelope + "C: DATA\nS: 354 go\nX\n" << true << "socket";
        // All the data has been sent, but without a final reply the sender cannot know that the
        // message was accepted, so it must report a failure.
        QTest::newRow("line dropped before the data's reply")
            << greeting + "S: 250 scripted\n" + envelope + "C: DATA\nS: 354 go\nC...\nX\n" << true << "socket";
    }
    void dialogue()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, authenticate);
        QFETCH(QString, failure);
        // The closing QUIT is added only for rows that succeed, because close() is skipped once
        // send() throws. Refusal rows in which a QUIT is expected script it themselves.
        ScriptedServer server(script + (failure.isEmpty() ? "C: QUIT\nS: 221 bye\n" : ""));
        SmtpSender smtp;
        smtp.host = QStringLiteral("127.0.0.1");
        smtp.port = server.port();
        smtp.authenticate = authenticate;
        smtp.username = QStringLiteral("dave");
        smtp.password = QStringLiteral("pw");
        smtp.timeoutMs = 5000;
        QString failed;
        try {
            // Only bob is passed as a recipient. The envelope has no RCPT for erin, so the sender
            // does not collect recipients from the Bcc field.
            smtp.send(QStringLiteral("dave@example.test"), {QStringLiteral("bob@example.test")}, message);
            smtp.close();
        } catch (const mailnet::MailAuthError &e) {
            failed = QStringLiteral("auth");
            // The reply is the bare code: "535 5.7.8 no" gives "535".
            QCOMPARE(e.reply(), QStringLiteral("535"));
        } catch (const mailnet::MailReplyError &e) {
            failed = QStringLiteral("reply");
            QVERIFY(e.reply().startsWith(u'5'));
        } catch (const mailnet::EIdSocketError &) {
            failed = QStringLiteral("socket");
        }
        QCOMPARE(failed, failure);
        QCOMPARE(server.faults(), QStringList());
        if (failure.isEmpty()) // dot-stuffed, and without the Bcc field
            QCOMPARE(server.data(), QByteArray("Subject: hi\r\n\r\n..dot line\r\nend\r\n"));
    }

    // A recipient named twice (in To and in Bcc, or in two spellings that
    // differ in case) is one recipient of the envelope: one copy.
    void eachRecipientOnce()
    {
        ScriptedServer server(greeting
                              + "S: 250 scripted\nC: MAIL FROM:<dave@example.test>\nS: 250 ok\n"
                                "C: RCPT TO:<bob@example.test>\nS: 250 ok\nC: RCPT TO:<erin@example.test>\nS: 250 ok\n"
                                "C: DATA\nS: 354 go ahead\nC...\nS: 250 queued\nC: QUIT\nS: 221 bye\n");
        SmtpSender smtp;
        smtp.host = QStringLiteral("127.0.0.1");
        smtp.port = server.port();
        smtp.timeoutMs = 5000;
        // Five entries give two RCPT commands, in order of first appearance. The third matches the
        // first apart from case, the fourth apart from the spaces around it, and the fifth matches
        // erin apart from case.
        smtp.send(QStringLiteral("dave@example.test"),
                  {QStringLiteral("bob@example.test"), QStringLiteral("erin@example.test"),
                   QStringLiteral("Bob@Example.TEST"), QStringLiteral(" bob@example.test "),
                   QStringLiteral("ERIN@example.test")},
                  message);
        smtp.close();
        QCOMPARE(server.faults(), QStringList());
        // The first spelling is kept and the empty entry is dropped, so three entries become one.
        QCOMPARE(SmtpSender::envelopeOf({QStringLiteral("Ann@X.org"), QString(), QStringLiteral("ann@x.ORG")}),
                 QStringList{QStringLiteral("Ann@X.org")});
    }
};

VANTORELL_TEST(TestSmtpDialogue)
#include "tst_SmtpDialogue.moc"
