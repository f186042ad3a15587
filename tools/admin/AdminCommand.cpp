/*
 * Carries out one administration command on the server. parse() splits the arguments into
 * connection settings and command words; runAdminCommand then picks the branch whose name and
 * argument count fit, builds a ServerAdmin from the settings and makes its calls. An engine error
 * ends in status 1, and words that fit no command bring the usage text and status 2.
 */
#include "tools/admin/AdminCommand.h"
#include "engine/Connection.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"

#include <QTextStream>

namespace {

const char usage[] =
    "usage: vantorell-admin [--host H] [--port P] [--user U] [--ssl] COMMAND\n"
    "\n"
    "Prepares a PostgreSQL server for Vantorell CRM and keeps its named databases.\n"
    "The password comes from PGPASSWORD or ~/.pgpass; the PostgreSQL database used\n"
    "is \"vantorell\" (or $VANTORELL_PG_DATABASE).\n"
    "\n"
    "commands:\n"
    "  setup                          make the database, the catalog and the roles vantorell_admin and\n"
    "                                 vantorell_users; hand the companies' tables to vantorell_users and\n"
    "                                 take every right on them from roles outside it\n"
    "  add NAME PATH [DESCRIPTION]    add a server database (e.g. add PFX '\\vantorell\\PFX')\n"
    "  set-path NAME PATH             point a server database at another path\n"
    "  remove NAME [--drop-data]      remove a name (with its tables when no other name uses the path)\n"
    "  list                           the server databases with their paths\n"
    "  grant ROLE                     let a login role use the program's server databases\n"
    "  grant --admin ROLE             let a login role use and administer them (company creation)\n";

// command holds the words left once the connection options are taken out: the name first, then its
// arguments.
struct Options {
    engine::RemoteSettings server;
    QStringList command;
};

// Reads the connection options; false on a wrong option.
bool parse(const QStringList &arguments, Options &o, QString *why)
{
    // The port is settled in rising order of weight: 5432, then PGPORT, then --port. An unset or
    // non-numeric PGPORT reads as 0 and changes nothing.
    o.server.port = 5432;
    if (const int port = qEnvironmentVariableIntValue("PGPORT"); port > 0)
        o.server.port = port;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Moves i on to the value, so the loop does not read it again as an argument. At the end
        // of the list it sets *why instead, which the test closing the loop body turns into a
        // failure.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size()) {
                *why = QStringLiteral("%1 needs a value").arg(a);
                return QString();
            }
            return arguments.at(++i);
        };
        if (a == QLatin1String("--host")) {
            o.server.host = value();
        } else if (a == QLatin1String("--port")) {
            bool ok = false;
            o.server.port = value().toInt(&ok);
            if (!ok) {
                *why = QStringLiteral("--port needs a number");
                return false;
            }
        } else if (a == QLatin1String("--user")) {
            o.server.user = value();
        } else if (a == QLatin1String("--ssl")) {
            o.server.encryption = true;
        } else if (a.startsWith(QLatin1String("--")) && o.command.isEmpty()) {
            *why = QStringLiteral("unknown option %1").arg(a);
            return false;
        } else {
            // After the first command word an unknown "--" word is kept, because commands have
            // options of their own: in "remove PFX --drop-data" it becomes the third word.
            o.command << a;
        }
        if (!why->isEmpty())
            return false;
    }
    return true;
}

// Needs a non-empty command, as it calls first(). The counts leave out the name: "add PFX PATH"
// has three words, so two arguments, within the 2 to 3 that add takes.
bool wants(const QStringList &command, const char *name, int least, int most)
{
    return command.first() == QLatin1String(name) && command.size() - 1 >= least && command.size() - 1 <= most;
}

}

int runAdminCommand(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Options o;
    QString why;
    if (!parse(arguments, o, &why) || o.command.isEmpty()) {
        if (!why.isEmpty())
            err << "vantorell-admin: " << why << '\n';
        err << usage;
        err.flush();
        return 2;
    }
    const QStringList &c = o.command;
    try {
        if (wants(c, "setup", 0, 0)) {
            engine::ServerAdmin admin(o.server);   // makes whatever is missing
            admin.handOverCompanies();
            admin.closeToOtherRoles();
            out << "The server is ready: " << admin.databaseNames().size() << " server databases.\n";
        } else if (wants(c, "add", 2, 3)) {
            engine::ServerAdmin admin(o.server);
            // value(3) gives an empty string when no description was typed, where at(3) would be
            // out of range. The path is typed before the description but passed after it.
            admin.addDatabase(c.at(1), c.value(3), c.at(2));
            out << "Added " << c.at(1) << " on " << c.at(2) << ".\n";
        } else if (wants(c, "set-path", 2, 2)) {
            engine::ServerAdmin admin(o.server);
            admin.setDatabasePath(c.at(1), c.at(2));
            out << c.at(1) << " now uses " << c.at(2) << ".\n";
        } else if (wants(c, "remove", 1, 2) && (c.size() == 2 || c.at(2) == QLatin1String("--drop-data"))) {
            engine::ServerAdmin admin(o.server);
            // A third word can only be --drop-data here, so the count alone tells whether it was
            // given.
            admin.removeDatabase(c.at(1), c.size() == 3);
            out << "Removed " << c.at(1) << ".\n";
        } else if (wants(c, "list", 0, 0)) {
            engine::ServerAdmin admin(o.server);
            for (const QString &name : admin.databaseNames())
                out << name << '\t' << admin.databasePath(name) << '\t' << admin.databaseDescription(name) << '\n';
        } else if (wants(c, "grant", 1, 1) && !c.at(1).startsWith(QLatin1String("--"))) {
            // "grant --admin" without a role does not get here; it ends in the usage text instead
            // of being taken for a role's name.
            engine::ServerAdmin admin(o.server);
            admin.grantUse(c.at(1));
            out << c.at(1) << " may now use the server's databases.\n";
        } else if (wants(c, "grant", 2, 2) && c.at(1) == QLatin1String("--admin")) {
            engine::ServerAdmin admin(o.server);
            admin.grantAdministration(c.at(2));
            out << c.at(2) << " may now use and administer the server.\n";
        } else {
            err << usage;
            err.flush();
            return 2;
        }
    } catch (const EDBISAMEngineError &e) {
        err << "vantorell-admin: " << e.Message << " (" << e.ErrorCode << ")\n";
        err.flush();
        // Lines already written, such as part of a list, still go out when a later call throws.
        out.flush();
        return 1;
    }
    out.flush();
    return 0;
}
