/*
 * Converts tab-stop positions between whole points and text in a chosen unit. Reading goes from
 * ParseTabStop, which splits off a unit suffix, through TryParseNumber to UnitToPoints; showing
 * goes from FormatTabStop through PointsToUnit and DecimalsToShow. Both ways rest on the same
 * factors, and the unit codes index the name tables. Unknown units and unreadable positions raise
 * std::invalid_argument, while TryParseNumber and UnitFromAbbreviation answer false.
 */
#include "messaging/TabStopUnits.h"

#include <QLocale>

#include <cfenv>
#include <cmath>
#include <stdexcept>

namespace TabStopUnits {

namespace {

// The millimetre as the rich-text format counts it, and the centimetre
// made from it (not 72 / 25.4).
constexpr double PointsPerMillimeter = 2.83464567;

double pointsPerUnit(int unit)
{
    switch (unit) {
    case Inches:
        return 72;
    case Centimeters:
        return PointsPerMillimeter * 10;
    case Millimeters:
        return PointsPerMillimeter;
    case Points:
        return 1;
    case Picas:
        return 12;
    default:
        throw std::invalid_argument("Invalid measurement unit");
    }
}

// Both tables are indexed by the Unit code, so their order must follow the enum.
const char *const Abbreviations[UnitCount] = {"in", "cm", "mm", "pt", "pi"};
const char *const Names[UnitCount] = {"Inches", "Centimeters", "Millimeters", "Points", "Picas"};

bool blankOrControl(QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }

// Removes control characters at the ends as well as white space, which QString::trimmed alone
// would not.
QString trimmed(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && blankOrControl(text.at(from)))
        ++from;
    while (to > from && blankOrControl(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

}

QString Abbreviation(int unit)
{
    // Called for its exception only: an unknown code is stopped before it can index the table.
    pointsPerUnit(unit);
    return QLatin1String(Abbreviations[unit]);
}

QString UnitName(int unit)
{
    pointsPerUnit(unit);
    return QLatin1String(Names[unit]);
}

int UnitToPoints(int unit, double value)
{
    const double points = unit == Centimeters ? value * PointsPerMillimeter * 10 : value * pointsPerUnit(unit);
    // Halves go to the even neighbour.
    const int saved = std::fegetround();
    // The rounding mode belongs to the thread, so it is set for this one call and restored: 4.5
    // gives 4 and 5.5 gives 6.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(points);
    std::fesetround(saved);
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // Past this point the cast to int is in range.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        throw std::invalid_argument("This is not a valid tab stop.");
    return int(rounded);
}

double PointsToUnit(int points, int unit)
{
    if (unit == Centimeters)
        return points / PointsPerMillimeter / 10;
    return points / pointsPerUnit(unit);
}

bool UnitFromAbbreviation(const QString &text, int &unit)
{
    for (int u = 0; u < UnitCount; ++u)
        if (text.compare(QLatin1String(Abbreviations[u]), Qt::CaseInsensitive) == 0) {
            unit = u;
            return true;
        }
    return false;
}

int DecimalsToShow(double value)
{
    // Examples: 2.9986 is within 0.005 of 3 and needs no decimals, 0.5 needs one, 1.27 needs two.
    if (std::fabs(value - std::round(value)) < 0.005)
        return 0;
    if (std::fabs(10 * value - std::round(10 * value)) < 0.05)
        return 1;
    return 2;
}

bool TryParseNumber(const QString &text, double &value)
{
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

int ParseTabStop(const QString &text, int defaultUnit)
{
    const QString s = trimmed(text);
    // "1in" splits into "in" and "1" and gives 72 points. A lone "in" leaves an empty number and
    // raises; a one-character text matches no abbreviation and is read as a number.
    const QString suffix = s.size() < 2 ? s : s.right(2);
    int unit = defaultUnit;
    QString number = s;
    if (UnitFromAbbreviation(suffix, unit))
        number = trimmed(s.left(s.size() - 2));
    else
        unit = defaultUnit;
    double value = 0;
    if (!TryParseNumber(number, value))
        throw std::invalid_argument("This is not a valid tab stop.");
    return UnitToPoints(unit, value);
}

QString FormatTabStop(int points, int unit)
{
    const double v = PointsToUnit(points, unit);
    QLocale locale;
    // The shown value is off by at most about 0.005 of the unit, or 0.36 point in inches, so
    // reading the text back yields the same whole point.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', DecimalsToShow(v)) + u' ' + Abbreviation(unit);
}

}
