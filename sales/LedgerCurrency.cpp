/*
 * Converts amounts from the account currency into the home and reference currencies. Public
 * functions first scale the amount to hundredths or thousandths where a stored form is wanted,
 * then toReference and toHome apply the rates, and rounding comes last. The exact and long double
 * overloads differ only in how they scale.
 */
#include "sales/LedgerCurrency.h"
#include "sales/LedgerMoney.h"

namespace Ledger {

CurrencyContext currencyContext(const QString &accountCurrency, const QString &homeCurrency,
                                const QString &referenceCurrency, const Rates &rates)
{
    return CurrencyContext{accountCurrency == referenceCurrency, accountCurrency == homeCurrency, rates};
}

namespace {

// Step 2 and 3 of the conversion, on a value already scaled to hundredths
// or thousandths.
long double toReference(long double scaled, const CurrencyContext &c)
{
    // The rate is not read when the currencies are the same; otherwise thisRate must not be 0.
    return c.accountIsReference ? scaled : scaled / c.rates.thisRate;
}

long double toHome(long double scaled, const CurrencyContext &c)
{
    // The way home leads through the reference currency: 1170 at thisRate 1.17 is 1000, and
    // baseRate 0.85 makes it 850.
    return c.accountIsHome ? scaled : scaled / c.rates.thisRate * c.rates.baseRate;
}

// Steps 1 to 3 on an amount already in hundredths.
Amounts convertHundredths(long double scaled, const CurrencyContext &currency)
{
    return Amounts{round(scaled), round(toHome(scaled, currency)), round(toReference(scaled, currency))};
}

// Unit prices and totals of an invoice line, already in thousandths and
// hundredths.
InvoiceLineMoney lineMoney(long double price, long double total, const CurrencyContext &currency)
{
    InvoiceLineMoney m;
    m.unitPrice.account = round(price);
    m.totalIncome.account = round(total);
    m.unitPrice.reference = round(toReference(price, currency));
    m.totalIncome.reference = round(toReference(total, currency));
    // The account fields must already be set here. With thisRate 1 and baseRate 2, a price of
    // 1234.6 thousandths is stored as 1235 and gives 2470 at home, not the 2469 that the entered
    // price would give.
    m.unitPrice.home = round(toHome(m.unitPrice.account, currency));
    m.totalIncome.home = round(toHome(m.totalIncome.account, currency));
    return m;
}

}

Amounts convertAmount(long double units, const CurrencyContext &currency)
{
    return convertHundredths(units * 100, currency);
}

Amounts convertAmount(engine::Currency amount, const CurrencyContext &currency)
{
    return convertHundredths(amount.scaled(2), currency);
}

long double referenceUnits(long double units, const CurrencyContext &currency)
{
    return toReference(units, currency);
}

long double homeUnits(long double units, const CurrencyContext &currency)
{
    return toHome(units, currency);
}

InvoiceLineMoney invoiceLineMoney(long double unitCost, long double totalCost, const CurrencyContext &currency)
{
    return lineMoney(unitCost * 1000, totalCost * 100, currency);
}

InvoiceLineMoney invoiceLineMoney(engine::Currency unitCost, engine::Currency totalCost, const CurrencyContext &currency)
{
    return lineMoney(unitCost.scaled(3), totalCost.scaled(2), currency);
}

double convertBetween(long double x, double fromRate, double toRate)
{
    const long double from = conversionRateOrOne(fromRate);
    const long double to = conversionRateOrOne(toRate);
    // Dividing by the first rate gives the reference amount: 11.70 at 1.17 is 10.00, which at 0.85
    // becomes 8.50.
    return round(x / from * to * 100) / 100;
}

}
