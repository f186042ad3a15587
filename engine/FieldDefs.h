#pragma once
#include <QString>
#include <QVariant>
#include <vector>

namespace engine {

enum class FieldType {
    String,    // text of at most `size` characters
    Smallint,  // 16-bit integer
    Integer,   // 32-bit integer
    AutoInc,   // 32-bit integer assigned on insert, never reused
    Boolean,
    Float,     // double
    Currency,  // exact amount: a 64-bit count of ten-thousandths (engine/Currency.h)
    Date,
    Time,
    DateTime,
    Memo,      // text of any length
    Blob,      // bytes of any length
};

struct FieldDef {
    QString name;                 // matched without regard to case; may hold blanks, '/', '.', '-'
    FieldType type = FieldType::String;
    int size = 0;                 // characters, String only
    bool required = false;
    bool upperCase = false;       // texts stored upper case
    QVariant defaultValue;        // applied to new records; invalid = none
    QString description;
};

struct IndexDef {
    QString name;                 // empty for the primary index
    QString fields;               // one or more field names joined by ';' ("Date;Transaction")
    bool primary = false;         // the one unnamed primary index (always unique)
    bool unique = false;
    bool caseInsensitive = false;
    bool descending = false;
    QString compression;          // accepted and ignored
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    QString description;
    int userVersion = 0;
    qint64 lastAutoInc = 0;       // the next AutoInc value is lastAutoInc + 1
    QString locale;               // accepted and ignored
    int indexPageSize = 0;        // accepted and ignored
    int blobBlockSize = 0;        // accepted and ignored
};

}
