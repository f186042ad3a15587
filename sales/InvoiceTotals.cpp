/*
 * Computes the figures and texts of an invoice from its lines, tax-code rows, rates and stored
 * amounts, keeping no state between calls. Rate texts pass through lenientRate into a table
 * indexed by position in TaxCodes, which invoiceTotals and taxAnalysis then read. Account-currency
 * sums run on integers, while home and reference sums run in long double. Stored amounts are in
 * hundredths and displayed ones in whole units, so the factor of 100 marks the step from one to
 * the other.
 */
#include "sales/InvoiceTotals.h"
#include "sales/LedgerMoney.h"

#include <cmath>

namespace Invoicing {

// Exact intermediates wider than 64 bits.
__extension__ using Wide = __int128;

int taxCodeIndex(const QString &code)
{
    // The length test also keeps an empty code away from at(0). A code with a trailing blank
    // counts as unknown.
    if (code.size() != 1)
        return -1;
    // Lower case is accepted, so "a" finds A. A character outside Latin-1 becomes 0, which matches
    // no entry.
    const char c = code.at(0).toUpper().toLatin1();
    for (size_t i = 0; i < TaxCodes.size(); ++i) {
        if (TaxCodes[i] == c)
            return int(i);
    }
    return -1;
}

int taxRateOf(const TaxRateTable &rates, const QString &code)
{
    const int i = taxCodeIndex(code);
    // The sign is tested before the cast, since -1 as size_t would index far past the table.
    return i < 0 ? 0 : rates[size_t(i)];
}

int lenientRate(const QString &rateText)
{
    bool ok = false;
    // Surrounding blanks are dropped, then the whole text must be an integer: "175" gives 175, but
    // "17.5" fails and gives 0.
    const int rate = rateText.trimmed().toInt(&ok);
    return ok ? rate : 0;
}

TaxRateTable taxRatesByCode(const std::vector<TaxCodeRow> &rows)
{
    TaxRateTable rates{};
    for (const TaxCodeRow &row : rows) {
        const int i = taxCodeIndex(row.code);
        // When two rows carry the same code, the later one wins.
        if (i >= 0)
            rates[size_t(i)] = lenientRate(row.rate);
    }
    return rates;
}

QString taxCodeItem(const TaxCodeRow &row)
{
    // Fifteen significant digits hide the binary error of the division and leave no trailing
    // zeros: 200 gives "20".
    const QString percent = QString::number(lenientRate(row.rate) / 10.0, 'g', 15);
    return row.code + QStringLiteral(": ") + row.description + QStringLiteral(" - ") + percent + QLatin1Char('%');
}

QStringList taxCodeItems(const std::vector<TaxCodeRow> &rows)
{
    QStringList items;
    for (const TaxCodeRow &row : rows)
        items << taxCodeItem(row);
    items << QStringLiteral("N: Not Taxable");
    return items;
}

engine::Currency unitPriceOfTotal(engine::Currency total, double quantity)
{
    if (total.count() == 0 || quantity == 0 || !std::isfinite(quantity))
        return {};
    // The count is in ten-thousandths and the sign is dropped, so a credit line still gets a
    // positive price: -10.00 over 3 is 100000 / 3, rounded to 33333, or 3.3333.
    const long double count = engine::roundHalfEven(std::fabs(static_cast<long double>(total.count()) / quantity));
    const auto price = engine::Currency::fromDouble(count / engine::Currency::Scale);
    return price ? *price : engine::Currency();
}

InvoiceTotals invoiceTotals(const std::vector<InvoiceLine> &lines, const Ledger::CurrencyContext &currency,
                            const TaxRateTable &rates, bool dualTax, const Ledger::Amounts &received)
{
    InvoiceTotals s;
    // The account currency exactly: nets in hundredths, taxes as counts of
    // ten-thousandths times tenths of a percent (10^-7 units).
    qint64 netHundredths = 0;
    // A 64-bit count times a rate can exceed 64 bits, hence the wide sums.
    Wide tax1Exact = 0, tax2Exact = 0;
    constexpr long double taxPerHundredth = 100000.0L;
    for (const InvoiceLine &line : lines) {
        const long double t = line.totalCost.toLongDouble();
        // Rounding by line matters: two lines of 0.006 add 0.01 each to the net, giving 0.02,
        // where their sum of 0.012 would round to 0.01.
        const Ledger::Amounts rounded = Ledger::convertAmount(line.totalCost, currency);
        netHundredths += qint64(rounded.account);
        s.refNet += rounded.reference / 100.0L;
        s.homeNet += rounded.home / 100.0L;
        // Taxes start from the unrounded line total, not from the rounded amounts used for the
        // nets.
        const long double tr = Ledger::referenceUnits(t, currency);
        const long double th = Ledger::homeUnits(t, currency);
        const int rate1 = taxRateOf(rates, line.vat);
        const long double r1 = rate1 / 1000.0L;
        // Total 10.00 has count 100000; at rate 175 this adds 17500000, which is 1.75 units.
        tax1Exact += Wide(line.totalCost.count()) * rate1;
        s.refTax1 += r1 * tr;
        s.homeTax1 += r1 * th;
        if (dualTax) {
            const int rate2 = taxRateOf(rates, line.t2);
            const long double r2 = rate2 / 1000.0L;
            tax2Exact += Wide(line.totalCost.count()) * rate2;
            s.refTax2 += r2 * tr;
            s.homeTax2 += r2 * th;
        }
    }
    s.net = netHundredths / 100.0L;
    s.tax1 = static_cast<long double>(tax1Exact) / 10000000.0L;
    s.tax2 = static_cast<long double>(tax2Exact) / 10000000.0L;
    // The factor 100000 lifts hundredths to the 10^-7 scale of the taxes, so all three parts add
    // without loss.
    const Wide totalExact = Wide(netHundredths) * 100000 + tax1Exact + tax2Exact;
    // The values follow the field order of Amounts: account, home, reference. The total is rounded
    // from the exact sum, so it can differ from the sum of its rounded parts: two taxes of 0.004
    // each round to 0, yet together they add 0.01.
    s.invoiceTotal = {Ledger::round(static_cast<long double>(totalExact) / taxPerHundredth),
                      Ledger::round((s.homeNet + s.homeTax1 + s.homeTax2) * 100),
                      Ledger::round((s.refNet + s.refTax1 + s.refTax2) * 100)};
    s.firstTax = {Ledger::round(static_cast<long double>(tax1Exact) / taxPerHundredth), Ledger::round(s.homeTax1 * 100),
                  Ledger::round(s.refTax1 * 100)};
    s.secondTax = {Ledger::round(static_cast<long double>(tax2Exact) / taxPerHundredth), Ledger::round(s.homeTax2 * 100),
                   Ledger::round(s.refTax2 * 100)};
    // The amount received is brought to the same integer scale and subtracted before the single
    // rounding. With a total of 11.75 and 500 hundredths received, 117500000 - 50000000 leaves
    // 67500000, or 675 hundredths.
    s.balance = {Ledger::round(static_cast<long double>(totalExact - Wide(std::llround(received.account * 100000.0L))) / taxPerHundredth),
                 Ledger::round((s.homeNet + s.homeTax1 + s.homeTax2) * 100 - received.home),
                 Ledger::round((s.refNet + s.refTax1 + s.refTax2) * 100 - received.reference)};
    return s;
}

ShownTotals shownTotals(double cash, double balanceDue, double tax1, double tax2)
{
    ShownTotals t;
    // The net is what remains of cash plus balance after both taxes, so the parts add up to the
    // total. Cash 500, balance 675 and first tax 175 give net 10.00 and total 11.75.
    t.net = (cash + balanceDue - tax1 - tax2) / 100;
    t.tax1 = tax1 / 100;
    t.tax2 = tax2 / 100;
    t.total = (cash + balanceDue) / 100;
    t.received = cash / 100;
    t.balance = balanceDue / 100;
    return t;
}

QString rateNumber(double n)
{
    // The text is cut, not rounded, at seven characters: 1.23456789 gives "1.23456". Short numbers
    // are padded on the left to six, so 1.5 gets three leading blanks.
    return QString::asprintf("%6.15g", n).left(7);
}

namespace {
ExchangeCaptions placed(ExchangeCaptions c, const QString &home, const QString &reference, const QString &invoice)
{
    // Only the flag is set here; the second text may be filled even when it is not to be shown.
    c.showSecond = invoice != home && invoice != reference;
    return c;
}
}

ExchangeCaptions exchangeCaptions(bool referenceForm, const QString &homeCurrency,
                                  const QString &referenceCurrency, const QString &invoiceCurrency, double h,
                                  double r)
{
    ExchangeCaptions c;
    const QString one = QStringLiteral("1 ");
    const QString is = QStringLiteral(" = ");
    if (referenceForm) {
        c.first = one + referenceCurrency + is + rateNumber(h) + QLatin1Char(' ') + homeCurrency;
        c.second = one + referenceCurrency + is + rateNumber(r) + QLatin1Char(' ') + invoiceCurrency;
    } else {
        if (h != 0)
            c.first = one + homeCurrency + is + rateNumber(1 / h) + QLatin1Char(' ') + referenceCurrency;
        if (r != 0)
            c.second = one + invoiceCurrency + is + rateNumber(1 / r) + QLatin1Char(' ') + referenceCurrency;
    }
    return placed(c, homeCurrency, referenceCurrency, invoiceCurrency);
}

ExchangeCaptions derivedExchangeCaptions(const QString &homeCurrency, const QString &referenceCurrency,
                                         const QString &invoiceCurrency, double amount1, double baseAmount1,
                                         double eurAmount1)
{
    ExchangeCaptions c;
    const QString one = QStringLiteral("1 ");
    const QString is = QStringLiteral(" = ");
    // Both amounts share one scale, so it cancels in the quotient: 10000 / 11700 gives "0.85470".
    if (baseAmount1 != 0)
        c.first = one + homeCurrency + is + rateNumber(eurAmount1 / baseAmount1) + QLatin1Char(' ') + referenceCurrency;
    if (amount1 != 0)
        c.second = one + invoiceCurrency + is + rateNumber(eurAmount1 / amount1) + QLatin1Char(' ') + referenceCurrency;
    return placed(c, homeCurrency, referenceCurrency, invoiceCurrency);
}

std::vector<TVATSummaryItem> taxAnalysis(const TaxRateTable &rates, const std::vector<AnalysedLine> &lines)
{
    std::vector<TVATSummaryItem> rows;
    // Rows are built in TaxCodes order because rates[i] belongs to the code at the same position.
    for (size_t i = 0; i < TaxCodes.size(); ++i) {
        TVATSummaryItem row;
        row.code = QString(QLatin1Char(TaxCodes[i]));
        row.rate = rates[i] / 1000.0;
        row.description = QString::asprintf("%4.1f", rates[i] / 10.0) + QLatin1Char('%');
        rows.push_back(row);
    }
    // N keeps rate 0, so it collects nets but its taxes stay 0.
    TVATSummaryItem n;
    n.code = QStringLiteral("N");
    n.description = QStringLiteral("-");
    rows.push_back(n);

    for (const AnalysedLine &line : lines) {
        const double t = Ledger::round(line.total);
        for (TVATSummaryItem &row : rows) {
            if (row.code == line.vatCode) {
                row.net += t;
                // The tax is recomputed from the running net at each match, so the last assignment
                // covers the whole net and rounding happens once per code.
                row.tax = row.net * row.rate;
            }
            // This test is independent of the first: a line with the same code twice adds to both
            // nets of one row.
            if (row.code == line.t2) {
                row.net2 += t;
                row.tax2 = row.net2 * row.rate;
            }
        }
    }
    std::vector<TVATSummaryItem> kept;
    for (TVATSummaryItem &row : rows) {
        // The test runs on the unrounded sums. Lines that cancel to a net of 0 drop their row
        // unless it has second tax, and a second-tax net alone does not keep a row whose rate is
        // 0.
        if (row.net == 0 && row.tax2 == 0)
            continue;
        row.net = Ledger::round(row.net) / 100;
        row.tax = Ledger::round(row.tax) / 100;
        row.net2 = Ledger::round(row.net2) / 100;
        row.tax2 = Ledger::round(row.tax2) / 100;
        kept.push_back(row);
    }
    return kept;
}

LineDescription splitLineDescription(const QString &description, double quantity)
{
    constexpr qsizetype ItemLength = 14;
    constexpr qsizetype Tail = ItemLength + 3;   // " (" + item + ")"
    const qsizetype n = description.size();
    // The length test comes before mid() so that its start, n - Tail, cannot be negative.
    if (quantity == 0 || n < Tail || !description.endsWith(QLatin1Char(')'))
        || QStringView(description).mid(n - Tail, 2) != QLatin1String(" ("))
        return {QString(), description};
    // For "Blue widget (12345678901234)", n is 28: the item number starts at 13 and the text is
    // the first 12 characters, "Blue widget ".
    return {description.mid(n - ItemLength - 1, ItemLength), description.left(n - ItemLength - 2)};
}

}
