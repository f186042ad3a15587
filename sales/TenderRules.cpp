/*
 * Formats and parses money amounts, checks whether a tender may be accepted, and keeps the running
 * balance of a payment. TenderBook holds its balance in the base currency and multiplies by its
 * rate to reach the tender currency, so confirm() divides an entered amount by that rate before
 * booking it. Sums that become exact amounts pass through one helper that rounds to hundredths.
 */
#include "sales/TenderRules.h"

#include "core/MoneyText.h"

#include <cmath>

namespace Tender {

namespace {

// 1234.5 hundredths round to the even 1234 and are stored as 123400 ten-thousandths, which is
// 12.34. The range test comes before the cast because converting NaN or too large a value to an
// integer is undefined; at the limit the count is 9.0e16, which still fits.
engine::Currency fromHundredths(long double hundredths)
{
    const long double whole = engine::roundHalfEven(hundredths);
    if (!std::isfinite(whole) || std::fabs(whole) > 9.0e14L)
        throw std::overflow_error("amount out of range");
    return engine::Currency::fromCount(static_cast<qint64>(whole) * 100);
}

}

bool takesCashAccount(int type)
{
    return type == Cash || type == Cheque || type == Voucher;
}

QString accountGroup(int type)
{
    return takesCashAccount(type) ? QStringLiteral("C") : QStringLiteral("B");
}

// Prefix and number together fill width - 1 characters: with "EUR" and width 12, the number is
// padded to 8. A longer number is not cut, so the text can run over.
QString formatAmount(const QString &prefix, int width, long double value, const QLocale &locale)
{
    // Always with thousand separators, whatever the locale's own choice.
    QLocale l(locale);
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString number = moneyAmount(static_cast<double>(value), l);
    return prefix + number.rightJustified(width - int(prefix.size()) - 1, u' ');
}

// 2.345 shows as 2.34 and 2.355 as 2.36.
QString formatAmount(const QString &prefix, int width, engine::Currency value, const QLocale &locale)
{
    // To hundredths first, halves to even, so that no binary residue decides.
    return formatAmount(prefix, width, fromHundredths(value.scaled(2)).toLongDouble(), locale);
}

// Empty text counts as zero, but text with nothing left after the symbol and spaces are removed is
// an error. With a point for groups and a comma for decimals, "1.234,50" becomes "1234.50".
engine::Currency parseAmount(const QString &text, const QString &moneySymbol, const QLocale &locale)
{
    if (text.isEmpty())
        return {};
    QString s = text;
    if (!moneySymbol.isEmpty())
        s.replace(moneySymbol, QStringLiteral(" "));
    s.remove(u' ');
    const QString group = locale.groupSeparator();
    // Group separators go before the decimal sign is replaced. In the other order, a locale that
    // groups with points would lose its new decimal point.
    if (!group.isEmpty())
        s.remove(group);
    const QString decimal = locale.decimalPoint();
    if (decimal != QLatin1String("."))
        s.replace(decimal, QStringLiteral("."));
    const std::optional<engine::Currency> value = engine::Currency::parse(s);
    if (!value || s.isEmpty())
        throw AmountError(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return *value;
}

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::NoAmount:
        return QStringLiteral("Please enter a payment amount!");
    case Refusal::NoCashAccount:
        return QStringLiteral("Please select a Cash Account.");
    case Refusal::NoBankAccount:
        return QStringLiteral("Please select a Bank Account.");
    case Refusal::None:
        break;
    }
    return {};
}

// The amount is checked first, so a tender lacking both amount and account reports the amount.
// Without the accounts link, no account is required.
Refusal checkTender(engine::Currency amount, int type, bool accountsLink, bool accountChosen)
{
    if (amount == engine::Currency())
        return Refusal::NoAmount;
    if (accountsLink && !accountChosen)
        return takesCashAccount(type) ? Refusal::NoCashAccount : Refusal::NoBankAccount;
    return Refusal::None;
}

engine::Currency TenderBook::balanceInTenderCurrency() const
{
    return fromHundredths(static_cast<long double>(m_balance) * 100 * static_cast<long double>(m_rate));
}

long double TenderBook::balanceTimesRate() const
{
    return static_cast<long double>(m_balance) * static_cast<long double>(m_rate);
}

// A remainder that rounds to zero hundredths counts as paid: 0.004 does, 0.006 does not.
bool TenderBook::paidInFull() const
{
    return engine::roundHalfEven(static_cast<long double>(m_balance) * 100) == 0;
}

// With a balance of 100 and a rate of 1.25, a tender of 150 is worth 120. The total grows by the
// full 120, but only 100 is booked, the balance drops to 0, and the returned row holds 125.00 with
// a base amount of 100.
TenderRow TenderBook::confirm(TenderRow entered)
{
    const double rate = m_rate > 0 && std::isfinite(m_rate) ? m_rate : 1.0;
    double b = entered.amount.toDouble() / rate;
    // Tested before the total and balance are touched, so a value refused here changes neither.
    if (!std::isfinite(b))
        throw std::overflow_error("amount out of range");
    m_total += b;
    if (b > m_balance)
        b = m_balance;
    m_balance -= b;
    entered.baseAmount = b;
    entered.amount = fromHundredths(static_cast<long double>(b) * 100 * static_cast<long double>(rate));
    return entered;
}

}
