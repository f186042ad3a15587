// The chat:
//   BM_SplitLines/chunk     the line splitter over 100,000 chat lines (about
//                           4 MB) arriving in reads of `chunk` bytes
//   BM_SplitWhole           QByteArray::split of the same bytes in one piece,
//                           the floor for the splitter
//   BM_ChatPane/lines       the chat window: a test chat server sends that
//                           many lines in one write; time until the pane
//                           shows them all (per-line cost should not grow
//                           with the conversation)
// Build it Release (-DVANTORELL_BENCH=ON, target bench_chat).
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "messaging/ChatForm.h"
#include "messaging/ChatProtocol.h"
#include "platform/IniFile.h"
#include "tests/messaging/ChatTestServer.h"
#include "tests/support/TempFolders.h"
#include "bench/support/BenchWindowMain.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

QByteArray chatBytes(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += "user" + QByteArray::number(i % 7) + ":/e" + QByteArray::number(10 + i % 20)
                 + "a line of the conversation number " + QByteArray::number(i) + "\r\n";
    return bytes;
}

void BM_SplitLines(benchmark::State &state)
{
    const QByteArray bytes = chatBytes(100000);
    const qsizetype chunk = state.range(0);
    for (auto _ : state) {
        ChatProtocol::LineSplitter splitter;
        qsizetype lines = 0;
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            lines += splitter.feed(bytes.mid(at, chunk)).size();
        if (lines != 100000)
            state.SkipWithError("lines lost");
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SplitLines)->Arg(7)->Arg(1460)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_SplitWhole(benchmark::State &state)
{
    const QByteArray bytes = chatBytes(100000);
    for (auto _ : state) {
        const QList<QByteArray> lines = bytes.split('\n');
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SplitWhole)->Unit(benchmark::kMillisecond);

void BM_ChatPane(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray bytes = chatBytes(count);
    for (auto _ : state) {
        state.PauseTiming();
        ChatTestServer server;
        server.start();
        TempFolders folders;
        {
            IniFile ini(SettingsFiles::tolvaIni());
            ini.writeString(QStringLiteral("CHAT"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
            ini.writeInteger(QStringLiteral("CHAT"), QStringLiteral("Port"), server.port());
        }
        TolvaVars::LogonUserID = QStringLiteral("user0");
        TChatForm form;
        form.show();
        if (!QTest::qWaitFor([&] { return form.isConnected() && server.peers().size() == 1; }, 5000))
            state.SkipWithError("no connection");
        state.ResumeTiming();
        server.sendRaw(bytes);
        if (!QTest::qWaitFor([&] { return form.memLines->document()->blockCount() >= count; }, 600000))
            state.SkipWithError("lines missing");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChatPane)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv);
}
