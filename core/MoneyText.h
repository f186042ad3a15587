#pragma once
#include <QLocale>
#include <QString>

// How the program shows an amount of money: two decimals with the locale's
// separators and the symbol of the currency shown, placed where the locale
// puts a currency symbol; a locale that says nothing of money (the C locale)
// gets the symbol before the amount ("£438.65"); a negative amount has the
// minus sign in front ("-£12.00"). Every window and
// printed form that shows money as text uses this one format.
QString moneyText(double units, const QString &symbol, const QLocale &locale = QLocale());

// The same amount without a symbol: two decimals with the locale's
// separators, the minus sign in front ("-1,234.50" in English).
QString moneyAmount(double units, const QLocale &locale = QLocale());
