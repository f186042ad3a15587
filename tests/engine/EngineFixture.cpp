#include "tests/engine/EngineFixture.h"
#include "engine/Connection.h"
#include "engine/EngineError.h"

#if __has_include("engine/ServerAdmin.h")
#include "engine/ServerAdmin.h"
#endif

#include <QCoreApplication>
#include <QTest>

using namespace engine;

namespace {
int counter = 0;

RemoteSettings serverSettings()
{
    RemoteSettings s;
    s.address = qEnvironmentVariable("VANTORELL_PG_HOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariableIntValue("VANTORELL_PG_PORT");
    s.user = qEnvironmentVariable("VANTORELL_PG_USER", QStringLiteral("postgres"));
    return s;
}
}

void EngineFixture::addBackendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

void EngineFixture::configure(Session &session, const QString &backend)
{
    if (backend == QLatin1String("postgres")) {
        session.setSessionType(SessionType::Remote);
        session.setRemoteSettings(serverSettings());
    } else {
        session.setSessionType(SessionType::Local);
    }
}

std::unique_ptr<EngineFixture> EngineFixture::create(const QString &backend, QString *why)
{
    std::unique_ptr<EngineFixture> fx(new EngineFixture);
    fx->m_backend = backend;
    const int n = ++counter;
    try {
        fx->m_session = std::make_unique<Session>(QStringLiteral("EngineTest%1").arg(n));
        configure(*fx->m_session, backend);
        fx->m_db = std::make_unique<Database>(*fx->m_session, QStringLiteral("TestDB"));
        if (backend == QLatin1String("postgres")) {
            if (qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT")) {
                *why = QStringLiteral("skip: VANTORELL_PG_PORT is not set (no test PostgreSQL server)");
                return nullptr;
            }
            fx->m_serverDatabase = QStringLiteral("EngineTest%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
            ServerAdmin admin(serverSettings());
            admin.addDatabase(fx->m_serverDatabase, QStringLiteral("engine test"),
                              QStringLiteral("/engine-tests/%1").arg(fx->m_serverDatabase));
            fx->m_db->setRemoteDatabase(fx->m_serverDatabase);
        } else {
            if (!fx->m_dir.isValid()) {
                *why = QStringLiteral("cannot make a temporary folder");
                return nullptr;
            }
            fx->m_db->setDirectory(fx->m_dir.path());
        }
        fx->m_db->open();
    } catch (const EDBISAMEngineError &e) {
        *why = QStringLiteral("%1 back end unusable: %2 (%3)").arg(backend, e.Message).arg(e.ErrorCode);
        return nullptr;
    }
    return fx;
}

EngineFixture::~EngineFixture()
{
    m_otherDb.reset();
    m_otherSession.reset();
    m_db.reset();
    m_session.reset();
    if (!m_serverDatabase.isEmpty()) {
        try {
            ServerAdmin(serverSettings()).removeDatabase(m_serverDatabase, true);
        } catch (...) {
        }
    }
}

Database &EngineFixture::otherUser()
{
    if (!m_otherDb) {
        m_otherSession = std::make_unique<Session>(QStringLiteral("EngineTestOther%1").arg(++counter));
        configure(*m_otherSession, m_backend);
        m_otherDb = std::make_unique<Database>(*m_otherSession, QStringLiteral("TestDB"));
        if (m_backend == QLatin1String("postgres"))
            m_otherDb->setRemoteDatabase(m_serverDatabase);
        else
            m_otherDb->setDirectory(m_dir.path());
    }
    return *m_otherDb;
}

QStringList EngineFixture::locationArguments() const
{
    if (m_backend == QLatin1String("postgres"))
        return {m_backend, m_serverDatabase};
    return {m_backend, m_dir.path()};
}

std::unique_ptr<Connection> EngineFixture::rawConnection() const
{
    if (m_backend == QLatin1String("postgres"))
        return openServerDatabase(serverSettings(), m_serverDatabase);
    return openSqliteFolder(m_dir.path());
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
    IndexDef x;
    x.fields = fields;
    x.primary = true;
    x.unique = true;
    x.caseInsensitive = nocase;
    return x;
}

}
