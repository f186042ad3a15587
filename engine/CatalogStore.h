#pragma once
#include "engine/Catalog.h"

#include <memory>
#include <optional>

// The engine's own metadata table, present in every database: one row per
// table with its logical name, field and index definitions (JSON), table
// properties and the last auto-increment value. Its name is not a name the
// program can give a table, and it never shows in the table lists.
namespace engine {

class Connection;
struct DefinitionTexts;

struct StoredTable {
    qint64 id = 0;                    // the table's lock space and index-name stem
    TableInfo info;
    std::vector<QString> indexNames;  // physical name of each info.indexes entry (empty: none needed)
    int nextIndexNumber = 1;
    // Statements made from this definition; set by the database that hands
    // it out, and dropped from any copy whose definition is changed.
    std::shared_ptr<DefinitionTexts> texts;
};

namespace catalog {

QString tableName();                  // the catalog table's physical name
bool isEngineTable(const QString &physicalName);

void ensure(Connection &c);           // creates the catalog table when missing
// A token that changes whenever any user changes the structure of a table
// (creates, alters, renames or drops one), in the same transaction as the
// change: a definition read under one token holds as long as it is read
// again. Tokens are never handed out twice, so one undone by a rollback is
// never seen again.
qint64 structureVersion(Connection &c);
// The query structureVersion() runs (one row, one integer; no row: 0).
QString structureVersionSql();
std::optional<StoredTable> load(Connection &c, const QString &logicalName);
std::vector<StoredTable> loadAll(Connection &c);
void insert(Connection &c, StoredTable &table);   // assigns table.id
void update(Connection &c, const StoredTable &table);
void remove(Connection &c, qint64 id);

// Auto-increment counter: the next value, stored as the last one. On SQLite
// the counter is the catalog row, taken in the caller's transaction (which
// rolls it back with its rows). On PostgreSQL it is a sequence per table:
// each value costs the same, no transaction waits for another's, and a value
// handed out is used up even when its transaction is rolled back.
qint64 nextAutoInc(Connection &c, qint64 id);
// Whether the counter changes within the caller's transaction (the insert
// and the counter then need one scope to stay together).
bool autoIncIsTransactional(const Connection &c);
// Raises the stored last value to at least `value` (an explicitly given AutoInc value).
void raiseAutoInc(Connection &c, qint64 id, qint64 value);
void setLastAutoInc(Connection &c, qint64 id, qint64 value);
qint64 lastAutoInc(Connection &c, qint64 id);

}
}
