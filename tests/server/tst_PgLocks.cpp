#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

using engine::Connection;

namespace {

// "test_server --hold-server-lock DATABASE SPACE KEY": the process takes an
// exclusive lock in the server database, says "locked" and waits to be killed.
// Runs before main(), so the test executable serves as its own lock holder.
[[maybe_unused]] const bool lockHolderDone = [] {
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (args.size() < 5 || args[1] != "--hold-server-lock")
        return false;
    prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlive the test
    try {
        auto conn = engine::openServerDatabase(testserver::settings(), QString::fromUtf8(args[2]));
        if (!conn->tryLock(args[3].toLongLong(), args[4].toLongLong(), true)) {
            std::fputs("busy\n", stdout);
            std::fflush(stdout);
            _exit(1);
        }
        std::fputs("locked\n", stdout);
        std::fflush(stdout);
        sleep(120);
    } catch (const EDBISAMEngineError &e) {
        std::fprintf(stdout, "error %d: %s\n", e.ErrorCode, e.what());
        std::fflush(stdout);
    }
    _exit(2);
}();

}

// Advisory locks between sessions: shared and exclusive, re-entrant in one
// session, and gone with the session or its process.
class TestPgLocks : public QObject
{
    Q_OBJECT

    std::unique_ptr<testserver::ScratchDatabase> m_db;
    std::unique_ptr<Connection> m_a;
    std::unique_ptr<Connection> m_b;

private Q_SLOTS:
    void initTestCase()
    {
        SKIP_WITHOUT_SERVER();
        ENGINE_GUARD(m_db = std::make_unique<testserver::ScratchDatabase>(QStringLiteral("locks")));
    }
    void cleanupTestCase()
    {
        m_db.reset();
    }
    // Fresh sessions for every test: no lock carries over.
    void init()
    {
        ENGINE_GUARD(m_a = m_db->open(); m_b = m_db->open());
    }
    void cleanup()
    {
        m_a.reset();
        m_b.reset();
    }

    void modesConflict_data()
    {
        QTest::addColumn<bool>("firstExclusive");
        QTest::addColumn<bool>("secondExclusive");
        QTest::addColumn<bool>("secondGets");
        QTest::newRow("exclusive, exclusive") << true << true << false;
        QTest::newRow("exclusive, shared") << true << false << false;
        QTest::newRow("shared, exclusive") << false << true << false;
        QTest::newRow("shared, shared") << false << false << true;
    }
    void modesConflict()
    {
        QFETCH(bool, firstExclusive);
        QFETCH(bool, secondExclusive);
        QFETCH(bool, secondGets);
        ENGINE_GUARD(
            QVERIFY(m_a->tryLock(7, 1001, firstExclusive));
            QCOMPARE(m_b->tryLock(7, 1001, secondExclusive), secondGets);
            m_a->unlock(7, 1001);
            if (secondGets)
                m_b->unlock(7, 1001);
            QVERIFY(m_b->tryLock(7, 1001, true)));
    }

    void keysAreDistinct_data()
    {
        QTest::addColumn<qint64>("spaceA");
        QTest::addColumn<qint64>("keyA");
        QTest::addColumn<qint64>("spaceB");
        QTest::addColumn<qint64>("keyB");
        QTest::addColumn<bool>("conflict");
        const qint64 big = qint64(1) << 40;
        QTest::newRow("same pair") << qint64(1) << qint64(2) << qint64(1) << qint64(2) << true;
        QTest::newRow("swapped pair") << qint64(1) << qint64(2) << qint64(2) << qint64(1) << false;
        QTest::newRow("other key") << qint64(1) << qint64(2) << qint64(1) << qint64(3) << false;
        QTest::newRow("same wide pair") << big << qint64(5) << big << qint64(5) << true;
        QTest::newRow("wide keys differ") << qint64(3) << big << qint64(3) << big + 1 << false;
        QTest::newRow("wide and narrow") << big << qint64(5) << qint64(0) << qint64(5) << false;
        QTest::newRow("negative") << qint64(-1) << qint64(-2) << qint64(-1) << qint64(-2) << true;
    }
    void keysAreDistinct()
    {
        QFETCH(qint64, spaceA);
        QFETCH(qint64, keyA);
        QFETCH(qint64, spaceB);
        QFETCH(qint64, keyB);
        QFETCH(bool, conflict);
        ENGINE_GUARD(QVERIFY(m_a->tryLock(spaceA, keyA, true));
                     QCOMPARE(m_b->tryLock(spaceB, keyB, true), !conflict));
    }

    // Taking a lock again is harmless, and one unlock releases it whatever
    // was taken before.
    void retakenLockReleasedByOneUnlock()
    {
        ENGINE_GUARD(
            QVERIFY(m_a->tryLock(9, 1, true));
            QVERIFY(m_a->tryLock(9, 1, true));
            QVERIFY(m_a->tryLock(9, 1, false));
            m_a->unlock(9, 1);
            QVERIFY(m_b->tryLock(9, 1, true));
            m_b->unlock(9, 1);
            // shared, then raised to exclusive while no one else holds it
            QVERIFY(m_a->tryLock(9, 2, false));
            QVERIFY(m_a->tryLock(9, 2, true));
            QVERIFY(!m_b->tryLock(9, 2, false));
            m_a->unlock(9, 2);
            QVERIFY(m_b->tryLock(9, 2, true)));
    }

    void sharedHolderBlocksRaise()
    {
        ENGINE_GUARD(QVERIFY(m_a->tryLock(9, 3, false));
                     QVERIFY(m_b->tryLock(9, 3, false));
                     QVERIFY(!m_a->tryLock(9, 3, true));
                     m_b->unlock(9, 3);
                     QVERIFY(m_a->tryLock(9, 3, true)));
    }

    void unlockingAnotherSessionsLockDoesNothing()
    {
        ENGINE_GUARD(QVERIFY(m_a->tryLock(9, 4, true));
                     m_b->unlock(9, 4);
                     QVERIFY(!m_b->tryLock(9, 4, false)));
    }

    // Session-level locks: a rolled-back transaction keeps them.
    void lockOutlivesTransaction()
    {
        ENGINE_GUARD(m_a->begin();
                     QVERIFY(m_a->tryLock(9, 5, true));
                     m_a->rollback();
                     QVERIFY(!m_b->tryLock(9, 5, true)));
    }

    // A lock and the read made once it is held go in one step: without the
    // lock nothing is read; a read that fails keeps the lock it was given,
    // so the caller can let go of it.
    void lockAndRead()
    {
        ENGINE_GUARD(
            auto got = m_a->tryLockAndSelect(9, 20, true, QStringLiteral("SELECT $1::integer + 1"), {41});
            QVERIFY(got.locked);
            QVERIFY(!got.failure);
            QVERIFY(got.rows && got.rows->next());
            QCOMPARE(got.rows->value(0).toInt(), 42);
            auto refused = m_b->tryLockAndSelect(9, 20, false, QStringLiteral("SELECT 1"), {});
            QVERIFY(!refused.locked);
            QVERIFY(!refused.rows);

            auto failed = m_b->tryLockAndSelect(9, 21, true, QStringLiteral("SELECT * FROM \"no such table\""), {});
            QVERIFY(failed.locked);
            QVERIFY(failed.failure);
            QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError, std::rethrow_exception(failed.failure));
            QVERIFY(!m_a->tryLock(9, 21, false));
            m_b->unlock(9, 21);
            QVERIFY(m_a->tryLock(9, 21, true)));
    }

    // The locks let go with a commit go only when the commit succeeds: a
    // commit the server refuses leaves them held until they are let go.
    void commitLetsGoOfLocksOnlyWhenItSucceeds()
    {
        ENGINE_GUARD(
            m_a->begin();
            QVERIFY(m_a->tryLock(9, 30, true));
            QVERIFY(m_a->tryLock(9, 31, false));
            m_a->commitAndUnlock({{9, 30}, {9, 31}});
            QVERIFY(!m_a->inTransaction());
            QVERIFY(m_b->tryLock(9, 30, true));
            QVERIFY(m_b->tryLock(9, 31, true));

            m_a->exec(QStringLiteral("CREATE TEMP TABLE once (k integer UNIQUE DEFERRABLE INITIALLY DEFERRED)"));
            m_a->begin();
            QVERIFY(m_a->tryLock(9, 32, true));
            m_a->exec(QStringLiteral("INSERT INTO once VALUES (1), (1)"));
            QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError, m_a->commitAndUnlock({{9, 32}}));
            QVERIFY(!m_a->inTransaction());
            QVERIFY(!m_b->tryLock(9, 32, false));
            m_a->unlockAll({{9, 32}});
            QVERIFY(m_b->tryLock(9, 32, true)));
    }

    void closedSessionReleases()
    {
        // The server ends the closed session a moment after the close returns.
        ENGINE_GUARD(QVERIFY(m_a->tryLock(9, 6, true));
                     m_a.reset();
                     QTRY_VERIFY_WITH_TIMEOUT(m_b->tryLock(9, 6, true), 5000));
    }

    // Locks belong to the tables of one path: another company on the same
    // server never meets them, another name for the same path does.
    void locksBelongToTheirPath_data()
    {
        QTest::addColumn<bool>("samePath");
        QTest::newRow("other path") << false;
        QTest::newRow("same path, other name") << true;
    }
    void locksBelongToTheirPath()
    {
        QFETCH(bool, samePath);
        ENGINE_GUARD(
            testserver::ScratchDatabase other(QStringLiteral("lockpeer"), samePath ? m_db->path : QString());
            auto c = other.open();
            QVERIFY(m_a->tryLock(21, 22, true));
            QCOMPARE(c->tryLock(21, 22, true), !samePath));
    }

    void killedProcessReleases()
    {
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold-server-lock"), m_db->name, QStringLiteral("11"), QStringLiteral("12")});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        ENGINE_GUARD(
            QVERIFY(!m_b->tryLock(11, 12, false));
            holder.kill();   // SIGKILL: no chance to unlock
            QVERIFY(holder.waitForFinished());
            // The server ends the session once it notices the closed line.
            QTRY_VERIFY_WITH_TIMEOUT(m_b->tryLock(11, 12, true), 15000));
    }
};

VANTORELL_TEST(TestPgLocks)
#include "tst_PgLocks.moc"
