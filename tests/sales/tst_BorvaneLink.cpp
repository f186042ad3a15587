/*
 * Drives the wizard that links a company to an accounting company, from the search for candidates
 * to the stored link row and the data read through it. The tests create separate databases for the
 * two sides, register the accounting ones in files under a temporary folder and work the wizard
 * through its own controls. Each set of books holds one customer with a distinct code, so the
 * first customer read shows which books are in use. The settings and the data module are
 * program-wide state, which is reset around each test.
 */
#include "sales/BorvaneLink.h"
#include "sales/BorvaneLinkSetup.h"
#include "tests/support/AccountingCompany.h"
#include "tests/support/CompanyTestDb.h"

#include "core/CRMData.h"
#include "core/CompanySchema.h"
#include "core/CompanyTables.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Prefix of the open company's own tables. Passing it for both sides of RepointCompany means that
// no other company is linked.
const QString crmStub = QStringLiteral("CRMData1");

// Gives null, with the reason as a warning, when the back end cannot be set up; callers check the
// pointer before they use it.
std::unique_ptr<CompanyTestDb> makeDb(const QString &backend)
{
    QString why;
    std::unique_ptr<CompanyTestDb> db = CompanyTestDb::create(backend, &why);
    if (!db)
        qWarning("%s", qPrintable(why));
    return db;
}

// An accounting company with one customer of its own.
void buildAccountingCompany(engine::Database &db, const QString &customer)
{
    AccountingCompany::build(db);
    // The build has to come first, since it creates the table this customer goes into. The code is
    // the mark by which a test later tells one set of books from another.
    engine::Table ra(db, AccountingCompany::core + QStringLiteral("RA"));
    ra.open();
    ra.append();
    ra.fieldByName(QStringLiteral("Customer")).setValue(customer);
    ra.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Linked customer"));
    ra.post();
}

// The CRM company's data module on the fixture database, as Open Company
// leaves it without a link: the accounting side on the company itself.
std::unique_ptr<TCRMDataModule> dataModuleOn(CompanyTestDb &t)
{
    auto dm = std::make_unique<TCRMDataModule>();
    // The caller owns the module and the global only borrows it, so the global is valid no longer
    // than the returned pointer lives.
    CRMDataModule = dm.get();
    // The sessions are closed before they are pointed elsewhere, and the main database is open
    // before its connection is copied to the accounting side. Only then are the datasets given
    // their table names.
    dm->CRMSession->close();
    dm->QZSession->close();
    t.pointSession(*dm->CRMSession);
    t.pointSession(*dm->QZSession);
    t.pointDatabase(*dm->CRMDB);
    dm->CRMDB->open();
    TolvaVars::CurrentFileStub = crmStub;
    dm->CopyMainToAccounts();
    dm->RepointCompany(crmStub, crmStub, true);
    return dm;
}

// Open Company's reading of the link: the accounting side on the linked
// company, the ledger datasets named after its prefix.
void openCompanyAgain(TCRMDataModule &dm)
{
    // The mere existence of the link table decides whether the company counts as linked; the row
    // is read only when the table is there.
    TolvaVars::AccountsLinkActive = dm.CRMDB->tableExists(CompanyTables::Fixed::BorvaneLink);
    if (TolvaVars::AccountsLinkActive)
        dm.ConfigureAccountsFromLink(dm.ReadLinkRow());
    else
        dm.CopyMainToAccounts();
    // This comes last because it names the ledger datasets after AccountsFileCore, which must by
    // then hold the linked company's prefix.
    dm.RepointCompany(crmStub, TolvaVars::AccountsFileCore, false);
}

// The emptiness check comes before the field is read, so a ledger without customers gives an empty
// string. The dataset is closed again, so the wizard can point it at other books between two
// calls.
QString firstCustomer(TCRMDataModule &dm)
{
    dm.CustRecs->open();
    dm.CustRecs->first();
    const QString code = dm.CustRecs->isEmpty() ? QString() : dm.CustRecs->fieldByName(QStringLiteral("Customer")).asString();
    dm.CustRecs->close();
    return code;
}

// The session type starts at -1, which is neither local (0) nor remote (1), so a link table
// without rows cannot pass for a local link.
struct LinkRowSeen {
    int rows = 0;
    int sessionType = -1;
    QString fileCore, sysPath, remoteDatabase;
};

LinkRowSeen linkTable(engine::Database &db)
{
    LinkRowSeen seen;
    engine::Table link(db, CompanyTables::Fixed::BorvaneLink);
    link.open();
    // The loop runs over all rows and keeps the values of the last one, so the values identify the
    // link only together with a check that rows is 1.
    for (link.first(); !link.eof(); link.next()) {
        ++seen.rows;
        seen.sessionType = link.fieldByName(QStringLiteral("SessionType")).asInteger();
        seen.fileCore = link.fieldByName(QStringLiteral("FileCore")).asString();
        seen.sysPath = link.fieldByName(QStringLiteral("SysPath")).asString();
        seen.remoteDatabase = link.fieldByName(QStringLiteral("RemoteDatabase")).asString();
    }
    return seen;
}

// "Borvane.Ini" for the finder: local, or the test server.
void writeFinderSettings(const CompanyTestDb &t)
{
    IniFile ini(SettingsFiles::borvaneIni());
    // 0 makes the wizard search locally through registry files, 1 makes it ask the server, whose
    // address is then needed as well.
    ini.writeInteger("Client Settings", "Connection", t.isServer() ? 1 : 0);
    if (t.isServer()) {
        const engine::RemoteSettings s = CompanyTestDb::serverSettings();
        ini.writeString("Client Settings", "Remote Host", s.host);
        ini.writeString("Client Settings", "Remote Address", s.address);
        ini.writeInteger("Client Settings", "Remote Port", s.port);
        ini.writeString("Client Settings", "Remote User", s.user);
    }
}

// Chooses the grid row of a location.
bool chooseLocation(TBorvaneLink &w, const QString &location)
{
    // Grid rows and candidates share one index. The loop is bounded by the candidates, because the
    // grid is padded with blank rows to at least ten.
    for (int r = 0; r < int(w.candidates().size()); ++r)
        if (w.candidates()[size_t(r)].location == location) {
            w.StringGrid1->selectRow(r);
            return true;
        }
    return false;
}

// Compares locations rather than names, since the location is what identifies a database.
bool listed(const TBorvaneLink &w, const QString &location)
{
    for (const BorvaneLinkSetup::Candidate &c : w.candidates())
        if (c.location == location)
            return true;
    return false;
}

}

class TestBorvaneLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TolvaVars::ClearVars(); }
    void cleanup()
    {
        // The module belonged to the test function and is gone by now, so the global would
        // otherwise carry a stale pointer into the next test.
        CRMDataModule = nullptr;
        TolvaVars::ClearVars();
    }

    // The wizard links the open company to an accounting company in a
    // folder (found through the product's registry files) or on the server;
    // the link row names it, the accounting side reads its customers at
    // once and after the next Open Company, and the product's tax and
    // currency settings are copied into "Tolva.Ini".
    void linksToAnAccountingCompany_data() { CompanyTestDb::addBackendRows(); }
    void linksToAnAccountingCompany()
    {
        COMPANY_TEST_DB(crm);
        const TempFolders folders;
        std::unique_ptr<CompanyTestDb> books = makeDb(crm->backend());
        QVERIFY(books);
        buildAccountingCompany(books->db(), QStringLiteral("LINK01"));
        // These tables are needed so that the customer list can be opened before there is a link,
        // and their lack of customers gives the empty result expected below.
        for (const CompanySchema::CompanyTable &table : CompanySchema::ledgerTables(crmStub))
            CompanySchema::createWithSeedRows(crm->db(), table);   // the company's own, empty ledger

        const QString root = folders.root() + QStringLiteral("/Borvane Accounts II CS");
        QVERIFY(QDir().mkpath(root));
        // Of the three registered folders only the first may be offered: the second exists but
        // holds no accounting company, and the third does not exist.
        QVERIFY(AccountingCompany::writeRegistryFile(root, 1, {books->location(), "BVX", "Linked Books"}));
        QVERIFY(AccountingCompany::writeRegistryFile(root, 2, {crm->location(), "CRMData1", "Not books"}));
        QVERIFY(AccountingCompany::writeRegistryFile(root, 3, {root + "/gone", "GON", "Gone"}));
        writeFinderSettings(*crm);
        IniFile borvane(SettingsFiles::borvaneIni());
        borvane.writeString("SalesTax", "3T1", "GST");
        borvane.writeBool("SalesTax", "DualTax", true);
        // The rate is written with a decimal comma on purpose. It must be understood whatever the
        // system's locale is, stored again with the locale's own decimal sign, and reach the
        // global as the number 0.6.
        borvane.writeString("Currency", "Conv", "0,6");
        borvane.writeString("Currency", "Base", "GBP");
        borvane.writeString("Currency", "Core", "EUR");

        TolvaVars::StartupDir = folders.root() + QStringLiteral("/Vantorell");
        std::unique_ptr<TCRMDataModule> dm = dataModuleOn(*crm);
        // Without a link the company's own ledger is read and has no customers, so the code LINK01
        // found later can only come from the other database.
        QCOMPARE(firstCustomer(*dm), QString());
        {
            TBorvaneLink w(nullptr, dm->CRMDB.get(), dm.get());
            QCOMPARE(w.FolderEdit->text(), root);   // beside the program's folder
            QVERIFY(listed(w, books->location()));
            QVERIFY(!listed(w, crm->location()));
            // A server may hold further accounting databases at the same time, so the exact count
            // and the first row are checked for the local search only.
            if (!crm->isServer()) {
                QCOMPARE(w.candidates().size(), size_t(1));
                QCOMPARE(w.StringGrid1->item(0, 0)->text(), QStringLiteral("Linked Books"));
            }
            QCOMPARE(w.StatusLabel->text(), QStringLiteral("Your Borvane installation has been found in the location shown above."));
            w.NextButton->click();
            QCOMPARE(w.page(), 1);
            w.NextButton->click();   // nothing chosen: no finish
            // A dialog's result is 0 until it is accepted, so this shows that Next on the second
            // page does nothing without a choice.
            QCOMPARE(w.result(), 0);
            QVERIFY(chooseLocation(w, books->location()));
            QCOMPARE(w.NextButton->text(), QStringLiteral("&Finish"));
            // The expected box is announced before the click, because the click itself brings it
            // up.
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk).text(QStringLiteral("The link to Borvane Accounts has now been created."));
            w.NextButton->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        const LinkRowSeen seen = linkTable(crm->db());
        QCOMPARE(seen.rows, 1);
        QCOMPARE(seen.sessionType, crm->isServer() ? 1 : 0);
        QCOMPARE(seen.fileCore, AccountingCompany::core);
        // The location goes into both fields on either back end: a folder for a local company, a
        // database name on the server.
        QCOMPARE(seen.sysPath, books->location());
        QCOMPARE(seen.remoteDatabase, books->location());
        QVERIFY(TolvaVars::AccountsLinkActive);
        QCOMPARE(TolvaVars::AccountsFileCore, AccountingCompany::core);
        // The wizard has repointed the data module it was given, so the new customers are read
        // without opening the company again.
        QCOMPARE(firstCustomer(*dm), QStringLiteral("LINK01"));

        const IniFile tolva(SettingsFiles::tolvaIni());
        QCOMPARE(tolva.readString("SalesTax", "3T1"), QStringLiteral("GST"));
        QCOMPARE(tolva.readString("SalesTax", "DualTax"), QStringLiteral("1"));
        QCOMPARE(tolva.readString("Currency", "Conv"), QStringLiteral("0") + QLocale().decimalPoint() + "6");
        QCOMPARE(tolva.readString("Currency", "Base"), QStringLiteral("GBP"));
        // The source settings hold just the code EUR, so the description has to be supplied during
        // the copy.
        QCOMPARE(tolva.readString("Currency", "CoreDescription"), QStringLiteral("Euro"));
        QCOMPARE(TolvaVars::CurrencyRate, 0.6);

        // The next Open Company reads the link.
        dm.reset();
        TolvaVars::AccountsLinkActive = false;
        TolvaVars::AccountsFileCore.clear();
        dm = dataModuleOn(*crm);
        openCompanyAgain(*dm);
        QVERIFY(TolvaVars::AccountsLinkActive);
        QCOMPARE(firstCustomer(*dm), QStringLiteral("LINK01"));
    }

    // Relinking checks the chosen company before anything is replaced: a
    // company whose PrintCon names no prefix is refused with the error box,
    // the wizard stays open, and the old link stays as it was; a good
    // company then replaces it, and the table holds one row.
    void failedRelinkKeepsTheOldLink_data() { CompanyTestDb::addBackendRows(); }
    void failedRelinkKeepsTheOldLink()
    {
        COMPANY_TEST_DB(crm);
        const TempFolders folders;
        std::unique_ptr<CompanyTestDb> first = makeDb(crm->backend());
        std::unique_ptr<CompanyTestDb> broken = makeDb(crm->backend());
        std::unique_ptr<CompanyTestDb> second = makeDb(crm->backend());
        QVERIFY(first && broken && second);
        // All three companies are built with the same prefix, so the prefix cannot tell them
        // apart; the customer code and the location can.
        buildAccountingCompany(first->db(), QStringLiteral("FIRST1"));
        buildAccountingCompany(broken->db(), QStringLiteral("BROKE1"));
        buildAccountingCompany(second->db(), QStringLiteral("SECND1"));
        {
            // Only the row is removed. The table stays, so the company is still offered in the
            // grid and the refusal has to come when Finish is clicked.
            engine::Table printCon(broken->db(), QStringLiteral("PrintCon"));
            printCon.open();
            printCon.first();
            printCon.deleteRecord();
        }
        const QString root = folders.root() + QStringLiteral("/books");
        QVERIFY(QDir().mkpath(root));
        QVERIFY(AccountingCompany::writeRegistryFile(root, 1, {first->location(), "BVX", "First"}));
        QVERIFY(AccountingCompany::writeRegistryFile(root, 2, {broken->location(), "BVX", "Broken"}));
        QVERIFY(AccountingCompany::writeRegistryFile(root, 3, {second->location(), "BVX", "Second"}));
        writeFinderSettings(*crm);
        std::unique_ptr<TCRMDataModule> dm = dataModuleOn(*crm);

        // One full pass through the wizard. The lambda returns nothing, as the bare return inside
        // QVERIFY and QCOMPARE requires.
        auto link = [&](const QString &location, bool works) {
            TBorvaneLink w(nullptr, dm->CRMDB.get(), dm.get());
            // With a link, the wizard starts from the linked company's folder.
            if (crm->db().tableExists(CompanyTables::Fixed::BorvaneLink))
                QCOMPARE(w.FolderEdit->text(), linkTable(crm->db()).sysPath);
            // The wizard opened on a folder of its own choosing, so the registry folder is entered
            // and scanned explicitly to get all three companies into the grid.
            w.FolderEdit->setText(root);
            w.Scan();
            w.NextButton->click();
            QVERIFY(chooseLocation(w, location));
            ScriptedDialogs dialogs;
            if (works)
                dialogs.message(mtInformation, mrOk);
            else
                dialogs.message(mtError, mrOk).textContains(QStringLiteral("names no table prefix"));
            w.NextButton->click();
            // A refusal leaves the result at 0, which means the wizard is still open and another
            // company could be chosen.
            QCOMPARE(w.result(), works ? int(QDialog::Accepted) : 0);
        };
        link(first->location(), true);
        QCOMPARE(firstCustomer(*dm), QStringLiteral("FIRST1"));
        link(broken->location(), false);
        // After the refusal the table, the location and the customers read are all still those of
        // the first company, so neither the row nor the live data module was touched before the
        // check failed.
        LinkRowSeen seen = linkTable(crm->db());
        QCOMPARE(seen.rows, 1);
        QCOMPARE(seen.sysPath, first->location());
        QCOMPARE(firstCustomer(*dm), QStringLiteral("FIRST1"));
        link(second->location(), true);
        seen = linkTable(crm->db());
        // Still one row after the second success: the new link takes the place of the old one and
        // is not added beside it.
        QCOMPARE(seen.rows, 1);
        QCOMPARE(seen.sysPath, second->location());
        QCOMPARE(firstCustomer(*dm), QStringLiteral("SECND1"));
    }

    // Registry files are found by number, gaps allowed; the grid keeps ten
    // rows and grows past them; a folder without companies refuses Next.
    void candidatesAndGrid_data()
    {
        QTest::addColumn<int>("companies");
        QTest::addColumn<int>("gridRows");
        // Ten rows are the minimum even with nothing found; from eleven companies on, the row
        // count follows the number found.
        QTest::newRow("none") << 0 << 10;
        QTest::newRow("one") << 1 << 10;
        QTest::newRow("twelve") << 12 << 12;
    }
    void candidatesAndGrid()
    {
        QFETCH(int, companies);
        QFETCH(int, gridRows);
        const TempFolders folders;
        // The search through registry files is local, so one back end is enough here.
        std::unique_ptr<CompanyTestDb> crm = makeDb(QStringLiteral("sqlite"));
        std::unique_ptr<CompanyTestDb> books = makeDb(QStringLiteral("sqlite"));
        QVERIFY(crm && books);
        AccountingCompany::build(books->db());
        const QString root = folders.root() + QStringLiteral("/books");
        QVERIFY(QDir().mkpath(root));
        // The numbers are 1, 3, 5 and so on, so twelve companies reach file 23 with a gap after
        // each. They all name the same location, so entries that share a database must be listed
        // separately and not merged.
        for (int i = 0; i < companies; ++i)
            QVERIFY(AccountingCompany::writeRegistryFile(root, 2 * i + 1, {books->location(), "BVX",
                                                                           QStringLiteral("Company %1").arg(i)}));
        writeFinderSettings(*crm);
        // No data module is passed, which is enough because this test stops before Finish and
        // makes no link.
        TBorvaneLink w(nullptr, &crm->db(), nullptr);
        w.FolderEdit->setText(root + QStringLiteral("/"));   // a trailing separator is dropped
        w.Scan();
        QCOMPARE(int(w.candidates().size()), companies);
        QCOMPARE(w.StringGrid1->rowCount(), gridRows);
        // The last company must stand in the last filled row, which shows that the order of the
        // file numbers is kept across the gaps.
        if (companies > 0)
            QCOMPARE(w.StringGrid1->item(companies - 1, 0)->text(), QStringLiteral("Company %1").arg(companies - 1));
        QCOMPARE(w.NoteLabel->isHidden(), companies == 0);
        if (companies == 0)
            QCOMPARE(w.StatusLabel->text(), QStringLiteral("Cannot find the Borvane application - please enter path"));
        w.NextButton->click();
        QCOMPARE(w.page(), companies > 0 ? 1 : 0);
    }

    // A folder company whose accounting product's server cannot be reached
    // (no settings file at all, or nothing answering where it points) is
    // told what is missing and what to do in the program's words, not the
    // server library's (a socket path and a port); nothing is listed.
    void unreachableAccountsServerSaysWhatIsMissing_data()
    {
        QTest::addColumn<bool>("settingsFile");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("opening");
        const QString none = QStringLiteral("No accounting company is linked to this company, and none can be "
                                            "listed: the Borvane Accounts database server could not be reached.");
        // The first two rows expect the same words: to the user, missing settings and a silent
        // server both mean that the server could not be reached.
        QTest::newRow("no settings file") << false << false << none;
        QTest::newRow("nothing answering") << true << false << none;
        QTest::newRow("nothing answering, a link kept")
            << true << true
            << QStringLiteral("The present link to an accounting company is kept, but no other company can be listed: "
                              "the Borvane Accounts database server could not be reached.");
    }
    void unreachableAccountsServerSaysWhatIsMissing()
    {
        QFETCH(bool, settingsFile);
        QFETCH(bool, linked);
        QFETCH(QString, opening);
        const TempFolders folders;
        std::unique_ptr<CompanyTestDb> crm = makeDb(QStringLiteral("sqlite"));
        QVERIFY(crm);
        // "Connection" is left out, so the finder stays remote, its default. The loopback address
        // with an unused port makes the attempt fail on this computer, without needing a network.
        if (settingsFile) {
            IniFile ini(SettingsFiles::borvaneIni());
            ini.writeString("Client Settings", "Remote Host", "127.0.0.1");
            ini.writeInteger("Client Settings", "Remote Port", 1);   // nothing listens there
        }
        // Only the flag is set and no link table is created, so the opening sentence is chosen by
        // this global alone.
        TolvaVars::AccountsLinkActive = linked;
        // The box must be announced before the wizard is built, because the constructor already
        // searches and reports the failure.
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk)
            .text(opening + QStringLiteral("\r\nCheck that Borvane Accounts is set up on this computer (its settings "
                                           "file Borvane.Ini names its database server) and that the server is "
                                           "running, then choose Accounts Link again."));
        TBorvaneLink w(nullptr, &crm->db(), nullptr);
        QVERIFY(w.candidates().empty());
        QCOMPARE(w.StatusLabel->text(), QStringLiteral("Cannot find the Borvane application - please enter path"));
        // With no candidates Next stays on the first page, the same rule as for a folder without
        // companies.
        w.NextButton->click();
        QCOMPARE(w.page(), 0);
    }

    // The finder session from "Borvane.Ini" [Client Settings]: remote with
    // an empty host when the section is missing.
    void finderSettings()
    {
        const TempFolders folders;
        engine::Session finder(QStringLiteral("FinderSettingsTest"));
        // With nothing to read, the defaults apply: a remote session, no host, port 12005 and no
        // compression.
        BorvaneLinkSetup::configureFinder(finder, IniFile(SettingsFiles::borvaneIni()));
        QCOMPARE(finder.sessionType(), engine::SessionType::Remote);
        QCOMPARE(finder.remoteSettings().host, QString());
        QCOMPARE(finder.remoteSettings().port, 12005);
        QCOMPARE(finder.remoteSettings().compression, 0);

        IniFile ini(SettingsFiles::borvaneIni());
        ini.writeString("Client Settings", "Remote Host", "books.example");
        ini.writeInteger("Client Settings", "Remote Port", 12100);
        ini.writeBool("Client Settings", "Encrypt All", true);
        ini.writeString("Client Settings", "Encrypt Password", "secret");
        ini.writeBool("Client Settings", "Compression", true);
        ini.writeInteger("Client Settings", "Compression Level", 6);
        // The same session is configured again, so each value set above must replace the default
        // left by the first call. Compression ends up as the level, 6, and not as a mere on or
        // off.
        BorvaneLinkSetup::configureFinder(finder, ini);
        QCOMPARE(finder.remoteSettings().host, QStringLiteral("books.example"));
        QCOMPARE(finder.remoteSettings().port, 12100);
        QVERIFY(finder.remoteSettings().encryption);
        QCOMPARE(finder.remoteSettings().encryptionPassword, QStringLiteral("secret"));
        QCOMPARE(finder.remoteSettings().compression, 6);
        // Only the connection type changes here; the host, port and compression entries remain in
        // the file.
        ini.writeInteger("Client Settings", "Connection", 0);
        BorvaneLinkSetup::configureFinder(finder, ini);
        QCOMPARE(finder.sessionType(), engine::SessionType::Local);
        const BorvaneLinkSetup::Candidate chosen{QStringLiteral("Books"), QStringLiteral("/data/books")};
        // The row records local as 0 but still carries the compression settings, so the level of 6
        // is stored even though a local session has no use for it. The path comes from the chosen
        // candidate, not from the session.
        const BorvaneLinkRow row = BorvaneLinkSetup::linkRowFor(finder, chosen, QStringLiteral("BVX"));
        QCOMPARE(row.SessionType, 0);
        QVERIFY(row.RemoteCompression);
        QCOMPARE(row.RemoteCompressionFactor, 6);
        QCOMPARE(row.SysPath, QStringLiteral("/data/books"));
    }
};

VANTORELL_TEST(TestBorvaneLink)
#include "tst_BorvaneLink.moc"
