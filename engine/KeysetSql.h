#pragma once
#include "engine/RowCursor.h"

#include <QStringList>
#include <QVariantList>
#include <functional>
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

// What locate() asks of one column: equal to the value (NULL: IS NULL); for a
// text column, when asked, case-blind (the engine's folding) and/or starting
// with the value.
QString matchCondition(const QString &column, bool text, const QVariant &value, bool caseInsensitive, bool partialKey,
                       BackendKind kind, SqlParams &params);

// For a search of texts starting with `prefix`: a range of `column` (a text
// column compared by character codes; `folded`: the engine's folded case of
// one) that holds every text the search can find, so that an index on the
// column is sought to the prefix rather than read from its start. Empty when
// no such range is known (an empty prefix, or one beyond plain ASCII).
QString prefixRange(const QString &column, bool folded, const QString &prefix, bool caseInsensitive, SqlParams &params);

// Reads up to `limit` rows meeting `condition` in the key's order (reverse:
// the other way), the condition's values in `params`.
using KeyedFetch = std::function<std::vector<Row>(const QString &condition, const SqlParams &params, bool reverse, int limit)>;

// The n rows just after (or before, in set order) the row whose key values
// are `keys`, among the rows meeting `base` (its values in baseParams). Each
// read starts with an index seek on the first key column; NULLs there, which
// come first, are read apart when the walk runs towards them.
std::vector<Row> rowsBeside(const std::vector<KeyColumn> &key, const QVariantList &keys, bool after, int n,
                            const QString &base, const SqlParams &baseParams, const KeyedFetch &fetch);

// ORDER BY terms of the key, or of its reverse.
QString keyOrder(const std::vector<KeyColumn> &key, bool reverse, BackendKind kind);

}
