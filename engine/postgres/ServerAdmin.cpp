#include "engine/ServerAdmin.h"
#include "engine/Logging.h"
#include "engine/Catalog.h"
#include "engine/EngineError.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"

namespace engine {

using pg::ServerDatabase;

namespace {

const QString adminRole = QStringLiteral("vantorell_admin");

// Rolls back an open transaction unless it was committed.
class Transaction
{
public:
    explicit Transaction(PgConnection &conn) : m_conn(conn) { m_conn.begin(); }
    ~Transaction()
    {
        if (!m_done && m_conn.inTransaction()) {
            try {
                m_conn.rollback();
            } catch (const EDBISAMEngineError &) {
                // The line is gone; the server rolls back on its own.
                logCaughtFailure(lcEngine(), "Rolling back an unfinished administration");
            }
        }
    }
    void commit()
    {
        m_conn.commit();
        m_done = true;
    }

private:
    PgConnection &m_conn;
    bool m_done = false;
};

bool queryBool(PgConnection &conn, const QString &sql, const QVariantList &params = {})
{
    auto r = conn.select(sql, params);
    return r->next() && r->value(0).toBool();
}

bool isSuperuser(PgConnection &conn)
{
    return queryBool(conn, QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user"));
}

// A role may administer the server's databases when it is a superuser or a
// member of the role "vantorell_admin".
bool mayAdminister(PgConnection &conn)
{
    return queryBool(conn, QStringLiteral(
        "SELECT r.rolsuper OR COALESCE(pg_catalog.pg_has_role(r.oid, a.oid, 'MEMBER'), false) "
        "FROM pg_catalog.pg_roles r LEFT JOIN pg_catalog.pg_roles a ON a.rolname = $1 "
        "WHERE r.rolname = current_user"), {adminRole});
}

void refuseUnlessAdministrator(PgConnection &conn)
{
    if (!mayAdminister(conn))
        raise(AdminRefused, QStringLiteral("The database server does not allow this user to administer it"));
}

bool roleExists(PgConnection &conn)
{
    return queryBool(conn, QStringLiteral("SELECT true FROM pg_catalog.pg_roles WHERE rolname = $1"), {adminRole});
}

// Creates "vantorell_admin" when missing and this role may create roles.
void ensureAdminRole(PgConnection &conn)
{
    if (roleExists(conn)
        || !queryBool(conn, QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_catalog.pg_roles "
                                           "WHERE rolname = current_user")))
        return;
    try {
        conn.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quoteIdentifier(adminRole)));
    } catch (const EDBISAMEngineError &) {
        if (!roleExists(conn))   // else another session created it at the same moment
            throw;
    }
}

// The PostgreSQL database of the server, created when missing (through the
// maintenance database "postgres") when this role may.
std::unique_ptr<PgConnection> openServerDatabase(const RemoteSettings &server)
{
    const QString name = pg::serverDatabaseName();
    try {
        return PgConnection::open(server, name);
    } catch (const EDBISAMEngineError &firstError) {
        std::unique_ptr<PgConnection> maintenance;
        try {
            maintenance = PgConnection::open(server, QStringLiteral("postgres"));
        } catch (const EDBISAMEngineError &) {
            throw firstError;
        }
        refuseUnlessAdministrator(*maintenance);
        const QString exists = QStringLiteral("SELECT true FROM pg_catalog.pg_database WHERE datname = $1");
        if (queryBool(*maintenance, exists, {name})) {
            // Another session may have created it a moment ago: try once more,
            // and report the first failure when it had another cause.
            try {
                return PgConnection::open(server, name);
            } catch (const EDBISAMEngineError &) {
                throw firstError;
            }
        }
        try {
            maintenance->exec(QStringLiteral("CREATE DATABASE ") + quoteIdentifier(name));
        } catch (const EDBISAMEngineError &) {
            if (!queryBool(*maintenance, exists, {name}))
                throw;
        }
        return PgConnection::open(server, name);
    }
}

// The catalog schema and tables, made once by the first administrator.
void ensureCatalog(PgConnection &conn)
{
    if (pg::catalogExists(conn))
        return;
    Transaction tx(conn);
    conn.exec(QStringLiteral("SELECT pg_advisory_xact_lock(1447383875, 0)"));
    if (!pg::catalogExists(conn)) {
        conn.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS vantorell_catalog"));
        conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS vantorell_catalog.paths ("
                                 "path_key text PRIMARY KEY, path text NOT NULL, "
                                 "schema_name text NOT NULL UNIQUE)"));
        conn.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS vantorell_catalog.databases ("
                                 "name_key text PRIMARY KEY, name text NOT NULL, "
                                 "description text NOT NULL DEFAULT '', path text NOT NULL, "
                                 "path_key text NOT NULL REFERENCES vantorell_catalog.paths)"));
        conn.exec(QStringLiteral("GRANT USAGE ON SCHEMA vantorell_catalog TO PUBLIC"));
        conn.exec(QStringLiteral("GRANT SELECT ON vantorell_catalog.paths, vantorell_catalog.databases TO PUBLIC"));
        if (roleExists(conn)) {
            const QString role = quoteIdentifier(adminRole);
            conn.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON vantorell_catalog.paths, "
                                     "vantorell_catalog.databases TO %1").arg(role));
            if (isSuperuser(conn))
                conn.exec(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2")
                              .arg(quoteIdentifier(pg::serverDatabaseName()), role));
        }
    }
    tx.commit();
}

QString checkedName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        raise(InvalidOperation, QStringLiteral("A server database needs a name"));
    return n;
}

[[noreturn]] void raiseUnknown(const QString &name)
{
    raise(ConnectionFailed, QStringLiteral("The database server has no database named \"%1\"").arg(name));
}

}

QStringList serverDatabaseNames(const RemoteSettings &server)
{
    return pg::databaseNames(*PgConnection::open(server, pg::serverDatabaseName()));
}

struct ServerAdmin::Private {
    std::unique_ptr<PgConnection> conn;

    ServerDatabase find(const QString &name)
    {
        std::optional<ServerDatabase> entry = pg::findServerDatabase(*conn, name);
        if (!entry)
            raiseUnknown(name);
        return *entry;
    }

    // Records a path (inside the caller's transaction) and returns its schema.
    QString registerPath(const QString &path)
    {
        const QString key = pg::pathKey(path);
        if (key.isEmpty())
            raise(InvalidOperation, QStringLiteral("A server database needs a path"));
        conn->exec(QStringLiteral("INSERT INTO vantorell_catalog.paths (path_key, path, schema_name) "
                                  "VALUES ($1, $2, $3) ON CONFLICT (path_key) DO NOTHING"),
                   {key, path.trimmed(), pg::schemaNameForPath(path)});
        auto r = conn->select(QStringLiteral("SELECT schema_name FROM vantorell_catalog.paths WHERE path_key = $1"),
                              {key});
        r->next();
        const QString schema = r->value(0).toString();
        pg::ensureSchema(*conn, schema);
        return schema;
    }
};

ServerAdmin::ServerAdmin(const RemoteSettings &server) : d(std::make_unique<Private>())
{
    d->conn = openServerDatabase(server);
    refuseUnlessAdministrator(*d->conn);
    ensureAdminRole(*d->conn);
    ensureCatalog(*d->conn);
}

ServerAdmin::~ServerAdmin() = default;

QStringList ServerAdmin::databaseNames()
{
    return pg::databaseNames(*d->conn);
}

QString ServerAdmin::databasePath(const QString &name)
{
    return d->find(name).path;
}

QString ServerAdmin::databaseDescription(const QString &name)
{
    return d->find(name).description;
}

void ServerAdmin::addDatabase(const QString &name, const QString &description, const QString &path)
{
    const QString n = checkedName(name);
    Transaction tx(*d->conn);
    d->registerPath(path);
    const qint64 added = d->conn->exec(
        QStringLiteral("INSERT INTO vantorell_catalog.databases (name_key, name, description, path, path_key) "
                       "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (name_key) DO NOTHING"),
        {n.toCaseFolded(), n, description, path.trimmed(), pg::pathKey(path)});
    if (added == 0)
        raise(KeyViolation, QStringLiteral("The database server already has a database named \"%1\"").arg(n));
    tx.commit();
}

void ServerAdmin::setDatabasePath(const QString &name, const QString &path)
{
    const QString n = checkedName(name);
    Transaction tx(*d->conn);
    d->registerPath(path);
    const qint64 changed = d->conn->exec(
        QStringLiteral("UPDATE vantorell_catalog.databases SET path = $2, path_key = $3 WHERE name_key = $1"),
        {n.toCaseFolded(), path.trimmed(), pg::pathKey(path)});
    if (changed == 0)
        raiseUnknown(n);
    tx.commit();
}

void ServerAdmin::removeDatabase(const QString &name, bool dropSchemaData)
{
    const QString n = checkedName(name);
    Transaction tx(*d->conn);
    auto r = d->conn->select(QStringLiteral("DELETE FROM vantorell_catalog.databases WHERE name_key = $1 "
                                            "RETURNING path_key"),
                             {n.toCaseFolded()});
    if (!r->next())
        raiseUnknown(n);
    const QString key = r->value(0).toString();
    if (dropSchemaData) {
        // The path's row is locked first, so that no name is added to it meanwhile.
        auto path = d->conn->select(QStringLiteral("SELECT schema_name FROM vantorell_catalog.paths "
                                                   "WHERE path_key = $1 FOR UPDATE"), {key});
        const bool shared = queryBool(*d->conn, QStringLiteral(
            "SELECT true FROM vantorell_catalog.databases WHERE path_key = $1"), {key});
        if (path->next() && !shared) {
            d->conn->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE")
                              .arg(quoteIdentifier(path->value(0).toString())));
            d->conn->exec(QStringLiteral("DELETE FROM vantorell_catalog.paths WHERE path_key = $1"), {key});
        }
    }
    tx.commit();
}

void ServerAdmin::grantAdministration(const QString &role)
{
    if (role.trimmed().isEmpty())
        raise(InvalidOperation, QStringLiteral("No role named"));
    d->conn->exec(QStringLiteral("GRANT %1 TO %2").arg(quoteIdentifier(adminRole), quoteIdentifier(role.trimmed())));
}

}
