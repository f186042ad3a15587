// A query over a 100,000-row table of a folder database (VANTORELL_BENCH_WALK_ROWS
// rows when set), through the engine and through raw SQLite with the same SQL:
//   BM_QueryFirst50*  open and read the first 50 rows (what a window shows)
//   BM_QueryWalk*     read every row
// The engine reads a result in pages and lets its statement go between them,
// so that a query left open holds no snapshot; these show what that costs.
// Both sides read every column of every row (goal: the engine's walk within
// twice the raw stepping).
#include "bench/support/BenchMain.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace engine;

namespace {

int rows = 100000;
Database *database = nullptr;
QString folder;
// The very SQL the engine runs for the query.
const char *rawSql = "SELECT \"ledger\".\"id\" AS \"id\", \"ledger\".\"name\" AS \"name\", \"ledger\".\"amount\" AS \"amount\" "
                     "FROM \"ledger\" ORDER BY \"ledger\".\"id\", \"ledger\".\"recordid\"";

void fill(Database &db)
{
    TableDef d;
    d.name = QStringLiteral("Ledger");
    FieldDef id, name, amount;
    id.name = QStringLiteral("ID");
    id.type = FieldType::Integer;
    name.name = QStringLiteral("Name");
    name.type = FieldType::String;
    name.size = 40;
    amount.name = QStringLiteral("Amount");
    amount.type = FieldType::Float;
    d.fields = {id, name, amount};
    IndexDef primary;
    primary.primary = true;
    primary.unique = true;
    primary.fields = QStringLiteral("ID");
    d.indexes = {primary};
    Table t(db, d.name);
    t.definition() = d;
    t.createTable();
    t.open();
    TransactionGuard guard(db);
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t.field(0).setValue(i);
        t.field(1).setValue(QStringLiteral("Customer %1").arg(i));
        t.field(2).setValue(i * 0.25);
        t.post();
    }
    guard.commit();
}

void readEngine(benchmark::State &state, int limit)
{
    Query q(*database);
    q.setSql({QStringLiteral("SELECT ID, Name, Amount FROM Ledger ORDER BY ID")});
    for (auto _ : state) {
        q.open();
        double sum = 0;
        int n = 0;
        for (; (limit < 0 || n < limit) && !q.eof(); ++n, q.next()) {
            sum += q.field(2).asFloat();
            benchmark::DoNotOptimize(q.field(0).asInteger());
            benchmark::DoNotOptimize(q.field(1).asString());
        }
        benchmark::DoNotOptimize(sum);
        q.close();
        if (n != (limit < 0 ? rows : std::min(limit, rows)))
            state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * (limit < 0 ? rows : std::min(limit, rows)));
}

void readRaw(benchmark::State &state, int limit)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QDir(folder).filePath(QStringLiteral("vantorell.db")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, rawSql, -1, &st, nullptr);
    for (auto _ : state) {
        double sum = 0;
        int n = 0;
        for (; (limit < 0 || n < limit) && sqlite3_step(st) == SQLITE_ROW; ++n) {
            sum += sqlite3_column_double(st, 2);
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            benchmark::DoNotOptimize(QString::fromUtf8(text, sqlite3_column_bytes(st, 1)));
        }
        benchmark::DoNotOptimize(sum);
        sqlite3_reset(st);
        if (n != (limit < 0 ? rows : std::min(limit, rows)))
            state.SkipWithError("rows missing");
    }
    state.SetItemsProcessed(state.iterations() * (limit < 0 ? rows : std::min(limit, rows)));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void BM_QueryFirst50Engine(benchmark::State &state) { readEngine(state, 50); }
void BM_QueryFirst50Raw(benchmark::State &state) { readRaw(state, 50); }
void BM_QueryWalkEngine(benchmark::State &state) { readEngine(state, -1); }
void BM_QueryWalkRaw(benchmark::State &state) { readRaw(state, -1); }

}

BENCHMARK(BM_QueryFirst50Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryFirst50Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryWalkEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryWalkRaw)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    rows = bench::envSize("VANTORELL_BENCH_WALK_ROWS", rows);
    QTemporaryDir dir;
    folder = dir.path();
    int rc = 0;
    try {
        Session session(QStringLiteral("BenchWalk"));
        Database db(session, QStringLiteral("Bench"));
        db.setDirectory(folder);
        fill(db);
        database = &db;
        benchmark::RunSpecifiedBenchmarks();
        database = nullptr;
    } catch (const EDBISAMEngineError &e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, qPrintable(e.Message));
        rc = 1;
    }
    benchmark::Shutdown();
    return rc;
}
