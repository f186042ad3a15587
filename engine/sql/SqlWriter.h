#pragma once
#include "engine/Connection.h"
#include "engine/sql/SqlAst.h"

#include <functional>

// Writes resolved expressions in one back end's SQL.
namespace engine::sql {

struct WriteContext {
    BackendKind backend = BackendKind::Sqlite;
    // A resolved column reference; inAggregate is true inside Count/Sum/Avg/
    // Min/Max/Runsum.
    std::function<QString(const Expr &column, bool inAggregate)> column;
    // A literal (number or string) of a filter, bound as a parameter; unset:
    // literals are written into the SQL.
    std::function<QString(const Expr &literal)> literal;
    // What follows OVER for a running sum: "(ORDER BY ... ROWS ...)".
    QString runsumWindow;
    bool grouped = false;   // running sums run over groups
};

class SqlWriter
{
public:
    explicit SqlWriter(const WriteContext &context) : ctx(context) {}

    // A value; a Boolean column never set reads false.
    QString value(const Expr &e);
    // A condition (WHERE, HAVING, IF, AND/OR/NOT operands).
    QString predicate(const Expr &e);
    // A column as stored: a Boolean column is not made false when never set.
    QString plain(const Expr &e);
    // A value in currency units: a count of ten-thousandths divided out.
    QString units(const Expr &e);
    // A child's value as its parent reads it: counts where the parent keeps
    // counts, else units.
    QString operand(const Expr &child, const Expr &parent);
    // One ORDER BY key with the same text order and NULL placement on both back ends.
    QString orderKey(const Expr &e, bool descending);
    // The value an ORDER BY key compares, without its direction.
    QString orderValue(const Expr &e) { return collated(e, value(e)); }

    bool postgres() const { return ctx.backend == BackendKind::Postgres; }
    // What makes a text compare by character codes (" COLLATE ...").
    QString textCollation() const;

private:
    const WriteContext &ctx;
    int aggregateDepth = 0;

    QString column(const Expr &e);
    QString binary(const Expr &e);
    QString comparison(const Expr &e);
    QString function(const Expr &e);
    QString aggregate(const Expr &e);
    QString cast(const Expr &e);
    QString literalNumber(const Expr &e);
    QString compared(const Expr &e, size_t i);   // BETWEEN / IN operand
    QString asDouble(const Expr &e);
    QString asInteger(const Expr &e);
    QString divisor(const Expr &e);
    QString collated(const Expr &e, const QString &written) const;
};

QString quoteString(const QString &text);
bool isNonZeroLiteral(const Expr &e);

}
