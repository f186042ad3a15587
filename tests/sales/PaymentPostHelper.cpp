// Helper process of the payment tests. Arguments:
//   sqlite <folder> | postgres <database>, then
//   pause   starts a payment of 80.00 EUR over INV1 (30.00) and INV2
//           (50.00) of the linked ledger, says "paused" after its second
//           payment record and waits (inside the transaction) to be killed.
#include "tests/sales/PaymentLedger.h"
#include "tests/support/CompanyTestDb.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.at(3) != QLatin1String("pause")) {
        std::fprintf(stderr, "usage: sales_payment_helper sqlite|postgres <location> pause\n");
        return 2;
    }
    try {
        engine::Session session(QStringLiteral("Payer"));
        const bool server = args.at(1) == QLatin1String("postgres");
        if (server) {
            session.setSessionType(engine::SessionType::Remote);
            session.setRemoteSettings(CompanyTestDb::serverSettings());
        }
        engine::Database db(session, QStringLiteral("DB"));
        if (server)
            db.setRemoteDatabase(args.at(2));
        else
            db.setDirectory(args.at(2));
        using namespace PaymentLedger;
        Payments::postPayment(db, settings(true), customer,
                              {{QStringLiteral("INV1"), 30, QStringLiteral("EUR")},
                               {QStringLiteral("INV2"), 50, QStringLiteral("EUR")}},
                              {tender(Tender::Cash, "80", "80", QStringLiteral("EUR"), QStringLiteral("CASH-EUR"))},
                              QDate::currentDate(), [](Payments::PaymentStep step, int index) {
                                  if (step == Payments::PaymentStep::Record && index == 2) {
                                      std::printf("paused\n");
                                      std::fflush(stdout);
                                      for (;;)
                                          pause();
                                  }
                              });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
