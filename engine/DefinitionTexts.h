#pragma once
#include "engine/FieldDefs.h"
#include "engine/KeysetSql.h"

#include <QHash>
#include <vector>

// Statement texts made from one table definition. Every copy of a definition
// that a database hands out shares them, so that opening a table again, or
// writing a row like the last one, does not build its SQL anew. A definition
// read again gets texts of its own: they never outlive the structure they
// were made from.
namespace engine {

// Where a key column's value comes from: a data field (field >= 0), an extra
// result column (column >= 0), else recordid. The column's type converts
// values read from an extra column.
struct KeySource {
    int field = -1;
    int column = -1;
    FieldType type = FieldType::String;
};

// A dataset's order over the table: its key columns and the fixed parts of
// every page and search statement.
struct OrderPlan {
    std::vector<KeyColumn> key;
    std::vector<KeySource> keySource;
    int indexColumns = 0;   // key columns that come from the index (before recordid)
    QString selectList;
    QString quotedName;
    QString orderUp;
    QString orderDown;
};

struct DefinitionTexts {
    QHash<QString, OrderPlan> orders;   // by order and the fields shown
    QHash<quint64, QString> inserts;    // by the columns named (bit i: column i)
    QHash<quint64, QString> updates;    // by the columns set
    QHash<QString, int> fieldsAsked;    // names asked for before, as written: their column
};

// The bit of a column in the masks above; tables of more columns are not kept.
constexpr int maskedColumns = 64;

}
