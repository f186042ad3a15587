#pragma once
#include "engine/KeysetSql.h"

#include <QString>
#include <QVariant>
#include <vector>

// How far a set of rows reaches without reading it all, for scroll bars over
// tables and results too large to count.
namespace engine {

class Connection;
class PageSource;

// The rows rowsSql ("SELECT 1 FROM ... WHERE ...") gives, counted up to
// exactUpTo + 1; beyond that, the span of the row numbers of the table
// (physical name): they are given in insertion order and never reused, so
// their span bounds the rows of the table and of any set drawn from it.
// Never below exactUpTo + 1 then. An index seek or two beyond the count.
qint64 estimatedRows(Connection &c, const QString &rowsSql, const QVariantList &params, const QString &table,
                     qint64 exactUpTo);

// The leading order keys of the set's first and last rows; false when empty.
bool leadingKeySpan(PageSource &set, QVariant *first, QVariant *last);

// Where the row `fraction` (clamped to 0..1) of the way from the set's first
// row to its last lies: at the first row, at the last, or at the first row at
// or after *key, a leading key placed between the keys of the two ends.
enum class FractionPlace { First, Last, AtKey };
FractionPlace placeOfFraction(PageSource &set, double fraction, QVariant *key);
// Rows at or after the leading key's value, with a plain bound on the column
// as well so that the back end seeks the index; NULLs, the smallest values,
// lie before a value placed between two keys.
QString atOrAfterLeadingKey(const std::vector<KeyColumn> &key, const QVariant &value, SqlParams &p);
// The estimated fraction of the way through the set of a row with this
// leading key (0.5 when it cannot be placed; 0 for an empty set).
double fractionOfKey(PageSource &set, const QVariant &leadingKey);

}
