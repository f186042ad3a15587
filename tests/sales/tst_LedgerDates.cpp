/*
 * Checks the conversion between dates and stored day numbers, which count from 0 on 1 January 1600
 * and are held as doubles. Most dates are tested in both directions, and due dates are plain
 * additions to the number.
 */
#include "sales/LedgerDates.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QTest>

#include <limits>
#include <stdexcept>

class TestLedgerDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows around 1600, 1900 and 2000 pin the Gregorian leap rule: 1 March 1600 is 31 + 29 =
    // 60, while 1900 has no 29 February.
    void dayNumbers_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("day");
        QTest::newRow("30 Dec 1899") << QDate(1899, 12, 30) << 109571.0;
        QTest::newRow("1 Jan 2024") << QDate(2024, 1, 1) << 154863.0;
        QTest::newRow("1 Jan 1600") << QDate(1600, 1, 1) << 0.0;
        QTest::newRow("2 Jan 1600") << QDate(1600, 1, 2) << 1.0;
        QTest::newRow("1600 is a leap year") << QDate(1600, 3, 1) << 60.0;
        QTest::newRow("1900 is not a leap year") << QDate(1900, 3, 1) << 109632.0;
        QTest::newRow("29 Feb 2000") << QDate(2000, 2, 29) << 146156.0;
        QTest::newRow("31 Dec 9999") << QDate(9999, 12, 31) << 3068036.0;
    }
    void dayNumbers()
    {
        QFETCH(QDate, date);
        QFETCH(double, day);
        QCOMPARE(Ledger::dayNumber(date), day);
        QCOMPARE(Ledger::dateOf(day), date);
    }

    // Noon must give 154863 and not 154863.5.
    void timeOfDayIsNeverPartOfTheDate_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::newRow("midnight") << QTime(0, 0);
        QTest::newRow("noon") << QTime(12, 0);
        QTest::newRow("last second") << QTime(23, 59, 59, 999);
    }
    void timeOfDayIsNeverPartOfTheDate()
    {
        QFETCH(QTime, time);
        QCOMPARE(Ledger::dayNumber(QDateTime(QDate(2024, 1, 1), time)), 154863.0);
    }

    // The fraction is cut, never rounded up: 154862.9999 is still 31 December 2023.
    void fractionOfADayShowsItsDay()
    {
        // Values written by other programs may carry a time.
        QCOMPARE(Ledger::dateOf(154863.75), QDate(2024, 1, 1));
        QCOMPARE(Ledger::dateOf(154863.0), QDate(2024, 1, 1));
        QCOMPARE(Ledger::dateOf(154862.9999), QDate(2023, 12, 31));
    }

    // The directions fail differently: dayNumber throws on an invalid date, while dateOf returns
    // an invalid QDate that the caller has to test for.
    void unusableValues()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ledger::dayNumber(QDate()));
        QVERIFY(!Ledger::dateOf(std::numeric_limits<double>::quiet_NaN()).isValid());
        QVERIFY(!Ledger::dateOf(std::numeric_limits<double>::infinity()).isValid());
        QVERIFY(!Ledger::dateOf(1e300).isValid());
    }

    void dueDateAddsDueDays()
    {
        const double due = Ledger::dueDate(Ledger::dayNumber(QDate(2024, 1, 1)), 30);
        QCOMPARE(due, 154893.0);
        QCOMPARE(Ledger::dateOf(due), QDate(2024, 1, 31));
        QCOMPARE(Ledger::dueDate(154863, 0), 154863.0);
    }
};

VANTORELL_TEST(TestLedgerDates)
#include "tst_LedgerDates.moc"
