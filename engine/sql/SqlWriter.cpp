/*
 * Writes a resolved expression as SQL text for PostgreSQL or SQLite. value is the recursive
 * centre: it picks a method by node kind, and those methods call back into it for their operands.
 * Two marks from the resolver steer it, type and counts. A Currency value is written either as its
 * raw count of ten-thousandths or, through units, as a real number, and the two must not meet in
 * one operation. ctx supplies column names, the literal hook and the running-sum window, while
 * aggregateDepth tells it whether a column lies inside an aggregate.
 */
#include "engine/sql/SqlWriter.h"
#include "engine/EngineError.h"
#include "engine/Dialect.h"

namespace engine::sql {

// O'Hara becomes 'O''Hara'; nothing but the single quote is changed.
QString quoteString(const QString &text)
{
    QString q = text;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Lets a divisor go without its NULLIF guard. Minus signs are looked through, so -5 qualifies; 0,
// 0.0 and -0 do not, nor does anything that is not a number literal.
bool isNonZeroLiteral(const Expr &e)
{
    if (e.kind == Expr::Kind::Unary && e.op == QLatin1String("-"))
        return isNonZeroLiteral(*e.args[0]);
    return e.kind == Expr::Kind::Number && e.text.toDouble() != 0.0;
}

namespace {

const Expr &unalias(const Expr &e)
{
    const Expr *p = &e;
    while (p->kind == Expr::Kind::AliasRef)
        p = p->target;
    return *p;
}

bool isOrdering(const QString &op)
{
    return op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=")
        || op == QLatin1String(">=");
}

}

// Takes the text already written, since callers differ in how they write the operand. Types other
// than Text, parameters included, are returned unchanged.
QString SqlWriter::collated(const Expr &e, const QString &written) const
{
    // The original engine orders texts by character codes. Say so on both back
    // ends: PostgreSQL would use the database's locale, SQLite a column's own
    // collation.
    if (e.type == ValueType::Text)
        return written + textCollation();
    return written;
}

QString SqlWriter::textCollation() const
{
    return postgres() ? QStringLiteral(" COLLATE \"C\"") : QStringLiteral(" COLLATE BINARY");
}

QString SqlWriter::column(const Expr &e)
{
    return ctx.column(e, aggregateDepth > 0);
}

// Writes an operand for IS NULL. value wraps a Boolean column in COALESCE, and the result of that
// is never NULL, so the test has to see the bare column, also when it is reached through an alias.
QString SqlWriter::plain(const Expr &e)
{
    const Expr &u = unalias(e);
    if (u.kind == Expr::Kind::Column)
        return column(u);
    return value(u);
}

// The cast comes before the division because integer division would drop the fraction: 12345 has
// to become 1.2345, not 1.
QString SqlWriter::units(const Expr &e)
{
    if (!e.counts)
        return value(e);
    return postgres() ? QStringLiteral("(CAST(%1 AS double precision) / 10000)").arg(value(e))
                      : QStringLiteral("(CAST(%1 AS REAL) / 10000)").arg(value(e));
}

// Keeps both sides of an operation on one scale. Under a counts parent the children are counts or
// Null and stay raw, as in 15000 + 2500 = 17500; otherwise each is converted, so Price + 1 adds
// 1.5 and 1.
QString SqlWriter::operand(const Expr &child, const Expr &parent)
{
    return parent.counts ? value(child) : units(child);
}

QString SqlWriter::predicate(const Expr &e)
{
    return value(e);
}

// With the literal hook set, the hook alone decides what is written. Without it, a decimal is cast
// for PostgreSQL, which would otherwise read 1.5 as numeric.
QString SqlWriter::literalNumber(const Expr &e)
{
    if (ctx.literal)
        return ctx.literal(e);
    if (e.isDecimal && postgres())
        return QStringLiteral("CAST(%1 AS double precision)").arg(e.text);
    return e.text;
}

QString SqlWriter::value(const Expr &e)
{
    switch (e.kind) {
    case Expr::Kind::Column: {
        const QString c = column(e);
        // A missing Boolean reads as false, so NOT Flag is true for a row where Flag is NULL.
        if (e.type != ValueType::Boolean)
            return c;
        return postgres() ? QStringLiteral("COALESCE(%1, FALSE)").arg(c) : QStringLiteral("COALESCE(%1, 0)").arg(c);
    }
    case Expr::Kind::Number:
        return literalNumber(e);
    case Expr::Kind::String:
        return ctx.literal ? ctx.literal(e) : quoteString(e.text);
    case Expr::Kind::Boolean:
        if (postgres())
            return e.truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return e.truth ? QStringLiteral("1") : QStringLiteral("0");
    case Expr::Kind::Null:
        return QStringLiteral("NULL");
    case Expr::Kind::Param:
        return QStringLiteral("$%1").arg(e.paramNumber);
    case Expr::Kind::Unary:
        if (e.op == QLatin1String("NOT"))
            return QStringLiteral("(NOT %1)").arg(predicate(*e.args[0]));
        // Negating a count gives a count, so the raw value is used and the caller converts the
        // whole if it needs units.
        return QStringLiteral("(-%1)").arg(value(*e.args[0]));
    case Expr::Kind::Binary:
        return binary(e);
    case Expr::Kind::Function:
        return function(e);
    case Expr::Kind::Aggregate:
        return aggregate(e);
    case Expr::Kind::If: {
        // Written left to right: a filter numbers its literals in that order.
        const QString condition = predicate(*e.args[0]);
        const QString then = operand(*e.args[1], e);
        return QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(condition, then, operand(*e.args[2], e));
    }
    case Expr::Kind::Cast:
        return cast(e);
    case Expr::Kind::IsNull:
        return QStringLiteral("(%1 IS %2NULL)").arg(plain(*e.args[0]), e.negated ? QStringLiteral("NOT ") : QString());
    case Expr::Kind::Between: {
        // C++ does not fix the order in which arguments are evaluated, so the earlier operands are
        // written into locals and only the last one inside arg(). The collation on the tested text
        // covers both bounds.
        const QString tested = collated(*e.args[0], compared(e, 0));
        const QString low = compared(e, 1);
        return QStringLiteral("(%1 %2BETWEEN %3 AND %4)")
            .arg(tested, e.negated ? QStringLiteral("NOT ") : QString(), low, compared(e, 2));
    }
    case Expr::Kind::In: {
        const QString tested = compared(e, 0);
        QStringList list;
        for (size_t i = 1; i < e.args.size(); ++i)
            list << compared(e, i);
        return QStringLiteral("(%1 %2IN (%3))")
            .arg(tested, e.negated ? QStringLiteral("NOT ") : QString(), list.join(QStringLiteral(", ")));
    }
    case Expr::Kind::Like: {
        const QString not_ = e.negated ? QStringLiteral("NOT ") : QString();
        const QString tested = units(*e.args[0]);
        const QString pattern = units(*e.args[1]);
        // The empty ESCAPE makes a backslash in the pattern an ordinary character on PostgreSQL.
        // vt_like is no built-in function of SQLite, so the connection must have it registered.
        if (postgres())
            return QStringLiteral("(%1 %2LIKE %3 ESCAPE '')").arg(tested, not_, pattern);
        return QStringLiteral("(%1vt_like(%2, %3))").arg(not_, tested, pattern);
    }
    case Expr::Kind::AliasRef:
        // The target's expression is written out again in full, not its label.
        return value(*e.target);
    }
    return {};
}

QString SqlWriter::binary(const Expr &e)
{
    const QString &op = e.op;
    if (op == QLatin1String("AND") || op == QLatin1String("OR")) {
        const QString left = predicate(*e.args[0]);
        return QStringLiteral("(%1 %2 %3)").arg(left, op, predicate(*e.args[1]));
    }
    if (op == QLatin1String("=") || op == QLatin1String("<>") || isOrdering(op))
        return comparison(e);
    const Expr &l = *e.args[0];
    const Expr &r = *e.args[1];
    // Currency is joined in units, so 1.5 does not appear in the text as 15000.
    if (op == QLatin1String("||") || (op == QLatin1String("+") && e.type == ValueType::Text)) {
        const QString left = units(l);
        return QStringLiteral("(%1 || %2)").arg(left, units(r));
    }
    if (op == QLatin1String("/")) {
        // Division is always real division, as in the original engine.
        const QString left = asDouble(l);
        return QStringLiteral("(%1 / %2)").arg(left, divisor(r));
    }
    if (op == QLatin1String("MOD")) {
        // Both operands are cut to whole numbers first: 7.9 MOD 3 is 7 % 3, which is 1. Only
        // PostgreSQL needs the guard, as SQLite already gives NULL for a remainder by zero.
        const QString left = asInteger(l);
        QString right = asInteger(r);
        if (postgres() && !isNonZeroLiteral(r))
            right = QStringLiteral("NULLIF(%1, 0)").arg(right);
        return QStringLiteral("(%1 % %2)").arg(left, right);
    }
    // Here are +, - and *. A product is never counts, so its Currency operands are converted to
    // units.
    const QString left = operand(l, e);
    return QStringLiteral("(%1 %2 %3)").arg(left, op, operand(r, e));
}

QString SqlWriter::comparison(const Expr &e)
{
    const Expr &l = *e.args[0];
    const Expr &r = *e.args[1];
    const bool equality = e.op == QLatin1String("=") || e.op == QLatin1String("<>");
    // This goes by the literal Null alone; a parameter bound to NULL takes the ordinary comparison
    // below.
    if (equality && (l.kind == Expr::Kind::Null || r.kind == Expr::Kind::Null)) {
        // "x = Null" and "x <> Null" test for a missing value.
        const Expr &tested = l.kind == Expr::Kind::Null ? r : l;
        return QStringLiteral("(%1 IS %2NULL)")
            .arg(plain(tested), e.op == QLatin1String("<>") ? QStringLiteral("NOT ") : QString());
    }
    auto side = [&](const Expr &x, const Expr &other) {
        // PostgreSQL has no comparison between boolean and integer, so Flag = 1 is written as Flag
        // = TRUE, and any other non-zero whole number counts as TRUE too. The constant is written
        // directly and does not pass through the literal hook.
        if (postgres() && other.type == ValueType::Boolean && x.kind == Expr::Kind::Number && !x.isDecimal)
            return x.text.toLongLong() != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // Counts compare as counts (an index still serves); with anything
        // else, in units.
        return l.counts && r.counts ? value(x) : units(x);
    };
    QString left = side(l, r);
    auto textual = [](ValueType t) { return t == ValueType::Text || t == ValueType::Unknown; };
    const bool texts = (l.type == ValueType::Text && textual(r.type)) || (r.type == ValueType::Text && textual(l.type));
    // One collation on the left side governs the whole comparison, even if the text is on the
    // right. A parameter beside a text counts as text; equality gets no collation here.
    if (isOrdering(e.op) && texts)
        left += textCollation();
    return QStringLiteral("(%1 %2 %3)").arg(left, e.op, side(r, l));
}

// All operands of a BETWEEN or IN share one scale. In Price IN (1, 2) the literals are not counts,
// so Price is converted too; otherwise a stored 15000 would be compared with 1.
QString SqlWriter::compared(const Expr &e, size_t i)
{
    bool allCounts = true;
    for (const ExprPtr &a : e.args)
        allCounts = allCounts && a->counts;
    return allCounts ? value(*e.args[i]) : units(*e.args[i]);
}

// Counts are already real after units, and a decimal literal is real as written. What the literal
// hook returns is not assumed to be real, so on SQLite it is cast.
QString SqlWriter::asDouble(const Expr &e)
{
    if (e.counts)
        return units(e);
    if (e.kind == Expr::Kind::Number && e.isDecimal && !ctx.literal)
        return value(e);
    if (postgres() && e.type == ValueType::Float)
        return value(e);
    // SQLite keeps whole numbers of a real column as integers where the column
    // has no REAL affinity: make the division real whatever the storage.
    return postgres() ? QStringLiteral("CAST(%1 AS double precision)").arg(value(e))
                      : QStringLiteral("CAST(%1 AS REAL)").arg(value(e));
}

// Counts go through units first: 27000 is 2.7 and becomes 2, while -2.7 becomes -2.
QString SqlWriter::asInteger(const Expr &e)
{
    if (e.type == ValueType::Integer && e.kind != Expr::Kind::Param)
        return value(e);
    // Toward zero on both back ends (PostgreSQL's own cast rounds).
    if (postgres())
        return QStringLiteral("CAST(trunc(CAST(%1 AS double precision)) AS bigint)").arg(units(e));
    return QStringLiteral("CAST(%1 AS INTEGER)").arg(units(e));
}

QString SqlWriter::divisor(const Expr &e)
{
    // Division by zero gives NULL on both back ends (PostgreSQL would fail).
    if (!postgres() || isNonZeroLiteral(e))
        return units(e);
    return QStringLiteral("NULLIF(%1, 0)").arg(units(e));
}

QString SqlWriter::function(const Expr &e)
{
    const Expr &a = *e.args[0];
    if (e.op == QLatin1String("UPPER"))
        return dialect::upperCase(units(a), ctx.backend);
    if (e.op == QLatin1String("LOWER"))
        return dialect::foldCase(units(a), ctx.backend);
    if (e.op == QLatin1String("TRIM"))
        return QStringLiteral("trim(%1)").arg(units(a));
    // The absolute value of a count is a count, so operand keeps it raw and the caller converts.
    if (e.op == QLatin1String("ABS"))
        return QStringLiteral("abs(%1)").arg(operand(a, e));
    // TRUNC
    if (a.type == ValueType::Integer && a.kind != Expr::Kind::Param)
        return value(a);
    if (postgres())
        return QStringLiteral("trunc(%1)").arg(asDouble(a));
    // vt_trunc has to be registered on the SQLite connection, like vt_like.
    return QStringLiteral("vt_trunc(%1)").arg(units(a));
}

QString SqlWriter::aggregate(const Expr &e)
{
    if (e.op == QLatin1String("COUNT") && e.args.empty())
        return QStringLiteral("COUNT(*)");
    // Raised only while the argument is written, so that ctx.column can tell columns inside an
    // aggregate from those outside it.
    ++aggregateDepth;
    QString arg = e.op == QLatin1String("COUNT") ? value(*e.args[0]) : operand(*e.args[0], e);
    --aggregateDepth;
    // PostgreSQL sums bigint counts as numeric: cast them back as integers are.
    const ValueType argType = e.counts ? ValueType::Integer : e.args[0]->type;
    const QString distinct = e.distinct ? QStringLiteral("DISTINCT ") : QString();
    if (e.op == QLatin1String("RUNSUM")) {
        // An empty window marks a place where a running sum has no row order to follow.
        if (ctx.runsumWindow.isEmpty())
            raise(InvalidSql, QStringLiteral("Runsum is not allowed here"));
        // In a grouped query the inner SUM totals each group and the outer one adds those totals
        // up along the window: groups of 10 and 20 can run as 10, 30.
        const QString sum = ctx.grouped ? QStringLiteral("SUM(SUM(%1)) OVER %2").arg(arg, ctx.runsumWindow)
                                        : QStringLiteral("SUM(%1) OVER %2").arg(arg, ctx.runsumWindow);
        if (postgres() && argType == ValueType::Integer)
            return QStringLiteral("CAST(%1 AS bigint)").arg(sum);
        return QStringLiteral("(%1)").arg(sum);
    }
    if (e.op == QLatin1String("AVG")) {
        // PostgreSQL averages integers as numeric: keep every average a double.
        if (postgres())
            return QStringLiteral("CAST(AVG(%1%2) AS double precision)").arg(distinct, arg);
        return QStringLiteral("AVG(%1%2)").arg(distinct, arg);
    }
    if (e.op == QLatin1String("SUM")) {
        if (postgres() && argType == ValueType::Integer)
            return QStringLiteral("CAST(SUM(%1%2) AS bigint)").arg(distinct, arg);
        return QStringLiteral("SUM(%1%2)").arg(distinct, arg);
    }
    if ((e.op == QLatin1String("MIN") || e.op == QLatin1String("MAX")) && postgres()) {
        // PostgreSQL has no MIN or MAX for booleans. With false below true, the minimum is true
        // only if all values are, which is BOOL_AND; the maximum is true if one is, which is
        // BOOL_OR.
        if (argType == ValueType::Boolean)
            return QStringLiteral("%1(%2)")
                .arg(e.op == QLatin1String("MIN") ? QStringLiteral("BOOL_AND") : QStringLiteral("BOOL_OR"), arg);
        return QStringLiteral("%1(%2%3)").arg(e.op, distinct, collated(*e.args[0], arg));
    }
    return QStringLiteral("%1(%2%3)").arg(e.op, distinct, arg);
}

QString SqlWriter::cast(const Expr &e)
{
    const Expr &a = *e.args[0];
    switch (e.castType) {
    case ValueType::Integer:
        // PostgreSQL cannot cast boolean to double precision, the step asInteger would take.
        if (postgres() && a.type == ValueType::Boolean)
            return QStringLiteral("CAST(%1 AS integer)").arg(value(a));
        return asInteger(a);
    case ValueType::Float:
        return postgres() ? QStringLiteral("CAST(%1 AS double precision)").arg(units(a))
                          : QStringLiteral("CAST(%1 AS REAL)").arg(units(a));
    default:
        // Cuts to the given number of characters on both back ends: 'Hamburg' with size 4 gives
        // 'Hamb'. Cast types other than Integer and Float end up as text here.
        if (e.castSize > 0)
            return postgres() ? QStringLiteral("CAST(CAST(%1 AS text) AS varchar(%2))").arg(units(a)).arg(e.castSize)
                              : QStringLiteral("substr(CAST(%1 AS TEXT), 1, %2)").arg(units(a)).arg(e.castSize);
        return postgres() ? QStringLiteral("CAST(%1 AS text)").arg(units(a)) : QStringLiteral("CAST(%1 AS TEXT)").arg(units(a));
    }
}

// Counts are sorted raw, as dividing by 10000 does not change their order. The parts have a fixed
// sequence: collation, then DESC, then the placing of NULLs.
QString SqlWriter::orderKey(const Expr &e, bool descending)
{
    QString key = collated(e, value(e));
    if (descending)
        key += QStringLiteral(" DESC");
    // SQLite puts NULL first going up and last going down; PostgreSQL the reverse.
    if (postgres())
        key += descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
    return key;
}

}
