/*
 * Checks how one amount in a document's currency becomes account, home and reference values, with
 * GBP as the usual home currency and EUR as the reference. Tests build a context from two rates
 * per euro and hand it to the conversion functions, which either round to stored fields or keep
 * full precision for sums. Many rows use odd or stale rates on purpose, to show which rate each
 * field depends on and which it ignores.
 */
#include "sales/LedgerCurrency.h"
#include "sales/LedgerRates.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

Q_DECLARE_METATYPE(Ledger::Amounts)

// Home currency GBP at 0.6 home units per euro, reference currency EUR,
// and the documents' currencies.
namespace {
const QString homeCurrency = QStringLiteral("GBP");
const QString referenceCurrency = QStringLiteral("EUR");

// r belongs to the document's currency and h to the home currency. Neither has a default, since
// the rows set them apart to show which one a field uses.
Ledger::CurrencyContext context(const QString &account, double r, double h)
{
    return Ledger::currencyContext(account, homeCurrency, referenceCurrency, Ledger::Rates{r, h});
}
}

class TestLedgerCurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The two roles are independent flags: a currency can have one, neither, as USD here, or both.
    void rolesOfTheDocumentCurrency()
    {
        const Ledger::Rates rates{1.2, 0.6};
        QVERIFY(Ledger::currencyContext(referenceCurrency, homeCurrency, referenceCurrency, rates).accountIsReference);
        QVERIFY(!Ledger::currencyContext(referenceCurrency, homeCurrency, referenceCurrency, rates).accountIsHome);
        QVERIFY(Ledger::currencyContext(homeCurrency, homeCurrency, referenceCurrency, rates).accountIsHome);
        QVERIFY(!Ledger::currencyContext(QStringLiteral("USD"), homeCurrency, referenceCurrency, rates).accountIsHome);
        QVERIFY(!Ledger::currencyContext(QStringLiteral("USD"), homeCurrency, referenceCurrency, rates).accountIsReference);
        // A firm whose home currency is the reference currency.
        const auto both = Ledger::currencyContext(referenceCurrency, referenceCurrency, referenceCurrency, rates);
        QVERIFY(both.accountIsHome && both.accountIsReference);
    }

    // Expected fields are hundredths. Reference is units / r and home is units * h / r, so 50.00
    // USD at 1.2 and 0.6 gives 41.67 EUR and 25.00 GBP. Ties go to the even neighbour: 12.5
    // becomes 12, while 0.125 * 3 = 0.375 is 37.5 hundredths and becomes 38.
    void convertsIntoThreeCurrencies_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("units");
        QTest::addColumn<double>("accountField");
        QTest::addColumn<double>("homeField");
        QTest::addColumn<double>("referenceField");
        QTest::newRow("foreign 100.00") << "USD" << 1.2 << 0.6 << 100.0 << 10000.0 << 5000.0 << 8333.0;
        QTest::newRow("foreign 50.00") << "USD" << 1.2 << 0.6 << 50.0 << 5000.0 << 2500.0 << 4167.0;
        QTest::newRow("foreign negative") << "USD" << 1.2 << 0.6 << -50.0 << -5000.0 << -2500.0 << -4167.0;
        // The reference fields equal the account fields whatever ThisRate holds.
        QTest::newRow("reference, rate 1") << "EUR" << 1.0 << 0.6 << 10.0 << 1000.0 << 600.0 << 1000.0;
        // The odd rate leaves the reference field alone but still reaches the home field: 10.00 *
        // 0.6 / 5 = 1.20.
        QTest::newRow("reference, odd rate") << "EUR" << 5.0 << 0.6 << 10.0 << 1000.0 << 120.0 << 1000.0;
        QTest::newRow("home") << "GBP" << 0.6 << 0.6 << 10.0 << 1000.0 << 1000.0 << 1667.0;
        // Home equals account even though r and h disagree. The reference field divides by r, not
        // h: 10.00 / 0.5 = 20.00.
        QTest::newRow("home, stale rate") << "GBP" << 0.5 << 0.6 << 10.0 << 1000.0 << 1000.0 << 2000.0;
        // Ties of the converted values go to the even neighbour.
        QTest::newRow("home tie up") << "USD" << 1.0 << 3.0 << 0.125 << 12.0 << 38.0 << 12.0;
        QTest::newRow("reference tie down") << "USD" << 2.0 << 1.0 << 0.25 << 25.0 << 12.0 << 12.0;
        QTest::newRow("zero") << "USD" << 1.2 << 0.6 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void convertsIntoThreeCurrencies()
    {
        QFETCH(QString, account);
        QFETCH(double, r);
        QFETCH(double, h);
        QFETCH(double, units);
        QFETCH(double, accountField);
        QFETCH(double, homeField);
        QFETCH(double, referenceField);
        const Ledger::Amounts a = Ledger::convertAmount(units, context(account, r, h));
        QCOMPARE(a.account, accountField);
        QCOMPARE(a.home, homeField);
        QCOMPARE(a.reference, referenceField);
    }

    // currentRates turns the absent row into a rate of 1, so the amount passes unchanged into the
    // reference currency and only h acts on the home value.
    void missingCurrencyConvertsWithRateOne()
    {
        // "XYZ" has no row in the currency table.
        const Ledger::Rates rates = Ledger::currentRates(std::nullopt, 0.6);
        const Ledger::Amounts a = Ledger::convertAmount(10.0, context(QStringLiteral("XYZ"), rates.thisRate, rates.baseRate));
        QCOMPARE(a.account, 1000.0);
        QCOMPARE(a.reference, 1000.0);
        QCOMPARE(a.home, 600.0);
    }

    // Unlike an absent row, which gets rate 1, a rate of 0 in the context ends in
    // std::domain_error.
    void zeroRateIsRefusedRatherThanStored()
    {
        // Rates straight from a damaged record, bypassing the rate rules:
        // the division by 0 must not reach a field.
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Ledger::convertAmount(1.0, context(QStringLiteral("USD"), 0.0, 0.6)));
    }

    // Invoice lines take their home values from the rounded account fields;
    // journal lines convert the entered value (step 3): the two differ when
    // the account rounding moves the value.
    void invoiceLineMoney_data()
    {
        // The two expected amounts have different scales: unitPrice is in thousandths and
        // totalIncome in hundredths, so 100.00 is 100000 in one and 10000 in the other.
        QTest::addColumn<QString>("account");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("unitCost");
        QTest::addColumn<double>("totalCost");
        QTest::addColumn<Ledger::Amounts>("unitPrice");
        QTest::addColumn<Ledger::Amounts>("totalIncome");
        QTest::addColumn<double>("journalHome");
        // {account, home, reference}
        QTest::newRow("foreign 100.00") << "USD" << 1.2 << 0.6 << 100.0 << 100.0
                                        << Ledger::Amounts{100000, 50000, 83333}
                                        << Ledger::Amounts{10000, 5000, 8333} << 5000.0;
        QTest::newRow("foreign 50.00") << "USD" << 1.2 << 0.6 << 25.0 << 50.0
                                       << Ledger::Amounts{25000, 12500, 20833}
                                       << Ledger::Amounts{5000, 2500, 4167} << 2500.0;
        // The total of 0.125 is stored as 12, and home is 12 * 3 = 36. The journal converts 0.125
        // itself to 0.375 and rounds that to 38. The unit price goes the same way as the total: 13
        // thousandths give 39.
        QTest::newRow("home from rounded account") << "USD" << 1.0 << 3.0 << 0.0125 << 0.125
                                                   << Ledger::Amounts{13, 39, 13}
                                                   << Ledger::Amounts{12, 36, 12} << 38.0;
        // The reference field is taken from the entered value, not from the rounded account field:
        // 0.125 / 0.5 = 0.25 gives 25, where 12 / 0.5 would give 24. The unit price shows the
        // same, 25 and not 26.
        QTest::newRow("home currency keeps account values") << "GBP" << 0.5 << 0.6 << 0.0125 << 0.125
                                                            << Ledger::Amounts{13, 13, 25}
                                                            << Ledger::Amounts{12, 12, 25} << 12.0;
        QTest::newRow("reference currency, odd rate") << "EUR" << 2.0 << 0.6 << 1.5 << 3.0
                                                      << Ledger::Amounts{1500, 450, 1500}
                                                      << Ledger::Amounts{300, 90, 300} << 90.0;
    }
    void invoiceLineMoney()
    {
        QFETCH(QString, account);
        QFETCH(double, r);
        QFETCH(double, h);
        QFETCH(double, unitCost);
        QFETCH(double, totalCost);
        QFETCH(Ledger::Amounts, unitPrice);
        QFETCH(Ledger::Amounts, totalIncome);
        QFETCH(double, journalHome);
        const auto c = context(account, r, h);
        const Ledger::InvoiceLineMoney m = Ledger::invoiceLineMoney(unitCost, totalCost, c);
        QCOMPARE(m.unitPrice.account, unitPrice.account);
        QCOMPARE(m.unitPrice.home, unitPrice.home);
        QCOMPARE(m.unitPrice.reference, unitPrice.reference);
        QCOMPARE(m.totalIncome.account, totalIncome.account);
        QCOMPARE(m.totalIncome.home, totalIncome.home);
        QCOMPARE(m.totalIncome.reference, totalIncome.reference);
        // The journal's path runs on the same input, so that each row sets both home values side
        // by side.
        QCOMPARE(Ledger::convertAmount(totalCost, c).home, journalHome);
    }

    // These functions return units, not hundredths, and leave rounding to the caller. The roles
    // hold as for stored fields: with r 4 and h 0.5, 10 EUR stays 10 in the reference currency and
    // is 10 * 0.5 / 4 = 1.25 at home.
    void unroundedValuesForSums()
    {
        const auto foreign = context(QStringLiteral("USD"), 1.25, 0.5);
        QCOMPARE(double(Ledger::referenceUnits(10, foreign)), 8.0);
        QCOMPARE(double(Ledger::homeUnits(10, foreign)), 4.0);
        // No rounding: a third of a cent stays.
        QCOMPARE(double(Ledger::referenceUnits(0.01L, context(QStringLiteral("USD"), 3, 1)) * 3), 0.01);
        const auto ref = context(referenceCurrency, 4.0, 0.5);
        QCOMPARE(double(Ledger::referenceUnits(10, ref)), 10.0);
        QCOMPARE(double(Ledger::homeUnits(10, ref)), 1.25);
        const auto own = context(homeCurrency, 4.0, 0.5);
        QCOMPARE(double(Ledger::homeUnits(10, own)), 10.0);
        QCOMPARE(double(Ledger::referenceUnits(10, own)), 2.5);
    }

    // The value is divided by the first rate, multiplied by the second and rounded to hundredths,
    // ties to even: 10 / 1.2 is 8.33 and 0.125 is 0.12. A rate of 0 on either side counts as 1
    // here, whereas convertAmount throws: 10 / 1 * 2 = 20.
    void convertsBetweenTwoCurrencies_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("fromRate");
        QTest::addColumn<double>("toRate");
        QTest::addColumn<double>("expected");
        QTest::newRow("USD to GBP") << 100.0 << 1.2 << 0.6 << 50.0;
        QTest::newRow("GBP to USD") << 50.0 << 0.6 << 1.2 << 100.0;
        QTest::newRow("to hundredths") << 10.0 << 1.2 << 1.0 << 8.33;
        QTest::newRow("half cent to even") << 0.125 << 1.0 << 1.0 << 0.12;
        QTest::newRow("same currency") << 123.45 << 1.2 << 1.2 << 123.45;
        QTest::newRow("from rate 0 counts as 1") << 10.0 << 0.0 << 2.0 << 20.0;
        QTest::newRow("to rate 0 counts as 1") << 10.0 << 2.0 << 0.0 << 5.0;
        QTest::newRow("negative") << -100.0 << 1.2 << 0.6 << -50.0;
    }
    void convertsBetweenTwoCurrencies()
    {
        QFETCH(double, x);
        QFETCH(double, fromRate);
        QFETCH(double, toRate);
        QFETCH(double, expected);
        QCOMPARE(Ledger::convertBetween(x, fromRate, toRate), expected);
    }
};

VANTORELL_TEST(TestLedgerCurrency)
#include "tst_LedgerCurrency.moc"
