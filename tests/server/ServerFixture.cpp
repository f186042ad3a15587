#include "tests/server/ServerFixture.h"
#include "engine/Catalog.h"
#include "engine/ServerAdmin.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace testserver {

bool configured()
{
    return TestServer::configured();
}

engine::RemoteSettings settings()
{
    return TestServer::settings();
}

QString uniqueName(const QString &stem)
{
    return QStringLiteral("%1_%2_%3")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate() % 1000000);
}

engine::ServerAdmin &admin()
{
    static engine::ServerAdmin shared(settings());
    return shared;
}

std::unique_ptr<engine::PgConnection> superuserSession()
{
    return engine::PgConnection::open(settings(), engine::pg::serverDatabaseName());
}

ScratchDatabase::ScratchDatabase(const QString &stem, const QString &givenPath)
    : name(uniqueName(stem)), path(givenPath.isEmpty() ? QStringLiteral("\\tests\\") + name : givenPath)
{
    admin().addDatabase(name, QStringLiteral("test"), path);
}

ScratchDatabase::~ScratchDatabase()
{
    try {
        admin().removeDatabase(name, true);
    } catch (const EDBISAMEngineError &e) {
        qWarning("leaving server database %s behind: %s", qPrintable(name), qPrintable(e.Message));
    }
}

std::unique_ptr<engine::Connection> ScratchDatabase::open(const engine::RemoteSettings &as) const
{
    return engine::openServerDatabase(as, name);
}

ScratchRole::ScratchRole(const QString &stem) : name(uniqueName(stem))
{
    superuserSession()->exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(engine::quoteIdentifier(name)));
}

ScratchRole::~ScratchRole()
{
    try {
        auto s = superuserSession();
        s->exec(QStringLiteral("DROP OWNED BY %1").arg(engine::quoteIdentifier(name)));
        s->exec(QStringLiteral("DROP ROLE %1").arg(engine::quoteIdentifier(name)));
    } catch (const EDBISAMEngineError &e) {
        qWarning("leaving role %s behind: %s", qPrintable(name), qPrintable(e.Message));
    }
}

engine::RemoteSettings ScratchRole::settings() const
{
    engine::RemoteSettings s = testserver::settings();
    s.user = name;
    return s;
}

QByteArray describe(const EDBISAMEngineError &e)
{
    return QStringLiteral("engine error %1: %2").arg(e.ErrorCode).arg(e.Message).toUtf8();
}

}
