// Helper process of the invoice posting tests. Arguments:
//   sqlite <folder> | postgres <database>, then
//   post <n>   posts n invoices and prints "b m" for each;
//   pause      starts posting a five-line invoice, says "paused" after its
//              second ledger record and waits (inside the transaction) to be killed;
//   lock <table> <field> <value>
//              locks the first record of the table whose field holds the
//              value (edit), says "locked" and waits to be killed.
#include "engine/EngineError.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

// The exit code tells the parent how a run ended: 0 after posting all invoices, 1 on an exception,
// 2 for too few arguments, 3 when the record to lock is not found, 4 when the pause point was
// never reached.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as one, so four means back end, location and mode are present. Later
    // arguments are read with value(), which gives an empty string when absent: "post" without a
    // number posts nothing.
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: sales_post_helper sqlite|postgres <location> post <n> | pause\n");
        return 2;
    }
    try {
        engine::Session session(QStringLiteral("Poster"));
        const bool server = args.at(1) == QLatin1String("postgres");
        if (server) {
            session.setSessionType(engine::SessionType::Remote);
            session.setRemoteSettings(CompanyTestDb::serverSettings());
        }
        session.setLockRetryCount(3000);
        session.setLockWaitTime(20);
        engine::Database db(session, QStringLiteral("DB"));
        if (server)
            db.setRemoteDatabase(args.at(2));
        else
            db.setDirectory(args.at(2));
        const Invoicing::PostingSettings settings = InvoiceLedger::settings(false);
        // At most five digits, used as the prefix of the invoice numbers so that helpers running
        // side by side seldom share one: process 1234567 posts 34567-0, 34567-1 and so on.
        const QString pid = QString::number(QCoreApplication::applicationPid() % 100000);
        if (args.at(3) == QLatin1String("lock")) {
            engine::Table t(db, args.value(4));
            t.open();
            bool numeric = false;
            const double number = args.value(6).toDouble(&numeric);
            // A value that reads as a number is searched as one, so "340" becomes 340.0 while
            // "CUST01" stays text.
            if (!t.locate(args.value(5), numeric ? QVariant(number) : QVariant(args.value(6)))) {
                std::fprintf(stderr, "no such record\n");
                return 3;
            }
            t.edit();
            std::printf("locked\n");
            // Output to a pipe is held back until flushed, and this process never exits by itself,
            // so without the flush the parent would wait for the word in vain.
            std::fflush(stdout);
            for (;;)
                pause();
        }
        if (args.at(3) == QLatin1String("post")) {
            const int n = args.value(4).toInt();
            for (int i = 0; i < n; ++i) {
                const auto posted = Invoicing::postInvoice(
                    db, settings,
                    InvoiceLedger::draft(pid + QLatin1Char('-') + QString::number(i), QStringLiteral("GBP"),
                                         {InvoiceLedger::line(1, QStringLiteral("W"), 1, 10, QStringLiteral("A")),
                                          InvoiceLedger::line(2, QStringLiteral("X"), 1, 5, QStringLiteral("N"))}));
                std::printf("%lld %lld\n", posted.invoiceBase, posted.entryBase);
                std::fflush(stdout);
            }
            return 0;
        }
        // Any mode other than "lock" and "post" ends up here.
        std::vector<Invoicing::InvoiceLine> lines;
        for (int i = 1; i <= 5; ++i)
            lines.push_back(InvoiceLedger::line(i, QStringLiteral("P%1").arg(i), 1, 10, QStringLiteral("A")));
        Invoicing::postInvoice(db, settings, InvoiceLedger::draft(QStringLiteral("I000000042"), QStringLiteral("GBP"), lines),
                               [](Invoicing::PostingStep step, int index) {
                                   // The callback runs inside postInvoice and never returns from
                                   // this step, so the posting can neither finish nor unwind
                                   // before the kill.
                                   if (step == Invoicing::PostingStep::EntryRecord && index == 2) {
                                       std::printf("paused\n");
                                       std::fflush(stdout);
                                       for (;;)
                                           pause();
                                   }
                               });
        return 4;
    } catch (const EDBISAMEngineError &e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, qPrintable(e.Message));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
