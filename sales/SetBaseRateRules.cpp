#include "sales/SetBaseRateRules.h"

#include "core/TolvaVars.h"
#include "engine/CloseAtEnd.h"
#include "engine/Currency.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "platform/IniFile.h"
#include "sales/EuroRateRules.h"
#include "sales/LedgerRates.h"

#include <QLocale>

namespace SetBaseRateRules {

namespace {
const QString ConversionRate = QStringLiteral("Conversion Rate");
}

std::vector<CurrencyRow> readCurrencies(engine::Database &db, const QString &table)
{
    engine::Table t(db, table);
    const engine::CloseAtEnd close(t);
    t.setIndexFieldNames(QStringLiteral("Code"));
    t.open();
    std::vector<CurrencyRow> rows;
    for (t.first(); !t.eof(); t.next())
        rows.push_back({t.fieldByName(QStringLiteral("Code")).asString(),
                        t.fieldByName(QStringLiteral("Symbol")).asString(),
                        t.fieldByName(QStringLiteral("Currency")).asString(), t.fieldByName(ConversionRate).asFloat()});
    return rows;
}

const CurrencyRow *findCurrency(const std::vector<CurrencyRow> &rows, const QString &code)
{
    for (const CurrencyRow &row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

double rebasedRate(double rate, double b)
{
    const long double divisor = Ledger::usableRate(b) ? b : 1.0;
    return static_cast<double>(engine::roundHalfEven(static_cast<long double>(rate) / divisor * 1000000.0L)
                               / 1000000.0L);
}

void rebase(engine::Database &db, const QString &table, const QString &newReference)
{
    engine::TransactionGuard transaction(db, true);
    {
        engine::Table t(db, table);
        const engine::CloseAtEnd close(t);
        t.open();
        const QVariant found = t.lookup(QStringLiteral("Code"), newReference, ConversionRate);
        const double b = found.isValid() && !found.isNull() ? found.toDouble() : 1.0;
        for (t.first(); !t.eof(); t.next()) {
            const bool isReference = t.fieldByName(QStringLiteral("Code")).asString() == newReference;
            const double rate = t.fieldByName(ConversionRate).asFloat();
            t.edit();
            t.fieldByName(ConversionRate).setValue(isReference ? 1.0 : rebasedRate(rate, b));
            t.post();
        }
    }
    transaction.commit();
}

void storeChoice(const Choice &choice, const std::vector<CurrencyRow> &rows, IniFile &borvane)
{
    using namespace TolvaVars;
    const QString section = QStringLiteral("Currency");
    if (choice.reference != CoreCurrency) {
        const CurrencyRow *row = findCurrency(rows, choice.reference);
        CoreCurrency = choice.reference;
        CoreCurrencyName = choice.referenceName;
        CoreCurrencySymbol = row ? row->symbol : QString();
        borvane.writeString(section, QStringLiteral("Core"), CoreCurrency);
        borvane.writeString(section, QStringLiteral("CoreDescription"), CoreCurrencyName);
        borvane.writeString(section, QStringLiteral("CoreSymbol"), CoreCurrencySymbol);
    }
    BaseCurrency = choice.home;
    BaseCurrencyName = choice.homeName;
    borvane.writeString(section, QStringLiteral("Base"), BaseCurrency);
    if (choice.home == CoreCurrency) {
        CurrencyRate = 1;
        CurrencyRateText = QStringLiteral("1");
        BaseCurrencySymbol = CoreCurrencySymbol;
    } else if (const CurrencyRow *row = findCurrency(rows, choice.home); row && Ledger::usableRate(row->rate)) {
        CurrencyRate = row->rate;
        CurrencyRateText = EuroRateRules::shortestRateText(row->rate, QLocale());
        BaseCurrencySymbol = row->symbol;
    }
    borvane.writeString(section, QStringLiteral("Description"), choice.homeName);
    borvane.writeString(section, QStringLiteral("Conv"), CurrencyRateText);
    borvane.writeString(section, QStringLiteral("Symbol"), BaseCurrencySymbol);
}

}
