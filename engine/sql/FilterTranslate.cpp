#include "engine/SqlTranslate.h"
#include "engine/Currency.h"
#include "engine/sql/SqlParser.h"
#include "engine/sql/SqlResolve.h"
#include "engine/sql/SqlStatements.h"
#include "engine/sql/SqlWriter.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <map>

// Dataset filters. Literals are bound as parameters; a literal compared with a
// field is bound as that field's kind of value, so that "Date >= '2024-03-01'"
// compares dates and "Value > 5" compares reals on both back ends. A '*' in a
// string is an ordinary character: the program's filters never ask for
// partial matches, and a folder name holding '*' must match only itself.
namespace engine {

namespace {

using sql::Expr;
using sql::ValueType;

QVariant literalValue(const Expr &e, ValueType wanted)
{
    if (e.counts)   // compared with a Currency field: bound as its exact count
        return QVariant::fromValue(*Currency::parse(e.text));
    if (e.kind == Expr::Kind::Number) {
        const bool whole = !e.isDecimal;
        if (wanted == ValueType::Float || (!whole && wanted != ValueType::Integer))
            return e.text.toDouble();
        if (wanted == ValueType::Text)
            return e.text;
        if (whole) {
            bool ok = false;
            const qint64 v = e.text.toLongLong(&ok);
            return ok ? QVariant(v) : QVariant(e.text.toDouble());
        }
        return e.text.toDouble();
    }
    switch (wanted) {
    case ValueType::Integer: {
        bool ok = false;
        const qint64 v = e.text.trimmed().toLongLong(&ok);
        return ok ? QVariant(v) : QVariant(e.text);
    }
    case ValueType::Float: {
        bool ok = false;
        const double v = e.text.trimmed().toDouble(&ok);
        return ok ? QVariant(v) : QVariant(e.text);
    }
    case ValueType::Date: {
        const QDate d = QDate::fromString(e.text.trimmed(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(e.text);
    }
    case ValueType::Time: {
        const QTime t = QTime::fromString(e.text.trimmed(), Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : QVariant(e.text);
    }
    case ValueType::DateTime: {
        const QDateTime t = QDateTime::fromString(e.text.trimmed(), Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : QVariant(e.text);
    }
    default:
        return e.text;
    }
}

// A literal compared with Currency values is bound as an exact amount and
// compared as a count, so that "Value > 12.5" needs no division.
void markCountLiteral(Expr &literal, const Expr &other)
{
    if (other.counts && (literal.kind == Expr::Kind::Number || literal.kind == Expr::Kind::String)
        && Currency::parse(literal.text))
        literal.counts = true;
}

// Notes, for each literal compared with a field, the field's value type.
void noteWantedTypes(Expr &e, std::map<const Expr *, ValueType> &wanted)
{
    auto literal = [](const Expr &x) { return x.kind == Expr::Kind::Number || x.kind == Expr::Kind::String; };
    const bool comparison = e.kind == Expr::Kind::Binary
        && (e.op == QLatin1String("=") || e.op == QLatin1String("<>") || e.op == QLatin1String("<")
            || e.op == QLatin1String(">") || e.op == QLatin1String("<=") || e.op == QLatin1String(">="));
    if (comparison) {
        Expr &l = *e.args[0];
        Expr &r = *e.args[1];
        markCountLiteral(r, l);
        markCountLiteral(l, r);
        if (literal(r) && l.type != ValueType::Unknown)
            wanted[&r] = l.type;
        if (literal(l) && r.type != ValueType::Unknown)
            wanted[&l] = r.type;
    }
    if (e.kind == Expr::Kind::Between || e.kind == Expr::Kind::In) {
        for (size_t i = 1; i < e.args.size(); ++i)
            markCountLiteral(*e.args[i], *e.args[0]);
        for (size_t i = 1; i < e.args.size(); ++i)
            if (literal(*e.args[i]))
                wanted[e.args[i].get()] = e.args[0]->type;
    }
    for (sql::ExprPtr &a : e.args)
        noteWantedTypes(*a, wanted);
}

}

TranslatedFilter translateFilter(const QString &expression, const TableInfo &table, BackendKind backend, int firstParam)
{
    TranslatedFilter out;
    if (expression.trimmed().isEmpty())
        return out;
    sql::ExprPtr e = sql::parseFilterExpression(expression);
    std::vector<sql::TableRef> tables(1);
    tables[0].name = table.logicalName;
    tables[0].info = &table;
    sql::Resolver resolver{expression, tables};
    resolver.resolve(*e, sql::Clause::Filter);

    std::map<const Expr *, ValueType> wanted;
    noteWantedTypes(*e, wanted);
    sql::WriteContext ctx;
    ctx.backend = backend;
    ctx.column = [&tables](const Expr &c, bool) { return sql::columnSql(c, tables, false); };
    ctx.literal = [&](const Expr &lit) {
        const auto it = wanted.find(&lit);
        const ValueType type = it == wanted.end() ? lit.type : it->second;
        out.params << literalValue(lit, type);
        return QStringLiteral("$%1").arg(firstParam + out.params.size() - 1);
    };
    sql::SqlWriter w(ctx);
    out.sql = w.predicate(*e);
    return out;
}

}
