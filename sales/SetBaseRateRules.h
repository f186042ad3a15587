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
// The keys go to the file in one write; when it fails (IniFileError) the
// file and the globals stay as they were.
void storeChoice(const Choice &choice, const std::vector<CurrencyRow> &rows, IniFile &borvane);

// Saves a choice, rebasing the table on the new reference currency first
// when `rebaseTable` (the answer Yes), so that the table and the settings
// never disagree, whatever fails and wherever the program dies:
//  1. the table is rebased inside a transaction, not yet committed;
//  2. the keys are written (storeChoice's) in one write together with a note
//     of the rebasing under [CurrencyRebase]; a failure rolls the rebasing
//     back and leaves everything as it was;
//  3. the transaction is committed; when that fails, the keys are put back;
//  4. the note is removed.
// A crash between 2 and 3 (or a failure to put the keys back) leaves the
// note: finishInterruptedRebase then completes the rebasing when the
// company is next opened. Failures are raised; the globals change only when
// the choice is saved.
void saveChoice(engine::Database &db, const QString &table, const Choice &choice, bool rebaseTable,
                IniFile &borvane);

// Completes a rebasing that the settings record but the table may lack (a
// crash or failure between the two writes of saveChoice): when
// [CurrencyRebase] of `borvane` names a reference currency whose row still
// has the rate it had before the rebasing (not 1), the table is rebased on
// it now; then the note is removed. Returns true when it rebased the table.
bool finishInterruptedRebase(engine::Database &db, const QString &table, IniFile &borvane);

}
