#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

using namespace engine;

namespace {

// A user of the program (a role of its own, granted the program's use) with a
// session and a database on a server database of its own, holding the table
// Items with the row (1, "first").
struct UserCompany {
    testserver::ScratchDatabase scratch{QStringLiteral("reconnect")};
    testserver::ScratchRole role{QStringLiteral("clerk")};
    Session session{testserver::uniqueName(QStringLiteral("Reconnect"))};
    std::unique_ptr<Database> db;

    UserCompany()
    {
        testserver::admin().grantUse(role.name);
        session.setSessionType(SessionType::Remote);
        session.setRemoteSettings(role.settings());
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
        t.fieldDefs() = {code, name};
        t.createTable();
        t.open();
        append(t, 1, QStringLiteral("first"));
    }
    ~UserCompany() { db.reset(); }

    int sessionProcess() { return dynamic_cast<PgConnection &>(db->connection()).serverProcessId(); }

    static void append(Table &t, int code, const QString &name)
    {
        t.append();
        t.fieldByName(QStringLiteral("Code")).setAsInteger(code);
        t.fieldByName(QStringLiteral("Name")).setAsString(name);
        t.post();
    }

    // Ends every server session of the user, as a restart of the server does,
    // and waits until they are gone; the number ended.
    int restartServer()
    {
        auto admin = testserver::superuserSession();
        auto r = admin->select(QStringLiteral("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000)) "
                                              "FROM pg_catalog.pg_stat_activity WHERE usename = $1"),
                               {role.name});
        return r->next() ? r->value(0).toInt() : 0;
    }

    // The names stored for the codes, read by another session.
    QStringList stored()
    {
        auto other = scratch.open();
        auto r = other->select(QStringLiteral("SELECT \"name\" FROM \"items\" ORDER BY \"code\""));
        QStringList names;
        while (r->next())
            names << r->value(0).toString();
        return names;
    }
};

}

// A server restarted (every session of the user ended) between two actions:
// an action that finds its idle session gone opens it again and runs, unless
// work of an open transaction was lost with it.
class TestPgReconnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SKIP_WITHOUT_SERVER(); }

    void actionAfterRestartRuns_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("open a table and read it") << QStringLiteral("open a table");
        QTest::newRow("read the table names") << QStringLiteral("table names");
        QTest::newRow("open a query again") << QStringLiteral("query");
        QTest::newRow("write outside a transaction") << QStringLiteral("write");
        QTest::newRow("begin a transaction and write") << QStringLiteral("transaction");
    }
    void actionAfterRestartRuns()
    {
        QFETCH(QString, action);
        ENGINE_GUARD({
            UserCompany company;
            Table items(*company.db, QStringLiteral("Items"));
            items.open();
            Query query(*company.db);
            query.setSql({QStringLiteral("SELECT Code, Name FROM Items ORDER BY Code")});
            query.open();
            QCOMPARE(query.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("first"));
            query.close();
            const int before = company.sessionProcess();
            QVERIFY(company.restartServer() >= 1);

            QStringList expected{QStringLiteral("first")};
            if (action == QLatin1String("open a table")) {
                Table again(*company.db, QStringLiteral("Items"));
                again.open();
                QCOMPARE(again.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("first"));
            } else if (action == QLatin1String("table names")) {
                QCOMPARE(company.db->tableNames(), QStringList{QStringLiteral("Items")});
            } else if (action == QLatin1String("query")) {
                query.open();
                QCOMPARE(query.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("first"));
            } else if (action == QLatin1String("write")) {
                UserCompany::append(items, 2, QStringLiteral("second"));
                expected << QStringLiteral("second");
            } else {
                company.db->startTransaction();
                UserCompany::append(items, 2, QStringLiteral("second"));
                company.db->commit();
                expected << QStringLiteral("second");
            }
            QVERIFY(company.sessionProcess() != before);   // a new session did it
            QCOMPARE(company.stored(), expected);
        });
    }

    // Work of a transaction lost with the session is reported, not redone:
    // the next write fails, and so does the commit; after the commit the
    // database works again.
    void transactionLostInRestartIsReported()
    {
        ENGINE_GUARD({
            UserCompany company;
            Table items(*company.db, QStringLiteral("Items"));
            items.open();
            company.db->startTransaction();
            UserCompany::append(items, 2, QStringLiteral("second"));
            QVERIFY(company.restartServer() >= 1);
            items.append();
            items.fieldByName(QStringLiteral("Code")).setAsInteger(3);
            VERIFY_ENGINE_ERROR(ConnectionFailed, items.post());
            VERIFY_ENGINE_ERROR(ConnectionFailed, company.db->commit());
            QVERIFY(!company.db->inTransaction());
            QCOMPARE(company.stored(), QStringList{QStringLiteral("first")});
            items.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("third"));
            items.post();
            QCOMPARE(company.stored(), (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
        });
    }
};

VANTORELL_TEST(TestPgReconnect)
#include "tst_PgReconnect.moc"
