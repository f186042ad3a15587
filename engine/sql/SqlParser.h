#pragma once
#include "engine/sql/SqlAst.h"

// Parses the statement shapes the program writes (engine/sql/README.md); no
// general SQL. Raises EDBISAMEngineError(InvalidSql) for anything else.
namespace engine::sql {

Statement parseStatement(const QString &source);

// A dataset filter: one expression over the fields of one table.
ExprPtr parseFilterExpression(const QString &source);

}
