#pragma once
#include "engine/CatalogStore.h"

// Table-level operations of one database: creation from a TableDef (DDL
// through the back end's column types), drop, empty, rename, new indexes and
// fields, and copying a table with its rows into another database. Each
// operation is atomic (its own transaction, or a savepoint in the caller's)
// and keeps the catalog in step with the physical table.
namespace engine {

class Connection;
enum class BackendKind;

namespace schema {

// The hidden row number as it may appear in index definitions.
bool isRecordIdName(const QString &name);
// "Date;Transaction" -> {"Date", "Transaction"}.
QStringList indexFieldNames(const QString &fields);
// SQL expression of one field of an index or locate: the quoted column, its
// folded case (dialect::foldCase) when compared without case. nullptr def =
// recordid.
QString keyExpression(const FieldDef *def, bool caseInsensitive, BackendKind kind);

StoredTable createTable(Connection &c, const TableDef &def);
void dropTable(Connection &c, const StoredTable &t);
void emptyTable(Connection &c, const StoredTable &t);
void renameTable(Connection &c, StoredTable &t, const QString &newName);
void addIndex(Connection &c, StoredTable &t, const IndexDef &index);
void addField(Connection &c, StoredTable &t, const FieldDef &field);
// Creates the physical indexes of t's index definitions afresh (after its
// table was rebuilt) and records their names in the catalog.
void recreateIndexes(Connection &c, StoredTable &t);
// Replaces any table named destName in dest; rows keep their order.
void copyTable(Connection &src, const StoredTable &t, Connection &dest, const QString &destName);

}
}
