/*
 * Checks the arithmetic behind an invoice: totals in three currencies, tax rates by code, unit
 * prices, split line texts, exchange rate captions and the tax summary. The totals tests share one
 * rate table and a context helper that fixes GBP as home and EUR as reference currency. Their
 * results come back in hundredths as account, home and reference values, joined into one string so
 * that a failing row shows all three at once.
 */
#include "sales/InvoiceTotals.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace Invoicing;

// addColumn and QFETCH carry values by meta type, so the vectors are declared to Qt. The macro
// specialises a Qt template and therefore stands at global scope, with qualified names.
Q_DECLARE_METATYPE(std::vector<Invoicing::InvoiceLine>)
Q_DECLARE_METATYPE(std::vector<Invoicing::TaxCodeRow>)

namespace {

InvoiceLine line(double total, const QString &vat, const QString &t2 = QString())
{
    const engine::Currency amount = *engine::Currency::fromDouble(total);
    return InvoiceLine{1, QStringLiteral("x"), 1, vat, t2, amount, amount};
}

// Tenths of a percent in the order A to H, R, S: A is 17.5%, C is 13.5% and S, the last, 5%. The
// expected figures below depend on them.
const TaxRateTable rates{175, 0, 135, 0, 0, 0, 0, 0, 0, 50};

// r is the document currency's units per euro and h the home currency's: 152.00 USD at r 1.2 and h
// 0.6 is 126.67 EUR and 76.00 GBP.
Ledger::CurrencyContext context(const QString &currency, double r, double h = 0.6)
{
    return Ledger::currencyContext(currency, QStringLiteral("GBP"), QStringLiteral("EUR"), Ledger::Rates{r, h});
}

QString amounts(const Ledger::Amounts &a)
{
    return QStringLiteral("%1/%2/%3").arg(a.account).arg(a.home).arg(a.reference);
}

}

// Qt Test calls a slot once for each row that its _data partner has filled in. Column names and
// types must match the QFETCH lines, or the fetch aborts the run.
class TestInvoiceTotals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Taxes are summed unrounded and rounded once; each line's total is
    // rounded to hundredths before it is added to the nets.
    void totalsOfLines_data()
    {
        QTest::addColumn<std::vector<InvoiceLine>>("lines");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("dualTax");
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("invoiceTotal");
        QTest::addColumn<QString>("firstTax");
        QTest::addColumn<QString>("secondTax");
        // Each 10.00 GBP is rounded to 16.67 EUR, three make 50.01, and the tax adds 8.75, hence
        // 5876. Converting 35.25 in one go would give 5875.
        QTest::newRow("three lines of 10.00 at 17.5%")
            << std::vector<InvoiceLine>{line(10, "A"), line(10, "A"), line(10, "A")} << "GBP" << 0.6 << false
            << 30.0 << "3525/3525/5876" << "525/525/875" << "0/0/0";
        QTest::newRow("two lines of 0.333")
            << std::vector<InvoiceLine>{line(0.333, "N"), line(0.333, "N")} << "EUR" << 1.0 << false
            << 0.66 << "66/40/66" << "0/0/0" << "0/0/0";
        // The rate is left out of the reference figure alone. The home figure still divides by it:
        // 117.50 * 0.6 / 3 = 23.50.
        QTest::newRow("reference currency ignores the row's rate")
            << std::vector<InvoiceLine>{line(100, "A")} << "EUR" << 3.0 << false
            << 100.0 << "11750/2350/11750" << "1750/350/1750" << "0/0/0";
        // Second tax is 13.5% of 100.00 plus 5% of 20.00, or 14.50. In euros the total is 100.00 +
        // 14.583 + 12.083 = 126.67, one hundredth more than 10000, 1458 and 1208 add up to,
        // because it takes the taxes unrounded.
        QTest::newRow("dual tax")
            << std::vector<InvoiceLine>{line(100, "A", "C"), line(20, "N", "S")} << "USD" << 1.2 << true
            << 120.0 << "15200/7600/12667" << "1750/875/1458" << "1450/725/1208";
        QTest::newRow("second tax ignored without dual tax")
            << std::vector<InvoiceLine>{line(100, "A", "C")} << "GBP" << 0.6 << false
            << 100.0 << "11750/11750/19584" << "1750/1750/2917" << "0/0/0";
        QTest::newRow("unknown and lower-case codes")
            << std::vector<InvoiceLine>{line(100, "Z"), line(100, "a")} << "GBP" << 0.6 << false
            << 200.0 << "21750/21750/36251" << "1750/1750/2917" << "0/0/0";
    }
    void totalsOfLines()
    {
        QFETCH(std::vector<InvoiceLine>, lines);
        QFETCH(QString, currency);
        QFETCH(double, rate);
        QFETCH(bool, dualTax);
        QFETCH(double, net);
        QFETCH(QString, invoiceTotal);
        QFETCH(QString, firstTax);
        QFETCH(QString, secondTax);
        const InvoiceTotals t = invoiceTotals(lines, context(currency, rate), rates, dualTax);
        QCOMPARE(double(t.net), net);
        QCOMPARE(amounts(t.invoiceTotal), invoiceTotal);
        QCOMPARE(amounts(t.firstTax), firstTax);
        QCOMPARE(amounts(t.secondTax), secondTax);
        QCOMPARE(amounts(t.balance), invoiceTotal);
    }

    // Received amounts are subtracted currency by currency and not converted again: 16667 less
    // 4000 leaves 12667, although 25.00 GBP at 0.6 would be 41.67 EUR.
    void balanceLessReceived()
    {
        const InvoiceTotals t = invoiceTotals({line(100, "N")}, context("GBP", 0.6), rates, false, {2500, 2500, 4000});
        QCOMPARE(amounts(t.balance), QStringLiteral("7500/7500/12667"));
    }

    // Rates are taken by code: a table in another order or with fewer rows
    // cannot give one code another code's rate.
    void ratesByCode_data()
    {
        QTest::addColumn<std::vector<TaxCodeRow>>("rows");
        QTest::addColumn<QList<int>>("expected");   // A..H, R, S
        QTest::newRow("table order")
            << std::vector<TaxCodeRow>{{"A", "a", "175"}, {"B", "b", "000"}, {"C", "c", "135"}}
            << QList<int>{175, 0, 135, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("other order, missing rows")
            << std::vector<TaxCodeRow>{{"S", "s", "210"}, {"C", "c", "135"}, {"A", "a", "175"}}
            << QList<int>{175, 0, 135, 0, 0, 0, 0, 0, 0, 210};
        QTest::newRow("non-numeric rate")
            << std::vector<TaxCodeRow>{{"D", "d", "x1"}, {"R", "r", " 50"}}
            << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 50, 0};
        QTest::newRow("unknown code ignored")
            << std::vector<TaxCodeRow>{{"Q", "q", "100"}, {"N", "n", "100"}}
            << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    void ratesByCode()
    {
        QFETCH(std::vector<TaxCodeRow>, rows);
        QFETCH(QList<int>, expected);
        const TaxRateTable t = taxRatesByCode(rows);
        QCOMPARE(QList<int>(t.begin(), t.end()), expected);
        // N and an empty code come out at 0 whatever the table holds; the last row even offers N a
        // rate of 100.
        QCOMPARE(taxRateOf(t, QStringLiteral("N")), 0);
        QCOMPARE(taxRateOf(t, QString()), 0);
    }

    // The rows follow TaxCodes, so indexes 1 and 2 are B and C. A zero decimal is dropped, 210
    // giving 21%. The eleventh entry, N, has no row behind it.
    void taxCodePickList()
    {
        std::vector<TaxCodeRow> rows;
        for (char c : TaxCodes)
            rows.push_back({QString(QLatin1Char(c)), QStringLiteral("Code %1").arg(QLatin1Char(c)), "175"});
        rows[1].rate = QStringLiteral("210");
        rows[2].rate = QStringLiteral("000");
        const QStringList items = taxCodeItems(rows);
        QCOMPARE(items.size(), 11);
        QCOMPARE(items.at(0), QStringLiteral("A: Code A - 17.5%"));
        QCOMPARE(items.at(1), QStringLiteral("B: Code B - 21%"));
        QCOMPARE(items.at(2), QStringLiteral("C: Code C - 0%"));
        QCOMPARE(items.at(10), QStringLiteral("N: Not Taxable"));
    }

    // One negative operand still gives a positive price, and quantity 0 gives 0. Ties at the
    // fourth decimal go to the even digit: 0.00005 becomes 0 and 0.00015 becomes 0.0002.
    void unitPrice_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::newRow("negative quantity") << 10.0 << -4.0 << 2.5;
        QTest::newRow("negative total") << -10.0 << 4.0 << 2.5;
        QTest::newRow("quantity 0 with a total") << 10.0 << 0.0 << 0.0;
        QTest::newRow("zero total") << 0.0 << 3.0 << 0.0;
        QTest::newRow("to the ten-thousandth") << 10.0 << 3.0 << 3.3333;
        QTest::newRow("a half ten-thousandth to even") << 0.0001 << 2.0 << 0.0;
        QTest::newRow("three halves to even") << 0.0003 << 2.0 << 0.0002;
    }
    void unitPrice()
    {
        QFETCH(double, total);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QCOMPARE(unitPriceOfTotal(*engine::Currency::fromDouble(total), quantity), *engine::Currency::fromDouble(price));
    }

    // A line splits into item number and text only when it has the shape
    // the program composes; free text ending in ")" stays whole.
    void lineDescriptionSplit_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("partNo");
        QTest::addColumn<QString>("descOnly");
        // The blank before the bracket stays with the text. With quantity 0, as in the next row,
        // the same description is kept whole.
        QTest::newRow("composed") << "Widget (DOOR-OAK-2040A)" << 2.0 << "DOOR-OAK-2040A" << "Widget ";
        QTest::newRow("composed, text line") << "Widget (DOOR-OAK-2040A)" << 0.0 << "" << "Widget (DOOR-OAK-2040A)";
        QTest::newRow("free text in brackets") << "Site survey (2 hours)" << 1.0 << "" << "Site survey (2 hours)";
        QTest::newRow("free text, long") << "Repairs (roof and gutters)" << 1.0 << ""
                                         << "Repairs (roof and gutters)";
        QTest::newRow("item number alone") << " (DOOR-OAK-2040A)" << 1.0 << "DOOR-OAK-2040A" << " ";
        QTest::newRow("bracket without a blank") << "Widget(DOOR-OAK-2040A)" << 1.0 << "" << "Widget(DOOR-OAK-2040A)";
        QTest::newRow("short") << "(A)" << 1.0 << "" << "(A)";
    }
    void lineDescriptionSplit()
    {
        QFETCH(QString, description);
        QFETCH(double, quantity);
        QFETCH(QString, partNo);
        QFETCH(QString, descOnly);
        const LineDescription split = splitLineDescription(description, quantity);
        QCOMPARE(split.partNo, partNo);
        QCOMPARE(split.descOnly, descOnly);
    }

    // Total and net are derived from the stored hundredths: balance plus received is 10750 + 1000
    // = 11750, and less the tax of 1750 that leaves 10000, shown as 100.0.
    void shownFromHeader()
    {
        const ShownTotals t = shownTotals(1000, 10750, 1750, 0);
        QCOMPARE(t.net, 100.0);
        QCOMPARE(t.tax1, 17.5);
        QCOMPARE(t.total, 117.5);
        QCOMPARE(t.received, 10.0);
        QCOMPARE(t.balance, 107.5);
    }

    // The home form takes reciprocals: h 0.5 makes one pound 2 EUR, r 1.25 makes one dollar 0.8
    // EUR. The reference form shows the rates themselves, and 1.234567 is cut to 1.23456 where
    // rounding would give 1.23457. A rate of 0 has no reciprocal, hence the empty caption.
    void exchangeRateCaptions_data()
    {
        QTest::addColumn<bool>("referenceForm");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("r");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("showSecond");
        QTest::newRow("home form, foreign") << false << "USD" << 0.5 << 1.25
                                            << "1 GBP =      2 EUR" << "1 USD =    0.8 EUR" << true;
        QTest::newRow("reference form, seven characters") << true << "USD" << 0.6 << 1.234567
                                                          << "1 EUR =    0.6 GBP" << "1 EUR = 1.23456 USD" << true;
        QTest::newRow("home currency hides the second") << false << "GBP" << 0.5 << 0.5
                                                        << "1 GBP =      2 EUR" << "1 GBP =      2 EUR" << false;
        QTest::newRow("rate 0 leaves the caption empty") << false << "EUR" << 0.5 << 0.0
                                                         << "1 GBP =      2 EUR" << "" << false;
    }
    void exchangeRateCaptions()
    {
        QFETCH(bool, referenceForm);
        QFETCH(QString, currency);
        QFETCH(double, h);
        QFETCH(double, r);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, showSecond);
        const ExchangeCaptions c = exchangeCaptions(referenceForm, "GBP", "EUR", currency, h, r);
        QCOMPARE(c.first, first);
        QCOMPARE(c.second, second);
        QCOMPARE(c.showSecond, showSecond);
    }

    // Rates are worked back from amounts: 10000 / 12000 is 0.83333 EUR per dollar. The home amount
    // of 0 gives no rate, so the first caption is empty.
    void derivedCaptions()
    {
        const ExchangeCaptions c = derivedExchangeCaptions("GBP", "EUR", "USD", 12000, 0, 10000);
        QCOMPARE(c.first, QString());
        QCOMPARE(c.second, QStringLiteral("1 USD = 0.83333 EUR"));
    }

    // First codes collect in net and tax, second codes in net2 and tax2. A has 10.00 + 20.00 and
    // 17.5% of that, 5.25; the fifth line counts its 10.00 under both B and S. N comes last
    // although it is met before B.
    void analysis()
    {
        const std::vector<AnalysedLine> lines{
            {"A", "", 1000}, {"A", "", 2000}, {"N", "", 500}, {"N", "", 0}, {"B", "S", 1000}, {"", "S", 0},
        };
        const std::vector<TVATSummaryItem> rows = taxAnalysis(rates, lines);
        QStringList shown;
        for (const TVATSummaryItem &r : rows)
            shown << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(r.code, r.description).arg(r.net).arg(r.tax).arg(r.net2).arg(r.tax2);
        QCOMPARE(shown, (QStringList{"A 17.5% 30 5.25 0 0", "B  0.0% 10 0 0 0", "S  5.0% 0 0 10 0.5", "N - 5 0 0 0"}));
    }

    // Just the 10.00 line makes a row; a code met only with a zero amount gets none.
    void analysisOfTextLinesOnly()
    {
        QCOMPARE(taxAnalysis(rates, {{"A", "", 1000}, {"N", "", 0}}).size(), size_t(1));
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file; without
// it the meta-object code would be missing at link time.
VANTORELL_TEST(TestInvoiceTotals)
#include "tst_InvoiceTotals.moc"
