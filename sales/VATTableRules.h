#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace engine {
class Database;
}

// The company's tax-code table (stub + VAT: `Code`, `Description`, "VAT
// Rate") as the tax-table window edits it: ten codes A to H, R and S, each
// rate held as three characters of tenths of a percent, right-aligned with
// leading blanks (17.5 % is "175", 5 % is " 50").
namespace VATTableRules {

// The rows the window edits, in the table's primary order.
inline constexpr int RowCount = 10;

struct TaxCodeRow {
    QString code;
    QString description;
    QString rate;   // as stored

    friend bool operator==(const TaxCodeRow &, const TaxCodeRow &) = default;
};

// A rate text read as a percentage: a point as decimal separator, blanks
// around allowed ("175" and " 50" as stored, "17.5" as typed). Read exactly,
// never through a binary double. nullopt when it is not a number ("17,5").
// The result is in tenths of a percent, rounded halves to even (17.55 gives
// 176, 17.45 gives 174). A typed text is a percentage; a stored text
// already holds tenths.
std::optional<long long> tenthsOfTyped(const QString &typed);
std::optional<long long> tenthsOfStored(const QString &stored);

// What a rate box shows for a stored rate: the percentage with one decimal
// ("175" shows "17.5", " 50" shows "5.0"); a stored text that is not a
// number shows "0.0".
QString shownRate(const QString &stored);

// A rate in tenths as stored: right-aligned in three characters.
QString storedRate(long long tenths);

// The highest rate the three-character field holds: 99.9 %.
inline constexpr long long MaxTenths = 999;

// One line of the window as it is about to be saved.
struct SaveLine {
    QString description;
    QString rateBox;
};

// What Save does with one line: a rate box that is not a number saves the
// zero rate and is reset to "0.0"; a number saves its tenths. `fits` is false
// for a rate below 0 or above 99.9 %, which the field cannot hold: the window
// refuses the whole save then.
struct PreparedLine {
    QString description;
    QString stored;        // the "VAT Rate" text
    int tenths = 0;        // the line's entry of TaxRates
    bool wasNumber = true;
    bool fits = true;
};
PreparedLine prepareLine(const SaveLine &line);

// The first RowCount rows of `table` in its primary order.
std::vector<TaxCodeRow> readTaxCodes(engine::Database &db, const QString &table);

// Writes description and rate of the first lines.size() rows, in order, in
// one transaction: a failure part-way leaves every row as it was. Raises as
// the engine does (a row locked by another user, a lost line).
void writeTaxCodes(engine::Database &db, const QString &table, const std::vector<PreparedLine> &lines);

}
