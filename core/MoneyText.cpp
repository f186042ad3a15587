#include "core/MoneyText.h"

#include <cmath>

QString moneyText(double units, const QString &symbol, const QLocale &locale)
{
    // A negative amount carries the locale's minus sign in front (never the
    // brackets some locales' accounting format gives).
    const QString sign = units < 0 ? locale.negativeSign() : QString();
    if (locale.language() != QLocale::C)
        return sign + locale.toCurrencyString(std::fabs(units), symbol, 2);
    return sign + symbol + locale.toString(std::fabs(units), 'f', 2);
}

QString moneyAmount(double units, const QLocale &locale)
{
    const QString sign = units < 0 ? locale.negativeSign() : QString();
    return sign + locale.toString(std::fabs(units), 'f', 2);
}
