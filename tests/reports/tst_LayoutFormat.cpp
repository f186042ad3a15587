/*
 * Feeds layout texts to parseLayout and loadLayoutFile and checks the report tree or the error
 * that comes back. One large layout covers the bands, components and attributes together, and
 * shorter ones cover pictures, mistakes, nesting depth and a file that does not exist. Mistakes
 * arrive as LayoutError, which carries the problem, the line and a message joining them with the
 * layout's name. Line numbers count from 1, and 0 means that no single line is to blame.
 */
#include "tests/support/TestMain.h"

#include "reports/LayoutFormat.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace reports;

// Most of these tests parse from memory and pass a name where a message needs one. Files are
// written only where a picture or loadLayoutFile has to read them, and then in a temporary folder
// that goes away with the test.
class TestLayoutFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Parses one layout and looks its parts up by name. A new attribute can be tested by adding it
    // to a component here and checking the field it sets below.
    void readsEveryPart()
    {
        // In this raw string \n inside quotes stays a backslash and an n, so the parser has to
        // turn it into a line break. The opening comment also shows that a comment may stand
        // before the report line. COMPANY is a placeholder that is replaced before parsing.
        QByteArray text = R"(# an invoice
report name="Sales Invoice" document="Sales Invoice" paper=210.08x297.128 margins=10.35,10.35,9.26,10.35 pipeline=Header
band pageheader Head height=120
  COMPANY
  image Logo at=500,0,200,80 visible=no
  line at=0,100,720,0 pen=2
  box Frame at=0,0,720,120 fill=#eeeeee pen=0
band detail Lines height=18 pipeline=Items
  dbtext Desc at=65,0,395,18 field=DescOnly wrap
  dbtext Price at=560,0,80,18 field=TCost format="#,##0.00" align=right valign=top
band summary height=40
  memo Filler at=65,0,395,0 stretch lineheight=18 text="one\ntwo"
  subreport Tax at=0,0,400,20 pipeline=VATSummary
    band title height=16
      label TaxTitle at=0,0,100,16 text=Code
    band detail TaxRows height=14
      dbtext TaxCode at=0,0,40,14 field=VATCODE
  end
  label After at=0,20,100,20 text=after
band pagefooter height=60
  dbcalc PageSum at=560,0,80,18 field=TCost pipeline=Items reset=page format="0.00"
  label Total at=560,20,80,18 text="{page}" pages=last underline
)";
        // A quote inside a quoted text is written \".
        text.replace("COMPANY", "label Company at=0,0,300,24 text=\"Acme \\\"Trading\\\"\" font=\"Nimbus Sans\" "
                                "size=16 bold italic color=#336699");
        const auto r = parseLayout(text);
        QCOMPARE(r->name, QStringLiteral("Sales Invoice"));
        QCOMPARE(r->paperMm, QSizeF(210.08, 297.128));
        // The third margin is the one that differs from the others, so this check ties the third
        // number to the right side.
        QCOMPARE(r->marginRight, 9.26);
        QCOMPARE(r->pipeline, QStringLiteral("Header"));
        // The four are pageheader, detail, summary and pagefooter. The two bands inside the
        // sub-report are not counted here.
        QCOMPARE(int(r->bands.size()), 4);

        const Component *company = r->find(QStringLiteral("company"));   // names ignore case
        QVERIFY(company);
        QCOMPARE(company->caption, QStringLiteral("Acme \"Trading\""));
        QCOMPARE(company->font.family, QStringLiteral("Nimbus Sans"));
        QCOMPARE(company->font.pointSize, 16.0);
        // Underline is checked as off, so that bold and italic are seen to set their own flags and
        // nothing more.
        QVERIFY(company->font.bold && company->font.italic && !company->font.underline);
        QCOMPARE(company->color, QColor(0x33, 0x66, 0x99));
        QCOMPARE(company->rect, QRectF(0, 0, 300, 24));
        QVERIFY(!r->find(QStringLiteral("Logo"))->visible);

        const Band *lines = r->findBand(QStringLiteral("Lines"));
        QVERIFY(lines);
        QCOMPARE(lines->kind, BandKind::Detail);
        QCOMPARE(lines->pipeline, QStringLiteral("Items"));
        const Component *price = r->find(QStringLiteral("Price"));
        QCOMPARE(price->displayFormat, QStringLiteral("#,##0.00"));
        // align and valign are separate attributes in the text but are combined into one set of Qt
        // flags.
        QCOMPARE(price->alignment, Qt::AlignRight | Qt::AlignTop);
        QVERIFY(r->find(QStringLiteral("Desc"))->wordWrap);

        const Component *filler = r->find(QStringLiteral("Filler"));
        // The memo's text is split at the line break into two entries, and lineheight applies to
        // the component as a whole.
        QCOMPARE(filler->lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QVERIFY(filler->stretch);
        QCOMPARE(filler->lineHeight, 18.0);

        // The sub-report's bands and components are its own, found from the top.
        const Component *tax = r->find(QStringLiteral("Tax"));
        QVERIFY(tax && tax->subReport);
        QCOMPARE(tax->subReport->pipeline, QStringLiteral("VATSummary"));
        // The sub-report is a report of its own, linked to the outer one through parent(). The
        // comparison is by address, so it must be the very object that parseLayout returned.
        QCOMPARE(tax->subReport->parent(), r.get());
        QVERIFY(tax->subReport->band(BandKind::Title));
        // The search goes down into sub-reports and gives the innermost band: TaxRows, not the
        // summary band that holds the sub-report.
        QCOMPARE(r->findBandOf(QStringLiteral("TaxCode")), r->findBand(QStringLiteral("TaxRows")));
        // After stands behind the end line, so it must belong to the summary band again. If end
        // did not restore the outer band, it would land in TaxRows.
        QCOMPARE(r->findBandOf(QStringLiteral("After")), r->band(BandKind::Summary));

        const Component *sum = r->find(QStringLiteral("PageSum"));
        QCOMPARE(sum->kind, ComponentKind::DBCalc);
        QVERIFY(sum->resetPerPage);
        QCOMPARE(r->find(QStringLiteral("Total"))->printOn, PrintOn::LastPage);
        // Total prints {page}, the running number, and that alone must not mark the report as
        // needing the page count.
        QVERIFY(!r->usesPageCount());
        // An unknown name gives a null pointer, not an exception, so callers have to test the
        // result of find.
        QVERIFY(!r->find(QStringLiteral("NoSuchThing")));
    }

    // A picture can come from a file or be embedded in the layout. Both components use the same 40
    // by 20 red image.
    void pictures()
    {
        QTemporaryDir dir;
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(dir.filePath(QStringLiteral("logo.jpg")), "JPEG"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        // Base64 has no blanks or quotes, so the data can stand unquoted on the line. The layout
        // has no detail band, which is allowed in a top report though not in a sub-report.
        const QByteArray text = "report\nband pageheader height=10\n"
                                "image A at=0,0,40,20 file=logo.jpg\n"
                                "image B at=0,0,40,20 data=" + png.toBase64() + "\n";
        // The last argument is the folder in which the relative name logo.jpg is looked up.
        const auto r = parseLayout(text, QStringLiteral("t"), dir.path());
        QCOMPARE(r->find(QStringLiteral("A"))->picture.size(), QSize(40, 20));
        QCOMPARE(r->find(QStringLiteral("A"))->caption, QStringLiteral("logo.jpg"));
        // The exact colour is checked on the PNG, which is lossless. JPEG compression may shift
        // colours, so for A the size is compared instead.
        QCOMPARE(r->find(QStringLiteral("B"))->picture.pixelColor(5, 5), QColor(Qt::red));
    }

    // Each mistake is named with its line, so a layout can be mended.
    void errors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("problem");
        const QByteArray head = "report name=x\nband detail height=10\n";
        // Comments and blank lines do not count as content, and the error belongs to no line,
        // hence 0.
        QTest::newRow("empty") << QByteArray("# nothing\n\n") << 0 << "the layout is empty";
        QTest::newRow("no report line") << QByteArray("band detail height=10\n") << 1
                                        << "the layout must start with a report line";
        QTest::newRow("component first") << QByteArray("label a at=0,0,1,1\n") << 1
                                         << "the layout must start with a report line";
        QTest::newRow("before any band") << QByteArray("report\nlabel a at=0,0,1,1\n") << 2
                                         << "label comes before any band";
        QTest::newRow("misspelt attribute") << head + "label a at=0,0,1,1 txet=hi\n" << 3
                                            << "label has no attribute \"txet\"";
        // The attribute field is valid for dbtext, but attributes are checked against the kind of
        // component they stand on.
        QTest::newRow("attribute of another kind") << head + "label a at=0,0,1,1 field=x\n" << 3
                                                   << "label has no attribute \"field\"";
        QTest::newRow("no place") << head + "label a text=hi\n" << 3 << "label needs at=left,top,width,height";
        QTest::newRow("place of three numbers") << head + "label a at=0,0,1\n" << 3
                                                << "at needs 4 numbers separated by commas";
        QTest::newRow("data text without field") << head + "dbtext a at=0,0,1,1\n" << 3 << "dbtext needs a field";
        QTest::newRow("unknown kind") << head + "lable a at=0,0,1,1\n" << 3 << "unknown line \"lable\"";
        QTest::newRow("open quote") << head + "label a at=0,0,1,1 text=\"hi\n" << 3 << "a quoted text is not closed";
        // Names are compared without case, so a and A clash. The error gives the second line and
        // the spelling used there.
        QTest::newRow("name twice") << head + "label a at=0,0,1,1\nlabel A at=0,0,1,1\n" << 4
                                    << "the name A is used twice";
        QTest::newRow("not a number") << QByteArray("report\nband detail height=ten\n") << 2
                                      << "height must be a number, not \"ten\"";
        QTest::newRow("band without height") << QByteArray("report\nband summary\n") << 2 << "band needs a height";
        QTest::newRow("second detail band") << head + "band detail height=5\n" << 3 << "a second detail band";
        QTest::newRow("unknown band") << QByteArray("report\nband middle height=5\n") << 2
                                      << "unknown band kind \"middle\"";
        QTest::newRow("bad colour") << head + "label a at=0,0,1,1 color=#12\n" << 3 << "color is not a colour: \"#12\"";
        QTest::newRow("bad yes or no") << head + "label a at=0,0,1,1 visible=maybe\n" << 3
                                       << "visible must be yes or no, not \"maybe\"";
        QTest::newRow("bad pages") << head + "label a at=0,0,1,1 pages=first\n" << 3
                                   << "pages must be all, last or notlast, not \"first\"";
        QTest::newRow("end alone") << head + "end\n" << 3 << "end without a subreport";
        // The line given is that of the subreport left open, 3, and not the end of the text where
        // the lack is noticed.
        QTest::newRow("sub-report left open") << head + "subreport s at=0,0,1,1\nband detail height=5\n" << 3
                                              << "a subreport has no end";
        QTest::newRow("sub-report without detail") << head + "subreport s at=0,0,1,1\nend\n" << 4
                                                   << "the subreport has no detail band";
        QTest::newRow("missing picture") << head + "image i at=0,0,1,1 file=nowhere.jpg\n" << 3
                                         << "the picture nowhere.jpg cannot be read";
        QTest::newRow("bad paper") << QByteArray("report paper=A5x\n") << 1
                                   << "paper must be A4, Letter or width x height in mm, not \"A5x\"";
        QTest::newRow("second report line") << QByteArray("report\nreport\n") << 2 << "a second report line";
    }
    void errors()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, problem);
        try {
            // A text that is wrongly accepted goes on to QFAIL, which fails the row and leaves the
            // function.
            parseLayout(text, QStringLiteral("test.vrl"));
            QFAIL("the layout was accepted");
        } catch (const LayoutError &e) {
            QCOMPARE(e.problem(), problem);
            QCOMPARE(e.line(), line);
            if (line > 0)
                QCOMPARE(e.message(), QStringLiteral("test.vrl, line %1: %2").arg(line).arg(problem));
        }
    }

    // Sub-reports nest as deep as layouts need; a file nested deeper than
    // that is refused, with its name and line, before it can exhaust the
    // stack of whatever walks it.
    void deepNesting()
    {
        // Builds depth sub-reports, each inside the one before. After the two opening lines each
        // level adds a subreport line and its detail band, and all the end lines follow together.
        const auto nested = [](int depth) {
            QByteArray t = "report name=top\nband detail height=10\n";
            for (int i = 0; i < depth; ++i)
                t += "subreport s" + QByteArray::number(i) + " at=0,0,10,10\nband detail height=10\n";
            for (int i = 0; i < depth; ++i)
                t += "end\n";
            return t;
        };
        // The limit itself must still be accepted. Names count from s0, so the innermost is the
        // limit less one, and finding it proves that the search reaches the bottom.
        auto report = parseLayout(nested(maxSubReportDepth));
        QVERIFY(report->find(QStringLiteral("s%1").arg(maxSubReportDepth - 1)));

        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("deep.vrl"));
        {
            // The block closes the file, and so flushes it, before loadLayoutFile reads it.
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(nested(50000));
        }
        try {
            loadLayoutFile(name);
            QFAIL("the layout was accepted");
        } catch (const LayoutError &e) {
            const int line = 2 + 2 * maxSubReportDepth + 1;
            QCOMPARE(e.line(), line);
            // The message gives the bare file name, without the temporary folder's path.
            QCOMPARE(e.message(), QStringLiteral("deep.vrl, line %1: subreports are nested more than %2 deep")
                                      .arg(line)
                                      .arg(maxSubReportDepth));
        }
    }

    // The folder is new and empty, so the file cannot exist. The failure has the same type as a
    // parse error, so one handler can serve both.
    void missingFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("absent.vrl"));
        QVERIFY_THROWS_EXCEPTION(LayoutError, loadLayoutFile(name));
    }
};

VANTORELL_TEST(TestLayoutFormat)
#include "tst_LayoutFormat.moc"
