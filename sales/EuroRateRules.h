#pragma once
#include <QString>

class IniFile;
class QLocale;

namespace engine {
class Database;
}

// The company's currency table (stub + EU: `Code`, `Symbol`, `Currency`,
// "Conversion Rate" = units of the currency per unit of the reference
// currency, "Reverse Rate" = its inverse) as the currency-table window keeps
// it: the reverse-rate field added to tables made before it existed, and the
// checks every row passes before it is posted.
namespace EuroRateRules {

// Adds the Float field "Reverse Rate" when the table lacks it, keeping its
// rows; true when it was added. Then gives every row whose reverse rate is
// empty the inverse of its conversion rate (a row whose rate cannot divide
// keeps it empty), all in one transaction. Raises as the engine does
// (TableInUse while another user has the table open).
bool addReverseRate(engine::Database &db, const QString &table);
int fillEmptyReverseRates(engine::Database &db, const QString &table);

// 1 / rate; 0 for a rate that cannot divide, so that a box left at 0 is
// caught by the check before posting.
double inverseRate(double rate);

// A row about to be posted.
struct RowValues {
    QString code;
    double conversionRate = 0;
    double reverseRate = 0;
};

// The outcome of the checks before a post, in the order they run:
//  - InvalidCode: a code shorter than 3 characters ("Invalid Currency
//    Code!"); nothing is posted and the row stays in the edit state;
//  - the reference currency's row (`reference`, exact comparison) whose rate
//    is not exactly 1 gets rate 1 and a warning (referenceRateForced); the
//    post goes on;
//  - ZeroRate: a conversion or reverse rate that cannot divide (0, below 0)
//    is refused, since every conversion divides by it;
//  - the home currency's row (`home`) publishes its rate once posted (isHome).
struct PostCheck {
    enum Verdict { Post, InvalidCode, ZeroRate } verdict = Post;
    bool referenceRateForced = false;
    bool isHome = false;
};
PostCheck checkRow(RowValues &row, const QString &reference, const QString &home);

// The reference currency's warning, with its "Euro" replaced by `reference`.
QString referenceRateWarning(const QString &reference);

// A rate in its shortest decimal form with the locale's decimal separator
// ("1.25" or "1,25"; 0.6 gives "0.6", 2 gives "2").
QString shortestRateText(double rate, const QLocale &locale);

// The home currency's rate once its row is posted: CurrencyRate := rate,
// CurrencyRateText := its shortest form, written as [Currency] Conv into the
// accounting product's settings file (`borvane`, "Borvane.Ini").
void publishHomeRate(double rate, IniFile &borvane);

// Writes [Currency] RecalcOnEdit as a Boolean and keeps it in RecalcOnEdit.
void storeRecalcOnEdit(bool on, IniFile &borvane);

}
