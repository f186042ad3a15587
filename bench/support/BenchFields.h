#pragma once
// A field definition in one line, for the benchmarks' tables.
#include "engine/FieldDefs.h"

namespace bench {

inline engine::FieldDef field(const char *name, engine::FieldType type, int size = 0)
{
    engine::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    return f;
}

}
