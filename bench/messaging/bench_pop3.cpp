// Fetching mail from the real Dovecot POP3 server on loopback:
//   BM_Pop3ClientRetr   our Pop3Client: one session, RETR of each of the
//                       1,000 messages (20 KB each), QUIT
//   BM_CurlPop3Retr     libcurl's POP3 doing the same RETRs over one
//                       connection (one easy handle, kept alive between the
//                       transfers), then QUIT
// Both deliver the dot-unstuffed message bytes; each run checks that every
// message arrived whole. Needs the test mail servers (scripts/mail-start.sh
// FOLDER && source FOLDER/env); the messages go into erin's mailbox, which is
// emptied first. Rates are by wall time (the server's share included).
// Report messages per second and the ratio of the two; build it Release
// (-DVANTORELL_BENCH=ON, target bench_pop3).
#include <QCoreApplication>

#include "messaging/net/Pop3Client.h"
#include "bench/messaging/BenchMail.h"
#include "tests/mailnet/MailTestServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

namespace {

const QString user = QStringLiteral("erin");
constexpr int messageCount = 1000;
using benchmail::benchMessage;

// Sum of the CR LF sizes, which is what a whole fetch yields.
qint64 expectedBytes = 0;

bool fillMailbox()
{
    if (!MailTestServer::configured())
        return false;
    MailTestServer::clearMailbox(user);
    expectedBytes = 0;
    for (int i = 0; i < messageCount; ++i) {
        const QByteArray m = benchMessage(i);
        MailTestServer::putMessage(user, m);
        expectedBytes += MailTestServer::crlf(m).size();
    }
    return true;
}

void BM_Pop3ClientRetr(benchmark::State &state)
{
    for (auto _ : state) {
        mailnet::Pop3Client pop;
        pop.host = MailTestServer::host();
        pop.port = MailTestServer::pop3Port();
        pop.username = user;
        pop.password = MailTestServer::password();
        pop.timeoutMs = 20000;
        qint64 bytes = 0;
        try {
            pop.connectToServer();
            for (int n = 1; n <= messageCount; ++n) {
                const std::optional<QByteArray> m = pop.retrieve(n);
                if (!m) {
                    state.SkipWithError("RETR refused");
                    return;
                }
                bytes += m->size();
            }
            pop.disconnectFromServer();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
        if (bytes != expectedBytes) {
            state.SkipWithError("the messages did not arrive whole");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * messageCount);
    state.SetBytesProcessed(state.iterations() * expectedBytes);
}

size_t appendTo(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

void BM_CurlPop3Retr(benchmark::State &state)
{
    const QByteArray base = "pop3://" + MailTestServer::host().toUtf8() + ':'
                            + QByteArray::number(MailTestServer::pop3Port()) + '/';
    const QByteArray name = user.toUtf8();
    const QByteArray password = MailTestServer::password().toUtf8();
    for (auto _ : state) {
        CURL *curl = curl_easy_init();
        QByteArray message;
        curl_easy_setopt(curl, CURLOPT_USERNAME, name.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &message);
        qint64 bytes = 0;
        for (int n = 1; n <= messageCount; ++n) {
            const QByteArray url = base + QByteArray::number(n);
            curl_easy_setopt(curl, CURLOPT_URL, url.constData());
            message.clear();
            const CURLcode rc = curl_easy_perform(curl);
            if (rc != CURLE_OK) {
                curl_easy_cleanup(curl);
                state.SkipWithError(curl_easy_strerror(rc));
                return;
            }
            bytes += message.size();
        }
        long connects = 0;
        curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
        curl_easy_cleanup(curl); // QUIT
        if (bytes != expectedBytes) {
            state.SkipWithError("the messages did not arrive whole");
            return;
        }
        if (connects != 0) {
            state.SkipWithError("the last transfer did not reuse the session");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * messageCount);
    state.SetBytesProcessed(state.iterations() * expectedBytes);
}

BENCHMARK(BM_Pop3ClientRetr)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CurlPop3Retr)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!fillMailbox()) {
        fprintf(stderr, "%s\n", qPrintable(MailTestServer::skipReason()));
        return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::RunSpecifiedBenchmarks();
    curl_global_cleanup();
    MailTestServer::clearMailbox(user);
    benchmark::Shutdown();
    return 0;
}
