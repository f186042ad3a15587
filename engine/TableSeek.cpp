#include "engine/Table.h"

#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/KeyInterpolation.h"

#include <algorithm>
#include <cmath>

namespace engine {

qint64 Table::estimatedRecordCount(qint64 exactUpTo)
{
    checkActive();
    exactUpTo = std::max<qint64>(0, exactUpTo);
    Connection &c = openDatabase()->connection();
    const QString table = quoteIdentifier(m_table.info.physicalName);
    SqlParams p;
    const QString base = baseCondition(p);
    qint64 capped = 0;
    {
        auto rs = c.select(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT %3) AS capped")
                               .arg(table, base)
                               .arg(exactUpTo + 1),
                           p.values);
        capped = rs->next() ? rs->value(0).toLongLong() : 0;
    }
    if (capped <= exactUpTo)
        return capped;
    // Row numbers are given in insertion order and never reused: their span
    // bounds the rows of the table (an index seek at each end).
    qint64 span = 0;
    {
        // One aggregate per query: SQLite seeks an index for a lone MIN or
        // MAX, and scans the table for the two together.
        auto rs = c.select(QStringLiteral("SELECT (SELECT MIN(\"recordid\") FROM %1), (SELECT MAX(\"recordid\") FROM %1)")
                               .arg(table),
                           {});
        if (rs->next())
            span = rs->value(1).toLongLong() - rs->value(0).toLongLong() + 1;
    }
    return std::max(span, exactUpTo + 1);
}

bool Table::keySpan(QVariant *first, QVariant *last)
{
    std::vector<Row> lo = firstRows(1);
    std::vector<Row> hi = lastRows(1);
    if (lo.empty() || hi.empty())
        return false;
    *first = lo.front().keys.value(0);
    *last = hi.front().keys.value(0);
    return true;
}

void Table::moveToFraction(double fraction)
{
    checkBrowseMode();
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    QVariant from, to;
    if (fraction <= 0.0 || !keySpan(&from, &to)) {
        first();
        return;
    }
    if (fraction >= 1.0) {
        last();
        return;
    }
    const QVariant target = keyAtFraction(from, to, fraction);
    std::vector<Row> rows;
    if (target.isValid()) {
        SqlParams p;
        const QString base = baseCondition(p);
        const QString key = keyCondition(m_key, 1, {target}, KeyCompare::AtOrAfter, false, p);
        // A plain bound on the column as well, so that the back end seeks the
        // index (as the paging cursor does); NULLs, the smallest values, lie
        // before a value placed between two keys.
        const KeyColumn &k0 = m_key.front();
        const QString bound = QStringLiteral("%1 %2 %3").arg(k0.expr, k0.descending ? QStringLiteral("<=") : QStringLiteral(">="),
                                                             p.add(target));
        rows = fetch(base + QStringLiteral(" AND ") + bound + QStringLiteral(" AND ") + key, p, false, 1);
    }
    if (rows.empty()) {
        // A key that cannot be placed (NULL or BLOB at an end): the first row.
        if (!target.isValid()) {
            first();
            return;
        }
        last();
        return;
    }
    m_cursor.setCurrent(std::move(rows.front()));
    setPosition(false, false);
    loadCurrent();
    if (afterScroll)
        afterScroll(*this);
}

double Table::currentFraction()
{
    checkActive();
    if (bof() || isEmpty())
        return 0.0;
    if (eof())
        return 1.0;
    QVariant from, to;
    if (!keySpan(&from, &to))
        return 0.0;
    const double f = keyFraction(from, to, m_cursor.current().keys.value(0));
    return f < 0 ? 0.5 : f;
}

}
