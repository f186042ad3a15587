/*
 * Drives the import window with real mouse clicks and checks both what it shows and what it leaves
 * in the company's tables. Choosing a kind of record gives a fresh staging table in the default
 * session's memory database; Continue opens the wizard, which loads a CSV file into that table,
 * and the rows then go on to the company's tables. Order matters throughout: the currency file
 * must exist before the window is constructed, and the answers to dialogs must be scripted before
 * the click or constructor that raises them. The tests of stored data compare rows, or a snapshot
 * of the database, taken before and after.
 */
#include "admin/ImportMain.h"
#include "core/TolvaVars.h"
#include "engine/Session.h"
#include "tests/admin/ImportWorld.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"
#include "widgets/ImportWizard.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace ImportWorld;

namespace {

// True only if the file opens and every byte is accepted, so a short write counts as a failure.
// Truncating lets a test reuse one path for different contents, as the two invoice files do.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array. Callers compare the result with non-empty
// text, so a template that was never written still fails the comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window on the test's company, with "Borvane.Ini" giving the rate 0.5
// (written with a decimal comma) and the reference currency EUR.
struct FormWorld {
    // The currency file is written before the form is made because the form takes its settings
    // while it is being constructed. The context deliberately carries other values, 3 and GBP, so
    // a form showing 0.5 and EUR can only have read them from the file.
    explicit FormWorld(CompanyTestDb &t)
    {
        QDir().mkpath(folders.iniDir());
        writeFile(folders.iniDir() + QStringLiteral("/Borvane.Ini"), "[Currency]\r\nConv=0,5\r\nCore=EUR\r\n");
        ImportContext context;
        context.session = &t.session();
        context.companyDatabase = t.location();
        context.fileStub = stub;
        context.userResourceId = 7;
        context.coreCurrency = QStringLiteral("GBP");
        context.currencyRate = 3;
        form = std::make_unique<TImportForm>(context);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // The wizard's answer: it loads `path`.
    static void wizardLoads(ScriptedDialogs &dialogs, const QString &path)
    {
        // The path is captured by value, since the handler runs later, when Continue opens the
        // wizard, and the caller's string need not live that long.
        dialogs.modal<ImportWizard>([path](ImportWizard &w) {
            w.setFileName(path);
            QTest::mouseClick(w.ImportButton, Qt::LeftButton);
            return ModalResult(mrNone);
        });
    }
    void clickContinue() { QTest::mouseClick(form->Button1, Qt::LeftButton); }

    // Members are destroyed in reverse order, so the form goes first and the folders it was given
    // outlive it. Keep the form declared last.
    TempFolders folders;
    QTemporaryDir files;
    std::unique_ptr<TImportForm> form;
};

}

// Qt Test runs the private slots as tests; a slot with a partner ending in _data runs once for
// each row that the partner adds.
class TestImportForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Walks the window without a usable company: the database path does not exist, which brings
    // one scripted error, yet the specification of each kind must still be shown.
    void startPageThenKindSpecification()
    {
        const TempFolders folders;   // no "Borvane.Ini": the program's rate, no error
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk).textContains(QStringLiteral("/data/co does not exist"));
        ImportContext context;
        context.companyDatabase = QStringLiteral("/data/co");
        context.fileStub = stub;
        context.currencyRate = 0.6;
        TImportForm form(context);
        QCOMPARE(form.CurrencyRate, 0.6);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.Label8->isVisible());
        QVERIFY(!form.GroupBox1->isVisible());
        QCOMPARE(form.GroupBox1->title(), QStringLiteral("Specifications for Import File:"));
        // Each part of the window has its help topic.
        const std::pair<QWidget *, int> topics[] = {
            {&form, 502000},           {form.Button5, 502000},         {form.KindItems[0], 502020},
            {form.KindItems[9], 502020}, {form.Edit1, 502030},          {form.labFieldCount, 502040},
            {form.labMaxRecords, 502040}, {form.ValueListEditor1, 502050}, {form.Memo1, 502060},
            {form.Button1, 502070},    {form.Button2, 502080}};
        // The widget's object name is the failure message, because the loop would otherwise report
        // the same line for whichever entry is wrong.
        for (const auto &[widget, topic] : topics)
            QVERIFY2(widget->property("helpContext").toInt() == topic && !widget->whatsThis().isEmpty(),
                     qPrintable(widget->objectName()));
        QCOMPARE(form.findChild<QWidget *>(QStringLiteral("JvXPBar3"))->property("helpContext").toInt(), 502020);
        QTest::mouseClick(form.Button4, Qt::LeftButton);
        QVERIFY(!form.Label8->isVisible());
        QVERIFY(form.GroupBox1->isVisible());
        QVERIFY(!form.Button2->isEnabled());

        QTest::mouseClick(form.KindItems[4], Qt::LeftButton);
        // The items count from 0 and the kinds from 1, so item 4 is kind 5. Elsewhere the same
        // kind is written as titles(5) and row(5, ...).
        QCOMPARE(form.ImportKind, 5);
        QCOMPARE(form.windowTitle(), QStringLiteral("Vantorell CRM Data Import Utility - Customer Records"));
        QCOMPARE(form.Edit1->text(), QStringLiteral("/data/co/TSTRA.DAT, /data/co/TSTCO.DAT,"));
        QCOMPARE(form.labFieldCount->text(), QStringLiteral("37"));
        QCOMPARE(form.labSysFields->text(), QStringLiteral("11"));
        QCOMPARE(form.labUserFields->text(), QStringLiteral("26"));
        QCOMPARE(form.labMaxRecords->text(), QStringLiteral("N/A"));
        // The layout has one line per field, system and user fields together: 11 + 26 = 37.
        QCOMPARE(form.ValueListEditor1->rowCount(), 37);
        QCOMPARE(form.ValueListEditor1->item(0, 0)->text(), QStringLiteral("Customer Code"));
        QCOMPARE(form.ValueListEditor1->item(0, 1)->text(), QStringLiteral("Alpha[6] - Must be unique"));
        QCOMPARE(form.Memo1->toPlainText().split(QLatin1Char('\n')).size(), 3);
        QVERIFY(form.Button2->isEnabled());

        // By keyboard: Tab leaves the layout and the notes and reaches the
        // buttons (Continue waits for the company, which this one lacks).
        form.activateWindow();
        form.ValueListEditor1->setFocus();
        // Focus may arrive only after the window system has activated the window, so this check
        // retries. The later ones need no wait, as the Tab key is handled synchronously.
        QTRY_VERIFY(form.ValueListEditor1->hasFocus());
        QTest::keyClick(form.ValueListEditor1, Qt::Key_Tab);
        QVERIFY(form.Memo1->hasFocus());
        QTest::keyClick(form.Memo1, Qt::Key_Tab);
        QVERIFY(form.Button2->hasFocus());

        QTest::mouseClick(form.KindItems[8], Qt::LeftButton);
        QCOMPARE(form.windowTitle(), QStringLiteral("Vantorell CRM Data Import Utility - Sales Invoices"));
        QCOMPARE(form.labMaxRecords->text(), QStringLiteral("100 Records per Invoice"));
        // Changing the kind must drop the previous kind's staging table as well as create the new
        // one. The memory database belongs to the default session, so a leftover table would
        // outlive this form; the click on Button3 below must remove the last one.
        QVERIFY(!engine::Session::defaultSession().memoryDatabase().tableExists(QStringLiteral("ImportCustomers")));
        QVERIFY(engine::Session::defaultSession().memoryDatabase().tableExists(QStringLiteral("ImportSales")));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QVERIFY(!engine::Session::defaultSession().memoryDatabase().tableExists(QStringLiteral("ImportSales")));
    }

    // "Borvane.Ini" [Currency]: a rate it gives replaces the program's for
    // the import; a rate it does not give is the program's; a rate that is
    // not a number is an error, and the program's values stand.
    void currencySettings_data()
    {
        QTest::addColumn<QByteArray>("ini");   // empty: no file
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("error");
        // With no file the reference currency is EUR, not the GBP that the context passes in; the
        // same holds for a file without a Core entry, as in the blank rate row.
        QTest::newRow("no file") << QByteArray() << 0.6 << "EUR" << "";
        QTest::newRow("no rate") << QByteArray("[Currency]\r\nCore=USD\r\n") << 0.6 << "USD" << "";
        QTest::newRow("blank rate") << QByteArray("[Currency]\r\nConv= \r\n") << 0.6 << "EUR" << "";
        QTest::newRow("decimal comma") << QByteArray("[Currency]\r\nConv=1,25\r\nCore=USD\r\n") << 1.25 << "USD"
                                       << "";
        // The error rejects the whole section: Core=USD is valid here, yet the result keeps GBP
        // along with the rate 0.6.
        QTest::newRow("not a number") << QByteArray("[Currency]\r\nConv=abc\r\nCore=USD\r\n") << 0.6 << "GBP"
                                      << "'abc' is not a valid floating point value";
    }
    void currencySettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(double, rate);
        QFETCH(QString, core);
        QFETCH(QString, error);
        const TempFolders folders;
        if (!ini.isEmpty()) {
            QDir().mkpath(folders.iniDir());
            QVERIFY(writeFile(folders.iniDir() + QStringLiteral("/Borvane.Ini"), ini));
        }
        // Scripted before the form exists, since the message about a bad rate comes up during
        // construction. The form is never shown in this test.
        ScriptedDialogs dialogs;
        if (!error.isEmpty())
            dialogs.message(mtError, mrOk).text(error);
        ImportContext context;
        context.currencyRate = 0.6;
        context.coreCurrency = QStringLiteral("GBP");
        const TImportForm form(context);
        QCOMPARE(form.CurrencyRate, rate);
        QCOMPARE(form.CoreCurrency, core);
    }

    void importsFilesAndRefusesABadOne_data() { CompanyTestDb::addBackendRows(); }
    void importsFilesAndRefusesABadOne()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        // Three different rates are in play: 1.5 in the program's globals, 3 in the context and
        // 0.5 in the file. Whichever one the form uses can therefore be told from the result, and
        // the globals can be checked for changes at the end.
        TolvaVars::CurrencyRate = 1.5;
        TolvaVars::CoreCurrency = QStringLiteral("GBP");
        FormWorld world(*t);
        TImportForm &form = *world.form;
        QCOMPARE(form.CurrencyRate, 0.5);
        QCOMPARE(form.CoreCurrency, QStringLiteral("EUR"));
        QTest::mouseClick(form.Button4, Qt::LeftButton);

        // Customers: asked before the one existing customer is discarded.
        QTest::mouseClick(form.KindItems[4], Qt::LeftButton);
        const QString customers = world.files.filePath(QStringLiteral("customers.csv"));
        QVERIFY(writeFile(customers, titles(5) + row(5, {{"Customer", "A1"}, {"Currency", "EUR"},
                                                         {"Credit Limit", "100"}, {"SName", "Ash"}})));
        {
            ScriptedDialogs dialogs;
            FormWorld::wizardLoads(dialogs, customers);
            dialogs.message(mtConfirmation, mrNo).textContains(QStringLiteral("the 1 existing customer record"));
            world.clickContinue();
        }
        // Answering No must leave the old customer in place, although the wizard has already
        // loaded the new file into the staging table.
        QCOMPARE(rows(t->db(), stub + QStringLiteral("RA")).front().value(QStringLiteral("Customer")).toString(),
                 QStringLiteral("OLD001"));
        QTest::mouseClick(form.KindItems[4], Qt::LeftButton);   // a fresh staging table
        {
            ScriptedDialogs dialogs;
            FormWorld::wizardLoads(dialogs, customers);
            dialogs.message(mtConfirmation, mrYes);
            // The user is told that it has finished, and what it stored.
            dialogs.message(mtInformation, mrOk)
                .text(QStringLiteral("The import has finished.\r\nTSTCO received 1 row.\r\nTSTRA received 1 row."));
            world.clickContinue();
        }
        const auto ra = rows(t->db(), stub + QStringLiteral("RA"));
        // One row, not two, shows that the existing customer was replaced and not added to. The
        // check also guards the indexing below, because a failed comparison leaves the test at
        // once.
        QCOMPARE(int(ra.size()), 1);
        QCOMPARE(ra[0].value(QStringLiteral("Customer")).toString(), QStringLiteral("A1"));
        QCOMPARE(ra[0].value(QStringLiteral("BaseLimit")).toDouble(), 5000.0);   // the window's rate 0.5

        // Invoices with a bad third row: the message names it; nothing stored.
        QTest::mouseClick(form.KindItems[8], Qt::LeftButton);
        const QString invoices = world.files.filePath(QStringLiteral("invoices.csv"));
        // The title line counts as row 1, so the bad line is row 3. Its 120 is a proper number and
        // passes the wizard; only the import itself refuses it, after a good row 2 of the same
        // invoice.
        QVERIFY(writeFile(invoices,
                          titles(9)
                              + row(9, {{"Invoice No.", "I1"}, {"Currency", "EUR"}, {"Total Invoice Value", "10"},
                                        {"Tax1 Amount", "0"}, {"N/L Sales Income A/c", "4000"}, {"Line", "0"}})
                              + row(9, {{"Invoice No.", "I1"}, {"Currency", "EUR"}, {"Line", "120"},
                                        {"Unit Cost", "1"}, {"Total Cost", "1"}})));
        // Taken after the customer import, so the comparisons below cover just the two failing
        // invoice files.
        const QStringList before = snapshot(t->db());
        {
            ScriptedDialogs dialogs;
            FormWorld::wizardLoads(dialogs, invoices);
            dialogs.message(mtCustom, mrOk)
                .text(QStringLiteral("Import failed with the following error:\n\rRow 3: Line 120 is outside 0 to "
                                     "99.\n\rPlease check the source file for errors"));
            world.clickContinue();
        }
        QCOMPARE(snapshot(t->db()), before);

        // A file whose row does not convert: the wizard names it, nothing loads.
        QVERIFY(writeFile(invoices, titles(9) + row(9, {{"Date", "1/13/2024"}, {"Line", "0"}})));
        // Choosing the kind again gives an empty staging table, so the count of 0 below speaks for
        // this file and not for rows loaded earlier.
        QTest::mouseClick(form.KindItems[8], Qt::LeftButton);
        {
            ScriptedDialogs dialogs;
            FormWorld::wizardLoads(dialogs, invoices);
            dialogs.message(mtError, mrOk)
                .text(QStringLiteral("Row 2, column 1 (Date): \"1/13/2024\" is not a date (dd/MM/yyyy)."));
            world.clickContinue();
        }
        QCOMPARE(form.ImportTable()->recordCount(), 0);
        QCOMPARE(snapshot(t->db()), before);

        // The program's own currency settings are untouched.
        QCOMPARE(TolvaVars::CurrencyRate, 1.5);
        QCOMPARE(TolvaVars::CoreCurrency, QStringLiteral("GBP"));
    }

    void templateLeavesTheStagingTableAsItWas_data() { CompanyTestDb::addBackendRows(); }
    void templateLeavesTheStagingTableAsItWas()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        FormWorld world(*t);
        TImportForm &form = *world.form;
        QTest::mouseClick(form.KindItems[1], Qt::LeftButton);   // sales-tax codes
        const QString path = world.files.filePath(QStringLiteral("ImportTax.csv"));
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(path);
            QTest::mouseClick(form.Button2, Qt::LeftButton);
        }
        // The sample row fills each field with as many X as it holds: 1 for the code, 30 for the
        // description, 3 for the rate. Titles are unquoted, values quoted, and lines end in CRLF.
        QCOMPARE(readFile(path), QByteArray("Code,Description,Rate\r\n\"X\",\"") + QByteArray(30, 'X') +
                                     "\",\"XXX\"\r\n");
        // The sample row must not stay behind in the staging table, or it would be imported with
        // the user's own rows.
        QCOMPARE(form.ImportTable()->recordCount(), 0);

        // The template's own file imports as it is: only its row arrives.
        const QString file = world.files.filePath(QStringLiteral("tax.csv"));
        // The comma inside the quoted description checks that quotes are honoured; splitting at
        // each comma would give four values for three fields.
        QVERIFY(writeFile(file, "Code,Description,Rate\r\n\"A\",\"Standard, full\",\"175\"\r\n"));
        {
            ScriptedDialogs dialogs;
            FormWorld::wizardLoads(dialogs, file);
            dialogs.message(mtInformation, mrOk).text(QStringLiteral("The import has finished.\r\nTSTVAT received 1 row."));
            world.clickContinue();
        }
        const auto vat = rows(t->db(), stub + QStringLiteral("VAT"));
        QCOMPARE(int(vat.size()), 1);
        QCOMPARE(vat[0].value(QStringLiteral("Description")).toString(), QStringLiteral("Standard, full"));

        // After a load the template holds the loaded rows.
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(path);
            QTest::mouseClick(form.Button2, Qt::LeftButton);
        }
        // The same path is written twice, and this text is shorter than the first template, so an
        // exact match also shows that the old contents were replaced entirely.
        QCOMPARE(readFile(path), QByteArray("Code,Description,Rate\r\n\"A\",\"Standard, full\",\"175\"\r\n"));
    }
};

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
VANTORELL_TEST(TestImportForm)
#include "tst_ImportForm.moc"
