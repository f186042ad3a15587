/*
 * Reads a currency's rate from an open dataset, either as found or with the ledger's fallback of 1
 * applied.
 */
#include "sales/LedgerRateLookup.h"
#include "sales/LedgerRates.h"

#include "engine/Dataset.h"

namespace Ledger {

std::optional<double> findConversionRate(engine::Dataset &currencies, const QString &code)
{
    const QVariant rate = currencies.lookup(QStringLiteral("Code"), code, QStringLiteral("Conversion Rate"));
    // Only a missing value becomes nullopt; a stored 0 is returned as 0 and turned into 1 by
    // conversionRateOf.
    if (!rate.isValid() || rate.isNull())
        return std::nullopt;
    return rate.toDouble();
}

double conversionRateOf(engine::Dataset &currencies, const QString &code)
{
    return conversionRateOrOne(findConversionRate(currencies, code));
}

}
