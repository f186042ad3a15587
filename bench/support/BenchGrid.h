#pragma once
// A grid's benchmark: a numbered table of a given size, and whether the rows
// a shown grid's viewport holds have been read.
#include "bench/support/BenchFields.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "widgets/DbGrid.h"

namespace bench {

inline QString numberedTable(int rows) { return QStringLiteral("Rows%1").arg(rows); }

// numberedTable(rows): ID 1..rows (primary), Name "Customer 0000001"...,
// Amount; written by one statement.
inline void fillNumbered(engine::Database &db, int rows)
{
    engine::Table t(db, numberedTable(rows));
    t.definition().fields = {field("ID", engine::FieldType::Integer), field("Name", engine::FieldType::String, 40),
                             field("Amount", engine::FieldType::Float)};
    engine::IndexDef primary;
    primary.primary = true;
    primary.unique = true;
    primary.fields = QStringLiteral("ID");
    t.definition().indexes = {primary};
    t.createTable();
    const bool pg = db.connection().kind() == engine::BackendKind::Postgres;
    const QString padded = pg ? QStringLiteral("lpad(i::text, 7, '0')") : QStringLiteral("printf('%07d', i)");
    db.connection().exec(
        QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                       "INSERT INTO \"%2\" (\"id\", \"name\", \"amount\") SELECT i, 'Customer ' || %3, i * 0.25 FROM s")
            .arg(rows)
            .arg(numberedTable(rows).toLower(), padded));
}

// The viewport's rows are read (once the event loop has run).
inline bool viewportLoaded(const DbGrid &grid)
{
    const DbGridModel &m = *grid.gridModel();
    const int first = grid.recordRowAt(0);
    int last = grid.recordRowAt(grid.viewport()->height() - 1);
    if (last < 0)   // the rows end above the viewport's bottom
        last = grid.windowed() ? grid.rowWindow()->first() + grid.rowWindow()->rowCount() - 1 : m.rowCount() - 1;
    for (int r = first; r >= 0 && r <= last; ++r)
        if (!m.isRowLoaded(r))
            return false;
    return first >= 0;
}

}
