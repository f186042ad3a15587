#pragma once
#include <QtGlobal>

namespace engine {
class Table;
}

// The transaction counters: field `High Tran Number` of the counter rows of
// the sales counter table (SF, first row) and the receivables counter table
// (RF, second row). Drawing a number reads the row's value (rounded to a
// whole number), adds 1, writes the result back and hands it out as the
// base number of an invoice (b) or a ledger entry (m).
//
// Rows are counted in the table's current order, as the desktop engine
// walks them: when the table has fewer rows than asked for, the walk stops
// on its last row (a receivables table with a single row uses that row,
// as every other writer of the ledger does); an empty table gets its first
// row, counting from 0. The functions open a closed table and close it
// again; they start no transaction of their own, so the caller's
// transaction decides whether the new value stays.
namespace Ledger {

inline constexpr int SalesCounterRow = 0;         // first SF row
inline constexpr int ReceivablesCounterRow = 1;   // second RF row

// The counter's value, rounded; 0 for an empty table or a null value.
qint64 readCounter(engine::Table &counters, int row);
// Writes `value` into the counter row (appending the row to an empty table).
void storeCounter(engine::Table &counters, int row, qint64 value);
// Locks the counter row, reads it, writes value + 1 back and returns it.
// Engine errors (a row locked by another user: 10258) propagate unchanged,
// and the row is left as it was.
qint64 drawCounter(engine::Table &counters, int row);

inline qint64 drawSalesNumber(engine::Table &sf) { return drawCounter(sf, SalesCounterRow); }
inline qint64 drawReceivablesNumber(engine::Table &rf) { return drawCounter(rf, ReceivablesCounterRow); }

}
