// 100,000 rows appended in one transaction on a server database: through an
// engine Table against raw libpq prepared inserts into a table the engine made
// from the same definition (same columns, same indexes). Report the ratio.
#include "bench/support/BenchPg.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

using bench::server;

namespace {

constexpr int rowCount = 100000;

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
    auto field = [](const char *n, engine::FieldType type, int size = 0) {
        engine::FieldDef f;
        f.name = QLatin1String(n);
        f.type = type;
        f.size = size;
        return f;
    };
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

BENCHMARK(BM_EngineInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawLibpqInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT")) {
        fprintf(stderr, "VANTORELL_PG_PORT is not set: start a server with scripts/pg-start.sh\n");
        return 1;
    }
    try {
        BenchDatabase db;
        database = &db;
        benchmark::RunSpecifiedBenchmarks();
    } catch (const EDBISAMEngineError &e) {
        fprintf(stderr, "engine error %d: %s\n", e.ErrorCode, e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
