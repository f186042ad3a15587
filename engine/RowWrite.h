#pragma once
#include "engine/FieldDefs.h"

#include <QString>
#include <QVariant>
#include <vector>

// What every writer of a row shares (a dataset's post, RowAppender): the
// value a column is written with, and the statement that writes it.
namespace engine {

struct StoredTable;

// A field's typed value as its column keeps it: a text cut to the field's
// size and put in upper case where the field says so, an empty text NULL;
// a memo of no bytes NULL.
QVariant writtenValue(const FieldDef &def, QVariant v);

// The INSERT, or the UPDATE (by "recordid" = $1), naming these columns of t
// in this order; made once per definition for columns named in table order.
QString writeStatement(const StoredTable &t, const std::vector<int> &columns, bool insert);

}
