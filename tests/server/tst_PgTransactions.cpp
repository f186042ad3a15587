/*
 * Runs transactions on one server session and checks from a second session on the same scratch
 * database which of their effects are visible. The table acc is rebuilt before each test and data
 * row with the amounts 100 and 50, so the expected figures all follow from those two rows. Both
 * sessions last for the whole class: a test has to end its transaction and put back changed
 * session settings, or the next test starts from the wrong state. Failures are expected as engine
 * error codes, followed by a check of what the session can still do.
 */
#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

using engine::Connection;

// Transactions: all or nothing, and other sessions see committed data only.
class TestPgTransactions : public QObject
{
    Q_OBJECT

    std::unique_ptr<testserver::ScratchDatabase> m_db;
    std::unique_ptr<Connection> m_conn;
    // The observer never begins a transaction, so each of its statements sees the latest committed
    // state, and what it writes is committed at once.
    std::unique_ptr<Connection> m_other;

    // Reads the first column of the first row as a whole number, so it serves for amounts as well
    // as for counts; -1 means that no row came back.
    static qint64 count(Connection &c, const QString &sql)
    {
        auto rows = c.select(sql);
        return rows->next() ? rows->value(0).toLongLong() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        SKIP_WITHOUT_SERVER();
        ENGINE_GUARD(m_db = std::make_unique<testserver::ScratchDatabase>(QStringLiteral("transactions"));
                     m_conn = m_db->open();
                     m_other = m_db->open());
    }
    void cleanupTestCase()
    {
        // The sessions go before the database they are connected to, since PostgreSQL refuses a
        // plain DROP DATABASE while other sessions are using it.
        m_other.reset();
        m_conn.reset();
        m_db.reset();
    }
    void init()
    {
        ENGINE_GUARD(m_conn->exec(QStringLiteral("DROP TABLE IF EXISTS acc"));
                     m_conn->exec(QStringLiteral("CREATE TABLE acc (id integer PRIMARY KEY, amount double precision)"));
                     m_conn->exec(QStringLiteral("INSERT INTO acc VALUES (1, 100), (2, 50)")));
    }

    // A transfer between two rows plus a new table and row: the other session
    // sees none of it until commit, and nothing at all after rollback.
    void endOfTransaction_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("commit") << true;
        QTest::newRow("rollback") << false;
    }
    void endOfTransaction()
    {
        QFETCH(bool, commit);
        // The transfer of 30 makes 100 and 50 into 70 and 80, and the added row raises the count
        // from 2 to 3. The working session reads its own 70 while the observer still gets 100
        // without waiting, as PostgreSQL readers are not blocked by an uncommitted update. The
        // table made inside survives only the commit row, hence IF EXISTS in the last statement.
        ENGINE_GUARD(
            m_conn->begin();
            QVERIFY(m_conn->inTransaction());
            m_conn->exec(QStringLiteral("UPDATE acc SET amount = amount - $1 WHERE id = 1"), {30.0});
            m_conn->exec(QStringLiteral("UPDATE acc SET amount = amount + $1 WHERE id = 2"), {30.0});
            m_conn->exec(QStringLiteral("INSERT INTO acc VALUES (3, 0)"));
            m_conn->exec(QStringLiteral("CREATE TABLE made_inside (x integer)"));
            QCOMPARE(count(*m_conn, QStringLiteral("SELECT amount FROM acc WHERE id = 1")), qint64(70));
            QCOMPARE(count(*m_other, QStringLiteral("SELECT amount FROM acc WHERE id = 1")), qint64(100));
            QCOMPARE(count(*m_other, QStringLiteral("SELECT count(*) FROM acc")), qint64(2));
            QVERIFY(!m_other->tableNames().contains(QStringLiteral("made_inside")));
            if (commit)
                m_conn->commit();
            else
                m_conn->rollback();
            QVERIFY(!m_conn->inTransaction());
            QCOMPARE(count(*m_other, QStringLiteral("SELECT amount FROM acc WHERE id = 1")), qint64(commit ? 70 : 100));
            QCOMPARE(count(*m_other, QStringLiteral("SELECT amount FROM acc WHERE id = 2")), qint64(commit ? 80 : 50));
            QCOMPARE(count(*m_other, QStringLiteral("SELECT count(*) FROM acc")), qint64(commit ? 3 : 2));
            QCOMPARE(m_other->tableNames().contains(QStringLiteral("made_inside")), commit);
            m_conn->exec(QStringLiteral("DROP TABLE IF EXISTS made_inside")));
    }

    // The server turns COMMIT after a failed statement into a rollback: that
    // must be reported, not taken for success.
    void commitAfterFailedStatementRaises()
    {
        // The duplicate key 2 puts the server's transaction in a failed state, yet it stays open
        // until commit or rollback. The commit both raises and ends it, so no rollback follows,
        // and the earlier update to 0 is gone: the observer reads 100.
        ENGINE_GUARD(
            m_conn->begin();
            m_conn->exec(QStringLiteral("UPDATE acc SET amount = 0 WHERE id = 1"));
            VERIFY_ENGINE_ERROR(engine::KeyViolation, m_conn->exec(QStringLiteral("INSERT INTO acc VALUES (2, 1)")));
            QVERIFY(m_conn->inTransaction());
            VERIFY_ENGINE_ERROR(engine::InvalidOperation, m_conn->commit());
            QVERIFY(!m_conn->inTransaction());
            QCOMPARE(count(*m_other, QStringLiteral("SELECT amount FROM acc WHERE id = 1")), qint64(100)));
    }

    void misuse()
    {
        // The refused second begin must leave the first transaction as it was: the DELETE after it
        // is still undone by the rollback, and both rows are back.
        ENGINE_GUARD(
            VERIFY_ENGINE_ERROR(engine::InvalidOperation, m_conn->commit());
            m_conn->rollback();   // nothing to undo: harmless
            m_conn->begin();
            VERIFY_ENGINE_ERROR(engine::InvalidOperation, m_conn->begin());
            QVERIFY(m_conn->inTransaction());
            m_conn->exec(QStringLiteral("DELETE FROM acc"));
            m_conn->rollback();
            QCOMPARE(count(*m_conn, QStringLiteral("SELECT count(*) FROM acc")), qint64(2)));
    }

    // A row another transaction holds is waited for (10 s by default), then
    // given up as DatabaseBusy, leaving the waiting session usable.
    void rowHeldByAnotherTransaction()
    {
        // The timeout is cut to 200 ms to keep the test short and set back afterwards because the
        // session is shared. The failed update ran outside a transaction, so the session can
        // update row 2 right away. Row 1 ends at 100, as neither the 1 nor the 2 was kept.
        ENGINE_GUARD(
            auto rows = m_other->select(QStringLiteral("SHOW lock_timeout"));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0).toString(), QStringLiteral("10s"));
            m_other->exec(QStringLiteral("SET lock_timeout = '200ms'"));
            m_conn->begin();
            m_conn->exec(QStringLiteral("UPDATE acc SET amount = 1 WHERE id = 1"));
            VERIFY_ENGINE_ERROR(engine::DatabaseBusy,
                                m_other->exec(QStringLiteral("UPDATE acc SET amount = 2 WHERE id = 1")));
            QCOMPARE(m_other->exec(QStringLiteral("UPDATE acc SET amount = 3 WHERE id = 2")), qint64(1));
            m_conn->rollback();
            m_other->exec(QStringLiteral("SET lock_timeout = '10s'"));
            QCOMPARE(count(*m_other, QStringLiteral("SELECT amount FROM acc WHERE id = 1")), qint64(100)));
    }

    // Savepoints, as the generic layer uses them inside a caller's transaction.
    void savepointUndoesPart()
    {
        // The duplicate key 1 would doom the whole transaction; going back to the savepoint clears
        // the failed state, so this commit succeeds. Row 3, added before the savepoint, stays and
        // row 4 goes with it, which leaves rows 1, 2 and 3.
        ENGINE_GUARD(
            m_conn->begin();
            m_conn->exec(QStringLiteral("INSERT INTO acc VALUES (3, 1)"));
            m_conn->exec(QStringLiteral("SAVEPOINT part"));
            m_conn->exec(QStringLiteral("INSERT INTO acc VALUES (4, 1)"));
            VERIFY_ENGINE_ERROR(engine::KeyViolation, m_conn->exec(QStringLiteral("INSERT INTO acc VALUES (1, 1)")));
            m_conn->exec(QStringLiteral("ROLLBACK TO SAVEPOINT part"));
            m_conn->commit();
            QCOMPARE(count(*m_other, QStringLiteral("SELECT count(*) FROM acc")), qint64(3));
            QCOMPARE(count(*m_other, QStringLiteral("SELECT count(*) FROM acc WHERE id = 4")), qint64(0)));
    }
};

VANTORELL_TEST(TestPgTransactions)
#include "tst_PgTransactions.moc"
