// Helper process of the company deletion tests: another user who has one
// table of a company open. Opens the table, says "held" on standard output
// and waits to be killed. Arguments: sqlite <folder> | postgres <server
// database>, then the table name. The server is the one of
// VANTORELL_PG_HOST / PORT / USER (and VANTORELL_PG_DATABASE).
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: company_table_holder sqlite|postgres <location> <table>\n");
        return 2;
    }
    try {
        engine::Session session(QStringLiteral("Holder"));
        engine::Database db(session, QStringLiteral("DB"));
        if (args.at(1) == QLatin1String("postgres")) {
            engine::RemoteSettings server;
            server.address = qEnvironmentVariable("VANTORELL_PG_HOST", QStringLiteral("127.0.0.1"));
            server.port = qEnvironmentVariableIntValue("VANTORELL_PG_PORT");
            server.user = qEnvironmentVariable("VANTORELL_PG_USER", QStringLiteral("postgres"));
            session.setSessionType(engine::SessionType::Remote);
            session.setRemoteSettings(server);
            db.setRemoteDatabase(args.at(2));
        } else {
            db.setDirectory(args.at(2));
        }
        engine::Table table(db, args.at(3));
        table.open();
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            pause();
    } catch (const EDBISAMEngineError &e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, qPrintable(e.Message));
        return 1;
    }
}
