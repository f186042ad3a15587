#pragma once
#include <QString>

// Tab-stop positions as the tab dialog shows and reads them: whole points
// (1/72 inch) converted from and to inches, centimetres, millimetres,
// points and picas. Window-free.
namespace TabStopUnits {

enum Unit : int { Inches = 0, Centimeters = 1, Millimeters = 2, Points = 3, Picas = 4 };
constexpr int UnitCount = 5;

// "in", "cm", "mm", "pt", "pi" and "Inches", "Centimeters", ... by code.
QString Abbreviation(int unit);
QString UnitName(int unit);

// A value in a unit as whole points, rounded to the nearest (a half to the
// even neighbour). Raises "Invalid measurement unit" for an unknown unit.
int UnitToPoints(int unit, double value);
double PointsToUnit(int points, int unit);
// The unit of an abbreviation, compared without regard to case.
bool UnitFromAbbreviation(const QString &text, int &unit);
// 0, 1 or 2: the decimals that show the value to within half of its last one.
int DecimalsToShow(double value);
// A number in the user's number format; false, never an error, when it is none.
bool TryParseNumber(const QString &text, double &value);

// A typed position, with an optional unit suffix ("2.54 cm", "1in"), as
// whole points; a position without a suffix is in defaultUnit. Raises
// "This is not a valid tab stop." when the rest is not a number.
int ParseTabStop(const QString &text, int defaultUnit);
// Points shown in a unit: "0.5 in", "1.27 cm", "85 pt".
QString FormatTabStop(int points, int unit);

}
