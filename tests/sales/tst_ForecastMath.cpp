/*
 * Checks the forecasting arithmetic on plain numbers, without a window or a database. The longer
 * tests follow sales figures through the whole chain: first indices, deseasonalised series, moving
 * average trend, second indices, analysis and projection, each stage fed with the results of the
 * one before. The shorter ones pin down single functions such as the annuity rate, the outlier
 * limit and the period of a date. A Cell may be empty, so results are dereferenced where a value
 * is expected and tested for emptiness where a division has no answer. No state passes from one
 * test to another.
 */
#include "sales/ForecastMath.h"

#include "tests/support/TestMain.h"

#include <QTest>
#include <cmath>

using namespace Forecast;

namespace {

// The tolerance is relative to b, the expected value, once b is larger than 1 and absolute below
// that: near 110 a difference of 0.00011 passes, near 0.01 only 0.000001. A result that is not a
// number fails, because comparisons with it are false.
bool near(double a, double b, double tolerance = 1e-6)
{
    return std::abs(a - b) <= tolerance * std::max(1.0, std::abs(b));
}

// A macro, so that QFAIL leaves the test itself and the message can quote the compared expression.
// Both arguments are evaluated once, and the do-while makes it a single statement that can follow
// a for without braces.
#define QCOMPARE_NEAR(actual, expected)                                                                                \
    do {                                                                                                               \
        const double a_ = (actual), e_ = (expected);                                                                   \
        if (!near(a_, e_))                                                                                             \
            QFAIL(qPrintable(QStringLiteral("%1 is %2, expected %3").arg(QStringLiteral(#actual)).arg(a_, 0, 'g', 12)  \
                                 .arg(e_, 0, 'g', 12)));                                                               \
    } while (0)

// Gives n values growing by a fixed factor, beginning with start itself: rising(12, 100, 1.01)
// begins 100, 101, 102.01. With n = 0 the result is empty.
std::vector<double> rising(int n, double start, double factor)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(start * std::pow(factor, i));
    return v;
}

}

class TestForecastMath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Known annuities, as financial calculators give their rate.
    void annuityRate_data()
    {
        // Signs follow the direction of the money: a loan received is a positive present value and
        // its instalments are negative, while savings paid in are negative and the final sum is
        // positive. With atStart each payment falls at the beginning of its period, so the same
        // loan gives a higher rate.
        QTest::addColumn<int>("periods");
        QTest::addColumn<double>("payment");
        QTest::addColumn<double>("pv");
        QTest::addColumn<double>("fv");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<double>("rate");
        QTest::newRow("loan 800, 10 x 100 at the end") << 10 << -100.0 << 800.0 << 0.0 << false << 0.0427749780351116;
        QTest::newRow("loan 800, 10 x 100 at the start") << 10 << -100.0 << 800.0 << 0.0 << true << 0.0534461673930377;
        QTest::newRow("loan 10000, 36 x 300") << 36 << -300.0 << 10000.0 << 0.0 << false << 0.0042206675453827;
        QTest::newRow("savings 1000 + 5 x 100 to 1800") << 5 << -100.0 << -1000.0 << 1800.0 << true << 0.0426547257975783;
        // With a payment this small the rate is practically pure growth, (fv / -pv)^(1 / periods)
        // - 1. Here that is 1.01^12 over 12 periods, so 0.01; the payment's own effect stays
        // within the tolerance.
        QTest::newRow("1 % a month for a year") << 12 << 0.000001 << -100.0 << 100 * std::pow(1.01, 12) << true << 0.01;
        // A final value below the first gives a negative rate, which is a valid answer and not an
        // error.
        QTest::newRow("decline of 5 % over 4") << 4 << 0.000001 << -200.0 << 200 * std::pow(0.95, 4) << true << -0.05;
        QTest::newRow("104 weeks doubling") << 104 << 0.000001 << -50.0 << 100.0 << true << std::pow(2.0, 1.0 / 104) - 1;
    }
    void annuityRate()
    {
        QFETCH(int, periods);
        QFETCH(double, payment);
        QFETCH(double, pv);
        QFETCH(double, fv);
        QFETCH(bool, atStart);
        QFETCH(double, rate);
        // The namespace is written out because this test method has the same name and would hide
        // the function.
        QCOMPARE_NEAR(Forecast::annuityRate(periods, payment, pv, fv, atStart), rate);
    }

    void annuityRateRefused_data()
    {
        QTest::addColumn<int>("periods");
        QTest::addColumn<double>("pv");
        QTest::addColumn<double>("fv");
        QTest::newRow("no period") << 0 << -100.0 << 110.0;
        QTest::newRow("present value 0") << 5 << 0.0 << 110.0;
        // The present value is the first mean with its sign turned, the final value is the last
        // mean as it is. Here -fv / pv is -0.2, and no positive growth factor raised to the fifth
        // power gives a negative number.
        QTest::newRow("first mean positive, last negative") << 5 << -100.0 << -20.0;
        QTest::newRow("first mean negative, last positive") << 5 << 100.0 << 20.0;
    }
    void annuityRateRefused()
    {
        QFETCH(int, periods);
        QFETCH(double, pv);
        QFETCH(double, fv);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, Forecast::annuityRate(periods, 0.000001, pv, fv));
    }

    // Twelve months rising by 1 % a month, smoothing 3: the growth is the
    // monthly 1 % and the year's 12.68 %; the line runs back from the first
    // mean by that growth.
    void trendOfSteadyGrowth()
    {
        const std::vector<double> sales = rising(12, 100, 1.01);
        // The empty second series and the false say that there is no previous year to compare
        // with.
        const Indices first = firstIndices(sales, {}, false);
        const std::vector<Cell> d = deseasonalisedSeries(sales, {}, first.index, false);
        // The smoothing is 3 and the last argument is the growth to fall back on when no rate can
        // be found.
        const Trend t = movingAverageTrend(d, 3, 0);
        QVERIFY(t.solved);
        QCOMPARE_NEAR(t.growth, 0.01);
        QCOMPARE(perYearText(t.growth, Grouping::Month), QStringLiteral("12.68% per Year"));
        QCOMPARE(perPeriodText(t.growth), QStringLiteral("1.00% growth/decline per Period"));
        // The first mean covers periods 1 to 3 and stands at index 2 of the line, the last of the
        // three. The two places before it have no mean of their own and are filled by dividing by
        // 1.01 once and twice.
        const double firstMean = (100 + 101 + 102.01) / 3;
        QCOMPARE_NEAR(*t.line[2], firstMean);
        QCOMPARE_NEAR(*t.line[1], firstMean / 1.01);
        QCOMPARE_NEAR(*t.line[0], firstMean / 1.01 / 1.01);
        // The last mean covers the final three months, so the line reaches the end of the series.
        QCOMPARE_NEAR(*t.line[11], (sales[9] + sales[10] + sales[11]) / 3);
    }

    // Smoothing 1: the line is the series and the growth runs from its first
    // to its last value over N - 1 periods.
    void trendWithoutSmoothing()
    {
        const std::vector<Cell> d = {100.0, 90.0, 130.0, 120.0, 125.0, 150.0};
        const Trend t = movingAverageTrend(d, 1, 0);
        QVERIFY(t.solved);
        for (size_t i = 0; i < d.size(); ++i)
            QCOMPARE_NEAR(*t.line[i], *d[i]);
        // Only the two ends count: 150 / 100 = 1.5 over 5 steps, about 8.4 % a period, whatever
        // the values between them do.
        QCOMPARE_NEAR(t.growth, std::pow(1.5, 1.0 / 5) - 1);
    }

    // A factor larger than the series, or means of different signs: the
    // argument error, and the growth keeps its previous value.
    void trendThatCannotBeSolved_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<double>("lastValue");
        // Six values cannot give even one mean of seven.
        QTest::newRow("factor beyond the series") << 7 << 150.0;
        // The first mean is 100 and the last -150, the difference in sign that annuityRate
        // refuses.
        QTest::newRow("last mean negative") << 1 << -150.0;
    }
    void trendThatCannotBeSolved()
    {
        QFETCH(int, k);
        QFETCH(double, lastValue);
        const std::vector<Cell> d = {100.0, 90.0, 130.0, 120.0, 125.0, lastValue};
        // The previous growth is an unusual number on purpose, so that keeping it cannot be
        // mistaken for a reset to 0.
        const Trend t = movingAverageTrend(d, k, 0.0123);
        QVERIFY(!t.solved);
        QCOMPARE(t.error, QStringLiteral("Invalid argument"));
        QCOMPARE(t.growth, 0.0123);
        // An unsolved trend may leave cells of the line empty, but the ones it fills must be
        // finite.
        for (const Cell &c : t.line)
            QVERIFY(!c || std::isfinite(*c));
    }

    void adjustedTrend_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<double>("growth");
        // The yearly 10 % is spread by compounding, not by dividing: a month gets 1.1^(1 / 12) -
        // 1, about 0.797 %, and not 0.833 %.
        QTest::newRow("month") << int(Grouping::Month) << std::pow(1.1, 1.0 / 12) - 1;
        QTest::newRow("week") << int(Grouping::Week) << std::pow(1.1, 1.0 / 52) - 1;
        QTest::newRow("quarter") << int(Grouping::Quarter) << std::pow(1.1, 1.0 / 4) - 1;
    }
    void adjustedTrend()
    {
        QFETCH(int, grouping);
        QFETCH(double, growth);
        const auto g = Grouping(grouping);
        // The arguments are 10 % a year, a first line value of 250, the periods in a year and the
        // length of the line. The first value carries no growth, so the sixth has grown five
        // times.
        const Trend t = Forecast::adjustedTrend(10, 250, periodsPerYear(g), 6);
        QCOMPARE_NEAR(t.growth, growth);
        QCOMPARE(perYearText(t.growth, g), QStringLiteral("10.00% per Year"));
        QCOMPARE(int(t.line.size()), 6);
        QCOMPARE_NEAR(*t.line[0], 250);
        QCOMPARE_NEAR(*t.line[5], 250 * std::pow(1 + growth, 5));
    }

    // Two years of quarters, worked by hand: previous year 80 120 100 100
    // (mean 100), last year 88 132 110 110 (mean 110). Indices (N1 + N0) /
    // 210 = .8 1.2 1 1; series 100 x4 then 110 x4; smoothing 1 gives g with
    // (1 + g)^7 = 1.1; step 5 gives the same indices (N1 / 110); B = 110.
    void twoYearsOfQuarters()
    {
        const std::vector<double> y0 = {80, 120, 100, 100};
        const std::vector<double> y1 = {88, 132, 110, 110};
        // The last year is passed before the previous one. For the first quarter the index is (88
        // + 80) / 210 = 0.8, and 88 / 0.8 = 110 is its deseasonalised value.
        const Indices first = firstIndices(y1, y0, true);
        const double idx[] = {0.8, 1.2, 1, 1};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE_NEAR(*first.index[size_t(i)], idx[i]);
            QCOMPARE_NEAR(*first.deseasonalised[size_t(i)], 110);
        }
        QCOMPARE_NEAR(first.sum(), 4);
        const std::vector<Cell> d = deseasonalisedSeries(y1, y0, first.index, true);
        // The series puts the previous year first: places 0 to 3 come from y0 and 4 to 7 from y1,
        // so the step from 100 to 110 lies between places 3 and 4.
        QCOMPARE(int(d.size()), 8);
        QCOMPARE_NEAR(*d[3], 100);
        QCOMPARE_NEAR(*d[4], 110);
        QCOMPARE(maxSmoothing(4, true), 6);

        const Trend t = movingAverageTrend(d, 1, 0);
        // Eight values have seven steps between them. A year is four of those, so the yearly text
        // shows 1.1^(4 / 7) - 1 = 5.60 %.
        const double q = std::pow(1.1, 1.0 / 7);
        QCOMPARE_NEAR(1 + t.growth, q);
        QCOMPARE(perYearText(t.growth, Grouping::Quarter), QStringLiteral("5.60% per Year"));

        const Indices second = secondIndices(y1, t.line, true);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE_NEAR(*second.index[size_t(i)], idx[i]);
            QCOMPARE_NEAR(*second.deseasonalised[size_t(i)], 110);
        }

        const Analysis a = analyse(y1, second.index, t.line, t.growth, true);
        QCOMPARE_NEAR(*a.baseline, 110);
        // The trend is B times q^(i - 1), i being the row from 0, so it equals the baseline of 110
        // in the second row. Seasonality is the index times B, for example 0.8 x 110 = 88.
        const double trend[] = {108.512418843797, 110, 111.507974192501, 113.036620986505};
        // Randomness is the raw value less index times trend: 88 - 0.8 x 108.512 = 1.190 in the
        // first quarter.
        const double random[] = {1.19006492496260, 0, -1.50797419250149, -3.03662098650527};
        const double seasonal[] = {88, 132, 110, 110};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE_NEAR(*a.rows[size_t(i)].trend, trend[i]);
            QCOMPARE_NEAR(*a.rows[size_t(i)].seasonality, seasonal[i]);
            // These are small differences of large numbers, so rounding weighs more and the
            // tolerance is wider.
            QVERIFY(near(*a.rows[size_t(i)].randomness, random[i], 1e-5));
        }
        QCOMPARE_NEAR(*a.minIndex, 0.8);
        QCOMPARE_NEAR(*a.maxIndex, 1.2);
        // This is the sample deviation of the four randomness values, dividing the sum of squares
        // by 3 and not by 4.
        QCOMPARE_NEAR(*a.errorDeviation, 1.83467430354242);

        const Projection p = project(second.index, a.baseline, t.growth, a.errorDeviation);
        // Each forecast is B times the index times q^(4 + j). For the last quarter that is 110 x 1
        // x q^7 = 121.
        const double forecast[] = {92.9256558839770, 141.299340519979, 119.363660728176, 121.0};
        // The band is three deviations wide on each side, carried forward by the same index and
        // growth: 121 - 3 x 1.83467 x 1.1 = 114.9456. The upper line mirrors it around the
        // forecast.
        const double lower[] = {88.2759746206091, 134.229205906538, 113.391112334138, 114.945574798310};
        for (int j = 0; j < 4; ++j) {
            QCOMPARE_NEAR(*p.forecast[size_t(j)], forecast[j]);
            QCOMPARE_NEAR(*p.lower[size_t(j)], lower[j]);
            QCOMPARE_NEAR(*p.upper[size_t(j)], 2 * forecast[j] - lower[j]);
        }
    }

    // One year of 52 weeks growing by 0.5 % a week: step 3 sets every index
    // to 1; step 5's indices are all equal, so scaled they are all 1 and sum
    // to 52; the baseline is the line's first value.
    void oneYearOfWeeks()
    {
        const std::vector<double> y1 = rising(52, 200, 1.005);
        const Indices first = firstIndices(y1, {}, false);
        // These are compared exactly because with a single year the indices are set to 1 and not
        // calculated.
        for (const Cell &c : first.index)
            QCOMPARE(*c, 1.0);
        QCOMPARE(first.sum(), 52.0);
        const Trend t = movingAverageTrend(deseasonalisedSeries(y1, {}, first.index, false), 4, 0);
        QCOMPARE_NEAR(t.growth, 0.005);
        QCOMPARE(perYearText(t.growth, Grouping::Week), QStringLiteral("29.61% per Year"));
        const Indices second = secondIndices(y1, t.line, false);
        QCOMPARE_NEAR(second.sum(), 52);
        for (const Cell &c : second.index)
            QCOMPARE_NEAR(*c, 1);
        const Analysis a = analyse(y1, second.index, t.line, t.growth, false);
        // The first mean of four weeks stands at index 3 of the line; three steps back by 1.005
        // give the line's first value.
        const double base = (200 + 201 + 202.005 + 203.015025) / 4 / std::pow(1.005, 3);
        QCOMPARE_NEAR(*a.baseline, base);
        // raw - 1.005^(i - 1) B: 200 (1.005^i) - 1.005^(i - 1) B.
        // (A difference of near values: the tiny payment of the rate shows.)
        QVERIFY(near(*a.rows[10].randomness, 200 * std::pow(1.005, 10) - std::pow(1.005, 9) * base, 1e-4));
        const Projection p = project(second.index, a.baseline, t.growth, Cell(0.0));
        // The first forecast week lies a full 52 steps of growth after the baseline.
        QCOMPARE_NEAR(*p.forecast[0], std::pow(1.005, 52) * base);
        // No randomness: the band lines lie on the forecast.
        QCOMPARE_NEAR(*p.lower[7], *p.forecast[7]);
        QCOMPARE_NEAR(*p.upper[7], *p.forecast[7]);
    }

    // Indices summing to 11.8 over 12 periods are scaled by 12 / 11.8 and
    // the last one takes the rest, so that they sum to exactly 12.
    void indicesScaledToTheirCount()
    {
        // Eleven ones and 0.8 make 11.8, so a plain index becomes 12 / 11.8, about 1.0169.
        std::vector<Cell> idx(12, 1.0);
        idx[3] = 0.8;
        scaleToCount(idx, 12);
        QCOMPARE_NEAR(*idx[0], 12 / 11.8);
        QCOMPARE_NEAR(*idx[3], 0.8 * 12 / 11.8);
        double sum = 0;
        for (const Cell &c : idx)
            sum += *c;
        // An exact comparison, which holds because the loop adds from first to last and the rest
        // was put into the last index.
        QCOMPARE(sum, 12.0);
    }

    // Divisions by a sum, a mean or an index of 0 give empty values, never
    // an infinite one.
    void zeroDivisionsGiveEmptyCells()
    {
        // With no sales in either year the sum that the indices are divided by is 0.
        const std::vector<double> none = {0, 0, 0, 0};
        const Indices first = firstIndices(none, none, true);
        QVERIFY(first.hasEmpty());
        for (const Cell &c : first.index)
            QVERIFY(!c);
        // A period without sales in step 5: index 0 there, and the period
        // after a line value of 0 gets no index at all.
        const std::vector<double> y1 = {0, 100, 120, 110};
        const std::vector<Cell> line = {50.0, 0.0, 100.0, 100.0};
        // The first period gives 0 / 50, a real index of 0, while the second would be 100 / 0 and
        // stays empty. The emptiness then passes on to that period's seasonality, randomness and
        // forecast.
        const Indices second = secondIndices(y1, line, false);
        QCOMPARE_NEAR(*second.index[0], 0);
        QVERIFY(!second.index[1]);
        const Analysis a = analyse(y1, second.index, line, 0.01, false);
        QVERIFY(!a.rows[1].seasonality);
        QVERIFY(!a.rows[1].randomness);
        // The deviation is taken over the rows that do have a randomness, so one empty row does
        // not spoil it.
        QVERIFY(a.errorDeviation && std::isfinite(*a.errorDeviation));
        const Projection p = project(second.index, a.baseline, 0.01, a.errorDeviation);
        QVERIFY(!p.forecast[1]);
        QVERIFY(std::isfinite(*p.forecast[2]));
        // A single value has no sample deviation, since the division would be by n - 1 = 0.
        QVERIFY(!sampleDeviation({Cell(5.0)}));
    }

    // A raw value is red above the mean plus one standard deviation of its
    // year: mean 100, deviation 8.944 for these.
    void outliers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("red");
        QTest::newRow("far above") << 130.0 << true;
        QTest::newRow("just above") << 109.0 << true;
        QTest::newRow("just below") << 108.9 << false;
        QTest::newRow("mean") << 100.0 << false;
    }
    void outliers()
    {
        QFETCH(double, value);
        QFETCH(bool, red);
        // The deviation divides by n - 1: the squares add up to 400, and 400 / 5 = 80 has the root
        // 8.944. The limit is therefore 108.944, just between the rows 108.9 and 109.
        QCOMPARE(isOutlier(value, {90, 90, 110, 110, 100, 100}), red);
    }

    void periods_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("quarter");
        // Weeks follow the ISO rule and may belong to a neighbouring year, while month and quarter
        // come straight from the calendar. That is how week 53 can go with month 1, and week 1
        // with month 12 in the last row.
        QTest::newRow("1 Jan 2021 is week 53 of 2020") << QDate(2021, 1, 1) << 53 << 1 << 1;
        QTest::newRow("31 Mar") << QDate(2024, 3, 31) << 13 << 3 << 1;
        QTest::newRow("1 Apr") << QDate(2024, 4, 1) << 14 << 4 << 2;
        QTest::newRow("30 Dec 2024 is week 1 of 2025") << QDate(2024, 12, 30) << 1 << 12 << 4;
    }
    void periods()
    {
        QFETCH(QDate, date);
        QFETCH(int, week);
        QFETCH(int, month);
        QFETCH(int, quarter);
        QCOMPARE(periodOf(date, Grouping::Week), week);
        QCOMPARE(periodOf(date, Grouping::Month), month);
        QCOMPARE(periodOf(date, Grouping::Quarter), quarter);
    }

    void groupingByRowCount_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("grouping");
        // The grouping is told from the number of rows alone: more than 12 means weeks, 5 to 12
        // months, and 4 quarters. The rows here sit on both sides of each limit.
        QTest::newRow("13 rows") << 13 << int(Grouping::Week);
        QTest::newRow("12 rows") << 12 << int(Grouping::Month);
        QTest::newRow("5 rows") << 5 << int(Grouping::Month);
        QTest::newRow("4 rows") << 4 << int(Grouping::Quarter);
    }
    void groupingByRowCount()
    {
        QFETCH(int, rows);
        QFETCH(int, grouping);
        QCOMPARE(int(groupingForRows(rows)), grouping);
    }
};

VANTORELL_TEST(TestForecastMath)
#include "tst_ForecastMath.moc"
