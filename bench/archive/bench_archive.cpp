// Backup archives against gzip: a company folder of VANTORELL_BENCH_ARCHIVE_MB
// megabytes (default 200: ledger-like text lines and some incompressible
// attachments) archived at the fastest level on 1, 2 and 4 threads, and
// restored, each timed against `gzip -1` and `gunzip` of the same bytes
// (files given to gzip in one run, its output written to a file as the
// archive is). Counters: MB/s of source bytes, the ratio to gzip's
// throughput (above 1: faster), and the peak memory the operation added.
#include "admin/BackupFile.h"
#include "bench/support/BenchMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// State shared by the whole program. prepare() fills it once with the source files, their total
// size and the gzip and gunzip times; the benchmarks then read those times as their yardstick and
// use the paths for the archive and the restored folder. All paths lie inside the temporary
// directory, which is removed with this object.
struct Data {
    QTemporaryDir dir;
    QString folder, archive, restored, gz;
    QStringList files;
    qint64 bytes = 0;
    double gzipSeconds = 0, gunzipSeconds = 0;
};

// Null until prepare() has run, so no benchmark may start before that. main deletes it at the end,
// since a plain pointer would leave the temporary directory behind.
Data *data = nullptr;

// Kilobytes of the process's peak resident memory since the last reset.
long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The key is six characters long; stol skips the blanks after it and stops at " kB".
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// The resident size at this moment, in kilobytes. The benchmarks take it before an operation and
// subtract it from the peak afterwards.
long currentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

void resetPeak()
{
    // The temporary stream closes at the end of the statement, so the reset has reached the kernel
    // before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double timed(const QString &program, const QStringList &args, const QString &out)
{
    QProcess p;
    // The output goes straight from the child to the file, so none of it passes through this
    // process and slows the tool down.
    p.setStandardOutputFile(out);
    QElapsedTimer t;
    // Started before the process, so launching the program is part of the measured time.
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

void prepare()
{
    data = new Data;
    data->folder = data->dir.filePath(QStringLiteral("company"));
    data->archive = data->dir.filePath(QStringLiteral("company.bck"));
    data->restored = data->dir.filePath(QStringLiteral("restored"));
    data->gz = data->dir.filePath(QStringLiteral("company.gz"));
    QDir().mkpath(data->folder);
    const qint64 target = qint64(bench::envSize("VANTORELL_BENCH_ARCHIVE_MB", 200)) * 1024 * 1024;
    // A fixed seed, so each run with the same size setting gets the same bytes and results stay
    // comparable.
    QRandomGenerator g(42);
    int n = 0;
    while (data->bytes < target) {
        const QString name = data->folder + QStringLiteral("/file%1.dat").arg(n, 3, 10, QLatin1Char('0'));
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        // Files of 8 MB, the last taking what remains: 200 MB makes 25 files, of which numbers 9
        // and 19 are the incompressible ones.
        const qint64 size = std::min<qint64>(8 * 1024 * 1024, target - data->bytes);
        QByteArray chunk;
        qint64 written = 0;
        const bool attachment = n % 10 == 9;   // one file in ten does not compress
        while (written < size) {
            chunk.clear();
            if (attachment) {
                chunk.resize(65536);
                for (char &c : chunk)
                    c = char(g.generate() & 0xff);
            } else {
                while (chunk.size() < 65536)
                    chunk += QStringLiteral("%1;CUST%2;INV%3;%4.%5;EUR;Ledger posting for account %6\r\n")
                                 .arg(g.bounded(100000))
                                 .arg(g.bounded(5000), 5, 10, QLatin1Char('0'))
                                 .arg(g.bounded(1000000))
                                 .arg(g.bounded(100000))
                                 .arg(g.bounded(100), 2, 10, QLatin1Char('0'))
                                 .arg(g.bounded(900) + 100)
                                 .toLatin1();
            }
            // A text chunk ends with a whole line and so can run past 65,536 bytes. Cutting it to
            // what the file still needs keeps the size exact, though the last line may be broken
            // off.
            chunk.truncate(std::min<qint64>(chunk.size(), size - written));
            f.write(chunk);
            written += chunk.size();
        }
        data->files << name;
        data->bytes += size;
        ++n;
    }
    data->gzipSeconds = timed(QStringLiteral("gzip"), QStringList{QStringLiteral("-1"), QStringLiteral("-c")} + data->files,
                              data->gz);
    data->gunzipSeconds = timed(QStringLiteral("gunzip"), {QStringLiteral("-c"), data->gz},
                                data->dir.filePath(QStringLiteral("gunzipped")));
    // Only its timing was wanted; removing it frees a full second copy of the data.
    QFile::remove(data->dir.filePath(QStringLiteral("gunzipped")));
    std::printf("%lld MB in %d files; gzip -1: %.0f MB/s (%.1f%% of the bytes), gunzip: %.0f MB/s\n",
                data->bytes >> 20, n, data->bytes / 1048576.0 / data->gzipSeconds,
                100.0 * QFileInfo(data->gz).size() / double(data->bytes), data->bytes / 1048576.0 / data->gunzipSeconds);
}

void BM_Backup(benchmark::State &state)
{
    const int threads = int(state.range(0));
    double seconds = 0, rate = 0;
    long added = 0;
    for (auto _ : state) {
        TBackupFile b;
        b.setThreads(threads);
        const long before = currentKb();
        // The base size is read first and the peak reset just before the work, so the difference
        // shows only what the backup added.
        resetPeak();
        QElapsedTimer t;
        t.start();
        if (!b.Backup({data->folder + QStringLiteral("/*")}, data->archive))
            state.SkipWithError("backup failed");
        seconds = t.elapsed() / 1000.0;
        added = std::max(added, peakKb() - before);
        rate = QFileInfo(data->archive).size() * 100.0 / double(data->bytes);
        // The benchmark is registered with manual time, so this value is what gets reported; the
        // set-up above stays out of it.
        state.SetIterationTime(seconds);
    }
    state.counters["MB/s"] = data->bytes / 1048576.0 / seconds;
    // Gzip's time over ours for the same bytes: 4 s against 0.5 s gives 8. The seconds are those
    // of the last iteration, while the peak is the highest of all.
    state.counters["vs_gzip-1"] = data->gzipSeconds / seconds;
    state.counters["peak_MB"] = added / 1024.0;
    state.counters["size_%"] = rate;
}

// Needs the archive that BM_Backup leaves behind, and so has to be registered after it.
void BM_Restore(benchmark::State &state)
{
    double seconds = 0;
    long added = 0;
    for (auto _ : state) {
        TBackupFile b;
        const long before = currentKb();
        resetPeak();
        QElapsedTimer t;
        t.start();
        if (!b.Restore(data->archive, data->restored))
            state.SkipWithError("restore failed");
        seconds = t.elapsed() / 1000.0;
        added = std::max(added, peakKb() - before);
        state.SetIterationTime(seconds);
    }
    state.counters["MB/s"] = data->bytes / 1048576.0 / seconds;
    state.counters["vs_gunzip"] = data->gunzipSeconds / seconds;
    state.counters["peak_MB"] = added / 1024.0;
}

}

// The argument is the thread count. The 4-thread run comes last, so its archive is the one
// BM_Restore reads in a full run.
BENCHMARK(BM_Backup)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the benchmarks run, as they use the files and the gzip times it provides.
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete data;
    return 0;
}
