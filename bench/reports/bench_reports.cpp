// Rendering an invoice with the shipped layout QZSINVF, its lines from a
// callback pipeline (as many as the argument), to a PDF file and to a TIFF
// file:
//   BM_InvoicePdf/N    items per second are pages per second
//   BM_InvoiceTiff/N   the same at 200 dots per inch
// The counter "heap_MB" is the largest heap in use during one render above
// the heap in use before it (sampled as each line is read): it should stay
// at about one page's worth whatever the number of lines. Report pages per
// second of /500 and heap_MB of /100, /500 and /5000 from one run.
#include "reports/LayoutFormat.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"
#include "reports/ShippedLayouts.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

struct Invoice {
    int lines;
    size_t peak = 0;
    std::unique_ptr<reports::Report> report;
    std::unique_ptr<reports::JitPipeline> header, detail, customer, analysis;

    explicit Invoice(int n) : lines(n)
    {
        report = reports::parseLayout(reports::shippedLayout(QStringLiteral("QZSINVF")), QStringLiteral("QZSINVF"));
        auto one = [](const QString &name, QVariant (*value)(const QString &)) {
            return std::make_unique<reports::JitPipeline>(
                name, [] { return 1; }, [value](int, const QString &f) { return value(f); });
        };
        header = one(QStringLiteral("ppBDEPipeline4"), [](const QString &f) -> QVariant {
            return f == QLatin1String("Invoice") ? QVariant(QStringLiteral("I000000500")) : QVariant(QStringLiteral("x"));
        });
        customer = one(QStringLiteral("ppBDEPipeline3"), [](const QString &) -> QVariant { return QStringLiteral("Acme Ltd"); });
        analysis = one(QStringLiteral("ppJITPipeline1"), [](const QString &) -> QVariant { return QStringLiteral("17.5%"); });
        detail = std::make_unique<reports::JitPipeline>(
            QStringLiteral("ppBDEPipeline2"), [this] { return lines; },
            [this](int row, const QString &f) -> QVariant {
                peak = std::max(peak, heapInUse());
                if (f == QLatin1String("TCost"))
                    return 10.0 + row;
                if (f == QLatin1String("DescOnly"))
                    return QStringLiteral("Replacement part number %1 for the customer's order").arg(row);
                return QStringLiteral("%1").arg(row);
            });
        for (reports::Pipeline *p : {static_cast<reports::Pipeline *>(header.get()), static_cast<reports::Pipeline *>(detail.get()),
                                     static_cast<reports::Pipeline *>(customer.get()), static_cast<reports::Pipeline *>(analysis.get())})
            report->setPipeline(p->name(), p);
        report->setPipeline(QStringLiteral("ppBDEPipeline1"), customer.get());
    }
};

void run(benchmark::State &state, bool tiff)
{
    QTemporaryDir dir;
    Invoice invoice(int(state.range(0)));
    const QString file = dir.filePath(tiff ? QStringLiteral("i.tif") : QStringLiteral("i.pdf"));
    int64_t pages = 0;
    double peakMb = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        invoice.peak = before;
        pages += tiff ? reports::writeTiff(*invoice.report, file) : reports::writePdf(*invoice.report, file);
        peakMb = std::max(peakMb, double(invoice.peak - before) / (1024.0 * 1024.0));
    }
    state.SetItemsProcessed(pages);
    state.counters["heap_MB"] = peakMb;
}

void BM_InvoicePdf(benchmark::State &state) { run(state, false); }
void BM_InvoiceTiff(benchmark::State &state) { run(state, true); }

}

BENCHMARK(BM_InvoicePdf)->Arg(100)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoiceTiff)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
