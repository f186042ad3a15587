#pragma once
#include <QDate>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace engine {
class Database;
}

// The sales funnel's figures: the open activities of a date range (status
// below 8) as bars, one row per sales stage, each bar laid after the
// previous ones of its stage. Window-free.
namespace Funnel {

inline constexpr int StageCount = 8;

// How a bar is measured ("Display:").
enum class Measure { Events = 0, RawValue = 1, ForecastValue = 2 };

struct Stage {
    const char *rowLabel;   // "Prospects", "Contacted", ...
    const char *activity;   // the activity's stage name: "Prospect", "Contacted", ...
    QRgb colour;
};
const std::array<Stage, StageCount> &stages();
// "Prospect" .. "Lost" for 0..7, else empty.
QString activityName(int status);
// The row label of a row number rounded to 0..7, else empty.
QString rowLabel(double row);

// 1, the value, or probability x value / 100.
double barLength(Measure measure, double value, int probability);

struct Bar {
    int stage = 0;
    double start = 0;
    double end = 0;
    int eventId = 0;
    int customerId = 0;   // the activity's customer; 0 when none
};

struct Chart {
    std::vector<Bar> bars;                 // in the table's order
    std::array<double, StageCount> totals{};
    double maxTotal() const;
};

// The activities of core table stub + "EV" with Status < 8 and from <= Date
// <= to, in the table's order. The value is `Value` with the home currency,
// else `EValue`.
Chart load(engine::Database &crm, const QString &stub, const QDate &from, const QDate &to, Measure measure,
           bool homeCurrency);

// The SQL of load().
QStringList barSql(const QString &stub, bool homeCurrency);
// The events table's filter for the range (the grid under the chart).
QString rangeFilter(const QDate &from, const QDate &to);

// The pop-up of a bar: "Owner:         " + person; with the money right a
// value line; then the confidence and the comments.
QString popupMessage(const QString &person, bool showValues, double value, int probability, const QString &followup);
// 16 x the lines of the comments + 68.
int popupHeight(const QString &followup);

}
