// The data-aware grid over an engine table of 1,000 and of 1,000,000 rows,
// on SQLite and (with VANTORELL_PG_PORT set) on PostgreSQL:
//   BM_OpenGrid/<backend>/<rows>        open the table under a shown 400 x 300
//                                       grid and read the rows its viewport shows
//   BM_JumpToMiddle/<backend>/<rows>    then drag to the middle row and read
//                                       the rows shown there
// Both sizes should cost the same (goal: 1M / 1k <= 3); report the ratios of
// one run. rows_read counts the rows the grid moved the cursor over.
#include "bench/support/BenchWindowMain.h"
#include "bench/support/BenchGrid.h"
#include "bench/support/BenchPg.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/DataSource.h"
#include "engine/Logging.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "widgets/DbGrid.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace engine;

namespace {

using bench::fillNumbered;
using bench::numberedTable;
using bench::viewportLoaded;

// What one backend keeps between benchmarks. SQLite uses dir and leaves server empty; PostgreSQL
// uses server and leaves dir null.
struct Place {
    std::unique_ptr<QTemporaryDir> dir;
    QString server;
    std::unique_ptr<Session> session;
    std::unique_ptr<Database> db;
    ~Place()
    {
        // The database was built on the session, so it must go first. Both are gone before the
        // server database they used is removed.
        db.reset();
        session.reset();
        if (!server.isEmpty()) {
            // An exception that left a destructor would end the program, so a failed removal is
            // only logged.
            try {
                ServerAdmin(bench::server()).removeDatabase(server, true);
            } catch (...) {
                engine::logCaughtFailure(engine::lcEngine(), "Removing the benchmark's server database");
            }
        }
    }
};

// Index 0 is SQLite, index 1 PostgreSQL; an entry stays null until a benchmark first asks for that
// backend.
std::unique_ptr<Place> places[2];

// The first call for a backend creates its database and fills both tables; later calls return the
// same one. Both benchmarks call this ahead of their measuring loop, so the filling is never
// timed.
Database *database(benchmark::State &state)
{
    const int backend = int(state.range(0));
    if (!places[backend])
        places[backend] = std::make_unique<Place>();
    Place &p = *places[backend];
    if (!p.db) {
        p.session = std::make_unique<Session>(QStringLiteral("BenchGrid%1").arg(backend));
        p.db = std::make_unique<Database>(*p.session, QStringLiteral("BenchGridDb%1").arg(backend));
        if (backend == 0) {
            p.dir = std::make_unique<QTemporaryDir>();
            p.db->setDirectory(p.dir->path());
        } else {
            // The process id keeps two runs on one machine from using the same database name.
            p.server = QStringLiteral("bench_grid_%1").arg(QCoreApplication::applicationPid());
            ServerAdmin(bench::server()).addDatabase(p.server, QStringLiteral("benchmark"), QStringLiteral("/bench/") + p.server);
            p.session->setSessionType(SessionType::Remote);
            p.session->setRemoteSettings(bench::server());
            p.db->setRemoteDatabase(p.server);
        }
        fillNumbered(*p.db, 1000);
        fillNumbered(*p.db, 1000000);
    }
    return p.db.get();
}

void showAndLoad(DbGrid &grid, benchmark::State &state)
{
    // The grid gets its rows while events are processed, so this runs the event loop until the
    // viewport is filled. The limit of 1000 passes turns a grid that never fills into a reported
    // error instead of a hang.
    for (int i = 0; i < 1000 && !viewportLoaded(grid); ++i)
        QCoreApplication::processEvents();
    if (!viewportLoaded(grid))
        state.SkipWithError("the grid did not read its rows");
}

void BM_OpenGrid(benchmark::State &state)
{
    Database *db = database(state);
    const int rows = int(state.range(1));
    DbGrid grid;
    grid.resize(400, 300);
    grid.show();
    Table t(*db, numberedTable(rows));
    DataSource source(&t);
    grid.setDataSource(&source);
    int shownCount = 0;
    for (auto _ : state) {
        t.open();
        showAndLoad(grid, state);
        state.PauseTiming();
        // Taken while the table is still open, because the counters are set after the last close.
        shownCount = grid.gridModel()->rowCount();
        t.close();
        state.ResumeTiming();
    }
    // The grid's count runs on over all openings, so 150 rows in 10 iterations are reported as 15.
    state.counters["rows_read"] = double(grid.gridModel()->rowsRead()) / double(state.iterations());
    state.counters["row_count"] = shownCount;
}

void BM_JumpToMiddle(benchmark::State &state)
{
    Database *db = database(state);
    const int rows = int(state.range(1));
    DbGrid grid;
    grid.resize(400, 300);
    grid.show();
    Table t(*db, numberedTable(rows));
    DataSource source(&t);
    grid.setDataSource(&source);
    qint64 read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.open();
        showAndLoad(grid, state);
        // Opening has already read the first screen; subtracting this count leaves only the rows
        // read by the jump.
        const qint64 before = grid.gridModel()->rowsRead();
        state.ResumeTiming();
        QScrollBar *bar = grid.verticalScrollBar();
        // For a range of 0 to 980 this sets 490.
        bar->setValue((bar->minimum() + bar->maximum()) / 2);   // the user drags the thumb there
        showAndLoad(grid, state);
        state.PauseTiming();
        read += grid.gridModel()->rowsRead() - before;
        t.close();
        state.ResumeTiming();
    }
    state.counters["rows_read"] = double(read) / double(state.iterations());
}

void sizes(benchmark::internal::Benchmark *b)
{
    // A variable that is set but empty counts as not set. Each benchmark then has two runs,
    // otherwise four.
    const bool pg = !qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT");
    for (int backend = 0; backend <= (pg ? 1 : 0); ++backend)
        for (int rows : {1000, 1000000})
            b->Args({backend, rows});
    b->ArgNames({"pg", "rows"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_OpenGrid)->Apply(sizes);
BENCHMARK(BM_JumpToMiddle)->Apply(sizes);

}

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv, [] {
        // Emptied here because the static array would otherwise be destroyed only after main has
        // returned.
        for (auto &p : places)
            p.reset();
    });
}
