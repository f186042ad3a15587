/*
 * Chooses the rates of a document: documentRates takes the current ones for a new document and
 * otherwise lets storedRates recover those it was written with.
 */
#include "sales/LedgerRates.h"

#include <cmath>

namespace Ledger {

bool usableRate(double rate)
{
    return std::isfinite(rate) && rate > 0;
}

double conversionRateOrOne(std::optional<double> conversionRate)
{
    return conversionRate && usableRate(*conversionRate) ? *conversionRate : 1.0;
}

Rates currentRates(std::optional<double> conversionRate, double currencyRate)
{
    return Rates{conversionRateOrOne(conversionRate), currencyRate};
}

namespace {
double usableOr(double rate, double fallback)
{
    return usableRate(rate) ? rate : fallback;
}
}

Rates storedRates(const StoredEntry &stored, const Rates &current)
{
    // The stored BaseRate alone decides this branch. If it is unusable, a stored ThisRate is
    // ignored too, even a good one.
    if (usableRate(stored.baseRate))
        return Rates{usableOr(stored.thisRate, current.thisRate), stored.baseRate};
    // Records written before the rates were stored: the rates are what
    // line 1's three amounts imply.
    if (stored.eurAmount1 != 0 && std::isfinite(stored.eurAmount1)) {
        // Amounts 15000, 12000 and 10000 give r = 1.5 and h = 1.2. Each quotient falls back to its
        // current rate separately.
        return Rates{usableOr(stored.amount1 / stored.eurAmount1, current.thisRate),
                     usableOr(stored.baseAmount1 / stored.eurAmount1, current.baseRate)};
    }
    return current;
}

Rates documentRates(const std::optional<StoredEntry> &stored, const Rates &current)
{
    return stored ? storedRates(*stored, current) : current;
}

}
