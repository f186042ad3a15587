/*
 * Connects to the database named by pg::serverDatabaseName(), looks up the wanted database's entry
 * there, and returns that same session switched to the entry's schema; a name without an entry
 * raises ConnectionFailed.
 */
#include "engine/Connection.h"
#include "engine/EngineError.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"

namespace engine {

std::unique_ptr<Connection> openServerDatabase(const RemoteSettings &server, const QString &database)
{
    std::unique_ptr<PgConnection> conn = PgConnection::open(server, pg::serverDatabaseName());
    const std::optional<pg::ServerDatabase> entry = pg::findServerDatabase(*conn, database);
    if (!entry)
        raise(ConnectionFailed, QStringLiteral("The database server has no database named \"%1\"").arg(database));
    pg::ensureSchema(*conn, entry->schema);
    conn->setSchema(entry->schema);
    return conn;
}

}
