#pragma once
#include "engine/Connection.h"

// The few pieces of SQL the generic layer writes that differ between the back
// ends. Everything else it writes is common to SQLite and PostgreSQL.
namespace engine::dialect {

// Column definition of the hidden row number "recordid": 64-bit, assigned on
// insert in increasing order, never reused within the table.
QString recordIdColumn(BackendKind kind);

// One ORDER BY term. NULL sorts as the smallest value on every back end
// (first ascending, last descending).
QString orderTerm(const QString &expr, bool descending, BackendKind kind);

// One term of CREATE INDEX, matching orderTerm so that the index serves the order.
QString indexTerm(const QString &expr, bool descending, BackendKind kind);

// Whether non-unique indexes carry recordid as their last column explicitly
// (SQLite has the row id in every index already).
bool indexNeedsRecordId(BackendKind kind);

}
