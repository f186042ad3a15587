#pragma once
#include "core/CompanyRegistry.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class IniFile;
class QAction;
class QKeyEvent;
class QMdiArea;
class QMenu;
class TJvNavPaneStyleManager;
class TJvOutlookBar;
class TJvOutlookBarButton;
class TNetLogOn;
struct OutlookBarDrawItem;

namespace engine {
class Database;
class Session;
}

// The main window: the MDI frame from which every working window and dialog
// is opened. Its creation reads the settings, connects the main database
// session, probes the server's administration and creates the hidden
// background-alerts window. Until a user has logged on only the File, Window
// and Help menus show and the navigation bar is hidden.
//
// The data module (CRMDataModule) must exist before the main window is made.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // True once the window has asked the application to end (the main session
    // could not be opened at creation, or the window was closed).
    bool applicationEndRequested() const { return m_endRequested; }

    // Handlers.
    void FormCreate();
    void FormClose();
    void Exit1Click();
    // Open Company: lists the companies, opens the chosen one and asks for log-on.
    void OpenCompany1Click(QObject *sender);
    // Create Company: the creation dialog; opens the new company under the
    // current log-on state.
    void CreateCompany1Click(QObject *sender);
    // The company list's folders from the registry files (local session).
    void ScanLocalCompanies();
    // Network Settings (menu and the Tools & Settings bar button).
    void JvOutlookBar1Pages5Buttons0Click(QObject *sender);
    void Contents1Click();

    // Log-on and rights (CRMDesktopLogon.cpp). Log-on shows the log-on
    // dialog and, on OK, the working menus, the bar and the user's rights,
    // arms the appointment alarm, the tasks reminder and the alert timer.
    void Logon1Click();
    // Shows or hides each right's menu items and enables or disables its bar
    // buttons from the user's access-flags row. A user without a row gets one
    // with every right off.
    void ApplyUserRights();
    // The right a command needs, by its menu item's object name or its bar
    // button's identity; empty for a command every user may run.
    static QString RightOf(const QString &command);
    // Asks, hides the working menus and the bar, closes the desktop alerts
    // and frees every working window.
    void Logoff1Click();
    // Asks for the logged-on user's password again, then runs the deletion
    // dialog; logs off when the company was deleted.
    void DeleteCompany1Click();

    // Commands (CRMDesktopCommands.cpp); sender is the menu item or bar
    // button, or nothing.
    void JvOutlookBar1Pages0Buttons0Click(QObject *sender);   // Campaigns & Projects
    void JvOutlookBar1Pages0Buttons1Click(QObject *sender);   // Sales Forecasting
    void JvOutlookBar1Pages0Buttons2Click(QObject *sender);   // Sales Funnel
    void JvOutlookBar1Pages1Buttons0Click(QObject *sender);   // Company
    void JvOutlookBar1Pages1Buttons1Click(QObject *sender);   // Personnel
    void JvOutlookBar1Pages1Buttons2Click(QObject *sender);   // Customers
    void JvOutlookBar1Pages3Buttons2Click(QObject *sender);   // Contacts
    void JvOutlookBar1Pages2Buttons0Click(QObject *sender);   // Event History
    void JvOutlookBar1Pages2Buttons1Click(QObject *sender);   // Event Entry
    void JvOutlookBar1Pages2Buttons2Click(QObject *sender);   // Notes Entry
    void JvOutlookBar1Pages2Buttons3Click(QObject *sender);   // Sales Invoice
    void JvOutlookBar1Pages2Buttons4Click(QObject *sender);   // Customer Payment
    void JvOutlookBar1Pages3Buttons0Click(QObject *sender);   // Diary
    void JvOutlookBar1Pages3Buttons1Click(QObject *sender);   // To-do List
    void JvOutlookBar1Pages4Buttons0Click(QObject *sender);   // Phone
    void JvOutlookBar1Pages4Buttons1Click(QObject *sender);   // E-mail
    void JvOutlookBar1Pages4Buttons2Click(QObject *sender);   // Message Notes
    void JvOutlookBar1Pages4Buttons3Click(QObject *sender);   // Chat
    void JvOutlookBar1Pages5Buttons1Click(QObject *sender);   // Accounts Link
    void JvOutlookBar1Pages5Buttons2Click(QObject *sender);   // Data Import
    void JvOutlookBar1Pages5Buttons3Click(QObject *sender);   // Backup Data Files
    void JvOutlookBar1Pages5Buttons4Click(QObject *sender);   // Restore Data Files
    void JvOutlookBar1Pages5Buttons5Click(QObject *sender);   // Invoice Settings
    void EmailSettings1Click();
    void DiarySettings1Click();
    void SalesTaxSetup1Click();
    void MaintainVATTable1Click();
    void MaintainCurrencyTable1Click();
    void SetBaseCurrencies1Click();
    void SetWorkingCurrency1Click();
    void About1Click();
    // The four theme items of the bar's pop-up menu.
    void StandardTheme1Click(QObject *sender);
    // The bar's custom drawing in the XP themes.
    void DoCustomDraw(OutlookBarDrawItem &item);

    // Brings the first working window of that class to the front (restoring
    // it when minimised) or, when none is open, makes one with create (an
    // empty create opens nothing) as an MDI child and shows it. A bar button
    // as sender is disabled meanwhile; the hourglass shows. Returns the
    // window found or made.
    QWidget *FindOrCreate(QObject *sender, const char *className, const std::function<QWidget *()> &create);
    // Adds a working window as an MDI child (freed when it closes) and shows it.
    QWidget *AddWorkingWindow(QWidget *window);

    // Window menu and keyboard (CRMDesktopWindows.cpp). Tile and Cascade
    // keep every working window's title bar inside the work area, also for
    // windows of fixed size: Tile gives each window a cell of a grid (a window
    // larger than its cell overlaps the cells to its right and below, the
    // later ones lying on top, so that each title bar shows at least a cell
    // wide); Cascade steps each window down and right by a title bar's height.
    void TileWorkingWindows();
    void CascadeWorkingWindows();
    // Ctrl+F4: closes the active working window (which asks first when it
    // holds an edit).
    void CloseActiveWorkingWindow();
    // Start-up's answer when the server refused administration: the Backup
    // and Restore bar buttons go; Backup, Restore and Delete Company stay
    // hidden whatever the rights.
    void AdministrationRefused();
    // True once the start-up probe opened the administration session.
    bool AdministrationOpened = false;
    // The name under which a company's backup archive is proposed: blanks and
    // "." become "_", and one "_" at the end goes.
    static QString BackupArchiveName(const QString &companyName);
    // The navigation bar's button of that identity ("Pages5Buttons3"), or
    // nullptr when it was removed.
    TJvOutlookBarButton *BarButton(const char *identity) const;

    QMdiArea *MdiArea = nullptr;
    TJvOutlookBar *JvOutlookBar1 = nullptr;
    std::unique_ptr<TJvNavPaneStyleManager> JvNavPaneStyleManager1;
    QMenu *PopupMenu1 = nullptr;   // the bar's themes
    QAction *StandardTheme1 = nullptr;
    QAction *BlueTheme1 = nullptr;
    QAction *SilverTheme1 = nullptr;
    QAction *OliveTheme1 = nullptr;
    QAction *WhatsThis1 = nullptr;  // F1: what's this?

    QMenu *File1 = nullptr;
    QMenu *Activities1 = nullptr;
    QMenu *Marketing1 = nullptr;
    QMenu *Entities1 = nullptr;
    QMenu *Communications1 = nullptr;
    QMenu *ToolsSettings1 = nullptr;
    QMenu *TaxCurrency1 = nullptr;
    QMenu *Window1 = nullptr;
    QMenu *Help1 = nullptr;

    QAction *OpenCompany1 = nullptr;
    QAction *CreateCompany1 = nullptr;
    QAction *DeleteCompany1 = nullptr;
    QAction *Logon1 = nullptr;
    QAction *Logoff1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *BackupDataFiles1 = nullptr;
    QAction *RestoreDataFiles1 = nullptr;
    QAction *NetworkSettings1 = nullptr;
    QAction *Tile1 = nullptr;
    QAction *Cascade1 = nullptr;
    QAction *Contents1 = nullptr;
    QAction *About1 = nullptr;

    // The logged-on mark: a user has logged on to the open company.
    bool LoggedOn = false;
    // Closes every desktop alert at once, without animation, for the company
    // commands; while unset they close the background-alerts window's alerts.
    std::function<void()> CloseAllDesktopAlerts;

    // The administration session "CRMAdmin" and the database "CRMCreate" on
    // the main session, in which a company's tables are created.
    std::unique_ptr<engine::Session> DBISAMSession2;
    std::unique_ptr<engine::Database> DBISAMDatabase1;

Q_SIGNALS:
    // The window asked the application to end.
    void endRequested();
    // Open Company has begun.
    void openCompanyStarted();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Alt+letter while the focus is in a working window goes to that
    // window's own button or label with the letter, before the menu bar.
    // Ctrl+F4 anywhere in the main window closes the active working window
    // (the working windows' frames each offer the key in their system menu,
    // which leaves it to none of them).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildNavigationBar();
    void connectCommands();
    // The working menus shown or hidden, with the bar and the log-on items.
    void showWorkingMenus(bool shown);
    // Hides each working menu (and the Tax/Currency submenu) whose items
    // the rights have all hidden.
    void hideEmptyMenus();
    // The working window's control that owns the mnemonic of an Alt+letter
    // key while the focus is in that window; nullptr when there is none.
    // Ambiguous: more than one control has the letter.
    QWidget *ownMnemonicTarget(const QKeyEvent &key, bool *ambiguous) const;
    void updateWindowMenu();
    void decideLook();
    void sizeToScreen();
    void readSalesTax(IniFile &ini);
    void showStartupNetDialog(IniFile &ini);
    bool openMainSession(IniFile &ini);
    void connectionFailed(std::unique_ptr<IniFile> &ini);
    void probeAdministration();
    void requestApplicationEnd();

    // The company list of one Open Company run.
    CompanyRegistry::CompanyList m_companyList;

    std::unique_ptr<TNetLogOn> m_startupNetDialog;
    QList<QAction *> m_windowListActions;
    bool m_endRequested = false;
};

// The program's main window (set while it exists).
extern TForm1 *Form1;
