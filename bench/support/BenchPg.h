#pragma once
// The test PostgreSQL of the benchmarks (VANTORELL_PG_HOST/PORT/USER), and a
// raw libpq connection to the schema an engine connection works in, so that
// the engine can be measured against the server's own API on the same data.
#include "engine/Connection.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"

#include <QByteArray>
#include <libpq-fe.h>

namespace bench {

inline engine::RemoteSettings server()
{
    engine::RemoteSettings s;
    s.address = qEnvironmentVariable("VANTORELL_PG_HOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariableIntValue("VANTORELL_PG_PORT");
    s.user = qEnvironmentVariable("VANTORELL_PG_USER", QStringLiteral("postgres"));
    return s;
}

// The caller finishes the connection (PQfinish).
inline PGconn *rawConnection(engine::Connection &engineConnection)
{
    const engine::RemoteSettings s = server();
    const QByteArray host = s.address.toUtf8(), port = QByteArray::number(s.port), user = s.user.toUtf8(),
                     dbname = engine::pg::serverDatabaseName().toUtf8();
    const char *keys[] = {"host", "port", "user", "dbname", nullptr};
    const char *options[] = {host.constData(), port.constData(), user.constData(), dbname.constData(), nullptr};
    PGconn *c = PQconnectdbParams(keys, options, 0);
    PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
    const QByteArray schema = static_cast<engine::PgConnection &>(engineConnection).schema().toUtf8();
    const char *schemaParam[] = {schema.constData()};
    PQclear(PQexecParams(c, "SELECT set_config('search_path', quote_ident($1), false)", 1, nullptr, schemaParam,
                         nullptr, nullptr, 0));
    return c;
}

}
