// The history window and the statistics behind it in a large company:
// 1,000,000 activities and 1,000,000 ledger records, of which one customer
// has 10,000 activities and 5,000 ledger records and another 100 and 50.
//   BM_OpenHistory/pg:<0|1>/activities:<100|10000>
//       the window built and shown on the company's first customer (who has
//       nothing), then moved to the customer, its first screen painted. The
//       many should cost at most three times the few: the window reads what
//       it shows, never the tables.
//   BM_SalesStats/pg:<0|1>   the sales statistics query of the large
//       customer through the engine (open, read its row, close)
//   BM_SalesStatsRaw         the very SQL the engine runs for it, prepared and
//       stepped in raw SQLite (the sqlite3 shell's work); the engine should
//       cost at most 1.5 times as much.
// PostgreSQL rows run with VANTORELL_PG_PORT set. Report ratios of one run.
#include "contacts/EventHistory.h"
#include "core/CRMData.h"
#include "core/CompanySchema.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Query.h"
#include "engine/SqlTranslate.h"
#include "engine/Table.h"
#include "engine/sql/SqliteFunctions.h"
#include "tests/support/CompanyTestDb.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const QString stub = QStringLiteral("H");
constexpr int Activities = 1000000;
constexpr int LedgerRows = 1000000;
constexpr int Others = 998;   // customers besides the two measured

// Rows written by SQL in one statement each.
void bulkRows(engine::Database &db, bool pg)
{
    engine::Connection &c = db.connection();
    const QString series = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ");
    const QString date = pg ? QStringLiteral("DATE '2020-01-01' + (i % 2000)")
                            : QStringLiteral("date('2020-01-01', '+' || (i % 2000) || ' days')");
    // The first customer (code order) has nothing; BIG and SMALL are measured.
    c.exec(QStringLiteral("INSERT INTO \"hra\" (\"customer\", \"company\", \"name\", \"status\", \"state\", \"currency\") "
                          "VALUES ('A0', 'Empty Ltd', 'Empty Ltd', 1, 'B', 'GBP'), "
                          "('BIG', 'Big Ltd', 'Big Ltd', 1001, 'B', 'GBP'), "
                          "('SMALL', 'Small Ltd', 'Small Ltd', 1002, 'B', 'GBP')"));
    c.exec(series.arg(Others)
           + QStringLiteral("INSERT INTO \"hra\" (\"customer\", \"company\", \"name\", \"status\", \"state\", "
                            "\"currency\") SELECT 'K' || i, 'Company ' || i, 'Company ' || i, 2000 + i, 'B', 'GBP' FROM s"));
    c.exec(QStringLiteral("INSERT INTO \"hco\" (\"contactid\", \"firstname\", \"lastname\", \"company\") VALUES "
                          "(29, 'Ann', 'Big', 'Big Ltd'), (30, 'Sam', 'Small', 'Small Ltd')"));
    const QString customer = QStringLiteral("CASE WHEN i <= 10000 THEN 1001 WHEN i <= 10100 THEN 1002 "
                                            "ELSE 2001 + (i % %1) END")
                                 .arg(Others);
    c.exec(series.arg(Activities)
           + QStringLiteral("INSERT INTO \"hev\" (\"eventid\", \"customerid\", \"contactid\", \"resourceid\", "
                            "\"eventtype\", \"date\", \"description\", \"probability\", \"value\", \"evalue\", "
                            "\"status\") SELECT 13 + i, %1, CASE WHEN i <= 10000 THEN 29 ELSE 30 END, 1, i % 7, %2, "
                            "'Activity ' || i, 50, (i % 1000) * 10000, (i % 1000) * 12500, i % 10 FROM s")
                 .arg(customer, date));
    const QString code = QStringLiteral("CASE WHEN i <= 5000 THEN 'BIG' WHEN i <= 5050 THEN 'SMALL' "
                                        "ELSE 'K' || (1 + i % %1) END")
                             .arg(Others);
    c.exec(series.arg(LedgerRows)
           + QStringLiteral("INSERT INTO \"hrt\" (\"date\", \"transaction\", \"customer\", \"description1\", "
                            "\"debit or credit1\", \"amount1\", \"baseamount1\", \"euramount1\", \"currency\") "
                            "SELECT 150000 + i / 100, i * 100 + 1, %1, 'Invoice ' || i, "
                            "CASE WHEN i % 4 = 0 THEN 'C' ELSE 'D' END, 100 * (i % 500), 100 * (i % 500), "
                            "125 * (i % 500), 'GBP' FROM s")
                 .arg(code));
    c.exec(QStringLiteral("ANALYZE"));
}

struct Company {
    std::unique_ptr<CompanyTestDb> place;
    std::unique_ptr<TCRMDataModule> dm;

    Company(const QString &backend, QString *why)
    {
        place = CompanyTestDb::create(backend, why);
        if (!place)
            return;
        CompanySchema::CompanyDetails d;
        d.name = QStringLiteral("Bench");
        CompanySchema::createCompanyTables(place->db(), stub, stub, d);
        bulkRows(place->db(), place->backend() == QLatin1String("postgres"));
        TolvaVars::ClearVars();
        TolvaVars::AccountsFileCore = stub;
        TolvaVars::CurrentFileStub = stub;
        TolvaVars::BaseCurrency = QStringLiteral("GBP");
        TolvaVars::CoreCurrency = QStringLiteral("EUR");
        TolvaVars::CurrencyRate = 0.8;
        TolvaVars::UserResourceID = 1;
        TolvaVars::UseHomeCurrency = true;
        TolvaVars::ShowSalesValues = true;
        dm = std::make_unique<TCRMDataModule>();
        CRMDataModule = dm.get();
        dm->CRMSession->close();
        dm->QZSession->close();
        place->pointSession(*dm->CRMSession);
        place->pointSession(*dm->QZSession);
        place->pointDatabase(*dm->CRMDB);
        place->pointDatabase(*dm->QZ2DB);
        dm->RepointCompany(stub, stub, false);
    }
    ~Company()
    {
        CRMDataModule = nullptr;
        dm.reset();
    }
};

// One company at a time: the data module's sessions are named, so two
// cannot live together. The benchmarks are registered back end by back end.
std::unique_ptr<Company> current;
int currentBackend = -1;

Company *company(benchmark::State &state, int backend)
{
    if (currentBackend != backend) {
        current.reset();
        currentBackend = backend;
        QString why;
        current = std::make_unique<Company>(backend == 0 ? QStringLiteral("sqlite") : QStringLiteral("postgres"), &why);
        if (!current->place) {
            current.reset();
            currentBackend = -1;
            state.SkipWithError(qPrintable(why));
            return nullptr;
        }
    }
    CRMDataModule = current->dm.get();
    return current.get();
}

void showCustomer(TEventHistory &w, const QString &code)
{
    const int row = w.EditCust->findCustomerCode(code);
    w.EditCust->setCurrentIndex(row);
    w.EditCustChange(row);
}

void BM_OpenHistory(benchmark::State &state)
{
    if (!company(state, int(state.range(0))))
        return;
    const QString code = state.range(1) >= 10000 ? QStringLiteral("BIG") : QStringLiteral("SMALL");
    {
        // Once before measuring: the first window of a run costs Qt itself.
        TEventHistory warm;
        warm.show();
        QCoreApplication::processEvents();
        warm.grab();
    }
    for (auto _ : state) {
        auto w = std::make_unique<TEventHistory>();
        w->show();
        QCoreApplication::processEvents();
        showCustomer(*w, code);
        QCoreApplication::processEvents();
        w->grab();
        if (CRMDataModule->CustRecs->fieldByName(QStringLiteral("Customer")).asString() != code)
            state.SkipWithError("the customer was not reached");
        state.PauseTiming();
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The sales statistics of the large customer, as the statistics tab reads them.
void BM_SalesStats(benchmark::State &state)
{
    if (!company(state, int(state.range(0))))
        return;
    engine::Query &q = *CRMDataModule->SalesStatsQry;
    q.setParamsSource(nullptr);
    double total = 0;
    for (auto _ : state) {
        q.params().setValue(QStringLiteral("Customer"), QStringLiteral("BIG"));
        q.open();
        total = q.fieldByName(QStringLiteral("SalesTotal")).asFloat();
        q.close();
    }
    benchmark::DoNotOptimize(total);
    state.counters["SalesTotal"] = total;
}

void BM_SalesStatsRaw(benchmark::State &state)
{
    Company *c = company(state, 0);
    if (!c)
        return;
    engine::Database &db = *CRMDataModule->QZ2DB;
    engine::TranslateOptions o;
    o.backend = engine::BackendKind::Sqlite;
    o.lookup = db.tableLookup();
    const engine::TranslatedSql tr = engine::translateSql(CRMDataModule->SalesStatsQry->sql().join(u'\n'), o);
    const QByteArray file = (c->place->location() + QStringLiteral("/vantorell.db")).toUtf8();
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("raw open failed");
        sqlite3_close(raw);
        return;
    }
    // The functions translated SQL calls, as the engine's own connection has them.
    engine::registerSqliteFunctions(raw);
    const QByteArray sql = tr.sql.toUtf8();
    if (qEnvironmentVariableIsSet("BENCH_SHOW_SQL"))
        qInfo("%s", sql.constData());
    double total = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(raw));
            break;
        }
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
            sqlite3_bind_text(st, i, "BIG", -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                if (qstricmp(sqlite3_column_name(st, i), "SalesTotal") == 0)
                    total = sqlite3_column_double(st, i);
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    benchmark::DoNotOptimize(total);
    state.counters["SalesTotal"] = total;
}

bool withPg()
{
    return !qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT");
}

void registerAll()
{
    for (int backend = 0; backend <= (withPg() ? 1 : 0); ++backend) {
        auto *open = benchmark::RegisterBenchmark("BM_OpenHistory", BM_OpenHistory);
        for (int activities : {100, 10000})
            open->Args({backend, activities});
        open->ArgNames({"pg", "activities"})->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SalesStats", BM_SalesStats)
            ->Args({backend})
            ->ArgNames({"pg"})
            ->Unit(benchmark::kMillisecond);
        if (backend == 0)
            benchmark::RegisterBenchmark("BM_SalesStatsRaw", BM_SalesStatsRaw)->Unit(benchmark::kMillisecond);
    }
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current.reset();
    return 0;
}
