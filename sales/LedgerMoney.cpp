#include "sales/LedgerMoney.h"

#include <cmath>
#include <stdexcept>

namespace Ledger {

double round(long double x)
{
    if (!std::isfinite(x))
        throw std::domain_error("Invalid floating point operation");
    // x - floor(x) is exact in binary floating point, so the tie test sees
    // the true fraction of the extended value.
    const long double whole = std::floor(x);
    const long double fraction = x - whole;
    long double result = whole;
    if (fraction > 0.5L)
        result = whole + 1;
    else if (fraction == 0.5L && std::fmod(whole, 2.0L) != 0)
        result = whole + 1;
    return static_cast<double>(result + 0.0L);   // no negative zero
}

double toHundredths(long double units)
{
    return round(units * 100);
}

double toThousandths(long double units)
{
    return round(units * 1000);
}

}
