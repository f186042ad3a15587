/*
 * Runs the sales invoice window against a test company database and checks what its e-mail and
 * print commands produce. A test builds a PrintWorld on a fresh database handle, stores an invoice
 * with post(), opens the window and calls a button or its handler. Mailed messages land in
 * PrintWorld's recorder instead of a composer, and the attached file is read back with the
 * external tools pdftotext and pdfinfo, or with QImageReader for TIFF. Expected amounts follow
 * from the sample lines and the tax table in post(), so changing either means recalculating the
 * expected texts. Settings live in global TolvaVars, which every new PrintWorld writes again.
 */
#include "sales/InvoicePrint.h"
#include "sales/SInvoice.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/sales/InvoiceWindowWorld.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "messaging/MailCompose.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "reports/ShippedLayouts.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace InvoiceLedger;
using namespace InvoiceWindowTest;

namespace {

// Needs pdftotext on the search path. Page 0 means the whole document; a positive page is passed
// as both first and last page, so only that one is read. A failure or a 30 second timeout yields a
// marker text rather than an empty string, so a check for an expected part fails and can show the
// reason. A check that a text is absent would pass on the marker, so pair it with one that a text
// is present.
QString pdfText(const QString &file, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The final "-" sends the text to standard output, where it is read as UTF-8; the checks for £
    // and € depend on that decoding.
    args << file << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the number after the six characters of "Pages:" in pdfinfo's output, so "Pages:   2" gives
// 2. Without such a line, for instance when the tool can't be started, the result is -1, which
// matches no expected page count.
int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A company on one back end with the invoice window's settings, its
// start-up folder holding the shipped layouts, and the composer replaced by
// a recorder of the messages it is given.
class PrintWorld
{
public:
    PrintWorld(CompanyTestDb &t, bool dual) : m_t(t), world(t)
    {
        Paths::reset();
        // The folders must exist before the layouts are installed into the start-up folder below.
        for (const QString &d : {folders.startupDir(), folders.iniDir(), folders.tempDir()})
            QDir().mkpath(d);
        TolvaVars::StartupDir = folders.startupDir();
        reports::installMissingLayouts(folders.startupDir());
        TolvaVars::ShowSalesValues = true;
        TolvaVars::UseDualTax = dual;
        TolvaVars::Tax1Name = QStringLiteral("GST");
        TolvaVars::Tax2Name = QStringLiteral("PST");
        TolvaVars::Tax1Abbrev = QStringLiteral("G");
        TolvaVars::Tax2Abbrev = QStringLiteral("P");
        // The firm and its customer's address.
        engine::Table company(t.db(), QStringLiteral("Company"));
        // The first record is edited, not appended, so the database must already hold one. The
        // name and VAT number set here are among the texts mailPdf() looks for.
        company.open();
        company.first();
        company.edit();
        company.fieldByName(QStringLiteral("CoName")).setValue(QStringLiteral("Vantorell Test Traders"));
        company.fieldByName(QStringLiteral("Address1")).setValue(QStringLiteral("1 Mill Lane"));
        company.fieldByName(QStringLiteral("VatNum")).setValue(QStringLiteral("GB999"));
        company.post();
        engine::Table ra(t.db(), core + QStringLiteral("RA"));
        ra.open();
        ra.first();
        ra.edit();
        ra.fieldByName(QStringLiteral("Address")).setValue(QStringLiteral("9 Quay Street"));
        // mailPdf() expects this address as the recipient, and buttonsAndRight() clears it to see
        // the E-mail button disabled.
        ra.fieldByName(QStringLiteral("Email")).setValue(QStringLiteral("buyer@acme.test"));
        ra.post();
        // The hook is global and the lambda holds `this`, so only one PrintWorld can record at a
        // time and the object must stay where it was built.
        mailComposeHook() = [this](const MailComposeRequest &m) { mails.push_back(m); };
    }
    // The hook is cleared before the members are destroyed; left in place, it would write the next
    // message into a vector that no longer exists.
    ~PrintWorld()
    {
        mailComposeHook() = nullptr;
        Paths::reset();
    }

    // Stores an invoice of `lines` as the window would.
    void post(const QString &number, const QString &currency, const std::vector<Invoicing::InvoiceLine> &lines)
    {
        // The dual tax flag and the tax names come from the globals set in the constructor, so the
        // invoice is posted under the same settings the window will see.
        Invoicing::PostingSettings s = settings(TolvaVars::UseDualTax);
        s.tax1Name = TolvaVars::Tax1Name;
        s.tax2Name = TolvaVars::Tax2Name;
        // Rates are in tenths of a percent and the tax codes count from A: 175 for A is 17.5%, and
        // the seventh entry, 50 for G, is 5%.
        s.taxRates = {175, 0, 135, 210, 0, 0, 50, 15, 135, 210};   // the company's tax table
        Invoicing::postInvoice(m_t.db(), s, draft(number, currency, lines));
    }

    // Call this after the records a test needs are in place; buttonsAndRight() opens the window
    // again after each change of data.
    TSalesInvoice &open()
    {
        TSalesInvoice &w = world.open();
        return w;
    }

    // Gives the first attachment of the latest message, so after a second mailing it names the
    // second file. With no message or no attachment it returns an empty string instead of reading
    // from an empty list.
    QString mailed()
    {
        return mails.empty() || mails.back().attachments.isEmpty() ? QString() : mails.back().attachments.front();
    }

    // Declared before `world`, so the folders are created before it and removed after it.
    TempFolders folders;
    std::vector<MailComposeRequest> mails;   // the composers opened

private:
    CompanyTestDb &m_t;

public:
    InvoiceWorld world;
};

// Two priced lines (one with an item number) and a text line.
std::vector<Invoicing::InvoiceLine> threeLines(bool dual)
{
    // The net is 2 x 50 + 1 x 20 = 120, and the text line with quantity and price 0 adds nothing.
    // Code A taxes only the 100, giving 17.50 and a total of 137.50. With two taxes, code G adds
    // 5.00 on the same 100, for 142.50.
    return {line(1, QStringLiteral("Widget (WIDGET-0000001)"), 2, 50, QStringLiteral("A"),
                 dual ? QStringLiteral("G") : QString()),
            line(2, QStringLiteral("Consulting"), 1, 20, QStringLiteral("N")),
            line(3, QStringLiteral("Delivered by hand"), 0, 0, QStringLiteral("N"))};
}

}

// Qt Test pairs each slot with the `_data` slot of the same name and runs it once per row. The
// body builds its database and PrintWorld anew each time, so no row sees another's invoices or
// recorded mails.
class TestInvoicePrintWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Mailing as PDF: the file holds the company, customer, lines, tax
    // analysis and totals of the invoice as shown, in the currency shown;
    // the composer opens with it attached, the customer's address, the
    // subject and the line of text.
    void mailPdf_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("dual");
        QTest::addColumn<int>("shown");   // display currency: original, home, reference
        QTest::addColumn<QStringList>("texts");
        // These texts don't depend on the currency or on the number of taxes, so they are joined
        // to the rows in invoice currency. The two currency rows below list only the amounts that
        // change.
        const QStringList common{QStringLiteral("Vantorell Test Traders"), QStringLiteral("INVOICE"),
                                 QStringLiteral("I000000050"), QStringLiteral("Acme Ltd"), QStringLiteral("9 Quay Street"),
                                 QStringLiteral("WIDGET-0000001"), QStringLiteral("Consulting"),
                                 QStringLiteral("Delivered by hand"), QStringLiteral("GST Amount:"),
                                 QStringLiteral("Tax Analysis"), QStringLiteral("17.5%"), QStringLiteral("Page 1 of 1"),
                                 QStringLiteral("GB999"), QStringLiteral("01/01/2024")};
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QLatin1String(backend);
            QTest::newRow(qPrintable(b + QStringLiteral(": one tax, invoice currency")))
                << b << false << 0
                << (common + QStringList{QStringLiteral("Amount (USD)"), QStringLiteral("$137.50"),
                                         QStringLiteral("$17.50"), QStringLiteral("$120.00")});
            // The total is 120.00 + 17.50 + 5.00 = 142.50.
            QTest::newRow(qPrintable(b + QStringLiteral(": two taxes")))
                << b << true << 0
                << (common + QStringList{QStringLiteral("PST Amount:"), QStringLiteral("$5.00"),
                                         QStringLiteral("$142.50")});
        }
        // The amounts are the dollar ones at 2 dollars to the pound: 137.50 becomes 68.75, the tax
        // of 17.50 becomes 8.75, and the 100.00 of the first line becomes 50.00.
        QTest::newRow("sqlite: home currency") << QStringLiteral("sqlite") << false << 1
                                               << QStringList{QStringLiteral("Amount (GBP)"), QStringLiteral("£68.75"),
                                                              QStringLiteral("£8.75"), QStringLiteral("£50.00")};
        // Here the dollar amounts are divided by 1.2 and rounded to cents: 137.50 gives 114.58,
        // 17.50 gives 14.58 and 100.00 gives 83.33.
        QTest::newRow("sqlite: reference currency") << QStringLiteral("sqlite") << false << 2
                                                    << QStringList{QStringLiteral("Amount (EUR)"), QStringLiteral("€114.58"),
                                                                   QStringLiteral("€14.58"), QStringLiteral("€83.33")};
    }
    void mailPdf()
    {
        QFETCH(bool, dual);
        QFETCH(int, shown);
        QFETCH(QStringList, texts);
        COMPANY_TEST_DB(t);
        PrintWorld p(*t, dual);
        p.post(QStringLiteral("I000000050"), QStringLiteral("USD"), threeLines(dual));
        TSalesInvoice &w = p.open();
        QVERIFY(w.EmailButton->isEnabled());
        // `shown` is the button's id in the group. setChecked() emits no clicked() signal, so the
        // handler is called explicitly before mailing.
        w.RadioGroup1->button(shown)->setChecked(true);
        w.RadioGroup1Click();
        w.EmailButtonClick();
        // The count is checked before front() is used, because a failed QCOMPARE leaves the test
        // function and so keeps it from touching an empty list. The attachment count below serves
        // the same purpose.
        QCOMPARE(int(p.mails.size()), 1);
        const MailComposeRequest &m = p.mails.front();
        QCOMPARE(m.to, QStringLiteral("buyer@acme.test"));
        QCOMPARE(m.subject, QStringLiteral("Attached Invoice No. I000000050"));
        QCOMPARE(m.bodyLines, QStringList{QStringLiteral("Please find attached for your attention Invoice No. I000000050")});
        QVERIFY(m.modified);
        QCOMPARE(m.attachments.size(), 1);
        const QString file = m.attachments.front();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("I000000050.PDF"));
        QVERIFY(file.startsWith(QFileInfo(p.folders.tempDir()).absoluteFilePath()));
        QVERIFY(QFileInfo(file).size() > 1000);
        QCOMPARE(pdfPages(file), 1);
        const QString text = pdfText(file);
        // On failure the whole extracted text is shown, since the missing part alone wouldn't tell
        // whether the layout, the amount or pdftotext was the cause.
        for (const QString &part : texts)
            QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" is not in:\n") + text));
        // Nothing is written beside the program.
        QVERIFY(QDir(p.folders.startupDir()).entryList({QStringLiteral("*.PDF")}, QDir::Files).isEmpty());
    }

    // With "Email Attachment" 1 the invoice goes as a TIFF file, one frame
    // per page; a long invoice continues on a second page, with the totals
    // and the filler below its last lines.
    void mailTiffAndLongInvoice_data() { CompanyTestDb::addBackendRows(); }
    void mailTiffAndLongInvoice()
    {
        COMPANY_TEST_DB(t);
        PrintWorld p(*t, false);
        std::vector<Invoicing::InvoiceLine> lines;
        for (int i = 1; i <= 30; ++i)
            lines.push_back(line(i, QStringLiteral("Part %1").arg(i), 1, 10, QStringLiteral("A")));
        p.post(QStringLiteral("I000000060"), QStringLiteral("GBP"), lines);
        TSalesInvoice &w = p.open();
        w.EmailButtonClick();
        const QString pdf = p.mailed();
        QCOMPARE(pdfPages(pdf), 2);
        const QString one = pdfText(pdf, 1), two = pdfText(pdf, 2);
        QVERIFY(one.contains(QLatin1String("Part 25")) && !one.contains(QLatin1String("Part 26")));
        QVERIFY(one.contains(QLatin1String("Continued on the next page")));
        QVERIFY(!one.contains(QLatin1String("Balance Due")));
        QVERIFY(one.contains(QStringLiteral("£250.00")));   // the page sum
        QVERIFY(two.contains(QLatin1String("Part 30")));
        QVERIFY(two.contains(QStringLiteral("£352.50")));   // 300 + 17.5%
        QVERIFY(two.contains(QLatin1String("Page 2 of 2")));

        // The setting is written while the window is already open, so it must be read at the time
        // of mailing, not when the window opens.
        IniFile(QStringLiteral("Tolva.Ini")).writeInteger(QStringLiteral("INVOICING"), QStringLiteral("Email Attachment"), 1);
        w.EmailButtonClick();
        QCOMPARE(QFileInfo(p.mailed()).fileName(), QStringLiteral("I000000060.TIF"));
        QImageReader reader(p.mailed(), "tiff");
        QCOMPARE(reader.imageCount(), 2);
        const QImage first = reader.read();
        // The comparison is exact: 8.27 x 200 = 1654 and 11.70 x 200 = 2340. Working from 297 mm
        // instead would give 2339 and fail.
        QCOMPARE(first.size(), QSize(1654, 2340));   // A4 at 200 dots per inch
        // The second frame is decoded as well, because imageCount() alone doesn't show that its
        // pixels can be read.
        QVERIFY(reader.jumpToNextImage());
        QVERIFY(!reader.read().isNull());
    }

    // A business customer's invoice: town, county (from the customer's own
    // contact), post code and country each on their line, with no customer
    // type among them; an item line splits into item number and text, and
    // free text in brackets stays whole.
    void addressAndLines_data() { CompanyTestDb::addBackendRows(); }
    void addressAndLines()
    {
        COMPANY_TEST_DB(t);
        PrintWorld p(*t, false);
        engine::Table co(t->db(), core + QStringLiteral("CO"));
        co.open();
        co.append();
        co.fieldByName(QStringLiteral("Company")).setValue(QStringLiteral("Acme Ltd"));
        co.fieldByName(QStringLiteral("State")).setValue(QStringLiteral("Avon"));
        co.post();
        // The id is read back after the post and must be positive, as it is the link to the
        // customer's record below.
        const double contactId = co.fieldByName(QStringLiteral("ContactID")).asFloat();
        QVERIFY(contactId > 0);
        engine::Table ra(t->db(), core + QStringLiteral("RA"));
        ra.open();
        ra.first();
        ra.edit();
        // "Status" holds the id of the contact record, and "State" holds the customer type B
        // rather than a county. "Avon" is stored only in the contact, so finding it in the PDF
        // shows that the link was followed.
        ra.fieldByName(QStringLiteral("Status")).setValue(contactId);
        ra.fieldByName(QStringLiteral("State")).setValue(QStringLiteral("B"));
        ra.fieldByName(QStringLiteral("City")).setValue(QStringLiteral("Bristol"));
        ra.fieldByName(QStringLiteral("Zip Code")).setValue(QStringLiteral("BS1 4DJ"));
        ra.fieldByName(QStringLiteral("Country")).setValue(QStringLiteral("United Kingdom"));
        ra.post();
        p.post(QStringLiteral("I000000070"), QStringLiteral("GBP"),
               {line(1, QStringLiteral("Oak door (DOOR-OAK-2040A)"), 1, 300, QStringLiteral("A")),
                line(2, QStringLiteral("Site survey (2 hours)"), 1, 80, QStringLiteral("A"))});
        TSalesInvoice &w = p.open();
        w.EmailButtonClick();
        // With VANTORELL_SHOT_DIR set the page is kept there, for the eye.
        if (const QString dir = qEnvironmentVariable("VANTORELL_SHOT_DIR"); !dir.isEmpty())
            QFile::copy(p.mailed(), QDir(dir).filePath(QStringLiteral("invoice-%1.pdf").arg(t->backend())));
        const QStringList text = pdfText(p.mailed()).split(QLatin1Char('\n'));
        // Returns the first line that contains the part, trimmed and with runs of spaces reduced
        // to one, so startsWith() tests whether the part opens its line. If no line matches, the
        // result is empty and the checks fail.
        const auto lineWith = [&](const QString &part) {
            for (const QString &l : text)
                if (l.contains(part))
                    return l.simplified();
            return QString();
        };
        const QString town = lineWith(QStringLiteral("Bristol"));
        // The word boundaries make the pattern match only a lone B, the customer type; the B in
        // "Bristol" or "BS1" doesn't count. The post code is therefore excluded by a check of its
        // own.
        QVERIFY2(town.startsWith(QLatin1String("Bristol")) && !town.contains(QRegularExpression(QStringLiteral("\\bB\\b")))
                     && !town.contains(QLatin1String("BS1")),
                 qPrintable(town));
        QVERIFY2(lineWith(QStringLiteral("Avon")).startsWith(QLatin1String("Avon")), qPrintable(lineWith(QStringLiteral("Avon"))));
        QVERIFY2(lineWith(QStringLiteral("BS1 4DJ")).startsWith(QLatin1String("BS1 4DJ")),
                 qPrintable(lineWith(QStringLiteral("BS1 4DJ"))));
        const QString item = lineWith(QStringLiteral("DOOR-OAK-2040A"));
        // "Oak door (DOOR-OAK-2040A)" must come out as the number, then the text without its
        // brackets. The space after "door" also requires something to follow on the line, and
        // rules out a bracket directly behind the text.
        QVERIFY2(item.contains(QRegularExpression(QStringLiteral("DOOR-OAK-2040A +Oak door "))), qPrintable(item));
        QVERIFY2(lineWith(QStringLiteral("Site survey")).contains(QLatin1String("Site survey (2 hours)")),
                 qPrintable(lineWith(QStringLiteral("Site survey"))));
    }

    // A dunning message that fits goes below the lines of the invoice.
    void dunningMessage_data() { sqliteOnly(); }
    void dunningMessage()
    {
        COMPANY_TEST_DB(t);
        PrintWorld p(*t, false);
        engine::Table d(t->db(), QStringLiteral("Dunning"));
        d.open();
        // The two records differ only in their text and the order in which they are added, and the
        // second is the one expected on the invoice. Keep this order.
        for (const QString &message : {QStringLiteral("Quotation note"), QStringLiteral("Payment is now overdue")}) {
            d.append();
            d.fieldByName(QStringLiteral("Message")).setValue(message);
            d.fieldByName(QStringLiteral("Colour")).setValue(255);
            d.fieldByName(QStringLiteral("Lines")).setValue(1);
            d.post();
        }
        std::vector<Invoicing::InvoiceLine> lines;
        // Twenty lines are five fewer than page one takes in mailTiffAndLongInvoice(), which
        // leaves room for the message; the page count at the end confirms that it caused no second
        // page.
        for (int i = 1; i <= 20; ++i)
            lines.push_back(line(i, QStringLiteral("Part %1").arg(i), 1, 10, QStringLiteral("A")));
        p.post(QStringLiteral("I000000070"), QStringLiteral("GBP"), lines);
        p.open().EmailButtonClick();
        const QString text = pdfText(p.mailed());
        QVERIFY2(text.contains(QLatin1String("Payment is now overdue")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("Quotation note")));
        QCOMPARE(pdfPages(p.mailed()), 1);
    }

    // Print and E-mail are shown while browsing; Print needs an invoice and
    // E-mail a customer with an address to mail to; a user without the
    // ShowMoney right gets no preview and no file.
    void buttonsAndRight_data() { sqliteOnly(); }
    // The steps build on each other: no invoice, a stored invoice, adding and cancelling, the
    // right withdrawn, then no address. The inner blocks confine each window reference, so none is
    // used after the next open().
    void buttonsAndRight()
    {
        COMPANY_TEST_DB(t);
        PrintWorld p(*t, false);
        {
            TSalesInvoice &w = p.open();
            QVERIFY(!w.PrintButton->isEnabled());
            QVERIFY(!w.EmailButton->isEnabled());
        }
        p.post(QStringLiteral("I000000080"), QStringLiteral("GBP"), threeLines(false));
        {
            TSalesInvoice &w = p.open();
            QVERIFY(w.PrintButton->isEnabled());
            QVERIFY(w.EmailButton->isEnabled());
            w.AddButtonClick();
            // isHidden() reports whether the button itself was hidden, whereas isVisible() would
            // also be false if the window were not on screen.
            QVERIFY(w.PrintButton->isHidden());
            QVERIFY(w.EmailButton->isHidden());
            ScriptedDialogs dialogs;
            // Cancelling asks for confirmation, so the answer has to be scripted before the
            // handler is called.
            dialogs.message(mtConfirmation, mrYes);
            w.CancelButtonClick();
            QVERIFY(!w.PrintButton->isHidden());
            QVERIFY(w.EmailButton->isEnabled());

            // The right is withdrawn while the window is open and the handlers are called
            // directly, so the refusal must come from the commands themselves, not from disabled
            // buttons.
            TolvaVars::ShowSalesValues = false;
            w.EmailButtonClick();
            w.PrintButtonClick();   // no preview: a dialog would fail the test
            QVERIFY(p.mails.empty());
            // Restored so that the button states checked below depend only on the missing address.
            TolvaVars::ShowSalesValues = true;
        }
        engine::Table ra(t->db(), core + QStringLiteral("RA"));
        ra.open();
        ra.first();
        ra.edit();
        ra.fieldByName(QStringLiteral("Email")).setValue(QString());
        ra.post();
        TSalesInvoice &w = p.open();
        QVERIFY(w.PrintButton->isEnabled());
        QVERIFY(!w.EmailButton->isEnabled());
    }

    // Print shows the invoice in the preview, which draws its pages.
    void preview_data() { sqliteOnly(); }
    void preview()
    {
        COMPANY_TEST_DB(t);
        PrintWorld p(*t, false);
        p.post(QStringLiteral("I000000090"), QStringLiteral("GBP"), threeLines(false));
        TSalesInvoice &w = p.open();
        // The count starts at -1, so the test fails if no preview dialog appears or if it has no
        // preview widget.
        int pages = -1;
        ScriptedDialogs dialogs;
        // The callback is set up before the click because a modal dialog doesn't return control
        // until it is closed; returning mrCancel ends it without printing.
        dialogs.modal([&](QDialog &d) {
            auto *preview = d.findChild<QPrintPreviewWidget *>();
            if (preview) {
                // Has the pages drawn now, so that pageCount() reports them rather than the state
                // before painting.
                preview->updatePreview();
                pages = preview->pageCount();
            }
            return mrCancel;
        });
        w.PrintButton->click();
        QCOMPARE(pages, 1);
    }

    // Without the layout files the user is told which file is missing, and
    // the command ends with an error once the fallback is missing too.
    void missingLayouts_data() { sqliteOnly(); }
    void missingLayouts()
    {
        COMPANY_TEST_DB(t);
        PrintWorld p(*t, false);
        p.post(QStringLiteral("I000000095"), QStringLiteral("GBP"), threeLines(false));
        // PrintWorld's constructor installed these layouts, so they can only be removed after it
        // has run, and each removal is checked.
        for (const QString &f : QDir(p.folders.startupDir()).entryList({QStringLiteral("*.vrl")}, QDir::Files))
            QVERIFY(QFile::remove(QDir(p.folders.startupDir()).filePath(f)));
        TSalesInvoice &w = p.open();
        ScriptedDialogs dialogs;
        // The dialogs are scripted in the order expected: first the message naming the missing
        // file with its full path, then the error that ends the command.
        dialogs.message(mtCustom, mrOk)
            .text(QStringLiteral("Cannot find report template: ") + p.folders.startupDir() + QStringLiteral("/SASINVF.vrl"));
        dialogs.message(mtError, mrOk);
        w.EmailButton->click();
        QVERIFY(p.mails.empty());
        QVERIFY(w.EmailButton->isEnabled());   // the window stays usable
    }

private:
    // addColumn() and newRow() act on the data table of the test being prepared, so one helper can
    // serve several `_data` slots. The column has the same name as in mailPdf_data().
    static void sqliteOnly()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, its generated .moc has to be included
// after the class definition.
VANTORELL_TEST(TestInvoicePrintWindow)
#include "tst_InvoicePrintWindow.moc"
