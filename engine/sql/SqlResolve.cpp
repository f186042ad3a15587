/*
 * Turns the bare names of a parsed statement into tables, fields and value types, and picks the
 * field type for result columns. findTables has to run first, because resolve reads each table's
 * info pointer without testing it. resolve then walks an expression from the leaves up, binds
 * columns or output aliases, and lets computeType fill in type, textSize and counts on every node.
 * The contains functions and resultField only read those marks. Output items must be resolved
 * before the clauses that name them, since an alias reference copies the marks of its target.
 */
#include "engine/sql/SqlResolve.h"
#include "engine/EngineError.h"
#include "engine/sql/SqlLexer.h"

namespace engine::sql {

// Maps storage types to the fewer types that expressions are checked with. Currency becomes Float
// here; that its stored value is a scaled count is tracked apart, in Expr::counts.
ValueType valueTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return ValueType::Text;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return ValueType::Integer;
    case FieldType::Boolean:
        return ValueType::Boolean;
    case FieldType::Float:
    case FieldType::Currency:
        return ValueType::Float;
    case FieldType::Date:
        return ValueType::Date;
    case FieldType::Time:
        return ValueType::Time;
    case FieldType::DateTime:
        return ValueType::DateTime;
    case FieldType::Blob:
        return ValueType::Blob;
    }
    return ValueType::Unknown;
}

bool isNumeric(ValueType type)
{
    return type == ValueType::Integer || type == ValueType::Float;
}

void Resolver::fail(const QString &what, int offset) const
{
    raise(InvalidSql, QStringLiteral("%1 at %2").arg(what, positionText(source, offset)));
}

// Leaves a non-null info pointer in every table or raises. With no lookup function set, a table
// counts as not existing.
void Resolver::findTables(const TranslateOptions &options)
{
    for (size_t i = 0; i < tables.size(); ++i) {
        TableRef &t = tables[i];
        // A memory table falls back to the ordinary lookup when no memoryLookup is set.
        const TableLookup &lookup = t.memory && options.memoryLookup ? options.memoryLookup : options.lookup;
        t.info = lookup ? lookup(t.name) : nullptr;
        if (!t.info)
            fail(QStringLiteral("Table '%1' does not exist").arg(t.memory ? QStringLiteral("memory\\") + t.name : t.name),
                 t.offset);
        // Comparing with earlier tables only is enough to test each pair once. A table joined to
        // itself passes when one of the two has an alias, since referenceName is what must differ.
        for (size_t j = 0; j < i; ++j)
            if (tables[j].referenceName().compare(t.referenceName(), Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("Table '%1' is named twice; give one an alias").arg(t.referenceName()), t.offset);
    }
}

namespace {

bool isComparison(const QString &op)
{
    return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<")
        || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=");
}

// Type of +, - and * results. Float wins over Integer, and an Integer beside a parameter or Null
// stays Integer. A date on the left with a number on the right stays a date, so Date + 3 is a
// Date; pairs not listed give Unknown.
ValueType arithmeticType(ValueType a, ValueType b)
{
    if (a == ValueType::Float || b == ValueType::Float)
        return ValueType::Float;
    if (a == ValueType::Integer && b == ValueType::Integer)
        return ValueType::Integer;
    if (a == ValueType::Integer && (b == ValueType::Unknown || b == ValueType::Null))
        return ValueType::Integer;
    if (b == ValueType::Integer && (a == ValueType::Unknown || a == ValueType::Null))
        return ValueType::Integer;
    if ((a == ValueType::Date || a == ValueType::DateTime) && isNumeric(b))
        return a;
    return ValueType::Unknown;
}

// Whether the expression's SQL value stays a count of ten-thousandths: what
// adds, subtracts, picks or negates Currency values stays exact in counts.
bool countsOf(const Expr &e)
{
    // Reads the flags of the children, so those must be computed already. A missing argument
    // counts as false.
    auto counts = [&](size_t i) { return e.args.size() > i && e.args[i]->counts; };
    auto nothing = [&](size_t i) {
        return e.args.size() > i && (e.args[i]->type == ValueType::Null);
    };
    switch (e.kind) {
    case Expr::Kind::Column:
        return e.field && e.field->type == FieldType::Currency;
    case Expr::Kind::Unary:
        return e.op == QLatin1String("-") && counts(0);
    // Both sides must be counts. 1.5 is held as 15000, and adding a plain 2 to that would give
    // 15002 instead of 3.5; such a mix is left to the writer to convert. Products are excluded
    // too, as two counts multiplied would carry the scale twice.
    case Expr::Kind::Binary:
        return (e.op == QLatin1String("+") || e.op == QLatin1String("-")) && counts(0) && counts(1);
    case Expr::Kind::Function:
        return e.op == QLatin1String("ABS") && counts(0);
    // AVG is left out because the mean of counts need not be a whole count: 10001 and 10002
    // average to 10001.5. COUNT yields a number of rows, not an amount.
    case Expr::Kind::Aggregate:
        return (e.op == QLatin1String("SUM") || e.op == QLatin1String("MIN") || e.op == QLatin1String("MAX")
                || e.op == QLatin1String("RUNSUM"))
            && counts(0);
    // Argument 0 is the condition, 1 and 2 are the branches. A Null branch has no scale and fits
    // either way, but one branch must really be counts. If(c, Price, 0) is not, because the 0 is a
    // plain number.
    case Expr::Kind::If:
        return (counts(1) || nothing(1)) && (counts(2) || nothing(2)) && (counts(1) || counts(2));
    case Expr::Kind::AliasRef:
        return e.target->counts;
    default:
        return false;
    }
}

// Fills in the marks of one node from its children, which must be done before it. It also relies
// on resolve having set field or target on names.
void computeType(Expr &e)
{
    e.counts = countsOf(e);
    auto argType = [&](size_t i) { return e.args.size() > i ? e.args[i]->type : ValueType::Unknown; };
    switch (e.kind) {
    case Expr::Kind::Column:
        if (e.field) {
            e.type = valueTypeOf(e.field->type);
            e.textSize = e.field->type == FieldType::String ? e.field->size : 0;
        } else {
            e.type = ValueType::Integer;   // recordid
        }
        break;
    case Expr::Kind::Number:
        e.type = e.isDecimal ? ValueType::Float : ValueType::Integer;
        break;
    case Expr::Kind::String:
        e.type = ValueType::Text;
        break;
    case Expr::Kind::Boolean:
        e.type = ValueType::Boolean;
        break;
    case Expr::Kind::Null:
        e.type = ValueType::Null;
        break;
    case Expr::Kind::Param:
        // A parameter has no type of its own; arithmeticType and the If case take the type from
        // the other operand where they can.
        e.type = ValueType::Unknown;
        break;
    case Expr::Kind::Unary:
        e.type = e.op == QLatin1String("NOT") ? ValueType::Boolean : argType(0);
        break;
    case Expr::Kind::Binary:
        if (e.op == QLatin1String("AND") || e.op == QLatin1String("OR") || isComparison(e.op)) {
            e.type = ValueType::Boolean;
        } else if (e.op == QLatin1String("||")) {
            e.type = ValueType::Text;
        } else if (e.op == QLatin1String("+") && (argType(0) == ValueType::Text || argType(1) == ValueType::Text)) {
            e.type = ValueType::Text;
        } else if (e.op == QLatin1String("/")) {
            e.type = ValueType::Float;
        } else if (e.op == QLatin1String("MOD")) {
            e.type = ValueType::Integer;
        } else {
            e.type = arithmeticType(argType(0), argType(1));
        }
        break;
    case Expr::Kind::Function:
        if (e.op == QLatin1String("ABS")) {
            e.type = argType(0);
        } else if (e.op == QLatin1String("TRUNC")) {
            e.type = argType(0) == ValueType::Integer ? ValueType::Integer : ValueType::Float;
        } else {
            e.type = ValueType::Text;
            // Changing case or trimming is taken to keep the declared length, so Upper of a String
            // field of size 20 is still a text of size 20.
            e.textSize = e.args[0]->textSize;
        }
        break;
    case Expr::Kind::Aggregate:
        if (e.op == QLatin1String("COUNT")) {
            e.type = ValueType::Integer;
        } else if (e.op == QLatin1String("AVG")) {
            e.type = ValueType::Float;
        } else if (e.op == QLatin1String("MIN") || e.op == QLatin1String("MAX")) {
            e.type = argType(0);
            e.textSize = e.args[0]->textSize;
        } else {
            // Left here are SUM and RUNSUM: the total of integers stays Integer, and an argument
            // without a numeric type, such as a parameter, gives Float.
            e.type = isNumeric(argType(0)) ? argType(0) : ValueType::Float;
        }
        break;
    case Expr::Kind::If:
        // The first branch decides unless it is Null or untyped. If(c, 1, 2.5) starts as Integer
        // and is then widened to Float, so that the second branch fits.
        e.type = argType(1) == ValueType::Null || argType(1) == ValueType::Unknown ? argType(2) : argType(1);
        if (e.type == ValueType::Integer && argType(2) == ValueType::Float)
            e.type = ValueType::Float;
        break;
    case Expr::Kind::Cast:
        e.type = e.castType;
        e.textSize = e.castSize;
        break;
    case Expr::Kind::IsNull:
    case Expr::Kind::Between:
    case Expr::Kind::In:
    case Expr::Kind::Like:
        e.type = ValueType::Boolean;
        break;
    case Expr::Kind::AliasRef:
        e.type = e.target->type;
        e.textSize = e.target->textSize;
        break;
    }
}

}

// aggregateDepth is the number of aggregates around this node. The node may be rewritten in place
// from a column to an alias reference.
void Resolver::resolve(Expr &e, Clause clause, int aggregateDepth)
{
    if (e.kind == Expr::Kind::Aggregate) {
        if (clause != Clause::Select && clause != Clause::Having && clause != Clause::OrderBy)
            fail(QStringLiteral("%1 is not allowed here").arg(e.op), e.start);
        if (aggregateDepth > 0)
            fail(QStringLiteral("An aggregate cannot hold another aggregate"), e.start);
    }
    if (e.kind == Expr::Kind::Param && clause == Clause::Filter)
        fail(QStringLiteral("A filter cannot hold parameters"), e.start);
    // The raised depth applies to the children only. In SUM(COUNT(x)) the SUM is seen at depth 0
    // and passes, the COUNT at depth 1 and is refused.
    const int depth = aggregateDepth + (e.kind == Expr::Kind::Aggregate ? 1 : 0);
    for (ExprPtr &a : e.args)
        resolve(*a, clause, depth);

    if (e.kind == Expr::Kind::Column) {
        auto findAlias = [&]() -> bool {
            // A qualified name always means a table column, never an output alias.
            if (!items || !e.qualifier.isEmpty())
                return false;
            for (size_t i = 0; i < items->size(); ++i) {
                // items and labels run in parallel, so index i must mean the same output column in
                // both. An item without an expression cannot be a target.
                if ((*labels)[i].compare(e.text, Qt::CaseInsensitive) != 0 || !(*items)[i].expr)
                    continue;
                const Expr *target = (*items)[i].expr.get();
                if (target->kind == Expr::Kind::Column && (*items)[i].alias.isEmpty())
                    return false;   // a plain column keeps resolving as a column
                if (clause == Clause::GroupBy && containsAggregate(*target))
                    fail(QStringLiteral("Cannot group by an aggregate"), e.start);
                // Catches nesting hidden behind a name: with SUM(x) AS Total, the expression
                // SUM(Total) would be an aggregate of an aggregate.
                if (aggregateDepth > 0 && containsAggregate(*target))
                    fail(QStringLiteral("An aggregate cannot hold another aggregate"), e.start);
                e.kind = Expr::Kind::AliasRef;
                // The pointer is borrowed from the output item, which must outlive this
                // expression.
                e.target = target;
                e.targetItem = int(i);
                return true;
            }
            return false;
        };
        auto findColumn = [&]() -> bool {
            // Tables are tried in the order of the list and the first with a matching field wins;
            // an unqualified name found in several tables raises nothing.
            for (size_t t = 0; t < tables.size(); ++t) {
                if (!e.qualifier.isEmpty()) {
                    const TableRef &ref = tables[t];
                    // A table with an alias still answers to its own name as well.
                    const bool named = ref.referenceName().compare(e.qualifier, Qt::CaseInsensitive) == 0
                        || ref.name.compare(e.qualifier, Qt::CaseInsensitive) == 0;
                    if (!named)
                        continue;
                }
                if (const FieldDef *f = tables[t].info->field(e.text)) {
                    e.table = int(t);
                    e.field = f;
                    return true;
                }
                // A real field of this name was tried just before and takes precedence. Here field
                // is not set, which computeType and resultField take as an Integer column.
                if (e.text.compare(QLatin1String("RecordID"), Qt::CaseInsensitive) == 0) {
                    e.table = int(t);
                    return true;
                }
            }
            return false;
        };
        // Checked ahead of the column so that a mistyped qualifier is reported as such and not as
        // an unknown column.
        if (!e.qualifier.isEmpty()) {
            bool known = false;
            for (const TableRef &ref : tables)
                known = known || ref.referenceName().compare(e.qualifier, Qt::CaseInsensitive) == 0
                    || ref.name.compare(e.qualifier, Qt::CaseInsensitive) == 0;
            if (!known)
                fail(QStringLiteral("Unknown table or alias '%1'").arg(e.qualifier), e.start);
        }
        // The order matters when an alias hides a field. With Upper(Name) AS Name, ORDER BY Name
        // sorts by the uppercase text, while GROUP BY Name groups by the table's field. Other
        // clauses see table columns only.
        const bool found = clause == Clause::OrderBy ? (findAlias() || findColumn())
            : (clause == Clause::GroupBy || clause == Clause::Having) ? (findColumn() || findAlias())
                                                                       : findColumn();
        if (!found)
            fail(QStringLiteral("Unknown column '%1'").arg(e.text), e.start);
    }
    // Must come last: the children are typed by now, and a name may have become an alias
    // reference.
    computeType(e);
}

// With countRunsum false a RUNSUM node does not count by itself, but its arguments are still
// searched. References to output columns are followed into their expressions.
bool containsAggregate(const Expr &e, bool countRunsum)
{
    if (e.kind == Expr::Kind::Aggregate && (countRunsum || e.op != QLatin1String("RUNSUM")))
        return true;
    if (e.kind == Expr::Kind::AliasRef)
        return containsAggregate(*e.target, countRunsum);
    for (const ExprPtr &a : e.args)
        if (containsAggregate(*a, countRunsum))
            return true;
    return false;
}

bool containsRunsum(const Expr &e)
{
    if (e.kind == Expr::Kind::Aggregate && e.op == QLatin1String("RUNSUM"))
        return true;
    if (e.kind == Expr::Kind::AliasRef)
        return containsRunsum(*e.target);
    for (const ExprPtr &a : e.args)
        if (containsRunsum(*a))
            return true;
    return false;
}

// Tries the most exact source first: a column's own declaration, then Currency for counts, then
// the column under MIN or MAX, and last the computed value type.
FieldDef resultField(const Expr &e, const QString &label)
{
    FieldDef f;
    f.name = label;
    const Expr *source = &e;
    while (source->kind == Expr::Kind::AliasRef)
        source = source->target;
    if (source->kind == Expr::Kind::Column) {
        if (source->field) {
            f.type = source->field->type;
            f.size = source->field->size;
        } else {
            f.type = FieldType::Integer;
        }
        // The result holds copied numbers, so the column is created as a plain Integer.
        if (f.type == FieldType::AutoInc)
            f.type = FieldType::Integer;
        return f;
    }
    if (source->counts) {
        f.type = FieldType::Currency;
        return f;
    }
    // MIN and MAX return one of the stored values, so the exact field type and size still fit: a
    // Smallint stays Smallint. This needs a bare field as the argument; MIN(Upper(Name)) goes by
    // value type below.
    const bool keepsColumnType = source->kind == Expr::Kind::Aggregate && !source->args.empty()
        && source->args[0]->kind == Expr::Kind::Column && source->args[0]->field
        && (source->op == QLatin1String("MIN") || source->op == QLatin1String("MAX"));
    if (keepsColumnType) {
        f.type = source->args[0]->field->type;
        f.size = source->args[0]->field->size;
        if (f.type == FieldType::AutoInc)
            f.type = FieldType::Integer;
        return f;
    }
    switch (source->type) {
    case ValueType::Integer:
        f.type = FieldType::Integer;
        break;
    case ValueType::Float:
        f.type = FieldType::Float;
        break;
    case ValueType::Boolean:
        f.type = FieldType::Boolean;
        break;
    case ValueType::Date:
        f.type = FieldType::Date;
        break;
    case ValueType::Time:
        f.type = FieldType::Time;
        break;
    case ValueType::DateTime:
        f.type = FieldType::DateTime;
        break;
    case ValueType::Blob:
        f.type = FieldType::Blob;
        break;
    case ValueType::Text:
        // Text without a known length needs a Memo, which takes no size.
        f.type = source->textSize > 0 ? FieldType::String : FieldType::Memo;
        f.size = source->textSize;
        break;
    // A lone Null or parameter has no type to go by, and a column must have one.
    case ValueType::Null:
    case ValueType::Unknown:
        f.type = FieldType::Memo;
        break;
    }
    return f;
}

}
