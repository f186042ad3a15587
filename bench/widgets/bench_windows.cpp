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
#include "bench/support/BenchCompany.h"
#include "bench/support/BenchWindowMain.h"
#include "contacts/Customers.h"
#include "sales/SInvoice.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using Company = bench::WindowCompany;
using bench::residentMegabytes;

std::map<QString, std::unique_ptr<Company>> companies;

Company *company(benchmark::State &state)
{
    const QString backend = state.range(0) == 0 ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    const int invoices = int(state.range(1));
    const QString key = backend + QString::number(invoices);
    auto it = companies.find(key);
    if (it == companies.end()) {
        QString why;
        auto c = std::make_unique<Company>(backend, invoices >= 50000 ? 10000 : 100, invoices, &why);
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
        const double before = residentMegabytes();
        auto w = std::make_unique<Window>();
        w->show();
        QCoreApplication::processEvents();
        w->grab();   // the first screen painted
        if (growth < 0)
            growth = residentMegabytes() - before;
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
