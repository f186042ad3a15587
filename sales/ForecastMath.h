#pragma once
#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

// The arithmetic of the sales forecast: seasonal indices, the trend by a
// moving average and the growth rate found as an annuity's interest rate,
// the analysis into baseline, trend, seasonality and randomness, and the
// forecast with its tolerance band. Window-free and without a database.
//
// A value that would come from dividing by zero (no sales in a period, an
// index of 0, a mean of 0) is an empty Cell: the window shows an empty cell
// and a note instead of an infinite value.
namespace Forecast {

using Cell = std::optional<double>;

enum class Grouping { Week = 0, Month = 1, Quarter = 2 };

// 52, 12 or 4.
int periodsPerYear(Grouping g);
// "Weeks", "Months" or "Quarters".
QString groupingPlural(Grouping g);
// The period of a date: its ISO 8601 week of the year, its month, or
// (month - 1) div 3 + 1.
int periodOf(const QDate &date, Grouping g);
// The grouping a loaded table of `rows` periods has: more than 12 Week,
// 5 to 12 Month, up to 4 Quarter.
Grouping groupingForRows(int rows);

// The rate could not be solved: fewer than one period, a present value of
// 0, a present and a future value that leave no positive growth factor, or
// no finite root.
class ArgumentError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The periodic interest rate of an annuity of `periods` periods with the
// payment `payment` made at the start of each period (at the end when
// `atStart` is false), present value `presentValue` and future value
// `futureValue`: the root r of
//   pv (1 + r)^n + pmt (1 + r s) ((1 + r)^n - 1) / r + fv = 0   (s = 1 at start)
// found by Newton's method in at most 15 steps. Raises ArgumentError.
double annuityRate(int periods, double payment, double presentValue, double futureValue, bool atStart = true);

// a / b, empty when b is 0 or either is empty or the result is not finite.
Cell divide(Cell a, Cell b);

// The mean of the values present (empty when none), and the sample standard
// deviation (n - 1; empty with fewer than two values).
Cell mean(const std::vector<Cell> &values);
Cell sampleDeviation(const std::vector<Cell> &values);
std::vector<Cell> cells(const std::vector<double> &values);

// Whether a raw value is drawn in red: above the mean plus one standard
// deviation of its year's raw values.
bool isOutlier(double value, const std::vector<double> &yearValues);

// Steps 3 and 5: an index per period and its de-seasonalised value.
struct Indices {
    std::vector<Cell> index;
    std::vector<Cell> deseasonalised;
    double sum() const;
    bool hasEmpty() const;
};

// Step 3: two years, index = (N1 + N0) / (mean N0 + mean N1) and
// de-seasonalised = N1 / index; one year, every index 1 and the
// de-seasonalised value N1.
Indices firstIndices(const std::vector<double> &norm1, const std::vector<double> &norm0, bool twoYear);

// The series the trend is found in: one year N1 / index; two years
// N0 / index followed by N1 / index.
std::vector<Cell> deseasonalisedSeries(const std::vector<double> &norm1, const std::vector<double> &norm0,
                                       const std::vector<Cell> &index, bool twoYear);

// The largest smoothing factor: 2n - 2 with two years, else n - 2.
int maxSmoothing(int n, bool twoYear);

// Step 4: the trend line T (one value per value of the series) and the
// growth per period g.
struct Trend {
    std::vector<Cell> line;
    double growth = 0;
    bool solved = false;   // false: g kept its previous value
    QString error;         // the argument error's text when not solved
};

// The moving average of k values: T[i] for i >= k - 1 is the mean of the k
// values ending at i (empty values left out; empty when all are); g the
// annuity rate taking the first mean that is not 0 to the last one over
// N - k periods (payment 0.000001 at the start of each); T[0..k-2] run back
// from T[k-1] by g. When the rate cannot be solved g stays `previousGrowth`.
Trend movingAverageTrend(const std::vector<Cell> &series, int k, double previousGrowth);

// The adjust-trend dialog: g with (1 + g)^P = 1 + yearPercent / 100 (the
// annuity rate of P periods, payment 1e-13), T[i] = base (1 + g)^i for N
// values. Raises ArgumentError.
Trend adjustedTrend(double yearPercent, double base, int periodsPerYear, int count);

// Step 5: index = N1 / t with t the trend of the last year's period, the
// de-seasonalised value t, then scaled so that the indices sum to n.
Indices secondIndices(const std::vector<double> &norm1, const std::vector<Cell> &trendLine, bool twoYear);
// Scales the indices present so that they sum to exactly their count n:
// f = n / S, each multiplied by f keeping a running total P, the last one
// present += n - P. Nothing when S is 0 or already n.
void scaleToCount(std::vector<Cell> &index, int n);

// Step 6.
struct AnalysisRow {
    double raw = 0;
    Cell baseline;
    Cell trend;         // B (1 + g)^(i - 1)
    Cell seasonality;   // B index[i]
    Cell randomness;    // raw - (1 + g)^(i - 1) B index[i]
};
struct Analysis {
    Cell baseline;
    std::vector<AnalysisRow> rows;
    Cell minIndex, maxIndex;
    Cell errorDeviation;   // sample standard deviation of the randomness
};
Analysis analyse(const std::vector<double> &raw1, const std::vector<Cell> &index, const std::vector<Cell> &trendLine,
                 double growth, bool twoYear);

// Step 7: for j = 0..n-1, drawn at x = n + 1 + j.
struct Projection {
    std::vector<Cell> forecast;   // (1 + g)^(j + n) B index[j]
    std::vector<Cell> lower;      // (1 + g)^(j + n) (B - 3 sigma) index[j]
    std::vector<Cell> upper;      // (1 + g)^(j + n) (B + 3 sigma) index[j]
};
Projection project(const std::vector<Cell> &index, Cell baseline, double growth, Cell sigma);

// "%4.2f" + "% growth/decline per Period" and "% per Year".
QString perPeriodText(double growth);
QString perYearText(double growth, Grouping g);
// ((1 + g)^P - 1) x 100.
double yearPercent(double growth, Grouping g);
// printf-style "%w.pf" of a value.
QString fixed(double value, int width, int precision);

}
