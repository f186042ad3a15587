// The composer's rich text:
//   BM_Keystroke            a key typed into a 200-page body (formatted
//                           paragraphs, lists, tab stops) until the text
//                           is painted again, with the bar, the ruler and
//                           the status bar following the caret. Goal: a
//                           median under 16 ms (counter median_ms).
//   BM_Reformat             a word of that body made bold and back with the
//                           bar's button, until painted.
//   BM_OpenStoredBody       a stored message whose body is 5 MB of HTML
//                           opened in the composer until its first screen
//                           is painted, against QTextDocument::setHtml of
//                           the same HTML in the same rounds. Goal: the
//                           open at most twice setHtml (counter ratio).
//   BM_SetHtmlAlone         QTextDocument::setHtml of the same HTML alone.
// Sizes: VANTORELL_BENCH_PAGES (200), VANTORELL_BENCH_HTML_MB (5).
#include "messaging/MailEditor.h"
#include "messaging/MailBoxTable.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "tests/messaging/MailSamples.h"
#include "tests/messaging/MailWindowFixture.h"
#include "widgets/RichEditAdapter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextList>
#include <QImage>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

int envInt(const char *name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

// A body of formatted paragraphs: about 45 lines of 80 characters a page,
// every tenth a bulleted item, every seventh with tab stops, bold and
// coloured words.
QString formattedHtml(int paragraphs)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain, bold, blue;
    bold.setFontWeight(QFont::Bold);
    blue.setForeground(QColor(0, 0, 128));
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0)
            c.insertBlock(QTextBlockFormat(), plain);
        if (i % 10 == 3)
            c.createList(QTextListFormat::ListDisc);
        if (i % 7 == 0) {
            QTextBlockFormat f = c.blockFormat();
            RichEditAdapter::setTabStops(f, {{72, 0, 0}, {144, 3, 1}, {288, 2, 0}});
            c.setBlockFormat(f);
            c.insertText(QStringLiteral("Item %1\t%2.50\tkg\tnet").arg(i).arg(i % 97), plain);
            continue;
        }
        c.insertText(QStringLiteral("Paragraph %1 of the message, with ").arg(i), plain);
        c.insertText(QStringLiteral("bold words"), bold);
        c.insertText(QStringLiteral(" and "), plain);
        c.insertText(QStringLiteral("coloured ones"), blue);
        c.insertText(QStringLiteral(" to lay out on one line."), plain);
    }
    return RichEditAdapter::storedHtml(doc, doc.toHtml());
}

QString htmlOfSize(qsizetype bytes)
{
    int paragraphs = 1000;
    QString html = formattedHtml(paragraphs);
    paragraphs = int(qint64(paragraphs) * bytes / std::max<qsizetype>(1, html.toUtf8().size())) + 1;
    return formattedHtml(paragraphs);
}

struct Composer {
    std::unique_ptr<MailWindowFixture> box = std::make_unique<MailWindowFixture>();
    TEditorForm *form = nullptr;

    explicit Composer(const QString &html)
    {
        form = OpenEditorForm({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Bench"), {}, {}, false});
        form->resize(900, 700);
        if (!QTest::qWaitForWindowExposed(form))
            qWarning("the composer was not exposed");
        form->Adapter->setStoredHtml(html);
        QTextCursor c(form->Editor->document()->findBlockByNumber(form->Editor->document()->blockCount() / 2));
        c.movePosition(QTextCursor::EndOfBlock);
        form->Editor->setTextCursor(c);
        form->Editor->ensureCursorVisible();
        form->Editor->setFocus();
        QApplication::processEvents();
    }
    ~Composer()
    {
        form->Editor->document()->setModified(false);
        delete form;
    }
};

void reportMedian(benchmark::State &state, std::vector<double> &ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
}

void BM_Keystroke(benchmark::State &state)
{
    const int paragraphs = envInt("VANTORELL_BENCH_PAGES", 200) * 45;
    Composer composer(formattedHtml(paragraphs));
    QWidget *viewport = composer.form->Editor->viewport();
    std::vector<double> ms;
    int typed = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(composer.form->Editor, ++typed % 40 == 0 ? Qt::Key_Return : Qt::Key_A);
        viewport->repaint();
        const double elapsed = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
    }
    reportMedian(state, ms);
    state.counters["characters"] = composer.form->Editor->document()->characterCount();
}
BENCHMARK(BM_Keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_Reformat(benchmark::State &state)
{
    const int paragraphs = envInt("VANTORELL_BENCH_PAGES", 200) * 45;
    Composer composer(formattedHtml(paragraphs));
    QTextCursor c = composer.form->Editor->textCursor();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
    composer.form->Editor->setTextCursor(c);
    QWidget *viewport = composer.form->Editor->viewport();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(composer.form->BoldBtn, Qt::LeftButton);
        viewport->repaint();
        const double elapsed = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
    }
    reportMedian(state, ms);
}
BENCHMARK(BM_Reformat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

const QString &bigHtml()
{
    static const QString html = htmlOfSize(qsizetype(envInt("VANTORELL_BENCH_HTML_MB", 5)) * 1024 * 1024);
    return html;
}

// Each round opens the stored message in the composer until its first
// screen is painted (timed), and parses the same HTML with
// QTextDocument::setHtml alone, so both sides see the same load of the
// machine. Counters: setHtml_ms and open_ms (medians), ratio (open_ms over
// setHtml_ms; goal at most 2), and, after the first paint, the layout of the
// rest in the background: background_ms until the last paragraph is laid
// out, longest_pause_ms the longest the window was deaf to input meanwhile.
void BM_OpenStoredBody(benchmark::State &state)
{
    MailWindowFixture box;
    const int docNum = box.add(MailSamples::plainMessage("dave@example.com", "bob@example.com", "Big", "x\r\n"),
                               QStringLiteral("Drafts"));
    const QString &html = bigHtml();
    {
        engine::Table t(box.db(), mailbox::TableName);
        t.open();
        t.locate(QStringLiteral("DocNum"), docNum);
        t.edit();
        t.fieldByName(QStringLiteral("Body")).setAsString(html);
        t.post();
        t.close();
    }
    std::vector<double> open, parse, background, pauses;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            QTextDocument doc;
            doc.setHtml(html);
            benchmark::DoNotOptimize(doc.blockCount());
        }
        parse.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        TEditorForm *form = OpenStoredMessage(docNum);
        if (!QTest::qWaitForWindowExposed(form))
            state.SkipWithError("the composer was not exposed");
        form->Editor->viewport()->repaint();
        const double elapsed = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        open.push_back(elapsed * 1000);

        // The first screen shows the text (dark pixels of its letters).
        const QImage shown = form->Editor->viewport()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shown.height(); y += 2)
            for (int x = 0; x < shown.width(); x += 2)
                dark += qGray(shown.pixel(x, y)) < 128;
        if (dark < 100)
            state.SkipWithError("the first screen of the opened message shows no text");

        // The rest is laid out between events.
        QTextDocument *doc = form->Editor->document();
        double longest = 0;
        t.restart();
        while (doc->lastBlock().layout()->lineCount() == 0 && t.elapsed() < 60000) {
            QElapsedTimer step;
            step.start();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            longest = std::max(longest, step.nsecsElapsed() / 1e6);
        }
        background.push_back(t.nsecsElapsed() / 1e6);
        pauses.push_back(longest);

        form->Editor->document()->setModified(false);
        delete form;
        QApplication::processEvents();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["open_ms"] = median(open);
    state.counters["setHtml_ms"] = median(parse);
    state.counters["ratio"] = median(open) / std::max(1e-9, median(parse));
    state.counters["background_ms"] = median(background);
    state.counters["longest_pause_ms"] = *std::max_element(pauses.begin(), pauses.end());
    state.counters["html_MB"] = html.toUtf8().size() / 1048576.0;
}
BENCHMARK(BM_OpenStoredBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SetHtmlAlone(benchmark::State &state)
{
    const QString &html = bigHtml();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.blockCount());
    }
}
BENCHMARK(BM_SetHtmlAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
