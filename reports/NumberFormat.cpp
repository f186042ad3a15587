/*
 * Turns a number into text by scanning the format twice and then building the digits. The first
 * scan finds the span of the digit marks, the second sorts characters into prefix, pattern and
 * suffix; the number is then rounded, trimmed, padded and grouped, in that order.
 */
#include "reports/NumberFormat.h"

#include <QLocale>
#include <cmath>

namespace reports {

QString formatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    // Split into prefix, pattern and suffix, unquoting literals.
    QString prefix, suffix;
    int firstDigit = -1, lastDigit = -1;
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (ch == QLatin1Char('#') || ch == QLatin1Char('0'))) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
        }
    }
    if (firstDigit < 0)
        return format;   // no digits: all literal
    QString pattern;
    quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        // A point right after the last digit mark joins the pattern, so it is not printed as
        // suffix: "0." shows 5 as "5". Quoted text inside the span goes to the suffix.
        const bool inPattern = !quoted && i >= firstDigit
            && (i <= lastDigit || (ch == QLatin1Char('.') && i == lastDigit + 1));
        if (inPattern)
            pattern += ch;
        else if (i < firstDigit)
            prefix += ch;
        else
            suffix += ch;
    }
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString decPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int decimals = int(decPart.count(QLatin1Char('0')) + decPart.count(QLatin1Char('#')));
    const int minDecimals = int(decPart.count(QLatin1Char('0')));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const bool thousands = intPart.contains(QLatin1Char(','));

    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(std::fabs(value) * scale) / scale;
    QString digits = QString::number(rounded, 'f', decimals);
    QString whole = digits, frac;
    if (const qsizetype p = digits.indexOf(QLatin1Char('.')); p >= 0) {
        whole = digits.left(p);
        frac = digits.mid(p + 1);
    }
    // With "0.0#", 2.5 is first "2.50" and then loses the optional zero, giving "2.5".
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    // Padding comes before grouping so that the added zeros are grouped too: "0,000" shows 7 as
    // "0,007".
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    // Working from the right keeps the positions still to come valid.
    if (thousands)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString number = whole;
    if (!frac.isEmpty())
        number += QLatin1Char('.') + frac;
    // Under "#" a zero has lost its whole part and has no decimals.
    if (number.isEmpty())
        number = QStringLiteral("0");
    // The rounded value decides, so -0.004 under "0.00" gets no minus sign.
    const bool negative = value < 0 && rounded != 0;
    return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

}
