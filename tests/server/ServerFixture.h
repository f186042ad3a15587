#pragma once
#include "engine/Connection.h"
#include "engine/EngineError.h"

#include <QString>
#include <QTest>
#include <memory>

// Shared pieces of the server tests. They run against the PostgreSQL server
// named by VANTORELL_PG_HOST / VANTORELL_PG_PORT / VANTORELL_PG_USER; every
// test works in server databases and roles of its own, so several test
// processes may share one server.
namespace engine {
class PgConnection;
class ServerAdmin;
}

namespace testserver {

// Whether a test server is configured (VANTORELL_PG_PORT set).
bool configured();
// The administration settings of the test server (a superuser).
engine::RemoteSettings settings();
// A name no other test, process or earlier run uses: stem + pid + random.
QString uniqueName(const QString &stem);
// One administration session for the whole test run.
engine::ServerAdmin &admin();
// A session on the server's PostgreSQL database as the test superuser,
// outside every server database (for setting up roles and the like).
std::unique_ptr<engine::PgConnection> superuserSession();

// A server database of its own: added on construction (path "\tests\" +
// name unless given), removed with its data on destruction.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(const QString &stem, const QString &path = QString());
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    std::unique_ptr<engine::Connection> open(const engine::RemoteSettings &as = settings()) const;

    QString name;
    QString path;
};

// A login role of its own (not a superuser), dropped on destruction.
class ScratchRole
{
public:
    explicit ScratchRole(const QString &stem);
    ~ScratchRole();
    ScratchRole(const ScratchRole &) = delete;
    ScratchRole &operator=(const ScratchRole &) = delete;

    engine::RemoteSettings settings() const;   // the test server, logged on as this role

    QString name;
};

// The message for an engine error that a test did not expect.
QByteArray describe(const EDBISAMEngineError &e);

}

// Skips the whole test class when no server is configured.
#define SKIP_WITHOUT_SERVER()                                                                              \
    do {                                                                                                   \
        if (!testserver::configured())                                                                     \
            QSKIP("VANTORELL_PG_PORT is not set: no PostgreSQL server for the server tests");              \
    } while (false)

// Fails the test when an engine error escapes the statements given (QVERIFY
// and friends inside them work as usual).
#define ENGINE_GUARD(...)                                                                                  \
    do {                                                                                                   \
        try {                                                                                              \
            __VA_ARGS__;                                                                                   \
        } catch (const EDBISAMEngineError &e_) {                                                           \
            QFAIL(testserver::describe(e_).constData());                                                   \
        }                                                                                                  \
    } while (false)

// Verifies that the statements given raise the engine error `code`.
#define VERIFY_ENGINE_ERROR(code, ...)                                                                     \
    do {                                                                                                   \
        int raised_ = 0;                                                                                   \
        QString message_;                                                                                  \
        try {                                                                                              \
            __VA_ARGS__;                                                                                   \
        } catch (const EDBISAMEngineError &e_) {                                                           \
            raised_ = e_.ErrorCode;                                                                        \
            message_ = e_.Message;                                                                         \
        }                                                                                                  \
        if (raised_ != int(code))                                                                          \
            QFAIL(qPrintable(QStringLiteral("expected engine error %1, got %2 (%3)")                       \
                                 .arg(int(code)).arg(raised_).arg(message_)));                             \
    } while (false)
