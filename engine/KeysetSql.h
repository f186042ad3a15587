#pragma once
#include <QStringList>
#include <QVariantList>
#include <vector>

// SQL conditions over an ordered key (index fields, then recordid), the way
// the paging cursor, ranges and key searches compare rows. NULL is the
// smallest value of every column; a descending column reverses its order.
namespace engine {

enum class BackendKind;

struct KeyColumn {
    QString expr;              // the quoted column, its folded case or "recordid"
    bool descending = false;
    bool caseInsensitive = false;   // expr is the folded case: caller values are folded too
    QString foldedValue;            // how a caller's value %1 is folded (caseInsensitive only)
    bool nullable = true;
};

// Collects bound values and hands out their $n placeholders.
struct SqlParams {
    QVariantList values;
    QString add(const QVariant &v)
    {
        values << v;
        return QStringLiteral("$%1").arg(values.size());
    }
};

enum class KeyCompare { Before, AtOrBefore, Equal, AtOrAfter, After };

// Rows whose first `count` key columns compare to `values` as asked, in the
// key's order. rawValues: the values come from a caller (lowered in SQL for
// case-insensitive columns); else they were read from the key expressions.
// Returns "1=1" / "1=0" for conditions that hold always / never.
QString keyCondition(const std::vector<KeyColumn> &key, int count, const QVariantList &values, KeyCompare how,
                     bool rawValues, SqlParams &params);

// ORDER BY terms of the key, or of its reverse.
QString keyOrder(const std::vector<KeyColumn> &key, bool reverse, BackendKind kind);

}
