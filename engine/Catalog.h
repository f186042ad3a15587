#pragma once
#include "engine/FieldDefs.h"

#include <functional>

// What the engine knows of one table, as its catalog stores it.
//
// Naming rule, the same on every back end: the physical name of a table or
// column is its logical name in lower case (SQL identifiers are always quoted,
// so blanks, '/', '.' and '-' are kept). Every table has a hidden column
// "recordid" (64-bit integer primary key: the row number in insertion order,
// unique, never shown as a field, usable in index definitions as RecordID).
namespace engine {

struct TableInfo {
    QString logicalName;              // as created ("CRMData1EV")
    QString physicalName;             // logicalName.toLower()
    std::vector<FieldDef> fields;     // in table order, logical names
    std::vector<IndexDef> indexes;    // primary first when there is one
    QString description;
    int userVersion = 0;
    qint64 lastAutoInc = 0;

    const FieldDef *field(const QString &name) const;   // case-blind; nullptr when absent
    const IndexDef *primaryIndex() const;               // nullptr when none
    const IndexDef *index(const QString &name) const;   // case-blind by index name
};

inline QString physicalName(const QString &logical) { return logical.toLower(); }
inline QString quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
// Quoted physical name of a logical table or column name.
inline QString sqlName(const QString &logical) { return quoteIdentifier(physicalName(logical)); }

// Finds a table of the database a statement runs on, by logical name without
// regard to case; nullptr when there is no such table.
using TableLookup = std::function<const TableInfo *(const QString &name)>;

}
