#pragma once
#include "core/TolvaVars.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestServer.h"

#include <QString>
#include <memory>

namespace engine {
class PgConnection;
struct RemoteSettings;
}

// A test's own start-up, program, INI and temporary folders and fresh global
// settings for its lifetime.
class AppFixture
{
public:
    AppFixture();
    ~AppFixture();
    AppFixture(const AppFixture &) = delete;
    AppFixture &operator=(const AppFixture &) = delete;

    const TempFolders &folders() const { return m_folders; }
    // Writes a file of the INI folder ("Tolva.Ini", "Registry.ini") as given.
    void writeIni(const QString &name, const QString &text) const;
    QString iniPath(const QString &name) const;

private:
    TempFolders m_folders;
};

// A loopback port on which nothing listens (taken from the system, then freed).
int closedLoopbackPort();

// More of the test server (tests/support/TestServer.h) for the start-up tests.
namespace TestServer {
// A connection to the server's maintenance database as the test superuser;
// raises when the server cannot be reached.
std::unique_ptr<engine::PgConnection> superuser();
// Why the configured server cannot be used; empty when it can.
QString unusableReason();
}

// Skips the test when no server is configured and fails it when one is
// configured but cannot be reached.
#define REQUIRE_TEST_SERVER()                                                                              \
    do {                                                                                                   \
        if (!TestServer::configured())                                                                     \
            QSKIP("VANTORELL_PG_PORT is not set: no PostgreSQL server for this test");                     \
        const QString unusable_ = TestServer::unusableReason();                                            \
        if (!unusable_.isEmpty())                                                                          \
            QFAIL(qPrintable(QStringLiteral("the test server cannot be used: ") + unusable_));             \
    } while (false)

// A login role of its own without administration rights, dropped at the end.
class ScratchLoginRole
{
public:
    ScratchLoginRole();
    ~ScratchLoginRole();
    ScratchLoginRole(const ScratchLoginRole &) = delete;
    ScratchLoginRole &operator=(const ScratchLoginRole &) = delete;

    QString name;
};
