#pragma once
#include "engine/SqlTranslate.h"
#include "engine/sql/SqlAst.h"

// Name resolution and value types of a parsed statement.
namespace engine::sql {

enum class Clause { Select, Where, GroupBy, Having, OrderBy, Statement, Filter };

struct Resolver {
    const QString &source;
    std::vector<TableRef> &tables;
    const std::vector<SelectItem> *items = nullptr;   // output columns, for aliases
    const std::vector<QString> *labels = nullptr;     // their labels, matched case-blind

    // Finds every table through the lookup (memory tables through memoryLookup
    // when set). Raises InvalidSql for an unknown or twice-named table.
    void findTables(const TranslateOptions &options);

    // Resolves names and computes types, children first. Aggregates are only
    // allowed in Select, Having and OrderBy; parameters not in a Filter.
    void resolve(Expr &e, Clause clause, int aggregateDepth = 0);

    [[noreturn]] void fail(const QString &what, int offset) const;
};

// True when the expression holds an aggregate (Runsum included) outside nested
// output-column references.
bool containsAggregate(const Expr &e, bool countRunsum = true);
bool containsRunsum(const Expr &e);

// The field type a result column of this expression is created with.
FieldDef resultField(const Expr &e, const QString &label);

}
