#pragma once
#include <QString>
#include <QVariant>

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

}
