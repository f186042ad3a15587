// Helper process of the lock tests: opens a table of a test database, locks
// one record by editing it, says "locked" on standard output and waits to be
// killed. Arguments: sqlite <folder> | postgres <database>, then the table
// name and the value of its field "ID" to lock.
//
// With "write" for the ID it is another user writing instead: it appends
// rows to the table (which has the fields ID and Name), ID 100000 on, one
// commit each, and after every 50 says the last ID committed, until killed.
//
// With "save:<file>" for the ID it is a program saving the table to a file
// that is killed in the middle: it builds the new file, brings it to the
// disk, says "saving" just before putting it in place and waits there to be
// killed.
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/HeldFiles.h"
#include "tests/engine/EngineFixture.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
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
        if (args.at(4).startsWith(QLatin1String("save:"))) {
            HeldFiles::setStepFault([](const char *step) {
                if (std::strcmp(step, "rename") == 0) {
                    std::printf("saving\n");
                    std::fflush(stdout);
                    for (;;)
                        pause();
                }
                return 0;
            });
            t.saveToFile(args.at(4).mid(5));
            return 0;
        }
        t.open();
        if (args.at(4) == QLatin1String("write")) {
            for (int id = 100000;; ++id) {
                t.append();
                t.fieldByName(QStringLiteral("ID")).setAsInteger(id);
                t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("w%1").arg(id));
                t.post();
                if (id % 50 == 49) {
                    std::printf("%d\n", id);
                    std::fflush(stdout);
                }
            }
        }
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
