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
    return c.accountIsReference ? scaled : scaled / c.rates.thisRate;
}

long double toHome(long double scaled, const CurrencyContext &c)
{
    return c.accountIsHome ? scaled : scaled / c.rates.thisRate * c.rates.baseRate;
}

}

Amounts convertAmount(long double units, const CurrencyContext &currency)
{
    const long double scaled = units * 100;
    return Amounts{round(scaled), round(toHome(scaled, currency)), round(toReference(scaled, currency))};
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
    InvoiceLineMoney m;
    const long double price = unitCost * 1000;
    const long double total = totalCost * 100;
    m.unitPrice.account = round(price);
    m.totalIncome.account = round(total);
    m.unitPrice.reference = round(toReference(price, currency));
    m.totalIncome.reference = round(toReference(total, currency));
    m.unitPrice.home = round(toHome(m.unitPrice.account, currency));
    m.totalIncome.home = round(toHome(m.totalIncome.account, currency));
    return m;
}

double convertBetween(long double x, double fromRate, double toRate)
{
    const long double from = conversionRateOrOne(fromRate);
    const long double to = conversionRateOrOne(toRate);
    return round(x / from * to * 100) / 100;
}

}
