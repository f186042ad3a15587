/*
 * Turns parsed INSERT, UPDATE and DELETE statements into SQL text for the back end that holds the
 * table. Each translation builds a TableStatement, which looks up the table and picks the SQL
 * dialect; expressions are then resolved against that table before a SqlWriter writes them. Values
 * pass through a conversion to the target column's storage form, above all between currency units
 * and counts of ten-thousandths. INSERT ... SELECT takes its rows from translateSelect and
 * converts whole columns instead of single values.
 */
#include "engine/Currency.h"
#include "engine/EngineError.h"
#include "engine/sql/SqlResolve.h"
#include "engine/sql/SqlStatements.h"
#include "engine/sql/SqlWriter.h"

// INSERT, UPDATE and DELETE on one table. A text written into a String field
// is cut to the field's size, and stored upper case where the field says so,
// as a post through a table would do.
namespace engine::sql {

namespace {

// State of one statement's translation. The column callback in ctx captures this object's address,
// so a TableStatement must stay where it was built: a copy's callback would still read the tables
// of the original.
struct TableStatement {
    std::vector<TableRef> tables;
    Resolver resolver;
    WriteContext ctx;
    TranslatedSql out;

    TableStatement(const TableRef &table, const TranslateOptions &options, const QString &source)
        : tables{table}, resolver{source, tables}
    {
        // Must come first: the lines below read what the lookup finds. A memory table is written
        // in SQLite's dialect whatever back end the options name.
        resolver.findTables(options);
        out.readsMemory = tables[0].memory;
        out.baseTable = tables[0].info->logicalName;
        ctx.backend = out.readsMemory ? BackendKind::Sqlite : options.backend;
        ctx.column = [this](const Expr &c, bool) { return columnSql(c, tables, false); };
    }

    const FieldDef *field(const Assignment &a) const
    {
        const FieldDef *f = tables[0].info->field(a.column);
        if (!f)
            resolver.fail(QStringLiteral("Unknown column '%1'").arg(a.column), a.offset);
        return f;
    }

    QString target() const { return quoteIdentifier(tables[0].info->physicalName); }

    // Writes a value in the form its column stores. The value must be resolved already, since its
    // type and counts decide the conversion. For an upper-case String field of size 10 on SQLite,
    // the result is substr(vt_upper(...), 1, 10).
    QString stored(const FieldDef &f, const Expr &value)
    {
        SqlWriter w(ctx);
        if (f.type == FieldType::Currency)
            return storedCount(w, value);
        QString v = w.units(value);
        if (f.type != FieldType::String || value.kind == Expr::Kind::Null)
            return v;
        // PostgreSQL's upper() and substr() do not take numbers, so a value that is not text is
        // cast first; SQLite converts by itself.
        const bool pg = ctx.backend == BackendKind::Postgres;
        if (pg && value.type != ValueType::Text)
            v = QStringLiteral("CAST(%1 AS text)").arg(v);
        if (f.upperCase)
            v = (pg ? QStringLiteral("upper(%1)") : QStringLiteral("vt_upper(%1)")).arg(v);
        // The cut follows the upper-casing because that can lengthen a text: with size 3, "aßb"
        // becomes "ASSB" and is stored as "ASS", while cutting first would let four characters
        // through. A size of 0 means no cut.
        if (f.size > 0)
            v = QStringLiteral("substr(%1, 1, %2)").arg(v, QString::number(f.size));
        return v;
    }

    // A Currency column takes a count of ten-thousandths: a count as it is, a
    // number written in the SQL exactly, any other value (in units) rounded.
    QString storedCount(SqlWriter &w, const Expr &value)
    {
        if (value.counts || value.kind == Expr::Kind::Null)
            return w.value(value);
        // The number 12.5 becomes the literal 125000 here, with no floating-point step in the
        // database. A number that does not parse as Currency takes the rounding path below.
        if (value.kind == Expr::Kind::Number)
            if (const auto c = Currency::parse(value.text))
                return QString::number(c->count());
        return countOfUnits(w.units(value));
    }

    // Rounds before casting, because SQLite's cast to INTEGER drops the fraction: 2.34567 units
    // make 23456.7, stored as 23457 and not 23456.
    QString countOfUnits(const QString &units) const
    {
        return ctx.backend == BackendKind::Postgres
            ? QStringLiteral("CAST(round(CAST(%1 AS double precision) * 10000) AS bigint)").arg(units)
            : QStringLiteral("CAST(round(%1 * 10000) AS INTEGER)").arg(units);
    }

    QString where(Expr *condition)
    {
        // Without a condition the clause is empty, and the UPDATE or DELETE reaches every row of
        // the table.
        if (!condition)
            return {};
        resolver.resolve(*condition, Clause::Statement);
        SqlWriter w(ctx);
        return QStringLiteral(" WHERE ") + w.predicate(*condition);
    }
};

}

namespace {
// INSERT ... SELECT: where a Currency column takes a value in units or a
// count goes into another column, the SELECT is read through a subquery that
// converts those columns (each output column is named by its label).
QString storedSelect(TableStatement &st, const std::vector<const FieldDef *> &fields, const TranslatedSql &select)
{
    // Pairs fields and SELECT columns by position, so the caller must have checked that both lists
    // have the same length.
    QStringList columns;
    bool converted = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString name = quoteIdentifier(physicalName(select.columnLabels.at(qsizetype(i))));
        const bool counts = select.columnDefs.at(i).type == FieldType::Currency;
        const bool wantsCounts = fields[i]->type == FieldType::Currency;
        if (counts == wantsCounts) {
            columns << name;
            continue;
        }
        converted = true;
        const bool pg = st.ctx.backend == BackendKind::Postgres;
        // The cast to a real comes before the division, as dividing integers would lose the
        // fraction: a count of 125000 must give 12.5, not 12.
        if (wantsCounts)
            columns << st.countOfUnits(name);
        else
            columns << (pg ? QStringLiteral("(CAST(%1 AS double precision) / 10000)").arg(name)
                           : QStringLiteral("(CAST(%1 AS REAL) / 10000)").arg(name));
    }
    // When no column needs converting, the SELECT goes in unwrapped.
    if (!converted)
        return select.sql;
    return QStringLiteral("SELECT %1 FROM (%2) AS vt_source").arg(columns.join(QStringLiteral(", ")), select.sql);
}
}

TranslatedSql translateInsert(InsertStmt &insert, const TranslateOptions &options, const QString &source)
{
    TableStatement st(insert.table, options, source);
    const TableInfo &info = *st.tables[0].info;
    std::vector<const FieldDef *> fields;
    // With a column list, the entries of insert.values name the fields, even when a SELECT
    // supplies the rows. Without one, the table's own field order applies.
    if (insert.columnsGiven) {
        for (const Assignment &a : insert.values)
            fields.push_back(st.field(a));
    } else {
        for (const FieldDef &f : info.fields)
            fields.push_back(&f);
    }
    QStringList names;
    for (const FieldDef *f : fields)
        names << quoteIdentifier(physicalName(f->name));
    QString sql = QStringLiteral("INSERT INTO ") + st.target() + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") ");
    if (insert.select) {
        TranslatedSql select = translateSelect(*insert.select, options, source);
        // One statement runs on one connection, and the memory database has its own, so rows
        // cannot cross between them.
        if (select.readsMemory != st.out.readsMemory)
            raise(InvalidSql, QStringLiteral("INSERT cannot copy rows between the memory database and another database"));
        if (select.columnLabels.size() != qsizetype(fields.size()))
            raise(InvalidSql, QStringLiteral("INSERT names %1 columns but its SELECT gives %2")
                                  .arg(QString::number(fields.size()), QString::number(select.columnLabels.size())));
        sql += storedSelect(st, fields, select);
    } else {
        // Can only fail when no column list was given, since otherwise the fields were built from
        // these same values.
        if (insert.values.size() != fields.size())
            raise(InvalidSql, QStringLiteral("INSERT gives %1 values for the %2 columns of '%3'")
                                  .arg(QString::number(insert.values.size()), QString::number(fields.size()), info.logicalName));
        QStringList values;
        for (size_t i = 0; i < fields.size(); ++i) {
            Expr &v = *insert.values[i].value;
            st.resolver.resolve(v, Clause::Statement);
            values << st.stored(*fields[i], v);
        }
        sql += QStringLiteral("VALUES (") + values.join(QStringLiteral(", ")) + u')';
    }
    st.out.kind = StatementKind::Insert;
    st.out.sql = sql;
    return st.out;
}

TranslatedSql translateUpdate(UpdateStmt &update, const TranslateOptions &options, const QString &source)
{
    TableStatement st(update.table, options, source);
    QStringList sets;
    for (Assignment &a : update.sets) {
        const FieldDef *f = st.field(a);
        // Resolved before stored() reads the value's type; the right side may name columns of the
        // updated table.
        st.resolver.resolve(*a.value, Clause::Statement);
        sets << quoteIdentifier(physicalName(f->name)) + QStringLiteral(" = ") + st.stored(*f, *a.value);
    }
    st.out.kind = StatementKind::Update;
    st.out.sql = QStringLiteral("UPDATE ") + st.target() + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
        + st.where(update.where.get());
    return st.out;
}

TranslatedSql translateDelete(DeleteStmt &remove, const TranslateOptions &options, const QString &source)
{
    TableStatement st(remove.table, options, source);
    st.out.kind = StatementKind::Delete;
    st.out.sql = QStringLiteral("DELETE FROM ") + st.target() + st.where(remove.where.get());
    return st.out;
}

}
