/*
 * Checks which pair of conversion rates a document is given: the rate from a currency row, the
 * rates stored with an edited document, the rates its first line implies, or the current ones.
 * Zero, negative, infinite and NaN rates count as missing and fall through to the next choice, so
 * that the rate for the document's currency can be divided by.
 */
#include "sales/LedgerRates.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();
}

class TestLedgerRates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void currencyRowRate_data()
    {
        QTest::addColumn<bool>("hasRow");
        QTest::addColumn<double>("conversionRate");
        QTest::addColumn<double>("expected");
        QTest::newRow("row") << true << 1.2 << 1.2;
        QTest::newRow("reference row") << true << 1.0 << 1.0;
        QTest::newRow("no row") << false << 0.0 << 1.0;
        // A row that exists but holds an unusable rate is treated like no row: the rate becomes 1
        // rather than an error.
        QTest::newRow("rate 0") << true << 0.0 << 1.0;
        QTest::newRow("negative rate") << true << -1.2 << 1.0;
        QTest::newRow("nan rate") << true << notANumber << 1.0;
        QTest::newRow("infinite rate") << true << infinite << 1.0;
    }
    void currencyRowRate()
    {
        QFETCH(bool, hasRow);
        QFETCH(double, conversionRate);
        QFETCH(double, expected);
        // The flag tells a missing row from a row holding 0.0, which a plain double column could
        // not express.
        const std::optional<double> row = hasRow ? std::optional<double>(conversionRate) : std::nullopt;
        QCOMPARE(Ledger::conversionRateOrOne(row), expected);
        const Ledger::Rates now = Ledger::currentRates(row, 0.6);
        QCOMPARE(now.thisRate, expected);
        QCOMPARE(now.baseRate, 0.6);
    }

    // An edited document that keeps its currency: the stored pair, else the
    // pair line 1's amounts imply, else the current pair (r 1.5, h 0.8).
    void editedDocumentRates_data()
    {
        QTest::addColumn<double>("thisRate");
        QTest::addColumn<double>("baseRate");
        QTest::addColumn<double>("amount1");
        QTest::addColumn<double>("baseAmount1");
        QTest::addColumn<double>("eurAmount1");
        QTest::addColumn<double>("expectedR");
        QTest::addColumn<double>("expectedH");
        QTest::newRow("stored pair") << 1.2 << 0.6 << 12000.0 << 6000.0 << 10000.0 << 1.2 << 0.6;
        // The amounts would imply 500 / 100 = 5 and 700 / 100 = 7; they are not looked at while
        // the stored BaseRate is usable.
        QTest::newRow("stored pair wins over amounts") << 1.2 << 0.6 << 500.0 << 700.0 << 100.0 << 1.2 << 0.6;
        // The implied pair is 12000 / 10000 = 1.2 and 6000 / 10000 = 0.6.
        QTest::newRow("BaseRate 0: from amounts") << 0.0 << 0.0 << 12000.0 << 6000.0 << 10000.0 << 1.2 << 0.6;
        QTest::newRow("BaseRate 0, stored ThisRate ignored") << 3.0 << 0.0 << 12000.0 << 6000.0 << 10000.0 << 1.2 << 0.6;
        QTest::newRow("credit entry, negative amounts") << 0.0 << 0.0 << -12000.0 << -6000.0 << -10000.0 << 1.2 << 0.6;
        QTest::newRow("BaseRate 0, EurAmount1 0") << 1.2 << 0.0 << 12000.0 << 6000.0 << 0.0 << 1.5 << 0.8;
        QTest::newRow("nothing stored at all") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1.5 << 0.8;
        // Each half of the pair falls back by itself: 0 / 10000 is no usable rate, so the current
        // 1.5 steps in, while 6000 / 10000 = 0.6 is kept.
        QTest::newRow("BaseRate 0, Amount1 0") << 0.0 << 0.0 << 0.0 << 6000.0 << 10000.0 << 1.5 << 0.6;
        QTest::newRow("BaseRate 0, BaseAmount1 0") << 0.0 << 0.0 << 12000.0 << 0.0 << 10000.0 << 1.2 << 0.8;
        // The stored BaseRate decides the source. As it is usable the amounts are not asked, and
        // the missing ThisRate comes from the current pair: 1.5, not the implied 1.2.
        QTest::newRow("stored ThisRate 0") << 0.0 << 0.6 << 12000.0 << 6000.0 << 10000.0 << 1.5 << 0.6;
        QTest::newRow("stored BaseRate nan") << 1.2 << notANumber << 12000.0 << 6000.0 << 10000.0 << 1.2 << 0.6;
        QTest::newRow("EurAmount1 nan") << 1.2 << 0.0 << 12000.0 << 6000.0 << notANumber << 1.5 << 0.8;
    }
    void editedDocumentRates()
    {
        QFETCH(double, thisRate);
        QFETCH(double, baseRate);
        QFETCH(double, amount1);
        QFETCH(double, baseAmount1);
        QFETCH(double, eurAmount1);
        QFETCH(double, expectedR);
        QFETCH(double, expectedH);
        const Ledger::StoredEntry stored{thisRate, baseRate, amount1, baseAmount1, eurAmount1};
        const Ledger::Rates now{1.5, 0.8};
        const Ledger::Rates chosen = Ledger::documentRates(stored, now);
        QCOMPARE(chosen.thisRate, expectedR);
        QCOMPARE(chosen.baseRate, expectedH);
        // Whatever the stored values were, the chosen rate must be one that can be used for
        // conversion.
        QVERIFY(Ledger::usableRate(chosen.thisRate));
    }

    void newDocumentTakesCurrentRates()
    {
        const Ledger::Rates now{1.5, 0.8};
        const Ledger::Rates chosen = Ledger::documentRates(std::nullopt, now);
        QCOMPARE(chosen.thisRate, 1.5);
        QCOMPARE(chosen.baseRate, 0.8);
    }
};

VANTORELL_TEST(TestLedgerRates)
#include "tst_LedgerRates.moc"
