#pragma once
#include "core/CompanySchema.h"

#include <initializer_list>

// Shorthand for writing the company tables as data (CompanySchema*.cpp only).
namespace CompanySchema::build {

using engine::FieldType;

// One field as the table listings give it: name, type, and size for texts.
struct Field {
    const char *name;
    FieldType type;
    int size = 0;
    bool required = false;
    bool upperCase = false;
};

inline void add(engine::TableDef &table, std::initializer_list<Field> fields)
{
    for (const Field &f : fields) {
        engine::FieldDef def;
        def.name = QString::fromLatin1(f.name);
        def.type = f.type;
        def.size = f.size;
        def.required = f.required;
        def.upperCase = f.upperCase;
        table.fields.push_back(def);
    }
}

inline void add(engine::TableDef &table, const QString &name, FieldType type, int size = 0)
{
    engine::FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    table.fields.push_back(def);
}

// prefix + first .. prefix + last, all of one type ("UserField0" .. "UserField9").
inline void addNumbered(engine::TableDef &table, const char *prefix, int first, int last, FieldType type,
                        int size = 0)
{
    for (int n = first; n <= last; ++n)
        add(table, QString::fromLatin1(prefix) + QString::number(n), type, size);
}

enum Compression { NoCompression, FullCompression };

inline engine::IndexDef primaryIndex(const char *fields, bool caseInsensitive = false,
                                     Compression compression = NoCompression)
{
    engine::IndexDef index;
    index.fields = QString::fromLatin1(fields);
    index.primary = true;
    index.unique = true;
    index.caseInsensitive = caseInsensitive;
    index.compression = compression == FullCompression ? QStringLiteral("Full") : QStringLiteral("None");
    return index;
}

inline engine::IndexDef secondaryIndex(const char *name, const char *fields, bool caseInsensitive = false,
                                       Compression compression = NoCompression)
{
    engine::IndexDef index;
    index.name = QString::fromLatin1(name);
    index.fields = QString::fromLatin1(fields);
    index.caseInsensitive = caseInsensitive;
    index.compression = compression == FullCompression ? QStringLiteral("Full") : QStringLiteral("None");
    return index;
}

// A table with the properties every company table gets: primary index on the
// row number, user version 1, default locale, 4096-byte index pages and
// 512-byte large-object blocks. Callers change what a table says otherwise.
inline engine::TableDef table(const QString &name)
{
    engine::TableDef def;
    def.name = name;
    def.indexes.push_back(primaryIndex("RecordID"));
    def.userVersion = 1;
    def.indexPageSize = 4096;
    def.blobBlockSize = 512;
    return def;
}

inline void setPrimary(engine::TableDef &table, const engine::IndexDef &index)
{
    table.indexes.front() = index;
}

using Values = std::initializer_list<std::pair<const char *, QVariant>>;

inline SeedRow seedRow(const engine::TableDef &table, Values values)
{
    SeedRow row;
    row.table = table.name;
    for (const auto &[field, value] : values)
        row.values.emplace_back(QString::fromLatin1(field), value);
    return row;
}

}
