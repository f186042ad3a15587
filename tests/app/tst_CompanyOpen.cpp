// File > Open Company and File > Create Company of the main window: the
// company list, opening the chosen company (the accounting side, the
// re-pointed data module, log-on), creating one, and what both do to the
// working windows, the desktop alerts and the alert timer.
#include "app/CRMDesktop.h"
#include "app/ProgramEntry.h"
#include "core/CRMData.h"
#include "core/CompanyRegistry.h"
#include "core/CompanySchema.h"
#include "core/CreateComp.h"
#include "core/OpenComp.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "planner/BackgroundAlerts.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StartupIni.h"
#include "tests/core/tst_CompanyCreateSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/OutlookBar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// A working window that may refuse to close.
class WorkingWindow : public QWidget
{
public:
    explicit WorkingWindow(bool agrees) : m_agrees(agrees) {}
    int asked = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++asked;
        event->setAccepted(m_agrees);
    }

private:
    bool m_agrees;
};

// The program started on one back end: folder companies ("sqlite") or the
// test PostgreSQL server as the database server ("postgres"), with a server
// database "PFX" of its own.
class Program
{
public:
    explicit Program(const QString &backend) : remote(backend == QLatin1String("postgres"))
    {
        if (remote) {
            catalog = std::make_unique<CompanyTest::OwnServerCatalog>();
            engine::ServerAdmin(CompanyTest::serverSettings())
                .addDatabase(QStringLiteral("PFX"), QString(), CompanyTest::serverParent() + QStringLiteral("PFX"));
            fixture.writeIni(SettingsFiles::tolvaIni(),
                             StartupIni::taxStored()
                                 + StartupIni::client(1, TestServer::host(), TestServer::port(), TestServer::port(),
                                                      TestServer::user(), QStringLiteral("0")));
        } else {
            fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        }
        entry = std::make_unique<ProgramEntry>();
    }
    ~Program()
    {
        entry.reset();
        catalog.reset();
    }

    QString folderOf(int n) const { return CompanyRegistry::companyFolder(fixture.folders().programDir(), n); }
    // What the company list shows and the data module opens for company n named name.
    QString databaseOf(int n, const QString &name) const { return remote ? name : folderOf(n); }

    AppFixture fixture;
    const bool remote;
    std::unique_ptr<CompanyTest::OwnServerCatalog> catalog;
    std::unique_ptr<ProgramEntry> entry;
};

// File > Create Company as a user does it: name, Create, Close.
void createFromMenu(const QString &name, const QString &email = QString())
{
    ScriptedDialogs dialogs;
    dialogs.modal<TCreateComp>([&](TCreateComp &d) {
               d.CompanyEdit->setText(name);
               d.Edit7->setText(email);
               d.CompanyEditExit();
               d.SpeedButton1->click();
               d.SpeedButton2->click();
               return mrNone;
           })
        .caption(QStringLiteral("Create New Company"));
    dialogs.message(mtConfirmation, mrOk).text(QStringLiteral("Database has been created"));
    Form1->CreateCompany1Click(Form1->CreateCompany1);
}

// The rows the company list shows.
QStringList listed(const TOpenComp &d)
{
    QStringList rows;
    for (int r = 1; r <= d.CompanyCount; ++r)
        rows << d.cell(r);
    return rows;
}

// File > Open Company: picks the row whose text is name (after check looks
// at the list), and cancels the log-on that follows.
void openFromMenu(const QString &name, const std::function<void(TOpenComp &)> &check = {})
{
    ScriptedDialogs dialogs;
    dialogs.modal<TOpenComp>([&](TOpenComp &d) {
        if (check)
            check(d);
        d.selectRow(int(listed(d).indexOf(name)) + 1);
        d.OpenButton->click();
        return mrNone;
    });
    dialogs.modal(ModalResult(mrCancel));   // log-on
    Form1->OpenCompany1Click(Form1->OpenCompany1);
}

QStringList accountingSide()
{
    using namespace TolvaVars;
    return {AccountsLinkActive ? "linked" : "own", AccountsFileCore, CRMDataModule->QZ2DB->directory(),
            CRMDataModule->QZ2DB->remoteDatabase()};
}

// The table names the data module's datasets now carry.
QStringList repointed()
{
    const TCRMDataModule &dm = *CRMDataModule;
    return {dm.CustRecs->tableName(), dm.CustTrans->tableName(), dm.Events->tableName(), dm.VpContacts->tableName(),
            dm.MailUsers->tableName()};
}

QStringList repointedFor(const QString &stub, const QString &core)
{
    return {core + "RA", core + "RT", stub + "EV", stub + "CO", stub + "MU"};
}

// The link row of a company whose ledger lies in a local accounting folder.
void writeLinkRow(engine::Database &company, const QString &sysPath, const QString &filecore)
{
    engine::Table link(company, QStringLiteral("BorvaneLink"));
    auto text = [](const char *name, int size) {
        return CompanyTest::field(QLatin1String(name), engine::FieldType::String, size);
    };
    link.fieldDefs() = {CompanyTest::field(QStringLiteral("SessionType"), engine::FieldType::Smallint),
                        text("RemoteHost", 255), text("RemoteAddress", 15), text("RemoteUser", 30),
                        text("RemotePassword", 30),
                        CompanyTest::field(QStringLiteral("RemotePort"), engine::FieldType::Integer),
                        CompanyTest::field(QStringLiteral("RemoteEncryption"), engine::FieldType::Boolean),
                        text("RemoteEncryptionPassword", 30),
                        CompanyTest::field(QStringLiteral("RemoteCompression"), engine::FieldType::Boolean),
                        CompanyTest::field(QStringLiteral("RemoteCompressionFactor"), engine::FieldType::Integer),
                        text("RemoteDatabase", 255), text("Filecore", 50), text("SysPath", 255)};
    link.createTable();
    link.open();
    link.append();
    link.fieldByName(QStringLiteral("SessionType")).setAsInteger(0);
    link.fieldByName(QStringLiteral("SysPath")).setAsString(sysPath);
    link.fieldByName(QStringLiteral("Filecore")).setAsString(filecore);
    link.post();
}

// An accounting company's ledger tables (core + RA ...) in a folder, with
// one customer.
void makeAccountingFolder(const QString &folder, const QString &core, const QString &customer)
{
    QDir().mkpath(folder);
    engine::Session session(QStringLiteral("AccountingMaker"));
    engine::Database db(session, QStringLiteral("Accounting"));
    db.setDirectory(folder);
    for (const CompanySchema::CompanyTable &t : CompanySchema::ledgerTables(core)) {
        engine::Table table(db, t.definition.name);
        table.definition() = t.definition;
        table.createTable();
    }
    engine::Table ra(db, core + QStringLiteral("RA"));
    ra.open();
    ra.append();
    ra.fieldByName(QStringLiteral("Customer")).setAsString(customer);
    ra.post();
}

}

class TestCompanyOpen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Create Company opens the new company under the current log-on state;
    // Open Company lists it and opens it, re-pointing the data module.
    void createThenOpen_data() { COMPANY_BACKEND_ROWS(); }
    void createThenOpen()
    {
        QFETCH(QString, backend);
        COMPANY_SKIP_WITHOUT_SERVER(backend);
        Program p(backend);
        createFromMenu(QStringLiteral("First Co"), QStringLiteral("info@first.example"));
        createFromMenu(QStringLiteral("Second Co"));
        using namespace TolvaVars;
        QCOMPARE(CompanyDatabase, p.databaseOf(2, QStringLiteral("Second Co")));
        QCOMPARE(CompanyName, QStringLiteral("Second Co"));
        QCOMPARE(CurrentFileStub, QStringLiteral("CRMData2"));
        QCOMPARE(accountingSide(), (QStringList{"own", "CRMData2", CRMDataModule->CRMDB->directory(),
                                                CRMDataModule->CRMDB->remoteDatabase()}));
        QCOMPARE(repointed(), repointedFor("CRMData2", "CRMData2"));
        // Create Company names the access-flags table too.
        QCOMPARE(CRMDataModule->AccessFlags->tableName(), QStringLiteral("CRMData2UD"));
        QVERIFY(!Form1->LoggedOn);

        QStringList rows;
        QString caption;
        bool createShown = true;
        openFromMenu(QStringLiteral("First Co"), [&](TOpenComp &d) {
            rows = listed(d);
            caption = d.windowTitle();
            createShown = !d.SpeedButton1->isHidden();
            QCOMPARE(d.OpenButton->x(), 0);
            QCOMPARE(d.CancelButton->x(), 45);
            QCOMPARE(d.SpeedButton7->x(), 90);
        });
        QCOMPARE(caption, QStringLiteral("Open Company"));
        QVERIFY(!createShown);
        QCOMPARE(rows, (QStringList{"First Co", "Second Co"}));
        QCOMPARE(CompanyDatabase, p.databaseOf(1, QStringLiteral("First Co")));
        QCOMPARE(CompanyName, QStringLiteral("First Co"));
        QCOMPARE(CurrentFileStub, QStringLiteral("CRMData1"));
        QCOMPARE(AccountsFileCore, QStringLiteral("CRMData1"));
        QVERIFY(!AccountsLinkActive);
        QCOMPARE(repointed(), repointedFor("CRMData1", "CRMData1"));
        // The opened company's own data is what the data module reads.
        engine::Table &company = *CRMDataModule->Company;
        company.open();
        QCOMPARE(company.fieldByName(QStringLiteral("eMailStub")).asString(), QStringLiteral("first.example"));
        company.close();
    }

    // Registry files 1 and 3 without 2 list two companies; a registry file
    // whose folder holds no Company table is left out.
    void listShowsCompanyDatabasesOnly()
    {
        Program p(QStringLiteral("sqlite"));
        createFromMenu(QStringLiteral("One"));
        createFromMenu(QStringLiteral("Two"));
        createFromMenu(QStringLiteral("Three"));
        QVERIFY(QFile::remove(p.fixture.folders().startupDir() + QStringLiteral("/CRMData2.con")));
        const QString foreign = p.fixture.folders().root() + QStringLiteral("/foreign");
        QDir().mkpath(foreign);
        CompanyRegistry::writeRegistryFile(p.fixture.folders().startupDir(), 7, foreign, QStringLiteral("X"),
                                           QStringLiteral("Not A Company"));
        QStringList rows;
        openFromMenu(QStringLiteral("Three"), [&](TOpenComp &d) { rows = listed(d); });
        QCOMPARE(rows, (QStringList{"One", "Three"}));
        QCOMPARE(TolvaVars::CompanyDatabase, p.folderOf(3));
        QCOMPARE(TolvaVars::CurrentFileStub, QStringLiteral("CRMData3"));
    }

    // A link row naming a local accounting folder: customers come from
    // Filecore + "RA" there.
    void linkedAccountingFolder()
    {
        Program p(QStringLiteral("sqlite"));
        createFromMenu(QStringLiteral("Linked"));
        const QString accounting = p.fixture.folders().root() + QStringLiteral("/borvane");
        makeAccountingFolder(accounting, QStringLiteral("DATA6"), QStringLiteral("ACME01"));
        writeLinkRow(*CRMDataModule->CRMDB, accounting, QStringLiteral("DATA6"));
        openFromMenu(QStringLiteral("Linked"));
        // A local link leaves the accounting session's server settings as they were.
        QCOMPARE(accountingSide().mid(0, 3), (QStringList{"linked", "DATA6", accounting}));
        QCOMPARE(repointed(), repointedFor("CRMData1", "DATA6"));
        engine::Table &customers = *CRMDataModule->CustRecs;
        customers.open();
        QCOMPARE(customers.recordCount(), 1);
        QCOMPARE(customers.fieldByName(QStringLiteral("Customer")).asString(), QStringLiteral("ACME01"));
        customers.close();
    }

    // A link that cannot be followed: the message, then the company's own
    // ledger tables.
    void brokenLinkFallsBack_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("missing folder") << QStringLiteral("folder");
        QTest::newRow("no customers table") << QStringLiteral("tables");
        QTest::newRow("empty link table") << QStringLiteral("row");
    }
    void brokenLinkFallsBack()
    {
        QFETCH(QString, what);
        Program p(QStringLiteral("sqlite"));
        createFromMenu(QStringLiteral("Broken"));
        const QString accounting = p.fixture.folders().root() + QStringLiteral("/borvane");
        if (what == QLatin1String("tables"))
            QDir().mkpath(accounting);
        writeLinkRow(*CRMDataModule->CRMDB, accounting, QStringLiteral("DATA6"));
        if (what == QLatin1String("row")) {
            engine::Table link(*CRMDataModule->CRMDB, QStringLiteral("BorvaneLink"));
            link.emptyTable();
        }
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TOpenComp>([](TOpenComp &d) {
                d.selectRow(1);
                d.OpenButton->click();
                return mrNone;
            });
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("Failed to open the linked Borvane company"));
            dialogs.modal(ModalResult(mrCancel));   // log-on
            Form1->OpenCompany1Click(Form1->OpenCompany1);
        }
        QCOMPARE(accountingSide(), (QStringList{"own", "CRMData1", p.folderOf(1), p.folderOf(1)}));
        QCOMPARE(repointed(), repointedFor("CRMData1", "CRMData1"));
        engine::Table &customers = *CRMDataModule->CustRecs;
        customers.open();
        QCOMPARE(customers.recordCount(), 0);
        customers.close();
    }

    // Cancelling the list: the alert timer comes back only for a user who
    // is still logged on.
    void cancelReArmsAlertsWhenLoggedOn_data()
    {
        QTest::addColumn<bool>("loggedOn");
        QTest::newRow("logged on") << true;
        QTest::newRow("not logged on") << false;
    }
    void cancelReArmsAlertsWhenLoggedOn()
    {
        QFETCH(bool, loggedOn);
        Program p(QStringLiteral("sqlite"));
        Form1->LoggedOn = loggedOn;
        BackgroundAlerts->SetChecking(true);
        bool timerOffMeanwhile = false;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TOpenComp>([&](TOpenComp &) {
                timerOffMeanwhile = !BackgroundAlerts->Timer1->isActive();
                return mrCancel;
            });
            Form1->OpenCompany1Click(Form1->OpenCompany1);
        }
        QVERIFY(timerOffMeanwhile);
        QCOMPARE(BackgroundAlerts->Timer1->isActive(), loggedOn);
        QVERIFY(TolvaVars::CompanyDatabase.isEmpty());
    }

    // A working window that refuses to close stops Open Company after all
    // were asked; those that agreed are freed.
    void refusingWindowStopsTheOpen()
    {
        Program p(QStringLiteral("sqlite"));
        createFromMenu(QStringLiteral("Kept Open"));
        Form1->LoggedOn = true;
        BackgroundAlerts->SetChecking(true);
        auto *first = new WorkingWindow(true);
        auto *refusing = new WorkingWindow(false);
        auto *last = new WorkingWindow(true);
        QPointer<QMdiSubWindow> firstSub = Form1->MdiArea->addSubWindow(first);
        QPointer<QMdiSubWindow> refusingSub = Form1->MdiArea->addSubWindow(refusing);
        QPointer<QMdiSubWindow> lastSub = Form1->MdiArea->addSubWindow(last);
        int alertCloses = 0;
        Form1->CloseAllDesktopAlerts = [&] { ++alertCloses; };
        Form1->OpenCompany1Click(Form1->OpenCompany1);   // no list may appear
        QCOMPARE(alertCloses, 1);
        QVERIFY(firstSub.isNull());
        QVERIFY(lastSub.isNull());
        QVERIFY(!refusingSub.isNull());
        QCOMPARE(refusing->asked, 1);
        QVERIFY(BackgroundAlerts->Timer1->isActive());
        QCOMPARE(TolvaVars::CurrentFileStub, QStringLiteral("CRMData1"));
    }

    // Create Company frees the working windows without asking, closes the
    // alerts, and re-arms the timer for a logged-on user.
    void createFreesWindowsWithoutAsking()
    {
        Program p(QStringLiteral("sqlite"));
        Form1->LoggedOn = true;
        BackgroundAlerts->SetChecking(true);
        auto *refusing = new WorkingWindow(false);
        QPointer<QMdiSubWindow> sub = Form1->MdiArea->addSubWindow(refusing);
        int alertCloses = 0;
        Form1->CloseAllDesktopAlerts = [&] { ++alertCloses; };
        bool timerOffMeanwhile = false;
        bool openOnExitShown = false;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TCreateComp>([&](TCreateComp &d) -> ModalResult {
                timerOffMeanwhile = !BackgroundAlerts->Timer1->isActive();
                openOnExitShown = !d.CheckBox1->isHidden();
                return mrCancel;
            });
            Form1->CreateCompany1Click(Form1->CreateCompany1);
        }
        QVERIFY(openOnExitShown);
        QVERIFY(sub.isNull());
        QCOMPARE(alertCloses, 1);
        QVERIFY(timerOffMeanwhile);
        QVERIFY(BackgroundAlerts->Timer1->isActive());
        QVERIFY(TolvaVars::CompanyDatabase.isEmpty());
    }

    // From the splash (no sender) the list can create a company, whose
    // dialog hides "Open company on exit" and always opens it, without log-on.
    void splashListCreates()
    {
        Program p(QStringLiteral("sqlite"));
        QString caption;
        bool createShown = false;
        bool openOnExitShown = true;
        int companies = -1;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TOpenComp>([&](TOpenComp &d) -> ModalResult {
                caption = d.windowTitle();
                createShown = !d.SpeedButton1->isHidden();
                companies = d.CompanyCount;
                d.SpeedButton1->click();
                return mrNone;
            });
            dialogs.modal<TCreateComp>([&](TCreateComp &d) -> ModalResult {
                openOnExitShown = !d.CheckBox1->isHidden();
                d.CompanyEdit->setText(QStringLiteral("From Splash"));
                d.CompanyEditExit();
                d.SpeedButton1->click();
                d.SpeedButton2->click();
                return mrNone;
            });
            dialogs.message(mtConfirmation, mrOk);
            Form1->OpenCompany1Click(nullptr);
        }
        QCOMPARE(caption, QStringLiteral("Create/Open Company"));
        QVERIFY(createShown);
        QCOMPARE(companies, 0);
        QVERIFY(!openOnExitShown);
        QCOMPARE(TolvaVars::CompanyName, QStringLiteral("From Splash"));
        QCOMPARE(TolvaVars::CurrentFileStub, QStringLiteral("CRMData1"));
        QVERIFY(!Form1->LoggedOn);
        // Without a log-on the working menus stay hidden, and Log-on is not
        // offered until Open Company is run from the File menu.
        QVERIFY(!Form1->Logon1->isVisible());
        QVERIFY(!Form1->Activities1->menuAction()->isVisible());
        QVERIFY(Form1->JvOutlookBar1->isHidden());
    }
};

// The company list dialog on its own: only a filled row can be opened.
class TestCompanyList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Open or a double-click on a row: a company row closes with mrOk; an
    // empty row below the last company, or any row when there is none,
    // says "Please select a company!" and keeps the dialog open.
    void onlyAFilledRowOpens_data()
    {
        QTest::addColumn<int>("companies");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("opens");
        QTest::newRow("company row, Open") << 2 << 2 << false << true;
        QTest::newRow("company row, double-click") << 2 << 1 << true << true;
        QTest::newRow("empty row below, Open") << 2 << 3 << false << false;
        QTest::newRow("empty row below, double-click") << 2 << 5 << true << false;
        QTest::newRow("no company, Open on row 1") << 0 << 1 << false << false;
        QTest::newRow("no company, double-click row 1") << 0 << 1 << true << false;
    }
    void onlyAFilledRowOpens()
    {
        QFETCH(int, companies);
        QFETCH(int, row);
        QFETCH(bool, doubleClick);
        QFETCH(bool, opens);
        TOpenComp d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Create/Open Company"));
        QCOMPARE(d.CompanyCount, 1);
        for (int r = 1; r <= companies; ++r)
            d.setCell(r, QStringLiteral("Company %1").arg(r));
        d.CompanyCount = companies;
        d.show();
        QSignalSpy finished(&d, &QDialog::finished);
        {
            ScriptedDialogs dialogs;
            if (!opens)
                dialogs.message(mtCustom, mrOk).text(QStringLiteral("Please select a company!"));
            d.selectRow(row);
            if (doubleClick)
                Q_EMIT d.StringGrid1->cellDoubleClicked(row, 0);
            else
                d.OpenButton->click();
        }
        QCOMPARE(d.selectedRow(), row);
        if (opens) {
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0).at(0).toInt(), int(mrOk));
            QCOMPARE(d.cell(row), QStringLiteral("Company %1").arg(row));
        } else {
            QCOMPARE(finished.count(), 0);
            QVERIFY(d.isVisible());
        }
    }

    // Cancel and create close the dialog whatever the list holds.
    void cancelAndCreate_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("expected");
        QTest::newRow("Cancel") << false << int(mrCancel);
        QTest::newRow("create") << true << int(mrYes);
    }
    void cancelAndCreate()
    {
        QFETCH(bool, create);
        QFETCH(int, expected);
        TOpenComp d;
        d.CompanyCount = 0;
        QSignalSpy finished(&d, &QDialog::finished);
        (create ? d.SpeedButton1 : d.CancelButton)->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), expected);
    }

    // More companies than the grid's ten rows can all be chosen.
    void longListKeepsEveryCompany()
    {
        TOpenComp d;
        for (int r = 1; r <= 14; ++r)
            d.setCell(r, QStringLiteral("Company %1").arg(r));
        d.CompanyCount = 14;
        d.selectRow(14);
        QSignalSpy finished(&d, &QDialog::finished);
        d.OpenButton->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(d.cell(d.selectedRow()), QStringLiteral("Company 14"));
    }
};

VANTORELL_TEST(TestCompanyOpen)
VANTORELL_TEST(TestCompanyList)
#include "tst_CompanyOpen.moc"
