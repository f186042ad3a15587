/*
 * Lays out small reports over generated rows and checks the pages the renderer hands back: which
 * rows land where, at what height, and with which sums and captions. A test parses a layout, gives
 * the report its pipelines by name, runs it and compares the draw items of each page. The Rows
 * object owns the pipeline while the report is handed a plain pointer, so the rows must outlive
 * the run. Two further tests leave the renderer aside and check the callback pipeline's cursor and
 * the number formatter on their own.
 */
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/TestMain.h"

#include "reports/NumberFormat.h"

#include <QTest>

using namespace reports;
using ReportTest::Rows;
using ReportTest::pagesOf;

namespace {

// 192 x 384 units (2 x 4 inches) without margins: a 48-unit header and
// footer leave 288 units, twelve detail rows of 24.
const QByteArray listLayout = R"(
report name=List paper=50.8x101.6 margins=0,0,0,0 pipeline=Lines
band pageheader height=48
  label Title at=0,0,192,24 text="Items"
  label PageNo at=0,24,192,24 text="Page {page} of {pages}"
band detail Rows height=24
  dbtext Item at=0,0,100,24 field=Item
  dbtext Amount at=100,0,92,24 field=Amount format="#,##0.00" align=right
band summary height=24
  label TotalCaption at=0,0,100,24 text="Total"
  dbcalc Total at=100,0,92,24 field=Amount format="#0.00"
band pagefooter height=48
  dbcalc PageSum at=100,0,92,24 pipeline=Lines field=Amount reset=page format="#0.00"
  label More at=0,24,192,24 text="continued" pages=notlast
  label End at=0,24,192,24 text="end" pages=last
)";

// Row i carries the amount 1.5 x i, so rows 1 to 12 give 1.5 x 78 = 117. When `to` is below `from`
// the loop does not run and the sum is 0, which is what a page without detail rows must show.
double amountsOf(int from, int to)   // rows from..to, counted from 1
{
    double s = 0;
    for (int i = from; i <= to; ++i)
        s += 1.5 * i;
    return s;
}

}

class TestReportRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Records flow onto pages of twelve; the summary moves to a page of its
    // own when the last page is full; the page sum starts again on every
    // page and the report total does not; footer texts follow the last page.
    void pagination_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        // Without records there is still one page, with header, a zero total and footer.
        QTest::newRow("no records") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("one short of a page") << 11 << 1;
        // Twelve rows use up the 288 units between header and footer, so the summary's 24 units
        // find no room and page 2 holds the summary alone.
        QTest::newRow("a full page: the summary goes over") << 12 << 2;
        QTest::newRow("one more than a page") << 13 << 2;
        QTest::newRow("three full pages") << 36 << 4;
    }
    void pagination()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        Rows data(rows);
        auto report = parseLayout(listLayout);
        report->setPipeline(QStringLiteral("Lines"), data.pipeline.get());
        const auto printed = pagesOf(*report);
        QCOMPARE(int(printed.size()), pages);
        // The first row not yet seen on a page; carried from page to page, it catches a row lost
        // or printed twice at a page break.
        int next = 1;
        for (const Page &page : printed) {
            const bool last = page.number == pages;
            QCOMPARE(page.textOf(QStringLiteral("PageNo")), QStringLiteral("Page %1 of %2").arg(page.number).arg(pages));
            const int first = next;
            // On a page with only the summary this falls below `first`: with 12 rows, page 2 has
            // first = 13 and upTo = 12. The expected list is then empty, the page sum 0.00, and
            // `next` stays at 13.
            const int upTo = std::min(rows, first + 11);
            QStringList items;
            for (const DrawItem &i : page.items)
                if (i.component == QLatin1String("Item"))
                    items << i.text;
            QStringList expected;
            for (int i = first; i <= upTo; ++i)
                expected << QStringLiteral("Item %1").arg(i);
            QCOMPARE(items, expected);
            next = upTo + 1;
            QCOMPARE(page.textOf(QStringLiteral("PageSum")), formatFloat(QStringLiteral("#0.00"), amountsOf(first, upTo)));
            // An empty text stands for a component that is not printed on this page.
            QCOMPARE(page.textOf(QStringLiteral("More")), last ? QString() : QStringLiteral("continued"));
            QCOMPARE(page.textOf(QStringLiteral("End")), last ? QStringLiteral("end") : QString());
            QCOMPARE(page.textOf(QStringLiteral("Total")),
                     last ? formatFloat(QStringLiteral("#0.00"), amountsOf(1, rows)) : QString());
        }
        // All rows were printed. This holds for no records too: upTo is 0, so `next` stays at 1.
        QCOMPARE(next, rows + 1);
    }

    // The footer stays at the foot of the page and the header at its top.
    void bandsKeepTheirPlace()
    {
        Rows data(3);
        auto report = parseLayout(listLayout);
        report->setPipeline(QStringLiteral("Lines"), data.pipeline.get());
        const auto printed = pagesOf(*report);
        QCOMPARE(printed.size(), size_t(1));
        for (const DrawItem &i : printed[0].items) {
            if (i.component == QLatin1String("Title"))
                QCOMPARE(i.rect.top(), 0.0);
            // The label ends at the lower edge of the 48-unit footer, so its bottom is the paper's
            // full height of 384, although three rows leave most of the page empty.
            if (i.component == QLatin1String("End"))
                QCOMPARE(i.rect.bottom(), 384.0);
            if (i.text == QLatin1String("Item 3"))
                QCOMPARE(i.rect.top(), 48.0 + 2 * 24);
            // The summary follows the last row directly, at 48 + 72 = 120, and is not pushed down
            // to the footer.
            if (i.component == QLatin1String("Total"))
                QCOMPARE(i.rect.top(), 48.0 + 3 * 24);
        }
    }

    // After the last record the program may change the summary (the count of
    // records printed is given); a memo that stretches pushes what lies
    // below it down (not what lies beside it), and a sub-report's rows come
    // one under the other.
    void afterDetailsStretchAndSubReport()
    {
        // Filler and Analysis have no height of their own and grow with their content. Below
        // starts at 20, under the tops of both, and so has to move; Beside shares their top and
        // must not.
        const QByteArray layout = R"(
report paper=50.8x101.6 margins=0,0,0,0
band detail Rows height=20 pipeline=Lines
  dbtext Item at=0,0,100,20 field=Item
band summary height=40
  memo Filler at=0,0,140,0 stretch lineheight=20
  subreport Analysis at=0,0,140,0 pipeline=Codes
    band title height=10
      label CodeTitle at=0,0,50,10 text="Code"
    band detail CodeRows height=15
      dbtext Code at=0,0,50,15 field=Item
  end
  label Below at=0,20,192,20 text="below"
  label Beside at=150,0,42,20 text="beside"
)";
        Rows lines(2);
        Rows codes(3, QStringLiteral("Codes"));
        auto report = parseLayout(layout);
        report->setPipeline(QStringLiteral("Lines"), lines.pipeline.get());
        report->setPipeline(QStringLiteral("Codes"), codes.pipeline.get());
        // No count of records can be -1, so a callback that never ran is noticed.
        int seen = -1;
        // Must be set before the run. It fills the memo once the detail rows are out and before
        // the summary is measured, so the two lines given here count towards the memo's height of
        // 2 x 20 = 40.
        report->afterDetails = [&](int printed) {
            seen = printed;
            report->find(QStringLiteral("Filler"))->lines = QStringList{QString(), QStringLiteral("message")};
        };
        const auto printed = pagesOf(*report);
        QCOMPARE(seen, 2);
        QCOMPARE(printed.size(), size_t(1));
        // Keyed by text, so a later item replaces an earlier one of the same text. "Item 1" and
        // "Item 2" occur in both pipelines; "Item 3" comes from Codes alone, which makes its
        // position unambiguous.
        QHash<QString, double> top;
        QStringList codesSeen;
        for (const DrawItem &i : printed[0].items) {
            top.insert(i.text, i.rect.top());
            if (i.component == QLatin1String("Code"))
                codesSeen << i.text;
        }
        QCOMPARE(codesSeen, (QStringList{QStringLiteral("Item 1"), QStringLiteral("Item 2"), QStringLiteral("Item 3")}));
        // Summary at 40: the memo's second line at 60; the sub-report (title
        // 10, rows 15) follows the memo's two lines, the label follows both.
        QCOMPARE(top.value(QStringLiteral("message")), 60.0);
        QCOMPARE(top.value(QStringLiteral("Code")), 40.0 + 40);
        QCOMPARE(top.value(QStringLiteral("Item 3")), 40.0 + 40 + 10 + 30);
        // Its own offset of 20 in the band at 40, plus 40 for the memo and 10 + 3 x 15 = 55 for
        // the sub-report: 155.
        QCOMPARE(top.value(QStringLiteral("below")), 40.0 + 20 + 40 + 55);
        QCOMPARE(top.value(QStringLiteral("beside")), 40.0);   // beside the stretchers: stays
    }

    // A component bound to a pipeline the report was not given is refused
    // before anything is printed.
    void missingPipeline()
    {
        auto report = parseLayout(listLayout);
        bool printed = false;
        // The page callback only raises a flag; if it stays down, the refusal came before the
        // first page was handed out.
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportRenderer(*report).run([&](const Page &) { printed = true; }));
        QVERIFY(!printed);
    }

    // A report built in code is held to the nesting a layout file may have.
    void nestingTooDeep()
    {
        // Each sub-report sits alone in the detail band of the one around it, down to the deepest
        // nesting the parser accepts; the "end" lines then close them all.
        QByteArray layout = "report\nband detail height=10\n";
        for (int i = 0; i < maxSubReportDepth; ++i)
            layout += "subreport s" + QByteArray::number(i) + " at=0,0,10,10\nband detail height=10\n";
        for (int i = 0; i < maxSubReportDepth; ++i)
            layout += "end\n";
        auto report = parseLayout(layout);
        Report *inner = report.get();
        // Goes down through the first component of each detail band and stops at the report whose
        // detail band is empty, the innermost one.
        while (Component *c = inner->band(BandKind::Detail)->components.empty()
                                  ? nullptr
                                  : inner->band(BandKind::Detail)->components.front().get())
            inner = c->subReport.get();
        // One level more than the parser allows, added directly to the model so that only the
        // renderer can refuse it.
        auto deeper = std::make_unique<Component>();
        deeper->kind = ComponentKind::SubReport;
        deeper->name = QStringLiteral("deeper");
        deeper->subReport = std::make_unique<Report>();
        deeper->subReport->addBand(BandKind::Detail);
        deeper->subReport->setParent(inner);
        // Ownership passes to the innermost band, and `deeper` is empty afterwards.
        inner->band(BandKind::Detail)->components.push_back(std::move(deeper));

        bool printed = false;
        try {
            ReportRenderer(*report).run([&](const Page &) { printed = true; });
            QFAIL("the report was printed");
        } catch (const ReportError &e) {
            // The text is checked as well, since a ReportError for another reason would prove
            // nothing about the depth.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("nested more than 32 deep")), e.what());
        }
        QVERIFY(!printed);
    }

    // Positions count from 0 while the item texts count from 1, so "Item 3" is at position 2. Past
    // the last record there is no current row, and a value read there is invalid; a bookmark taken
    // earlier still leads back.
    void callbackPipelinePositions()
    {
        Rows data(3);
        JitPipeline &p = *data.pipeline;
        p.open();
        QCOMPARE(p.position(), 0);
        QVERIFY(p.bof());
        QCOMPARE(p.value(QStringLiteral("Item")).toString(), QStringLiteral("Item 1"));
        p.moveBy(2);
        QCOMPARE(p.value(QStringLiteral("Item")).toString(), QStringLiteral("Item 3"));
        const int mark = p.bookmark();
        p.next();
        QVERIFY(p.eof());
        QVERIFY(!p.value(QStringLiteral("Item")).isValid());
        p.gotoBookmark(mark);
        QCOMPARE(p.value(QStringLiteral("Amount")).toDouble(), 4.5);
        // An unknown field yields an invalid value, not an exception.
        QVERIFY(!p.value(QStringLiteral("NoSuchField")).isValid());
        p.first();
        QCOMPARE(p.position(), 0);
        p.last();
        QCOMPARE(p.position(), 2);
        // The count is changed behind the open pipeline, and opening it again has to pick up the
        // new one.
        data.count = 0;
        p.open();
        QVERIFY(p.eof());
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("money") << QStringLiteral("£#,##0.00") << 1234.5 << QStringLiteral("£1,234.50");
        // The sign goes before the currency symbol, not between symbol and digits.
        QTest::newRow("negative") << QStringLiteral("$#0.00") << -3.0 << QStringLiteral("-$3.00");
        // The tiny excess matters: 2.675 itself is stored as a double slightly below the half and
        // would not be a clear case for rounding up.
        QTest::newRow("rounds half away") << QStringLiteral("#0.00") << 2.675000001 << QStringLiteral("2.68");
        // A # prints no zero that is not needed, so both the leading zero and the second decimal
        // disappear.
        QTest::newRow("no leading zero") << QStringLiteral("#.##") << 0.5 << QStringLiteral(".5");
        // 2.25 is exact in binary, a true tie: away from zero gives 2.3, where rounding to even
        // would give 2.2.
        QTest::newRow("quoted literal") << QStringLiteral("0.0\" kg\"") << 2.25 << QStringLiteral("2.3 kg");
        // The value rounds to zero, and the sign must go with it.
        QTest::newRow("minus zero is zero") << QStringLiteral("#0.00") << -0.001 << QStringLiteral("0.00");
        QTest::newRow("millions") << QStringLiteral("#,##0") << 1234567.0 << QStringLiteral("1,234,567");
    }
    void numberFormats()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatFloat(format, value), text);
    }
};

VANTORELL_TEST(TestReportRenderer)
#include "tst_ReportRenderer.moc"
