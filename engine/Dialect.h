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

// What follows a text column's type in CREATE TABLE: texts compare by
// character codes whatever locale the server has (PostgreSQL: COLLATE "C"),
// so a table's index order and a query's ORDER BY agree. SQLite's default,
// BINARY, already does.
QString textColumnCollation(BackendKind kind);

// The case-blind key of a text expression: its Unicode lower case, ordered by
// character codes. The same folding on both back ends ("Émile" and "émile"
// are one key): SQLite vt_lower (Qt's case mapping), PostgreSQL lower() under
// the ICU root collation "und-x-icu" (the server must be built with ICU, as
// the standard packages are), the result collated "C".
QString foldCase(const QString &expr, BackendKind kind);
// The same for Upper(): vt_upper, upper() under "und-x-icu".
QString upperCase(const QString &expr, BackendKind kind);

// Whether non-unique indexes carry recordid as their last column explicitly
// (SQLite has the row id in every index already).
bool indexNeedsRecordId(BackendKind kind);

}
