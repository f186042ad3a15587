/*
 * Checks the printing of an invoice from the choice of its layout to the file that is mailed. The
 * main path is chooseLayout, which names a stored layout or a file, then loadLayout, which reads
 * it with fallbacks, then prepareLayout, which writes captions, pipelines and the company header
 * into it. Beside that path stand the page filler, the dunning message, the tax analysis pipeline
 * and the attachment names. A slot ending in _data fills a table of cases, and QTest runs its
 * partner once per row, so columns, rows and QFETCH names and types must change together.
 */
#include "sales/InvoicePrint.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/Paths.h"
#include "reports/LayoutFormat.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ShippedLayouts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace InvoicePrinting;

// QTest keeps column values by meta type, so the enum is registered for the "kind" column of
// chooseLayout. The macro has to stand outside any namespace and name the type in full.
Q_DECLARE_METATYPE(InvoicePrinting::LayoutSource::Kind)

namespace {

// Sets just these three members on a default-made definition. Callers give a size for String
// fields and leave it at 0 for Smallint and Blob.
engine::FieldDef field(const QString &name, engine::FieldType type, int size = 0)
{
    engine::FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// The linked company's layout tables, with an "Invoice" row when setting >= 0
// and the given stored layouts.
void layoutTables(engine::Database &db, int setting, const QList<std::pair<QString, QByteArray>> &stored)
{
    // The field definitions have to be in place before createTable, which builds the table from
    // them, and the table is opened before rows are appended.
    engine::Table my(db, QStringLiteral("MyLayouts"));
    my.fieldDefs() = {field(QStringLiteral("Document"), engine::FieldType::String, 30),
                      field(QStringLiteral("Setting"), engine::FieldType::Smallint)};
    my.createTable();
    my.open();
    // The "Statement" row stands first on purpose to the tests: a reader that took the first row
    // without matching Document would see setting 1 instead of the "Invoice" row's value, or
    // instead of none.
    my.append();
    my.fieldByName(QStringLiteral("Document")).setValue(QStringLiteral("Statement"));
    my.fieldByName(QStringLiteral("Setting")).setValue(1);
    my.post();
    // A negative setting leaves the table there without an "Invoice" row, which is a different
    // case from having no table: layoutSettings expects layoutTables to be true and setting to be
    // empty.
    if (setting >= 0) {
        my.append();
        my.fieldByName(QStringLiteral("Document")).setValue(QStringLiteral("Invoice"));
        my.fieldByName(QStringLiteral("Setting")).setValue(setting);
        my.post();
    }
    engine::Table rb(db, QStringLiteral("RBTemplates"));
    rb.fieldDefs() = {field(QStringLiteral("Report Name"), engine::FieldType::String, 25),
                      field(QStringLiteral("Report Template"), engine::FieldType::Blob)};
    rb.createTable();
    rb.open();
    // The templates go in as raw bytes, in list order and unchecked, so a caller can store text
    // that is no layout. loadWithFallbacks does this for its missing case.
    for (const auto &[name, text] : stored) {
        rb.append();
        rb.fieldByName(QStringLiteral("Report Name")).setValue(name);
        rb.fieldByName(QStringLiteral("Report Template")).setAsBytes(text);
        rb.post();
    }
}

// A layout whose report name tells where it came from.
QByteArray namedLayout(const QString &name)
{
    // The smallest layout these tests load: a report line and one detail band. For "STORED" the
    // first line is "report name=STORED", and loadWithFallbacks compares that name after loading
    // to see which source won.
    return QStringLiteral("report name=%1\nband detail height=10\n").arg(name).toUtf8();
}

// The file is closed when f goes out of scope, so its text is on disk once the helper returns.
// QVERIFY returns from this helper alone: a failed open marks the test as failed, but the caller
// runs on.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Every component the print command addresses, by layout form.
QStringList addressedComponents(bool dual)
{
    // The fixed list has 20 names and the two loops add 4 and 8, so a one-tax layout must carry 32
    // components. The second-tax form adds five more, making 37.
    QStringList names{QStringLiteral("ppReport1DBCalc1"), QStringLiteral("ppReport1SubReport1"),
                      QStringLiteral("ppReport1Label26"), QStringLiteral("ppReport1Label31"),
                      QStringLiteral("ppReport1Label38"), QStringLiteral("ppReport1Label34"),
                      QStringLiteral("ppReport1Label4"), QStringLiteral("ppReport1Label29"),
                      QStringLiteral("ppReport1NetTotal"), QStringLiteral("ppReport1VATTotal"),
                      QStringLiteral("ppReport1InvTotal"), QStringLiteral("ppReport1AmtRcvd"),
                      QStringLiteral("ppReport1BalDue"), QStringLiteral("ppReport1Label2"),
                      QStringLiteral("ppReport1Label3"), QStringLiteral("ppReport1DBText2"),
                      QStringLiteral("ppReport1DBText4"), QStringLiteral("ppReport1Memo1"),
                      QStringLiteral("ppDBText1"), QStringLiteral("ppDBText2")};
    for (int i = 1; i <= 4; ++i)
        names << QStringLiteral("ppReport2DBText%1").arg(i);
    for (int i = 8; i <= 15; ++i)
        names << QStringLiteral("ppReport1DBText%1").arg(i);
    if (dual)
        names << QStringLiteral("ppColLabelT2") << QStringLiteral("ppSummaryLabelT2") << QStringLiteral("ppFooterLabelT2")
              << QStringLiteral("ppLabelDetailT2") << QStringLiteral("ppLabelT2Total");
    return names;
}

// The amounts agree with each other: 100.00 + 17.50 + 5.00 is 122.50, and with nothing received
// the balance equals the total. They are ready-made texts, so prepareLayout is expected to show
// them unchanged. The second tax is filled in even when dual is false, which leaves dualTax as the
// one value that tells the two forms apart.
InvoiceCaptions captions(bool dual)
{
    InvoiceCaptions c;
    c.displayCurrency = QStringLiteral("USD");
    c.moneySymbol = QStringLiteral("$");
    c.net = QStringLiteral("$100.00");
    c.tax1 = QStringLiteral("$17.50");
    c.tax2 = QStringLiteral("$5.00");
    c.total = QStringLiteral("$122.50");
    c.received = QStringLiteral("$0.00");
    c.balance = QStringLiteral("$122.50");
    c.dualTax = dual;
    c.tax1Name = QStringLiteral("GST");
    c.tax2Name = QStringLiteral("PST");
    c.tax1Abbrev = QStringLiteral("G");
    c.tax2Abbrev = QStringLiteral("P");
    return c;
}

}

// The class has no fields and no set-up or clean-up slots. Tests build their databases, folders
// and layouts as locals, so none relies on another having run before it.
class TestInvoicePrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix these rules. Without layout tables the pre-printed flag picks between SASINVF
    // and SASINVS, and the logo is used; with tables the logo is off and the setting decides.
    // Settings 0, 2 and 4 give stored layouts, 1, 3 and 5 give files. Two taxes add "T2" to the
    // name where such a form is expected.
    void chooseLayout_data()
    {
        QTest::addColumn<bool>("tables");
        QTest::addColumn<int>("setting");   // -1: no "Invoice" row
        QTest::addColumn<bool>("dual");
        QTest::addColumn<bool>("preprinted");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<LayoutSource::Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("logo");
        const auto F = LayoutSource::File;
        const auto S = LayoutSource::Stored;
        // These rows pass setting 0 and still expect a file, while setting 0 with tables gives the
        // stored QZSINVF. The tables flag therefore has to be tested before the setting.
        QTest::newRow("no tables, plain") << false << 0 << false << false << false << F << "SASINVF" << true;
        QTest::newRow("no tables, pre-printed") << false << 0 << false << true << false << F << "SASINVS" << true;
        QTest::newRow("no tables, pre-printed, two taxes") << false << 0 << true << true << false << F << "SASINVST2" << true;
        QTest::newRow("no invoice row") << true << -1 << false << false << false << F << "QZSINVF" << false;
        QTest::newRow("no invoice row, two taxes") << true << -1 << true << false << false << F << "QZSINVFT2" << false;
        // The pre-printed flag is set here, yet the plain QZSINVF is expected: once the tables
        // exist, that flag no longer has a say.
        QTest::newRow("0") << true << 0 << false << true << false << S << "QZSINVF" << false;
        QTest::newRow("0, two taxes") << true << 0 << true << false << false << S << "QZSINVFT2" << false;
        QTest::newRow("1") << true << 1 << true << false << false << F << "QZSINVST2" << false;
        QTest::newRow("2") << true << 2 << false << false << false << S << "SASINVF" << false;
        QTest::newRow("3") << true << 3 << false << false << false << F << "SASINVS" << false;
        QTest::newRow("4 has no second-tax form") << true << 4 << true << false << false << S << "CUSTINVF" << false;
        // Setting 5 depends on the custom flag: with it the file is CUSTINVS, without it QZSINVS
        // or, for two taxes, QZSINVST2.
        QTest::newRow("5 with the firm's file") << true << 5 << false << false << true << F << "CUSTINVS" << false;
        QTest::newRow("5 without it") << true << 5 << false << false << false << F << "QZSINVS" << false;
        QTest::newRow("5 without it, two taxes") << true << 5 << true << false << false << F << "QZSINVST2" << false;
        QTest::newRow("unknown: the last file") << true << 9 << false << false << false << F << "LAST" << false;
    }
    void chooseLayout()
    {
        QFETCH(bool, tables);
        QFETCH(int, setting);
        QFETCH(bool, dual);
        QFETCH(bool, preprinted);
        QFETCH(bool, custom);
        QFETCH(LayoutSource::Kind, kind);
        QFETCH(QString, name);
        QFETCH(bool, logo);
        const QString startup = QStringLiteral("/firm");
        const QString last = QStringLiteral("/firm/LAST.vrl");
        // The table cannot hold an optional, so a negative number stands for one without a value
        // and is turned into nullopt here.
        const LayoutSource got = InvoicePrinting::chooseLayout(
            tables, setting < 0 ? std::nullopt : std::optional<int>(setting), dual, preprinted, custom, startup, last);
        QCOMPARE(got.kind, kind);
        // A stored layout is known by its bare name, a file by its full path. For setting 9 the
        // expected path comes out as "/firm/LAST.vrl", the same text as the last file passed in.
        QCOMPARE(got.name, kind == LayoutSource::Stored ? name : startup + QLatin1Char('/') + name + QStringLiteral(".vrl"));
        QCOMPARE(got.useLogo, logo);
    }

    // Lines below the invoice's lines fill its last page to 25; a dunning
    // message goes there when it fits, ending at the 25th line.
    void filler_data()
    {
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("message");   // empty: none
        QTest::addColumn<int>("messageLines");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("placed");
        // Makes n empty strings, one per filler line; blanks(0) is an empty list, meaning nothing
        // is added.
        auto blanks = [](int n) { return QStringList(n, QString()); };
        QTest::newRow("7 lines") << 7 << QString() << 0 << blanks(18) << false;
        QTest::newRow("25 lines") << 25 << QString() << 0 << blanks(0) << false;
        // The count goes on from the last page, not the first: 26 lines put one on page two,
        // leaving 50 - 26 = 24 to fill. In the same way 49 leaves 1.
        QTest::newRow("26 lines") << 26 << QString() << 0 << blanks(24) << false;
        // Zero is a case of its own. It lies on a page boundary like 25, and it adds no lines
        // rather than a whole page of 25.
        QTest::newRow("no lines") << 0 << QString() << 0 << blanks(0) << false;
        QTest::newRow("49 lines") << 49 << QString() << 0 << blanks(1) << false;
        // Of the 5 lines left, one blank comes first, then the three message lines, then a closing
        // empty entry: 1 + 3 + 1. The CR LF pairs must be split without leaving a CR in the text.
        QTest::newRow("20 lines, 3-line message") << 20 << QStringLiteral("Overdue\r\nPlease pay\r\nThank you") << 3
                                                  << (blanks(1) << QStringLiteral("Overdue") << QStringLiteral("Please pay")
                                                                << QStringLiteral("Thank you") << QString())
                                                  << true;
        // Four message lines and the closing empty entry would use all 5 lines and leave no blank
        // above the message. That counts as not fitting, so the page gets plain blanks and
        // messagePlaced stays false.
        QTest::newRow("20 lines, 4-line message does not fit") << 20 << QStringLiteral("a\nb\nc\nd") << 4 << blanks(5)
                                                               << false;
        // 25 - 3 leaves 22 lines, made up of 19 blanks, 2 message lines and the closing entry. The
        // blanks take up what is left over, which pushes the message to the foot of the page.
        QTest::newRow("3 lines, 2-line message") << 3 << QStringLiteral("Overdue\nPay") << 2
                                                 << (blanks(19) << QStringLiteral("Overdue") << QStringLiteral("Pay") << QString())
                                                 << true;
        QTest::newRow("a full page leaves no room") << 25 << QStringLiteral("Overdue") << 1 << blanks(0) << false;
        // The same sum on a second page: 50 - 27 leaves 23, which is 21 blanks, the message and
        // the closing entry.
        QTest::newRow("27 lines, 1-line message") << 27 << QStringLiteral("Overdue") << 1
                                                  << (blanks(21) << QStringLiteral("Overdue") << QString()) << true;
    }
    void filler()
    {
        QFETCH(int, printed);
        QFETCH(QString, message);
        QFETCH(int, messageLines);
        QFETCH(QStringList, lines);
        QFETCH(bool, placed);
        std::optional<DunningMessage> dunning;
        // An empty message column means there is no dunning message at all, so the optional stays
        // unset instead of holding an empty text.
        if (!message.isEmpty())
            dunning = DunningMessage{message, 0x0000FF, messageLines};
        const Filler f = fillerLines(printed, dunning);
        QCOMPARE(f.lines, lines);
        QCOMPARE(f.messagePlaced, placed);
    }

    // The invoice number becomes part of a file name, so characters that would change its folder
    // or that file systems refuse turn into underscores, one for one. The extension is .TIF or
    // .PDF in capitals.
    void attachmentNames_data()
    {
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<bool>("tiff");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "I000000042" << false << "I000000042.PDF";
        QTest::newRow("tiff") << "I000000042" << true << "I000000042.TIF";
        // Both slashes and the leading dot are replaced, while later dots stay: "../../etc/passwd"
        // becomes "_._.._etc_passwd". Without separators the name cannot lead out of the mail
        // folder.
        QTest::newRow("climbing out") << "../../etc/passwd" << false << "_._.._etc_passwd.PDF";
        QTest::newRow("both separators") << "A/B\\C" << true << "A_B_C.TIF";
        // The colon gives one underscore and the run of six characters after the 1 gives six, so
        // neighbouring ones are not merged.
        QTest::newRow("refused characters") << "INV:1*?\"<>|" << false << "INV_1______.PDF";
        QTest::newRow("control character") << "A\tB" << false << "A_B.PDF";
        QTest::newRow("hidden file") << ".hidden" << false << "_hidden.PDF";
        // With nothing left to name the file by, the fixed word "Invoice" is used, so the result
        // is never just an extension.
        QTest::newRow("empty") << "" << false << "Invoice.PDF";
    }
    void attachmentNames()
    {
        QFETCH(QString, invoice);
        QFETCH(bool, tiff);
        QFETCH(QString, name);
        QCOMPARE(attachmentFileName(invoice, tiff), name);
    }

    // The invoice file lies in a folder of its own inside the temporary
    // folder, that no one else may read.
    void privateFolder()
    {
        TempFolders folders;
        Paths::reset();
        // The temporary folder has to exist before privateMailFolder is asked for a folder inside
        // it.
        QDir().mkpath(folders.tempDir());
        const QString folder = privateMailFolder();
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(folders.tempDir()).absoluteFilePath());
        // The mask picks out rights of the group and of others; after the AND none of them may
        // remain. The owner's rights are not looked at.
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther
                            | QFileDevice::WriteOther | QFileDevice::WriteGroup;
        QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
        // A second call must give the same folder, not a fresh one for each message.
        QCOMPARE(privateMailFolder(), folder);
        // The size is shown in units of 1024 bytes with two decimals: 1536 / 1024 is 1.50. A size
        // of 0 is still written out, as 0.00KB.
        QCOMPARE(attachmentCaption(QStringLiteral("I1.PDF"), 1536), QStringLiteral("I1.PDF (1.50KB)"));
        QCOMPARE(attachmentCaption(QStringLiteral("I1.PDF"), 0), QStringLiteral("I1.PDF (0.00KB)"));
    }

    void analysisRows()
    {
        // Each row has amounts for one tax only: the first has net 30 and tax 5.25 for the first
        // tax, the second has net 12 and tax 0.6 for the second. The zeros are what the empty-text
        // checks below rely on.
        std::vector<Invoicing::TVATSummaryItem> rows{{QStringLiteral("A"), QStringLiteral("17.5%"), 30, 0, 5.25, 0, 0.175},
                                                    {QStringLiteral("N"), QStringLiteral("-"), 0, 12, 0, 0.6, 0}};
        const QString symbol = QStringLiteral("$");
        // The rows and the symbol are passed by address. They are declared before the pipeline, so
        // they are destroyed after it; keep that order.
        auto p = analysisPipeline(&rows, &symbol);
        QCOMPARE(p->name(), QStringLiteral("ppJITPipeline1"));
        p->open();
        QCOMPARE(p->text(QStringLiteral("VATCODE")), QStringLiteral("A"));
        QCOMPARE(p->text(QStringLiteral("VATRATE")), QStringLiteral("17.5%"));
        QCOMPARE(p->text(QStringLiteral("NETAMOUNT")), QStringLiteral("$30.00"));
        QCOMPARE(p->text(QStringLiteral("VATAMOUNT")), QStringLiteral("$5.25"));
        // A zero amount prints as empty text, not as "$0.00", which keeps the column of the tax
        // that does not apply blank. A field name the pipeline does not know also gives empty
        // text.
        QCOMPARE(p->text(QStringLiteral("NETT2AMOUNT")), QString());
        QCOMPARE(p->text(QStringLiteral("Other")), QString());
        p->next();
        QCOMPARE(p->text(QStringLiteral("NETAMOUNT")), QString());
        QCOMPARE(p->text(QStringLiteral("NETT2AMOUNT")), QStringLiteral("$12.00"));
        QCOMPARE(p->text(QStringLiteral("T2AMOUNT")), QStringLiteral("$0.60"));
        p->next();
        QVERIFY(p->eof());
    }

    // Every shipped invoice layout reads, carries the components the command
    // fills in, and takes the captions, bindings and header.
    void shippedLayouts_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &n : reports::shippedLayoutNames())
            QTest::newRow(qPrintable(n)) << n;
    }
    void shippedLayouts()
    {
        QFETCH(QString, name);
        // The name's ending decides whether the second-tax components are demanded and whether the
        // captions are for two taxes, so a two-tax layout must be named with "T2" at its end.
        const bool dual = name.endsWith(QLatin1String("T2"));
        auto r = reports::parseLayout(reports::shippedLayout(name), name);
        // QVERIFY2 leaves the test at the first component not found and names it. The later checks
        // use the results of find without testing them, so this loop has to come first.
        for (const QString &c : addressedComponents(dual))
            QVERIFY2(r->find(c), qPrintable(c));
        QVERIFY(r->findBand(QStringLiteral("ppReport1DetailBand1")));
        QVERIFY(r->findBand(QStringLiteral("ppReport2DetailBand1")));

        QTemporaryDir dir;
        // A real picture file of a known, uneven size is made, so that the image component can be
        // checked for having loaded it with width and height the right way round.
        QImage logo(120, 40, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        const QString logoFile = dir.filePath(QStringLiteral("logo.jpg"));
        QVERIFY(logo.save(logoFile, "JPEG"));
        InvoiceCaptions c = captions(dual);
        c.serviceInvoice = true;
        // Nine entries, the fifth empty. The checks below expect the fourth in HeadText4 but the
        // ninth in HeadText8: the empty entry takes no line, and those after it move up by one.
        c.companyHeader = QStringList{QStringLiteral("Acme Trading"), QStringLiteral("1 High St"), QStringLiteral("Leeds"),
                                      QStringLiteral("West Yorkshire"), QString(), QStringLiteral("0113 000"),
                                      QStringLiteral("0113 001"), QStringLiteral("sales@acme.test"), QStringLiteral("GB123")};
        c.logoFile = logoFile;
        prepareLayout(*r, c);
        auto caption = [&](const char *n) { return r->find(QLatin1String(n))->caption; };
        QCOMPARE(caption("ppReport1Label29"), QStringLiteral("Amount (USD)"));
        QVERIFY(r->find(QStringLiteral("ppReport1Label29"))->alignment & Qt::AlignHCenter);
        // The symbol is in quotes inside the format, so it is printed as plain text and not read
        // as a format character.
        QCOMPARE(r->find(QStringLiteral("ppReport1DBCalc1"))->displayFormat, QStringLiteral("\"$\"#0.00"));
        QCOMPARE(caption("ppReport1InvTotal"), QStringLiteral("$122.50"));
        QCOMPARE(caption("ppReport1BalDue"), QStringLiteral("$122.50"));
        QCOMPARE(caption("ppReport1Label26"), QStringLiteral("GST Amount:"));
        QCOMPARE(caption("ppReport1Label34"), QStringLiteral("GST"));
        // With two taxes the column headings use the abbreviations, "G" and "P"; with one tax the
        // full name is used. The total's label uses the full name in both forms.
        QCOMPARE(caption("ppReport1Label4"), dual ? QStringLiteral("G") : QStringLiteral("GST"));
        if (dual) {
            QCOMPARE(caption("ppColLabelT2"), QStringLiteral("P"));
            QCOMPARE(caption("ppFooterLabelT2"), QStringLiteral("PST Amount:"));
            QCOMPARE(caption("ppLabelT2Total"), QStringLiteral("$5.00"));
        }
        // The report, its detail band, the subreport and the text boxes are bound to different
        // pipelines. The subreport takes ppJITPipeline1, the name analysisPipeline gives its
        // result.
        QCOMPARE(r->pipeline, QStringLiteral("ppBDEPipeline4"));
        QCOMPARE(r->findBand(QStringLiteral("ppReport1DetailBand1"))->pipeline, QStringLiteral("ppBDEPipeline2"));
        QCOMPARE(r->find(QStringLiteral("ppReport1SubReport1"))->subReport->pipeline, QStringLiteral("ppJITPipeline1"));
        QCOMPARE(r->find(QStringLiteral("ppReport1DBText9"))->pipeline, QStringLiteral("ppBDEPipeline3"));
        QCOMPARE(r->find(QStringLiteral("ppReport1DBText13"))->pipeline, QStringLiteral("ppBDEPipeline1"));
        // A service invoice: no item numbers, the description wider.
        QVERIFY(!r->find(QStringLiteral("ppReport1Label2"))->visible);
        QVERIFY(!r->find(QStringLiteral("ppReport1DBText4"))->visible);
        QCOMPARE(r->find(QStringLiteral("ppReport1Label3"))->rect.left(), 223.0);
        // With the item number hidden, the description box starts at 65 and is 395 wide, so it
        // reaches to 460.
        QCOMPARE(r->find(QStringLiteral("ppReport1DBText2"))->rect, QRectF(65, 1, 395, 16));
        // The header lines and the logo are not among the components every layout must carry, so
        // they are checked just where a layout has them.
        if (reports::Component *h = r->find(QStringLiteral("ppReport1HeadText4")))
            QCOMPARE(h->caption, QStringLiteral("West Yorkshire"));
        if (reports::Component *h = r->find(QStringLiteral("ppReport1HeadText8")))
            QCOMPARE(h->caption, QStringLiteral("GB123"));
        if (reports::Component *image = r->find(QStringLiteral("ppReport1Image1"))) {
            QVERIFY(image->visible);
            QCOMPARE(image->picture.size(), QSize(120, 40));
            QCOMPARE(caption("ppReport1ImgName"), logoFile);
        }
    }

    // Every text box of the customer's address and of the item number is
    // wide enough for its field at its full size, as printed (the item
    // number as the program makes them), and no box prints the customer's
    // type (RA "State").
    void shippedBoxesHoldTheirFields_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &n : reports::shippedLayoutNames())
            QTest::newRow(qPrintable(n)) << n;
    }
    void shippedBoxesHoldTheirFields()
    {
        QFETCH(QString, name);
        auto r = reports::parseLayout(reports::shippedLayout(name), name);
        // Texts as long as the fields hold (Name 30, Address 30, City 18,
        // county 25, Zip Code 10, Country 20, item number 14).
        const std::vector<std::pair<QString, QStringList>> widest{
            {QStringLiteral("ppReport1DBText8"), {QStringLiteral("Wolverhampton Wanderers Supply")}},
            {QStringLiteral("ppReport1DBText9"), {QStringLiteral("Flat 12, 345 Westminster Road")}},
            {QStringLiteral("ppReport1DBText10"), {QStringLiteral("Middlesbrough West")}},
            {QStringLiteral("ppDBText1"), {QStringLiteral("Avon"), QStringLiteral("Dumfries and Galloway")}},
            {QStringLiteral("ppDBText2"), {QStringLiteral("WC2H 9WWW")}},
            {QStringLiteral("ppReport1DBText11"), {QStringLiteral("United Arab Emirates")}},
            {QStringLiteral("ppReport1DBText4"), {QStringLiteral("DOOR-OAK-2040A"), QStringLiteral("WM-00000000000")}},
            {QStringLiteral("ppReport1DBText12"), {QStringLiteral("Wolverhampton Wanderers Supply")}},
            {QStringLiteral("ppReport1DBText13"), {QStringLiteral("Flat 12, 345 Westminster Road")}},
        };
        QStringList tooNarrow;
        // The 10 by 10 image is never drawn on. It lends the font metrics a fixed 96 dots per
        // inch, which is about 3780 per metre, so the widths do not depend on the screen of the
        // machine.
        QImage page(10, 10, QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(96 / 0.0254));
        page.setDotsPerMeterY(qRound(96 / 0.0254));
        // The font is built from the component's own family, size and weight, so a change of font
        // in a layout is measured too. Boxes that are too narrow are gathered and reported
        // together, while a missing component ends the test at once.
        for (const auto &[component, texts] : widest) {
            const reports::Component *c = r->find(component);
            QVERIFY2(c, qPrintable(component));
            QFont font(c->font.family);
            font.setPointSizeF(c->font.pointSize);
            font.setBold(c->font.bold);
            const QFontMetricsF metrics(font, &page);
            for (const QString &text : texts)
                if (metrics.horizontalAdvance(text) > c->rect.width())
                    tooNarrow << QStringLiteral("%1 is %2 wide for \"%3\", %4 needed")
                                     .arg(component)
                                     .arg(c->rect.width())
                                     .arg(text)
                                     .arg(metrics.horizontalAdvance(text));
        }
        QVERIFY2(tooNarrow.isEmpty(), qPrintable(tooNarrow.join(QLatin1Char('\n'))));
        const QString layoutText = QString::fromUtf8(reports::shippedLayout(name));
        // Searches the raw layout text, so a box bound to State is found whatever its component is
        // called.
        QVERIFY2(!layoutText.contains(QLatin1String("field=State")), qPrintable(name));
    }

    // A layout that lacks a second-tax component gets the first tax's name
    // in its tax column, and nothing fails for what it lacks.
    void layoutWithoutSecondTaxComponents()
    {
        // This layout has the second tax's column label but none of the other second-tax
        // components. Label4 then shows the full "GST", where a complete two-tax layout shows "G",
        // while ppColLabelT2 still gets "P".
        auto r = reports::parseLayout("report\nband pageheader height=10\n"
                                      "label ppReport1Label4 at=0,0,1,1 text=VAT\n"
                                      "label ppColLabelT2 at=0,0,1,1 text=ST2\n");
        prepareLayout(*r, captions(true));
        QCOMPARE(r->find(QStringLiteral("ppReport1Label4"))->caption, QStringLiteral("GST"));
        QCOMPARE(r->find(QStringLiteral("ppColLabelT2"))->caption, QStringLiteral("P"));
    }

    // Stored layouts and files, with their fallbacks and messages.
    void loadWithFallbacks_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("stored");          // the chosen layout is a stored one
        QTest::addColumn<bool>("storedThere");
        QTest::addColumn<QStringList>("files");    // layout files in the start-up folder
        QTest::addColumn<QString>("loaded");       // report name loaded; empty: fails
        QTest::addColumn<QStringList>("messages"); // file names named "Cannot find"
        // Runs the same six cases on both database backends, twelve rows in all, with the backend
        // in the tag so that the row names stay distinct.
        for (const char *backend : {"sqlite", "postgres"}) {
            // Returns a pointer because a lambda with a deduced return type would return the row
            // by value, and the values streamed in must reach the row that QTest holds.
            auto row = [&](const char *tag) { return &QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(backend), QLatin1String(tag)))); };
            *row("stored") << backend << true << true << QStringList{QStringLiteral("QZSINVF")} << "STORED" << QStringList{};
            *row("stored missing, file there") << backend << true << false << QStringList{QStringLiteral("QZSINVF")}
                                               << "QZSINVF" << QStringList{};
            *row("stored missing, no file") << backend << true << false << QStringList{} << ""
                                            << QStringList{QStringLiteral("QZSINVF")};
            *row("file") << backend << false << false << QStringList{QStringLiteral("QZSINVS")} << "QZSINVS"
                         << QStringList{};
            *row("file missing") << backend << false << false << QStringList{QStringLiteral("SASINVF")} << "SASINVF"
                                 << QStringList{QStringLiteral("QZSINVS")};
            *row("file and fallback missing") << backend << false << false << QStringList{} << ""
                                              << QStringList{QStringLiteral("QZSINVS")};
        }
    }
    void loadWithFallbacks()
    {
        QFETCH(bool, stored);
        QFETCH(bool, storedThere);
        QFETCH(QStringList, files);
        QFETCH(QString, loaded);
        QFETCH(QStringList, messages);
        COMPANY_TEST_DB(t);
        QTemporaryDir startup;
        // The "OTHER" row comes first, so a reader that did not search by report name would load
        // the wrong layout and show it in the name.
        QList<std::pair<QString, QByteArray>> templates{{QStringLiteral("OTHER"), namedLayout(QStringLiteral("OTHER"))}};
        if (storedThere)
            templates.append({QStringLiteral("QZSINVF"), namedLayout(QStringLiteral("STORED"))});
        else   // a row that is not a layout at all fails like a missing one
            templates.append({QStringLiteral("QZSINVF"), QByteArray("not a layout")});
        layoutTables(t->db(), 0, templates);
        for (const QString &f : files)
            writeFile(layoutFile(startup.path(), f), namedLayout(f));
        const LayoutSource source = stored ? LayoutSource{LayoutSource::Stored, QStringLiteral("QZSINVF"), false}
                                           : LayoutSource{LayoutSource::File, layoutFile(startup.path(), QStringLiteral("QZSINVS")), false};
        QStringList told;
        auto tell = [&](const QString &m) { told << m; };
        QStringList expected;
        for (const QString &m : messages)
            expected << QStringLiteral("Cannot find report template: ") + layoutFile(startup.path(), m);
        // The messages are compared after both branches, so a load that throws must have passed
        // its message to tell before throwing.
        if (loaded.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(reports::ReportError, loadLayout(source, &t->db(), false, startup.path(), tell));
        } else {
            auto r = loadLayout(source, &t->db(), false, startup.path(), tell);
            QCOMPARE(r->name, loaded);
        }
        QCOMPARE(told, expected);
    }

    void layoutSettings_data() { CompanyTestDb::addBackendRows(); }
    void layoutSettings()
    {
        COMPANY_TEST_DB(t);
        // The three stages build on each other and cannot be reordered: no tables, then tables
        // without an "Invoice" row, then that row with setting 3.
        LayoutSettings none = readLayoutSettings(t->db());
        QVERIFY(!none.layoutTables);
        layoutTables(t->db(), -1, {});
        LayoutSettings noRow = readLayoutSettings(t->db());
        QVERIFY(noRow.layoutTables);
        QVERIFY(!noRow.setting);
        engine::Table my(t->db(), QStringLiteral("MyLayouts"));
        my.open();
        my.append();
        my.fieldByName(QStringLiteral("Document")).setValue(QStringLiteral("Invoice"));
        my.fieldByName(QStringLiteral("Setting")).setValue(3);
        my.post();
        QCOMPARE(readLayoutSettings(t->db()).setting, std::optional<int>(3));
    }

    // The second row of Dunning, when it holds a message.
    void dunning_data() { CompanyTestDb::addBackendRows(); }
    void dunning()
    {
        COMPANY_TEST_DB(t);
        QVERIFY(!readDunningMessage(t->db()));   // no table
        InvoiceLedger::createTables(t->db());
        engine::Table d(t->db(), QStringLiteral("Dunning"));
        d.open();
        // Posts a row at once, so each call changes what the next readDunningMessage sees in the
        // table.
        auto add = [&](const QString &message, int colour, int lines) {
            d.append();
            d.fieldByName(QStringLiteral("Document")).setValue(QStringLiteral("Invoice"));
            d.fieldByName(QStringLiteral("Message")).setValue(message);
            d.fieldByName(QStringLiteral("Colour")).setValue(colour);
            d.fieldByName(QStringLiteral("Lines")).setValue(lines);
            d.post();
        };
        // The row holds a message and still yields nothing, since the first row does not count
        // however it is filled.
        add(QStringLiteral("first row"), 0, 1);
        QVERIFY(!readDunningMessage(t->db()));   // one row only
        add(QString(), 0, 2);
        QVERIFY(!readDunningMessage(t->db()));   // no message
        // Moves to the second row and edits it in place, so the table keeps two rows and the
        // message is the change that makes the reader return a value.
        d.last();
        d.edit();
        d.fieldByName(QStringLiteral("Message")).setValue(QStringLiteral("Overdue\r\nPlease pay"));
        d.fieldByName(QStringLiteral("Colour")).setValue(0x0000FF);
        d.post();
        const auto m = readDunningMessage(t->db());
        QVERIFY(m);
        QCOMPARE(m->message, QStringLiteral("Overdue\r\nPlease pay"));
        QCOMPARE(m->lines, 2);
        // The stored colour has red in its lowest byte, so 0x0000FF is pure red; read in the usual
        // RGB order it would be blue.
        QCOMPARE(colourOf(m->colour), QColor(Qt::red));
    }
};

// The class with Q_OBJECT is declared in a source file, not a header, so the moc output is
// included after it; without that its meta-object would be undefined at link time.
VANTORELL_TEST(TestInvoicePrint)
#include "tst_InvoicePrint.moc"
