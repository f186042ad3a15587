// Helper process of the lock tests: opens a table of a test database, locks
// one record by editing it, says "locked" on standard output and waits to be
// killed. Arguments: sqlite <folder> | postgres <database>, then the table
// name and the value of its field "ID" to lock.
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: engine_lock_holder sqlite|postgres <location> <table> <id>\n");
        return 2;
    }
    try {
        engine::Session session(QStringLiteral("Holder"));
        EngineFixture::configure(session, args.at(1));
        engine::Database db(session, QStringLiteral("DB"));
        if (args.at(1) == QLatin1String("postgres"))
            db.setRemoteDatabase(args.at(2));
        else
            db.setDirectory(args.at(2));
        engine::Table t(db, args.at(3));
        t.open();
        if (!t.locate(QStringLiteral("ID"), args.at(4).toInt())) {
            std::fprintf(stderr, "no such record\n");
            return 3;
        }
        t.edit();
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            pause();
    } catch (const EDBISAMEngineError &e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, qPrintable(e.Message));
        return 1;
    }
}
