#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace engine {

struct RemoteSettings;

// The names of the server's databases (sorted without regard to case), as
// any user of the server may read them; empty when none was ever added.
QStringList serverDatabaseNames(const RemoteSettings &server);
// Whether the server database `name` holds the engine's tables with one of
// this logical name, as the server's system catalog shows it: nothing is
// opened, so nothing is made in a database that holds none (opening one
// makes the engine's own tables in it), and it answers also for a database
// whose tables this user may not read. Raises as serverDatabaseNames does;
// an unknown name raises ConnectionFailed.
bool serverDatabaseHasTable(const RemoteSettings &server, const QString &name, const QString &table);

// Administration of the named databases of a database server (see
// engine/postgres/README.md). A name is matched without regard to case; a
// path is a folder's text ("C:\Data\CRMData3"): two names on one path share
// their tables.
class ServerAdmin
{
public:
    // Opens the administration session (`server.port` is the administration
    // port). Raises EDBISAMEngineError AdminRefused (11289) when the role may
    // not administer the server: it is neither a superuser nor a member of
    // the role "vantorell_admin". A role that may create roles creates
    // "vantorell_admin" and "vantorell_users" when missing.
    explicit ServerAdmin(const RemoteSettings &server);
    ~ServerAdmin();
    ServerAdmin(const ServerAdmin &) = delete;
    ServerAdmin &operator=(const ServerAdmin &) = delete;

    QStringList databaseNames();
    // The path and description of a name; ConnectionFailed for an unknown name.
    QString databasePath(const QString &name);
    QString databaseDescription(const QString &name);
    // KeyViolation when the name is taken; InvalidOperation for an empty name or path.
    void addDatabase(const QString &name, const QString &description, const QString &path);
    // The tables on the old path stay there; ConnectionFailed for an unknown name.
    void setDatabasePath(const QString &name, const QString &path);
    // Removes the name; with dropSchemaData also the tables of its path, when
    // no other name uses that path. ConnectionFailed for an unknown name.
    void removeDatabase(const QString &name, bool dropSchemaData = false);
    // Lets an existing login role administer (makes it a member of
    // "vantorell_admin", which is a member of "vantorell_users" with the
    // right to grant it). AccessDenied when this session may not grant it.
    void grantAdministration(const QString &role);
    // Lets an existing login role use the program's server databases: makes
    // it a member of the group role "vantorell_users", which owns every
    // schema, table and sequence the program makes (each session makes them
    // as that role). AccessDenied when this session may not grant it.
    void grantUse(const QString &role);
    // Hands the schemas of every path, and the tables, sequences and views
    // in them, to "vantorell_users" (those made before the group role
    // existed, or by a role outside it): all of them for a superuser, else
    // those this session's role owns.
    void handOverCompanies();
    // Takes from PUBLIC every right on the catalog and on the paths' schemas
    // (and the right to create in the database's schema "public"), so that a
    // role that may only connect can neither read nor create anything where
    // the program's users work. Servers set up before get no further than
    // this; new schemas are made that way.
    void closeToOtherRoles();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}
