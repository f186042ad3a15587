#pragma once
#include <QString>
#include <optional>
#include <vector>

class IniFile;

namespace engine {
class Database;
}

// The base currencies: the home currency and the reference currency of the
// ledger, chosen from the ledger-side currency table (AccountsFileCore +
// EU: the linked company's when there is a link), and the rebasing of that
// table when the reference currency changes.
namespace SetBaseRateRules {

struct CurrencyRow {
    QString code;
    QString symbol;
    QString name;     // `Currency`
    double rate = 0;  // "Conversion Rate"
};

// Every row of the table in code order.
std::vector<CurrencyRow> readCurrencies(engine::Database &db, const QString &table);
const CurrencyRow *findCurrency(const std::vector<CurrencyRow> &rows, const QString &code);

// A rate against a new reference currency whose old rate is b: the rate / b,
// rounded to six decimals with halves to even (1.2 against 1.2 is 1, 1
// against 1.2 is 0.833333). A b that cannot divide counts as 1.
double rebasedRate(double rate, double b);

// Rebases every row of the table on `newReference`, in one transaction: its
// row gets rate 1, every other row rebasedRate(rate, b) with b the new
// reference's old rate (1 when the code has no row). "Reverse Rate" is not
// touched. A failure part-way leaves every rate as it was.
void rebase(engine::Database &db, const QString &table, const QString &newReference);

// The choice the dialog saves.
struct Choice {
    QString home;
    QString homeName;
    QString reference;
    QString referenceName;
};

// Stores a saved choice in the globals and writes [Currency] of `borvane`
// ("Borvane.Ini", link or no link), reading the symbols and the home rate
// from `rows` (the table as it is after any rebasing):
//  - a changed reference: CoreCurrency, CoreCurrencyName and
//    CoreCurrencySymbol (its row's symbol, empty when it has none), written
//    as Core, CoreDescription and CoreSymbol;
//  - BaseCurrency and BaseCurrencyName, written as Base;
//  - the home rate: 1 when home is the reference currency (its symbol the
//    reference's); else, when the home currency has a row, its rate and
//    symbol; else CurrencyRate, CurrencyRateText and BaseCurrencySymbol
//    stay as they were;
//  - Description, Conv and Symbol written from the globals.
void storeChoice(const Choice &choice, const std::vector<CurrencyRow> &rows, IniFile &borvane);

}
