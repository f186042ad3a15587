// The mail window and the MIME layer:
//   BM_OpenMailWindow/<rows>     the window made, shown on the Inbox of a user
//                                with <rows> stored messages (1,000 or
//                                100,000), its first screen painted, closed.
//                                The large mailbox should cost at most three
//                                times the small one.
//   BM_HeaderFields              the grid's header fields (To, From, Subject,
//                                CC, Organisation) of 10,000 stored messages
//   BM_GMimeParse                GMime's own parse of the same bytes; the
//                                header fields should run at >= 0.8x its rate.
// Report the ratios of one run.
#include "engine/Connection.h"
#include "engine/Table.h"
#include "messaging/MailForm.h"
#include "messaging/MimeMessage.h"
#include "tests/messaging/MailSamples.h"
#include "tests/messaging/MailWindowFixture.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>
#include <map>

namespace {

// A varied stored message: plain ones of a few sizes, and every fifth one
// a multipart with an HTML part and an attachment.
QByteArray storedMessage(int i)
{
    const QByteArray n = QByteArray::number(i);
    const QByteArray body = QByteArray("Line of the message body number ").repeated(20 + (i % 7) * 40) + "\r\n";
    if (i % 5 != 0)
        return "Received: from relay" + n + ".example.com by mx.example.com; Mon, 2 Mar 2026 09:00:00 +0000\r\n"
               + MailSamples::plainMessage("\"Sender " + n + "\" <sender" + n + "@example.com>",
                                           "ann@example.com, \"Bob B\" <bob@example.com>", "Subject number " + n, body);
    return MailSamples::richMessage(QByteArray(2000 + i % 3000, char('A' + i % 26)));
}

// A start-up folder whose mailbox holds `rows` messages of the user in the
// Inbox, written by SQL in one statement.
struct Mailbox {
    std::unique_ptr<MailWindowFixture> fx;

    explicit Mailbox(int rows)
    {
        fx = std::make_unique<MailWindowFixture>();
        engine::Connection &c = fx->db().connection();
        const QByteArray message = storedMessage(1);
        c.exec(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                              "INSERT INTO \"mailbox\" (\"docnum\", \"folder\", \"sent\", \"received\", \"size\", "
                              "\"account\", \"message\", \"read\", \"retrrieved\", \"popindex\", \"fmi\", \"toi\", "
                              "\"sui\", \"ati\", \"pri\", \"delete\", \"owner\") SELECT i, 'Inbox', "
                              "'2026-03-02T09:00:00.000', '2026-03-02T09:00:00.000', %2, 'pop.example.com', $1, "
                              "i % 2, 1, 0, 'sender' || i || '@example.com', 'ann@example.com', 'Subject number ' || i, "
                              "0, i % 5, 0, 'ann@example.com' FROM s")
                   .arg(rows)
                   .arg(message.size()),
               {message});
    }
};

std::map<int, std::unique_ptr<Mailbox>> mailboxes;

void BM_OpenMailWindow(benchmark::State &state)
{
    const int rows = int(state.range(0));
    auto &box = mailboxes[rows];
    if (!box)
        box = std::make_unique<Mailbox>(rows);
    for (auto _ : state) {
        auto w = std::make_unique<TMainMailForm>();
        w->resize(1000, 700);
        w->show();
        w->FolderTree->setCurrentItem(w->folderNode(QStringLiteral("Inbox")));
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->grab());
        if (w->Mailbox->isEmpty())
            state.SkipWithError("the Inbox is empty");
        w.reset();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenMailWindow)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

const QList<QByteArray> &messages()
{
    static const QList<QByteArray> list = [] {
        QList<QByteArray> l;
        for (int i = 0; i < 10000; ++i)
            l << storedMessage(i);
        return l;
    }();
    return list;
}

qint64 totalBytes()
{
    qint64 n = 0;
    for (const QByteArray &m : messages())
        n += m.size();
    return n;
}

void BM_HeaderFields(benchmark::State &state)
{
    const QList<QByteArray> &list = messages();
    for (auto _ : state)
        for (const QByteArray &m : list)
            benchmark::DoNotOptimize(mime::readHeaderFields(m));
    state.SetItemsProcessed(state.iterations() * list.size());
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_HeaderFields)->Unit(benchmark::kMillisecond);

void BM_GMimeParse(benchmark::State &state)
{
    const QList<QByteArray> &list = messages();
    mime::readHeaderFields(list.first());   // GMime initialised
    for (auto _ : state) {
        for (const QByteArray &m : list) {
            GMimeStream *stream = g_mime_stream_mem_new_with_buffer(m.constData(), size_t(m.size()));
            GMimeParser *parser = g_mime_parser_new_with_stream(stream);
            GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
            benchmark::DoNotOptimize(message);
            if (message)
                g_object_unref(message);
            g_object_unref(parser);
            g_object_unref(stream);
        }
    }
    state.SetItemsProcessed(state.iterations() * list.size());
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_GMimeParse)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    mailboxes.clear();
    benchmark::Shutdown();
    return 0;
}
