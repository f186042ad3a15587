#pragma once
#include "engine/FieldDefs.h"
#include "sales/ForecastMath.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace engine {
class Database;
}

// The forecast's working table `FcstMem` in the memory database: making it,
// filling it from the ledger's sales history, the steps common to every
// source, its columns, and saving, reopening and exporting it. Window-free.
namespace ForecastTable {

inline const QString WorkTable = QStringLiteral("FcstMem");
inline const QString SeasonalIndex = QStringLiteral("Seasonal Index");
inline const QString Deseasonalised = QStringLiteral("De-seasonalised");
inline const QString Detrended = QStringLiteral("De-trended");

// Date, Period, Yr0, NormY0, Yr1, NormY1, Seasonal Index, De-seasonalised,
// De-trended, Forecast, Error.
engine::TableDef workTableDef();
// Drops FcstMem when it exists and makes it anew, empty.
void recreate(engine::Database &memory);

enum class LedgerSource { SalesOrders = 0, SalesInvoices = 1 };
enum class LedgerAmounts { Local = 0, Reference = 1 };

// The history query's lines: invoices from core + RT, orders from core + SH,
// one row per transaction or order with its Date and Sales.
QStringList historySql(LedgerSource source, LedgerAmounts amounts, const QString &core);

// Fewer than two sales in the range.
class InsufficientData : public std::runtime_error
{
public:
    InsufficientData() : std::runtime_error("Insufficient data or no data found!") {}
};

// Step 1 from the ledger of `ledger` (tables under `core`): the sales of
// from..to summed per week, month or quarter (the ISO week, month or quarter
// of each sale's calendar day) and appended to FcstMem (made anew) in period
// order, each period dated by its first sale in the query's order. The
// query's rows are read once; nothing is stored in the memory database but
// FcstMem. Raises InsufficientData (FcstMem left empty) or the engine's error.
void importLedgerHistory(engine::Database &ledger, engine::Database &memory, const QString &core,
                         LedgerSource source, LedgerAmounts amounts, Forecast::Grouping grouping,
                         const QDate &from, const QDate &to);

// Step 1 from a text file: columns A, B and C to Date, Yr1 and Yr0 (C may
// be left out), read in the regional formats of `locale` (its short date
// format, decimal point and thousand separator; ';' between values where
// the decimal point is a comma); a first row that is not data is taken for
// titles. FcstMem is made anew; the grouping follows the row count and every
// row's period its date. The first row that does not read stops the import
// with std::runtime_error naming the row (FcstMem left empty).
Forecast::Grouping importFile(engine::Database &memory, const QString &fileName, const QLocale &locale);

// A loaded history, after the steps common to every source.
struct History {
    int n = 0;
    bool twoYear = false;
    std::vector<double> raw1, raw0;   // Yr1, Yr0 (0 where empty)
    QString firstDate, lastDate;      // texts of the first and last period dates
};

// Gives every row of FcstMem that has no Period the period of its Date.
void assignPeriods(engine::Database &memory, Forecast::Grouping grouping);

// After any source: the primary index on Period (KeyViolation when a period
// occurs twice), the missing periods below the last one added with 0 sales,
// NormY1 := Yr1 and, when any row has a previous-year value, NormY0 := Yr0
// on every row (0 where Yr0 is empty).
History prepare(engine::Database &memory);

// A Float column of FcstMem in period order (0 for an empty value), and the
// column written from the values (an empty Cell stores NULL).
std::vector<double> readColumn(engine::Database &memory, const QString &field);
std::vector<Forecast::Cell> readCells(engine::Database &memory, const QString &field);
void writeColumn(engine::Database &memory, const QString &field, const std::vector<Forecast::Cell> &values);

// The engine's own table file. Saving replaces the file and checks that it
// was written; reopening replaces FcstMem with the file's table and raises
// std::runtime_error when the file holds no saved forecast.
void save(engine::Database &memory, const QString &fileName);
void reopen(engine::Database &memory, const QString &fileName);

// Every field as a column with its label in the first row, one row per
// period. Raise std::runtime_error when the file was not written.
void exportCsv(engine::Database &memory, const QString &fileName);
void exportXlsx(engine::Database &memory, const QString &fileName);

}
