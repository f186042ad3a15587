/*
 * Checks how a time line turns dates into pixel positions and back, and rows into heights.
 * Everything depends on the year width, which sets the width of a month, and on the first visible
 * date. Rounding makes the two directions slightly unequal, so each has its own table of exact
 * values.
 */
#include "tests/support/TestMain.h"
#include "widgets/TimeLineGeometry.h"

#include <QTest>

using namespace TimeLine;

namespace {

// Sets the scale first and then the left edge; at a year width of 600 a month is 50 pixels wide.
TimeLineGeometry calendar(int yearWidth, QDate first = QDate(2024, 1, 1))
{
    TimeLineGeometry g;
    g.SetYearWidth(yearWidth);
    g.SetFirstVisibleDate(first);
    return g;
}

}

class TestTimeLineGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // x = round(months x MW + round(MW) x D' div L + MW / 60), with D' and L
    // the day and the month length of the day before.
    void xOfDate_data()
    {
        QTest::addColumn<int>("yearWidth");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("x");
        QTest::newRow("600: first visible day") << 600 << QDate(2024, 1, 1) << 1;
        // Two months give 100. The day before is the 15th of 31, so 50 x 15 div 31 adds 24, and 50
        // / 60 adds 0.83: 124.83 rounds to 125.
        QTest::newRow("600: 16 March") << 600 << QDate(2024, 3, 16) << 125;
        QTest::newRow("600: 1 April is the end of March") << 600 << QDate(2024, 4, 1) << 151;
        QTest::newRow("600: 2 April") << 600 << QDate(2024, 4, 2) << 152;
        QTest::newRow("4320: 16 February of a leap year") << 4320 << QDate(2024, 2, 16) << 552;
        // The month width is 83.33 but is rounded to 83 for the day part: 83.33 + 83 + 1.39 =
        // 167.72, so 168.
        QTest::newRow("1000: 1 March") << 1000 << QDate(2024, 3, 1) << 168;
        QTest::newRow("52 weeks: 16 of a 30-day month") << 52 * 700 << QDate(2024, 4, 16) << 10667;
        // Dates before the left edge give a negative month count: -50 + 24 + 0.83 = -25.17, so
        // -25.
        QTest::newRow("600: the year before") << 600 << QDate(2023, 12, 16) << -25;
    }
    void xOfDate()
    {
        QFETCH(int, yearWidth);
        QFETCH(QDate, date);
        QFETCH(int, x);
        QCOMPARE(calendar(yearWidth).XOfDate(fromDate(date)), x);
        // The time of day does not move the bar.
        QCOMPARE(calendar(yearWidth).XOfDate(fromDate(date) + 0.75), x);
    }

    // At creation the month width is 12 although the year width is 140.
    void monthWidthAtCreation()
    {
        TimeLineGeometry g;
        g.SetFirstVisibleDate(QDate(2024, 1, 20));
        // Any date is moved to the first of its month. The setters report whether something
        // changed: 31 January comes to the same 1 January and returns false, 2 February returns
        // true.
        QCOMPARE(g.FirstVisibleDate(), QDate(2024, 1, 1));
        QCOMPARE(g.YearWidth(), 140);
        QCOMPARE(g.MonthWidth(), 12.0);
        QCOMPARE(g.XOfDate(fromDate(QDate(2024, 1, 16))), 5);
        QVERIFY(!g.SetFirstVisibleDate(QDate(2024, 1, 31)));
        QVERIFY(g.SetFirstVisibleDate(QDate(2024, 2, 2)));
        QVERIFY(g.SetYearWidth(600));
        QCOMPARE(g.MonthWidth(), 50.0);
    }

    // The date under x: never day 0, never beyond the month's end.
    void dateAt_data()
    {
        QTest::addColumn<int>("yearWidth");
        QTest::addColumn<int>("x");
        QTest::addColumn<QDate>("date");
        QTest::newRow("left edge") << 600 << 0 << QDate(2024, 1, 1);
        QTest::newRow("end of January") << 600 << 49 << QDate(2024, 1, 31);
        QTest::newRow("start of February") << 600 << 50 << QDate(2024, 2, 1);
        QTest::newRow("end of a leap February") << 600 << 99 << QDate(2024, 2, 29);
        QTest::newRow("middle of March") << 600 << 125 << QDate(2024, 3, 16);
        QTest::newRow("a year on") << 600 << 600 << QDate(2025, 1, 1);
        QTest::newRow("left of the edge") << 600 << -1 << QDate(2024, 1, 1);
        // The result is one month before the first visible one: -60 / 50 cut toward zero is -1,
        // where rounding down would give -2. The day is held at 1.
        QTest::newRow("two months back") << 600 << -60 << QDate(2023, 12, 1);
        QTest::newRow("zoomed in: 4320") << 4320 << 552 << QDate(2024, 2, 16);
    }
    void dateAt()
    {
        QFETCH(int, yearWidth);
        QFETCH(int, x);
        QFETCH(QDate, date);
        QCOMPARE(toDate(calendar(yearWidth).DateAt(x)), date);
    }

    void levelsAndEdges()
    {
        TimeLineGeometry g = calendar(600);
        g.YearFontHeight = 19;
        g.TopOffset = 18;
        g.ItemHeight = 20;
        g.TopLevel = 1;
        QCOMPARE(g.HeaderHeight(), 88);
        // A point inside the header counts as the top level. Below it each level is 20 pixels
        // high, so 88 to 107 is level 1 and 108 starts level 2.
        QCOMPARE(g.LevelAt(0), 1);
        QCOMPARE(g.LevelAt(88), 1);
        QCOMPARE(g.LevelAt(107), 1);
        QCOMPARE(g.LevelAt(108), 2);
        QCOMPARE(g.LevelAt(128), 3);
        g.ClientWidth = 601;
        // The 601st pixel has index 600, one full year width from the left edge, and a year counts
        // as 365.22 days here.
        QVERIFY(qFuzzyCompare(g.VisibleEndDate(), fromDate(QDate(2024, 1, 1)) + 365.22));

        TJvTimeItems items;
        TJvTimeItem *item = items.Add();
        item->SetDate(fromDate(QDate(2024, 3, 16)));
        item->SetWidth(10);
        item->SetLevel(2);
        // Level 2 lies one row below the header, 88 + 20 = 108. A width of 10 covers 16 pixels at
        // 50 pixels a month; with asPixels the same 10 is taken literally.
        QCOMPARE(g.ItemRect(*item, 20), QRect(125, 108, 16, 20));
        item->SetWidthAs(asPixels);
        QCOMPARE(g.ItemRect(*item, 20), QRect(125, 108, 10, 20));
    }
};

VANTORELL_TEST(TestTimeLineGeometry)
#include "tst_TimeLineGeometry.moc"
