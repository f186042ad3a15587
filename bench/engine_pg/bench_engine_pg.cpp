// 100,000 rows appended in one transaction on a server database: through an
// engine Table against raw libpq prepared inserts into a table the engine made
// from the same definition (same columns, same indexes). Report the ratio.
// Queries: the time and heap to the first row of a 1,000,000-row result
// against a 1,000-row one (read in pages; and read whole, as libpq's PQexec
// does), and a walk over all 1,000,000 rows against libpq's own.
// Sizes: VANTORELL_BENCH_APPEND_ROWS (100,000) rows appended,
// VANTORELL_BENCH_PG_ROWS (1,000,000) rows in the large query table.
#include "bench/support/BenchFields.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchPg.h"
#include "engine/Catalog.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/SqlTranslate.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "engine/ServerAdmin.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"

#include <QCoreApplication>
#include <QDate>
#include <algorithm>
#include <malloc.h>
#include <memory>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

using bench::field;
using bench::server;

namespace {

int rowCount = 100000;
int bigCount = 1000000;

// One server database for the run, removed with its data at the end.
struct BenchDatabase {
    QString name = QStringLiteral("bench_pg_%1").arg(QCoreApplication::applicationPid());
    BenchDatabase()
    {
        engine::ServerAdmin(server()).addDatabase(name, QStringLiteral("benchmark"), QStringLiteral("\\bench\\") + name);
    }
    ~BenchDatabase()
    {
        try {
            engine::ServerAdmin(server()).removeDatabase(name, true);
        } catch (const EDBISAMEngineError &) {
        }
    }
};

BenchDatabase *database = nullptr;

// "Ledger": Name String 40, Amount Float, Day Date, Paid Boolean, an index on
// Name. The engine side appends through a Table; the raw side inserts the
// same rows into a table the engine made from the same definition, so both
// write the same columns with the same indexes.
engine::TableDef ledger(const QString &name)
{
    engine::TableDef d;
    d.name = name;
    d.fields = {field("Name", engine::FieldType::String, 40), field("Amount", engine::FieldType::Float),
                field("Day", engine::FieldType::Date), field("Paid", engine::FieldType::Boolean)};
    engine::IndexDef byName;
    byName.name = QStringLiteral("ByName");
    byName.fields = QStringLiteral("Name");
    d.indexes = {byName};
    return d;
}

struct EngineDatabase {
    engine::Session session{QStringLiteral("BenchPg")};
    std::unique_ptr<engine::Database> db;
    EngineDatabase()
    {
        session.setSessionType(engine::SessionType::Remote);
        session.setRemoteSettings(server());
        db = std::make_unique<engine::Database>(session, QStringLiteral("BenchPgDB"));
        db->setRemoteDatabase(database->name);
    }
    void recreate(const QString &name)
    {
        engine::Table t(*db, name);
        if (t.exists())
            t.deleteTable();
        t.definition() = ledger(name);
        t.createTable();
    }
};

void BM_EngineInserts(benchmark::State &state)
{
    EngineDatabase e;
    const QDate first(2024, 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        e.recreate(QStringLiteral("EngineLedger"));
        engine::Table t(*e.db, QStringLiteral("EngineLedger"));
        t.open();
        state.ResumeTiming();
        engine::TransactionGuard guard(*e.db);
        for (int i = 0; i < rowCount; ++i) {
            t.append();
            t.field(0).setValue(QStringLiteral("Customer %1").arg(i));
            t.field(1).setValue(i * 0.25);
            t.field(2).setValue(first.addDays(i % 365));
            t.field(3).setValue(i % 2 == 0);
            t.post();
        }
        guard.commit();
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}

void BM_RawLibpqInserts(benchmark::State &state)
{
    EngineDatabase e;
    e.recreate(QStringLiteral("RawLedger"));
    PGconn *c = bench::rawConnection(e.db->connection());
    PQclear(PQprepare(c, "ins", "INSERT INTO rawledger (name, amount, day, paid) VALUES ($1, $2, $3, $4)", 4, nullptr));
    const QDate first(2024, 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        PQclear(PQexec(c, "TRUNCATE rawledger"));
        state.ResumeTiming();
        PQclear(PQexec(c, "BEGIN"));
        for (int i = 0; i < rowCount; ++i) {
            const QByteArray name = "Customer " + QByteArray::number(i);
            const QByteArray amount = QByteArray::number(i * 0.25, 'g', 17);
            const QByteArray day = first.addDays(i % 365).toString(Qt::ISODate).toLatin1();
            const char *values[] = {name.constData(), amount.constData(), day.constData(), i % 2 == 0 ? "t" : "f"};
            PGresult *r = PQexecPrepared(c, "ins", 4, values, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                state.SkipWithError(PQresultErrorMessage(r));
            PQclear(r);
        }
        PQclear(PQexec(c, "COMMIT"));
    }
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * rowCount);
}

// The engine's own tables on the same server: a session and database as the
// program has them, and a table "Lines" with an AutoInc number, a text, an
// amount and a date (no primary index: the row number orders it).
struct EngineCompany {
    engine::Session session{QStringLiteral("BenchPg")};
    std::unique_ptr<engine::Database> db;
    EngineCompany()
    {
        session.setSessionType(engine::SessionType::Remote);
        session.setRemoteSettings(server());
        db = std::make_unique<engine::Database>(session, QStringLiteral("Bench"));
        db->setRemoteDatabase(database->name);
        db->open();
        engine::Table t(*db, QStringLiteral("Lines"));
        if (t.exists())
            t.deleteTable();
        t.fieldDefs() = {field("LineNo", engine::FieldType::AutoInc), field("Name", engine::FieldType::String, 40),
                         field("Amount", engine::FieldType::Float), field("Day", engine::FieldType::Date)};
        t.createTable();
    }
};

void appendLines(engine::Table &t, int from, int count)
{
    const QDate first(2024, 1, 1);
    for (int i = from; i < from + count; ++i) {
        t.append();
        t.field(1).setAsString(QStringLiteral("Customer %1").arg(i));
        t.field(2).setAsFloat(i * 0.25);
        t.field(3).setAsDate(first.addDays(i % 365));
        t.post();
    }
}

// Appends through a table in one transaction: state.range(0) rows. A cost
// per row that grows with the rows before it shows as a falling rate
// between the two sizes.
void BM_TableAppendsInOneTransaction(benchmark::State &state)
{
    EngineCompany company;
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        company.db->connection().exec(QStringLiteral("DELETE FROM \"lines\""));
        state.ResumeTiming();
        engine::Table t(*company.db, QStringLiteral("Lines"));
        t.open();
        company.db->startTransaction();
        appendLines(t, 0, rows);
        company.db->commit();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// Appends through a table without a transaction (each post on its own).
void BM_TableAppendsAutocommit(benchmark::State &state)
{
    EngineCompany company;
    engine::Table t(*company.db, QStringLiteral("Lines"));
    t.open();
    int n = 0;
    for (auto _ : state) {
        appendLines(t, n, 100);
        n += 100;
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// Opening a table of 20,000 rows to append one row, as posting does for
// each table it writes; and opening it to show its first row.
void BM_TableOpen(benchmark::State &state)
{
    EngineCompany company;
    {
        engine::Table t(*company.db, QStringLiteral("Lines"));
        t.open();
        company.db->startTransaction();
        appendLines(t, 0, 20000);
        company.db->commit();
    }
    const bool append = state.range(0) == 1;
    int n = 20000;
    for (auto _ : state) {
        engine::Table t(*company.db, QStringLiteral("Lines"));
        t.open();
        if (append)
            appendLines(t, n++, 1);
        else
            benchmark::DoNotOptimize(t.field(1).asString());
        t.close();
    }
    state.SetLabel(append ? "open, append one row, close" : "open, read the first row, close");
}

// "Big" (1,000,000 rows) and "Small" (1,000 rows), the same table: Code
// Integer (primary), Name String 30, Amount Float; filled on the server.
struct QueryCompany {
    engine::Session session{QStringLiteral("BenchPgQueries")};
    std::unique_ptr<engine::Database> db;
    QueryCompany()
    {
        session.setSessionType(engine::SessionType::Remote);
        session.setRemoteSettings(server());
        db = std::make_unique<engine::Database>(session, QStringLiteral("Bench"));
        db->setRemoteDatabase(database->name);
        db->open();
        fill(QStringLiteral("Big"), bigCount);
        fill(QStringLiteral("Small"), 1000);
    }
    void fill(const QString &name, int rows)
    {
        engine::Table t(*db, name);
        if (t.exists() && t.recordCount() == rows)
            return;
        if (t.exists())
            t.deleteTable();
        engine::IndexDef primary;
        primary.fields = QStringLiteral("Code");
        primary.primary = primary.unique = true;
        t.fieldDefs() = {field("Code", engine::FieldType::Integer), field("Name", engine::FieldType::String, 30),
                         field("Amount", engine::FieldType::Float)};
        t.indexDefs() = {primary};
        t.createTable();
        db->connection().exec(QStringLiteral("INSERT INTO %1 (\"code\", \"name\", \"amount\") "
                                             "SELECT g, 'Customer ' || g, g * 0.25 FROM generate_series(1, $1::integer) g")
                                  .arg(engine::quoteIdentifier(name.toLower())),
                              {rows});
        db->connection().exec(QStringLiteral("ANALYZE %1").arg(engine::quoteIdentifier(name.toLower())));
    }
};

QueryCompany *queryCompany = nullptr;
QueryCompany &queries()
{
    if (!queryCompany)
        queryCompany = new QueryCompany;
    return *queryCompany;
}

// Bytes of the heap in use now (what libpq and the engine hold), large
// blocks the allocator maps on their own included.
double heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

QString tableOf(const benchmark::State &state)
{
    return state.range(0) == 1 ? QStringLiteral("Big") : QStringLiteral("Small");
}

// A query over the whole table in the order of its primary index: opened
// and its first row read, then closed. The time and the heap it holds at
// the first row should not depend on the table's size.
void BM_QueryFirstRow(benchmark::State &state)
{
    QueryCompany &c = queries();
    const QString sql = QStringLiteral("SELECT Code, Name, Amount FROM %1 ORDER BY Code").arg(tableOf(state));
    {
        engine::Query warm(*c.db);   // a reader in the pool, as in a running program
        warm.setSql({sql});
        warm.open();
    }
    double heap = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        engine::Query q(*c.db);
        q.setSql({sql});
        q.open();
        benchmark::DoNotOptimize(q.field(1).asString());
        heap = std::max(heap, heapInUse() - before);
    }
    state.counters["heap_kB_at_first_row"] = heap / 1024;
    state.SetLabel(tableOf(state).toStdString());
}

// The same as a whole result read at once (libpq's PQexec, as before pages).
void BM_WholeResultFirstRow(benchmark::State &state)
{
    QueryCompany &c = queries();
    const QString sql = QStringLiteral("SELECT \"code\", \"name\", \"amount\" FROM \"%1\" ORDER BY \"code\"")
                            .arg(tableOf(state).toLower());
    double heap = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        auto rows = c.db->connection().select(sql);
        rows->next();
        benchmark::DoNotOptimize(rows->value(1));
        heap = std::max(heap, heapInUse() - before);
    }
    state.counters["heap_kB_at_first_row"] = heap / 1024;
    state.SetLabel(tableOf(state).toStdString());
}

// Every row of the 1,000,000 through a query (each value read as its
// field's type) against libpq's own: the statement the engine runs, by
// PQexec, every value read with PQgetvalue.
void BM_QueryWalk(benchmark::State &state)
{
    QueryCompany &c = queries();
    double heap = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        engine::Query q(*c.db);
        q.setSql({QStringLiteral("SELECT Code, Name, Amount FROM Big ORDER BY Code")});
        q.open();
        qint64 sum = 0;
        for (; !q.eof(); q.next()) {
            sum += q.field(0).asInteger();
            benchmark::DoNotOptimize(q.field(1).asString());
            benchmark::DoNotOptimize(q.field(2).asFloat());
        }
        heap = std::max(heap, heapInUse() - before);
        if (sum != qint64(bigCount) * (bigCount + 1) / 2)
            state.SkipWithError("rows missing");
    }
    state.counters["heap_MB_at_end"] = heap / 1024 / 1024;
    state.SetItemsProcessed(state.iterations() * bigCount);
}

void BM_LibpqWalk(benchmark::State &state)
{
    QueryCompany &c = queries();
    PGconn *conn = bench::rawConnection(c.db->connection());
    // The very statement the engine runs for the query.
    engine::TranslateOptions o;
    o.backend = engine::BackendKind::Postgres;
    o.lookup = c.db->tableLookup();
    const QByteArray sql = engine::translateSql(QStringLiteral("SELECT Code, Name, Amount FROM Big ORDER BY Code"), o).sql.toUtf8();
    double heap = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        PGresult *r = PQexec(conn, sql.constData());
        heap = std::max(heap, heapInUse() - before);
        qint64 sum = 0;
        for (int i = 0, n = PQntuples(r); i < n; ++i) {
            sum += QByteArray(PQgetvalue(r, i, 0)).toLongLong();
            benchmark::DoNotOptimize(QString::fromUtf8(PQgetvalue(r, i, 1), PQgetlength(r, i, 1)));
            benchmark::DoNotOptimize(QByteArray(PQgetvalue(r, i, 2)).toDouble());
        }
        PQclear(r);
        if (sum != qint64(bigCount) * (bigCount + 1) / 2)
            state.SkipWithError("rows missing");
    }
    PQfinish(conn);
    state.counters["heap_MB_at_end"] = heap / 1024 / 1024;
    state.SetItemsProcessed(state.iterations() * bigCount);
}

// big 0: the 1,000-row table; 1: the large one.
BENCHMARK(BM_QueryFirstRow)->ArgName("big")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_WholeResultFirstRow)->ArgName("big")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_QueryWalk)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LibpqWalk)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TableAppendsInOneTransaction)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TableAppendsAutocommit)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TableOpen)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_EngineInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawLibpqInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    rowCount = bench::envSize("VANTORELL_BENCH_APPEND_ROWS", rowCount);
    bigCount = bench::envSize("VANTORELL_BENCH_PG_ROWS", bigCount);
    if (qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT")) {
        fprintf(stderr, "VANTORELL_PG_PORT is not set: start a server with scripts/pg-start.sh\n");
        return 1;
    }
    try {
        BenchDatabase db;
        database = &db;
        benchmark::RunSpecifiedBenchmarks();
        delete queryCompany;
        queryCompany = nullptr;
    } catch (const EDBISAMEngineError &e) {
        fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
