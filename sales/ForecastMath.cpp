/*
 * Turns one or two years of sales per period into seasonal indices, a trend, an analysis and a
 * forecast. The results are built to pass from firstIndices through deseasonalisedSeries to
 * movingAverageTrend, then through secondIndices and analyse to project; adjustedTrend supplies a
 * trend from a chosen yearly rate instead. No state is kept between calls, so the caller must give
 * the same twoYear flag to each function that takes it. With two years, the series and its trend
 * line hold the older year first and the last year from position n.
 */
#include "sales/ForecastMath.h"

#include <algorithm>
#include <cmath>

namespace Forecast {

int periodsPerYear(Grouping g)
{
    switch (g) {
    case Grouping::Week: return 52;
    case Grouping::Month: return 12;
    case Grouping::Quarter: return 4;
    }
    return 12;
}

QString groupingPlural(Grouping g)
{
    switch (g) {
    case Grouping::Week: return QStringLiteral("Weeks");
    case Grouping::Month: return QStringLiteral("Months");
    case Grouping::Quarter: return QStringLiteral("Quarters");
    }
    return {};
}

int periodOf(const QDate &date, Grouping g)
{
    switch (g) {
    // ISO weeks can reach 53, and the first days of January can belong to the previous year's last
    // week: 1 January 2021 gives 53.
    case Grouping::Week: return date.weekNumber();
    case Grouping::Month: return date.month();
    // Integer division groups the months: May gives (5 - 1) / 3 + 1 = 2.
    case Grouping::Quarter: return (date.month() - 1) / 3 + 1;
    }
    return 0;
}

Grouping groupingForRows(int rows)
{
    if (rows > 12)
        return Grouping::Week;
    if (rows >= 5)
        return Grouping::Month;
    return Grouping::Quarter;
}

double annuityRate(int periods, double payment, double presentValue, double futureValue, bool atStart)
{
    const double pv = presentValue, pmt = payment, fv = futureValue;
    // Values of the same sign are refused, so callers pass the starting amount negated and the
    // final amount as it is.
    if (periods < 1 || pv == 0 || (pv > 0 && fv > 0) || (pv < 0 && fv < 0))
        throw ArgumentError("Invalid argument");
    const double n = periods;
    const double s = atStart ? 1.0 : 0.0;
    // f(r) = pv q^n + pmt (1 + r s) A(r) + fv, A(r) = (q^n - 1) / r, q = 1 + r.
    auto value = [&](double r, double *slope) {
        const double q = 1 + r;
        const double qn = std::pow(q, n);
        double a, da;
        // Close to r = 0 the quotient (q^n - 1) / r loses its digits or becomes 0 / 0, so the
        // first terms of its series replace it. The search even starts at 0 when pv and fv cancel
        // exactly.
        if (std::abs(r) < 1e-9) {
            a = n + n * (n - 1) / 2 * r;
            da = n * (n - 1) / 2;
        } else {
            a = (qn - 1) / r;
            da = (n * std::pow(q, n - 1) * r - (qn - 1)) / (r * r);
        }
        *slope = pv * n * std::pow(q, n - 1) + pmt * (s * a + (1 + r * s) * da);
        return pv * qn + pmt * (1 + r * s) * a + fv;
    };
    // Without the payment the root is (-fv / pv)^(1/n) - 1: a start that
    // Newton's method polishes in a few steps.
    const double ratio = -fv / pv;
    // With n = 12, pv = -100 and fv = 110 the start is 1.1^(1/12) - 1, about 0.00797. A ratio that
    // is not positive has no such root to offer, so the search starts at 0.1.
    double r = ratio > 0 ? std::pow(ratio, 1.0 / n) - 1 : 0.1;
    for (int step = 0; step < 15; ++step) {
        double slope = 0;
        const double f = value(r, &slope);
        // A slope of 0 would be divided by below; the search ends with the r it has, which the
        // check after the loop still judges.
        if (slope == 0 || !std::isfinite(slope) || !std::isfinite(f))
            break;
        const double next = r - f / slope;
        const bool done = std::abs(next - r) <= 1e-15 * std::max(1.0, std::abs(r));
        r = next;
        if (done)
            break;
    }
    // 1 + r is a growth factor and must stay above 0, so a root at or below -1 is refused even
    // when it is finite.
    if (!std::isfinite(r) || r <= -1)
        throw ArgumentError("Invalid argument");
    return r;
}

Cell divide(Cell a, Cell b)
{
    if (!a || !b || *b == 0)
        return std::nullopt;
    const double v = *a / *b;
    // A tiny divisor passes the test for 0 but can still overflow the quotient.
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

Cell mean(const std::vector<Cell> &values)
{
    double sum = 0;
    int count = 0;
    for (const Cell &v : values) {
        if (v) {
            sum += *v;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    // Dividing by the count of values present keeps empty cells from lowering the mean: 4, empty,
    // 8 gives 6.
    return sum / count;
}

Cell sampleDeviation(const std::vector<Cell> &values)
{
    const Cell m = mean(values);
    double squares = 0;
    int count = 0;
    for (const Cell &v : values) {
        if (v) {
            // Reading *m is valid here, because one value present is enough for mean() to return a
            // result.
            squares += (*v - *m) * (*v - *m);
            ++count;
        }
    }
    if (count < 2)
        return std::nullopt;
    return std::sqrt(squares / (count - 1));
}

std::vector<Cell> cells(const std::vector<double> &values)
{
    return {values.begin(), values.end()};
}

bool isOutlier(double value, const std::vector<double> &yearValues)
{
    const std::vector<Cell> all = cells(yearValues);
    const Cell m = mean(all);
    const Cell sd = sampleDeviation(all);
    // For 10, 10, 10, 50 the mean is 20 and the deviation 20, so 50 is an outlier while exactly 40
    // would not be. A year with fewer than two values has none.
    return m && sd && value > *m + *sd;
}

double Indices::sum() const
{
    double s = 0;
    for (const Cell &v : index)
        s += v.value_or(0);
    return s;
}

bool Indices::hasEmpty() const
{
    auto empty = [](const Cell &c) { return !c; };
    return std::any_of(index.begin(), index.end(), empty)
        || std::any_of(deseasonalised.begin(), deseasonalised.end(), empty);
}

Indices firstIndices(const std::vector<double> &norm1, const std::vector<double> &norm0, bool twoYear)
{
    Indices out;
    const size_t n = norm1.size();
    if (!twoYear) {
        out.index.assign(n, 1.0);
        out.deseasonalised = cells(norm1);
        return out;
    }
    const Cell m1 = mean(cells(norm1));
    const Cell m0 = mean(cells(norm0));
    const Cell both = m0 && m1 ? Cell(*m0 + *m1) : std::nullopt;
    for (size_t i = 0; i < n; ++i) {
        // If both years hold 30 and 10, each mean is 20 and the indices are 60 / 40 = 1.5 and 20 /
        // 40 = 0.5; dividing them out leaves 20 for each period. A period absent from norm0 counts
        // as 0.
        const Cell idx = divide(norm1[i] + (i < norm0.size() ? norm0[i] : 0.0), both);
        out.index.push_back(idx);
        out.deseasonalised.push_back(divide(norm1[i], idx));
    }
    return out;
}

std::vector<Cell> deseasonalisedSeries(const std::vector<double> &norm1, const std::vector<double> &norm0,
                                       const std::vector<Cell> &index, bool twoYear)
{
    std::vector<Cell> out;
    const size_t n = norm1.size();
    // The older year goes first so that time runs forward through the series. index must have an
    // entry for each value of norm1, as it is read by position.
    if (twoYear) {
        for (size_t i = 0; i < n; ++i)
            out.push_back(divide(i < norm0.size() ? norm0[i] : 0.0, index[i]));
    }
    for (size_t i = 0; i < n; ++i)
        out.push_back(divide(norm1[i], index[i]));
    return out;
}

int maxSmoothing(int n, bool twoYear)
{
    // Stopping two short of the series length leaves two periods to measure growth over: 12 values
    // with k = 10 give averages at positions 9, 10 and 11.
    return std::max(1, twoYear ? 2 * n - 2 : n - 2);
}

namespace {

// Fills the positions before the first full window, last to first, since each value derives from
// the one after it. With k = 3, growth 0.1 and 121 at position 2, positions 1 and 0 become 110 and
// 100. An empty value at k - 1 leaves them all empty.
void fillBack(Trend &t, int k)
{
    for (int j = k - 2; j >= 0; --j)
        t.line[size_t(j)] = divide(t.line[size_t(j) + 1], 1 + t.growth);
}

}

Trend movingAverageTrend(const std::vector<Cell> &series, int k, double previousGrowth)
{
    Trend t;
    const int count = int(series.size());
    k = std::max(1, k);
    t.line.assign(size_t(count), std::nullopt);
    double first = 0, last = 0;
    bool haveFirst = false;
    for (int i = k - 1; i < count; ++i) {
        const std::vector<Cell> window(series.begin() + (i - k + 1), series.begin() + i + 1);
        const Cell a = mean(window);
        t.line[size_t(i)] = a;
        if (!a)
            continue;
        // A mean of 0 cannot serve as the present value, so the search for a first mean goes on
        // past it.
        if (!haveFirst && *a != 0) {
            first = *a;
            haveFirst = true;
        }
        last = *a;
    }
    try {
        // With no usable first mean, or with k as long as the series, the arguments are refused
        // and the handler keeps previousGrowth.
        t.growth = annuityRate(count - k, 0.000001, -first, last);
        t.solved = true;
    } catch (const ArgumentError &e) {
        t.growth = previousGrowth;
        t.error = QString::fromUtf8(e.what());
    }
    // Must follow the solving, as the run back divides by the growth. A k beyond the series would
    // also index past the line.
    if (k <= count)
        fillBack(t, k);
    return t;
}

Trend adjustedTrend(double yearPercent, double base, int periodsPerYear, int count)
{
    Trend t;
    // The year is posed as 100 growing to 100 + yearPercent: 12 percent over 12 periods gives
    // 1.12^(1/12) - 1, about 0.0095. Unlike in movingAverageTrend, a refusal reaches the caller.
    t.growth = annuityRate(periodsPerYear, 0.0000000000001, -100, yearPercent + 100);
    t.solved = true;
    for (int i = 0; i < count; ++i)
        t.line.push_back(base * std::pow(1 + t.growth, i));
    return t;
}

Indices secondIndices(const std::vector<double> &norm1, const std::vector<Cell> &trendLine, bool twoYear)
{
    Indices out;
    const size_t n = norm1.size();
    for (size_t i = 0; i < n; ++i) {
        // Skips the older year's half of the trend line, so period i meets the trend value of its
        // own year.
        const size_t at = twoYear ? n + i : i;
        const Cell t = at < trendLine.size() ? trendLine[at] : std::nullopt;
        out.index.push_back(divide(norm1[i], t));
        out.deseasonalised.push_back(t);
    }
    scaleToCount(out.index, int(n));
    return out;
}

void scaleToCount(std::vector<Cell> &index, int n)
{
    double s = 0;
    int lastPresent = -1;
    for (size_t i = 0; i < index.size(); ++i) {
        if (index[i]) {
            s += *index[i];
            lastPresent = int(i);
        }
    }
    if (s == 0 || s == n || lastPresent < 0)
        return;
    // Indices 1, 2, 1 with n = 3 sum to 4, so f = 0.75 gives 0.75, 1.5, 0.75. The final addition
    // puts what rounding left over on the last index present.
    const double f = n / s;
    double p = 0;
    for (Cell &v : index) {
        if (v) {
            *v *= f;
            p += *v;
        }
    }
    *index[size_t(lastPresent)] += n - p;
}

Analysis analyse(const std::vector<double> &raw1, const std::vector<Cell> &index, const std::vector<Cell> &trendLine,
                 double growth, bool twoYear)
{
    Analysis a;
    const size_t n = raw1.size();
    const size_t at = twoYear ? n : 0;
    a.baseline = at < trendLine.size() ? trendLine[at] : std::nullopt;
    std::vector<Cell> errors;
    for (size_t i = 0; i < n; ++i) {
        AnalysisRow row;
        row.raw = raw1[i];
        row.baseline = a.baseline;
        // i is converted before 1 is subtracted, because the unsigned 0 - 1 would wrap to a huge
        // exponent.
        const double factor = std::pow(1 + growth, double(i) - 1);
        const Cell idx = i < index.size() ? index[i] : std::nullopt;
        if (a.baseline) {
            row.trend = *a.baseline * factor;
            if (idx) {
                row.seasonality = *a.baseline * *idx;
                row.randomness = raw1[i] - factor * *a.baseline * *idx;
            }
        }
        // An empty randomness is stored too; sampleDeviation leaves it out.
        errors.push_back(row.randomness);
        a.rows.push_back(row);
        if (idx) {
            a.minIndex = a.minIndex ? std::min(*a.minIndex, *idx) : *idx;
            a.maxIndex = a.maxIndex ? std::max(*a.maxIndex, *idx) : *idx;
        }
    }
    a.errorDeviation = sampleDeviation(errors);
    return a;
}

Projection project(const std::vector<Cell> &index, Cell baseline, double growth, Cell sigma)
{
    Projection p;
    const size_t n = index.size();
    for (size_t j = 0; j < n; ++j) {
        // The n periods analysed take exponents below n, so the projection carries on from n.
        const double factor = std::pow(1 + growth, double(j + n));
        // Empty entries go into all three vectors, so position j means the same period in each.
        if (!baseline || !index[j]) {
            p.forecast.push_back(std::nullopt);
            p.lower.push_back(std::nullopt);
            p.upper.push_back(std::nullopt);
            continue;
        }
        p.forecast.push_back(factor * *baseline * *index[j]);
        // Without a deviation the band is 0 and all three lines coincide. Baseline 100, sigma 5,
        // index 1.2 and no growth give 120 with limits 102 and 138.
        const double band = sigma.value_or(0) * 3;
        p.lower.push_back(factor * (*baseline - band) * *index[j]);
        p.upper.push_back(factor * (*baseline + band) * *index[j]);
    }
    return p;
}

QString fixed(double value, int width, int precision)
{
    // The width is a minimum that pads on the left; longer numbers are not cut.
    return QString::asprintf("%*.*f", width, precision, value);
}

double yearPercent(double growth, Grouping g)
{
    // Growth compounds: 0.01 per month gives about 12.68 percent a year, not 12.
    return (std::pow(1 + growth, periodsPerYear(g)) - 1) * 100;
}

QString perPeriodText(double growth)
{
    return fixed(growth * 100, 4, 2) + QStringLiteral("% growth/decline per Period");
}

QString perYearText(double growth, Grouping g)
{
    return fixed(yearPercent(growth, g), 4, 2) + QStringLiteral("% per Year");
}

}
