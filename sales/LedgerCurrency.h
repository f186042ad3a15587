#pragma once
#include "sales/LedgerRates.h"

#include "engine/Currency.h"

#include <QString>

// The three currencies of every ledger amount: the account currency (the
// document's `Currency`, the plain fields), the home currency (`BaseCurrency`,
// the "Base" fields) and the reference currency (`CoreCurrency`, the "Eur" /
// "Euro" fields), and the conversion of an entered amount into all three.
namespace Ledger {

// One amount in its three stored forms (hundredths, or thousandths for unit
// prices).
struct Amounts {
    double account = 0;     // Amount1, Invoice Total, Unit Price, ...
    double home = 0;        // BaseAmount1, Base Invoice Total, Base Unit Price, ...
    double reference = 0;   // EurAmount1, Euro Invoice Total, Euro Unit Price, ...

    friend bool operator==(const Amounts &, const Amounts &) = default;
};

// How a document's currency stands to the home and reference currencies,
// with the rates the document uses.
struct CurrencyContext {
    bool accountIsReference = false;   // the document is in `CoreCurrency`
    bool accountIsHome = false;        // the document is in `BaseCurrency`
    Rates rates;
};

// Codes are compared exactly, as the currency table holds them.
CurrencyContext currencyContext(const QString &accountCurrency, const QString &homeCurrency,
                                const QString &referenceCurrency, const Rates &rates);

// An amount a entered in the account currency (units), stored in hundredths:
// account Round(a x 100); reference Round(a x 100) in the reference
// currency, else Round(a x 100 / r); home Round(a x 100) in the home
// currency, else Round(a x 100 / r x h). Journal lines and invoice totals use
// this.
Amounts convertAmount(long double units, const CurrencyContext &currency);
// The same from an exact amount (a Currency field): a x 100 is loaded from
// the count in one division, so a half hundredth stays exactly a half.
Amounts convertAmount(engine::Currency amount, const CurrencyContext &currency);

// The unrounded value of t (account units) in the reference currency (t, or
// t / r) and in the home currency (t, or t / r x h), for sums that are
// rounded once at the end.
long double referenceUnits(long double units, const CurrencyContext &currency);
long double homeUnits(long double units, const CurrencyContext &currency);

// The money fields of an invoice line. Reference values are converted from
// the entered values; home values are converted from the already rounded
// account fields: Round(p / r x h) for the unit price p in thousandths and
// Round(q / r x h) for the total q in hundredths (p and q themselves in the
// home currency).
struct InvoiceLineMoney {
    Amounts unitPrice;     // Unit Price, Base Unit Price, Euro Unit Price (thousandths)
    Amounts totalIncome;   // Total Income, Base Total Income, Euro Total Income (hundredths)

    friend bool operator==(const InvoiceLineMoney &, const InvoiceLineMoney &) = default;
};
InvoiceLineMoney invoiceLineMoney(long double unitCost, long double totalCost, const CurrencyContext &currency);
// The same from the exact amounts of the edit buffer.
InvoiceLineMoney invoiceLineMoney(engine::Currency unitCost, engine::Currency totalCost, const CurrencyContext &currency);

// An amount x of the currency with rate `fromRate` in the currency with rate
// `toRate`, rounded to hundredths of a unit: Round(x / from x to x 100) / 100.
// A rate that is not usable counts as 1.
double convertBetween(long double x, double fromRate, double toRate);

}
