/*
 * Sizes a set of rows, and converts between a fraction of the way through it and a leading key,
 * without walking the set. The size comes from a capped count and, beyond the cap, from the
 * table's lowest and highest row numbers. For places, leadingKeySpan reads the two end rows,
 * placeOfFraction puts a key between them and fractionOfKey goes the other way. Nothing is kept
 * between calls, so the ends are read anew each time.
 */
#include "engine/RowEstimate.h"

#include "engine/Connection.h"
#include "engine/KeyInterpolation.h"
#include "engine/RowCursor.h"
#include "engine/Catalog.h"

#include <algorithm>
#include <cmath>

namespace engine {

qint64 estimatedRows(Connection &c, const QString &rowsSql, const QVariantList &params, const QString &table,
                     qint64 exactUpTo)
{
    exactUpTo = std::max<qint64>(0, exactUpTo);
    qint64 capped = 0;
    {
        // The inner LIMIT stops the count one past the cap: with exactUpTo 1000, a count of 1001
        // only says that there are more.
        auto rs = c.select(QStringLiteral("SELECT COUNT(*) FROM (%1 LIMIT %2) AS \"vcapped\"").arg(rowsSql).arg(exactUpTo + 1), params);
        capped = rs->next() ? rs->value(0).toLongLong() : 0;
    }
    if (capped <= exactUpTo)
        return capped;
    qint64 span = 0;
    {
        // One aggregate per query: SQLite seeks an index for a lone MIN or
        // MAX, and scans the table for the two together.
        auto rs = c.select(QStringLiteral("SELECT (SELECT MIN(\"recordid\") FROM %1), (SELECT MAX(\"recordid\") FROM %1)")
                               .arg(quoteIdentifier(table)),
                           {});
        // Both ends count, hence the + 1: row numbers 5 to 104 span 100 rows, even if some between
        // them are gone.
        if (rs->next())
            span = rs->value(1).toLongLong() - rs->value(0).toLongLong() + 1;
    }
    return std::max(span, exactUpTo + 1);
}

bool leadingKeySpan(PageSource &set, QVariant *first, QVariant *last)
{
    std::vector<Row> lo = set.firstRows(1);
    std::vector<Row> hi = set.lastRows(1);
    if (lo.empty() || hi.empty())
        return false;
    *first = lo.front().keys.value(0);
    *last = hi.front().keys.value(0);
    return true;
}

FractionPlace placeOfFraction(PageSource &set, double fraction, QVariant *key)
{
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    QVariant from, to;
    if (fraction <= 0.0 || !leadingKeySpan(set, &from, &to))
        return FractionPlace::First;
    if (fraction >= 1.0)
        return FractionPlace::Last;
    *key = keyAtFraction(from, to, fraction);
    // A key that cannot be placed (NULL or BLOB at an end): the first row.
    return key->isValid() ? FractionPlace::AtKey : FractionPlace::First;
}

QString atOrAfterLeadingKey(const std::vector<KeyColumn> &key, const QVariant &value, SqlParams &p)
{
    const KeyColumn &k0 = key.front();
    // In a descending order later rows have smaller values, so at or after 50 means <= 50 there.
    const QString bound = QStringLiteral("%1 %2 %3").arg(k0.expr, k0.descending ? QStringLiteral("<=") : QStringLiteral(">="), p.add(value));
    return bound + QStringLiteral(" AND ") + keyCondition(key, 1, {value}, KeyCompare::AtOrAfter, false, p);
}

double fractionOfKey(PageSource &set, const QVariant &leadingKey)
{
    QVariant from, to;
    if (!leadingKeySpan(set, &from, &to))
        return 0.0;
    const double f = keyFraction(from, to, leadingKey);
    // A negative result from keyFraction means that the key could not be placed, and halfway
    // stands in for it.
    return f < 0 ? 0.5 : f;
}

}
