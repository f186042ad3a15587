/*
 * Checks the administration and opening of named databases against a live PostgreSQL server, where
 * each name leads through its path to a schema. Entries are usually made through an administration
 * session and then opened on separate connections, so a check sees what the server stored and not
 * what one object remembers. The session in m_admin is set once by initTestCase and shared by the
 * tests that follow. What a test adds is held by local guard objects, so it is taken away again
 * when a check fails and leaves the function early. Data functions supply rows, often with markers
 * or placeholders that the test turns into unique names and paths.
 */
#include "engine/Catalog.h"
#include "engine/ServerAdmin.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

using engine::Connection;
using engine::ServerAdmin;
using testserver::ScratchDatabase;
using testserver::uniqueName;

// The server's named databases: a catalog of names with descriptions and
// paths, each path one schema; administration only for administrators.
class TestServerDatabases : public QObject
{
    Q_OBJECT

    ServerAdmin *m_admin = nullptr;

    // Removes names a test added, with their data.
    struct Cleanup {
        // Held by reference, so the administration session must outlive the guard.
        ServerAdmin &admin;
        // May change during the test: a name is appended once its entry exists and taken out once
        // the test has removed it itself.
        QStringList names;
        // Runs on early returns from failed checks and during unwinding as well. An exception
        // leaving a destructor would end the process, so engine errors are swallowed for each name
        // and the loop goes on to the next.
        ~Cleanup()
        {
            for (const QString &n : names) {
                try {
                    // Passing true asks for the tables to go too. Where several listed names share
                    // a path, the earlier removals keep the data and the last one drops it.
                    admin.removeDatabase(n, true);
                } catch (const EDBISAMEngineError &) {
                }
            }
        }
    };

private Q_SLOTS:
    // Qt Test calls this once before the test functions. Until then m_admin is null, and the tests
    // dereference it without checking.
    void initTestCase()
    {
        SKIP_WITHOUT_SERVER();
        // The pointer refers to an object owned by the fixture; nothing here deletes it.
        ENGINE_GUARD(m_admin = &testserver::admin());
    }

    // The name is first shown to be absent, so finding it later proves that addDatabase put it
    // there. The guard is set up before the call, so the entry is removed even if a later check
    // fails. A fresh ServerAdmin then looks it up in upper case, and openServerDatabase in lower
    // case.
    void addListAndRead()
    {
        ENGINE_GUARD(
            const QString name = uniqueName(QStringLiteral("Acme Trading Ltd."));
            const QString path = QStringLiteral("C:\\Vantorell\\") + name;
            Cleanup done{*m_admin, {name}};
            QVERIFY(!m_admin->databaseNames().contains(name));
            m_admin->addDatabase(name, QStringLiteral("new"), path);
            QVERIFY(m_admin->databaseNames().contains(name));
            QCOMPARE(m_admin->databasePath(name), path);
            QCOMPARE(m_admin->databaseDescription(name), QStringLiteral("new"));
            // names are found without regard to case, by a new session as well
            QCOMPARE(ServerAdmin(testserver::settings()).databasePath(name.toUpper()), path);
            auto conn = engine::openServerDatabase(testserver::settings(), name.toLower());
            QVERIFY(conn->tableNames().isEmpty()));
    }

    // The rows carry keywords instead of names, because the real name exists only once the test
    // has made its scratch database.
    void duplicateNameRefused_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same") << "same";
        QTest::newRow("other case") << "upper";
        QTest::newRow("surrounding blanks") << "blanks";
    }
    // Builds the second spelling from db.name; for "blanks", a name N becomes N with one blank on
    // each side. After the refusal, path and description are read back, since a refused add must
    // not overwrite the existing entry with "other" or "\elsewhere".
    void duplicateNameRefused()
    {
        QFETCH(QString, spelling);
        ENGINE_GUARD(
            ScratchDatabase db(QStringLiteral("dup"));
            const QString again = spelling == QLatin1String("upper")    ? db.name.toUpper()
                                  : spelling == QLatin1String("blanks") ? u' ' + db.name + u' '
                                                                        : db.name;
            VERIFY_ENGINE_ERROR(engine::KeyViolation,
                                m_admin->addDatabase(again, QStringLiteral("other"), QStringLiteral("\\elsewhere")));
            QCOMPARE(m_admin->databasePath(db.name), db.path);
            QCOMPARE(m_admin->databaseDescription(db.name), QStringLiteral("test")));
    }

    void unknownNameRefused()
    {
        // Only a text is made here and no entry is added, so there is nothing to clean up.
        const QString unknown = uniqueName(QStringLiteral("never added"));
        VERIFY_ENGINE_ERROR(engine::ConnectionFailed, engine::openServerDatabase(testserver::settings(), unknown));
        VERIFY_ENGINE_ERROR(engine::ConnectionFailed, m_admin->databasePath(unknown));
        VERIFY_ENGINE_ERROR(engine::ConnectionFailed, m_admin->databaseDescription(unknown));
        // Setting a path must fail for an unknown name and not create the entry.
        VERIFY_ENGINE_ERROR(engine::ConnectionFailed, m_admin->setDatabasePath(unknown, QStringLiteral("\\x")));
        VERIFY_ENGINE_ERROR(engine::ConnectionFailed, m_admin->removeDatabase(unknown));
    }

    void badEntriesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        // Two blanks stand for an empty name: a name or path of blanks alone must be refused like
        // one with no characters.
        QTest::newRow("empty name") << "  " << "\\some\\path";
        QTest::newRow("empty path") << uniqueName(QStringLiteral("nopath")) << " ";
    }
    void badEntriesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        // Taken before the attempt, to compare with the size of the list afterwards.
        const int before = m_admin->databaseNames().size();
        VERIFY_ENGINE_ERROR(engine::InvalidOperation, m_admin->addDatabase(name, QString(), path));
        // Fails only if the list has grown and also holds the name. With 4 names before, 5
        // afterwards still pass if the fifth is some other name, so an entry added meanwhile by
        // another session does no harm.
        ENGINE_GUARD(QVERIFY(m_admin->databaseNames().size() <= before || !m_admin->databaseNames().contains(name)));
    }

    // Two names on one path are one set of tables, however the path is spelled.
    void namesOnOnePathShareTables_data()
    {
        // "%1" stands for the unique path made in the test. The endings " upper" and " slashes"
        // are markers that select a conversion and never become part of a path.
        QTest::addColumn<QString>("secondPath");
        QTest::addColumn<bool>("shared");
        QTest::newRow("same text") << "%1" << true;
        QTest::newRow("other case") << "%1 upper" << true;
        QTest::newRow("forward slashes") << "%1 slashes" << true;
        QTest::newRow("trailing backslash") << "%1\\" << true;
        // The second path begins with the whole of the first, so this row and the next fail if
        // paths are matched by prefix.
        QTest::newRow("other folder") << "%1X" << false;
        QTest::newRow("sub folder") << "%1\\sub" << false;
    }
    void namesOnOnePathShareTables()
    {
        // For a path P, "%1 upper" gives P in upper case, "%1 slashes" gives P with each backslash
        // turned into a slash, and the other rows are filled in by arg, so "%1\sub" gives P\sub.
        // The markers must be tested first, or arg would leave " upper" in the path.
        QFETCH(QString, secondPath);
        QFETCH(bool, shared);
        // The table is made through the first name and looked for through the second. Its name has
        // capitals and a slash, so it must be quoted in SQL, and tableNames must return it
        // unchanged.
        ENGINE_GUARD(
            const QString path = QStringLiteral("\\\\server\\share\\") + uniqueName(QStringLiteral("Shared"));
            ScratchDatabase first(QStringLiteral("first"), path);
            QString second = secondPath;
            if (second.endsWith(QLatin1String(" upper")))
                second = path.toUpper();
            else if (second.endsWith(QLatin1String(" slashes")))
                second = QString(path).replace(u'\\', u'/');
            else
                second = second.arg(path);
            ScratchDatabase other(QStringLiteral("second"), second);
            auto a = first.open();
            auto b = other.open();
            a->exec(QStringLiteral("CREATE TABLE \"Customer/Invoice\" (n integer)"));
            a->exec(QStringLiteral("INSERT INTO \"Customer/Invoice\" VALUES (5)"));
            QCOMPARE(b->tableNames().contains(QStringLiteral("Customer/Invoice")), shared);
            if (shared) {
                // Reading back the 5 written through the other connection shows that both names
                // reach the same table, not two tables of the same name.
                auto rows = b->select(QStringLiteral("SELECT n FROM \"Customer/Invoice\""));
                QVERIFY(rows->next());
                QCOMPARE(rows->value(0), QVariant(qint64(5)));
            } else {
                // Besides being absent from the list, the table must not be reachable by a query.
                VERIFY_ENGINE_ERROR(engine::TableMissing,
                                    b->select(QStringLiteral("SELECT n FROM \"Customer/Invoice\"")));
            });
    }

    // A database moved to another path finds that path's tables; the old
    // path keeps its own, as a folder does.
    void changePath()
    {
        // db.path still holds the first path after the move, which is what lets the test move
        // back. Each db.open() makes a new connection, so it follows the path set just before.
        // Once db is back on its first path, no name leads to the second, so "keeper" is added
        // there: it shows that the table "other" survived, and its removal by the guard drops that
        // data.
        ENGINE_GUARD(
            ScratchDatabase db(QStringLiteral("mover"));
            db.open()->exec(QStringLiteral("CREATE TABLE company (n integer)"));
            const QString newPath = db.path + QStringLiteral("-2");
            m_admin->setDatabasePath(db.name, newPath);
            QCOMPARE(m_admin->databasePath(db.name), newPath);
            QCOMPARE(m_admin->databaseDescription(db.name), QStringLiteral("test"));
            QVERIFY(db.open()->tableNames().isEmpty());
            db.open()->exec(QStringLiteral("CREATE TABLE other (n integer)"));
            m_admin->setDatabasePath(db.name, db.path);
            QCOMPARE(db.open()->tableNames(), QStringList{QStringLiteral("company")});
            // the data left on the second path goes with its last name
            Cleanup done{*m_admin, {}};
            const QString keeper = uniqueName(QStringLiteral("keeper"));
            m_admin->addDatabase(keeper, QString(), newPath);
            done.names << keeper;
            QCOMPARE(engine::openServerDatabase(testserver::settings(), keeper)->tableNames(),
                     QStringList{QStringLiteral("other")}));
    }

    // Removing a name drops its tables only when asked and when no other
    // name uses the path.
    void removeKeepsOrDropsData_data()
    {
        QTest::addColumn<bool>("dropSchemaData");
        QTest::addColumn<bool>("otherNameOnPath");
        // False only where dropping was asked for and no other name holds the path.
        QTest::addColumn<bool>("tablesRemain");
        QTest::newRow("entry only") << false << false << true;
        QTest::newRow("with data") << true << false << false;
        QTest::newRow("with data, path still used") << true << true << true;
    }
    void removeKeepsOrDropsData()
    {
        QFETCH(bool, dropSchemaData);
        QFETCH(bool, otherNameOnPath);
        QFETCH(bool, tablesRemain);
        // Once its name is gone the data can't be reached, so a new name, "again", is added on the
        // same path to see whether table t is still there. Names enter the guard only after their
        // add succeeded, and the doomed one leaves it after its removal.
        ENGINE_GUARD(
            const QString path = QStringLiteral("\\data\\") + uniqueName(QStringLiteral("removed"));
            const QString name = uniqueName(QStringLiteral("doomed"));
            Cleanup done{*m_admin, {}};
            m_admin->addDatabase(name, QString(), path);
            done.names << name;
            engine::openServerDatabase(testserver::settings(), name)->exec(QStringLiteral("CREATE TABLE t (n integer)"));
            const QString other = uniqueName(QStringLiteral("other"));
            if (otherNameOnPath) {
                // The second name must exist before the first is removed, since it is what keeps
                // the tables from being dropped.
                m_admin->addDatabase(other, QString(), path);
                done.names << other;
            }
            m_admin->removeDatabase(name, dropSchemaData);
            done.names.removeOne(name);
            QVERIFY(!m_admin->databaseNames().contains(name));
            VERIFY_ENGINE_ERROR(engine::ConnectionFailed, engine::openServerDatabase(testserver::settings(), name));
            const QString again = uniqueName(QStringLiteral("again"));
            m_admin->addDatabase(again, QString(), path);
            done.names << again;
            QCOMPARE(engine::openServerDatabase(testserver::settings(), again)->tableNames().contains(QStringLiteral("t")),
                     tablesRemain));
    }

    // Spellings of one folder give one key; the key decides the schema.
    void pathKeys_data()
    {
        // Expected keys are in lower case with backslashes, without surrounding blanks or trailing
        // backslashes.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "C:\\Data\\CRMData1" << "c:\\data\\crmdata1";
        QTest::newRow("slashes and blanks") << " C:/Data/CRMData1/ " << "c:\\data\\crmdata1";
        // Trailing backslashes go however many there are, but the two leading ones of a share path
        // stay.
        QTest::newRow("several trailing") << "\\\\srv\\share\\\\" << "\\\\srv\\share";
        // Here the last backslash must stay: it is what makes the path a root.
        QTest::newRow("drive root kept") << "C:\\" << "c:\\";
        QTest::newRow("root kept") << "\\" << "\\";
        // Letters outside ASCII are lowered too, while ß stays one letter and is not folded to
        // "ss".
        QTest::newRow("unicode case") << "\\ÆRØ\\STRAßE" << "\\ærø\\straße";
    }
    // Works on texts alone, without a session. The second comparison requires that a path and its
    // own key give the same schema name, so a key can be passed in place of the path.
    void pathKeys()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QCOMPARE(engine::pg::pathKey(path), key);
        QCOMPARE(engine::pg::schemaNameForPath(path), engine::pg::schemaNameForPath(key));
    }

    void pathsBecomeValidSchemaNames_data()
    {
        QTest::addColumn<QString>("path");   // %1: a folder of this test's own
        QTest::newRow("drive path") << "C:\\%1\\CRMData12";
        // PostgreSQL reserves schema names that begin with "pg_"; the "db_" start checked in the
        // test keeps clear of them.
        QTest::newRow("reserved prefix") << "\\%1\\pg_catalog";
        QTest::newRow("quotes and blanks") << "\\%1\\My \"Quoted\" Folder\\";
        // 300 letters ü take 600 bytes in UTF-8, far above the limit checked in the test.
        QTest::newRow("long") << QStringLiteral("\\%1\\") + QString(300, u'ü');
    }
    void pathsBecomeValidSchemaNames()
    {
        QFETCH(QString, path);
        // The unique folder keeps the row from meeting tables left on the same path by another
        // run.
        path = path.arg(uniqueName(QStringLiteral("odd")));
        const QString schema = engine::pg::schemaNameForPath(path);
        QVERIFY(schema.startsWith(QLatin1String("db_")));
        // The limit counts bytes, not characters, hence the conversion to UTF-8: 40 letters ü
        // would be 80 bytes. PostgreSQL cuts longer identifiers short, so two long paths with the
        // same beginning could end up in one schema.
        QVERIFY(schema.toUtf8().size() <= 63);   // PostgreSQL's identifier limit
        // The server has the last word: the schema must be accepted, and a table made in it must
        // be listed.
        ENGINE_GUARD(ScratchDatabase db(QStringLiteral("odd"), path);
                     auto conn = db.open();
                     conn->exec(QStringLiteral("CREATE TABLE here (n integer)"));
                     QCOMPARE(conn->tableNames(), QStringList{QStringLiteral("here")}));
    }

    // The refusal is checked before grantUse, while the role has no rights, and comes from
    // constructing ServerAdmin. Locals are destroyed in reverse order, so the connection and
    // database go before the role; keep role declared first, because PostgreSQL won't drop a role
    // that still owns objects.
    void adminRefusedWithoutRight()
    {
        ENGINE_GUARD(
            testserver::ScratchRole role(QStringLiteral("clerk"));
            VERIFY_ENGINE_ERROR(engine::AdminRefused, ServerAdmin admin(role.settings()));
            // the same role, granted the program's use, works in a server
            // database as an ordinary user
            m_admin->grantUse(role.name);
            ScratchDatabase db(QStringLiteral("clerkdb"));
            QVERIFY(engine::serverDatabaseNames(role.settings()).contains(db.name));
            auto conn = db.open(role.settings());
            conn->exec(QStringLiteral("CREATE TABLE mine (n integer)"));
            QCOMPARE(conn->tableNames(), QStringList{QStringLiteral("mine")}));
    }

    // Three roles: an administrator who makes a company, a user granted the
    // program's use, and a role never granted anything that may connect. The
    // last can read, change and create nothing in any company or in the
    // catalog (a planted operator included), whether the company was made
    // now or on a server set up before, with rights for every role, that
    // the setup brought up to date.
    void roleNeverGrantedReachesNothing_data()
    {
        QTest::addColumn<bool>("madeOpenToAll");
        QTest::newRow("made now") << false;
        QTest::newRow("made open to all, then set up again") << true;
    }
    // The outsider is tried in two ways: through the engine's functions, and with plain SQL on a
    // direct connection to the server's PostgreSQL database. The second way shows that the server
    // itself refuses, not just the engine's own code.
    void roleNeverGrantedReachesNothing()
    {
        QFETCH(bool, madeOpenToAll);
        // The creator makes the table and the user inserts into it, so use must extend to tables
        // made by another role, and must survive closeToOtherRoles. The last query casts its
        // parameter to varchar because PostgreSQL compares varchar through its text operator; an
        // operator planted for exactly two varchars would match better and could be chosen. With
        // only 'A1' stored, a search for 'B2' must count 0.
        ENGINE_GUARD(
            testserver::ScratchRole creator(QStringLiteral("creator"));
            testserver::ScratchRole user(QStringLiteral("user"));
            testserver::ScratchRole outsider(QStringLiteral("outsider"));
            m_admin->grantAdministration(creator.name);
            m_admin->grantUse(user.name);
            const QString name = uniqueName(QStringLiteral("guarded"));
            ServerAdmin(creator.settings()).addDatabase(name, QString(), QStringLiteral("\\guarded\\") + name);
            Cleanup done{*m_admin, {name}};
            engine::openServerDatabase(creator.settings(), name)->exec(
                QStringLiteral("CREATE TABLE codes (code varchar(10))"));
            const QString schema = engine::pg::findServerDatabase(*testserver::superuserSession(), name)->schema;
            const QString table = engine::quoteIdentifier(schema) + QStringLiteral(".codes");
            if (madeOpenToAll) {
                // as schemas and the catalog were made before
                auto su = testserver::superuserSession();
                // PUBLIC covers every role, the outsider included. With these grants left in
                // place, statements below such as the SELECT on the catalog would succeed, so the
                // row passes only if closeToOtherRoles takes them back.
                su->exec(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA %1 TO PUBLIC").arg(engine::quoteIdentifier(schema)));
                su->exec(QStringLiteral("GRANT USAGE ON SCHEMA vantorell_catalog TO PUBLIC"));
                su->exec(QStringLiteral("GRANT SELECT ON vantorell_catalog.paths, vantorell_catalog.databases TO PUBLIC"));
                su->exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO PUBLIC"));   // as before PostgreSQL 15
                m_admin->closeToOtherRoles();
            }

            auto theirs = engine::openServerDatabase(user.settings(), name);
            theirs->exec(QStringLiteral("INSERT INTO codes VALUES ('A1')"));

            VERIFY_ENGINE_ERROR(engine::AccessDenied, engine::serverDatabaseNames(outsider.settings()));
            VERIFY_ENGINE_ERROR(engine::AccessDenied, engine::openServerDatabase(outsider.settings(), name));
            auto out = engine::PgConnection::open(outsider.settings(), engine::pg::serverDatabaseName());
            const QStringList refused = {
                QStringLiteral("SELECT * FROM %1").arg(table),
                QStringLiteral("UPDATE %1 SET code = 'X'").arg(table),
                QStringLiteral("DELETE FROM %1").arg(table),
                QStringLiteral("CREATE TABLE %1.planted (n integer)").arg(engine::quoteIdentifier(schema)),
                QStringLiteral("CREATE FUNCTION %1.same(varchar, varchar) RETURNS boolean LANGUAGE sql "
                               "AS 'SELECT true'").arg(engine::quoteIdentifier(schema)),
                QStringLiteral("CREATE OPERATOR %1.= (LEFTARG = varchar, RIGHTARG = varchar, "
                               "FUNCTION = pg_catalog.texteq)").arg(engine::quoteIdentifier(schema)),
                QStringLiteral("SELECT name FROM vantorell_catalog.databases"),
                QStringLiteral("INSERT INTO vantorell_catalog.paths VALUES ('x', 'x', 'x')"),
                QStringLiteral("CREATE TABLE vantorell_catalog.planted (n integer)"),
                QStringLiteral("CREATE TABLE public.planted (n integer)"),
            };
            for (const QString &sql : refused) {
                // Stays 0 if the statement succeeds, which then fails the check below.
                int code = 0;
                try {
                    // Each error is caught on its own, so one refusal doesn't keep the remaining
                    // statements from being tried.
                    out->exec(sql);
                } catch (const EDBISAMEngineError &e) {
                    code = e.ErrorCode;
                }
                // The exact code matters: a syntax error or a missing table would also throw, but
                // would prove nothing about rights. The message gives the statement and the code
                // received.
                QVERIFY2(code == engine::AccessDenied, qPrintable(QStringLiteral("%1: %2").arg(sql).arg(code)));
            }
            // The user's comparisons are still the system's own.
            auto rows = theirs->select(QStringLiteral("SELECT count(*) FROM codes WHERE code = $1::varchar"),
                                       {QStringLiteral("B2")});
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0), QVariant(qint64(0)));
            QCOMPARE(theirs->tableNames(), QStringList{QStringLiteral("codes")}));
    }

    void adminRoleMemberMayAdminister()
    {
        // The right is given by plain membership in the PostgreSQL role, without
        // grantAdministration. The grant must come before ServerAdmin is constructed, because the
        // constructor refuses a role without the right. The member removes its own entry, and the
        // guard is then emptied as nothing is left for it to do.
        ENGINE_GUARD(
            testserver::ScratchRole role(QStringLiteral("manager"));
            testserver::superuserSession()->exec(
                QStringLiteral("GRANT vantorell_admin TO %1").arg(engine::quoteIdentifier(role.name)));
            ServerAdmin admin(role.settings());
            const QString name = uniqueName(QStringLiteral("managed"));
            admin.addDatabase(name, QStringLiteral("by a manager"), QStringLiteral("\\managed\\") + name);
            Cleanup done{*m_admin, {name}};
            QCOMPARE(m_admin->databaseDescription(name), QStringLiteral("by a manager"));
            admin.removeDatabase(name, true);
            done.names.clear();
            QVERIFY(!m_admin->databaseNames().contains(name)));
    }

    // Host first, else the address; the port given is the one used.
    void connectionSettings_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("rightPort");
        QTest::addColumn<bool>("opens");
        // Taken from the fixture's settings, so the rows also work where the test server is on
        // another host, except the one with the loopback address.
        const QString host = testserver::settings().host;
        QTest::newRow("host") << host << "" << true << true;
        QTest::newRow("address only") << "" << "127.0.0.1" << true << true;
        // The address could not be connected to, so opening shows that it is ignored when a host
        // is given.
        QTest::newRow("host wins over address") << host << "not an address" << true << true;
        QTest::newRow("wrong port") << host << "" << false << false;
    }
    void connectionSettings()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(bool, rightPort);
        QFETCH(bool, opens);
        // A copy, so that the changes below don't reach other tests.
        engine::RemoteSettings s = testserver::settings();
        s.host = host;
        s.address = address;
        if (!rightPort)
            s.port = 1;
        // Neither branch has braces, so each macro must expand to a single statement. The scratch
        // database is made with the usual settings and then looked up through s, which proves that
        // s reaches the same server and not merely some server.
        if (opens)
            ENGINE_GUARD(ScratchDatabase db(QStringLiteral("reached"));
                         QVERIFY(ServerAdmin(s).databaseNames().contains(db.name));
                         engine::openServerDatabase(s, db.name)->exec(QStringLiteral("SELECT 1")));
        else
            VERIFY_ENGINE_ERROR(engine::ConnectionFailed, ServerAdmin admin(s));
    }

    // With encryption on, a session is encrypted or not opened at all.
    void encryptionNeverFallsBackToPlain()
    {
        // The scratch database is made over the usual settings; only the connection under test
        // asks for encryption. It is declared outside the try block so that it can be examined
        // afterwards.
        ENGINE_GUARD(
            ScratchDatabase db(QStringLiteral("tls"));
            engine::RemoteSettings s = testserver::settings();
            s.encryption = true;
            std::unique_ptr<Connection> conn;
            try {
                conn = db.open(s);
            } catch (const EDBISAMEngineError &e) {
                // A server that offers no encryption may refuse, but only with this error. The
                // return then ends the test as passed, since there is no session to examine.
                QCOMPARE(e.ErrorCode, int(engine::ConnectionFailed));
                return;
            }
            auto *pg = dynamic_cast<engine::PgConnection *>(conn.get());
            QVERIFY(pg);
            QVERIFY(pg->encrypted()));
    }

    // The administration session makes the server's PostgreSQL database when missing.
    void serverDatabaseMadeWhenMissing()
    {
        // Points the process at a PostgreSQL database of its own for this test,
        // and drops that database and restores the setting afterwards.
        struct OwnServerDatabase {
            // Needed beside the saved value, because qgetenv returns an empty array both for an
            // unset variable and for an empty one. Members are initialised in order before the
            // constructor body, so both are read before the variable is changed.
            const bool wasSet = qEnvironmentVariableIsSet("VANTORELL_PG_DATABASE");
            const QByteArray saved = qgetenv("VANTORELL_PG_DATABASE");
            const QString name = uniqueName(QStringLiteral("vantorell_made")).toLower();
            OwnServerDatabase() { qputenv("VANTORELL_PG_DATABASE", name.toUtf8()); }
            ~OwnServerDatabase()
            {
                // The setting belongs to the whole process, so it is put back first, whatever
                // happens to the drop below.
                if (wasSet)
                    qputenv("VANTORELL_PG_DATABASE", saved);
                else
                    qunsetenv("VANTORELL_PG_DATABASE");
                try {
                    // Connects to "postgres" because PostgreSQL can't drop the database a session
                    // is connected to. FORCE ends sessions still open there, and IF EXISTS covers
                    // a test that failed before the database was made.
                    engine::PgConnection::open(testserver::settings(), QStringLiteral("postgres"))
                        ->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(engine::quoteIdentifier(name)));
                } catch (const EDBISAMEngineError &e) {
                    // Reported instead of thrown, since this runs in a destructor.
                    qWarning("leaving database %s behind: %s", qPrintable(name), qPrintable(e.Message));
                }
            }
        } own;
        // own is declared outside this block, so the variable is set before ServerAdmin connects,
        // and the sessions opened here are closed before the database is dropped. A fixed name is
        // possible because the catalog is new, and it needs no guard because it goes with the
        // database. Opening by "pfx" while the query finds 'PFX' shows that the name keeps its
        // spelling.
        ENGINE_GUARD(
            ServerAdmin admin(testserver::settings());
            admin.addDatabase(QStringLiteral("PFX"), QString(), QStringLiteral("\\vantorell\\PFX"));
            auto conn = engine::openServerDatabase(testserver::settings(), QStringLiteral("pfx"));
            conn->exec(QStringLiteral("CREATE TABLE t (n integer)"));
            QCOMPARE(conn->tableNames(), QStringList{QStringLiteral("t")});
            auto check = engine::PgConnection::open(testserver::settings(), own.name);
            QVERIFY(check->select(QStringLiteral("SELECT 1 FROM vantorell_catalog.databases WHERE name = 'PFX'"))->next()));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
VANTORELL_TEST(TestServerDatabases)
#include "tst_ServerDatabases.moc"
