/*
 * Lookups scan the table's own vectors and return the first match as a pointer into them, valid
 * only until the vector changes; an index without a name is never found by name.
 */
#include "engine/Catalog.h"

namespace engine {

const FieldDef *TableInfo::field(const QString &name) const
{
    for (const FieldDef &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const IndexDef *TableInfo::primaryIndex() const
{
    for (const IndexDef &i : indexes)
        if (i.primary)
            return &i;
    return nullptr;
}

const IndexDef *TableInfo::index(const QString &name) const
{
    for (const IndexDef &i : indexes)
        if (!i.name.isEmpty() && i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

}
