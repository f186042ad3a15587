/*
 * Drives the connection layer directly with hand-written SQL, not through the engine's tables or
 * queries. Slots with a _data partner run once per back-end row that EngineFixture adds and get
 * their database from the fixture; the folder and memory tests open their connections themselves.
 * Where two users matter, a belongs to the fixture's database and b to its other user, so locks
 * and uncommitted rows are judged from a second connection. Each test makes the SQL tables it
 * needs, and the one in the process-wide memory database drops its table again, since that
 * database outlives the test.
 */
#include "engine/BulkWrite.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <stdexcept>
#include <QTest>

using namespace engine;

// The back-end connections: advisory locks between connections, transactions,
// the folder's files and the process-wide memory database.
class TestConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locksConflictBetweenConnections_data() { EngineFixture::addBackendRows(); }
    void locksConflictBetweenConnections()
    {
        ENGINE_FIXTURE(fx);
        Connection &a = fx->db().connection();
        Connection &b = fx->otherUser().connection();
        // The third argument asks for an exclusive lock when true and a shared one when false; the
        // first two, space and key, together name the lock.
        QVERIFY(a.tryLock(7, 42, true));
        QVERIFY(a.tryLock(7, 42, true));      // the holder may take it again
        QVERIFY(!b.tryLock(7, 42, true));
        QVERIFY(!b.tryLock(7, 42, false));
        QVERIFY(b.tryLock(7, 43, true));      // another key of the same space
        QVERIFY(b.tryLock(8, 42, true));      // the same key in another space
        // One unlock frees the lock although a took it twice: repeated takes by the holder are not
        // counted, so b succeeds on the next line.
        a.unlock(7, 42);
        QVERIFY(b.tryLock(7, 42, true));
        b.unlock(7, 42);

        QVERIFY(a.tryLock(9, 1, false));
        QVERIFY(b.tryLock(9, 1, false));      // shared with shared
        QVERIFY(!b.tryLock(9, 1, true));      // but not exclusive while another shares
        a.unlock(9, 1);
        // b still holds its own shared lock here, so this also shows that the last sharer can go
        // up to exclusive without unlocking first.
        QVERIFY(b.tryLock(9, 1, true));
        QVERIFY(!a.tryLock(9, 1, false));
    }

    void commitIsSeenRollbackLeavesNothing_data() { EngineFixture::addBackendRows(); }
    void commitIsSeenRollbackLeavesNothing()
    {
        ENGINE_FIXTURE(fx);
        Connection &a = fx->db().connection();
        Connection &b = fx->otherUser().connection();
        a.exec(QStringLiteral("CREATE TABLE \"t\" (\"v\" INTEGER)"));
        a.begin();
        QVERIFY(a.inTransaction());
        // A nested begin is refused, but the outer transaction goes on: the insert below still
        // belongs to it and disappears with the rollback.
        QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError, a.begin());
        a.exec(QStringLiteral("INSERT INTO \"t\" (\"v\") VALUES ($1)"), {1});
        auto count = [](Connection &c) {
            auto r = c.select(QStringLiteral("SELECT COUNT(*) FROM \"t\""));
            // -1 keeps a select without any row apart from a true count of 0, which two of the
            // checks expect.
            return r->next() ? r->value(0).toLongLong() : -1;
        };
        QCOMPARE(count(b), 0);                // not committed yet
        a.rollback();
        QVERIFY(!a.inTransaction());
        QCOMPARE(count(a), 0);
        a.begin();
        // $1 is bound once and used twice, so the rows are 5, 5 and 6: a count of 3, and 5 + 5 =
        // 10 for the sum over v = 5 below.
        a.exec(QStringLiteral("INSERT INTO \"t\" (\"v\") VALUES ($1), ($1), ($2)"), {5, 6});
        a.commit();
        QCOMPARE(count(b), 3);
        auto r = b.select(QStringLiteral("SELECT SUM(\"v\") FROM \"t\" WHERE \"v\" = $1"), {5});
        QVERIFY(r->next());
        QCOMPARE(r->value(0).toLongLong(), 10);
    }

    void valuesRoundTrip_data() { EngineFixture::addBackendRows(); }
    void valuesRoundTrip()
    {
        ENGINE_FIXTURE(fx);
        Connection &c = fx->db().connection();
        c.exec(QStringLiteral("CREATE TABLE \"v\" (\"t\" %1, \"i\" %2, \"f\" %3, \"b\" %4, \"x\" %5)")
                   .arg(c.columnType(FieldType::String, 10), c.columnType(FieldType::Integer, 0),
                        c.columnType(FieldType::Float, 0), c.columnType(FieldType::Blob, 0),
                        c.columnType(FieldType::Memo, 0)));
        // The length is passed because the data starts with a zero byte, where a plain C string
        // would end and leave an empty array.
        const QByteArray bytes("\0\1\2\xff", 4);
        c.exec(QStringLiteral("INSERT INTO \"v\" VALUES ($1, $2, $3, $4, $5)"),
               {QStringLiteral("Zoë"), qint64(2147483647), 2.5, bytes, QVariant()});
        auto r = c.select(QStringLiteral("SELECT \"t\", \"i\", \"f\", \"b\", \"x\" FROM \"v\""));
        QVERIFY(r->next());
        QCOMPARE(r->value(0).toString(), QStringLiteral("Zoë"));
        QCOMPARE(r->value(1).toLongLong(), qint64(2147483647));
        QCOMPARE(r->value(2).toDouble(), 2.5);
        QCOMPARE(r->value(3).toByteArray(), bytes);
        // SQL NULL comes back as an invalid QVariant, the same form in which it was bound.
        QVERIFY(!r->value(4).isValid());
        QVERIFY(!r->next());
    }

    void folderDatabaseIsOneFileInTheFolder()
    {
        QTemporaryDir dir;
        {
            // The inner scope closes the connection before the folder is listed and reopened; the
            // lock on (1, 1) is left held on purpose, so that only closing can release it.
            auto c = openSqliteFolder(dir.path());
            c->exec(QStringLiteral("CREATE TABLE \"a\" (\"x\" INTEGER)"));
            c->exec(QStringLiteral("INSERT INTO \"a\" VALUES (1)"));
            QVERIFY(c->tryLock(1, 1, true));
        }
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        QVERIFY2(files.contains(QStringLiteral("vantorell.db")), qPrintable(files.join(u',')));
        // Nothing but the database, its write-ahead log files and the lock file.
        for (const QString &f : files)
            QVERIFY2(f.startsWith(QLatin1String("vantorell.")), qPrintable(f));
        // Reopened, the data is there and the lock went with the connection.
        auto c = openSqliteFolder(dir.path());
        auto r = c->select(QStringLiteral("SELECT COUNT(*) FROM \"a\""));
        QVERIFY(r->next());
        QCOMPARE(r->value(0).toLongLong(), 1);
        QVERIFY(c->tryLock(1, 1, true));
        auto j = c->select(QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(j->next());
        QCOMPARE(j->value(0).toString(), QStringLiteral("wal"));
    }

    void missingFolderIsRefused()
    {
        QTemporaryDir dir;
        try {
            openSqliteFolder(dir.path() + QStringLiteral("/nowhere"));
            QFAIL("a missing folder was opened");
        } catch (const EDBISAMEngineError &e) {
            QCOMPARE(e.ErrorCode, int(ConnectionFailed));
        }
        // The refusal must come before anything is created, or a mistyped path would leave an
        // empty folder behind.
        QVERIFY(!QDir(dir.path() + QStringLiteral("/nowhere")).exists());
    }

    void memoryDatabaseIsOneForTheProcess()
    {
        Connection &m = memoryConnection();
        QCOMPARE(&m, &memoryConnection());
        m.exec(QStringLiteral("CREATE TABLE \"memcheck\" (\"x\" INTEGER)"));
        memoryConnection().exec(QStringLiteral("INSERT INTO \"memcheck\" VALUES (3)"));
        auto r = m.select(QStringLiteral("SELECT \"x\" FROM \"memcheck\""));
        QVERIFY(r->next());
        QCOMPARE(r->value(0).toLongLong(), 3);
        // The select was not read to its end; its result is released first because an open read on
        // the same connection can block dropping the table.
        r.reset();
        m.exec(QStringLiteral("DROP TABLE \"memcheck\""));
    }

    void badSqlRaisesInvalidSql_data() { EngineFixture::addBackendRows(); }
    void badSqlRaisesInvalidSql()
    {
        ENGINE_FIXTURE(fx);
        try {
            fx->db().connection().exec(QStringLiteral("SELEKT 1"));
            QFAIL("no error");
        } catch (const EDBISAMEngineError &e) {
            // Each back end reports a syntax error in its own way, yet callers get the same code
            // from both.
            QCOMPARE(e.ErrorCode, int(InvalidSql));
        }
    }

    // A bulk write keeps few of a folder database's pages while it lasts,
    // inside and outside a transaction, and gives the usual cache back when
    // it ends, also when the writes fail; a server's cache is its own.
    void bulkWriteKeepsFewPagesWhileItLasts_data() { EngineFixture::addBackendRows(); }
    void bulkWriteKeepsFewPagesWhileItLasts()
    {
        ENGINE_FIXTURE(fx);
        if (fx->backend() == QLatin1String("postgres")) {
            const BulkWrite bulk(fx->db());   // nothing to set, nothing raised
            return;
        }
        Connection &c = fx->db().connection();
        // SQLite gives a negative cache_size for a limit in KiB and a positive one for a number of
        // pages, hence the minus signs in the comparisons.
        const auto cacheSize = [&c] {
            auto r = c.select(QStringLiteral("PRAGMA cache_size"));
            return r->next() ? r->value(0).toLongLong() : 0;
        };
        const qint64 usual = cacheSize();
        // Being more negative means a larger cache: with a cacheKb of 1000, a usual value of -8000
        // would pass. Without this difference the checks below could not tell the two settings
        // apart. The fallback 0 fails here as well.
        QVERIFY(usual < -BulkWrite::cacheKb);
        {
            const BulkWrite bulk(fx->db());
            QCOMPARE(cacheSize(), qint64(-BulkWrite::cacheKb));
        }
        QCOMPARE(cacheSize(), usual);
        try {
            // Declared before bulk, the guard is destroyed after it: when the throw unwinds, the
            // cache setting is given back while the transaction is still open, and only then does
            // the guard end it.
            TransactionGuard transaction(fx->db());
            const BulkWrite bulk(fx->db());
            QCOMPARE(cacheSize(), qint64(-BulkWrite::cacheKb));
            throw std::runtime_error("a failed write");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!fx->db().inTransaction());
        QCOMPARE(cacheSize(), usual);
    }
};

VANTORELL_TEST(TestConnection)
#include "tst_Connection.moc"
