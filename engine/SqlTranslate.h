#pragma once
#include "engine/Catalog.h"
#include "engine/Connection.h"

#include <QStringList>

// Turns the program's portable SQL and filter expressions into the SQL of one
// back end. engine/sql/README.md describes the dialect and how each construct
// maps to SQLite and PostgreSQL.
namespace engine {

enum class StatementKind { Select, Insert, Update, Delete, Other };

struct TranslatedSql {
    StatementKind kind = StatementKind::Other;
    QString sql;                  // back-end SQL with $1..$n placeholders
    QStringList paramNames;       // paramNames[i] is bound to $(i+1); a name may repeat
    QStringList columnLabels;     // SELECT: the label of each result column, as the program names it
                                  // (alias as written, else the field's logical name, else the expression text)
    QString baseTable;            // SELECT over one table without grouping or aggregates: its logical name
                                  // (the result can be edited: "live"); INSERT, UPDATE, DELETE: the
                                  // table changed; else empty
    int recordIdColumn = -1;      // with wantRecordIds and a baseTable: the result column of that
                                  // table's hidden recordid (not in columnLabels); else -1
    QString intoMemoryTable;      // SELECT ... INTO "memory\name": the memory table to create (name only)
    bool readsMemory = false;     // FROM "memory\name": the statement must run on the memory database;
                                  // its sql is then SQLite's whatever options.backend says
    qsizetype orderByAt = -1;     // SELECT: where the final ORDER BY starts in sql (cut there, the
                                  // statement gives the same rows unordered: what counting needs); else -1
    std::vector<FieldDef> columnDefs; // SELECT: one per columnLabels entry (name = label, type, size):
                                      // what INTO creates the memory table with
    // SELECT over one table without grouping, DISTINCT, running sums or INTO:
    // the result unordered with its order keys as columns, so that it can be
    // read in pages by key. Its columns: one per columnLabels entry (named by
    // the label in lower case), the base table's recordid as "vrecordid", then
    // one column "vkey$i" per order key (the last is the recordid: the order
    // is total). keyedSqlAllRows is the same without the WHERE (the keys of a
    // row that left the result). Empty for other statements.
    QString keyedSql;
    QString keyedSqlAllRows;
    std::vector<bool> keyDescending;  // one per order key
};

struct TranslateOptions {
    BackendKind backend = BackendKind::Sqlite;
    TableLookup lookup;           // tables of the database the statement runs on
    TableLookup memoryLookup;     // tables of the memory database ("memory\name"); when empty,
                                  // such names are looked up through lookup
    bool wantRecordIds = false;   // add the hidden recordid of a single base table to the result
};

// Raises EDBISAMEngineError(InvalidSql) for text it cannot understand.
TranslatedSql translateSql(const QString &portableSql, const TranslateOptions &options);

// A dataset filter expression over one table ("ResourceID = 5", "Folder = 'Inbox'",
// "(Date >= 150000) and (Date <= 150100)", "Delete <> True") as a WHERE fragment
// (without the word WHERE), its columns unqualified physical names. A Boolean
// field never set counts as false. A blank expression gives an empty sql (no
// condition). Raises EDBISAMEngineError(InvalidSql) for text it cannot understand.
struct TranslatedFilter {
    QString sql;
    QVariantList params;          // literal values, bound as $(firstParam) onwards
};
TranslatedFilter translateFilter(const QString &expression, const TableInfo &table, BackendKind backend,
                                 int firstParam = 1);

}
