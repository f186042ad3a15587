/*
 * Gives an engine test one database on SQLite or PostgreSQL and several ways into it: the main
 * session, a second user, a raw connection and the arguments for a helper process. Most calls pass
 * to the CompanyTestDb it owns, which knows the back end and the location. The second user is made
 * on first request and released before that database.
 */
#include "tests/engine/EngineFixture.h"
#include "engine/Connection.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestServer.h"

using namespace engine;

namespace {
// Numbers the second sessions so that their names differ within one process: EngineTestOther1,
// EngineTestOther2 and so on.
int counter = 0;
}

void EngineFixture::addBackendRows()
{
    CompanyTestDb::addBackendRows();
}

void EngineFixture::configure(Session &session, const QString &backend)
{
    // A name other than "postgres" gets a local session. The folder or database is not set here;
    // the caller names it on its Database.
    if (backend == QLatin1String("postgres")) {
        session.setSessionType(SessionType::Remote);
        session.setRemoteSettings(TestServer::settings());
    } else {
        session.setSessionType(SessionType::Local);
    }
}

std::unique_ptr<EngineFixture> EngineFixture::create(const QString &backend, QString *why)
{
    std::unique_ptr<CompanyTestDb> database = CompanyTestDb::create(backend, why);
    if (!database)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<EngineFixture> fx(new EngineFixture);
    fx->m_database = std::move(database);
    return fx;
}

EngineFixture::~EngineFixture()
{
    // The second Database was built on the second Session and has to go first.
    m_otherDb.reset();
    m_otherSession.reset();
}

QString EngineFixture::backend() const
{
    return m_database->backend();
}

Session &EngineFixture::session()
{
    return m_database->session();
}

Database &EngineFixture::db()
{
    return m_database->db();
}

Database &EngineFixture::otherUser()
{
    // Later calls return the same Database. The session is pointed at the test database before the
    // Database is made on it.
    if (!m_otherDb) {
        m_otherSession = std::make_unique<Session>(QStringLiteral("EngineTestOther%1").arg(++counter));
        m_database->pointSession(*m_otherSession);
        m_otherDb = std::make_unique<Database>(*m_otherSession, QStringLiteral("TestDB"));
        m_database->pointDatabase(*m_otherDb);
    }
    return *m_otherDb;
}

QStringList EngineFixture::locationArguments() const
{
    return {m_database->backend(), m_database->location()};
}

std::unique_ptr<Connection> EngineFixture::rawConnection() const
{
    // The location is a database name on the server and a folder for SQLite.
    if (m_database->isServer())
        return openServerDatabase(TestServer::settings(), m_database->location());
    return openSqliteFolder(m_database->location());
}

namespace fixture {

FieldDef field(const QString &name, FieldType type, int size)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

IndexDef index(const QString &name, const QString &fields, bool unique, bool nocase)
{
    IndexDef x;
    x.name = name;
    x.fields = fields;
    x.unique = unique;
    x.caseInsensitive = nocase;
    return x;
}

IndexDef primary(const QString &fields, bool nocase)
{
    // The name stays empty; only secondary indexes need one.
    IndexDef x;
    x.fields = fields;
    x.primary = true;
    x.unique = true;
    x.caseInsensitive = nocase;
    return x;
}

}
