#pragma once
#include "engine/SqlTranslate.h"
#include "engine/sql/SqlAst.h"

// One translator per statement shape; translateSql dispatches to them.
namespace engine::sql {

TranslatedSql translateSelect(SelectStmt &select, const TranslateOptions &options, const QString &source);
TranslatedSql translateInsert(InsertStmt &insert, const TranslateOptions &options, const QString &source);
TranslatedSql translateUpdate(UpdateStmt &update, const TranslateOptions &options, const QString &source);
TranslatedSql translateDelete(DeleteStmt &remove, const TranslateOptions &options, const QString &source);

// The quoted name a statement's clauses qualify the columns of a table with.
QString referenceSql(const TableRef &table);
// A resolved column as table.column (qualified) or column.
QString columnSql(const Expr &column, const std::vector<TableRef> &tables, bool qualified);

}
