/*
 * Sends statements and connection attempts that must fail to a PostgreSQL server and checks the
 * error code each one raises. One scratch database, one connection and a table errs with a single
 * row are made at the start and shared by the tests. Bad statements run on that shared connection,
 * so a session spoiled by one case would show in the next; the denied role and the dropped line
 * use connections of their own. No test may leave a lasting change in errs, because
 * statementErrors expects to find exactly the first row.
 */
#include "engine/Catalog.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

using engine::Connection;

// Failures reported by the server reach callers as engine errors with the
// code a caller can react to; the session stays usable after them.
class TestPgErrors : public QObject
{
    Q_OBJECT

    std::unique_ptr<testserver::ScratchDatabase> m_db;
    std::unique_ptr<Connection> m_conn;

private Q_SLOTS:
    void initTestCase()
    {
        SKIP_WITHOUT_SERVER();
        // The row leaves short and d null; statementErrors later checks that they still are, which
        // shows that the refused updates wrote nothing.
        ENGINE_GUARD(
            m_db = std::make_unique<testserver::ScratchDatabase>(QStringLiteral("errors"));
            m_conn = m_db->open();
            m_conn->exec(QStringLiteral("CREATE TABLE errs (k integer UNIQUE, req text NOT NULL, short varchar(3), "
                                        "d date)"));
            m_conn->exec(QStringLiteral("INSERT INTO errs (k, req) VALUES (1, 'one')")));
    }
    void cleanupTestCase()
    {
        // The connection goes before the database it was opened on.
        m_conn.reset();
        m_db.reset();
    }

    void statementErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<int>("code");
        const QVariantList none;
        // Key 1 is held by the row from initTestCase, and 'x' satisfies NOT NULL, so only the
        // unique rule is broken.
        QTest::newRow("unique key taken") << "INSERT INTO errs (k, req) VALUES ($1, 'x')" << QVariantList{1}
                                          << int(engine::KeyViolation);
        // Key 2 is free, so the null in req is the only thing wrong.
        QTest::newRow("required field null") << "INSERT INTO errs (k, req) VALUES (2, $1)" << QVariantList{QVariant()}
                                             << int(engine::RequiredFieldMissing);
        QTest::newRow("table missing") << "SELECT * FROM nosuchtable" << none << int(engine::TableMissing);
        QTest::newRow("table missing on insert") << "INSERT INTO \"No Such\" VALUES (1)" << none
                                                 << int(engine::TableMissing);
        QTest::newRow("syntax") << "SELEC 1" << none << int(engine::InvalidSql);
        QTest::newRow("column missing") << "SELECT nosuchcolumn FROM errs" << none << int(engine::InvalidSql);
        // Four characters for a varchar(3): PostgreSQL raises an error here instead of cutting the
        // text.
        QTest::newRow("text longer than its column") << "UPDATE errs SET short = $1" << QVariantList{"abcd"}
                                                     << int(engine::InvalidSql);
        QTest::newRow("text that is no date") << "UPDATE errs SET d = $1" << QVariantList{"2024-13-45"}
                                              << int(engine::InvalidSql);
        QTest::newRow("division by zero") << "SELECT 1 / 0" << none << int(engine::InvalidSql);
        // An accepted COPY would switch the session into a data transfer; the select that follows
        // in statementErrors shows it still answers ordinary queries.
        QTest::newRow("copy refused") << "COPY errs TO STDOUT" << none << int(engine::InvalidSql);
        QTest::newRow("copy in refused") << "COPY errs FROM STDIN" << none << int(engine::InvalidSql);
        // Each half is valid alone, so the error comes from sending two in one call.
        QTest::newRow("two statements") << "SELECT 1; SELECT 2" << none << int(engine::InvalidSql);
    }
    void statementErrors()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(int, code);
        VERIFY_ENGINE_ERROR(code, m_conn->exec(sql, params));
        // The failure changed nothing and left the session usable.
        ENGINE_GUARD(
            QVERIFY(!m_conn->inTransaction());
            auto rows = m_conn->select(QStringLiteral("SELECT k, req, short, d FROM errs"));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0), QVariant(qint64(1)));
            QVERIFY(!rows->value(2).isValid());
            QVERIFY(!rows->value(3).isValid());
            QVERIFY(!rows->next()));
    }

    void accessDeniedForRoleWithoutGrant()
    {
        // Access is tried two ways: opening the scratch database as the role, then connecting to
        // the server database directly, which succeeds, and naming the table with its schema. Both
        // reading and deleting must be denied.
        ENGINE_GUARD(
            testserver::ScratchRole role(QStringLiteral("noaccess"));
            VERIFY_ENGINE_ERROR(engine::AccessDenied, m_db->open(role.settings()));
            // naming the table in full does not get round it
            const QString errs = engine::quoteIdentifier(dynamic_cast<engine::PgConnection &>(*m_conn).schema())
                                 + QStringLiteral(".errs");
            auto conn = engine::PgConnection::open(role.settings(), engine::pg::serverDatabaseName());
            VERIFY_ENGINE_ERROR(engine::AccessDenied, conn->select(QStringLiteral("SELECT * FROM %1").arg(errs)));
            VERIFY_ENGINE_ERROR(engine::AccessDenied, conn->exec(QStringLiteral("DELETE FROM %1").arg(errs))));
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        const engine::RemoteSettings s = testserver::settings();
        // Each row spoils one setting and keeps the other two valid, so the failure has a single
        // cause. Names under .invalid are reserved and never resolve.
        QTest::newRow("nothing listening") << s.host << 1 << s.user;
        QTest::newRow("unknown host") << "no-such-host.invalid" << s.port << s.user;
        QTest::newRow("unknown user") << s.host << s.port << testserver::uniqueName(QStringLiteral("nobody"));
    }
    void connectionFailures()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        engine::RemoteSettings s = testserver::settings();
        s.host = host;
        s.port = port;
        s.user = user;
        VERIFY_ENGINE_ERROR(engine::ConnectionFailed, engine::openServerDatabase(s, m_db->name));
    }

    // A server that drops the line mid-session gives ConnectionFailed, not a crash or a hang.
    void droppedLine()
    {
        // The insert is still uncommitted when m_conn ends the victim's server session. The commit
        // must fail too, not report success for lost work, and the count of 0 for key 99 confirms
        // the row is gone.
        ENGINE_GUARD(
            auto victim = m_db->open();
            auto *pg = dynamic_cast<engine::PgConnection *>(victim.get());
            QVERIFY(pg);
            victim->begin();
            victim->exec(QStringLiteral("INSERT INTO errs (k, req) VALUES (99, 'lost')"));
            m_conn->exec(QStringLiteral("SELECT pg_terminate_backend($1::integer)"), {qint64(pg->serverProcessId())});
            VERIFY_ENGINE_ERROR(engine::ConnectionFailed, victim->exec(QStringLiteral("SELECT 1")));
            VERIFY_ENGINE_ERROR(engine::ConnectionFailed, victim->commit());
            auto rows = m_conn->select(QStringLiteral("SELECT count(*) FROM errs WHERE k = 99"));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0), QVariant(qint64(0))));
    }
};

VANTORELL_TEST(TestPgErrors)
#include "tst_PgErrors.moc"
