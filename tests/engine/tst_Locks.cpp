/*
 * Sets two sessions, fx->db() and fx->otherUser(), to work on the same tables and checks what one
 * may see, lock or open while the other is busy. Refusals are compared as error codes: errorCode
 * runs a lambda and yields the code of its failure, or 0. Each test has a _data twin that Qt Test
 * calls first, and the body then runs once for each backend row added there. The order of steps
 * inside a body matters, since a lock taken by one line decides what a later line is refused. The
 * last test puts the lock into a separate process, which it then kills.
 */
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <csignal>

using namespace engine;
using namespace testtables;

namespace {
// The error code of another user's exclusive open of the table (0: given).
int openedExclusively(Database &other, const QString &name)
{
    Table t(other, name);
    // Set before the open, because the open is where sole use is asked for and refused.
    t.setExclusive(true);
    return errorCode([&] {
        t.open();
        // Given up at once, so that a probe that succeeds leaves nothing behind to disturb the
        // next one. When the open fails, this line is not reached.
        t.close();
    });
}

// A second table beside People. It gets no rows: the tests that use it care only about whether it
// is in use.
TableDef otherTable()
{
    TableDef other;
    other.name = QStringLiteral("Other");
    other.fields = {fixture::field(QStringLiteral("N"), FieldType::Integer)};
    return other;
}
}

// Transactions and pessimistic locks between sessions and processes.
class TestLocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rollbackLeavesNoTrace_data() { EngineFixture::addBackendRows(); }
    void rollbackLeavesNoTrace()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", "X"}});
        TableDef counted;
        counted.name = QStringLiteral("Counted");
        // The AutoInc field shows what a rollback does to a value that was already drawn.
        counted.fields = {fixture::field(QStringLiteral("N"), FieldType::AutoInc)};
        create(fx->db(), counted);
        Table people(fx->db(), QStringLiteral("People"));
        Table c(fx->db(), QStringLiteral("Counted"));
        people.open();
        c.open();
        {
            // The guard starts the transaction and rolls it back at the end of the block. This
            // also holds when a failed QCOMPARE returns from the test early.
            TransactionGuard guard(fx->db());
            QVERIFY(fx->db().inTransaction());
            // Transactions do not nest. The refused second start must leave the first one open, as
            // the writes below still have to be rolled back with it.
            QCOMPARE(errorCode([&] { fx->db().startTransaction(); }), int(InvalidOperation));
            // An edit, an append and a drawn counter value are three kinds of change that the
            // rollback has to undo.
            people.edit();
            people.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("changed"));
            people.post();
            people.append();
            people.fieldByName(QStringLiteral("ID")).setAsInteger(2);
            people.post();
            c.append();
            c.post();
            QCOMPARE(c.fieldByName(QStringLiteral("N")).asInteger(), 1);
            // Other sessions see only what was committed.
            Table other(fx->otherUser(), QStringLiteral("People"));
            // This table is declared after the guard and so is destroyed before it: the other
            // session has let go of People when the rollback runs.
            other.open();
            QCOMPARE(other.recordCount(), qint64(1));
            QCOMPARE(other.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("a"));
        }   // not committed: rolled back
        QVERIFY(!fx->db().inTransaction());
        // The table stays open across the rollback and is read again here. The single name "a"
        // proves both that the edit is undone and that row 2 is gone.
        people.refresh();
        QCOMPARE(column(people, QStringLiteral("Name")), QStringList{"a"});
        // On a server the value drawn is used up, never handed out again.
        QCOMPARE(c.lastAutoIncValue(), qint64(fx->backend() == QLatin1String("postgres") ? 1 : 0));
        c.refresh();
        QVERIFY(c.isEmpty());

        // The counterpart: a delete that is committed does reach the other session.
        fx->db().startTransaction();
        people.first();
        people.deleteRecord();
        fx->db().commit();
        Table other(fx->otherUser(), QStringLiteral("People"));
        other.open();
        QVERIFY(other.isEmpty());
    }

    void failedWritesLeaveTheTransactionUsable_data() { EngineFixture::addBackendRows(); }
    // A refused post may undo only its own statement. PostgreSQL rejects all further statements in
    // a transaction after an error unless it goes back to a savepoint, so the writes that follow
    // each refusal are the real check.
    void failedWritesLeaveTheTransactionUsable()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", {}}});
        Table people(fx->db(), QStringLiteral("People"));
        people.open();
        fx->db().startTransaction();
        for (int id : {2, 1, 3, 2}) {   // the repeated statement fails in its prepared form too
            people.append();
            people.fieldByName(QStringLiteral("ID")).setAsInteger(id);
            people.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("n%1").arg(id));
            // With row 1 stored, the first 2 arrives at a count of 1 and is posted. Then 1
            // collides, 3 is posted, and the second 2 arrives at a count of 3 and collides with
            // the first.
            if (id == 1 || (id == 2 && people.recordCount() == 3)) {
                QCOMPARE(errorCode([&] { people.post(); }), int(KeyViolation));
                // The refused record has to be dropped before the next round appends another.
                people.cancel();
            } else {
                people.post();
            }
        }
        QVERIFY(people.locate(QStringLiteral("ID"), 3));
        people.edit();
        people.fieldByName(QStringLiteral("ID")).setAsInteger(1);
        QCOMPARE(errorCode([&] { people.post(); }), int(KeyViolation));
        // The refused post leaves the record in editing, so another key can be set and posted
        // without a new edit().
        people.fieldByName(QStringLiteral("ID")).setAsInteger(4);
        people.post();
        QVERIFY(people.locate(QStringLiteral("ID"), 2));
        people.deleteRecord();
        fx->db().commit();
        Table other(fx->otherUser(), QStringLiteral("People"));
        other.open();
        // Row 2 was posted and deleted again. Row 3 changed only its key, to 4, and keeps the name
        // "n3" it was appended with.
        QCOMPARE(column(other, QStringLiteral("Name")), (QStringList{"a", "n3"}));
        QCOMPARE(column(other, QStringLiteral("ID")), (QStringList{"1", "4"}));
    }

    // A query read only part-way must not stop this session from writing
    // after another session has written.
    void partlyReadQueryDoesNotBlockWrites_data() { EngineFixture::addBackendRows(); }
    void partlyReadQueryDoesNotBlockWrites()
    {
        ENGINE_FIXTURE(fx);
        std::vector<Person> rows;
        // The IDs run from 1 without gaps, so the reading at the end can tell a lost row from a
        // repeated one by counting.
        for (int i = 1; i <= 600; ++i)
            rows.push_back({i, QStringLiteral("p%1").arg(i), {}});
        addPeople(fx->db(), rows);
        Query q(fx->db());
        q.setSql({QStringLiteral("SELECT * FROM People ORDER BY ID")});
        q.open();
        // From here the query stays open on its first row while both sessions write.
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 1);

        Table other(fx->otherUser(), QStringLiteral("People"));
        other.open();
        // The writes below go to records 2, 3, 4 and 5, one each. No two of them compete for a
        // record lock, so a refusal could come only from the open query.
        QVERIFY(other.locate(QStringLiteral("ID"), 2));
        other.edit();
        other.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("by the other"));
        other.post();

        Table people(fx->db(), QStringLiteral("People"));
        people.open();
        QVERIFY(people.locate(QStringLiteral("ID"), 3));
        people.edit();   // outside a transaction
        people.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("autocommit"));
        people.post();
        other.refresh();
        QVERIFY(other.locate(QStringLiteral("ID"), 4));
        other.edit();
        other.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("again"));
        other.post();
        // The same kind of write once more, now in an explicit transaction while the query is
        // still unfinished.
        fx->db().startTransaction();
        QVERIFY(people.locate(QStringLiteral("ID"), 5));
        people.edit();
        people.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("in txn"));
        people.post();
        fx->db().commit();

        // The query goes on to its end, every row once.
        int n = 1;
        // The comma runs next() before eof() is tested. Row 1 was read at the open, so n starts at
        // 1 and each further row must carry the next number. The writes changed names only, which
        // leaves the order by ID as it was.
        while (q.next(), !q.eof())
            QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), ++n);
        QCOMPARE(n, 600);
        Table check(fx->otherUser(), QStringLiteral("People"));
        // Read through the other session, which shows that the write was committed and not just
        // visible to its own session.
        check.open();
        QVERIFY(check.locate(QStringLiteral("ID"), 5));
        QCOMPARE(check.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("in txn"));
    }

    void recordLockedByAnotherSession_data() { EngineFixture::addBackendRows(); }
    void recordLockedByAnotherSession()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", {}}, {2, "b", {}}});
        // Three retries of 40 ms each: a refusal must take at least 120 ms, which the timer checks
        // below.
        fx->otherUser().session().setLockRetryCount(3);
        fx->otherUser().session().setLockWaitTime(40);
        Table mine(fx->db(), QStringLiteral("People"));
        Table theirs(fx->otherUser(), QStringLiteral("People"));
        mine.open();
        theirs.open();
        // Both tables stand on record 1 after opening, so this lock is the one theirs runs into.
        mine.edit();
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(errorCode([&] { theirs.edit(); }), int(RecordLocked));
        QVERIFY2(timer.elapsed() >= 3 * 40, "the lock was not retried");
        // A refused edit must not leave the table half in editing, or the calls that follow would
        // start from the wrong state.
        QCOMPARE(theirs.state(), DatasetState::Browse);
        // Deleting needs the record lock as well, even without an edit before it.
        QCOMPARE(errorCode([&] { theirs.deleteRecord(); }), int(RecordLocked));
        theirs.next();
        theirs.edit();                        // another record is free
        theirs.cancel();
        // Moving onto a locked record is allowed; only editing or deleting it is refused.
        theirs.first();
        mine.cancel();                        // released on cancel
        theirs.edit();
        theirs.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("theirs"));
        QCOMPARE(errorCode([&] { mine.edit(); }), int(RecordLocked));
        theirs.post();                        // released on post
        // The copy held by mine still says "a" from before the other session's post. Without a
        // fresh read under the lock, this edit would start from the old value and could overwrite
        // the new one.
        mine.edit();
        QCOMPARE(mine.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("theirs"));   // read afresh
        // The edit is still open here: the lock must go even without a post or cancel.
        mine.close();                         // released on close
        theirs.edit();
        theirs.cancel();
    }

    void locksHeldToTheEndOfATransaction_data() { EngineFixture::addBackendRows(); }
    void locksHeldToTheEndOfATransaction()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", {}}});
        // No retries, as the length of the wait does not matter here.
        fx->otherUser().session().setLockRetryCount(0);
        Table mine(fx->db(), QStringLiteral("People"));
        Table theirs(fx->otherUser(), QStringLiteral("People"));
        mine.open();
        theirs.open();
        fx->db().startTransaction();
        mine.edit();
        mine.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("x"));
        // Outside a transaction this post would release the lock. Inside one the change can still
        // be undone, so the record stays locked until the transaction ends.
        mine.post();
        QCOMPARE(errorCode([&] { theirs.edit(); }), int(RecordLocked));
        fx->db().rollback();
        // The rollback gives back both things: the lock is free, and the name is "a" again, not
        // "x".
        theirs.edit();
        QCOMPARE(theirs.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("a"));
        theirs.cancel();
    }

    // Tables closed inside a transaction stay in use to its end, commit or
    // rollback, and are all let go then; outside one a close lets go at once.
    void tablesClosedInATransactionStayInUseToItsEnd_data() { EngineFixture::addBackendRows(); }
    void tablesClosedInATransactionStayInUseToItsEnd()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", {}}});
        create(fx->db(), otherTable());
        fx->otherUser().session().setLockRetryCount(0);
        // The lambda hides the function of the same name, so its body needs the leading :: to
        // reach the function instead of itself.
        const auto openedExclusively = [&](const QString &name) { return ::openedExclusively(fx->otherUser(), name); };
        const QStringList names{QStringLiteral("People"), QStringLiteral("Other")};
        // Commit and rollback are separate ways out of a transaction, and both have to let go of
        // the tables.
        for (const bool commit : {true, false}) {
            fx->db().startTransaction();
            for (const QString &name : names) {
                // The Table object is closed and destroyed within the loop, so the use that is
                // still found below belongs to the transaction, not to an object.
                Table t(fx->db(), name);
                t.open();
                t.first();
                t.close();
            }
            Table again(fx->db(), names.front());   // the same table once more in the transaction
            // If the second use were recorded separately but let go only once, People would still
            // count as in use after the end.
            again.open();
            again.close();
            for (const QString &name : names)
                QCOMPARE(openedExclusively(name), int(TableInUse));
            commit ? fx->db().commit() : fx->db().rollback();
            for (const QString &name : names)
                QCOMPARE(openedExclusively(name), 0);
        }
        Table t(fx->db(), names.front());
        t.open();
        QCOMPARE(openedExclusively(names.front()), int(TableInUse));
        t.close();
        QCOMPARE(openedExclusively(names.front()), 0);
    }

    // Tables held ahead for a transaction are in use to its end; one whose
    // lock is refused, or that is missing, is left for its own open to report.
    void tablesHeldAheadForATransaction_data() { EngineFixture::addBackendRows(); }
    void tablesHeldAheadForATransaction()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", {}}});
        create(fx->db(), otherTable());
        fx->otherUser().session().setLockRetryCount(0);
        // Both sessions meet a refusal in this test, this one on Other and the other one on
        // People, so neither is to wait.
        fx->session().setLockRetryCount(0);
        Table theirsOther(fx->otherUser(), QStringLiteral("Other"));
        theirsOther.setExclusive(true);
        // Opened before the transaction, so that holdTables meets one table it can have, one that
        // is refused and one that does not exist.
        theirsOther.open();
        const auto openedExclusively = [&](const QString &name) { return ::openedExclusively(fx->otherUser(), name); };

        fx->db().startTransaction();
        // This call stands outside errorCode on purpose: the refused and the missing table must
        // not make it fail, nor keep People from being held.
        fx->db().holdTables({QStringLiteral("People"), QStringLiteral("Other"), QStringLiteral("Missing")});
        QCOMPARE(openedExclusively(QStringLiteral("People")), int(TableInUse));
        // Each open gives its own reason, TableInUse here and TableMissing below.
        QCOMPARE(errorCode([&] { Table(fx->db(), QStringLiteral("Other")).open(); }), int(TableInUse));
        QCOMPARE(errorCode([&] { Table(fx->db(), QStringLiteral("Missing")).open(); }), int(TableMissing));
        {
            // A table held ahead must remain usable for its own session. The block closes it
            // before the commit, so only the transaction still holds it.
            Table people(fx->db(), QStringLiteral("People"));
            people.open();
            people.append();
            people.fieldByName(QStringLiteral("ID")).setAsInteger(2);
            people.post();
        }
        fx->db().commit();
        QCOMPARE(openedExclusively(QStringLiteral("People")), 0);
        theirsOther.close();
        Table people(fx->otherUser(), QStringLiteral("People"));
        people.open();
        // Row 1 from the setup and the committed row 2.
        QCOMPARE(people.recordCount(), qint64(2));
    }

    void exclusiveUseOfATable_data() { EngineFixture::addBackendRows(); }
    void exclusiveUseOfATable()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", {}}});
        fx->otherUser().session().setLockRetryCount(1);
        fx->otherUser().session().setLockWaitTime(10);
        Table shared(fx->db(), QStringLiteral("People"));
        shared.open();
        Table exclusive(fx->otherUser(), QStringLiteral("People"));
        exclusive.setExclusive(true);
        QCOMPARE(errorCode([&] { exclusive.open(); }), int(TableInUse));
        // Deleting and emptying a table need sole use of it, so one ordinary open elsewhere is
        // enough to refuse them.
        QCOMPARE(errorCode([&] { Table(fx->otherUser(), QStringLiteral("People")).deleteTable(); }), int(TableInUse));
        QCOMPARE(errorCode([&] { Table(fx->otherUser(), QStringLiteral("People")).emptyTable(); }), int(TableInUse));
        shared.close();
        exclusive.open();
        // The rule works the other way too: an exclusive open shuts out an ordinary one.
        QCOMPARE(errorCode([&] { shared.open(); }), int(TableInUse));
        exclusive.close();
        shared.open();
        // Must come before the delete, which would otherwise be refused with TableInUse as above.
        shared.close();
        Table(fx->otherUser(), QStringLiteral("People")).deleteTable();
        QVERIFY(!fx->db().tableExists(QStringLiteral("People")));
    }

    void lockOfAKilledProcessVanishes_data() { EngineFixture::addBackendRows(); }
    void lockOfAKilledProcessVanishes()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", {}}, {5, "e", {}}});
        // The lock is held by a program of its own, because it has to die without warning while
        // the test lives on.
        QProcess holder;
        holder.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/engine_lock_holder"));
        holder.setArguments(fx->locationArguments() << QStringLiteral("People") << QStringLiteral("5"));
        holder.start();
        QVERIFY2(holder.waitForStarted(10000), qPrintable(holder.errorString()));
        QVERIFY2(holder.waitForReadyRead(20000), holder.readAllStandardError().constData());
        // Waiting for this line keeps the edit below from racing the holder to the record.
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        fx->session().setLockRetryCount(2);
        fx->session().setLockWaitTime(20);
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        QVERIFY(t.locate(QStringLiteral("ID"), 5));
        QCOMPARE(errorCode([&] { t.edit(); }), int(RecordLocked));
        QVERIFY(t.locate(QStringLiteral("ID"), 1));
        t.edit();                              // only that record is locked
        t.cancel();

        ::kill(pid_t(holder.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the holder gets no chance to release anything itself.
        // CrashExit confirms that it died by a signal and did not exit in the ordinary way.
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
        // The server may take a moment to notice the dead client.
        fx->session().setLockRetryCount(100);
        // Up to 100 tries 50 ms apart allow about 5 seconds, where 2 tries of 20 ms were enough
        // while a refusal was wanted.
        fx->session().setLockWaitTime(50);
        // The table was left on record 1, so it has to go back to the record that was locked.
        QVERIFY(t.locate(QStringLiteral("ID"), 5));
        t.edit();
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("free"));
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("free"));
    }
};

VANTORELL_TEST(TestLocks)
#include "tst_Locks.moc"
