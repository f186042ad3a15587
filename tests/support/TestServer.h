#pragma once
// The test PostgreSQL server the test command starts, as its environment
// names it (VANTORELL_PG_HOST, VANTORELL_PG_PORT, VANTORELL_PG_USER). Every
// test area and helper process reads the server's settings here. Header
// only: test_support itself stays free of the engine.
#include "engine/Connection.h"

#include <QString>
#include <QtGlobal>

namespace TestServer {

// Whether a server was started for the tests (VANTORELL_PG_PORT set); tests
// that need one skip without it.
inline bool configured()
{
    return !qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT");
}

// Why a server test skips when none is configured.
inline QString skipReason()
{
    return QStringLiteral("VANTORELL_PG_PORT is not set (no test PostgreSQL server)");
}

inline QString host()
{
    return qEnvironmentVariable("VANTORELL_PG_HOST", QStringLiteral("127.0.0.1"));
}

inline int port()
{
    return qEnvironmentVariableIntValue("VANTORELL_PG_PORT");
}

inline QString user()
{
    return qEnvironmentVariable("VANTORELL_PG_USER", QStringLiteral("postgres"));
}

// The settings that reach the server as its superuser.
inline engine::RemoteSettings settings()
{
    engine::RemoteSettings s;
    s.host = host();
    s.address = host();
    s.port = port();
    s.user = user();
    return s;
}

}
