// Whether a user may add rows to a table, asked before the work is offered:
// a folder database file marked read-only, a server role without INSERT.
#include "engine/Connection.h"
#include "engine/Catalog.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/TableAccess.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace engine;
using namespace testtables;

namespace {

// A login role that may read and change the table but not add to it,
// dropped at the end.
class ReadingRole
{
public:
    ReadingRole(Connection &owner, const QString &table)
        : m_owner(owner),
          name(QStringLiteral("reader_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->bounded(1000000)))
    {
        auto r = m_owner.select(QStringLiteral("SELECT current_schema()"));
        r->next();
        const QString schema = quoteIdentifier(r->value(0).toString());
        const QString who = quoteIdentifier(name);
        m_owner.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(who));
        // Everything in the schema (the engine's own tables too), but no
        // new rows in the table.
        // The company's schema and the server's catalog are closed to roles
        // the program's use was not granted: this one may reach them.
        m_owner.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1, vantorell_catalog TO %2").arg(schema, who));
        m_owner.exec(QStringLiteral("GRANT SELECT ON vantorell_catalog.databases, vantorell_catalog.paths TO %1").arg(who));
        m_owner.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, who));
        m_owner.exec(QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, who));
        m_owner.exec(QStringLiteral("REVOKE INSERT ON %1 FROM %2").arg(quoteIdentifier(physicalName(table)), who));
    }
    ~ReadingRole()
    {
        try {
            m_owner.exec(QStringLiteral("DROP OWNED BY %1").arg(quoteIdentifier(name)));
            m_owner.exec(QStringLiteral("DROP ROLE %1").arg(quoteIdentifier(name)));
        } catch (const std::exception &e) {
            qWarning("leaving role %s behind: %s", qPrintable(name), e.what());
        }
    }
    void grantInsert(const QString &table)
    {
        m_owner.exec(QStringLiteral("GRANT INSERT ON %1 TO %2")
                         .arg(quoteIdentifier(physicalName(table)), quoteIdentifier(name)));
    }

private:
    Connection &m_owner;

public:
    const QString name;
};

}

class TestTableAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The owner may add rows; the name is found without regard to case; a
    // table that is not there is an error, not a "no".
    void ownerMayAppend_data() { EngineFixture::addBackendRows(); }
    void ownerMayAppend()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), people());
        QVERIFY(mayAppendRows(fx->db(), QStringLiteral("People")));
        QVERIFY(mayAppendRows(fx->otherUser(), QStringLiteral("PEOPLE")));
        QCOMPARE(errorCode([&] { mayAppendRows(fx->db(), QStringLiteral("Nobody")); }), int(TableMissing));
        Database &memory = fx->session().memoryDatabase();
        create(memory, people());
        QVERIFY(mayAppendRows(memory, QStringLiteral("People")));
        Table(memory, QStringLiteral("People")).deleteTable();
    }

    // A folder whose database file is marked read-only: no user may add rows
    // until the mark is taken off again.
    void readOnlyFolderFileRefuses_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void readOnlyFolderFileRefuses()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), people());
        QFile file(QDir(fx->locationArguments().at(1)).filePath(QStringLiteral("vantorell.db")));
        QVERIFY(file.exists());
        const QFile::Permissions writable = file.permissions();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const bool may = mayAppendRows(fx->otherUser(), QStringLiteral("People"));
        QVERIFY(file.setPermissions(writable));
        QVERIFY(!may);
        QVERIFY(mayAppendRows(fx->otherUser(), QStringLiteral("People")));
    }

    // A server role that may read and change rows but not insert them is
    // told so, and an append of its own is indeed refused; once INSERT is
    // granted it may.
    void roleWithoutInsertRefuses_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }
    void roleWithoutInsertRefuses()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), people());
        addPeople(fx->db(), {{1, QStringLiteral("Ann"), QStringLiteral("York")}});
        const std::unique_ptr<Connection> owner = fx->rawConnection();
        ReadingRole role(*owner, QStringLiteral("People"));
        {
            Session s(QStringLiteral("ReadingRole"));
            EngineFixture::configure(s, fx->backend());
            s.setRemoteUser(role.name);
            Database db(s, QStringLiteral("ReadingRoleDb"));
            db.setRemoteDatabase(fx->locationArguments().at(1));
            QVERIFY(!mayAppendRows(db, QStringLiteral("People")));
            Table t(db, QStringLiteral("People"));
            t.open();
            QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Ann"));
            QCOMPARE(errorCode([&] {
                         t.append();
                         t.fieldByName(QStringLiteral("ID")).setAsInteger(2);
                         t.post();
                     }),
                     int(AccessDenied));
            t.cancel();
            t.close();
            role.grantInsert(QStringLiteral("People"));
            QVERIFY(mayAppendRows(db, QStringLiteral("People")));
        }
    }
};

VANTORELL_TEST(TestTableAccess)
#include "tst_TableAccess.moc"
