#include "engine/CatalogStore.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

#include <QMutex>
#include <QRegularExpression>

#include <atomic>
#include <thread>

using namespace engine;

namespace {

FieldDef fieldDef(const QString &name, FieldType type, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

IndexDef indexDef(const QString &name, const QString &fields, bool unique, bool nocase, bool descending)
{
    IndexDef x;
    x.name = name;
    x.fields = fields;
    x.primary = name.isEmpty();
    x.unique = unique || x.primary;
    x.caseInsensitive = nocase;
    x.descending = descending;
    return x;
}

// A session and a database of its own on the test server, as the program has them.
struct ServerCompany {
    testserver::ScratchDatabase scratch{QStringLiteral("pgengine")};
    Session session{testserver::uniqueName(QStringLiteral("PgEngine"))};
    std::unique_ptr<Database> db;

    ServerCompany()
    {
        session.setSessionType(SessionType::Remote);
        session.setRemoteSettings(testserver::settings());
        db = std::make_unique<Database>(session, QStringLiteral("Company"));
        db->setRemoteDatabase(scratch.name);
        db->open();
    }
    PgConnection &pg() { return dynamic_cast<PgConnection &>(db->connection()); }
};

// The statements a session sends while `work` runs.
QList<QPair<QString, QVariantList>> statementsOf(PgConnection &c, const std::function<void()> &work)
{
    QList<QPair<QString, QVariantList>> seen;
    c.setStatementObserver([&seen](const QString &sql, const QVariantList &params) { seen.append({sql, params}); });
    try {
        work();
    } catch (...) {
        c.setStatementObserver(nullptr);
        throw;
    }
    c.setStatementObserver(nullptr);
    return seen;
}

// Ends the server session of a connection, as a dropped line or a server
// restart would, and waits until it is gone.
void terminate(PgConnection &c)
{
    auto admin = testserver::superuserSession();
    auto r = admin->select(QStringLiteral("SELECT pg_terminate_backend($1, 10000)"), {c.serverProcessId()});
    QVERIFY(r->next());
    QVERIFY(r->value(0).toBool());
}

QString storedName(const ServerCompany &company, int code)
{
    auto other = company.scratch.open();
    auto r = other->select(QStringLiteral("SELECT \"name\" FROM \"items\" WHERE \"code\" = $1"), {code});
    return r->next() ? r->value(0).toString() : QStringLiteral("(no row)");
}

// Starts a new row of Items with its code and name, not yet posted.
void appendItem(Table &t, int code, const QString &name)
{
    t.append();
    t.fieldByName(QStringLiteral("Code")).setAsInteger(code);
    t.fieldByName(QStringLiteral("Name")).setAsString(name);
}

void createItems(Database &db)
{
    Table t(db, QStringLiteral("Items"));
    t.fieldDefs() = {fieldDef(QStringLiteral("Code"), FieldType::Integer),
                     fieldDef(QStringLiteral("Name"), FieldType::String, 20)};
    t.createTable();
    t.open();
    appendItem(t, 1, QStringLiteral("first"));
    t.post();
}

}

// What the engine asks of a PostgreSQL server: reads served by indexes.
class TestPgEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Users opening a new server database at the same moment each make its
    // engine tables when missing: the one who comes second finds them made,
    // and no one's opening fails (the server lets two simultaneous creations
    // of one table clash in its own catalog).
    void newDatabaseOpenedByManyAtOnce()
    {
        constexpr int users = 6;
        for (int round = 0; round < 8; ++round) {
            testserver::ScratchDatabase scratch{QStringLiteral("together")};
            std::vector<std::unique_ptr<Connection>> sessions;
            for (int i = 0; i < users; ++i)
                sessions.push_back(scratch.open());
            std::atomic<int> waiting{users};
            std::atomic<int> failed{0};
            QStringList why;
            QMutex whyLock;
            std::vector<std::thread> threads;
            for (int i = 0; i < users; ++i)
                threads.emplace_back([&, i] {
                    --waiting;
                    while (waiting > 0)
                        std::this_thread::yield();
                    try {
                        catalog::ensure(*sessions[size_t(i)]);
                    } catch (const EDBISAMEngineError &e) {
                        ++failed;
                        const QMutexLocker locked(&whyLock);
                        why << e.Message;
                    }
                });
            for (std::thread &t : threads)
                t.join();
            QVERIFY2(failed == 0, qPrintable(why.join(u'\n')));
            QVERIFY(sessions.front()->tableNames().contains(catalog::tableName(), Qt::CaseInsensitive));
        }
    }

    void initTestCase() { SKIP_WITHOUT_SERVER(); }

    // Every read of a table open and walk (first page, pages on either side,
    // the last page) is served by an index: with sequential scans and full
    // sorts priced out, the plan still has neither.
    void tableReadsUseAnIndex_data()
    {
        QTest::addColumn<QString>("indexFields");
        QTest::addColumn<bool>("unique");
        QTest::addColumn<bool>("nocase");
        QTest::addColumn<bool>("descending");
        QTest::newRow("row number") << QString() << false << false << false;
        QTest::newRow("integer") << QStringLiteral("Code") << false << false << false;
        QTest::newRow("unique integer") << QStringLiteral("Code") << true << false << false;
        QTest::newRow("text without case") << QStringLiteral("Name") << false << true << false;
        QTest::newRow("descending") << QStringLiteral("Name") << false << false << true;
        QTest::newRow("two fields") << QStringLiteral("Name;Code") << false << false << false;
        QTest::newRow("row number first") << QStringLiteral("RecordID;Code") << false << false << false;
    }
    void tableReadsUseAnIndex()
    {
        QFETCH(QString, indexFields);
        QFETCH(bool, unique);
        QFETCH(bool, nocase);
        QFETCH(bool, descending);
        ENGINE_GUARD({
            ServerCompany company;
            Table t(*company.db, QStringLiteral("Items"));
            t.fieldDefs() = {fieldDef(QStringLiteral("Code"), FieldType::Integer),
                             fieldDef(QStringLiteral("Name"), FieldType::String, 20)};
            if (!indexFields.isEmpty())
                t.indexDefs() = {indexDef(QStringLiteral("Chosen"), indexFields, unique, nocase, descending)};
            t.createTable();
            {
                TransactionGuard guard(*company.db);
                t.open();
                for (int i = 0; i < 300; ++i) {
                    t.append();
                    t.fieldByName(QStringLiteral("Code")).setAsInteger(i);
                    t.fieldByName(QStringLiteral("Name")).setAsString(i % 7 ? QStringLiteral("N%1").arg(i % 50) : QString());
                    t.post();
                }
                guard.commit();
                t.close();
            }
            if (!indexFields.isEmpty())
                t.setIndexName(QStringLiteral("Chosen"));
            PgConnection &c = company.pg();
            const auto statements = statementsOf(c, [&] {
                t.open();
                QVERIFY(!t.eof());
                for (int i = 0; i < 120; ++i)
                    t.next();
                t.last();
                for (int i = 0; i < 120; ++i)
                    t.prior();
            });
            c.exec(QStringLiteral("SET enable_seqscan = off"));
            c.exec(QStringLiteral("SET enable_sort = off"));
            const QRegularExpression fullSort(QStringLiteral("(?<!Incremental )Sort  \\("));
            int reads = 0;
            for (const auto &[sql, params] : statements) {
                if (!sql.startsWith(QLatin1String("SELECT")) || !sql.contains(QLatin1String("FROM \"items\"")))
                    continue;
                ++reads;
                auto plan = c.select(QStringLiteral("EXPLAIN ") + sql, params);
                QString text;
                while (plan->next())
                    text += plan->value(0).toString() + u'\n';
                QVERIFY2(!text.contains(QLatin1String("Seq Scan")) && !fullSort.match(text).hasMatch(),
                         qPrintable(sql + QStringLiteral("\n") + text));
            }
            QVERIFY(reads >= 4);
            c.exec(QStringLiteral("RESET enable_seqscan"));
            c.exec(QStringLiteral("RESET enable_sort"));
        });
    }

    // A table opened again only to append reads neither its catalog row
    // (the definition is kept while no user changes the structure) nor a page.
    void openingToAppendReadsNothingMore()
    {
        ENGINE_GUARD({
            ServerCompany company;
            createItems(*company.db);
            Table t(*company.db, QStringLiteral("Items"));
            t.open();
            t.close();
            const auto statements = statementsOf(company.pg(), [&] {
                t.open();
                t.append();
                t.fieldByName(QStringLiteral("Code")).setAsInteger(2);
                t.post();
                t.close();
            });
            QStringList reads;
            for (const auto &[sql, params] : statements)
                if (sql.contains(QLatin1String("\"vantorell$catalog\"")) || sql.startsWith(QLatin1String("SELECT \"recordid\"")))
                    reads << sql;
            QVERIFY2(reads.isEmpty(), qPrintable(reads.join(u'\n')));
            QCOMPARE(storedName(company, 2), QString());
        });
    }

    // AutoInc values come from a sequence: a transaction appending rows
    // holds nothing that another user's append waits for, and each append
    // sends the same statements as the one before.
    void autoIncHoldsNothing()
    {
        ENGINE_GUARD({
            ServerCompany company;
            Table t(*company.db, QStringLiteral("Numbered"));
            t.fieldDefs() = {fieldDef(QStringLiteral("No"), FieldType::AutoInc),
                             fieldDef(QStringLiteral("Name"), FieldType::String, 20)};
            t.definition().lastAutoInc = 100;
            t.createTable();
            t.open();
            company.db->startTransaction();
            QList<int> perPost;
            for (int i = 0; i < 3; ++i) {
                perPost << int(statementsOf(company.pg(), [&] {
                               t.append();
                               t.post();
                           }).size());
            }
            QCOMPARE(perPost, (QList<int>{perPost.first(), perPost.first(), perPost.first()}));
            QVERIFY(perPost.first() <= 2);
            QCOMPARE(t.fieldByName(QStringLiteral("No")).asInteger(), 103);

            Session other(testserver::uniqueName(QStringLiteral("PgEngineOther")));
            other.setSessionType(SessionType::Remote);
            other.setRemoteSettings(testserver::settings());
            Database otherDb(other, QStringLiteral("Company"));
            otherDb.setRemoteDatabase(company.scratch.name);
            otherDb.open();
            otherDb.connection().exec(QStringLiteral("SET lock_timeout = '1s'"));
            Table u(otherDb, QStringLiteral("Numbered"));
            u.open();
            u.append();
            u.post();   // waits for nothing of the open transaction
            QCOMPARE(u.fieldByName(QStringLiteral("No")).asInteger(), 104);
            company.db->rollback();
            // Values handed out are never handed out again.
            QCOMPARE(u.lastAutoIncValue(), qint64(104));
            t.append();
            t.post();
            QCOMPARE(t.fieldByName(QStringLiteral("No")).asInteger(), 105);
        });
    }

    // A line dropped while a record is being edited: the post that meets it
    // raises ConnectionFailed; nothing crashes; the next operation opens
    // the session again, with the record lock taken again.
    void lostLineWhileEditing_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("post again") << QStringLiteral("post again");
        QTest::newRow("close everything") << QStringLiteral("close everything");
        QTest::newRow("destroy the table") << QStringLiteral("destroy the table");
    }
    void lostLineWhileEditing()
    {
        QFETCH(QString, then);
        ENGINE_GUARD({
            ServerCompany company;
            createItems(*company.db);
            auto t = std::make_unique<Table>(*company.db, QStringLiteral("Items"));
            t->open();
            t->edit();
            t->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("changed"));
            terminate(company.pg());
            VERIFY_ENGINE_ERROR(ConnectionFailed, t->post());
            QCOMPARE(t->state(), DatasetState::Edit);
            if (then == QLatin1String("post again")) {
                t->post();
                QCOMPARE(storedName(company, 1), QStringLiteral("changed"));
                // The record lock is the session's again: another user cannot edit.
                Database &db = *company.db;
                t->edit();
                Session other(testserver::uniqueName(QStringLiteral("PgEngineOther")));
                other.setSessionType(SessionType::Remote);
                other.setRemoteSettings(testserver::settings());
                other.setLockRetryCount(0);
                Database otherDb(other, QStringLiteral("Company"));
                otherDb.setRemoteDatabase(company.scratch.name);
                Table u(otherDb, QStringLiteral("Items"));
                u.open();
                VERIFY_ENGINE_ERROR(RecordLocked, u.edit());
                t->cancel();
                u.edit();
                u.cancel();
                QVERIFY(db.isConnected());
            } else if (then == QLatin1String("close everything")) {
                t->close();
                company.db->close();
                t->open();
                QCOMPARE(t->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("first"));
            } else {
                t.reset();   // the destructor closes the table
                company.db->close();
                Table again(*company.db, QStringLiteral("Items"));
                again.open();
                QCOMPARE(again.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("first"));
            }
        });
    }

    // A line dropped inside a transaction: its work is gone, and the
    // database says so until the transaction's owner ends it; nothing of it
    // is written outside it.
    void lostLineInsideATransaction()
    {
        ENGINE_GUARD({
            ServerCompany company;
            createItems(*company.db);
            Table t(*company.db, QStringLiteral("Items"));
            t.open();
            company.db->startTransaction();
            appendItem(t, 2, QStringLiteral("second"));
            t.post();
            terminate(company.pg());
            appendItem(t, 3, QStringLiteral("third"));
            VERIFY_ENGINE_ERROR(ConnectionFailed, t.post());
            VERIFY_ENGINE_ERROR(ConnectionFailed, t.post());   // not on its own outside the transaction
            QVERIFY(company.db->inTransaction());
            VERIFY_ENGINE_ERROR(ConnectionFailed, company.db->commit());
            QCOMPARE(storedName(company, 2), QStringLiteral("(no row)"));
            QCOMPARE(storedName(company, 3), QStringLiteral("(no row)"));
            t.post();   // the owner ended it: the next operation works again
            QCOMPARE(storedName(company, 3), QStringLiteral("third"));
        });
    }

    // The commit is the first call after the line dropped: its failure ends
    // the transaction, and the next operation works.
    void lostLineFoundByTheCommit()
    {
        ENGINE_GUARD({
            ServerCompany company;
            createItems(*company.db);
            Table t(*company.db, QStringLiteral("Items"));
            t.open();
            company.db->startTransaction();
            appendItem(t, 2, QStringLiteral("second"));
            t.post();
            terminate(company.pg());
            VERIFY_ENGINE_ERROR(ConnectionFailed, company.db->commit());
            QVERIFY(!company.db->inTransaction());
            QCOMPARE(storedName(company, 2), QStringLiteral("(no row)"));
            appendItem(t, 3, QStringLiteral("third"));
            t.post();
            QCOMPARE(storedName(company, 3), QStringLiteral("third"));
        });
    }
};

VANTORELL_TEST(TestPgEngine)
#include "tst_PgEngine.moc"
