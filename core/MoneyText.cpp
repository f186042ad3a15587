#include "core/MoneyText.h"

#include <cmath>

QString moneyText(double units, const QString &symbol, const QLocale &locale)
{
    if (locale.language() != QLocale::C)
        return locale.toCurrencyString(units, symbol, 2);
    const QString number = locale.toString(std::fabs(units), 'f', 2);
    return (units < 0 ? QStringLiteral("-") : QString()) + symbol + number;
}
