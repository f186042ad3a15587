// What the invoice and payments windows do when the user moves, in a small
// company and in a large one, side by side (the cost should not follow the
// size of the company):
//   BM_InvoiceLast/pg/invoices       the invoice window's query (open sales
//                                    invoices, live, in date order): open and Last
//   BM_InvoiceCustomer/pg/invoices   the same sorted by customer: Locate a
//                                    customer, then one without invoices (which
//                                    falls through to Last)
//   BM_PaymentsPick/pg/invoices      the payments window picking a customer of
//                                    three invoices in either company
//                                    (Payments::loadAccount)
//   BM_OneCustomer/pg/invoices       loadAccount of one customer who has all
//                                    the invoices
// Each invoice is three ledger records (a main one and two lines). Sizes:
// VANTORELL_BENCH_INVOICES (default 50,000) for the large company of the
// first two and VANTORELL_BENCH_PAY_INVOICES (default 500,000) for the
// payments pick, against 100; one customer with 5,000 and 15,000 invoices
// (VANTORELL_BENCH_CUSTOMER_INVOICES sets the smaller; the larger is three
// times it). "rss_growth_MB" is how much the process grew over the
// iterations. With VANTORELL_PG_PORT set the /pg=1 rows run on PostgreSQL.
#include "bench/support/BenchMain.h"
#include "bench/support/BenchDatabase.h"
#include "bench/support/BenchPg.h"
#include "core/CompanySchema.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "sales/PaymentAccount.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <memory>

using bench::server;

namespace {

const QString core = QStringLiteral("INV");

int envSize(const char *name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A company whose ledger holds `invoices` open sales invoices of 3 records
// each, spread over `customers` customers (at most 900,000: "C10000" to
// "C99999", then "D10000" on, six characters as the field holds), one day
// per 50.
struct Company : bench::BenchDatabase {
    Company(bool postgres, int invoices, int customers)
        : BenchDatabase(postgres, QStringLiteral("inv_%1_%2").arg(invoices).arg(customers))
    {
        CompanySchema::createCompanyTables(*db, core, core, CompanySchema::CompanyDetails{});
        engine::Connection &c = db->connection();
        engine::TransactionGuard guard(*db);
        // Records 3i+1..3i+3 of invoice i: the main record (transaction i*100+1) and two lines.
        c.exec(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO \"invrt\" (\"date\", \"transaction\", \"customer\", \"customer/invoice\", \"invoice\", "
                   "\"status\", \"transaction type\", \"void posted\", \"due date\", \"amount1\", \"currency\") "
                   "SELECT 150000 + (i / 3) / 50, (i / 3) * 100 + 1 + i % 3, c, c || 'I' || (i / 3), 'I' || (i / 3), "
                   "0, 'I', 'S', 150030 + (i / 3) / 50, 1000, 'EUR' "
                   "FROM (SELECT i, substr('CDEFGHIJKL', 1 + k / 90000, 1) || (10000 + k % 90000) AS c "
                   "FROM (SELECT i, (i / 3) % %2 AS k FROM n) AS ik) AS m")
                   .arg(invoices * 3 - 1)
                   .arg(customers));
        guard.commit();
        c.exec(QStringLiteral("ANALYZE"));
    }
};

// One company per back end, size and spread, made when first asked for.
std::map<std::tuple<bool, int, int>, std::unique_ptr<Company>> made;

Company &company(bool postgres, int invoices, int customers)
{
    auto &c = made[{postgres, invoices, customers}];
    if (!c)
        c = std::make_unique<Company>(postgres, invoices, customers);
    return *c;
}

// The invoice window's query, as it opens it.
std::unique_ptr<engine::Query> invoiceQuery(engine::Database &db, const QString &orderBy)
{
    auto q = std::make_unique<engine::Query>(db);
    q->setSql({QStringLiteral("Select *"), QStringLiteral("from \"INVRT\""), QStringLiteral("as RTran"),
               QStringLiteral("where (RTran.\"Status\" = 0) and (RTran.\"Void Posted\"='S' ) and "
                              "(RTran.\"Transaction Type\" = 'I')"),
               orderBy});
    q->setRequestLive(true);
    return q;
}

void BM_InvoiceLast(benchmark::State &state)
{
    Company &co = company(state.range(0) != 0, int(state.range(1)), 100);
    const double before = residentMB();
    for (auto _ : state) {
        auto q = invoiceQuery(*co.db, QString());
        q->open();
        q->last();
        benchmark::DoNotOptimize(q->fieldByName(QStringLiteral("Invoice")).asString());
    }
    state.counters["rss_growth_MB"] = residentMB() - before;
}

void BM_InvoiceCustomer(benchmark::State &state)
{
    Company &co = company(state.range(0) != 0, int(state.range(1)), 100);
    const double before = residentMB();
    for (auto _ : state) {
        auto q = invoiceQuery(*co.db, QStringLiteral("Order by RTran.\"Customer\""));
        q->open();
        if (!q->locate(QStringLiteral("Customer"), QStringLiteral("C10042")))
            state.SkipWithError("customer not found");
        if (q->locate(QStringLiteral("Customer"), QStringLiteral("NONE")))
            state.SkipWithError("a customer without invoices found");
        q->last();
        benchmark::DoNotOptimize(q->fieldByName(QStringLiteral("Invoice")).asString());
    }
    state.counters["rss_growth_MB"] = residentMB() - before;
}

void loadAccount(benchmark::State &state, Company &co, const QString &customer)
{
    Payments::CurrencyRates rates(*co.db, core);
    std::size_t items = 0;
    const double before = residentMB();
    for (auto _ : state) {
        const Payments::CustomerAccount a = Payments::loadAccount(*co.db, core, {customer, QStringLiteral("EUR"), 0}, rates);
        items = a.items.size();
    }
    state.counters["items"] = double(items);
    state.counters["rss_growth_MB"] = residentMB() - before;
}

void BM_PaymentsPick(benchmark::State &state)
{
    // Three invoices a customer at any size (up to 2,700,000 invoices), so
    // that only the company's size differs.
    const int invoices = int(state.range(1));
    loadAccount(state, company(state.range(0) != 0, invoices, std::clamp((invoices + 2) / 3, 1, 900000)),
                QStringLiteral("C10001"));
}

void BM_OneCustomer(benchmark::State &state)
{
    loadAccount(state, company(state.range(0) != 0, int(state.range(1)), 1), QStringLiteral("C10000"));
}

void registerAll(int pg)
{
    const int large = envSize("VANTORELL_BENCH_INVOICES", 50000);
    const int pay = envSize("VANTORELL_BENCH_PAY_INVOICES", 500000);
    const int one = envSize("VANTORELL_BENCH_CUSTOMER_INVOICES", 5000);
    const char *suffix = pg ? "/pg" : "/sqlite";
    for (int n : {100, large})
        benchmark::RegisterBenchmark((std::string("BM_InvoiceLast") + suffix).c_str(), BM_InvoiceLast)
            ->Args({pg, n})->ArgNames({"pg", "invoices"})->Unit(benchmark::kMillisecond);
    for (int n : {100, large})
        benchmark::RegisterBenchmark((std::string("BM_InvoiceCustomer") + suffix).c_str(), BM_InvoiceCustomer)
            ->Args({pg, n})->ArgNames({"pg", "invoices"})->Unit(benchmark::kMillisecond);
    for (int n : {100, pay})
        benchmark::RegisterBenchmark((std::string("BM_PaymentsPick") + suffix).c_str(), BM_PaymentsPick)
            ->Args({pg, n})->ArgNames({"pg", "invoices"})->Unit(benchmark::kMillisecond);
    for (int n : {one, 3 * one})
        benchmark::RegisterBenchmark((std::string("BM_OneCustomer") + suffix).c_str(), BM_OneCustomer)
            ->Args({pg, n})->ArgNames({"pg", "invoices"})->Unit(benchmark::kMillisecond);
}

}

int main(int argc, char **argv)
{
    registerAll(0);
    return bench::runBenchmarks(argc, argv, [] { registerAll(1); }, [] { made.clear(); });
}
