// Another user writing a company's ledger, for the backup tests: appends
// balanced pairs of ledger rows (an amount and its opposite, one transaction
// each) to the table "Ledger" of the folder database given, says the number
// of pairs committed after every 20, until killed.
#include "engine/Currency.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: admin_ledger_writer <folder>\n");
        return 2;
    }
    try {
        engine::Session session(QStringLiteral("Writer"));
        session.setSessionType(engine::SessionType::Local);
        engine::Database db(session, QStringLiteral("DB"));
        db.setDirectory(app.arguments().at(1));
        engine::Table t(db, QStringLiteral("Ledger"));
        t.open();
        for (int pair = 1;; ++pair) {
            db.startTransaction();
            for (int sign : {1, -1}) {
                t.append();
                t.fieldByName(QStringLiteral("Pair")).setAsInteger(pair);
                t.fieldByName(QStringLiteral("Amount")).setAsCurrency(engine::Currency::fromCount(sign * (pair * 12345LL + 7)));
                t.post();
            }
            db.commit();
            if (pair % 20 == 0) {
                std::printf("%d\n", pair);
                std::fflush(stdout);
            }
        }
    } catch (const EDBISAMEngineError &e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, qPrintable(e.Message));
        return 1;
    }
}
