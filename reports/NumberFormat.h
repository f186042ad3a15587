#pragma once
#include <QString>

namespace reports {

// A number in a display format as report layouts write them: literal text
// around one pattern of '#' (a digit when needed), '0' (a digit always), ','
// (thousands separators) and '.' (the decimal point); text in quotes is
// literal. "£#,##0.00" gives "£1,234.50"; a negative number gets a minus sign
// in front ("-£3.00"); the value is rounded half away from zero to the
// pattern's decimals. An empty format gives the shortest form of the number.
QString formatFloat(const QString &format, double value);

}
