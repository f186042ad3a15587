// The time to show the first screen of rows in a grid (a shown 400 x 300
// DbGrid) over a dataset of 1,000 rows against one of 1,000,000
// (VANTORELL_BENCH_GRID_ROWS when set), on SQLite and, with VANTORELL_PG_PORT
// set, on PostgreSQL:
//   BM_GridOpen/pg/kind/big   kind 0: the table in its primary order;
//                             1: a query over it (ORDER BY its key, as read
//                             by the program's lists); 2: the same query live
// Goal: the large over the small at most 2 for every back end and kind.
#include "bench/support/BenchWindowMain.h"
#include "bench/support/BenchDatabase.h"
#include "bench/support/BenchGrid.h"
#include "bench/support/BenchMain.h"
#include "engine/DataSource.h"
#include "engine/Query.h"
#include "engine/Table.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace engine;

namespace {

int bigRows = 1000000;
constexpr int smallRows = 1000;

std::unique_ptr<bench::BenchDatabase> places[2];

Database &database(bool postgres)
{
    auto &p = places[postgres ? 1 : 0];
    if (!p) {
        p = std::make_unique<bench::BenchDatabase>(postgres, QStringLiteral("grid"));
        bench::fillNumbered(*p->db, smallRows);
        bench::fillNumbered(*p->db, bigRows);
    }
    return *p->db;
}

void BM_GridOpen(benchmark::State &state)
{
    const bool postgres = state.range(0) == 1;
    if (postgres && qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT")) {
        state.SkipWithError("VANTORELL_PG_PORT is not set");
        return;
    }
    const int kind = int(state.range(1));
    const int rows = state.range(2) == 1 ? bigRows : smallRows;
    Database &db = database(postgres);
    std::unique_ptr<Dataset> dataset;
    if (kind == 0) {
        dataset = std::make_unique<Table>(db, bench::numberedTable(rows));
    } else {
        auto q = std::make_unique<Query>(db);
        q->setSql({QStringLiteral("SELECT ID, Name, Amount FROM %1 ORDER BY ID").arg(bench::numberedTable(rows))});
        q->setRequestLive(kind == 2);
        dataset = std::move(q);
    }
    DbGrid grid;
    grid.resize(400, 300);
    grid.show();
    DataSource source(dataset.get());
    grid.setDataSource(&source);
    int shown = 0;
    for (auto _ : state) {
        dataset->open();
        for (int i = 0; i < 1000 && !bench::viewportLoaded(grid); ++i)
            QCoreApplication::processEvents();
        state.PauseTiming();
        if (!bench::viewportLoaded(grid))
            state.SkipWithError("the grid did not read its rows");
        shown = grid.gridModel()->rowCount();
        dataset->close();
        state.ResumeTiming();
    }
    state.counters["row_count"] = shown;
    static const char *kinds[] = {"table", "query", "live query"};
    state.SetLabel(kinds[kind]);
}

}

// pg 0: a folder database, 1: a server database; big 0: 1,000 rows, 1: the large table.
BENCHMARK(BM_GridOpen)
    ->ArgNames({"pg", "kind", "big"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    bigRows = bench::envSize("VANTORELL_BENCH_GRID_ROWS", bigRows);
    return bench::runWindowBenchmarks(argc, argv, [] {
        for (auto &p : places)
            p.reset();
    });
}
