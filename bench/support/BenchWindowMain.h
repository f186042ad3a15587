#pragma once
// The main of a benchmark executable that shows windows: an offscreen Qt
// application, the benchmarks registered, and `finish` (which lets go of
// what the benchmarks kept) before the application ends.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

namespace bench {

inline int runWindowBenchmarks(int argc, char **argv, const std::function<void()> &finish = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (finish)
        finish();
    return 0;
}

}
