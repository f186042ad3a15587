#include "engine/Table.h"

#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/KeyInterpolation.h"
#include "engine/RowEstimate.h"

#include <algorithm>
#include <cmath>

namespace engine {

qint64 Table::estimatedRecordCount(qint64 exactUpTo)
{
    checkActive();
    SqlParams p;
    const QString base = baseCondition(p);
    return estimatedRows(openDatabase()->connection(),
                         QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quoteIdentifier(m_table.info.physicalName), base), p.values,
                         m_table.info.physicalName, exactUpTo);
}

void Table::moveToFraction(double fraction)
{
    checkBrowseMode();
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    QVariant from, to;
    if (fraction <= 0.0 || !leadingKeySpan(*this, &from, &to)) {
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
    if (!leadingKeySpan(*this, &from, &to))
        return 0.0;
    const double f = keyFraction(from, to, m_cursor.current().keys.value(0));
    return f < 0 ? 0.5 : f;
}

}
