#pragma once
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

namespace engine {
class Database;
class Table;
}

// The copy step of the data import: the rows of a kind's staging table
// (admin/ImportKinds.h) into the open company's tables. Every kind first
// checks the whole staging table (required values, references, ranges), then
// writes everything in one transaction on the company's database: a run
// either stores every row or, on any failure or a cancel, nothing at all.
namespace Import {

struct CopySettings {
    QString fileStub;                    // the company's table-name prefix
    QString coreCurrency = QStringLiteral("EUR");   // the reference currency
    double currencyRate = 1;             // home-currency units per reference unit
    int userResourceId = 0;              // the importing user (owner by default)
    // Where kinds 7 and 8 find customer codes: the ledger customer table
    // (another company's database under an accounts link). Null and empty:
    // fileStub + "RA" in the company's database.
    engine::Database *customersDb = nullptr;
    QString customersTable;
};

// Rows written so far of the rows to write; returning false cancels the run.
using Progress = std::function<bool(int done, int total)>;

// A run that stored nothing: `what` names the row (as the file counts it)
// where it stopped and why.
class ImportFailed : public std::runtime_error
{
public:
    explicit ImportFailed(const QString &message) : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};
// The user cancelled; the run stored nothing.
class ImportCancelled : public std::runtime_error
{
public:
    ImportCancelled() : std::runtime_error("import cancelled") {}
};

// A table a run wrote to and how many rows it received.
struct TableRows {
    QString table;
    int rows = 0;
};
using RunCounts = std::vector<TableRows>;

// Runs the copy of `kind` (1 to 10) over every row of `staging` (open on
// the kind's staging table). `fileRows` gives, per staging row, its row in
// the source file for messages (empty: staging rows count from 2, after the
// title row). Returns the tables written, in the order written. Raises
// ImportFailed or ImportCancelled; the company's tables are then as before
// the run.
RunCounts copyStaging(int kind, engine::Table &staging, engine::Database &dest, const CopySettings &settings,
                      const std::vector<int> &fileRows = {}, const Progress &progress = {});

// What the user is told when a run has finished: that it has, and how many
// rows each table received ("TSTCO received 3 rows.").
QString finishedMessage(const RunCounts &counts);

// The message of a failed run: "Import failed with the following error:",
// LF CR, the cause, LF CR, "Please check the source file for errors".
QString failureMessage(const QString &cause);

// How many customers kind 5 would discard (the rows of fileStub + "RA").
int existingCustomerCount(engine::Database &dest, const QString &fileStub);

}
