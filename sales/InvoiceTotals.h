#pragma once
#include "sales/LedgerCurrency.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The arithmetic of an invoice that needs no window: tax rates by code, the
// totals computed from the lines being entered (written into the header's
// total fields), the totals shown while browsing a stored header, the
// exchange-rate captions and the per-code tax analysis of a printed invoice.
namespace Invoicing {

// The ten tax codes that carry a rate, in the order the rates are kept
// (`TaxRates`): A to H, R, S. N (not taxable) and any other code have rate 0.
inline constexpr std::array<char, 10> TaxCodes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'R', 'S'};
using TaxRateTable = std::array<int, 10>;   // tenths of a percent

// Index of a code in TaxCodes, -1 for N and any other code.
int taxCodeIndex(const QString &code);
// The rate of a code (tenths of a percent): 0 for N, an unknown code or a
// code whose row was missing from the tax table.
int taxRateOf(const TaxRateTable &rates, const QString &code);

// One row of the tax-code table as stored: `Code`, `Description`, `VAT Rate`.
struct TaxCodeRow {
    QString code;
    QString description;
    QString rate;   // three characters, tenths of a percent
};
// A rate text read leniently: a non-numeric text gives 0.
int lenientRate(const QString &rateText);
// The rates by code: every row gives the entry of its own code, whatever its
// position in the table; a code without a row keeps rate 0.
TaxRateTable taxRatesByCode(const std::vector<TaxCodeRow> &rows);
// The pick-list text of a row: Code + ": " + Description + " - " + rate + "%",
// the rate in percent in its shortest decimal form (175 gives 17.5).
QString taxCodeItem(const TaxCodeRow &row);
// The pick list of the tax-code columns: one item per row in table order,
// then "N: Not Taxable".
QStringList taxCodeItems(const std::vector<TaxCodeRow> &rows);

// A line of the edit buffer: `Item/Description`, `Qty`, `VAT`, `T2`,
// `Unit Cost` and `Total Cost` (exact amounts of the account currency, as
// the buffer's Currency fields hold them).
struct InvoiceLine {
    int line = 0;
    QString description;
    double quantity = 0;
    QString vat;
    QString t2;
    engine::Currency unitCost;
    engine::Currency totalCost;

    friend bool operator==(const InvoiceLine &, const InvoiceLine &) = default;
};

// The unit price a posted line keeps: |total / quantity| to the nearest
// ten-thousandth when the total is not 0; a line without quantity (a text
// line, or a total typed without a quantity) gets 0, never a division by zero.
engine::Currency unitPriceOfTotal(engine::Currency total, double quantity);

// The running sums of an invoice being entered, in currency units, and the
// header total fields they give (hundredths, each with its Base and Euro
// twins).
struct InvoiceTotals {
    long double net = 0, tax1 = 0, tax2 = 0;            // account currency
    long double refNet = 0, refTax1 = 0, refTax2 = 0;   // reference currency
    long double homeNet = 0, homeTax1 = 0, homeTax2 = 0; // home currency

    Ledger::Amounts invoiceTotal;   // `Invoice Total`
    Ledger::Amounts firstTax;       // `CR Amount Tax2`
    Ledger::Amounts secondTax;      // `T2 Amount`
    Ledger::Amounts balance;        // `DR Amount AR` = total - `DR Amount Cash`

    long double grandTotal() const { return net + tax1 + tax2; }
};

// Totals of the lines: each line's total is rounded to hundredths before it
// is added to the nets; the taxes are summed unrounded and rounded once when
// written into the header. In the account currency every sum is exact (the
// lines' counts times the rates in tenths of a percent), so a total or tax
// that ends in half a hundredth goes to the even neighbour. `received` is the header's `DR Amount Cash` with
// its twins (hundredths). The second tax is summed only with dual tax.
InvoiceTotals invoiceTotals(const std::vector<InvoiceLine> &lines, const Ledger::CurrencyContext &currency,
                            const TaxRateTable &rates, bool dualTax, const Ledger::Amounts &received = {});

// The amounts shown while browsing, from one form of the stored header
// fields (plain, Base or Euro; hundredths), in currency units.
struct ShownTotals {
    double net = 0, tax1 = 0, tax2 = 0, total = 0, received = 0, balance = 0;
};
ShownTotals shownTotals(double cash, double balanceDue, double tax1, double tax2);

// A number in an exchange-rate caption: the first 7 characters of "%6g".
QString rateNumber(double n);

struct ExchangeCaptions {
    QString first;
    QString second;
    bool showSecond = false;   // only for an invoice neither in home nor reference currency
};
// The captions for the rate pair (h, r). The home form: "1 HOME = 1/h REF",
// "1 CUR = 1/r REF"; the reference form: "1 REF = h HOME", "1 REF = r CUR".
// A rate of 0 gives no number (the caption stays empty).
ExchangeCaptions exchangeCaptions(bool referenceForm, const QString &homeCurrency,
                                  const QString &referenceCurrency, const QString &invoiceCurrency,
                                  double h, double r);
// The home form for a stored invoice without rates: the numbers derived from
// its amounts (EurAmount1 / BaseAmount1 and EurAmount1 / Amount1; empty when
// the divisor is 0).
ExchangeCaptions derivedExchangeCaptions(const QString &homeCurrency, const QString &referenceCurrency,
                                         const QString &invoiceCurrency, double amount1, double baseAmount1,
                                         double eurAmount1);

// One row of the tax analysis of a printed invoice.
struct TVATSummaryItem {
    QString code;
    QString description;
    double net = 0;
    double net2 = 0;    // second-tax net
    double tax = 0;
    double tax2 = 0;
    double rate = 0;    // rate / 1000
};
// A stored line as the analysis reads it: its codes and its total in
// hundredths in the display currency.
struct AnalysedLine {
    QString vatCode;
    QString t2;
    double total = 0;
};
// Rows A..H, R, S and N; a row whose net and second tax are both 0 is left
// out; the amounts of the rows kept are in currency units.
std::vector<TVATSummaryItem> taxAnalysis(const TaxRateTable &rates, const std::vector<AnalysedLine> &lines);

// A stored line's description as the printed invoice shows it. A line the
// program composed from an item reads text + " (" + a 14-character item
// number + ")": with a quantity it splits into the item number and the text
// before it (with its trailing blank). Any other description, free text
// ending in ")" included, stays whole with no item number.
struct LineDescription {
    QString partNo;
    QString descOnly;
};
LineDescription splitLineDescription(const QString &description, double quantity);

}
