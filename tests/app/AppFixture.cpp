/*
 * Gives start-up tests surroundings of their own: global settings cleared before and after, INI
 * files in temporary folders, and a PostgreSQL role that lives as long as its object. Failures in
 * writeIni and closedLoopbackPort end the whole test program through qFatal. Server errors travel
 * as exceptions instead, which unusableReason turns into text.
 */
#include "tests/app/AppFixture.h"

#include "engine/Catalog.h"
#include "engine/postgres/PgConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

AppFixture::AppFixture()
{
    TolvaVars::ClearVars();
}

AppFixture::~AppFixture()
{
    TolvaVars::ClearVars();
}

QString AppFixture::iniPath(const QString &name) const
{
    return m_folders.iniDir() + u'/' + name;
}

void AppFixture::writeIni(const QString &name, const QString &text) const
{
    QFile f(iniPath(name));
    // write() returns -1 on failure, so an empty text passes and leaves an empty file.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(f.fileName()));
}

int closedLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        qFatal("no loopback port is free");
    const int port = server.serverPort();
    server.close();
    return port;
}

namespace TestServer {

std::unique_ptr<engine::PgConnection> superuser()
{
    return engine::PgConnection::open(settings(), QStringLiteral("postgres"));
}

QString unusableReason()
{
    try {
        superuser();
        return QString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

}

ScratchLoginRole::ScratchLoginRole()
    : name(QStringLiteral("a4_user_%1_%2")
               .arg(QCoreApplication::applicationPid())
               .arg(QRandomGenerator::global()->bounded(1000000)))
{
    TestServer::superuser()->exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(engine::quoteIdentifier(name)));
}

ScratchLoginRole::~ScratchLoginRole()
{
    // An exception leaving a destructor would end the program, so a failed clean-up only warns.
    try {
        auto s = TestServer::superuser();
        // PostgreSQL refuses to drop a role that still owns objects or holds privileges.
        s->exec(QStringLiteral("DROP OWNED BY %1").arg(engine::quoteIdentifier(name)));
        s->exec(QStringLiteral("DROP ROLE %1").arg(engine::quoteIdentifier(name)));
    } catch (const std::exception &e) {
        qWarning("leaving role %s behind: %s", qPrintable(name), e.what());
    }
}
