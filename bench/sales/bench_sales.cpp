// Posting sales invoices: 1,000 invoices of five lines each, one transaction
// per invoice as the invoice window saves them (counters, document number,
// five SI rows, the ST header, three RT records), through
// Invoicing::postInvoice against the same rows written through the raw
// back-end API (sqlite3 prepared statements; libpq prepared statements).
//   BM_PostInvoices/sqlite, BM_RawInvoices/sqlite
//   BM_PostInvoices/pg, BM_RawInvoices/pg      (with VANTORELL_PG_PORT set)
// Items per second are invoices per second (wall-clock time). Report the ratio from one run.
#include "bench/support/BenchPg.h"
#include "core/CompanySchema.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"
#include "sales/InvoicePosting.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using bench::server;

namespace {

constexpr int invoices = 1000;
const QString core = QStringLiteral("BEN");

Invoicing::PostingSettings settings()
{
    Invoicing::PostingSettings s;
    s.core = core;
    s.homeCurrency = QStringLiteral("GBP");
    s.referenceCurrency = QStringLiteral("EUR");
    s.currencyRate = 0.6;
    s.taxRates = {175, 0, 135, 0, 0, 0, 0, 0, 0, 0};
    return s;
}

Invoicing::InvoiceDraft draft(int n)
{
    Invoicing::InvoiceDraft d;
    d.invoice = QStringLiteral("B%1").arg(n);
    d.customer = QStringLiteral("CUST01");
    d.salesPerson = QStringLiteral("ANN");
    d.reference = QStringLiteral("PO-7");
    d.terms = QStringLiteral("30 DAYS");
    d.currency = QStringLiteral("USD");
    d.date = QDate(2024, 1, 1).addDays(n % 300);
    const engine::Currency price = engine::Currency::fromCount(125000);   // 12.5
    for (int i = 1; i <= 5; ++i)
        d.lines.push_back({i, QStringLiteral("Item %1").arg(i), double(i), QStringLiteral("A"), QString(), price,
                           price.times(i)});
    return d;
}

// A company's tables with the counter rows and the customer.
void prepareCompany(engine::Database &db)
{
    CompanySchema::createCompanyTables(db, core, core, CompanySchema::CompanyDetails{});
    auto add = [&](const QString &table, const std::vector<std::pair<QString, QVariant>> &values) {
        engine::Table t(db, table);
        t.open();
        t.append();
        for (const auto &[f, v] : values)
            t.fieldByName(f).setValue(v);
        t.post();
    };
    add(core + QStringLiteral("RA"), {{QStringLiteral("Customer"), QStringLiteral("CUST01")},
                                      {QStringLiteral("Due Days"), 30.0}, {QStringLiteral("Status"), 57.0}});
    add(core + QStringLiteral("SF"), {{QStringLiteral("High Tran Number"), 0.0}});
    add(core + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 0.0}});
    add(core + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 0.0}});
}

void postAll(benchmark::State &state, engine::Database &db)
{
    const Invoicing::PostingSettings s = settings();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < invoices; ++i)
            Invoicing::postInvoice(db, s, draft(round * invoices + i));
    }
    state.SetItemsProcessed(state.iterations() * invoices);
}

// The raw rows: the same columns and values a save writes.
const char *const rawSchema[] = {
    "CREATE TABLE counters (id integer PRIMARY KEY, high double precision)",
    "CREATE TABLE docnums (id integer PRIMARY KEY, prefix text, number text)",
    "CREATE TABLE si (recordid bigint PRIMARY KEY, tran double precision, quantity double precision, "
    "description text, vat text, unit double precision, account double precision, total double precision, "
    "invoice text, bunit double precision, eunit double precision, btotal double precision, etotal double precision, "
    "t2 text)",
    "CREATE TABLE st (recordid bigint PRIMARY KEY, date double precision, tran double precision, invoice text, "
    "posted text, voidposted text, status double precision, salesperson text, customer text, dateshipped double "
    "precision, terms text, reference text, crbase double precision, creuro double precision, cr double precision, "
    "ar double precision, total double precision, currency text, arbase double precision, areuro double precision, "
    "basetotal double precision, eurototal double precision, t2 double precision, t2base double precision, "
    "t2euro double precision, t2posted boolean, baserate double precision, thisrate double precision)",
    "CREATE TABLE rt (recordid bigint PRIMARY KEY, date double precision, tran double precision, customer text, "
    "custinv text, invoice text, status double precision, type text, duedate double precision, discpct double "
    "precision, discdate double precision, reference text, voidposted text, postedorfreq text, "
    "d1 text, desc1 text, gl1 double precision, dc1 text, a1 double precision, "
    "d2 text, desc2 text, gl2 double precision, dc2 text, a2 double precision, "
    "d3 text, desc3 text, gl3 double precision, dc3 text, a3 double precision, currency text, "
    "b1 double precision, b2 double precision, b3 double precision, e1 double precision, e2 double precision, "
    "e3 double precision, baserate double precision, thisrate double precision)",
    "INSERT INTO counters VALUES (1, 0)",
    "INSERT INTO counters VALUES (2, 0)",
    "INSERT INTO docnums VALUES (1, 'Q', '000000001')",
    "INSERT INTO docnums VALUES (2, 'I', '000000001')",
};

const char *const rawStatements[] = {
    "SELECT prefix, number FROM docnums WHERE id = 2",
    "SELECT high FROM counters WHERE id = $1",
    "UPDATE counters SET high = $2 WHERE id = $1",
    "INSERT INTO si VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)",
    "INSERT INTO st VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, "
    "$20, $21, $22, $23, $24, $25, $26, $27, $28)",
    "INSERT INTO rt VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, "
    "$20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $30, $31, $32, $33, $34, $35, $36, $37, $38)",
    "SELECT count(*) FROM rt",
};

// The values of one invoice's rows as text (both APIs bind text here).
struct RawInvoice {
    std::vector<std::vector<QByteArray>> si, st, rt;
};

RawInvoice rawRows(qint64 &recordId, qint64 b, qint64 m, int n)
{
    RawInvoice r;
    auto num = [](double v) { return QByteArray::number(v, 'g', 17); };
    const double day = 154863 + n % 300;
    for (int i = 1; i <= 5; ++i)
        r.si.push_back({QByteArray::number(++recordId), num(double(b * 100 + i)), num(i), "Item " + QByteArray::number(i),
                        "A", "12500", "400000", num(1250.0 * i), "B" + QByteArray::number(n), "6250", "10417",
                        num(625.0 * i), num(1041.67 * i), ""});
    r.st.push_back({QByteArray::number(++recordId), num(day), num(double(b * 100 + 1)), "B" + QByteArray::number(n),
                    "Y", "N", "0", "ANN", "CUST01", num(day), "30 DAYS", "PO-7", "1640", "2734", "3281", "22031",
                    "22031", "USD", "11016", "18359", "11016", "18359", "0", "0", "0", "f", "0.6", "1.2"});
    for (int k = 1; k <= 3; ++k) {
        std::vector<QByteArray> row{QByteArray::number(++recordId), num(day), num(double(m * 100 + k)), "CUST01",
                                    "CUST01B" + QByteArray::number(n), "B" + QByteArray::number(n), "0", "I",
                                    num(day + 30), "0", "0", "B" + QByteArray::number(n), "S", "N"};
        for (int j = 0; j < 3; ++j)
            row.insert(row.end(), {"", "Item", "400000", "C", "1250"});
        row.insert(row.end(), {"USD", "625", "625", "625", "1042", "1042", "1042", "0.6", "1.2"});
        r.rt.push_back(row);
    }
    return r;
}

// Raw SQLite: the same file settings as the engine (WAL, synchronous FULL,
// BEGIN IMMEDIATE per invoice).
void BM_RawInvoicesSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    sqlite3_open(QDir(dir.path()).filePath(QStringLiteral("raw.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    for (const char *sql : rawSchema)
        sqlite3_exec(db, QByteArray(sql).replace("double precision", "REAL").constData(), nullptr, nullptr, nullptr);
    std::vector<sqlite3_stmt *> st;
    for (const char *sql : rawStatements) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        st.push_back(s);
    }
    auto run = [](sqlite3_stmt *s, const std::vector<QByteArray> &values) {
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(s, int(i + 1), values[i].constData(), int(values[i].size()), SQLITE_STATIC);
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    };
    qint64 recordId = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < invoices; ++i) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            run(st[0], {});
            qint64 drawn[2];
            for (int c = 1; c <= 2; ++c) {
                sqlite3_bind_int(st[1], 1, c);
                sqlite3_step(st[1]);
                drawn[c - 1] = sqlite3_column_int64(st[1], 0) + 1;
                sqlite3_reset(st[1]);
                run(st[2], {QByteArray::number(c), QByteArray::number(drawn[c - 1])});
            }
            const RawInvoice rows = rawRows(recordId, drawn[0], drawn[1], round * invoices + i);
            for (const auto &r : rows.si)
                run(st[3], r);
            for (const auto &r : rows.st)
                run(st[4], r);
            for (const auto &r : rows.rt)
                run(st[5], r);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    // The rows really went in.
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM rt", -1, &count, nullptr);
    sqlite3_step(count);
    if (sqlite3_column_int64(count, 0) != qint64(state.iterations()) * invoices * 3)
        state.SkipWithError("the raw rows were not all written");
    sqlite3_finalize(count);
    for (sqlite3_stmt *s : st)
        sqlite3_finalize(s);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * invoices);
}

void BM_PostInvoicesSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    engine::Session session(QStringLiteral("BenchSqlite"));
    engine::Database db(session, QStringLiteral("BenchDB"));
    db.setDirectory(dir.path());
    prepareCompany(db);
    postAll(state, db);
}

struct ServerPlace {
    QString name = QStringLiteral("bench_sales_%1").arg(QCoreApplication::applicationPid());
    ServerPlace() { engine::ServerAdmin(server()).addDatabase(name, QStringLiteral("benchmark"), QStringLiteral("/bench/") + name); }
    ~ServerPlace()
    {
        try {
            engine::ServerAdmin(server()).removeDatabase(name, true);
        } catch (...) {
        }
    }
};

void BM_PostInvoicesPg(benchmark::State &state)
{
    ServerPlace place;
    engine::Session session(QStringLiteral("BenchPg"));
    session.setSessionType(engine::SessionType::Remote);
    session.setRemoteSettings(server());
    engine::Database db(session, QStringLiteral("BenchPgDB"));
    db.setRemoteDatabase(place.name);
    prepareCompany(db);
    postAll(state, db);
}

void BM_RawInvoicesPg(benchmark::State &state)
{
    ServerPlace place;
    auto engineConn = engine::openServerDatabase(server(), place.name);   // makes the schema
    PGconn *c = bench::rawConnection(*engineConn);
    for (const char *sql : rawSchema)
        PQclear(PQexec(c, sql));
    int k = 0;
    for (const char *sql : rawStatements) {
        const QByteArray name = "s" + QByteArray::number(k++);
        PGresult *r = PQprepare(c, name.constData(), sql, 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            state.SkipWithError(PQresultErrorMessage(r));
        PQclear(r);
    }
    auto run = [&](int statement, const std::vector<QByteArray> &values) {
        std::vector<const char *> v;
        for (const QByteArray &x : values)
            v.push_back(x.isEmpty() ? nullptr : x.constData());
        const QByteArray name = "s" + QByteArray::number(statement);
        PGresult *r = PQexecPrepared(c, name.constData(), int(v.size()), v.data(), nullptr, nullptr, 0);
        QByteArray first;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            first = PQgetvalue(r, 0, 0);
        else if (PQresultStatus(r) != PGRES_COMMAND_OK)
            state.SkipWithError(PQresultErrorMessage(r));
        PQclear(r);
        return first;
    };
    qint64 recordId = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < invoices; ++i) {
            PQclear(PQexec(c, "BEGIN"));
            run(0, {});
            qint64 drawn[2];
            for (int cnt = 1; cnt <= 2; ++cnt) {
                drawn[cnt - 1] = qint64(run(1, {QByteArray::number(cnt)}).toDouble()) + 1;
                run(2, {QByteArray::number(cnt), QByteArray::number(drawn[cnt - 1])});
            }
            const RawInvoice rows = rawRows(recordId, drawn[0], drawn[1], round * invoices + i);
            for (const auto &r : rows.si)
                run(3, r);
            for (const auto &r : rows.st)
                run(4, r);
            for (const auto &r : rows.rt)
                run(5, r);
            PQclear(PQexec(c, "COMMIT"));
        }
    }
    if (run(5 + 1, {}).toLongLong() != qint64(state.iterations()) * invoices * 3)
        state.SkipWithError("the raw rows were not all written");
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * invoices);
}

}

BENCHMARK(BM_PostInvoicesSqlite)->Name("BM_PostInvoices/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawInvoicesSqlite)->Name("BM_RawInvoices/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT")) {
        benchmark::RegisterBenchmark("BM_PostInvoices/pg", BM_PostInvoicesPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        benchmark::RegisterBenchmark("BM_RawInvoices/pg", BM_RawInvoicesPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    }
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
