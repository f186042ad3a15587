#pragma once

// Money as the ledger tables store it: every amount a whole number of
// hundredths of the currency unit, every unit price a whole number of
// thousandths, both in floating-point fields. Round is the one rounding the
// ledger uses: to the nearest whole number with halves going to the even
// neighbour, computed on extended-precision intermediates so that every
// writer (invoices, payments, the import) stores the same digits.
namespace Ledger {

// The nearest whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2,
// -2.5 -> -2). Raises std::domain_error for infinities and NaN, so that no
// such value can reach a ledger field.
double round(long double x);

// An amount in currency units as stored: Round(units x 100).
double toHundredths(long double units);
// A unit price in currency units as stored: Round(units x 1000).
double toThousandths(long double units);

// Stored values back in currency units, as windows show them.
inline double fromHundredths(double stored) { return stored / 100.0; }
inline double fromThousandths(double stored) { return stored / 1000.0; }

}
