#pragma once
#include <optional>

// The two rates every ledger document carries: ThisRate (r, units of the
// account currency per reference unit, the currency row's `Conversion Rate`)
// and BaseRate (h, home units per reference unit, the `CurrencyRate`
// setting), and the rules by which a new or edited document chooses them.
//
// A rate divides amounts, so a rate that cannot divide (0, negative, not a
// number) is never handed out: where the rules would give one, the current
// rate takes its place.
namespace Ledger {

struct Rates {
    double thisRate = 1;   // r
    double baseRate = 1;   // h
};

// Whether a rate can serve as a divisor: finite and above 0.
bool usableRate(double rate);

// The `Conversion Rate` of a currency as the ledger counts it: no row for the
// code (nullopt), or a rate that is not usable, counts as 1.
double conversionRateOrOne(std::optional<double> conversionRate);

// Rule for a new document, or an edited one whose currency was changed: its
// currency's rate now (as conversionRateOrOne counts it) and `CurrencyRate` now.
Rates currentRates(std::optional<double> conversionRate, double currencyRate);

// The values of an edited document's main ledger record that the rate
// choice reads, as plain numbers (a null field reads 0).
struct StoredEntry {
    double thisRate = 0;
    double baseRate = 0;
    double amount1 = 0;       // hundredths, account currency
    double baseAmount1 = 0;   // hundredths, home currency
    double eurAmount1 = 0;    // hundredths, reference currency
};

// Rule for an edited document that keeps its currency: the stored rates;
// when the stored BaseRate is 0 (or not usable) they are derived from the
// amounts of journal line 1 (h = BaseAmount1 / EurAmount1, r = Amount1 /
// EurAmount1); when EurAmount1 is 0 as well, the current rates. A stored or
// derived rate that is not usable is replaced by the current one.
Rates storedRates(const StoredEntry &stored, const Rates &current);

// Both rules: `stored` is the main record of an edited document that keeps
// its currency, nullopt for a new document or a changed currency.
Rates documentRates(const std::optional<StoredEntry> &stored, const Rates &current);

}
