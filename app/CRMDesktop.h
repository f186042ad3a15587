#pragma once
#include <QMainWindow>
#include <memory>

class IniFile;
class QAction;
class QMdiArea;
class QMenu;
class TNavigationBarStandIn;
class TNetLogOn;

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
    // Network Settings (menu and the Tools & Settings bar button).
    void JvOutlookBar1Pages5Buttons0Click(QObject *sender);
    void Contents1Click();

    QMdiArea *MdiArea = nullptr;
    TNavigationBarStandIn *JvOutlookBar1 = nullptr;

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

private:
    void buildMenus();
    void updateWindowMenu();
    void decideLook();
    void sizeToScreen();
    void readSalesTax(IniFile &ini);
    void showStartupNetDialog(IniFile &ini);
    bool openMainSession(IniFile &ini);
    void connectionFailed(std::unique_ptr<IniFile> &ini);
    void probeAdministration();
    void requestApplicationEnd();

    std::unique_ptr<TNetLogOn> m_startupNetDialog;
    QList<QAction *> m_windowListActions;
    bool m_endRequested = false;
};

// The program's main window (set while it exists).
extern TForm1 *Form1;
