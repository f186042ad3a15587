/*
 * Loads the [Currency] settings into the TolvaVars globals. Both readers bring Conv to the
 * locale's decimal separator and then parse it strictly; they differ on failure, where the
 * start-up reader falls back to a rate of 1 and the later one changes nothing.
 */
#include "core/CurrencySettings.h"

#include "core/TolvaVars.h"
#include "platform/IniFile.h"

#include <QLocale>
#include <cmath>

QString normaliseDecimalSeparator(const QString &text, const QString &decimalSeparator)
{
    // With "," as the locale's separator, "1.95583" becomes "1,95583".
    qsizetype at = text.indexOf(u'.');
    if (at < 0)
        at = text.indexOf(u',');
    if (at < 0)
        return text;
    QString result = text;
    result.replace(at, 1, decimalSeparator);
    return result;
}

bool parseCurrencyRate(const QString &normalised, const QLocale &locale, double &rate)
{
    QLocale strict = locale;
    // In an English locale "1,234.5" gets through normalisation unchanged; this option makes the
    // conversion fail where it would otherwise give 1234.5.
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(normalised.trimmed(), &ok);
    // isfinite also catches NaN, which the comparison with zero would let through.
    if (!ok || !std::isfinite(value) || value <= 0.0)
        return false;
    rate = value;
    return true;
}

bool readCurrencySettings(const IniFile &ini)
{
    using namespace TolvaVars;
    const QString section = QStringLiteral("Currency");
    const QLocale locale;

    CurrencyRateText = normaliseDecimalSeparator(ini.readString(section, QStringLiteral("Conv")),
                                                 locale.decimalPoint());
    BaseCurrency = ini.readString(section, QStringLiteral("Base"));
    BaseCurrencyName = ini.readString(section, QStringLiteral("Description"));
    BaseCurrencySymbol = ini.readString(section, QStringLiteral("Symbol"));
    const bool rateRead = parseCurrencyRate(CurrencyRateText, locale, CurrencyRate);
    // A failed parse leaves the global as it was, so the fallback has to be set explicitly.
    if (!rateRead)
        CurrencyRate = 1.0;

    UseHomeCurrency = ini.readBool(section, QStringLiteral("Home"), true);
    CoreCurrency = ini.readString(section, QStringLiteral("Core"), QStringLiteral("EUR"));
    CoreCurrencyName = ini.readString(section, QStringLiteral("CoreDescription"), QStringLiteral("Euro"));
    CoreCurrencySymbol = ini.readString(section, QStringLiteral("CoreSymbol"), QString(QChar(0x20AC)));
    return rateRead;
}

bool rereadCurrencyRate(const IniFile &ini)
{
    const QLocale locale;
    const QString text =
        normaliseDecimalSeparator(ini.readString(QStringLiteral("Currency"), QStringLiteral("Conv")), locale.decimalPoint());
    double rate = 0;
    if (!parseCurrencyRate(text, locale, rate))
        return false;
    // Both globals change together, after the parse has succeeded, so text and number keep
    // matching.
    TolvaVars::CurrencyRateText = text;
    TolvaVars::CurrencyRate = rate;
    return true;
}
