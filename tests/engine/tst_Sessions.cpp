/*
 * Exercises engine sessions through their public classes: lookup by name, when settings may
 * change, how a table reaches its database by names alone, the in-memory database, and a
 * connection that fails. Every test builds its sessions on the stack under names of its own, since
 * a name is taken for as long as its session lives. Databases and tables are declared after the
 * session and folder they use, so they are destroyed first. Calls that must fail run inside
 * errorCode, whose result is compared with an engine error code.
 */
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace engine;
using namespace testtables;

// Sessions, their registry and settings, databases and "Memory".
class TestSessions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registryAndDefaults()
    {
        Session &d = Session::defaultSession();
        // A null name stands for the default session. The addresses are compared, so it must be
        // the same object and not merely an equal one.
        QCOMPARE(Session::find(QString()), &d);
        QCOMPARE(d.sessionType(), SessionType::Local);
        {
            // The inner block ends this session's life, so that the checks after it can see the
            // name leave the registry.
            Session crm(QStringLiteral("CRMSession"));
            QCOMPARE(Session::find(QStringLiteral("crmsession")), &crm);
            // Names are matched without regard to case, so "CRMSESSION" collides with the live
            // "CRMSession" and the constructor throws.
            QCOMPARE(errorCode([] { Session again(QStringLiteral("CRMSESSION")); }), int(InvalidOperation));
            QCOMPARE(crm.lockRetryCount(), 15);
            QCOMPARE(crm.lockWaitTime(), 100);
            QCOMPARE(crm.engineVersion(), QStringLiteral("4.16"));
            QCOMPARE(crm.remoteSettings().port, 12005);
            QCOMPARE(crm.remoteTimeout(), 300);
            QCOMPARE(crm.remotePingInterval(), 60);
            QCOMPARE(crm.progressSteps(), 20);
            QCOMPARE(crm.lockProtocol(), LockProtocol::Pessimistic);
        }
        // The two lookups differ on an unknown name: find gives nullptr, byName throws.
        QCOMPARE(Session::find(QStringLiteral("CRMSession")), nullptr);
        QCOMPARE(errorCode([] { Session::byName(QStringLiteral("CRMSession")); }), int(InvalidOperation));
    }

    void settingsCannotChangeWhileActive()
    {
        QTemporaryDir dir;
        Session s(QStringLiteral("Settings"));
        s.setRemoteHost(QStringLiteral("server"));
        s.setRemotePort(12010);
        Database db(s, QStringLiteral("CRMDB"));
        db.setDirectory(dir.path());
        db.open();                                // opens the session too
        QVERIFY(s.isActive());
        // Port, type and password belong to the connection, so a new value is refused for as long
        // as the session is active.
        QCOMPARE(errorCode([&] { s.setRemotePort(12011); }), int(InvalidOperation));
        QCOMPARE(errorCode([&] { s.setSessionType(SessionType::Remote); }), int(InvalidOperation));
        QCOMPARE(errorCode([&] { s.setRemotePassword(QStringLiteral("x")); }), int(InvalidOperation));
        s.setRemotePort(12010);                   // the same value is accepted
        s.setRemoteHost(QStringLiteral("server"));
        s.setLockRetryCount(3);                   // not a connection setting
        QCOMPARE(errorCode([&] { db.setDirectory(dir.path() + QStringLiteral("/x")); }), int(InvalidOperation));
        db.setDirectory(dir.path());
        // Closing the session disconnects its databases too, which frees the settings of both. The
        // folder "/x" is only assigned; nothing opens it afterwards.
        s.close();
        QVERIFY(!db.isConnected());
        s.setRemotePort(12011);
        db.setDirectory(dir.path() + QStringLiteral("/x"));
        // Database names are unique within a session, again without regard to case. "memory" is
        // taken from the start by the session's own in-memory database.
        QCOMPARE(errorCode([&] { Database twin(s, QStringLiteral("crmdb")); }), int(InvalidOperation));
        QCOMPARE(errorCode([&] { Database memory(s, QStringLiteral("memory")); }), int(InvalidOperation));
    }

    void datasetsNameTheirSessionAndDatabase()
    {
        QTemporaryDir dir;
        Session s(QStringLiteral("Named"));
        Database db(s, QStringLiteral("CompanyDB"));
        db.setDirectory(dir.path());
        addPeople(db, {{1, "a", {}}});
        Table t;
        // The table holds only names here, in another case than the objects were given. They lead
        // to the existing Database object, as the pointer comparison below shows.
        t.setSessionName(QStringLiteral("NAMED"));
        t.setDatabaseName(QStringLiteral("companydb"));
        t.setTableName(QStringLiteral("People"));
        t.open();
        QCOMPARE(t.database(), &db);
        QCOMPARE(t.recordCount(), qint64(1));
        QCOMPARE(errorCode([&] { t.setDatabaseName(QStringLiteral("Other")); }), int(InvalidOperation));
        // Closing the database closes its datasets.
        db.close();
        QVERIFY(!t.isActive());
        // A name that is no database of the session is a folder on a local session.
        Table byPath;
        // No session name is set, so this goes through the default session and not through
        // "Named", which knows the folder as "CompanyDB".
        byPath.setDatabaseName(dir.path());
        byPath.setTableName(QStringLiteral("people"));
        byPath.open();
        QCOMPARE(byPath.recordCount(), qint64(1));
        QCOMPARE(byPath.database()->directory(), dir.path());
    }

    void memoryIsOnEverySessionAndShared()
    {
        Session a(QStringLiteral("MemA"));
        Session b(QStringLiteral("MemB"));
        // Each session has a Database object of its own for "Memory", yet the tables behind those
        // objects are the same ones.
        QCOMPARE(a.findDatabase(QStringLiteral("MEMORY")), &a.memoryDatabase());
        QVERIFY(&a.memoryDatabase() != &b.memoryDatabase());
        Table t(a.memoryDatabase(), QStringLiteral("SIMemDetail17"));
        t.fieldDefs() = {fixture::field(QStringLiteral("Line"), FieldType::Smallint),
                         fixture::field(QStringLiteral("Item/Description"), FieldType::String, 56)};
        t.createTable();
        t.setExclusive(true);
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("Line")).setAsInteger(1);
        t.post();
        // Session b sees the table, by a name in other case, while a still holds it open for
        // exclusive use.
        QVERIFY(b.memoryDatabase().tableExists(QStringLiteral("simemdetail17")));
        a.close();                                // "Memory" lives for the whole run
        QVERIFY(!t.isActive());
        Table u;
        u.setSessionName(QStringLiteral("MemB"));
        u.setDatabaseName(QStringLiteral("Memory"));
        u.setTableName(QStringLiteral("SIMemDetail17"));
        u.open();
        QCOMPARE(u.recordCount(), qint64(1));
        // The table would outlast both sessions, so it is deleted here to keep later tests from
        // meeting it. Session a, though closed, must also see it gone.
        u.close();
        u.deleteTable();
        QVERIFY(!a.memoryDatabase().tableExists(QStringLiteral("SIMemDetail17")));
    }

    void remoteSessionFailsWhenNoServerAnswers()
    {
        Session s(QStringLiteral("Unreachable"));
        s.setSessionType(SessionType::Remote);
        // The loopback address keeps the attempt on this machine, so the result does not hang on a
        // network or a name lookup.
        s.setRemoteAddress(QStringLiteral("127.0.0.1"));
        s.setRemotePort(1);                       // nothing listens there
        s.setRemoteUser(QStringLiteral("nobody"));
        QCOMPARE(errorCode([&] { s.open(); }), int(ConnectionFailed));
        QVERIFY(!s.isActive());
    }
};

// The test class has Q_OBJECT inside a .cpp file, so moc's output for it has to be included in the
// same file. Without it the slots could not be found and run by name.
VANTORELL_TEST(TestSessions)
#include "tst_Sessions.moc"
