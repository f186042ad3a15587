// Helper process of the tests: another user who either has a table open
// ("hold") or is editing one of its rows ("lock": the first row whose field
// equals the value). Says "held" on standard output once it is so, and
// waits to be killed. Arguments: sqlite <folder> | postgres <server database>,
// hold <table> | lock <table> <field> <value>. The server is the one of
// VANTORELL_PG_HOST / PORT / USER.
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool hold = args.size() == 5 && args.at(3) == QLatin1String("hold");
    const bool lock = args.size() == 7 && args.at(3) == QLatin1String("lock");
    if (!hold && !lock) {
        std::fprintf(stderr, "usage: table_holder sqlite|postgres <location> hold <table> | lock <table> <field> <value>\n");
        return 2;
    }
    try {
        engine::Session session(QStringLiteral("Holder"));
        engine::Database db(session, QStringLiteral("DB"));
        if (args.at(1) == QLatin1String("postgres")) {
            session.setSessionType(engine::SessionType::Remote);
            session.setRemoteSettings(TestServer::settings());
            db.setRemoteDatabase(args.at(2));
        } else {
            db.setDirectory(args.at(2));
        }
        engine::Table table(db, args.at(4));
        table.open();
        if (lock) {
            if (!table.locate(args.at(5), args.at(6))) {
                std::fprintf(stderr, "no such row\n");
                return 3;
            }
            table.edit();
        }
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            pause();
    } catch (const EDBISAMEngineError &e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, qPrintable(e.Message));
        return 1;
    }
}
