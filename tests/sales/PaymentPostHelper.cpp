// Helper process of the payment tests. Arguments:
//   sqlite <folder> | postgres <database>, then
//   pause   starts a payment of 80.00 EUR over INV1 (30.00) and INV2
//           (50.00) of the linked ledger, says "paused" after its second
//           payment record and waits (inside the transaction) to be killed.
//   reverse <date>   says "ready", waits for a line on its input, then
//           reverses the posted payment 50101 of that date (40.00 EUR on
//           INV1 of the linked ledger) and says "reversed" or "refused".
#include "tests/sales/PaymentLedger.h"
#include "tests/support/CompanyTestDb.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool reverse = args.size() == 5 && args.at(3) == QLatin1String("reverse");
    if (!reverse && (args.size() < 4 || args.at(3) != QLatin1String("pause"))) {
        std::fprintf(stderr, "usage: sales_payment_helper sqlite|postgres <location> pause|reverse <date>\n");
        return 2;
    }
    try {
        engine::Session session(QStringLiteral("Payer"));
        engine::Database db(session, QStringLiteral("DB"));
        CompanyTestDb::pointHelper(args.at(1), args.at(2), session, db);
        using namespace PaymentLedger;
        if (reverse) {
            // Waits for the other user's reversal rather than giving up.
            session.setLockRetryCount(100);
            db.open();
            std::printf("ready\n");
            std::fflush(stdout);
            std::string go;
            std::getline(std::cin, go);
            try {
                Payments::reversePayment(db, settings(true),
                                         {args.at(4).toDouble(), 50101, QStringLiteral("INV1"), 40,
                                          QStringLiteral("EUR"), customer},
                                         QStringLiteral("Helper"));
                std::printf("reversed\n");
            } catch (const Payments::PaymentRefused &) {
                std::printf("refused\n");
            }
            return 0;
        }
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
