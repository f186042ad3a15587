#pragma once
// The main of a benchmark executable: Qt's core application, the benchmarks
// registered so far, those on the test PostgreSQL (registerPg) when
// VANTORELL_PG_PORT is set, and `finish` once they have run.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace bench {

// A size of a benchmark, settable by the environment variable `name` (so
// that a reader can try ten times as many rows); `fallback` when unset.
inline int envSize(const char *name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

inline int runBenchmarks(int argc, char **argv, const std::function<void()> &registerPg,
                         const std::function<void()> &finish = {})
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT") && registerPg)
        registerPg();
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    if (finish)
        finish();
    return 0;
}

}
