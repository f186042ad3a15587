/*
 * Relates the current row to a place between 0 and 1 along the dataset's order, as a scroll bar
 * needs, and estimates the number of rows. Places are worked out from the leading key field, so no
 * rows have to be counted to move.
 */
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
    QVariant target;
    const FractionPlace place = placeOfFraction(*this, fraction, &target);
    std::vector<Row> rows;
    if (place == FractionPlace::AtKey) {
        // Both conditions share p: the base condition adds its parameters first and the key's
        // follow, so the numbering matches the combined text.
        SqlParams p;
        const QString base = baseCondition(p);
        const QString from = base + QStringLiteral(" AND ") + atOrAfterLeadingKey(m_key, target, p);
        rows = fetch(from, p, false, 1);
    }
    if (place == FractionPlace::First) {
        first();
        return;
    }
    // Reached for a place past the keys, and also when no row lies at or after the target key.
    if (rows.empty()) {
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
    // An empty dataset is tested before eof() and so gives 0, not 1.
    if (bof() || isEmpty())
        return 0.0;
    if (eof())
        return 1.0;
    // Rows that share the leading key value give the same fraction.
    return fractionOfKey(*this, m_cursor.current().keys.value(0));
}

}
