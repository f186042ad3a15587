/*
 * Drives the company creation dialog through its widgets and checks what it leaves behind: tables,
 * the Company row, registry files or server entries, the gauge, the company list and the dialog
 * result. A test builds a World first, then puts any existing companies, folders or files in
 * place, and then constructs the dialog on the World's creation database and administration
 * session. Message boxes are scripted before the click that raises them. Tests for both back ends
 * take the name from a data row and skip the postgres row when no server is configured; the others
 * fix one back end.
 */
#include "core/CompanyRegistry.h"
#include "core/CompanySchema.h"
#include "core/CreateComp.h"
#include "engine/Table.h"
#include "tests/core/tst_CompanyCreateSupport.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

using namespace CompanyTest;

namespace {

// The 24 tables a company with this stub must hold, in lower case.
QStringList expectedTables(const QString &stub)
{
    // The names come from the same companyTables list that the program offers, so a comparison
    // shows that creation made the whole set under the right stub, not that the list itself is
    // right.
    QStringList names;
    for (const CompanySchema::CompanyTable &t : CompanySchema::companyTables(stub, stub, {}))
        names << t.definition.name.toLower();
    names.sort();
    return names;
}

QStringList lowerSorted(QStringList names)
{
    // Lowering must come before sorting: QString's default order is case-sensitive, so mixed-case
    // names would sort differently from those of expectedTables.
    for (QString &n : names)
        n = n.toLower();
    names.sort();
    return names;
}

// The fields of the company's one Company row.
QStringList companyRow(engine::Database &db)
{
    engine::Table t(db, QStringLiteral("Company"));
    t.open();
    // The record count goes first, so comparing the list also fails when the table holds more than
    // one row. The ten fields follow at index 1 to 10, read from the record the table stands on
    // after opening.
    QStringList values{QString::number(t.recordCount())};
    for (const char *f : {"CoName", "Address1", "Address2", "Address3", "Phone", "Fax", "VatNum", "eMailFull",
                          "eMailStub", "FileStub"})
        values << t.fieldByName(QLatin1String(f)).asString();
    return values;
}

// Registry files and folders of companies that another run left: numbers
// listed, each with a folder holding a Company table, made through the
// program's own table creation.
void makeListedCompanies(World &w, const QList<int> &numbers)
{
    for (int n : numbers) {
        const QString folder = CompanyRegistry::companyFolder(w.folders.programDir(), n);
        QDir().mkpath(folder);
        // The number in the database name keeps the names apart, since all of them are made on the
        // one main session.
        engine::Database db(*w.main, QStringLiteral("Listed%1").arg(n));
        db.setDirectory(folder);
        CompanySchema::CompanyDetails d;
        d.name = QStringLiteral("Listed %1").arg(n);
        CompanySchema::createCompanyTables(db, CompanyRegistry::companyStub(n), CompanyRegistry::companyStub(n), d);
        // Written after the tables, so that the registry file names a folder which already holds a
        // Company table; without that table the dialog would not list the company.
        CompanyRegistry::writeRegistryFile(w.folders.startupDir(), n, folder, CompanyRegistry::companyStub(n), d.name);
    }
}

}

class TestCompanyCreate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyWithCreateDisabled()
    {
        World w(QStringLiteral("sqlite"));
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Create New Company"));
        QVERIFY(dialog.NewCompanyDatabase.isEmpty());
        QVERIFY(!dialog.SpeedButton1->isEnabled());
        QVERIFY(dialog.CheckBox1->isChecked());
        QVERIFY(dialog.Gauge1->isHidden());
        // 24 tables make 26 steps, because the one after Dunning counts three: 23 + 3.
        QCOMPARE(dialog.Gauge1->maximum(), 26);
        QCOMPARE(dialog.ListBox1->count(), 0);
        // Leaving an edit while the name is empty keeps Create off; a name enables it for good.
        dialog.CompanyEditExit();
        QVERIFY(!dialog.SpeedButton1->isEnabled());
        typeCompanyName(dialog, QStringLiteral("Tolva"));
        QVERIFY(dialog.SpeedButton1->isEnabled());
        dialog.CompanyEdit->clear();
        dialog.CompanyEditExit();
        QVERIFY(dialog.SpeedButton1->isEnabled());
    }

    // Every "VAT" of the tax-number caption and hint, in any case, becomes the tax name.
    void taxNameInCaptionAndHint()
    {
        World w(QStringLiteral("sqlite"));
        // Has to stand between the two constructors: World clears the global settings, which would
        // wipe a name set earlier, and the caption is checked as soon as the dialog is built.
        TolvaVars::Tax1Name = QStringLiteral("GST");
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        QCOMPARE(dialog.VatLabel->text(), QStringLiteral("GST Registration No:"));
        QVERIFY(dialog.Edit4->toolTip().contains(QStringLiteral("GST")));
        QVERIFY(!dialog.Edit4->toolTip().contains(QStringLiteral("VAT"), Qt::CaseInsensitive));
    }

    // Each box takes no more characters than its field of the Company row
    // holds: what is typed beyond that is not taken (nothing is cut later).
    void boxesTakeWhatTheirFieldsHold()
    {
        World w(QStringLiteral("sqlite"));
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        // The sizes belong to the fields the boxes fill: Edit5 is stored in Phone, Edit6 in Fax,
        // Edit4 in VatNum, Edit1 in Address1, CompanyEdit in CoName and Edit7 in eMailFull. A
        // change to a field's size has to be followed both in the dialog and here.
        const struct {
            QLineEdit *box;
            int size;
        } boxes[] = {{dialog.Edit5, 20}, {dialog.Edit6, 20}, {dialog.Edit4, 20}, {dialog.Edit1, 100},
                     {dialog.CompanyEdit, 100}, {dialog.Edit7, 100}};
        for (const auto &b : boxes) {
            b.box->setFocus();
            // Five characters too many are sent as key presses. For Edit5 that is 25 sevens, of
            // which the first 20 stay.
            QTest::keyClicks(b.box, QString(b.size + 5, u'7'));
            QCOMPARE(b.box->text(), QString(b.size, u'7'));
        }
    }

    // A new company: its database, the 24 tables, the Company row, the
    // registry file (folders only), the gauge and the list.
    void createsACompany_data() { COMPANY_BACKEND_ROWS(); }
    void createsACompany()
    {
        QFETCH(QString, backend);
        // The skip has to come before World, whose constructor already talks to the server when
        // the back end is postgres.
        COMPANY_SKIP_WITHOUT_SERVER(backend);
        World w(backend);
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        QList<int> gauge;
        // Connected after the dialog is built, so the list begins with the first step of the
        // creation. The signal is sent when the value changes, so a repeated value would not show
        // up here.
        connect(dialog.Gauge1, &QProgressBar::valueChanged, this, [&](int v) { gauge << v; });
        typeCompanyName(dialog, QStringLiteral("Tolva Trading"));
        dialog.Edit1->setText(QStringLiteral("1 Quay Street"));
        dialog.Edit2->setText(QStringLiteral("Harbourside"));
        dialog.Edit3->setText(QStringLiteral("Port Selm"));
        dialog.Edit5->setText(QStringLiteral("555 0100"));
        dialog.Edit6->setText(QStringLiteral("555 0101"));
        dialog.Edit4->setText(QStringLiteral("GB 123"));
        dialog.Edit7->setText(QStringLiteral("sales@tolva.example"));
        {
            // The answer must be in place before the click, because the box comes up while click()
            // is still running. The block ends the script before the checks start.
            ScriptedDialogs boxes;
            boxes.message(mtConfirmation, mrOk).text(QStringLiteral("Database has been created")).buttons(mbOK);
            dialog.SpeedButton1->click();
        }
        const QString folder = w.folders.programDir() + QStringLiteral("/CRMData1");
        // A server company is known by its database name, a folder company by the path of its
        // folder. openCompany takes the same string for either back end.
        const QString database = w.remote ? QStringLiteral("Tolva Trading") : folder;
        QCOMPARE(dialog.NewCompanyDatabase, database);
        QCOMPARE(dialog.lastCompanyNumber(), 1);
        // One step per table, three after Dunning.
        QList<int> steps;
        // The gauge goes from 9 straight to 12, so 10 and 11 are never seen. That leaves 24 values
        // for 24 tables.
        for (int g = 1; g <= 26; ++g)
            if (g != 10 && g != 11)
                steps << g;
        QCOMPARE(gauge, steps);
        QVERIFY(dialog.Gauge1->isHidden());
        QVERIFY(dialog.SpeedButton2->isEnabled());
        QCOMPARE(dialog.ListBox1->count(), 1);
        QCOMPARE(dialog.ListBox1->item(0)->text(), QStringLiteral("Tolva Trading"));

        auto db = w.openCompany(database, *w.main);
        QCOMPARE(lowerSorted(db->tableNames()), expectedTables(QStringLiteral("CRMData1")));
        // The leading "1" is the record count. eMailStub receives the part of the address after
        // the @, and FileStub the stub that also names the folder.
        QCOMPARE(companyRow(*db), (QStringList{"1", "Tolva Trading", "1 Quay Street", "Harbourside", "Port Selm",
                                               "555 0100", "555 0101", "GB 123", "sales@tolva.example",
                                               "tolva.example", "CRMData1"}));
        const QString registry = w.folders.startupDir() + QStringLiteral("/CRMData1.con");
        if (w.remote) {
            // A server company gets neither a registry file nor a folder in the program directory.
            // Its entry in the server's database list takes their place: the name is the
            // company's, while the number appears in the path.
            QVERIFY(!QFileInfo::exists(registry));
            QVERIFY(!QFileInfo::exists(folder));
            engine::ServerAdmin admin(serverSettings());
            QCOMPARE(admin.databasePath(QStringLiteral("Tolva Trading")), serverParent() + QStringLiteral("CRMData1"));
            QCOMPARE(admin.databaseDescription(QStringLiteral("Tolva Trading")), QStringLiteral("new"));
        } else {
            // The registry file holds three lines, each ended by CR LF: folder, stub and company
            // name.
            QCOMPARE(fileBytes(registry), (folder + "\r\nCRMData1\r\nTolva Trading\r\n").toUtf8());
        }
    }

    // A second company in the same showing counts the first one.
    void secondCompanyInOneShowing_data() { COMPANY_BACKEND_ROWS(); }
    void secondCompanyInOneShowing()
    {
        QFETCH(QString, backend);
        COMPANY_SKIP_WITHOUT_SERVER(backend);
        World w(backend);
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        // Zeta is made before Alpha so that creation order and sorted order differ; otherwise the
        // list check below would also pass on an unsorted list.
        createCompany(dialog, QStringLiteral("Zeta"));
        const QString second = createCompany(dialog, QStringLiteral("Alpha"));
        QCOMPARE(dialog.lastCompanyNumber(), 2);
        QCOMPARE(second, w.remote ? QStringLiteral("Alpha") : w.folders.programDir() + QStringLiteral("/CRMData2"));
        // The list is sorted.
        QCOMPARE(dialog.ListBox1->item(0)->text(), QStringLiteral("Alpha"));
        QCOMPARE(dialog.ListBox1->item(1)->text(), QStringLiteral("Zeta"));
        auto db = w.openCompany(second, *w.main);
        // Index 10 is FileStub, the last field, as index 0 holds the record count.
        QCOMPARE(companyRow(*db).at(10), QStringLiteral("CRMData2"));
        // A later showing lists both.
        TCreateComp again(*w.createDatabase, w.admin.get());
        QCOMPARE(again.ListBox1->count(), 2);
    }

    // Folder companies: the number skips folders and registry files that
    // exist; a registry file whose folder holds no Company table is not
    // listed and does not count.
    void folderNumbering_data()
    {
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<QList<int>>("bareFolders");
        QTest::addColumn<QList<int>>("foreignRegistryFiles");
        QTest::addColumn<int>("expected");
        // 1 to 3 are listed companies, and 4 and 5 are blocked by bare folders, so 6 is the first
        // number left.
        QTest::newRow("three listed, folders 4 and 5 exist") << QList<int>{1, 2, 3} << QList<int>{4, 5} << QList<int>{}
                                                              << 6;
        // The file of number 2 blocks that number although the dialog does not list its company,
        // so the new one becomes 3.
        QTest::newRow("registry file 2 without company") << QList<int>{1} << QList<int>{} << QList<int>{2} << 3;
        // The gap is not filled: with 1 and 3 in use the new company gets 4, not 2.
        QTest::newRow("gap in numbering: 1 and 3") << QList<int>{1, 3} << QList<int>{} << QList<int>{} << 4;
    }
    void folderNumbering()
    {
        QFETCH(QList<int>, listed);
        QFETCH(QList<int>, bareFolders);
        QFETCH(QList<int>, foreignRegistryFiles);
        QFETCH(int, expected);
        World w(QStringLiteral("sqlite"));
        // Folders and registry files have to exist before the dialog is constructed, since its
        // list is checked straight afterwards.
        makeListedCompanies(w, listed);
        for (int n : bareFolders)
            QDir().mkpath(CompanyRegistry::companyFolder(w.folders.programDir(), n));
        // The folder named here is never made, so no Company table can be found in it. The bytes
        // are kept to prove later that the file was left as it was.
        const QByteArray foreign = (w.folders.root() + "/elsewhere\r\nX\r\nForeign\r\n").toUtf8();
        for (int n : foreignRegistryFiles)
            writeFile(QDir(w.folders.startupDir()).filePath(CompanyRegistry::registryFileName(n)), foreign);
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        QCOMPARE(dialog.ListBox1->count(), listed.size());
        const QString created = createCompany(dialog, QStringLiteral("New One"));
        QCOMPARE(dialog.lastCompanyNumber(), expected);
        QCOMPARE(created, CompanyRegistry::companyFolder(w.folders.programDir(), expected));
        QCOMPARE(lowerSorted(w.openCompany(created, *w.main)->tableNames()),
                 expectedTables(CompanyRegistry::companyStub(expected)));
        // Another company's registry file is never overwritten.
        for (int n : foreignRegistryFiles)
            QCOMPARE(fileBytes(QDir(w.folders.startupDir()).filePath(CompanyRegistry::registryFileName(n))), foreign);
        // The scan reports the foreign file's name as well, unlike the dialog's list, hence the
        // sum below. For the row with registry file 2 that is 1 listed + 1 foreign + 1 new = 3.
        const QStringList names = CompanyRegistry::scanLocalCompanies(w.folders.startupDir()).names;
        QCOMPARE(names.count(QStringLiteral("New One")), 1);
        QCOMPARE(names.size(), listed.size() + foreignRegistryFiles.size() + 1);
    }

    // No number up to 999 is free: the creation error box, nothing made.
    void refusesNumbersAbove999()
    {
        World w(QStringLiteral("sqlite"));
        // Bare folders are enough, as an existing folder blocks its number even without a registry
        // file. None of these companies is listed, so the dialog has to find out from the folders
        // that every number is taken.
        for (int n = 1; n <= CompanyRegistry::LastCompanyNumber; ++n)
            QVERIFY(QDir().mkpath(CompanyRegistry::companyFolder(w.folders.programDir(), n)));
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        typeCompanyName(dialog, QStringLiteral("One Too Many"));
        {
            ScriptedDialogs boxes;
            boxes.message(mtError, mrOk).text(companyCreationFailedMessage()).buttons(mbOK);
            dialog.SpeedButton1->click();
        }
        // No creation succeeded in this showing, so the result is still empty, and Close stays
        // available.
        QVERIFY(dialog.NewCompanyDatabase.isEmpty());
        QVERIFY(!QFileInfo::exists(w.folders.programDir() + QStringLiteral("/CRMData1000")));
        QVERIFY(QDir(w.folders.startupDir()).entryList(QDir::Files).isEmpty());
        QVERIFY(dialog.SpeedButton2->isEnabled());
        QCOMPARE(dialog.ListBox1->count(), 0);
    }

    // A failure keeps the earlier result and what was made before it.
    void failureKeepsEarlierCompany()
    {
        World w(QStringLiteral("sqlite"));
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        const QString first = createCompany(dialog, QStringLiteral("First"));
        // The start-up directory goes: the next registry file cannot be written.
        QVERIFY(QDir(w.folders.startupDir()).removeRecursively());
        typeCompanyName(dialog, QStringLiteral("Second"));
        {
            ScriptedDialogs boxes;
            boxes.message(mtError, mrOk).text(companyCreationFailedMessage());
            dialog.SpeedButton1->click();
        }
        // The half-made second company neither replaces the result nor enters the list; both still
        // speak of the first one.
        QCOMPARE(dialog.NewCompanyDatabase, first);
        // The tables made before the failure stay; the gauge stays where it stopped.
        QCOMPARE(lowerSorted(w.openCompany(w.folders.programDir() + QStringLiteral("/CRMData2"), *w.main)->tableNames()),
                 expectedTables(QStringLiteral("CRMData2")));
        // All tables were finished before the registry file failed, so the gauge stands at its
        // end. It stays visible here, whereas a successful creation hides it.
        QVERIFY(!dialog.Gauge1->isHidden());
        QCOMPARE(dialog.Gauge1->value(), 26);
        QVERIFY(dialog.SpeedButton2->isEnabled());
        QCOMPARE(dialog.ListBox1->count(), 1);
    }

    // Close gives mrOk only after a creation with "Open company on exit".
    void closeResult_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("openOnExit");
        QTest::addColumn<int>("expected");
        QTest::newRow("created, open on exit") << true << true << int(mrOk);
        QTest::newRow("created, not opened") << true << false << int(mrCancel);
        QTest::newRow("nothing created") << false << true << int(mrCancel);
    }
    void closeResult()
    {
        QFETCH(bool, create);
        QFETCH(bool, openOnExit);
        QFETCH(int, expected);
        World w(QStringLiteral("sqlite"));
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        if (create)
            createCompany(dialog, QStringLiteral("Closing"));
        dialog.CheckBox1->setChecked(openOnExit);
        // The dialog is not run with exec(): the buttons are clicked directly, and the result code
        // is read as the first argument of the finished signal.
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.SpeedButton2->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), expected);
        // Cancel is always mrCancel.
        dialog.SpeedButton3->click();
        // The dialog object outlives its first closing, so the same spy records the second result
        // at index 1.
        QCOMPARE(finished.at(1).at(0).toInt(), int(mrCancel));
    }

    // Server companies: a database of that name already on the server, or a
    // server without "PFX", gives the creation error box.
    void serverRefusals_data()
    {
        QTest::addColumn<QString>("existingName");
        QTest::addColumn<bool>("removePfx");
        // The company typed below is "Tolva", so the refusal shows that names differing in case
        // alone count as the same database.
        QTest::newRow("name taken (other case)") << QStringLiteral("TOLVA") << false;
        QTest::newRow("no PFX") << QString() << true;
    }
    void serverRefusals()
    {
        COMPANY_SKIP_WITHOUT_SERVER(QStringLiteral("postgres"));
        QFETCH(QString, existingName);
        QFETCH(bool, removePfx);
        World w(QStringLiteral("postgres"));
        // A separate administration object, so the server's state is prepared and checked without
        // going through the dialog under test.
        engine::ServerAdmin admin(serverSettings());
        if (!existingName.isEmpty())
            admin.addDatabase(existingName, QString(), serverParent() + QStringLiteral("Other"));
        if (removePfx)
            admin.removeDatabase(QStringLiteral("PFX"));
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        typeCompanyName(dialog, QStringLiteral("Tolva"));
        {
            ScriptedDialogs boxes;
            boxes.message(mtError, mrOk).text(companyCreationFailedMessage());
            dialog.SpeedButton1->click();
        }
        QVERIFY(dialog.NewCompanyDatabase.isEmpty());
        // The server must hold what the test put there and nothing more: "TOLVA" and "PFX" make 2
        // in the first row, and 0 remain in the second, where "PFX" was removed.
        QCOMPARE(admin.databaseNames().size(), (existingName.isEmpty() ? 0 : 1) + (removePfx ? 0 : 1));
    }

    // A server folder that already holds tables is passed over.
    void serverSkipsUsedFolders()
    {
        COMPANY_SKIP_WITHOUT_SERVER(QStringLiteral("postgres"));
        World w(QStringLiteral("postgres"));
        engine::ServerAdmin admin(serverSettings());
        // Folders 1 and 2 hold tables of a database no list shows.
        for (int n : {1, 2}) {
            const QString name = QStringLiteral("Old%1").arg(n);
            // The path uses the stub of number n, which puts the table made below into the very
            // folder a new company with that number would take.
            admin.addDatabase(name, QString(), serverParent() + CompanyRegistry::companyStub(n));
            engine::Database db(*w.main, QStringLiteral("Old%1").arg(n));
            db.setRemoteDatabase(name);
            engine::Table t(db, QStringLiteral("Leftover"));
            t.fieldDefs().push_back(field(QStringLiteral("X"), engine::FieldType::Integer));
            t.createTable();
        }
        TCreateComp dialog(*w.createDatabase, w.admin.get());
        // The list is empty, so it gives no hint that numbers are in use. 1 and 2 can be passed
        // over just because their folders hold tables, which makes the new company number 3.
        QCOMPARE(dialog.ListBox1->count(), 0);
        const QString created = createCompany(dialog, QStringLiteral("Fresh"));
        QCOMPARE(created, QStringLiteral("Fresh"));
        QCOMPARE(dialog.lastCompanyNumber(), 3);
        QCOMPARE(admin.databasePath(QStringLiteral("Fresh")), serverParent() + QStringLiteral("CRMData3"));
        QCOMPARE(lowerSorted(w.openCompany(created, *w.main)->tableNames()), expectedTables(QStringLiteral("CRMData3")));
    }
};

VANTORELL_TEST(TestCompanyCreate)
#include "tst_CompanyCreate.moc"
