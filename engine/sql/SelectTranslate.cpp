#include "engine/EngineError.h"
#include "engine/sql/SqlLexer.h"
#include "engine/sql/SqlResolve.h"
#include "engine/sql/SqlStatements.h"
#include "engine/sql/SqlWriter.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <iterator>

// SELECT. Grouped queries whose output names columns outside aggregates and
// outside the GROUP BY list (the original engine allows that; PostgreSQL does
// not) read those columns from the group's first row in the tables' natural
// order (primary index, then insertion order). Such a query is written as
//   SELECT ... FROM (SELECT t.a AS c0, ..., ROW_NUMBER() OVER (PARTITION BY keys
//                    ORDER BY natural order) AS rn FROM ... WHERE ...) AS q
//   GROUP BY keys HAVING ... ORDER BY ...
// where such a column is MIN(CASE WHEN q.rn = 1 THEN q.c0 END): the first row's value.
// When every such column is the natural order's leading key within a group
// (its first key that is not grouped on, a plain column), the first row is
// the one with the least key (NULL lowest; the greatest when the index
// descends): the column is that aggregate of the group itself, with no
// subquery and no numbering of rows. On SQLite, when a group's rows follow
// one another by row number alone (one table; its primary index's fields,
// if any, all grouped on) and the query has no MIN or MAX of its own, a
// hidden HAVING term MIN(recordid) makes SQLite take those columns from the
// row holding the least row number (its rule for bare columns beside one
// MIN or MAX), again with no subquery.
namespace engine::sql {

QString referenceSql(const TableRef &table)
{
    return quoteIdentifier(table.alias.isEmpty() ? table.info->physicalName : physicalName(table.alias));
}

QString columnSql(const Expr &column, const std::vector<TableRef> &tables, bool qualified)
{
    const QString name = quoteIdentifier(column.field ? physicalName(column.field->name) : QStringLiteral("recordid"));
    return qualified ? referenceSql(tables[size_t(column.table)]) + u'.' + name : name;
}

namespace {

const char *const RowsToHere = " ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW";

const Expr &unalias(const Expr &e)
{
    const Expr *p = &e;
    while (p->kind == Expr::Kind::AliasRef)
        p = p->target;
    return *p;
}

bool sameColumn(const Expr &a, const Expr &b)
{
    return a.kind == Expr::Kind::Column && b.kind == Expr::Kind::Column && a.table == b.table && a.field == b.field;
}

struct OrderKey {
    const Expr *expr;
    bool descending;
};

class SelectTranslator
{
public:
    SelectTranslator(SelectStmt &select, const TranslateOptions &options, const QString &source)
        : s(select), opt(options), src(source), resolver{source, select.from}
    {
    }

    TranslatedSql run()
    {
        resolver.findTables(opt);
        bool anyMemory = false;
        bool allMemory = true;
        for (const TableRef &t : s.from) {
            anyMemory = anyMemory || t.memory;
            allMemory = allMemory && t.memory;
        }
        if (anyMemory && !allMemory)
            raise(InvalidSql, QStringLiteral("A statement cannot read tables of the memory database and of another database together"));
        out.readsMemory = anyMemory;
        ctx.backend = anyMemory ? BackendKind::Sqlite : opt.backend;

        expandStars();
        for (SelectItem &item : s.items)
            resolver.resolve(*item.expr, Clause::Select);
        makeLabels();
        resolveClauses();
        classify();

        ctx.column = [this](const Expr &c, bool inAggregate) {
            if (wrapped)
                return wrappedColumn(c, inAggregate);
            if (leadingKey && !inAggregate && !writingKeys && !isKeyColumn(c))
                return leadingKeyOfFirstRow();
            return plainColumn(c);
        };
        ctx.grouped = grouped;
        SqlWriter w(ctx);
        buildOrder();
        if (!s.distinct)
            dropRepeatedKeys(w);
        QStringList orderSql;
        if (s.distinct) {
            orderSql = distinctOrder(w);
        } else {
            for (const OrderKey &k : order)
                orderSql << w.orderKey(*k.expr, k.descending);
        }
        if (runsum)
            ctx.runsumWindow = orderSql.isEmpty() ? QStringLiteral("()")
                                                  : u'(' + QStringLiteral("ORDER BY ") + orderSql.join(QStringLiteral(", "))
                    + QLatin1String(RowsToHere) + u')';

        QStringList columns;
        for (size_t i = 0; i < s.items.size(); ++i) {
            const Expr &e = *s.items[i].expr;
            // A Boolean key is grouped by its value (never set is false):
            // shown as grouped, it is the same expression as in GROUP BY.
            const Expr &u = unalias(e);
            const bool booleanKey = grouped && u.type == ValueType::Boolean && isKeyColumn(u);
            QString c = u.kind == Expr::Kind::Column && !booleanKey ? w.plain(e) : w.value(u);
            if (s.distinct && e.type == ValueType::Text)
                c += w.textCollation();   // DISTINCT orders by output position
            columns << c + QStringLiteral(" AS ") + quoteIdentifier(labels[i].toLower());
        }
        const bool live = s.from.size() == 1 && !grouped && !runsum && !s.distinct && !s.intoGiven;
        if (live)
            writeKeyed(w, columns);
        if (live) {
            out.baseTable = s.from[0].info->logicalName;
            if (opt.wantRecordIds) {
                out.recordIdColumn = int(columns.size());
                columns << referenceSql(s.from[0]) + QStringLiteral(".\"recordid\"");
            }
        }

        QStringList groupSql;
        writingKeys = true;
        for (const ExprPtr &g : s.groupBy)
            groupSql << w.value(*g);
        writingKeys = false;
        QString having = s.having ? w.predicate(*s.having) : QString();
        if (firstByRowNumber) {
            const QString first = QStringLiteral("MIN(%1) IS NOT NULL").arg(plainColumn(*firstByRowNumber));
            having = having.isEmpty() ? first : u'(' + having + QStringLiteral(") AND ") + first;
        }

        QString sql = QStringLiteral("SELECT ") + (s.distinct ? QStringLiteral("DISTINCT ") : QString())
            + columns.join(QStringLiteral(", "));
        if (wrapped)
            sql += QStringLiteral(" FROM (") + innerSelect() + QStringLiteral(") AS \"q\"");
        else
            sql += fromAndWhere();
        if (!groupSql.isEmpty())
            sql += QStringLiteral(" GROUP BY ") + groupSql.join(QStringLiteral(", "));
        if (!having.isEmpty())
            sql += QStringLiteral(" HAVING ") + having;
        if (!orderSql.isEmpty()) {
            out.orderByAt = sql.size();
            sql += QStringLiteral(" ORDER BY ") + orderSql.join(QStringLiteral(", "));
        }

        out.kind = StatementKind::Select;
        out.sql = sql;
        out.columnLabels = QStringList(labels.begin(), labels.end());
        for (size_t i = 0; i < s.items.size(); ++i)
            out.columnDefs.push_back(resultField(*s.items[i].expr, labels[i]));
        out.intoMemoryTable = s.into;
        return out;
    }

private:
    SelectStmt &s;
    const TranslateOptions &opt;
    const QString &src;
    Resolver resolver;
    TranslatedSql out;
    WriteContext ctx;
    std::vector<QString> labels;
    std::vector<ExprPtr> made;          // expressions the translation adds (natural order keys)
    std::vector<OrderKey> order;        // the output order, tie-breakers included
    bool grouped = false;
    bool runsum = false;
    bool wrapped = false;
    bool writingKeys = false;

    std::vector<const Expr *> readColumns;   // wrapped form: the inner query's columns
    const Expr *leadingKey = nullptr;        // the loose columns are all this key of the natural order
    bool leadingKeyDescending = false;
    bool leadingKeyNeverNull = false;        // the WHERE clause leaves no row where it is NULL
    const Expr *firstByRowNumber = nullptr;  // SQLite: the loose columns from the row of MIN(this row number)

    [[noreturn]] void fail(const QString &what, int offset) const { resolver.fail(what, offset); }

    void expandStars()
    {
        std::vector<SelectItem> items;
        for (SelectItem &item : s.items) {
            if (!item.star) {
                items.push_back(std::move(item));
                continue;
            }
            bool matched = false;
            for (size_t t = 0; t < s.from.size(); ++t) {
                const TableRef &ref = s.from[t];
                if (!item.starQualifier.isEmpty()
                    && ref.referenceName().compare(item.starQualifier, Qt::CaseInsensitive) != 0
                    && ref.name.compare(item.starQualifier, Qt::CaseInsensitive) != 0)
                    continue;
                matched = true;
                for (const FieldDef &f : ref.info->fields) {
                    SelectItem one;
                    one.expr = std::make_unique<Expr>(Expr::Kind::Column);
                    one.expr->text = f.name;
                    one.expr->qualifier = ref.referenceName();
                    one.expr->start = item.start;
                    one.expr->end = item.end;
                    one.start = item.start;
                    one.end = item.end;
                    items.push_back(std::move(one));
                }
            }
            if (!matched)
                fail(QStringLiteral("Unknown table or alias '%1'").arg(item.starQualifier), item.start);
        }
        s.items = std::move(items);
    }

    void makeLabels()
    {
        for (const SelectItem &item : s.items) {
            QString label = item.alias;
            if (label.isEmpty() && item.expr->kind == Expr::Kind::Column)
                label = item.expr->field ? item.expr->field->name : QStringLiteral("RecordID");
            if (label.isEmpty())
                label = src.mid(item.start, item.end - item.start).simplified();
            QString unique = label;
            for (int n = 1; std::any_of(labels.begin(), labels.end(),
                                        [&](const QString &l) { return l.compare(unique, Qt::CaseInsensitive) == 0; });
                 ++n)
                unique = label + u'_' + QString::number(n);
            labels.push_back(unique);
        }
        resolver.items = &s.items;
        resolver.labels = &labels;
    }

    void resolveClauses()
    {
        if (s.where)
            resolver.resolve(*s.where, Clause::Where);
        for (ExprPtr &g : s.groupBy)
            resolver.resolve(*g, Clause::GroupBy);
        if (s.having)
            resolver.resolve(*s.having, Clause::Having);
        for (OrderItem &o : s.orderBy) {
            Expr &e = *o.expr;
            if (e.kind == Expr::Kind::Number && !e.isDecimal) {
                const int n = e.text.toInt();
                if (n < 1 || n > int(s.items.size()))
                    fail(QStringLiteral("ORDER BY names output column %1, which does not exist").arg(e.text), e.start);
                e.kind = Expr::Kind::AliasRef;
                e.target = s.items[size_t(n - 1)].expr.get();
                e.targetItem = n - 1;
                e.type = e.target->type;
                continue;
            }
            resolver.resolve(e, Clause::OrderBy);
        }
    }

    void classify()
    {
        bool aggregate = false;
        for (const SelectItem &item : s.items) {
            aggregate = aggregate || containsAggregate(*item.expr, false);
            runsum = runsum || containsRunsum(*item.expr);
        }
        if (s.having)
            aggregate = aggregate || containsAggregate(*s.having, false);
        for (const OrderItem &o : s.orderBy)
            aggregate = aggregate || containsAggregate(*o.expr, false);
        if ((s.having && containsRunsum(*s.having)))
            fail(QStringLiteral("Runsum cannot be used in HAVING"), s.having->start);
        for (const OrderItem &o : s.orderBy)
            if (containsRunsum(*o.expr))
                fail(QStringLiteral("Runsum cannot be used in ORDER BY"), o.expr->start);
        grouped = aggregate || !s.groupBy.empty();
        if (s.having && !grouped)
            fail(QStringLiteral("HAVING needs GROUP BY or an aggregate"), s.having->start);
        if (s.distinct && runsum)
            raise(InvalidSql, QStringLiteral("Runsum cannot be used with DISTINCT"));
        if (!grouped)
            return;
        std::vector<const Expr *> loose;
        for (const SelectItem &item : s.items)
            looseColumns(*item.expr, loose);
        if (s.having)
            looseColumns(*s.having, loose);
        for (const OrderItem &o : s.orderBy)
            looseColumns(*o.expr, loose);
        if (!loose.empty())
            findLeadingKey(loose);
        wrapped = !loose.empty() && !leadingKey && !firstByRowNumber;
    }

    // The columns outside aggregates and outside the GROUP BY list.
    void looseColumns(const Expr &e, std::vector<const Expr *> &found) const
    {
        if (e.kind == Expr::Kind::Aggregate)
            return;
        if (e.kind == Expr::Kind::AliasRef) {
            looseColumns(*e.target, found);
            return;
        }
        if (e.kind == Expr::Kind::Column && !isKeyColumn(e))
            found.push_back(&e);
        for (const ExprPtr &a : e.args)
            looseColumns(*a, found);
    }

    // Sets leadingKey when every loose column is the first key of the natural
    // order that varies within a group (keys that are grouped on, or that
    // fold the letter case of a grouped column, are the same on every row of
    // a group). Its type must compare in MIN and MAX as in ORDER BY.
    void findLeadingKey(const std::vector<const Expr *> &loose)
    {
        std::vector<OrderKey> natural;
        for (size_t t = 0; t < s.from.size(); ++t)
            naturalOrder(t, natural);
        for (const OrderKey &k : natural) {
            const Expr &column = k.expr->kind == Expr::Kind::Function ? *k.expr->args[0] : *k.expr;
            if (isKeyColumn(column))
                continue;
            static const ValueType ordered[] = {ValueType::Integer, ValueType::Float, ValueType::Text,
                                                ValueType::Date,    ValueType::Time,  ValueType::DateTime};
            if (k.expr->kind == Expr::Kind::Column && !k.expr->field) {
                if (ctx.backend == BackendKind::Sqlite && s.from.size() == 1 && !runsum && !hasMinOrMax())
                    firstByRowNumber = k.expr;
                return;
            }
            if (k.expr->kind != Expr::Kind::Column
                || std::find(std::begin(ordered), std::end(ordered), k.expr->type) == std::end(ordered))
                return;
            if (std::all_of(loose.begin(), loose.end(), [&](const Expr *c) { return sameColumn(*c, *k.expr); })) {
                leadingKey = k.expr;
                leadingKeyDescending = k.descending;
                leadingKeyNeverNull = s.where && excludesNull(*s.where, *k.expr);
            }
            return;
        }
    }

    // SQLite takes bare columns from the row of a MIN or MAX only when the
    // query has exactly one.
    bool hasMinOrMax() const
    {
        std::function<bool(const Expr &)> found = [&](const Expr &e) {
            if (e.kind == Expr::Kind::Aggregate && (e.op == QLatin1String("MIN") || e.op == QLatin1String("MAX")))
                return true;
            if (e.kind == Expr::Kind::AliasRef)
                return found(*e.target);
            return std::any_of(e.args.begin(), e.args.end(), [&](const ExprPtr &a) { return found(*a); });
        };
        return std::any_of(s.items.begin(), s.items.end(), [&](const SelectItem &i) { return found(*i.expr); })
            || (s.having && found(*s.having))
            || std::any_of(s.orderBy.begin(), s.orderBy.end(), [&](const OrderItem &o) { return found(*o.expr); });
    }

    // True when no row with `column` NULL satisfies the condition: one of
    // its AND terms compares the column (a comparison with NULL holds for no row).
    static bool excludesNull(const Expr &condition, const Expr &column)
    {
        if (condition.kind == Expr::Kind::Binary && condition.op == QLatin1String("AND"))
            return excludesNull(*condition.args[0], column) || excludesNull(*condition.args[1], column);
        static const char *const comparisons[] = {"=", "<>", "<", ">", "<=", ">="};
        const bool comparison =
            condition.kind == Expr::Kind::Binary
            && std::any_of(std::begin(comparisons), std::end(comparisons),
                           [&](const char *op) { return condition.op == QLatin1String(op); });
        if (comparison) {
            // "x = Null" and "x <> Null" test for a missing value instead.
            const Expr &l = unalias(*condition.args[0]);
            const Expr &r = unalias(*condition.args[1]);
            if (l.kind == Expr::Kind::Null || r.kind == Expr::Kind::Null)
                return false;
            return sameColumn(l, column) || sameColumn(r, column);
        }
        if (condition.kind == Expr::Kind::Between || condition.kind == Expr::Kind::In)
            return sameColumn(unalias(*condition.args[0]), column);
        return false;
    }

    // The leading key's value on the group's first row in natural order.
    QString leadingKeyOfFirstRow() const
    {
        const QString column = plainColumn(*leadingKey);
        const QString compared =
            leadingKey->type == ValueType::Text ? column + SqlWriter(ctx).textCollation() : column;
        // NULL comes first going up (one NULL makes the first row's value
        // NULL) and last going down.
        if (leadingKeyDescending)
            return QStringLiteral("MAX(%1)").arg(compared);
        if (leadingKeyNeverNull)
            return QStringLiteral("MIN(%1)").arg(compared);
        return QStringLiteral("(CASE WHEN COUNT(*) = COUNT(%1) THEN MIN(%2) END)").arg(column, compared);
    }

    bool isKeyColumn(const Expr &c) const
    {
        for (const ExprPtr &g : s.groupBy)
            if (sameColumn(unalias(*g), c))
                return true;
        return false;
    }


    QString plainColumn(const Expr &c) const { return columnSql(c, s.from, true); }

    // The result with its order keys as columns (TranslatedSql::keyedSql).
    void writeKeyed(SqlWriter &w, QStringList columns)
    {
        columns << referenceSql(s.from[0]) + QStringLiteral(".\"recordid\" AS \"vrecordid\"");
        for (size_t i = 0; i < order.size(); ++i) {
            columns << w.orderValue(*order[i].expr) + QStringLiteral(" AS \"vkey$%1\"").arg(i);
            out.keyDescending.push_back(order[i].descending);
        }
        const QString select = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
        out.keyedSql = select + fromAndWhere();
        out.keyedSqlAllRows = select + fromAndWhere(false);
    }

    QString wrappedColumn(const Expr &c, bool inAggregate)
    {
        size_t i = 0;
        while (i < readColumns.size() && !sameColumn(*readColumns[i], c))
            ++i;
        if (i == readColumns.size())
            readColumns.push_back(&c);
        const QString inner = QStringLiteral("\"q\".\"c%1\"").arg(i);
        if (inAggregate || writingKeys || isKeyColumn(c))
            return inner;
        const bool pgBoolean = ctx.backend == BackendKind::Postgres && c.type == ValueType::Boolean;
        return QStringLiteral("%1(CASE WHEN \"q\".\"rn\" = 1 THEN %2 END)")
            .arg(pgBoolean ? QStringLiteral("BOOL_AND") : QStringLiteral("MIN"), inner);
    }

    // The order in which a table's rows are read when nothing else says: its
    // primary index (case-blind keys by their lower-case text, as the table's
    // index orders them), then insertion order.
    void naturalOrder(size_t t, std::vector<OrderKey> &keys)
    {
        const TableRef &ref = s.from[t];
        auto add = [&](const QString &name, bool descending, bool caseBlind) {
            auto c = std::make_unique<Expr>(Expr::Kind::Column);
            c->text = name;
            c->qualifier = ref.referenceName();
            resolver.resolve(*c, Clause::Where);
            if (caseBlind && c->type == ValueType::Text) {
                auto up = std::make_unique<Expr>(Expr::Kind::Function);
                up->op = QStringLiteral("LOWER");
                up->type = ValueType::Text;
                up->args.push_back(std::move(c));
                c = std::move(up);
            }
            keys.push_back(OrderKey{c.get(), descending});
            made.push_back(std::move(c));
        };
        if (const IndexDef *primary = ref.info->primaryIndex()) {
            for (const QString &name : primary->fields.split(u';', Qt::SkipEmptyParts)) {
                if (name.trimmed().compare(QLatin1String("RecordID"), Qt::CaseInsensitive) == 0)
                    break;   // the row number decides from here on
                if (!ref.info->field(name.trimmed()))
                    raise(InvalidSql, QStringLiteral("The primary index of '%1' names the unknown field '%2'")
                                          .arg(ref.info->logicalName, name.trimmed()));
                add(name.trimmed(), primary->descending, primary->caseInsensitive);
            }
        }
        add(QStringLiteral("RecordID"), false, false);
    }

    void buildOrder()
    {
        for (const OrderItem &o : s.orderBy)
            order.push_back(OrderKey{o.expr.get(), o.descending});
        if (s.distinct)
            return;
        if (grouped) {
            for (const ExprPtr &g : s.groupBy)
                order.push_back(OrderKey{g.get(), false});
            return;
        }
        for (size_t t = 0; t < s.from.size(); ++t)
            naturalOrder(t, order);
    }

    // A key that repeats an earlier one orders nothing more, and left in
    // ("ORDER BY ID, ID, RecordID" when the query orders by the primary
    // index's own field) it keeps SQLite from taking the order from the
    // index: the result would be sorted again. Only plain columns, and
    // functions of them, are compared (their text has no parameters).
    void dropRepeatedKeys(SqlWriter &w)
    {
        auto plain = [](const Expr &e) {
            if (e.kind == Expr::Kind::Column)
                return true;
            if (e.kind != Expr::Kind::Function || e.args.empty())
                return false;
            return std::all_of(e.args.begin(), e.args.end(), [](const ExprPtr &a) { return a->kind == Expr::Kind::Column; });
        };
        QSet<QString> seen;
        // The last key (the row number, which makes the order unique) stays last.
        const Expr *last = order.empty() ? nullptr : order.back().expr;
        std::erase_if(order, [&](const OrderKey &k) {
            if (!plain(*k.expr) || k.expr == last)
                return false;
            const QString text = w.orderValue(*k.expr);
            if (seen.contains(text))
                return true;
            seen.insert(text);
            return false;
        });
    }

    QStringList distinctOrder(SqlWriter &w)
    {
        // PostgreSQL orders a DISTINCT result only by output columns: name them by position.
        std::vector<int> used;
        QStringList keys;
        auto key = [&](int item, bool descending) {
            if (std::find(used.begin(), used.end(), item) != used.end())
                return;
            used.push_back(item);
            QString k = QString::number(item + 1);
            if (descending)
                k += QStringLiteral(" DESC");
            if (w.postgres())
                k += descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
            keys << k;
        };
        for (const OrderItem &o : s.orderBy) {
            int item = o.expr->kind == Expr::Kind::AliasRef ? o.expr->targetItem : -1;
            for (size_t i = 0; item < 0 && i < s.items.size(); ++i)
                if (sameColumn(*s.items[i].expr, *o.expr))
                    item = int(i);
            if (item < 0)
                fail(QStringLiteral("ORDER BY of a DISTINCT query must name an output column"), o.expr->start);
            key(item, o.descending);
        }
        for (size_t i = 0; i < s.items.size(); ++i)
            key(int(i), false);
        return keys;
    }

    QString fromAndWhere(bool withWhere = true)
    {
        QStringList tables;
        for (const TableRef &t : s.from) {
            QString one = quoteIdentifier(t.info->physicalName);
            if (!t.alias.isEmpty())
                one += QStringLiteral(" AS ") + quoteIdentifier(physicalName(t.alias));
            tables << one;
        }
        QString sql = QStringLiteral(" FROM ") + tables.join(QStringLiteral(", "));
        if (s.where) {
            WriteContext plain = ctx;
            plain.column = [this](const Expr &c, bool) { return plainColumn(c); };
            plain.runsumWindow.clear();
            SqlWriter w(plain);
            // Without it: a condition that always holds, so that its values are still bound.
            sql += withWhere ? QStringLiteral(" WHERE ") + w.predicate(*s.where) : QStringLiteral(" WHERE 1=1 OR (%1)").arg(w.predicate(*s.where));
        }
        return sql;
    }

    QString innerSelect()
    {
        WriteContext plain = ctx;
        plain.column = [this](const Expr &c, bool) { return plainColumn(c); };
        plain.runsumWindow.clear();
        SqlWriter w(plain);
        QStringList partition;
        for (const ExprPtr &g : s.groupBy)
            partition << w.value(*g);
        std::vector<OrderKey> natural;
        for (size_t t = 0; t < s.from.size(); ++t)
            naturalOrder(t, natural);
        QStringList naturalSql;
        for (const OrderKey &k : natural)
            naturalSql << w.orderKey(*k.expr, k.descending);
        QString window = QStringLiteral("(");
        if (!partition.isEmpty())
            window += QStringLiteral("PARTITION BY ") + partition.join(QStringLiteral(", ")) + u' ';
        window += QStringLiteral("ORDER BY ") + naturalSql.join(QStringLiteral(", ")) + u')';

        QStringList columns;
        for (size_t i = 0; i < readColumns.size(); ++i)
            columns << QStringLiteral("%1 AS \"c%2\"").arg(plainColumn(*readColumns[i]), QString::number(i));
        columns << QStringLiteral("ROW_NUMBER() OVER ") + window + QStringLiteral(" AS \"rn\"");
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + fromAndWhere();
    }
};

}

TranslatedSql translateSelect(SelectStmt &select, const TranslateOptions &options, const QString &source)
{
    return SelectTranslator(select, options, source).run();
}

}
