// The main window's company commands: Open Company with its company list,
// Create Company, and what both do to switch the program to a company
// (closing the working windows and desktop alerts, opening the company
// database, setting up the accounting side, re-pointing the data module).
#include "app/CRMDesktop.h"

#include "app/Logging.h"
#include "core/CRMData.h"
#include "core/CRMPrjConst.h"
#include "core/CompanyTables.h"
#include "core/CreateComp.h"
#include "core/OpenComp.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Logging.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "planner/BackgroundAlerts.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "sales/SetBaseRateRules.h"
#include "messaging/MailTransfer.h"

#include <QAction>
#include <QLineEdit>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

void setAlertChecking(bool on)
{
    if (BackgroundAlerts)
        BackgroundAlerts->SetChecking(on);
}

// Closes every desktop alert at once: through the window's hook when one is
// set, else those of the background-alerts window.
void closeDesktopAlerts(const TForm1 &window)
{
    if (window.CloseAllDesktopAlerts)
        window.CloseAllDesktopAlerts();
    else if (BackgroundAlerts)
        BackgroundAlerts->CloseAllAlerts();
}

// Switches the alert timer on again when the scope ends and a user is
// logged on, also when the command ends by an error.
class AlertsReArm
{
public:
    explicit AlertsReArm(const TForm1 &window) : m_window(window) {}
    ~AlertsReArm()
    {
        if (m_window.LoggedOn)
            setAlertChecking(true);
    }
    AlertsReArm(const AlertsReArm &) = delete;
    AlertsReArm &operator=(const AlertsReArm &) = delete;

private:
    const TForm1 &m_window;
};

QList<QMdiSubWindow *> lastFirst(const QMdiArea &area)
{
    QList<QMdiSubWindow *> windows = area.subWindowList(QMdiArea::CreationOrder);
    std::reverse(windows.begin(), windows.end());
    return windows;
}

// Asks every working window, the last first, whether it may close; each that
// agrees is freed at once. False when any refused (all were asked).
bool closeWorkingWindows(const QMdiArea &area)
{
    bool allClosed = true;
    for (QMdiSubWindow *window : lastFirst(area)) {
        QPointer<QMdiSubWindow> guard(window);
        if (window->close()) {
            delete guard.data();
        } else {
            allClosed = false;
        }
    }
    return allClosed;
}

// Frees every working window without asking, the last first.
void freeWorkingWindows(const QMdiArea &area)
{
    for (QMdiSubWindow *window : lastFirst(area))
        delete window;
}

// Points the company database at CompanyDatabase and opens it; returns the
// company's table-name stub from its `Company` table.
QString openCompanyDatabase()
{
    engine::Database &db = *CRMDataModule->CRMDB;
    db.close();
    db.setRemoteDatabase(TolvaVars::CompanyDatabase);
    db.setDirectory(TolvaVars::CompanyDatabase);
    db.open();
    engine::Table &company = *CRMDataModule->Company;
    company.open();
    const QString stub = company.fieldByName(QStringLiteral("FileStub")).asString();
    company.close();
    return stub;
}

// The accounts link of the open company, when it has one: the accounting
// side is pointed at the linked company, which must be reachable and hold
// its customers table. Any failure leaves AccountsLinkActive false.
void applyAccountsLink(QAction *logon)
{
    using namespace TolvaVars;
    if (!CRMDataModule->CRMDB->tableExists(CompanyTables::Fixed::BorvaneLink))
        return;
    AccountsLinkActive = true;
    try {
        const BorvaneLinkRow link = CRMDataModule->ReadLinkRow();
        CRMDataModule->ConfigureAccountsFromLink(link);
        CRMDataModule->QZSession->open();
        engine::Database &ledger = *CRMDataModule->QZ2DB;
        ledger.open();
        if (!ledger.tableExists(CompanyTables::tableName(AccountsFileCore, CompanyTables::Suffix::LedgerCustomers)))
            throw std::runtime_error("the linked company holds no customers table");
        logon->setVisible(true);
    } catch (const std::exception &) {
        engine::logCaughtFailure(lcApp(), "Opening the linked accounts company");
        AccountsLinkActive = false;
        Dialogs::showMessage(CRMPrjConst::text(CRMPrjConst::LinkedCompanyOpenFailed));
    }
}

// A rebasing of the ledger's currency table that a crash or a failed write
// cut off from the settings that record it is completed before anything
// converts an amount with them.
void finishInterruptedRebase()
{
    try {
        IniFile borvane(SettingsFiles::borvaneIni());
        SetBaseRateRules::finishInterruptedRebase(
            *CRMDataModule->QZ2DB, CompanyTables::CoreTable(CompanyTables::Suffix::Currencies), borvane);
    } catch (const std::exception &) {
        engine::logCaughtFailure(lcApp(), "Completing an interrupted rebasing of the currency table");
    }
}

}

void TForm1::ScanLocalCompanies()
{
    m_companyList = CompanyRegistry::scanLocalCompanies(TolvaVars::StartupDir);
}

void TForm1::OpenCompany1Click(QObject *sender)
{
    Q_EMIT openCompanyStarted();
    using namespace TolvaVars;
    setAlertChecking(false);
    // A mail exchange under way ends before the company is left.
    mailtransfer::TransferLock::requestStop();
    closeDesktopAlerts(*this);
    if (!closeWorkingWindows(*MdiArea)) {
        if (LoggedOn)
            setAlertChecking(true);
        return;
    }

    engine::Session &session = *CRMDataModule->CRMSession;
    const bool remote = session.sessionType() == engine::SessionType::Remote;
    m_companyList = CompanyRegistry::CompanyList();
    if (remote)
        m_companyList = CompanyRegistry::listCompanies(session, StartupDir);
    else
        ScanLocalCompanies();

    TOpenComp dialog(this);
    if (sender) {
        dialog.hideCreateButton();
        dialog.setWindowTitle(QStringLiteral("Open Company"));
    }
    CompanyRegistry::keepCompanyDatabases(session, m_companyList);
    for (qsizetype i = 0; i < m_companyList.count(); ++i)
        dialog.setCell(int(i) + 1, remote ? m_companyList.databases.at(i) : m_companyList.names.value(i));
    dialog.CompanyCount = int(m_companyList.count());

    const int result = Dialogs::showModal(dialog);
    if (result == mrOk) {
        const int row = dialog.selectedRow();
        AccountsLinkActive = false;
        CompanyDatabase = remote ? dialog.cell(row) : m_companyList.databases.at(row - 1);
        CompanyName = dialog.cell(row);
        m_companyList = CompanyRegistry::CompanyList();
        CurrentFileStub = openCompanyDatabase();
        applyAccountsLink(Logon1);
        if (!AccountsLinkActive)
            CRMDataModule->CopyMainToAccounts();
        CRMDataModule->RepointCompany(CurrentFileStub, AccountsFileCore, false);
        finishInterruptedRebase();
        Logon1Click();
        return;
    }
    m_companyList = CompanyRegistry::CompanyList();
    if (result == mrYes) {
        CreateCompany1Click(nullptr);
        return;
    }
    // Cancelled: a user who stays logged on gets his alerts again.
    if (LoggedOn)
        setAlertChecking(true);
}

void TForm1::CreateCompany1Click(QObject *sender)
{
    using namespace TolvaVars;
    setAlertChecking(false);
    const AlertsReArm reArm(*this);
    freeWorkingWindows(*MdiArea);
    closeDesktopAlerts(*this);

    TCreateComp dialog(*DBISAMDatabase1, DBISAMSession2.get());
    if (!sender)
        dialog.CheckBox1->hide();
    if (Dialogs::showModal(dialog) != mrOk)
        return;
    CompanyDatabase = dialog.NewCompanyDatabase;
    CompanyName = dialog.CompanyEdit->text();
    CurrentFileStub = openCompanyDatabase();
    AccountsLinkActive = false;
    CRMDataModule->CopyMainToAccounts();
    CRMDataModule->RepointCompany(CurrentFileStub, AccountsFileCore, true);
}
