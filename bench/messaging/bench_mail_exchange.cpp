// The background exchange against the real Dovecot, 1,000 messages of
// 20 KB each waiting in erin's mailbox:
//   BM_BackgroundExchange   the alert timer's exchange fetching them all
//                           (stored whole, deleted on the server); the
//                           counter LongestPauseMs is the longest time the
//                           user-interface thread went without serving a
//                           1 ms timer while it ran (goal: under 100 ms);
//                           FirstPauseMs the part of it before the exchange
//                           first lets the event loop run
//   BM_InteractiveGetMessage the mail window's Get Message of the same
//                           messages, one row after the other, after a Get
//                           Headers (which is not timed)
// Both report messages per second (goal: the exchange within 1.2x of Get
// Message). Needs the test mail servers (scripts/mail-start.sh FOLDER &&
// source FOLDER/env); build it Release (-DVANTORELL_BENCH=ON, target
// bench_mail_exchange).
#include <QCoreApplication>

#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "messaging/MailForm.h"
#include "messaging/MailTransfer.h"
#include "messaging/net/IpWatcher.h"
#include "bench/messaging/BenchMail.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/messaging/MailWindowFixture.h"

#include "bench/support/BenchWindowMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

const QString erin = QStringLiteral("erin");
constexpr int messageCount = 1000;
void fillMailbox()
{
    MailTestServer::clearMailbox(erin);
    for (int i = 0; i < messageCount; ++i)
        MailTestServer::putMessage(erin, benchmail::benchMessage(i));
}

// Erin's settings pointing at the test servers, in a start-up folder of its own.
struct Erin : MailWindowFixture {
    Erin() : MailWindowFixture(MailTestServer::address(erin))
    {
        TolvaVars::UserPOPServer = MailTestServer::host();
        TolvaVars::UserPOPPort = MailTestServer::pop3Port();
        TolvaVars::UserPOPUserName = erin;
        TolvaVars::UserPOPPassword = MailTestServer::password();
        TolvaVars::CompanyMailServer.clear();
    }
    int wholeRows()
    {
        engine::Table t(db(), mailbox::TableName);
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t.fieldByName(QStringLiteral("Retrrieved")).asBoolean() ? 1 : 0;
        return n;
    }
};

void BM_BackgroundExchange(benchmark::State &state)
{
    if (!MailTestServer::configured()) {
        state.SkipWithError("the test mail servers are not running");
        return;
    }
    double longest = 0;
    double first = 0;   // before the exchange first lets the event loop run
    for (auto _ : state) {
        state.PauseTiming();
        fillMailbox();
        auto erin = std::make_unique<Erin>();
        QElapsedTimer sinceTick;
        qint64 pause = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 gap = sinceTick.restart();
            if (ticks++ == 0)
                first = std::max(first, double(gap));
            pause = std::max(pause, gap);
        });
        state.ResumeTiming();
        sinceTick.start();
        ticker.start();
        const mailtransfer::ExchangeOutcome outcome = mailtransfer::exchangeMail(true);
        ticker.stop();
        pause = std::max(pause, sinceTick.elapsed());
        state.PauseTiming();
        if (outcome.newMail != messageCount || erin->wholeRows() != messageCount)
            state.SkipWithError("not every message was stored");
        longest = std::max(longest, double(pause));
        erin.reset();
        state.ResumeTiming();
    }
    state.counters["LongestPauseMs"] = longest;
    state.counters["FirstPauseMs"] = first;
    state.SetItemsProcessed(int64_t(state.iterations()) * messageCount);
}

void BM_InteractiveGetMessage(benchmark::State &state)
{
    if (!MailTestServer::configured()) {
        state.SkipWithError("the test mail servers are not running");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fillMailbox();
        auto erin = std::make_unique<Erin>();
        TMainMailForm &w = erin->open();
        w.IdIPWatch1->setActive(false);
        w.IdIPWatch1->addressSource = [] { return QStringLiteral("192.0.2.10"); };
        w.IdIPWatch1->check();
        erin->select(QStringLiteral("Inbox"));
        w.GetHdrsBtnClick();
        state.ResumeTiming();
        engine::Table &rows = *w.Mailbox;
        for (rows.first(); !rows.eof(); rows.next())
            w.GetBodyClick();
        state.PauseTiming();
        if (erin->wholeRows() != messageCount)
            state.SkipWithError("not every message was fetched");
        erin.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * messageCount);
}

}

BENCHMARK(BM_BackgroundExchange)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_InteractiveGetMessage)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv);
}
