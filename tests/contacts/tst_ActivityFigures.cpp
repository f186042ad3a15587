/*
 * Checks the arithmetic behind the activity figures on plain numbers, dates and amounts, with no
 * database or window involved. Each test slot has a partner ending in _data that fills a table of
 * cases; Qt Test runs the slot once per row, and the slot fetches its columns by name, so names
 * and types must match within a pair. Money, contact intervals and win rates share one rounding
 * rule: a tie goes to the even neighbour.
 */
#include "core/ActivityFigures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using engine::Currency;

class TestActivityFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void otherCurrency_data()
    {
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("expected");
        // A home amount is divided by the rate, 10 / 0.8 = 12.5; a reference amount is multiplied
        // by it, 10 * 0.8 = 8.
        QTest::newRow("home 10 at 0.8") << true << "10.00" << 0.8 << "12.5";
        QTest::newRow("reference 10 at 0.8") << false << "10.00" << 0.8 << "8";
        // 0.125 and 0.135 hundredths lie on a half: to the even hundredth.
        QTest::newRow("home half down") << true << "0.125" << 1.0 << "0.12";
        QTest::newRow("home half up") << true << "0.135" << 1.0 << "0.14";
        // 0.25 * 0.5 is 0.125, a tie again, so multiplying rounds to 0.12 just as dividing does.
        QTest::newRow("reference half") << false << "0.25" << 0.5 << "0.12";
        QTest::newRow("thirds") << true << "1" << 3.0 << "0.33";
        QTest::newRow("negative") << true << "-10" << 0.8 << "-12.5";
        QTest::newRow("nothing typed") << true << "0" << 0.8 << "0";
        // A rate of zero gives zero instead of a division by it.
        QTest::newRow("no rate") << true << "10" << 0.0 << "0";
    }
    // The value not typed follows at the working rate, in whole hundredths.
    void otherCurrency()
    {
        QFETCH(bool, home);
        QFETCH(QString, typed);
        QFETCH(double, rate);
        QFETCH(QString, expected);
        // The parsed optional is dereferenced at once, so a row's text must be a readable amount.
        const Currency value = *Currency::parse(typed);
        const Currency result = home ? ActivityFigures::referenceFromHome(value, rate)
                                     : ActivityFigures::homeFromReference(value, rate);
        QCOMPARE(result, *Currency::parse(expected));
    }

    void averagePerMonth_data()
    {
        QTest::addColumn<int>("sales");
        QTest::addColumn<double>("average");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("expected");   // -1: N/A
        QTest::newRow("one sale") << 1 << 300.0 << 1000.0 << 1000.0 << -1.0;
        QTest::newRow("two on one day") << 2 << 300.0 << 1000.0 << 1000.0 << -1.0;
        // The rows agree with average * 30 / days, both end days counted: 1000 to 1029 is 30 days,
        // so 300 * 30 / 30 = 300, and 1000 to 1001 is 2 days, so 100 * 30 / 2 = 1500. The number
        // of sales does not scale the result.
        QTest::newRow("days 1000 to 1029") << 2 << 300.0 << 1000.0 << 1029.0 << 300.0;
        QTest::newRow("days 1000 to 1001") << 3 << 100.0 << 1000.0 << 1001.0 << 1500.0;
        QTest::newRow("none") << 0 << 0.0 << 0.0 << 0.0 << -1.0;
    }
    // One formula whether the page opens or the customer changes: both
    // ends counted, so two invoices a month apart average the invoice.
    void averagePerMonth()
    {
        QFETCH(int, sales);
        QFETCH(double, average);
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(double, expected);
        const std::optional<long double> v = ActivityFigures::averageSalePerMonth(sales, average, first, last);
        if (expected < 0) {
            QVERIFY(!v);
        } else {
            QVERIFY(v);
            QCOMPARE(double(*v), expected);
        }
    }

    void contactIntervalAndWinRate_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("contacts");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("won");
        QTest::addColumn<int>("lost");
        QTest::addColumn<QString>("rate");
        QTest::newRow("45 days, 3 contacts; 3:1") << 45 << 3 << "15 Days" << 3 << 1 << "75%";
        // 5 / 10 is half a day, which reads Daily rather than 0 Days; 1 won of 3 is 33.3%, shown
        // as 33%.
        QTest::newRow("5 days, 10 contacts; 1:2") << 5 << 10 << "Daily" << 1 << 2 << "33%";
        QTest::newRow("no contacts; neither") << 30 << 0 << "N/A" << 0 << 0 << "0%";
        // 5 / 2 = 2.5 goes to the even 2; 1 won of 8 is 12.5% -> 12%.
        QTest::newRow("halves to even") << 5 << 2 << "2 Days" << 1 << 7 << "12%";
        QTest::newRow("7 / 2 = 3.5 -> 4; all won") << 7 << 2 << "4 Days" << 4 << 0 << "100%";
        QTest::newRow("one day, one contact; all lost") << 1 << 1 << "1 Days" << 0 << 3 << "0%";
    }
    void contactIntervalAndWinRate()
    {
        QFETCH(int, days);
        QFETCH(int, contacts);
        QFETCH(QString, interval);
        QFETCH(int, won);
        QFETCH(int, lost);
        QFETCH(QString, rate);
        const QDate first(2026, 1, 10);
        QCOMPARE(ActivityFigures::contactInterval(first, first.addDays(days), contacts), interval);
        QCOMPARE(ActivityFigures::winRate(won, lost), rate);
    }
};

VANTORELL_TEST(TestActivityFigures)
#include "tst_ActivityFigures.moc"
