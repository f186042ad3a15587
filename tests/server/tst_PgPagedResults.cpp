#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/PgPagedRows.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

using namespace engine;

namespace {

// A session and a database of its own with "Items" (Code, Name): codes 1..n.
struct PagedCompany {
    testserver::ScratchDatabase scratch{QStringLiteral("pgpaged")};
    Session session{testserver::uniqueName(QStringLiteral("PgPaged"))};
    std::unique_ptr<Database> db;

    explicit PagedCompany(int rows)
    {
        session.setSessionType(SessionType::Remote);
        session.setRemoteSettings(testserver::settings());
        db = std::make_unique<Database>(session, QStringLiteral("Company"));
        db->setRemoteDatabase(scratch.name);
        db->open();
        Table t(*db, QStringLiteral("Items"));
        FieldDef code;
        code.name = QStringLiteral("Code");
        code.type = FieldType::Integer;
        FieldDef name;
        name.name = QStringLiteral("Name");
        name.type = FieldType::String;
        name.size = 20;
        IndexDef primary;
        primary.fields = QStringLiteral("Code");
        primary.primary = primary.unique = true;
        t.fieldDefs() = {code, name};
        t.indexDefs() = {primary};
        t.createTable();
        db->connection().exec(QStringLiteral("INSERT INTO \"items\" (\"code\", \"name\") "
                                             "SELECT g, 'item ' || g FROM generate_series(1, $1::integer) g"),
                              {rows});
    }
    PgConnection &pg() { return dynamic_cast<PgConnection &>(db->connection()); }
    const pg::ResultPages &pages() { return pg().resultPages(); }

    std::unique_ptr<Query> query(const QString &sql)
    {
        auto q = std::make_unique<Query>(*db);
        q->setSql({sql});
        q->open();
        return q;
    }
};

// Ends a server session, as a dropped line or a server restart would.
void terminate(int processId)
{
    auto admin = testserver::superuserSession();
    auto r = admin->select(QStringLiteral("SELECT pg_terminate_backend($1, 10000)"), {processId});
    QVERIFY(r->next());
    QVERIFY(r->value(0).toBool());
}

// Walks on from the current row; the codes seen until the end or a failure.
QList<int> walk(Query &q, int *failure)
{
    QList<int> codes;
    *failure = 0;
    try {
        for (; !q.eof(); q.next())
            codes << q.fieldByName(QStringLiteral("Code")).asInteger();
    } catch (const EDBISAMEngineError &e) {
        *failure = e.ErrorCode;
    }
    return codes;
}

}

// Query results on a server database are read in pages: held part-way on a
// reader of their own, the session free meanwhile; failures met part-way are
// engine errors, and the next query works.
class TestPgPagedResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SKIP_WITHOUT_SERVER(); }

    // A query held part-way keeps a reader, not the session: the session
    // holds no transaction and takes locks as ever. A result read to its
    // end gives its reader back; more held queries than readers are read
    // whole and still right.
    void heldQueriesUseReaders()
    {
        ENGINE_GUARD({
            PagedCompany company(5000);
            auto held = company.query(QStringLiteral("SELECT Code FROM Items ORDER BY Code"));
            held->next();
            QCOMPARE(company.pages().readersInUse(), 1);
            QVERIFY(!company.pg().inTransaction());
            QVERIFY(company.pg().tryLock(1, 1, true));
            company.pg().unlock(1, 1);

            auto small = company.query(QStringLiteral("SELECT Code FROM Items WHERE Code <= 5 ORDER BY Code"));
            QCOMPARE(company.pages().readersInUse(), 1);   // read whole at once: its reader is back

            std::vector<std::unique_ptr<Query>> many;
            for (int i = 0; i < pg::ResultPages::maxReaders + 2; ++i) {
                many.push_back(company.query(QStringLiteral("SELECT Code FROM Items WHERE Code > %1 ORDER BY Code").arg(i)));
                QCOMPARE(many.back()->fieldByName(QStringLiteral("Code")).asInteger(), i + 1);
            }
            QCOMPARE(company.pages().readersInUse(), pg::ResultPages::maxReaders);
            int failure = 0;
            for (size_t i = 0; i < many.size(); ++i) {
                const QList<int> codes = walk(*many[i], &failure);
                QCOMPARE(failure, 0);
                QCOMPARE(codes.size(), 5000 - int(i));
                QCOMPARE(codes.last(), 5000);
            }
            many.clear();
            QCOMPARE(company.pages().readersInUse(), 1);
            const QList<int> codes = walk(*held, &failure);
            QCOMPARE(codes.first(), 2);
            QCOMPARE(codes.size(), 4999);
            QCOMPARE(company.pages().readersInUse(), 0);
        });
    }

    // A long walk has the next page read while it walks this one. A result
    // let go while such a page is on its way gives its reader back in order:
    // the next result on the same reader reads right, and a walk that goes on
    // sees every row once.
    void walkLetGoWithAPageOnItsWay()
    {
        ENGINE_GUARD({
            PagedCompany company(20000);
            int reader = 0;
            {
                auto q = company.query(QStringLiteral("SELECT Code FROM Items ORDER BY Code"));
                for (int i = 0; i < 700; ++i)
                    q->next();
                QCOMPARE(q->fieldByName(QStringLiteral("Code")).asInteger(), 701);
                reader = company.pages().readerProcessIds().front();
            }
            QCOMPARE(company.pages().readersInUse(), 0);
            auto q = company.query(QStringLiteral("SELECT Code FROM Items WHERE Code > 10 ORDER BY Code"));
            QCOMPARE(company.pages().readerProcessIds(), std::vector<int>{reader});
            int failure = 0;
            const QList<int> codes = walk(*q, &failure);
            QCOMPARE(failure, 0);
            QCOMPARE(codes.size(), 19990);
            for (int i = 0; i < codes.size(); ++i)
                QCOMPARE(codes[i], i + 11);
            QCOMPARE(company.pages().readersInUse(), 0);
        });
    }

    // The reader of a held query is ended: walking on raises
    // ConnectionFailed; the session is untouched and the next open works.
    void readerEndedWhileHeld()
    {
        ENGINE_GUARD({
            PagedCompany company(3000);
            auto q = company.query(QStringLiteral("SELECT Code FROM Items ORDER BY Code"));
            q->next();
            const std::vector<int> readers = company.pages().readerProcessIds();
            QCOMPARE(readers.size(), size_t(1));
            terminate(readers.front());
            int failure = 0;
            const QList<int> codes = walk(*q, &failure);
            QCOMPARE(failure, int(ConnectionFailed));
            QVERIFY(codes.size() < 3000);
            QCOMPARE(company.pages().readersInUse(), 0);
            Table t(*company.db, QStringLiteral("Items"));
            t.open();
            QCOMPARE(t.fieldByName(QStringLiteral("Code")).asInteger(), 1);
            q->close();
            q->open();
            QCOMPARE(walk(*q, &failure).size(), 3000);
            QCOMPARE(failure, 0);
        });
    }

    // Pooled readers the server ended meanwhile are replaced at the next open;
    // and when the session is ended, a held query goes on on its reader while
    // the session is opened again for the next statement.
    void sessionOrIdleReaderEnded()
    {
        ENGINE_GUARD({
            PagedCompany company(3000);
            {
                auto q = company.query(QStringLiteral("SELECT Code FROM Items ORDER BY Code"));
                q->next();
                const int reader = company.pages().readerProcessIds().front();
                q.reset();
                terminate(reader);   // now idle in the pool
            }
            auto q = company.query(QStringLiteral("SELECT Code FROM Items ORDER BY Code"));
            q->next();
            terminate(company.pg().serverProcessId());
            int failure = 0;
            QCOMPARE(walk(*q, &failure).size(), 2999);
            QCOMPARE(failure, 0);
            // The ended session is found idle and opened again for the next statement.
            auto one = company.db->connection().select(QStringLiteral("SELECT pg_backend_pid()"));
            QVERIFY(one->next());
            QCOMPARE(one->value(0).toInt(), company.pg().serverProcessId());
            Table t(*company.db, QStringLiteral("Items"));
            t.open();   // the session is opened again
            QCOMPARE(t.fieldByName(QStringLiteral("Code")).asInteger(), 1);
        });
    }

    // The session is ended while a query opened in its transaction is held:
    // walking on raises ConnectionFailed, and after the rollback the next
    // open works.
    void sessionEndedInsideATransaction()
    {
        ENGINE_GUARD({
            PagedCompany company(3000);
            company.db->startTransaction();
            company.db->connection().exec(QStringLiteral("DELETE FROM \"items\" WHERE \"code\" > 2000"));
            auto q = company.query(QStringLiteral("SELECT Code FROM Items ORDER BY Code"));
            q->next();
            terminate(company.pg().serverProcessId());
            int failure = 0;
            const QList<int> codes = walk(*q, &failure);
            QCOMPARE(failure, int(ConnectionFailed));
            QVERIFY(codes.size() < 2000);
            company.db->rollback();   // the owner ends the lost transaction
            QVERIFY(!company.db->inTransaction());
            q->close();
            q->open();
            QCOMPARE(walk(*q, &failure).size(), 3000);
            QCOMPARE(failure, 0);
        });
    }

    // A row far into the result that the server cannot compute: the first
    // rows come, the walk meets the error as an engine error, and the next
    // query on the session works (outside and inside a transaction).
    void failurePartWay_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("outside a transaction") << false;
        QTest::newRow("inside a transaction") << true;
    }
    void failurePartWay()
    {
        QFETCH(bool, inTransaction);
        ENGINE_GUARD({
            PagedCompany company(3000);
            company.db->connection().exec(QStringLiteral(
                "UPDATE \"items\" SET \"name\" = CASE WHEN \"code\" = 2000 THEN 'none' ELSE \"code\"::text END"));
            if (inTransaction)
                company.db->startTransaction();
            auto q = company.query(QStringLiteral("SELECT Code, CAST(Name AS INTEGER) AS N FROM Items ORDER BY Code"));
            QCOMPARE(q->fieldByName(QStringLiteral("Code")).asInteger(), 1);
            int failure = 0;
            const QList<int> codes = walk(*q, &failure);
            QCOMPARE(failure, int(InvalidSql));
            QVERIFY(codes.size() >= 64 && codes.size() < 2000);
            if (inTransaction)
                company.db->rollback();
            auto again = company.query(QStringLiteral("SELECT Code FROM Items ORDER BY Code"));
            QCOMPARE(walk(*again, &failure).size(), 3000);
            QCOMPARE(failure, 0);
        });
    }
};

VANTORELL_TEST(TestPgPagedResults)
#include "tst_PgPagedResults.moc"
