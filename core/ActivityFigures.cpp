/*
 * Converts amounts between two currencies and works out sales and contact figures, keeping no
 * state. Both conversions end in one helper that rounds and checks the range, so an amount too
 * large raises std::overflow_error instead of wrapping. The statistics test their divisors first
 * and return nothing, "N/A" or "0%" when there is nothing to divide by.
 */
#include "core/ActivityFigures.h"

#include <cmath>
#include <stdexcept>

namespace ActivityFigures {

namespace {

// An amount in hundredths rounded to a whole number of them, halves to even.
engine::Currency hundredths(long double cents)
{
    const long double whole = engine::roundHalfEven(cents);
    constexpr long double limit = 9.2e16L;   // whole hundredths a 64-bit count of ten-thousandths holds
    // The range test is negated so that NaN, which fails both comparisons, is thrown out too.
    if (!(whole > -limit && whole < limit))
        throw std::overflow_error("amount out of range");
    return engine::Currency::fromCount(static_cast<qint64>(whole) * (engine::Currency::Scale / 100));
}

}

engine::Currency referenceFromHome(engine::Currency value, double currencyRate)
{
    if (currencyRate == 0)
        return engine::Currency();
    return hundredths(value.scaled(2) / currencyRate);
}

engine::Currency homeFromReference(engine::Currency referenceValue, double currencyRate)
{
    return hundredths(referenceValue.scaled(2) * currencyRate);
}

std::optional<long double> averageSalePerMonth(qint64 salesCount, long double averageSale, double firstDay,
                                               double lastDay)
{
    if (salesCount < 2 || firstDay == lastDay)
        return std::nullopt;
    // Sales on days 100 and 129 span 30 days, so an average of 600 gives 600 a month.
    const long double days = static_cast<long double>(lastDay) + 1 - firstDay;
    if (days <= 0)
        return std::nullopt;
    return averageSale / days * 30;
}

QString contactInterval(const QDate &firstDate, const QDate &lastDate, qint64 contacts)
{
    if (contacts <= 0 || !firstDate.isValid() || !lastDate.isValid())
        return QStringLiteral("N/A");
    const long double x = static_cast<long double>(firstDate.daysTo(lastDate)) / contacts;
    // 10 days over 4 contacts is 2.5, shown as "2 Days"; a last date before the first gives a
    // negative x and so "Daily".
    if (x >= 1)
        return QString::number(qint64(engine::roundHalfEven(x))) + QStringLiteral(" Days");
    return QStringLiteral("Daily");
}

QString winRate(qint64 won, qint64 lost)
{
    if (won == 0 && lost == 0)
        return QStringLiteral("0%");
    // 1 won and 7 lost is 12.5, which rounds to "12%".
    const long double rate = static_cast<long double>(won) * 100 / (won + lost);
    return QString::number(qint64(engine::roundHalfEven(rate))) + QStringLiteral("%");
}

}
