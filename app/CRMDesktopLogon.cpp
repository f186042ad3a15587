// Log-on, the rights pass, log-off and the password asked before a company
// is deleted.
#include "app/CRMDesktop.h"

#include "core/CRMData.h"
#include "core/CompanyDelete.h"
#include "core/PasswordDlg.h"
#include "core/TolvaVars.h"
#include "core/UserRights.h"
#include "engine/CloseAtEnd.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "planner/BackgroundAlerts.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "widgets/OutlookBar.h"
#include "messaging/MailTransfer.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>
#include <vector>

namespace {

// One right of the access-flags table and what it governs: menu items
// (shown or hidden) and navigation-bar buttons (enabled or disabled), each by
// its own identity.
struct RightWiring {
    const char *field;
    std::vector<const char *> menuItems;
    std::vector<const char *> barButtons;
};

const RightWiring rights[] = {
    {"Delete", {"DeleteCompany1"}, {}},
    {"Backup", {"BackupDataFiles1"}, {"Pages5Buttons3"}},
    {"Restore", {"RestoreDataFiles1"}, {"Pages5Buttons4"}},
    {"Event", {"EventEntry1"}, {"Pages2Buttons1"}},
    {"Notes", {"NotesEntry1"}, {"Pages2Buttons2"}},
    {"Invoice", {"InvoiceEntry1", "InvoiceSettings1"}, {"Pages2Buttons3", "Pages5Buttons5"}},
    {"Payment", {"PaymentEntry1"}, {"Pages2Buttons4"}},
    {"Todo", {"ToDoList1"}, {"Pages3Buttons1"}},
    {"History", {"EventHistory1"}, {"Pages2Buttons0"}},
    {"Diary", {"Diary1", "DiarySettings1"}, {"Pages3Buttons0"}},
    {"Campaign", {"CampaignsProjects1"}, {"Pages0Buttons0"}},
    {"Forecast", {"SalesForecasting1"}, {"Pages0Buttons1"}},
    {"Funnel", {"SalesFunnel1"}, {"Pages0Buttons2"}},
    {"Company", {"Company1"}, {"Pages1Buttons0"}},
    {"Personnel", {"Personnel1"}, {"Pages1Buttons1"}},
    {"Customer", {"Customers1"}, {"Pages1Buttons2"}},
    {"Contact", {"Contacts1"}, {"Pages1Buttons3", "Pages3Buttons2"}},
    {"Phone", {"Phone1"}, {"Pages4Buttons0"}},
    {"Email", {"Email1"}, {"Pages4Buttons1"}},
    {"EmailAccount", {"EmailSettings1"}, {}},
    {"Chat", {"Chat1"}, {"Pages4Buttons3"}},
    {"InstMess", {"MessageNotes1"}, {"Pages4Buttons2"}},
    {"Link", {"AccountsLink1"}, {"Pages5Buttons1"}},
    {"Import", {"DataImport1"}, {"Pages5Buttons2"}},
    {"Tax", {"SalesTaxSetup1", "MaintainVATTable1"}, {}},
    {"Currency", {"MaintainCurrencyTable1", "SetBaseCurrencies1", "SetWorkingCurrency1"}, {}},
    {"Network", {"NetworkSettings1"}, {"Pages5Buttons0"}},
};

const char *const showMoneyRight = "ShowMoney";

// Items that need the administration session besides their right: hidden,
// whatever the rights, when start-up could not open it.
bool needsAdministration(const char *menuItem)
{
    for (const char *name : {"DeleteCompany1", "BackupDataFiles1", "RestoreDataFiles1"})
        if (qstrcmp(name, menuItem) == 0)
            return true;
    return false;
}

// True when a menu shows at least one item (a submenu counts when shown).
bool showsAnItem(const QMenu &menu)
{
    const QList<QAction *> items = menu.actions();
    return std::any_of(items.cbegin(), items.cend(), [](const QAction *a) { return a->isVisible() && !a->isSeparator(); });
}

void setChecking(bool on)
{
    if (BackgroundAlerts)
        BackgroundAlerts->SetChecking(on);
}

void closeDesktopAlerts()
{
    if (BackgroundAlerts)
        BackgroundAlerts->CloseAllAlerts();
}

// Frees every working window without asking, the last first.
void freeWorkingWindows(QMdiArea &area)
{
    QList<QMdiSubWindow *> windows = area.subWindowList(QMdiArea::CreationOrder);
    std::reverse(windows.begin(), windows.end());
    for (QMdiSubWindow *window : windows)
        delete window;
}

}

void TForm1::showWorkingMenus(bool shown)
{
    for (QMenu *m : {Activities1, Marketing1, Entities1, Communications1, ToolsSettings1})
        m->menuAction()->setVisible(shown);
    JvOutlookBar1->setVisible(shown);
    Logoff1->setVisible(shown);
    if (shown)
        hideEmptyMenus();
    else
        DeleteCompany1->setVisible(false);
}

void TForm1::hideEmptyMenus()
{
    TaxCurrency1->menuAction()->setVisible(true);
    TaxCurrency1->menuAction()->setVisible(showsAnItem(*TaxCurrency1));
    for (QMenu *m : {Activities1, Marketing1, Entities1, Communications1, ToolsSettings1})
        m->menuAction()->setVisible(showsAnItem(*m));
}

void TForm1::AdministrationRefused()
{
    AdministrationOpened = false;
    // Tools & Settings loses Restore Data Files (4), then Backup Data Files (3).
    if (TJvOutlookBarPage *tools = JvOutlookBar1->Page(5)) {
        for (const char *identity : {"Pages5Buttons4", "Pages5Buttons3"})
            if (TJvOutlookBarButton *button = BarButton(identity))
                tools->RemoveButton(tools->Buttons().indexOf(button));
    }
    for (QAction *a : {DeleteCompany1, BackupDataFiles1, RestoreDataFiles1})
        a->setVisible(false);
}

void TForm1::Logon1Click()
{
    using namespace TolvaVars;
    TPasswordDlg dialog(nullptr);
    // The rights decide what the working menus hold: when they cannot be
    // read the error is shown and the menus stay hidden (nothing is opened
    // up by a failure).
    if (Dialogs::showModal(dialog) == mrOk && guarded([this] { ApplyUserRights(); })) {
        LoggedOn = true;
        showWorkingMenus(true);
        Logon1->setVisible(false);
        if (BackgroundAlerts) {
            BackgroundAlerts->StartAppointmentAlarm(LogonUserID);
            BackgroundAlerts->ShowTasksReminder();
            BackgroundAlerts->SetChecking(true);
        }
    } else {
        LoggedOn = false;
        UserRights::revokeAll();
        showWorkingMenus(false);
        Logon1->setVisible(true);
        if (BackgroundAlerts) {
            BackgroundAlerts->StopAppointmentAlarm();
            BackgroundAlerts->SetChecking(false);
        }
    }
    update();
}

void TForm1::ApplyUserRights()
{
    using namespace TolvaVars;
    CRMDataModule->SetAccessFlagsTable(CurrentFileStub);
    engine::Table &flags = *CRMDataModule->AccessFlags;
    const engine::CloseAtEnd closeFlags(flags);
    flags.open();
    if (!flags.locate(QStringLiteral("ResourceID"), UserResourceID)) {
        // A user without a row gets one with no right at all; rights are
        // given in user maintenance. (Every right would make anyone whose
        // row was lost an administrator.)
        flags.append();
        flags.fieldByName(QStringLiteral("ResourceID")).setAsInteger(UserResourceID);
        for (const RightWiring &r : rights)
            flags.fieldByName(QString::fromLatin1(r.field)).setAsBoolean(false);
        flags.fieldByName(QString::fromLatin1(showMoneyRight)).setAsBoolean(false);
        flags.post();
    }
    QSet<QString> held;
    for (const RightWiring &r : rights) {
        const bool granted = flags.fieldByName(QString::fromLatin1(r.field)).asBoolean();
        if (granted)
            held.insert(QString::fromLatin1(r.field));
        for (const char *name : r.menuItems) {
            QAction *item = findChild<QAction *>(QString::fromLatin1(name));
            Q_ASSERT_X(item, "TForm1::ApplyUserRights", name);
            item->setVisible(granted && (AdministrationOpened || !needsAdministration(name)));
        }
        // Buttons taken away at start-up (the server refused administration)
        // are no longer found and are passed over.
        for (const char *identity : r.barButtons)
            if (TJvOutlookBarButton *button = BarButton(identity))
                button->SetEnabled(granted);
    }
    ShowSalesValues = flags.fieldByName(QString::fromLatin1(showMoneyRight)).asBoolean();
    UserRights::grant(held);
}

QString TForm1::RightOf(const QString &command)
{
    for (const RightWiring &r : rights) {
        for (const char *name : r.menuItems)
            if (command == QLatin1String(name))
                return QString::fromLatin1(r.field);
        for (const char *identity : r.barButtons)
            if (command == QLatin1String(identity))
                return QString::fromLatin1(r.field);
    }
    return QString();
}

void TForm1::Logoff1Click()
{
    {
        const TBackgroundAlerts::PauseChecking pause(BackgroundAlerts);
        if (Dialogs::messageDlg(QStringLiteral("This will disable the menus.\r\nAre you sure?"), mtWarning, mbYesNo)
            != mrYes)
            return;   // the alert timer goes on as it was
        setChecking(false);
    }
    mailtransfer::TransferLock::requestStop();
    showWorkingMenus(false);
    Logon1->setVisible(true);
    // Nothing may go on working for the user who left: no alerts come back
    // when a company command ends, as they do for a logged-on user.
    LoggedOn = false;
    UserRights::revokeAll();
    closeDesktopAlerts();
    freeWorkingWindows(*MdiArea);
}

void TForm1::DeleteCompany1Click()
{
    if (!LoggedOn) {
        Dialogs::showMessage(QStringLiteral("Please login to the company first"));
        return;
    }
    int result = mrNone;
    {
        // The alert timer is held off and comes back unless the company goes.
        const TBackgroundAlerts::PauseChecking pause(BackgroundAlerts);
        TPasswordDlg password(nullptr, TPasswordDlg::Purpose::ConfirmLoggedOnUser);
        if (Dialogs::showModal(password) != mrOk) {
            Dialogs::messageDlg(QStringLiteral("Operation cancelled"), mtInformation, mbOK);
            return;
        }
        mailtransfer::TransferLock::requestStop();
        closeDesktopAlerts();
        freeWorkingWindows(*MdiArea);
        TDeleteCo deletion(*CRMDataModule->CRMDB, nullptr);
        result = Dialogs::showModal(deletion);
        if (result == mrYes)
            setChecking(false);
    }
    if (result != mrYes)
        return;
    showWorkingMenus(false);
    LoggedOn = false;
    UserRights::revokeAll();
    // Log-on stays hidden until a company is opened.
    Logon1->setVisible(false);
}
