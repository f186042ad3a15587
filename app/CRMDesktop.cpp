/*
 * Sets up the main window: a navigation bar beside an MDI area, the menu bar, and the engine
 * objects the window owns. Construction depends on the data module, builds the widgets and menus
 * first, then the admin session and the database, and ends with FormCreate. Menus start in their
 * state before log-on, with most of the commands hidden. Closing runs the other way: the working
 * windows are closed first, and only when none stays visible does FormClose stop mail transfer,
 * close the data module's sessions and signal the end of the program through endRequested.
 */
#include "app/CRMDesktop.h"

#include "app/StartupRules.h"
#include "core/CRMData.h"
#include "core/NetSettings.h"
#include "core/SettingsFiles.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/OutlookBar.h"
#include "widgets/WinColor.h"
#include "messaging/MailTransfer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

// The one main window, set at the start of its constructor and cleared by its destructor; null
// outside that span.
TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    // The assertion stops debug builds only, yet the constructor dereferences CRMDataModule
    // further down, so the order of creation matters in every build.
    Q_ASSERT_X(CRMDataModule, "TForm1", "the data module is created before the main window");
    Form1 = this;   // known to the program while its creation runs
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantorell CRM"));
    resize(StartupRules::storedMainWindowSize());

    // The navigation bar on the left of the MDI frame.
    auto *frame = new QWidget(this);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    JvOutlookBar1 = new TJvOutlookBar(frame);
    MdiArea = new QMdiArea(frame);
    MdiArea->setBackground(WinColor::toQColor(0xEBFFFF));
    // Working windows larger than the area (or tiled smaller than their fixed
    // size) scroll inside it; they never widen the main window past the
    // screen.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(JvOutlookBar1);
    row->addWidget(MdiArea);
    setCentralWidget(frame);
    // The bar and the menus come before connectCommands, so the objects made by both are there to
    // be connected.
    buildNavigationBar();
    buildMenus();
    connectCommands();
    // Alt+letter in a working window (its own controls before the menu bar)
    // and Ctrl+F4.
    qApp->installEventFilter(this);

    DBISAMSession2 = std::make_unique<engine::Session>(QStringLiteral("CRMAdmin"));
    applySessionDefaults(*DBISAMSession2, true, adminEncryptionPassword());
    // This database belongs to the data module's CRMSession, not to the admin session created just
    // above, so closing one session does not stand for closing the other.
    DBISAMDatabase1 = std::make_unique<engine::Database>(*CRMDataModule->CRMSession, QStringLiteral("CRMCreate"));

    // Runs last, when the widgets, menus, session and database above are all in place.
    FormCreate();
}

TForm1::~TForm1()
{
    // Cleared only if it still points to this window, so a newer window's pointer would survive.
    if (Form1 == this)
        Form1 = nullptr;
    // The explicit resets fix the order of release: the dialog, then the database, then the
    // session, whatever order the members are declared in.
    m_startupNetDialog.reset();
    DBISAMDatabase1.reset();
    DBISAMSession2.reset();
}

namespace {

// Gives each item of a menu that has none an Alt key of its own: the first
// letter of its text that no other item of the menu uses yet.
void giveMnemonics(QMenu &menu)
{
    // Holds the letters already taken, in lower case, because Alt keys ignore case.
    QString used;
    const QList<QAction *> items = menu.actions();
    for (const QAction *a : items) {
        const QString text = a->text();
        // The search steps two characters on after each hit, so the second half of a doubled
        // ampersand is not read as the start of a mnemonic.
        for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < text.size();
             i = text.indexOf(QLatin1Char('&'), i + 2))
            if (text.at(i + 1) != QLatin1Char('&'))
                used += text.at(i + 1).toLower();
    }
    for (QAction *a : items) {
        QString text = a->text();
        // Doubled ampersands are removed first, as they only display an ampersand; one that is
        // still left marks a mnemonic set by hand, and the item is left alone. The removal alters
        // the copy, so the text is fetched again below.
        if (a->isSeparator() || text.remove(QStringLiteral("&&")).contains(QLatin1Char('&')))
            continue;
        text = a->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // The first free letter or digit wins. In Activities, "Event Entry" takes E, so "Event
            // History" finds E used and gets V. A character right after an ampersand is passed
            // over, so no run of three ampersands can arise. An item whose characters are all
            // taken stays without a key.
            if (!c.isLetterOrNumber() || used.contains(c.toLower()) || (i > 0 && text.at(i - 1) == QLatin1Char('&')))
                continue;
            used += c.toLower();
            a->setText(text.insert(i, QLatin1Char('&')));
            break;
        }
    }
}

}

void TForm1::buildMenus()
{
    // Adds a menu to the menu bar, or as a submenu when a parent is given. The menu and its action
    // share one object name.
    auto menu = [this](const QString &name, const QString &title, QMenu *parent = nullptr) {
        QMenu *m = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    auto item = [](QMenu *m, const QString &name, const QString &title) {
        QAction *a = m->addAction(title);
        a->setObjectName(name);
        return a;
    };

    // The letters in this menu are set by hand and must stay distinct: O, C, D, L, F and X. The
    // same goes for the titles along the menu bar.
    File1 = menu(QStringLiteral("File1"), QStringLiteral("&File"));
    OpenCompany1 = item(File1, QStringLiteral("OpenCompany1"), QStringLiteral("&Open Company"));
    CreateCompany1 = item(File1, QStringLiteral("CreateCompany1"), QStringLiteral("&Create Company"));
    DeleteCompany1 = item(File1, QStringLiteral("DeleteCompany1"), QStringLiteral("&Delete Company"));
    Logon1 = item(File1, QStringLiteral("Logon1"), QStringLiteral("&Log-on"));
    Logoff1 = item(File1, QStringLiteral("Logoff1"), QStringLiteral("Log-o&ff"));
    File1->addSeparator();
    Exit1 = item(File1, QStringLiteral("Exit1"), QStringLiteral("E&xit"));

    Activities1 = menu(QStringLiteral("Activities1"), QStringLiteral("&Activities"));
    // Items whose action is not kept in a member can still be looked up by their object name.
    item(Activities1, QStringLiteral("EventEntry1"), QStringLiteral("Event Entry"));
    item(Activities1, QStringLiteral("NotesEntry1"), QStringLiteral("Notes Entry"));
    item(Activities1, QStringLiteral("InvoiceEntry1"), QStringLiteral("Invoice Entry"));
    item(Activities1, QStringLiteral("PaymentEntry1"), QStringLiteral("Payment Entry"));
    item(Activities1, QStringLiteral("ToDoList1"), QStringLiteral("To-do List"));
    item(Activities1, QStringLiteral("EventHistory1"), QStringLiteral("Event History"));
    item(Activities1, QStringLiteral("Diary1"), QStringLiteral("Diary"));

    Marketing1 = menu(QStringLiteral("Marketing1"), QStringLiteral("&Marketing"));
    // The doubled ampersand shows as a single one and sets no mnemonic.
    item(Marketing1, QStringLiteral("CampaignsProjects1"), QStringLiteral("Campaigns && Projects"));
    item(Marketing1, QStringLiteral("SalesForecasting1"), QStringLiteral("Sales Forecasting"));
    item(Marketing1, QStringLiteral("SalesFunnel1"), QStringLiteral("Sales Funnel"));

    Entities1 = menu(QStringLiteral("Entities1"), QStringLiteral("&Entities"));
    item(Entities1, QStringLiteral("Company1"), QStringLiteral("Company"));
    item(Entities1, QStringLiteral("Personnel1"), QStringLiteral("Personnel"));
    item(Entities1, QStringLiteral("Customers1"), QStringLiteral("Customers"));
    item(Entities1, QStringLiteral("Contacts1"), QStringLiteral("Contacts"));

    Communications1 = menu(QStringLiteral("Communications1"), QStringLiteral("&Communications"));
    item(Communications1, QStringLiteral("Phone1"), QStringLiteral("Phone"));
    item(Communications1, QStringLiteral("Email1"), QStringLiteral("E-mail"));
    item(Communications1, QStringLiteral("Chat1"), QStringLiteral("Chat"));
    item(Communications1, QStringLiteral("MessageNotes1"), QStringLiteral("Message Notes"));

    ToolsSettings1 = menu(QStringLiteral("ToolsSettings1"), QStringLiteral("&Tools && Settings"));
    item(ToolsSettings1, QStringLiteral("AccountsLink1"), QStringLiteral("Accounts Link"));
    item(ToolsSettings1, QStringLiteral("DataImport1"), QStringLiteral("Data Import"));
    TaxCurrency1 = menu(QStringLiteral("TaxCurrency1"), QStringLiteral("Tax/Currency"), ToolsSettings1);
    item(TaxCurrency1, QStringLiteral("SalesTaxSetup1"), QStringLiteral("Sales Tax Setup"));
    item(TaxCurrency1, QStringLiteral("MaintainVATTable1"), QStringLiteral("Maintain Sales Tax Table"));
    item(TaxCurrency1, QStringLiteral("MaintainCurrencyTable1"), QStringLiteral("Maintain Currency Table"));
    item(TaxCurrency1, QStringLiteral("SetBaseCurrencies1"), QStringLiteral("Set Base Currencies"));
    item(TaxCurrency1, QStringLiteral("SetWorkingCurrency1"), QStringLiteral("Set Working Currency"));
    BackupDataFiles1 = item(ToolsSettings1, QStringLiteral("BackupDataFiles1"), QStringLiteral("Backup Data Files"));
    RestoreDataFiles1 = item(ToolsSettings1, QStringLiteral("RestoreDataFiles1"), QStringLiteral("Restore Data Files"));
    NetworkSettings1 = item(ToolsSettings1, QStringLiteral("NetworkSettings1"), QStringLiteral("Network Settings"));
    item(ToolsSettings1, QStringLiteral("EmailSettings1"), QStringLiteral("E-mail Settings"));
    item(ToolsSettings1, QStringLiteral("DiarySettings1"), QStringLiteral("Diary Settings"));
    item(ToolsSettings1, QStringLiteral("InvoiceSettings1"), QStringLiteral("Invoice Settings"));

    Window1 = menu(QStringLiteral("Window1"), QStringLiteral("&Window"));
    Tile1 = item(Window1, QStringLiteral("Tile1"), QStringLiteral("&Tile"));
    Cascade1 = item(Window1, QStringLiteral("Cascade1"), QStringLiteral("&Cascade"));

    Help1 = menu(QStringLiteral("Help1"), QStringLiteral("&Help"));
    Contents1 = item(Help1, QStringLiteral("Contents1"), QStringLiteral("&Contents"));
    About1 = item(Help1, QStringLiteral("About1"), QStringLiteral("&About..."));

    // Has to follow the last item added to these menus, since later items would get no letter.
    // giveMnemonics does not go into submenus, so Tax/Currency is listed by itself; its entry in
    // the Tools menu gets a letter there.
    for (QMenu *m : {Activities1, Marketing1, Entities1, Communications1, ToolsSettings1, TaxCurrency1})
        giveMnemonics(*m);

    // Before log-on: File with Open Company and Exit, Window and Help.
    for (QAction *a : {CreateCompany1, DeleteCompany1, Logon1, Logoff1, BackupDataFiles1, RestoreDataFiles1})
        a->setVisible(false);
    // Hiding a menu's action takes the whole menu off the bar, so Tax/Currency and Network
    // Settings disappear along with Tools.
    for (QMenu *m : {Activities1, Marketing1, Entities1, Communications1, ToolsSettings1})
        m->menuAction()->setVisible(false);

    connect(OpenCompany1, &QAction::triggered, this, guard([this] { OpenCompany1Click(OpenCompany1); }));
    connect(CreateCompany1, &QAction::triggered, this, guard([this] { CreateCompany1Click(CreateCompany1); }));
    connect(Exit1, &QAction::triggered, this, guard([this] { Exit1Click(); }));
    connect(NetworkSettings1, &QAction::triggered, this,
            guard([this] { JvOutlookBar1Pages5Buttons0Click(NetworkSettings1); }));
    connect(Tile1, &QAction::triggered, this, guard([this] { TileWorkingWindows(); }));
    connect(Cascade1, &QAction::triggered, this, guard([this] { CascadeWorkingWindows(); }));
    // The window list is rebuilt each time the menu is about to open, so nothing has to be updated
    // when a working window opens, closes or changes its title.
    connect(Window1, &QMenu::aboutToShow, this, guard([this] { updateWindowMenu(); }));
    connect(Contents1, &QAction::triggered, this, guard([this] { Contents1Click(); }));
}

// The Window menu lists the open working windows after Tile and Cascade.
void TForm1::updateWindowMenu()
{
    // Deleting an action also takes it out of the menu. The list has to be cleared straight after,
    // or the next call would delete the same pointers again.
    qDeleteAll(m_windowListActions);
    m_windowListActions.clear();
    const QList<QMdiSubWindow *> windows = MdiArea->subWindowList();
    // Leaving before the separator is added keeps a stray line from showing under Cascade.
    if (windows.isEmpty())
        return;
    m_windowListActions << Window1->addSeparator();
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *w = windows.at(i);
        // An "&" of the title is a letter of the title, not a mnemonic.
        QString title = w->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Windows are numbered from 1 in the order they were created, and the number is the Alt
        // key. The title is filled in last, so a percent sign and digit inside it are not taken
        // for a placeholder.
        QAction *a = Window1->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title));
        a->setCheckable(true);
        a->setChecked(w == MdiArea->activeSubWindow());
        connect(a, &QAction::triggered, MdiArea, [this, w] { MdiArea->setActiveSubWindow(w); });
        m_windowListActions << a;
    }
}

void TForm1::Contents1Click()
{
    Help::showContents();
}

void TForm1::Exit1Click()
{
    // Goes through closeEvent like the window's own close button, so the working windows are asked
    // here too.
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Each working window is asked as the frame closes it (an edit in
    // progress asks whether to drop it); one that stays keeps the program
    // running.
    if (MdiArea) {
        MdiArea->closeAllSubWindows();
        const QList<QMdiSubWindow *> left = MdiArea->subWindowList();
        // A closed window can stay in the list until Qt deletes it, so visibility decides, not the
        // length of the list. One visible window is enough to call off the close, before any
        // session has been touched.
        if (std::any_of(left.cbegin(), left.cend(), [](const QMdiSubWindow *w) { return w->isVisible(); })) {
            event->ignore();
            return;
        }
    }
    // The working windows are gone by now, so none of them is open on a session that is about to
    // close.
    guarded([this] { FormClose(); });
    event->accept();
}

void TForm1::FormClose()
{
    // The request to stop mail transfer goes out before the sessions are closed.
    mailtransfer::TransferLock::requestStop();
    CRMDataModule->QZSession->close();
    CRMDataModule->CRMSession->close();
    requestApplicationEnd();
}

void TForm1::requestApplicationEnd()
{
    // The flag is set before the signal, so a directly connected slot already finds it true.
    m_endRequested = true;
    Q_EMIT endRequested();
}
