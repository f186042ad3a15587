#include "engine/KeysetSql.h"
#include "engine/Connection.h"
#include "engine/Dialect.h"

#include <algorithm>

namespace engine {

namespace {
bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

QString valueExpr(const KeyColumn &c, const QVariant &v, bool raw, SqlParams &p)
{
    const QString mark = p.add(v);
    return raw && c.caseInsensitive ? c.foldedValue.arg(mark) : mark;
}

QString equal(const KeyColumn &c, const QVariant &v, bool raw, SqlParams &p)
{
    if (isNull(v))
        return c.expr + QStringLiteral(" IS NULL");
    return QStringLiteral("%1 = %2").arg(c.expr, valueExpr(c, v, raw, p));
}

// Strictly later (after = true) or earlier in the column's own order; empty
// when no value can be.
QString strict(const KeyColumn &c, const QVariant &v, bool after, bool raw, SqlParams &p)
{
    const bool greater = after != c.descending;   // towards larger values
    if (isNull(v))
        return greater ? c.expr + QStringLiteral(" IS NOT NULL") : QString();
    const QString value = valueExpr(c, v, raw, p);
    if (greater)
        return QStringLiteral("%1 > %2").arg(c.expr, value);
    if (!c.nullable)
        return QStringLiteral("%1 < %2").arg(c.expr, value);
    return QStringLiteral("(%1 < %2 OR %1 IS NULL)").arg(c.expr, value);
}
}

QString keyCondition(const std::vector<KeyColumn> &key, int count, const QVariantList &values, KeyCompare how,
                     bool raw, SqlParams &p)
{
    if (count <= 0)
        return QStringLiteral("1=1");
    if (how == KeyCompare::Equal) {
        QStringList terms;
        for (int i = 0; i < count; ++i)
            terms << equal(key[size_t(i)], values.value(i), raw, p);
        return terms.join(QStringLiteral(" AND "));
    }
    const bool after = how == KeyCompare::After || how == KeyCompare::AtOrAfter;
    const bool orEqual = how == KeyCompare::AtOrAfter || how == KeyCompare::AtOrBefore;
    // Alternatives joined by OR are served by no index on either back end: a
    // plain bound on the first column lets both seek there (for one column
    // the bound is the whole condition). NULLs, which come first, are left to
    // the alternatives.
    const KeyColumn &k0 = key.front();
    const QVariant &v0 = values.value(0);
    const bool towardsLarger = after != k0.descending;
    QString bound;
    if (!isNull(v0) && (towardsLarger || !k0.nullable)) {
        const bool strictly = count == 1 && !orEqual;
        const QString op = towardsLarger ? (strictly ? QStringLiteral(">") : QStringLiteral(">="))
                                         : (strictly ? QStringLiteral("<") : QStringLiteral("<="));
        bound = QStringLiteral("%1 %2 %3").arg(k0.expr, op, valueExpr(k0, v0, raw, p));
        if (count == 1)
            return bound;
    }
    QStringList alternatives;
    QStringList prefix;
    for (int i = 0; i < count; ++i) {
        const QString s = strict(key[size_t(i)], values.value(i), after, raw, p);
        if (!s.isEmpty()) {
            QStringList terms = prefix;
            terms << s;
            alternatives << (terms.size() == 1 ? terms.first() : u'(' + terms.join(QStringLiteral(" AND ")) + u')');
        }
        prefix << equal(key[size_t(i)], values.value(i), raw, p);
    }
    if (orEqual)
        alternatives << (prefix.size() == 1 ? prefix.first() : u'(' + prefix.join(QStringLiteral(" AND ")) + u')');
    if (alternatives.isEmpty())
        return QStringLiteral("1=0");
    const QString either =
        alternatives.size() == 1 ? alternatives.first() : u'(' + alternatives.join(QStringLiteral(" OR ")) + u')';
    return bound.isEmpty() ? either : QStringLiteral("(%1 AND %2)").arg(bound, either);
}

QString matchCondition(const QString &col, bool text, const QVariant &v, bool caseInsensitive, bool partialKey,
                       BackendKind kind, SqlParams &p)
{
    if (isNull(v))
        return col + QStringLiteral(" IS NULL");
    if (!text || (!caseInsensitive && !partialKey))
        return col + QStringLiteral(" = ") + p.add(v);
    const QString value = QStringLiteral("CAST(%1 AS TEXT)").arg(p.add(v));
    QString left = partialKey ? QStringLiteral("substr(%1, 1, length(%2))").arg(col, value) : col;
    QString right = value;
    if (caseInsensitive) {
        left = dialect::foldCase(left, kind);
        right = dialect::foldCase(right, kind);
    }
    return left + QStringLiteral(" = ") + right;
}

QString prefixRange(const QString &column, bool folded, const QString &prefix, bool caseInsensitive, SqlParams &p)
{
    if (prefix.isEmpty())
        return {};
    for (const QChar ch : prefix)
        if (ch.unicode() >= 0x7f)
            return {};
    // Texts starting with a prefix lie from it up to (not including) the
    // prefix with its last character raised by one. Without case, every
    // spelling of an ASCII prefix lies between its capitals and its small
    // letters.
    QString low = prefix;
    QString high = prefix;
    if (folded) {
        low = high = prefix.toLower();
    } else if (caseInsensitive) {
        // The folding makes small "i" and "k" of two signs beyond ASCII (the
        // dotted capital I, the Kelvin sign), which lie outside the range.
        for (const QChar ch : prefix)
            if (ch.toLower() == u'i' || ch.toLower() == u'k')
                return {};
        low = prefix.toUpper();
        high = prefix.toLower();
    }
    high.back() = QChar(high.back().unicode() + 1);
    return QStringLiteral("%1 >= %2 AND %1 < %3").arg(column, p.add(low), p.add(high));
}

std::vector<Row> rowsBeside(const std::vector<KeyColumn> &key, const QVariantList &keys, bool after, int n,
                            const QString &base, const SqlParams &baseParams, const KeyedFetch &fetch)
{
    const KeyColumn &k0 = key.front();
    const bool towardsLarger = after != k0.descending;
    const KeyCompare how = after ? KeyCompare::After : KeyCompare::Before;
    std::vector<Row> rows;
    SqlParams p = baseParams;
    if (isNull(keys.value(0)) || towardsLarger || !k0.nullable) {
        const QString beside = keyCondition(key, int(key.size()), keys, how, false, p);
        rows = fetch(base + QStringLiteral(" AND ") + beside, p, !after, n);
    } else {
        std::vector<KeyColumn> notNull = key;
        notNull.front().nullable = false;
        const QString beside = keyCondition(notNull, int(key.size()), keys, how, false, p);
        rows = fetch(base + QStringLiteral(" AND ") + beside, p, !after, n);
        if (int(rows.size()) < n) {
            std::vector<Row> nulls = fetch(base + QStringLiteral(" AND ") + k0.expr + QStringLiteral(" IS NULL"), baseParams,
                                           !after, n - int(rows.size()));
            for (Row &r : nulls)
                rows.push_back(std::move(r));
        }
    }
    if (!after)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

QString keyOrder(const std::vector<KeyColumn> &key, bool reverse, BackendKind kind)
{
    // The row number alone is ordered by its primary key, which PostgreSQL
    // keeps ascending with NULLs last; it holds no NULL, so the plain
    // direction is the same order and the key serves it both ways. (In
    // composite indexes recordid is built with the other columns' terms.)
    if (key.size() == 1 && !key.front().nullable && key.front().expr == QLatin1String("\"recordid\""))
        return key.front().expr + (key.front().descending != reverse ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    QStringList terms;
    for (const KeyColumn &c : key)
        terms << dialect::orderTerm(c.expr, c.descending != reverse, kind);
    return terms.join(QStringLiteral(", "));
}

}
