// The data-aware grid over a folder database (SQLite):
//   BM_OpenGrid/N   open an N-row table under a shown 400 x 300 grid and read
//                   the rows its viewport shows (N = 1,000 and 100,000)
//   BM_ScrollToEnd/N  then jump to the last rows
// The two sizes should cost the same; report the ratio of one run.
#include "engine/Database.h"
#include "engine/DataSource.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/WriteScope.h"
#include "widgets/DbGrid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace engine;

namespace {

QTemporaryDir *folder = nullptr;
Session *session = nullptr;
Database *database = nullptr;

FieldDef field(const QString &name, FieldType type, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

QString tableFor(int rows) { return QStringLiteral("Rows%1").arg(rows); }

void fill(int rows)
{
    Table t(*database, tableFor(rows));
    t.definition().fields = {field(QStringLiteral("ID"), FieldType::Integer),
                             field(QStringLiteral("Name"), FieldType::String, 40),
                             field(QStringLiteral("Amount"), FieldType::Float),
                             field(QStringLiteral("Paid"), FieldType::Boolean)};
    IndexDef primary;
    primary.primary = true;
    primary.unique = true;
    primary.fields = QStringLiteral("ID");
    t.definition().indexes = {primary};
    t.createTable();
    t.open();
    TransactionGuard guard(*database);
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t.field(0).setValue(i);
        t.field(1).setValue(QStringLiteral("Customer %1").arg(i, 6, 10, QLatin1Char('0')));
        t.field(2).setValue(i * 0.25);
        t.field(3).setValue(i % 2 == 0);
        t.post();
    }
    guard.commit();
}

// The viewport's rows are read once the event loop has run.
bool viewportLoaded(const DbGrid &grid)
{
    const DbGridModel &m = *grid.gridModel();
    const int first = grid.rowAt(0);
    int last = grid.rowAt(grid.viewport()->height() - 1);
    if (last < 0)
        last = m.rowCount() - 1;
    for (int r = first; r >= 0 && r <= last; ++r)
        if (!m.isRowLoaded(r))
            return false;
    return first >= 0;
}

void showAndLoad(DbGrid &grid, benchmark::State &state)
{
    for (int i = 0; i < 1000 && !viewportLoaded(grid); ++i)
        QCoreApplication::processEvents();
    if (!viewportLoaded(grid))
        state.SkipWithError("the grid did not read its rows");
}

void BM_OpenGrid(benchmark::State &state)
{
    const int rows = int(state.range(0));
    DbGrid grid;
    grid.resize(400, 300);
    grid.show();
    Table t(*database, tableFor(rows));
    DataSource source(&t);
    grid.setDataSource(&source);
    for (auto _ : state) {
        t.open();
        showAndLoad(grid, state);
        state.PauseTiming();
        t.close();
        state.ResumeTiming();
    }
    state.counters["rows_read"] = double(grid.gridModel()->rowsRead()) / double(state.iterations());
}

void BM_ScrollToEnd(benchmark::State &state)
{
    const int rows = int(state.range(0));
    DbGrid grid;
    grid.resize(400, 300);
    grid.show();
    Table t(*database, tableFor(rows));
    DataSource source(&t);
    grid.setDataSource(&source);
    for (auto _ : state) {
        state.PauseTiming();
        t.open();
        showAndLoad(grid, state);
        state.ResumeTiming();
        grid.scrollToBottom();
        showAndLoad(grid, state);
        state.PauseTiming();
        t.close();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OpenGrid)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollToEnd)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    Session s(QStringLiteral("BenchWidgets"));
    Database db(s, QStringLiteral("BenchWidgetsDb"));
    db.setDirectory(dir.path());
    session = &s;
    database = &db;
    fill(1000);
    fill(100000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
