// Engine datasets against raw SQLite on the same folder database:
//   BM_Append*        100,000 rows appended in one transaction (raw: the same
//                     rows, columns and indexes; sqlite3 and libpq prepared inserts)
//   BM_Locate*/FindKey/Raw*IndexedSelect  one search in a 100,000-row table
//                     (raw: the statement the engine runs, all columns read)
//   BM_OpenRead50/N   open an N-row table and read its first 50 rows
// With VANTORELL_PG_PORT set, the engine rows also run on PostgreSQL
// (the "/pg" variants). VANTORELL_BENCH_ROWS sets the 100,000 (the rows
// appended and the large table's rows).
#include "bench/support/BenchFields.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchPg.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/ServerAdmin.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using bench::field;
using bench::server;

using namespace engine;

namespace {

int bigRows = 100000;

// "Ledger": ID Integer (primary), Name String 40, Amount Float, Paid Boolean;
// a secondary index on Name.
TableDef ledger(const QString &name)
{
    TableDef d;
    d.name = name;
    d.fields = {field("ID", FieldType::Integer), field("Name", FieldType::String, 40),
                field("Amount", FieldType::Float), field("Paid", FieldType::Boolean)};
    IndexDef primary;
    primary.primary = true;
    primary.unique = true;
    primary.fields = QStringLiteral("ID");
    IndexDef byName;
    byName.name = QStringLiteral("ByName");
    byName.fields = QStringLiteral("Name");
    d.indexes = {primary, byName};
    return d;
}

QString nameOf(int i) { return QStringLiteral("Customer %1").arg((qint64(i) * 7919) % bigRows, 6, 10, QLatin1Char('0')); }

// The databases of the run: a folder (SQLite) and, when a server is given, a
// server database; each with tables of 1,000 and 100,000 rows.
struct Place {
    std::unique_ptr<Session> session;
    std::unique_ptr<Database> db;
    QString serverDatabase;
};

QTemporaryDir *folder = nullptr;
Place sqlitePlace;
Place pgPlace;
int appendRound = 0;

void fill(Database &db, const QString &table, int rows)
{
    Table t(db, table);
    t.definition() = ledger(table);
    t.createTable();
    t.open();
    TransactionGuard guard(db);
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t.field(0).setValue(i);
        t.field(1).setValue(nameOf(i));
        t.field(2).setValue(i * 0.25);
        t.field(3).setValue(i % 2 == 0);
        t.post();
    }
    guard.commit();
}

void preparePlace(Place &p, bool postgres)
{
    p.session = std::make_unique<Session>(postgres ? QStringLiteral("BenchPg") : QStringLiteral("BenchSqlite"));
    p.db = std::make_unique<Database>(*p.session, QStringLiteral("Bench"));
    if (postgres) {
        p.session->setSessionType(SessionType::Remote);
        p.session->setRemoteSettings(server());
        p.serverDatabase = QStringLiteral("bench_engine_%1").arg(QCoreApplication::applicationPid());
        ServerAdmin(server()).addDatabase(p.serverDatabase, QStringLiteral("benchmark"),
                                          QStringLiteral("/bench/") + p.serverDatabase);
        p.db->setRemoteDatabase(p.serverDatabase);
    } else {
        p.db->setDirectory(folder->path());
    }
    fill(*p.db, QStringLiteral("Small"), 1000);
    fill(*p.db, QStringLiteral("Big"), bigRows);
    // Planner statistics, as a database in use has them (PostgreSQL's
    // autovacuum would gather them a little later).
    p.db->connection().exec(QStringLiteral("ANALYZE"));
}

Database *placeFor(const benchmark::State &state) { return state.range(0) == 1 ? pgPlace.db.get() : sqlitePlace.db.get(); }

bool skipWithoutServer(benchmark::State &state)
{
    if (state.range(0) == 1 && !pgPlace.db) {
        state.SkipWithError("VANTORELL_PG_PORT is not set");
        return true;
    }
    return false;
}

// ---- appending ----

void BM_AppendEngine(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    Database &db = *placeFor(state);
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("Append%1").arg(++appendRound);
        Table t(db, name);
        t.definition() = ledger(name);
        t.createTable();
        t.open();
        state.ResumeTiming();
        TransactionGuard guard(db);
        for (int i = 1; i <= bigRows; ++i) {
            t.append();
            t.field(0).setValue(i);
            t.field(1).setValue(QStringLiteral("Customer"));
            t.field(2).setValue(i * 0.25);
            t.field(3).setValue(i % 2 == 0);
            t.post();
        }
        guard.commit();
        state.PauseTiming();
        t.close();
        t.deleteTable();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * bigRows);
}

// The same rows through a raw sqlite3 prepared insert, into a table the
// engine made from the same definition in the same folder database, one per
// round as the engine side has it (the engine's connection stays open and idle).
void BM_AppendRawSqlite(benchmark::State &state)
{
    Database &place = *sqlitePlace.db;
    sqlite3 *db = nullptr;
    sqlite3_open(QDir(folder->path()).filePath(QStringLiteral("vantorell.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("RawAppend%1").arg(++appendRound);
        Table made(place, name);
        made.definition() = ledger(name);
        made.createTable();
        const QByteArray insert = QStringLiteral("INSERT INTO \"%1\" (id, name, amount, paid) VALUES (?, ?, ?, ?)")
                                      .arg(name.toLower()).toUtf8();
        state.ResumeTiming();
        sqlite3_stmt *st = nullptr;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr);
        bool failed = false;
        for (int i = 1; i <= bigRows; ++i) {
            const QByteArray customer = QByteArrayLiteral("Customer");
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, customer.constData(), int(customer.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, i * 0.25);
            sqlite3_bind_int(st, 4, i % 2 == 0);
            failed = failed || sqlite3_step(st) != SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        failed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK || failed;
        state.PauseTiming();
        if (failed)
            state.SkipWithError(sqlite3_errmsg(db));
        made.deleteTable();
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * bigRows);
}

// The same rows through raw libpq prepared inserts into a table the engine
// made from the same definition (same columns and indexes), one transaction.
void BM_AppendRawLibpq(benchmark::State &state)
{
    if (!pgPlace.db) {
        state.SkipWithError("VANTORELL_PG_PORT is not set");
        return;
    }
    Table made(*pgPlace.db, QStringLiteral("RawAppend"));
    made.definition() = ledger(QStringLiteral("RawAppend"));
    made.createTable();
    PGconn *c = bench::rawConnection(pgPlace.db->connection());
    PQclear(PQprepare(c, "ins", "INSERT INTO rawappend (id, name, amount, paid) VALUES ($1, $2, $3, $4)", 4, nullptr));
    for (auto _ : state) {
        state.PauseTiming();
        PQclear(PQexec(c, "TRUNCATE rawappend"));
        state.ResumeTiming();
        PQclear(PQexec(c, "BEGIN"));
        for (int i = 1; i <= bigRows; ++i) {
            const QByteArray id = QByteArray::number(i);
            const QByteArray amount = QByteArray::number(i * 0.25, 'g', 17);
            const char *values[] = {id.constData(), "Customer", amount.constData(), i % 2 == 0 ? "t" : "f"};
            PGresult *r = PQexecPrepared(c, "ins", 4, values, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                state.SkipWithError(PQresultErrorMessage(r));
            PQclear(r);
        }
        PQclear(PQexec(c, "COMMIT"));
    }
    PQfinish(c);
    made.deleteTable();
    state.SetItemsProcessed(state.iterations() * bigRows);
}

// ---- searching ----

void BM_LocateEngine(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    Table t(*placeFor(state), QStringLiteral("Big"));
    t.open();
    int i = 0;
    for (auto _ : state) {
        i = (i + 4099) % bigRows;
        if (!t.locate(QStringLiteral("Name"), nameOf(i + 1)))
            state.SkipWithError("not found");
    }
}

void BM_FindKeyEngine(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    Table t(*placeFor(state), QStringLiteral("Big"));
    t.setIndexName(QStringLiteral("ByName"));
    t.open();
    int i = 0;
    for (auto _ : state) {
        i = (i + 4099) % bigRows;
        if (!t.findKey({nameOf(i + 1)}))
            state.SkipWithError("not found");
    }
}

// The statements the engine runs for the two searches: the same columns, the
// same condition and the same order (FindKey in the ByName order, Locate in
// the table's primary order, ID), so that each search is compared with the
// raw statement doing its work.
const char *rawSearchSql(int order)
{
    return order == 0 ? "SELECT recordid, id, name, amount, paid FROM big WHERE name = $1 ORDER BY name, recordid LIMIT 1"
                      : "SELECT recordid, id, name, amount, paid FROM big WHERE name = $1 ORDER BY id, recordid LIMIT 1";
}

void BM_RawIndexedSelect(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QDir(folder->path()).filePath(QStringLiteral("vantorell.db")).toUtf8().constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, rawSearchSql(int(state.range(0))), -1, &st, nullptr);
    int i = 0;
    for (auto _ : state) {
        i = (i + 4099) % bigRows;
        const QByteArray name = nameOf(i + 1).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_ROW)
            state.SkipWithError("not found");
        // Every column read, as the engine reads the whole row.
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
        benchmark::DoNotOptimize(sqlite3_column_bytes(st, 2));
        benchmark::DoNotOptimize(sqlite3_column_double(st, 3));
        benchmark::DoNotOptimize(sqlite3_column_int(st, 4));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The same searches on the server database through raw libpq.
void BM_RawLibpqIndexedSelect(benchmark::State &state)
{
    if (!pgPlace.db) {
        state.SkipWithError("VANTORELL_PG_PORT is not set");
        return;
    }
    PGconn *c = bench::rawConnection(pgPlace.db->connection());
    PQclear(PQprepare(c, "find", rawSearchSql(int(state.range(0))), 1, nullptr));
    int i = 0;
    for (auto _ : state) {
        i = (i + 4099) % bigRows;
        const QByteArray name = nameOf(i + 1).toUtf8();
        const char *values[] = {name.constData()};
        PGresult *r = PQexecPrepared(c, "find", 1, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1)
            state.SkipWithError("not found");
        for (int col = 0; col < PQnfields(r); ++col)
            benchmark::DoNotOptimize(PQgetvalue(r, 0, col));
        PQclear(r);
    }
    PQfinish(c);
}

// ---- opening ----

void BM_OpenRead50(benchmark::State &state)
{
    if (skipWithoutServer(state))
        return;
    const QString table = state.range(1) == 1 ? QStringLiteral("Big") : QStringLiteral("Small");
    Table t(*placeFor(state), table);
    t.setIndexName(QStringLiteral("ByName"));
    for (auto _ : state) {
        t.open();
        double sum = 0;
        for (int n = 0; n < 50 && !t.eof(); ++n, t.next())
            sum += t.field(2).asFloat();
        benchmark::DoNotOptimize(sum);
        t.close();
    }
}

}

BENCHMARK(BM_AppendEngine)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AppendRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AppendRawLibpq)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LocateEngine)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindKeyEngine)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// order 0: FindKey's statement (ByName order); 1: Locate's (primary order).
BENCHMARK(BM_RawIndexedSelect)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawLibpqIndexedSelect)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// big 0: the 1,000-row table; 1: the large one.
BENCHMARK(BM_OpenRead50)->ArgNames({"pg", "big"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bigRows = bench::envSize("VANTORELL_BENCH_ROWS", bigRows);
    QTemporaryDir dir;
    folder = &dir;
    int rc = 0;
    try {
        preparePlace(sqlitePlace, false);
        if (!qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT"))
            preparePlace(pgPlace, true);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const EDBISAMEngineError &e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, qPrintable(e.Message));
        rc = 1;
    }
    benchmark::Shutdown();
    for (Place *p : {&sqlitePlace, &pgPlace}) {
        p->db.reset();
        p->session.reset();
        if (!p->serverDatabase.isEmpty()) {
            try {
                ServerAdmin(server()).removeDatabase(p->serverDatabase, true);
            } catch (const EDBISAMEngineError &) {
            }
        }
    }
    return rc;
}
