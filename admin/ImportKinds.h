#pragma once
#include "engine/FieldDefs.h"
#include "widgets/CsvReader.h"

#include <QString>
#include <QStringList>
#include <vector>

// The ten kinds of data import: what the import window shows for each (bar,
// item, the tables it changes, the field summary, the field list and the
// note) and its staging table in "Memory", field by field in the column
// order of the import file and of the template.
namespace Import {

enum class Role {
    User,       // the file supplies it
    System,     // the import fills or overwrites it
    Derived,    // the import computes it when the file leaves it blank or 0
    Reserved,   // to be left blank
};

struct StagingField {
    const char *name;
    engine::FieldType type;
    int size;                  // String only
    const char *title;         // display label; empty: the name
    const char *listRow;       // "Field=Content" of the window's field list
    Role role;
    bool required;
    const char *defaultValue;  // empty: none

    QString label() const;     // the title, else the name
};

enum class Bar { System, Entities, Events };

struct KindInfo {
    int kind;                  // 1 to 10
    Bar bar;
    const char *item;          // "Import Currency Table"
    const char *stagingTable;  // "ImportCurrency"
    QStringList fileNames;     // with "%1" for the company's file prefix
    const char *total;
    const char *system;
    const char *user;
    const char *maximum;
    QStringList note;          // lines
    const char *primaryIndexField;  // kinds 1 and 5; else empty
    std::vector<StagingField> fields;
};

inline constexpr int KindCount = 10;

// Kind 1 to 10; raises std::out_of_range for any other.
const KindInfo &kindInfo(int kind);

// The window caption for a kind: the base caption, " - " and the item's
// caption from its eighth character, at most 25 characters.
QString kindCaption(const QString &baseCaption, int kind);
// What "Destination Table:" shows: each file name after the directory and a
// "/", joined as they are; a directory that begins with "*" is shown
// instead.
QString destinationText(int kind, const QString &directory, const QString &fileStub);

// The staging table's definition: fields in order, the required flag, default values and the primary index of
// kinds 1 and 5.
engine::TableDef stagingDefinition(int kind);

// The columns the CSV reader converts the file's values to, by position.
std::vector<csv::Column> csvColumns(int kind);

// The fixed text settings of the import: comma, double quotes, the first data
// row 2, day/month/four-digit year, "." decimals, "," thousands, "£",
// "True"/"False".
csv::Settings csvSettings();

}
