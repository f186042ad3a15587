// Helper process of the base-currency tests. Arguments: sqlite <folder> |
// postgres <database>, then the settings file. Says "ready", then changes the
// reference currency of the currency table CRMData1EU from EUR to USD and
// back again and again, rebasing the table each time, until killed. The home
// currency is GBP.
#include "sales/SetBaseRateRules.h"
#include "tests/support/CompanyTestDb.h"

#include "core/TolvaVars.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: sales_currency_helper sqlite|postgres <location> <settings file>\n");
        return 2;
    }
    try {
        engine::Session session(QStringLiteral("Rebaser"));
        engine::Database db(session, QStringLiteral("DB"));
        CompanyTestDb::pointHelper(args.at(1), args.at(2), session, db);
        db.open();
        IniFile ini(args.at(3));
        TolvaVars::CoreCurrency = ini.readString(QStringLiteral("Currency"), QStringLiteral("Core"));
        TolvaVars::BaseCurrency = QStringLiteral("GBP");
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) {
            const bool toDollar = TolvaVars::CoreCurrency == QLatin1String("EUR");
            const SetBaseRateRules::Choice choice{QStringLiteral("GBP"), QStringLiteral("Pound Sterling"),
                                                  toDollar ? QStringLiteral("USD") : QStringLiteral("EUR"),
                                                  toDollar ? QStringLiteral("US Dollar") : QStringLiteral("Euro")};
            SetBaseRateRules::saveChoice(db, QStringLiteral("CRMData1EU"), choice, true, ini);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
