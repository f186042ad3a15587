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
const QString usersRole = QStringLiteral("vantorell_users");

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

bool roleExists(PgConnection &conn, const QString &role)
{
    return queryBool(conn, QStringLiteral("SELECT true FROM pg_catalog.pg_roles WHERE rolname = $1"), {role});
}

// Creates "vantorell_admin" and "vantorell_users" when missing and this role
// may create roles; administrators are users of the program too, and may let
// other roles use it.
void ensureRoles(PgConnection &conn)
{
    if (!queryBool(conn, QStringLiteral("SELECT rolsuper OR rolcreaterole FROM pg_catalog.pg_roles "
                                        "WHERE rolname = current_user")))
        return;
    for (const QString &role : {adminRole, usersRole}) {
        if (roleExists(conn, role))
            continue;
        try {
            conn.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quoteIdentifier(role)));
        } catch (const EDBISAMEngineError &) {
            if (!roleExists(conn, role))   // else another session created it at the same moment
                throw;
        }
    }
    const bool joined = queryBool(conn, QStringLiteral(
        "SELECT true FROM pg_catalog.pg_auth_members m "
        "JOIN pg_catalog.pg_roles g ON g.oid = m.roleid JOIN pg_catalog.pg_roles a ON a.oid = m.member "
        "WHERE g.rolname = $1 AND a.rolname = $2 AND m.admin_option"), {usersRole, adminRole});
    if (!joined)
        conn.exec(QStringLiteral("GRANT %1 TO %2 WITH ADMIN OPTION")
                      .arg(quoteIdentifier(usersRole), quoteIdentifier(adminRole)));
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
        // Readable by the program's users only; written by administrators.
        conn.exec(QStringLiteral("REVOKE ALL ON SCHEMA vantorell_catalog FROM PUBLIC"));
        if (roleExists(conn, usersRole)) {
            conn.exec(QStringLiteral("GRANT USAGE ON SCHEMA vantorell_catalog TO %1").arg(quoteIdentifier(usersRole)));
            conn.exec(QStringLiteral("GRANT SELECT ON vantorell_catalog.paths, vantorell_catalog.databases TO %1")
                          .arg(quoteIdentifier(usersRole)));
        }
        if (roleExists(conn, adminRole)) {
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

bool serverDatabaseHasTable(const RemoteSettings &server, const QString &name, const QString &table)
{
    std::unique_ptr<PgConnection> conn = PgConnection::open(server, pg::serverDatabaseName());
    const std::optional<ServerDatabase> entry = pg::findServerDatabase(*conn, name);
    if (!entry)
        raiseUnknown(name);
    // The table, and the engine's catalog of tables beside it (a table made
    // by hand, outside the engine, is no table of the engine's).
    return queryBool(*conn, QStringLiteral("SELECT count(*) = 2 FROM pg_catalog.pg_class c "
                                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname = $1 AND c.relname IN ($2, 'vantorell$catalog') "
                                           "AND c.relkind IN ('r', 'p')"),
                     {entry->schema, physicalName(table)});
}

struct ServerAdmin::Private {
    std::unique_ptr<PgConnection> conn;

    void grant(const QString &group, const QString &role)
    {
        if (role.trimmed().isEmpty())
            raise(InvalidOperation, QStringLiteral("No role named"));
        if (!roleExists(*conn, group))
            raise(InvalidOperation, QStringLiteral("The server has no role %1: run the setup as a superuser first")
                                        .arg(group));
        conn->exec(QStringLiteral("GRANT %1 TO %2").arg(quoteIdentifier(group), quoteIdentifier(role.trimmed())));
    }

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
    // This session names every table and schema in full: names resolve in
    // the system catalog alone, never in a schema some role could write.
    d->conn->exec(QStringLiteral("SELECT pg_catalog.set_config('search_path', 'pg_catalog, pg_temp', false)"));
    refuseUnlessAdministrator(*d->conn);
    ensureRoles(*d->conn);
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
    d->grant(adminRole, role);
}

void ServerAdmin::grantUse(const QString &role)
{
    d->grant(usersRole, role);
}

void ServerAdmin::closeToOtherRoles()
{
    // PUBLIC (every role that may connect) keeps no right on the catalog or
    // on any path's schema; the program's users read the catalog and work
    // in the schemas through the group role, administrators write the
    // catalog. On servers older than PostgreSQL 15 every role may also
    // create in the database's schema "public": that ends too.
    Transaction tx(*d->conn);
    d->conn->exec(QStringLiteral("REVOKE ALL ON SCHEMA vantorell_catalog FROM PUBLIC"));
    d->conn->exec(QStringLiteral("REVOKE ALL ON vantorell_catalog.paths, vantorell_catalog.databases FROM PUBLIC"));
    if (roleExists(*d->conn, usersRole)) {
        const QString users = quoteIdentifier(usersRole);
        d->conn->exec(QStringLiteral("GRANT USAGE ON SCHEMA vantorell_catalog TO %1").arg(users));
        d->conn->exec(QStringLiteral("GRANT SELECT ON vantorell_catalog.paths, vantorell_catalog.databases TO %1")
                          .arg(users));
    }
    d->conn->exec(QStringLiteral(
        "DO $vantorell$ DECLARE r record; BEGIN "
        "FOR r IN SELECT n.nspname FROM pg_catalog.pg_namespace n JOIN vantorell_catalog.paths p "
        "ON p.schema_name = n.nspname LOOP "
        "BEGIN EXECUTE pg_catalog.format('REVOKE ALL ON SCHEMA %I FROM PUBLIC', r.nspname); "
        "EXCEPTION WHEN invalid_schema_name THEN NULL; END; "   // dropped meanwhile
        "END LOOP; "
        "IF pg_catalog.to_regnamespace('public') IS NOT NULL THEN "
        "IF pg_catalog.has_schema_privilege('public', 'public', 'CREATE') THEN "
        "REVOKE CREATE ON SCHEMA public FROM PUBLIC; END IF; END IF; END $vantorell$"));
    tx.commit();
}

void ServerAdmin::handOverCompanies()
{
    // Every table, sequence and view of the paths' schemas that a role this
    // session acts for owns (all of them, for a superuser) becomes the group
    // role's; sequences that belong to a column go with their table.
    if (!roleExists(*d->conn, usersRole))
        return;   // no group yet: nothing to hand to
    d->conn->exec(QStringLiteral(
        "DO $vantorell$ DECLARE r record; BEGIN "
        "FOR r IN SELECT n.nspname FROM pg_catalog.pg_namespace n JOIN vantorell_catalog.paths p "
        "ON p.schema_name = n.nspname WHERE n.nspowner <> 'vantorell_users'::regrole "
        "AND pg_catalog.pg_has_role(n.nspowner, 'MEMBER') LOOP "
        "EXECUTE pg_catalog.format('ALTER SCHEMA %I OWNER TO vantorell_users', r.nspname); "
        "END LOOP; "
        "FOR r IN SELECT c.oid::regclass AS name, c.relkind FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "JOIN vantorell_catalog.paths p ON p.schema_name = n.nspname "
        "WHERE c.relkind IN ('r', 'p', 'S', 'v', 'm') AND c.relowner <> 'vantorell_users'::regrole "
        "AND pg_catalog.pg_has_role(c.relowner, 'MEMBER') "
        "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_class'::regclass "
        "AND d.objid = c.oid AND d.deptype IN ('a', 'i')) LOOP "
        "EXECUTE pg_catalog.format('ALTER %s %s OWNER TO vantorell_users', "
        "CASE r.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' "
        "ELSE 'TABLE' END, r.name); "
        "END LOOP; END $vantorell$"));
}

}
