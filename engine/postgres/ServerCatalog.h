#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// How the named databases of a database server lie on PostgreSQL (see
// engine/postgres/README.md): one PostgreSQL database holds them all, each
// database path is one schema, and the catalog schema "vantorell_catalog"
// lists the names, their descriptions and paths, and the schema of every path.
namespace engine {

class PgConnection;

namespace pg {

// The PostgreSQL database of the server: $VANTORELL_PG_DATABASE, else "vantorell".
QString serverDatabaseName();

// The form of a path under which two spellings of one folder are one path:
// '/' read as '\', no trailing '\', surrounding blanks dropped, case folded.
QString pathKey(const QString &path);
// The schema a path is kept in: "db_", the path's last part reduced to
// [a-z0-9_], and 12 hex digits of the path key's SHA-1.
QString schemaNameForPath(const QString &path);

struct ServerDatabase {
    QString name;
    QString description;
    QString path;
    QString schema;
};

// True when the catalog exists in the connection's database.
bool catalogExists(PgConnection &conn);
// The names of the catalog, sorted without regard to case; none without a catalog.
QStringList databaseNames(PgConnection &conn);
// The catalog entry of a name (case-blind); nothing when the name or the
// catalog is missing.
std::optional<ServerDatabase> findServerDatabase(PgConnection &conn, const QString &name);
// Creates the schema of a path when missing, owned by the group role
// "vantorell_users" when the session's role may act for it (else by that
// role), with no rights for any other role.
void ensureSchema(PgConnection &conn, const QString &schema);

}
}
