#pragma once
#include <QString>

class IniFile;
class QLocale;

// The currency settings of [Currency], read at start-up.

// Conv as the settings file holds it, with its decimal separator made the
// locale's: the first "." is replaced by decimalSeparator, or, when there is
// no ".", the first ",". Only that one character changes.
QString normaliseDecimalSeparator(const QString &text, const QString &decimalSeparator);

// A normalised Conv as a rate, converted by locale's rules (no group
// separators). Returns false, and leaves rate alone, when the text is not a
// number or is not a usable rate (zero, negative or infinite).
bool parseCurrencyRate(const QString &normalised, const QLocale &locale, double &rate);

// Reads Conv, Base, Description, Symbol (default empty), Home (default true),
// Core ("EUR"), CoreDescription ("Euro") and CoreSymbol (the euro sign) into
// the currency globals, converting Conv with the default QLocale.
// CurrencyRateText keeps Conv as read (normalised). When Conv is missing or is
// not a usable rate, CurrencyRate becomes 1, so that later conversions never
// divide by zero, and the function returns false.
bool readCurrencySettings(const IniFile &ini);

// Reads Conv again, as another program or window may have changed it since
// start-up, into CurrencyRateText and CurrencyRate. A missing or unusable
// Conv leaves the rate in force and returns false.
bool rereadCurrencyRate(const IniFile &ini);
