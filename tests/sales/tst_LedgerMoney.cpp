/*
 * Checks that Ledger rounds halves to even and turns amounts in units into whole hundredths and
 * thousandths and back. QtTest runs a slot once for each row added by the slot of the same name
 * ending in _data, and QFETCH reads the columns by name, so a column's name and type must agree
 * between the two. The stored amounts are then checked against the same half-to-even rule.
 */
#include "sales/LedgerMoney.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <stdexcept>

class TestLedgerMoney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundsHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("half down to even 0") << 0.5 << 0.0;
        QTest::newRow("half up to even 2") << 1.5 << 2.0;
        QTest::newRow("half down to even 2") << 2.5 << 2.0;
        QTest::newRow("12.5 hundredths") << 12.5 << 12.0;
        QTest::newRow("37.5 hundredths") << 37.5 << 38.0;
        QTest::newRow("negative half to even 0") << -0.5 << 0.0;
        QTest::newRow("negative half to even -2") << -1.5 << -2.0;
        QTest::newRow("negative half to even -2 from -2.5") << -2.5 << -2.0;
        QTest::newRow("negative -37.5") << -37.5 << -38.0;
        // This is the largest double below 0.5. Adding 0.5 to it gives 1.0 in double arithmetic,
        // so rounding by adding a half and taking the floor would answer 1 here.
        QTest::newRow("just below a half") << 0.49999999999999994 << 0.0;
        QTest::newRow("just above a half") << 2.5000000000000004 << 3.0;
        QTest::newRow("below minus a half") << -2.5000000000000004 << -3.0;
        QTest::newRow("whole stays") << 1234.0 << 1234.0;
        QTest::newRow("large whole stays") << 4503599627370495.0 << 4503599627370495.0;
        // Between 2^51 and 2^52 doubles lie 0.5 apart, so a half still exists at this size and
        // goes to the even neighbour.
        QTest::newRow("large half to even") << 4503599627370494.5 << 4503599627370494.0;
    }
    void roundsHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(Ledger::round(value), expected);
    }

    // -0.0 and 0.0 compare as equal, so the rows above that expect 0.0 cannot tell them apart; the
    // sign bit can.
    void roundGivesNoNegativeZero()
    {
        QVERIFY(!std::signbit(Ledger::round(-0.4)));
        QVERIFY(!std::signbit(Ledger::round(-0.5)));
    }

    void roundRefusesValuesThatAreNotNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
    }
    void roundRefusesValuesThatAreNotNumbers()
    {
        QFETCH(double, value);
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Ledger::round(value));
        // A division by a zero rate gives such a value: it must not be stored.
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Ledger::toHundredths(value));
    }

    // The scaling is done on extended intermediates: a double product of
    // 0.005 x 100 is exactly 0.5 (which would round to 0), the extended one
    // lies just above it.
    void storedAmounts_data()
    {
        QTest::addColumn<double>("units");
        QTest::addColumn<double>("hundredths");
        QTest::addColumn<double>("thousandths");
        QTest::newRow("0.125") << 0.125 << 12.0 << 125.0;
        QTest::newRow("0.375") << 0.375 << 38.0 << 375.0;
        QTest::newRow("-0.125") << -0.125 << -12.0 << -125.0;
        QTest::newRow("-0.375") << -0.375 << -38.0 << -375.0;
        QTest::newRow("12.34") << 12.34 << 1234.0 << 12340.0;
        // 12.345 is held as about 12.3450000000000006. Times 100 that is just above 1234.5 and
        // gives 1235, while a double product would be exactly 1234.5 and go to the even 1234.
        QTest::newRow("12.345, whose double lies just above") << 12.345 << 1235.0 << 12345.0;
        QTest::newRow("0.005 just above a half") << 0.005 << 1.0 << 5.0;
        // The error runs the other way here: the double for 0.015 lies just below it, so the
        // extended product stays under 1.5 and gives 1, where a double product of exactly 1.5
        // would go to 2.
        QTest::newRow("0.015 just below a half") << 0.015 << 1.0 << 15.0;
        QTest::newRow("0.0025 thousandths above a half") << 0.0025 << 0.0 << 3.0;
        QTest::newRow("0.0045 thousandths below a half") << 0.0045 << 0.0 << 4.0;
        QTest::newRow("zero") << 0.0 << 0.0 << 0.0;
        QTest::newRow("a million") << 1000000.0 << 100000000.0 << 1000000000.0;
    }
    void storedAmounts()
    {
        QFETCH(double, units);
        QFETCH(double, hundredths);
        QFETCH(double, thousandths);
        QCOMPARE(Ledger::toHundredths(units), hundredths);
        QCOMPARE(Ledger::toThousandths(units), thousandths);
    }

    void storedValuesShowInUnits()
    {
        QCOMPARE(Ledger::fromHundredths(1234), 12.34);
        QCOMPARE(Ledger::fromThousandths(12345), 12.345);
        QCOMPARE(Ledger::fromHundredths(-5), -0.05);
    }
};

VANTORELL_TEST(TestLedgerMoney)
#include "tst_LedgerMoney.moc"
