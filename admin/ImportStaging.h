#pragma once
#include "widgets/CsvReader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace engine {
class Database;
class Table;
}

// The staging table of an import kind in the in-memory database: built
// empty, filled from a CSV file, written out as a CSV template.
namespace Import {

// Deletes a table of the kind's staging name in `memory` and creates it
// empty from the kind's definition.
void rebuildStaging(engine::Database &memory, int kind);

// The outcome of loading a file: the rows appended (each with its row in the
// file), or, when a row did not convert or broke the staging table (a key
// given twice, a required value missing), nothing appended and the message
// naming the row.
struct LoadResult {
    bool ok = false;
    bool cancelled = false;
    QString message;
    int rows = 0;
    std::vector<int> fileRows;
};

// Rows read so far; returning false cancels the load.
using LoadProgress = std::function<bool(int rows)>;

// Appends the rows of a CSV file, its columns paired with the staging fields
// by position, to the open staging table of `kind`, all or nothing.
LoadResult loadStaging(int kind, const QString &path, engine::Table &staging, const LoadProgress &progress = {});

// The template of a kind: a title line of the fields' labels, then the
// staging table's rows, or a sample row when it holds none (text: a run of
// X as long as the field; floating point and money 9.99; small integer 9;
// integer 999; Boolean True; date 01/01/2006; time and memo empty). Values
// are separated by ",", texts in double quotes, lines end in CR LF; the
// bytes are Windows-1252. The staging table is not changed.
QByteArray templateBytes(int kind, engine::Table &staging);

// Writes the bytes to the file and reads them back; false with the reason
// when the file was not written whole.
bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *why);

}
