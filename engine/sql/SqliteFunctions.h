#pragma once

struct sqlite3;

namespace engine {

// Registers on one SQLite connection the SQL functions that translated SQL
// (engine/sql/README.md) calls and SQLite lacks or gives differently:
//   vt_upper(x), vt_lower(x)  Unicode case mapping of a text (SQLite's own upper()
//                             and lower() only know ASCII); NULL stays NULL
//   vt_trunc(x)               x truncated toward zero, a real for a real, an
//                             integer for an integer; NULL stays NULL
//   vt_like(x, pattern)       case-sensitive LIKE ('%' any run, '_' one
//                             character, no escape character)
// Every connection that runs translated SQL must call this once after opening.
void registerSqliteFunctions(sqlite3 *db);

}
