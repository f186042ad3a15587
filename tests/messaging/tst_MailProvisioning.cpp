// The provisioning line to the company mail server: its words, the values
// that are never sent, and the POP3 session it travels on, against a
// loopback server that records every byte and against the test command's
// real POP3 server.
#include "core/CompanySchema.h"
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "messaging/MailProvisioning.h"
#include "messaging/MailProvisioningNotice.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/mailnet/RecordingPop3Server.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

using MailProvisioning::MailUserValues;

namespace {

// Baseline for the tests: a person whose text values hold no blank or control character, so a test
// that spoils one value knows that value caused the refusal. replyAdd is left unset, which is why
// the matching line ends in a blank.
MailUserValues newPerson()
{
    MailUserValues v;
    v.userName = QStringLiteral("jo@tolva.example");
    v.password = QStringLiteral("JOPW");
    v.popServer = QStringLiteral("pop.tolva.example");
    v.popPort = 110;
    v.popUserName = QStringLiteral("jo");
    v.popPassword = QStringLiteral("pop-secret");
    v.smtpServer = QStringLiteral("smtp.tolva.example");
    v.smtpPort = 25;
    v.smtpUserName = QStringLiteral("jo");
    v.smtpPassword = QStringLiteral("smtp-secret");
    v.allowRelay = true;
    v.smtpAuth = true;
    return v;
}

// What buildLine must give for kind 'A', ResourceID 7 and newPerson(). The closing blank is the
// separator before the empty reply address and must stay. A change to newPerson() has to be
// repeated here and in the literal lines of lineWords_data().
const QByteArray newPersonLine = "ANUR A 7 jo@tolva.example JOPW pop.tolva.example 110 jo pop-secret "
                                 "smtp.tolva.example 25 jo smtp-secret True True ";

// SendProvisioningLine takes no server argument, so the tests steer it through these shared
// variables. They outlive a test, and init() and cleanup() clear them so that no test inherits
// another's server.
void useCompanyServer(const QString &host, int port, const QString &user, const QString &password)
{
    TolvaVars::CompanyMailServer = host;
    TolvaVars::UserPOPPort = port;
    TolvaVars::UserPOPUserName = user;
    TolvaVars::UserPOPPassword = password;
}

}

// Checks the line at two levels: buildLine as a pure function of its values, and
// SendProvisioningLine with a table row, a server and scripted dialogs. Database and table are
// made once for the whole class, while the edited row and the TolvaVars settings are dropped after
// each test. Dialogs and expected log messages must be set up before the send, since it shows its
// warning before it returns.
class TestMailProvisioning : public QObject
{
    Q_OBJECT

private:
    // Declared before the table so that, members being destroyed in reverse order, the table goes
    // before the database it was built on.
    std::unique_ptr<CompanyTestDb> m_db;
    std::unique_ptr<engine::Table> m_mailUsers;

    // The mail-settings table's row being edited, filled with the values.
    engine::Table &editedRow(const MailUserValues &v)
    {
        engine::Table &mu = *m_mailUsers;
        // A row still pending from an earlier call is dropped first. The returned reference is the
        // shared table itself, so a second call replaces the row the first one gave.
        if (mu.state() != engine::DatasetState::Browse)
            mu.cancel();
        // The row is never posted. The code under test has to read its values from the row while
        // it is still being inserted, and the table keeps nothing for the next test.
        mu.append();
        auto set = [&mu](const char *field, const QVariant &value) { mu.fieldByName(QLatin1String(field)).setValue(value); };
        // An unset optional becomes a null QVariant rather than 0 or false, so the field is null.
        // The lambda is generic because it serves both the int ports and the bool flags.
        auto optional = [](const auto &o) { return o ? QVariant(*o) : QVariant(); };
        set("ResourceID", 7);
        set("UserName", v.userName);
        set("Password", v.password);
        set("POPServer", v.popServer);
        set("POPPort", optional(v.popPort));
        set("POPUserName", v.popUserName);
        set("POPPassword", v.popPassword);
        set("SMTPServer", v.smtpServer);
        set("SMTPPort", optional(v.smtpPort));
        set("SMTPUserName", v.smtpUserName);
        set("SMTPPassword", v.smtpPassword);
        set("AllowRelay", optional(v.allowRelay));
        set("SMTPAuth", optional(v.smtpAuth));
        set("ReplyAdd", v.replyAdd);
        return mu;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        m_db = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        // On failure this returns from the function, so the null m_db is not dereferenced below.
        QVERIFY2(m_db, qPrintable(why));
        CompanySchema::CompanyDetails details;
        details.name = QStringLiteral("Tolva");
        // The table opened below is named PRVMU, so its name must change along with this prefix.
        CompanySchema::createCompanyTables(m_db->db(), QStringLiteral("PRV"), QStringLiteral("PRV"), details);
        m_mailUsers = std::make_unique<engine::Table>(m_db->db(), QStringLiteral("PRVMU"));
        m_mailUsers->open();
    }
    void cleanupTestCase()
    {
        // The table is released while its database still exists.
        m_mailUsers.reset();
        m_db.reset();
    }
    void init() { TolvaVars::ClearVars(); }
    void cleanup()
    {
        // A failed check leaves its test early with the row still in insert state; cancelling it
        // here gives the next test a table in Browse.
        if (m_mailUsers && m_mailUsers->state() != engine::DatasetState::Browse)
            m_mailUsers->cancel();
        TolvaVars::ClearVars();
    }

    // The words in their order; nulls give "0" and empty words; an empty
    // value leaves two blanks in a row.
    void lineWords_data()
    {
        QTest::addColumn<QChar>("kind");
        QTest::addColumn<bool>("nulls");
        QTest::addColumn<QString>("replyAdd");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("new person, no reply address") << QChar(u'A') << false << QString() << newPersonLine;
        QTest::newRow("changed person with reply address")
            << QChar(u'U') << false << QStringLiteral("desk@tolva.example")
            << QByteArray("ANUR U 7 jo@tolva.example JOPW pop.tolva.example 110 jo pop-secret smtp.tolva.example 25 "
                          "jo smtp-secret True True desk@tolva.example");
        // Three blanks follow smtp-secret: one separator each before the relay word, the
        // authentication word and the reply address, all three empty. The ports, by contrast,
        // become "0".
        QTest::newRow("null ports and flags")
            << QChar(u'U') << true << QString()
            << QByteArray("ANUR U 7 jo@tolva.example JOPW pop.tolva.example 0 jo pop-secret smtp.tolva.example 0 jo "
                          "smtp-secret   ");
    }
    void lineWords()
    {
        QFETCH(QChar, kind);
        QFETCH(bool, nulls);
        QFETCH(QString, replyAdd);
        QFETCH(QByteArray, line);
        MailUserValues v = newPerson();
        v.replyAdd = replyAdd;
        if (nulls) {
            v.popPort.reset();
            v.smtpPort.reset();
            v.allowRelay.reset();
            v.smtpAuth.reset();
        }
        const MailProvisioning::Line built = MailProvisioning::buildLine(kind, 7, v);
        QVERIFY(built.ok());
        // Compared as a whole, so a missing or extra blank at the end fails too.
        QCOMPARE(built.text, line);
        // The same values read from a row being edited.
        QCOMPARE(MailProvisioning::buildLine(kind, 7, MailProvisioning::valuesOf(editedRow(v))).text, line);
        // Relay and authentication off read "False".
        v.allowRelay = false;
        v.smtpAuth = false;
        // In the row with nulls this also shows that a flag set to false differs from an unset
        // one, which gave an empty word above.
        QVERIFY(MailProvisioning::buildLine(kind, 7, v).text.contains(" False False"));
    }

    // A value that would shift the words or start another command is not
    // sent: no connection is made, and the warning is shown.
    void unsendableValueIsNotSent_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Between them the rows spoil each of the nine text values, so a value left out of the
        // check would show up.
        QTest::newRow("blank in the password") << "password" << "two words";
        // Sent as it stands, this would end the ANUR command after the address, and the server
        // would read DELE 1 as a command of its own.
        QTest::newRow("CR LF and a command in the address") << "userName" << "jo@x.example\r\nDELE 1";
        QTest::newRow("LF alone in the reply address") << "replyAdd" << "a@b.example\nQUIT";
        QTest::newRow("tab in the POP3 account") << "popUserName" << "jo\tx";
        // The NUL is added as a QChar because a plain C string would end at it.
        QTest::newRow("NUL in the SMTP password") << "smtpPassword" << QStringLiteral("ab") + QChar(0) + "c";
        QTest::newRow("DEL in the POP3 server") << "popServer" << QStringLiteral("pop") + QChar(0x7f);
        // This row and the next two use characters outside ASCII, so a check for codes up to 0x20
        // and 0x7f alone would not pass.
        QTest::newRow("next-line control in the SMTP server") << "smtpServer" << QStringLiteral("smtp") + QChar(0x85);
        QTest::newRow("no-break space in the POP3 password") << "popPassword" << QStringLiteral("a") + QChar(0xa0) + "b";
        QTest::newRow("line separator in the SMTP account") << "smtpUserName" << QStringLiteral("a") + QChar(0x2028);
        // A blank at the edge is refused, not trimmed away.
        QTest::newRow("leading blank in the address") << "userName" << " jo@x.example";
    }
    void unsendableValueIsNotSent()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        MailUserValues v = newPerson();
        // The last branch takes every name not listed before it, so a new field in the data needs
        // a branch of its own here.
        QString *target = field == u"password"       ? &v.password
                          : field == u"userName"     ? &v.userName
                          : field == u"replyAdd"     ? &v.replyAdd
                          : field == u"popUserName"  ? &v.popUserName
                          : field == u"smtpPassword" ? &v.smtpPassword
                          : field == u"popServer"    ? &v.popServer
                          : field == u"smtpServer"   ? &v.smtpServer
                          : field == u"popPassword"  ? &v.popPassword
                                                     : &v.smtpUserName;
        *target = value;
        QVERIFY(!MailProvisioning::buildLine(u'A', 7, v).ok());

        // A listening server is needed for the count to mean something: with none, zero
        // connections would prove nothing.
        RecordingPop3Server server;
        useCompanyServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("boss"), QStringLiteral("bosspw"));
        ScriptedDialogs dialogs;
        dialogs.message(mtWarning, mrOk).text(QString::fromLatin1(ProvisioningFailedText)).buttons(mbOK);
        // Must be registered before the send; QtTest fails the test if the message never comes.
        // The .* lets one pattern serve every field.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Provisioning mail user 7 on 127.0.0.1 "
                                                                             "failed: the value of .* holds a blank")));
        QVERIFY(!SendProvisioningLine(u'A', 7, editedRow(v)));
        // Runs the event loop briefly, so that a connection begun by mistake would be counted
        // before the check.
        QTest::qWait(20);
        QCOMPARE(server.connections(), 0);
    }

    // One session on the logged-on user's own account: log-on, the line as
    // one command, QUIT; nothing else, byte for byte.
    void sessionIsByteExact()
    {
        RecordingPop3Server server;
        // The blank in this password is allowed: PASS takes the rest of its line as the password,
        // whereas the ANUR line splits its words at blanks.
        useCompanyServer(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("boss"), QStringLiteral("boss pw"));
        ScriptedDialogs dialogs;   // no box
        QVERIFY(SendProvisioningLine(u'A', 7, editedRow(newPerson())));
        QCOMPARE(server.connections(), 1);
        QCOMPARE(server.received(), "CAPA\r\nUSER boss\r\nPASS boss pw\r\n" + newPersonLine + "\r\nQUIT\r\n");
    }

    // No company mail server: nothing is sent and nothing is shown.
    void noCompanyServerSendsNothing()
    {
        RecordingPop3Server server;
        // Only the host is empty; the port is that of a live server, so a stray connection could
        // be seen.
        useCompanyServer(QString(), server.port(), QStringLiteral("boss"), QStringLiteral("bosspw"));
        ScriptedDialogs dialogs;   // no box
        MailUserValues v = newPerson();
        // The blank would make the send warn and return false if the values were checked before
        // the host.
        v.password = QStringLiteral("not sendable");   // not even looked at
        // Having no server to tell counts as success, so the result is true.
        QVERIFY(SendProvisioningLine(u'U', 7, editedRow(v)));
        QTest::qWait(20);
        QCOMPARE(server.connections(), 0);
    }

    // Whatever keeps the line from being accepted shows the warning once
    // and lets the caller go on.
    void failuresWarn_data()
    {
        QTest::addColumn<QByteArray>("passReply");
        QTest::addColumn<QByteArray>("commandReply");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("cause");
        QTest::newRow("line refused") << QByteArray("+OK") << QByteArray("-ERR unknown command") << true
                                      << "the server answered: -ERR unknown command";
        QTest::newRow("reply neither +OK nor -ERR") << QByteArray("+OK") << QByteArray("OK done") << true
                                                    << "the server answered: OK done";
        // The status must be the whole word +OK; a test for the first three characters would
        // accept this reply.
        QTest::newRow("+OK only as a prefix") << QByteArray("+OK") << QByteArray("+OKAY") << true
                                                  << "the server answered: +OKAY";
        // The command reply stays +OK so that the log-on alone can be the cause.
        QTest::newRow("log-on refused") << QByteArray("-ERR [AUTH] wrong") << QByteArray("+OK") << true
                                        << "refused the log-in";
        QTest::newRow("connection dropped before the reply") << QByteArray("+OK") << QByteArray() << true
                                                             << "the server gave no reply";
        QTest::newRow("nothing listening") << QByteArray("+OK") << QByteArray("+OK") << false << "Cannot connect";
    }
    void failuresWarn()
    {
        QFETCH(QByteArray, passReply);
        QFETCH(QByteArray, commandReply);
        QFETCH(bool, listening);
        QFETCH(QString, cause);
        int port = 0;
        std::unique_ptr<RecordingPop3Server> server;
        if (listening) {
            server = std::make_unique<RecordingPop3Server>();
            server->passReply = passReply;
            server->commandReply = commandReply;
            port = server->port();
        } else {
            // Listening lets the system pick a free port; the probe closes at the end of this
            // block, leaving a port number where a connection is refused.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            port = probe.serverPort();
        }
        useCompanyServer(QStringLiteral("127.0.0.1"), port, QStringLiteral("boss"), QStringLiteral("bosspw"));
        ScriptedDialogs dialogs;
        dialogs.message(mtWarning, mrOk).text(QString::fromLatin1(ProvisioningFailedText));
        // The cause is escaped because it can hold pattern characters: unescaped, the + in "+OKAY"
        // would mean "one or more of the blank before it" and the real message would not match.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Provisioning mail user 7 .*")
                                                             + QRegularExpression::escape(cause)));
        QVERIFY(!SendProvisioningLine(u'U', 7, editedRow(newPerson())));
        // Zero left means the scripted warning was really shown.
        QCOMPARE(dialogs.remaining(), 0);
        // With the log-on accepted, the line must have reached the server, so the failure lies in
        // the answer and not in an earlier step.
        if (server && passReply.startsWith("+OK"))
            QVERIFY(server->received().contains("ANUR U 7 jo@tolva.example "));
        // After a refused log-on the line, which carries passwords, must not be sent at all.
        if (server && !passReply.startsWith("+OK"))
            QVERIFY(!server->received().contains("ANUR"));
    }

    // The real POP3 server of the test command takes the log-on on the
    // user's own account, and refuses the line it does not know: the reply
    // is checked, so the user is warned.
    void realServerRefusalWarns()
    {
        // Without a configured server the test is skipped, not failed, so the suite also runs
        // outside the test command.
        if (!MailTestServer::configured())
            QSKIP(qPrintable(MailTestServer::skipReason()));
        useCompanyServer(MailTestServer::host(), MailTestServer::pop3Port(), QStringLiteral("erin"),
                         MailTestServer::password());
        ScriptedDialogs dialogs;
        dialogs.message(mtWarning, mrOk).text(QString::fromLatin1(ProvisioningFailedText));
        // Logged on (a refused log-on would say so), then the line refused.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Provisioning mail user 7 on .* failed: "
                                                                             "the server answered: -ERR")));
        QVERIFY(!SendProvisioningLine(u'A', 7, editedRow(newPerson())));
        QCOMPARE(dialogs.remaining(), 0);
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
VANTORELL_TEST(TestMailProvisioning)
#include "tst_MailProvisioning.moc"
