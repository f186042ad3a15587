#include "sales/LedgerDates.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <stdexcept>

namespace Ledger {

namespace {
// Julian day number of ledger day 0 (1 January 1600).
const qint64 julianDayZero = QDate(1899, 12, 30).toJulianDay() - DayOffset;
}

double dayNumber(const QDate &date)
{
    if (!date.isValid())
        throw std::invalid_argument("A ledger date needs a valid calendar date");
    return static_cast<double>(date.toJulianDay() - julianDayZero);
}

double dayNumber(const QDateTime &moment)
{
    return dayNumber(moment.date());
}

QDate dateOf(double day)
{
    // Far beyond any calendar a ledger can hold: no date (and no overflow).
    if (!std::isfinite(day) || std::fabs(day) > 1e12)
        return QDate();
    return QDate::fromJulianDay(julianDayZero + static_cast<qint64>(std::floor(day)));
}

}
