// Opening the invoice window and the customers window in a small company
// (100 invoices, 100 customers) and a large one (50,000 invoices of two
// lines, 10,000 customers), on SQLite and (with VANTORELL_PG_PORT set) on
// PostgreSQL:
//   BM_OpenInvoiceWindow/<backend>/<invoices>
//   BM_OpenCustomersWindow/<backend>/<invoices>
// The window is built, shown and its first screen painted; the counter
// rss_growth_MB is what the process grew by while the first measured window
// was open (after one window opened and closed before measuring). The large company should cost at most twice the small one
// and grow by less than 20 MB; report the ratios of one run.
#include "bench/support/BenchWindowMain.h"
#include "contacts/Customers.h"
#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Connection.h"
#include "engine/Table.h"
#include "sales/SInvoice.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using InvoiceLedger::core;

double rssMegabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Rows written by SQL in one statement each: the counts, not the way they
// were written, are what the windows meet.
void bulkRows(engine::Database &db, int invoices, int customers)
{
    engine::Connection &c = db.connection();
    const QString series = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ");
    const QString t = core.toLower();
    c.exec(series.arg(customers)
           + QStringLiteral("INSERT INTO \"%1ra\" (\"customer\", \"company\", \"name\", \"status\", \"state\", "
                            "\"currency\", \"due days\") SELECT 'K' || i, 'Company ' || i, 'Company ' || i, "
                            "1000 + i, 'B', 'GBP', 30 FROM s")
                 .arg(t));
    // Each invoice: its main record and two line records in the ledger, a
    // header and two lines.
    for (int seq = 1; seq <= 3; ++seq)
        c.exec(series.arg(invoices)
               + QStringLiteral("INSERT INTO \"%1rt\" (\"date\", \"transaction\", \"customer\", "
                                "\"customer/invoice\", \"invoice\", \"status\", \"transaction type\", "
                                "\"void posted\", \"currency\", \"amount1\") SELECT 150000 + i / 50, "
                                "(1000 + i) * 100 + %2, 'K' || (i % %3 + 1), 'K' || (i % %3 + 1) || 'N' || i, "
                                "'N' || i, 0, 'I', 'S', 'GBP', 10.5 * i FROM s")
                     .arg(t)
                     .arg(seq)
                     .arg(customers));
    c.exec(series.arg(invoices)
           + QStringLiteral("INSERT INTO \"%1st\" (\"date\", \"transaction\", \"invoice\", \"posted\", \"void posted\", "
                            "\"status\", \"customer number\", \"terms\") SELECT 150000 + i / 50, (1000 + i) * 100 + 1, "
                            "'N' || i, 'Y', 'S', 0, 'K' || (i % %2 + 1), '30 DAYS' FROM s")
                 .arg(t)
                 .arg(customers));
    for (int line = 2; line <= 3; ++line)
        c.exec(series.arg(invoices)
               + QStringLiteral("INSERT INTO \"%1si\" (\"transaction\", \"quantity\", \"description\", \"vat code\", "
                                "\"unit price\", \"total income\", \"invoice\") SELECT (1000 + i) * 100 + %2, 1, "
                                "'Item', 'A', 10.5, 10.5, 'N' || i FROM s")
                     .arg(t)
                     .arg(line));
}

// A company of one size on one back end, opened in the data module as the
// program opens it.
struct Company {
    std::unique_ptr<CompanyTestDb> place;
    std::unique_ptr<TCRMDataModule> dm;

    Company(const QString &backend, int invoices, int customers, QString *why)
    {
        place = CompanyTestDb::create(backend, why);
        if (!place)
            return;
        InvoiceLedger::createTables(place->db());
        InvoiceLedger::seed(place->db());
        bulkRows(place->db(), invoices, customers);
        engine::Table vat(place->db(), core + QStringLiteral("VAT"));
        vat.open();
        vat.first();
        vat.edit();
        vat.fieldByName(QStringLiteral("VAT Rate")).setValue(QStringLiteral("175"));
        vat.post();
    }
    void open()
    {
        TolvaVars::ClearVars();
        TolvaVars::AccountsFileCore = core;
        TolvaVars::CurrentFileStub = core;
        TolvaVars::BaseCurrency = QStringLiteral("GBP");
        TolvaVars::CoreCurrency = QStringLiteral("EUR");
        TolvaVars::CurrencyRate = 0.6;
        TolvaVars::Tax1Name = QStringLiteral("VAT");
        TolvaVars::Tax2Name = QStringLiteral("ST2");
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        TolvaVars::UserResourceID = 7;
        TolvaVars::UseHomeCurrency = true;
        TolvaVars::UseDualTax = false;
        dm = std::make_unique<TCRMDataModule>();
        CRMDataModule = dm.get();
        dm->CRMSession->close();
        dm->QZSession->close();
        place->pointSession(*dm->CRMSession);
        place->pointSession(*dm->QZSession);
        place->pointDatabase(*dm->CRMDB);
        place->pointDatabase(*dm->QZ2DB);
        dm->RepointCompany(core, core, true);
    }
    void close()
    {
        CRMDataModule = nullptr;
        dm.reset();
    }
};

std::map<QString, std::unique_ptr<Company>> companies;

Company *company(benchmark::State &state)
{
    const QString backend = state.range(0) == 0 ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    const int invoices = int(state.range(1));
    const QString key = backend + QString::number(invoices);
    auto it = companies.find(key);
    if (it == companies.end()) {
        QString why;
        auto c = std::make_unique<Company>(backend, invoices, invoices >= 50000 ? 10000 : 100, &why);
        if (!c->place) {
            state.SkipWithError(qPrintable(why));
            return nullptr;
        }
        it = companies.emplace(key, std::move(c)).first;
    }
    return it->second.get();
}

template <class Window>
void openWindow(benchmark::State &state)
{
    Company *c = company(state);
    if (!c)
        return;
    c->open();
    // Once before measuring: what the first window of a run costs Qt itself
    // (fonts, styles) is not the company's size.
    {
        Window warm;
        warm.show();
        QCoreApplication::processEvents();
        warm.grab();
    }
    QCoreApplication::processEvents();
    double growth = -1;
    for (auto _ : state) {
        const double before = rssMegabytes();
        auto w = std::make_unique<Window>();
        w->show();
        QCoreApplication::processEvents();
        w->grab();   // the first screen painted
        if (growth < 0)
            growth = rssMegabytes() - before;
        state.PauseTiming();
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = growth;
    c->close();
}

void BM_OpenInvoiceWindow(benchmark::State &state) { openWindow<TSalesInvoice>(state); }
void BM_OpenCustomersWindow(benchmark::State &state) { openWindow<TCustomerEntry>(state); }

void sizes(benchmark::internal::Benchmark *b)
{
    const bool pg = !qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT");
    for (int backend = 0; backend <= (pg ? 1 : 0); ++backend)
        for (int invoices : {100, 50000})
            b->Args({backend, invoices});
    b->ArgNames({"pg", "invoices"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenInvoiceWindow)->Apply(sizes);
BENCHMARK(BM_OpenCustomersWindow)->Apply(sizes);

}

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv, [] { companies.clear(); });
}
