#pragma once
#include <QString>
#include <optional>

namespace engine {
class Dataset;
}

// Rates read from the currency table (EU: `Code`, `Conversion Rate`).
namespace Ledger {

// The `Conversion Rate` of the row whose `Code` equals `code`; nullopt when
// there is no such row or its rate is null. The dataset must be open; its
// cursor does not move.
std::optional<double> findConversionRate(engine::Dataset &currencies, const QString &code);

// The rate as the ledger counts it: a code missing from the table (or a rate
// that cannot divide) counts as 1.
double conversionRateOf(engine::Dataset &currencies, const QString &code);

}
