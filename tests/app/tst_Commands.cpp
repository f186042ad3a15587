// The main window's commands: find-or-create of working windows from menu
// items and bar buttons, bar buttons disabled while their command runs, the
// backup and restore refusals on a server, the accounts-link warning, the
// themes of the navigation bar, the Window menu, help, and Sales Tax Setup.
#include "admin/BkupData.h"
#include "admin/DataRest.h"
#include "app/AboutBox.h"
#include "core/CompanyDetails.h"
#include "core/NetSettings.h"
#include "core/SalesTaxSettings.h"
#include "planner/BackgroundAlerts.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "sales/BorvaneLink.h"
#include "sales/SalesTaxSelect.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/GradientPanel.h"
#include "widgets/OutlookBar.h"
#include "widgets/OutlookBarStyle.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QUrl>
#include <QWhatsThis>

namespace {

// Stand-ins for the working windows, by the class names the commands look for.
class TCampaignForm : public QWidget { Q_OBJECT };
class TForecasting : public QWidget { Q_OBJECT };
class TSalesFunnel : public QWidget { Q_OBJECT };
class TCustomerEntry : public QWidget { Q_OBJECT };
class TContactsForm : public QWidget { Q_OBJECT };
class TEventHistory : public QWidget { Q_OBJECT };
class TEventEntry : public QWidget { Q_OBJECT };
class TNotesEntry : public QWidget { Q_OBJECT };
class TSalesInvoice : public QWidget { Q_OBJECT };
class TSalePayWin : public QWidget { Q_OBJECT };
class TDeskDiary : public QWidget { Q_OBJECT };
class TToDoList : public QWidget { Q_OBJECT };
class TMainMailForm : public QWidget { Q_OBJECT };
class TChatForm : public QWidget { Q_OBJECT };
// Matches none of the class names the commands look for, so it can take the front without being
// mistaken for a command's window.
class OtherWindow : public QWidget { Q_OBJECT };

// The table holds functions rather than widgets, so each call makes a new window. It has no parent
// yet; the tests hand it to AddWorkingWindow.
QWidget *standIn(const QString &className)
{
    static const QHash<QString, std::function<QWidget *()>> make{
        {"TCampaignForm", [] { return new TCampaignForm; }},   {"TForecasting", [] { return new TForecasting; }},
        {"TSalesFunnel", [] { return new TSalesFunnel; }},     {"TCustomerEntry", [] { return new TCustomerEntry; }},
        {"TContactsForm", [] { return new TContactsForm; }},   {"TEventHistory", [] { return new TEventHistory; }},
        {"TEventEntry", [] { return new TEventEntry; }},       {"TNotesEntry", [] { return new TNotesEntry; }},
        {"TSalesInvoice", [] { return new TSalesInvoice; }},   {"TSalePayWin", [] { return new TSalePayWin; }},
        {"TDeskDiary", [] { return new TDeskDiary; }},         {"TToDoList", [] { return new TToDoList; }},
        {"TMainMailForm", [] { return new TMainMailForm; }},   {"TChatForm", [] { return new TChatForm; }},
    };
    // A class name that is not in the table yields an empty std::function, and calling that throws
    // std::bad_function_call.
    QWidget *w = make.value(className)();
    // The title equals the class name, which windowMenuListsTheWorkingWindows relies on for its
    // menu texts.
    w->setWindowTitle(className);
    return w;
}

// An MDI area wraps each window in a QMdiSubWindow that becomes its parent. Being minimised,
// active or closed is a matter of that wrapper, so the tests act on it and not on the window
// itself. Gives null when the parent is something else.
QMdiSubWindow *childOf(const QWidget *w)
{
    return qobject_cast<QMdiSubWindow *>(w->parentWidget());
}

// The program before any company is open.
class Program
{
public:
    Program()
    {
        // Written before ProgramEntry is made, because it is there for start-up to read: the tax
        // name is stored and the network dialog switched off, so neither interrupts the start.
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        entry = std::make_unique<ProgramEntry>();
        entry->showMainWindow();
    }
    TForm1 &window() const { return *entry->mainWindow(); }

    // Members are destroyed in reverse order, so the program in entry goes first, while the
    // fixture's folders still exist. Swapping the two would remove the folders under a running
    // program.
    AppFixture fixture;
    std::unique_ptr<ProgramEntry> entry;
};

}

class TestCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first use makes the window; later uses bring it to the front and
    // restore it when minimised, without making another.
    void findOrCreateBringsTheOpenWindowForward()
    {
        Program program;
        TForm1 &w = program.window();
        int made = 0;
        auto create = [&] {
            ++made;
            return w.AddWorkingWindow(standIn(QStringLiteral("TEventHistory")));
        };
        // The first argument is the bar button to disable while the command runs; nullptr stands
        // for a call without one.
        QWidget *first = w.FindOrCreate(nullptr, "TEventHistory", create);
        QVERIFY(first);
        QCOMPARE(made, 1);
        // The newly added window takes the front. Together with minimising the first one, this
        // gives the second call something to undo.
        QWidget *other = w.AddWorkingWindow(new OtherWindow);
        QCOMPARE(w.MdiArea->activeSubWindow(), childOf(other));
        childOf(first)->showMinimized();
        QVERIFY(childOf(first)->isMinimized());

        QCOMPARE(w.FindOrCreate(nullptr, "TEventHistory", create), first);
        QCOMPARE(made, 1);
        QVERIFY(!childOf(first)->isMinimized());
        QCOMPARE(w.MdiArea->activeSubWindow(), childOf(first));
        // Still two: the first window and OtherWindow.
        QCOMPARE(w.MdiArea->subWindowList().size(), 2);

        // Closing frees it; the next use makes a new one.
        QPointer<QWidget> gone(first);
        childOf(first)->close();
        // Closing does not have to delete the window at once, so QTRY_VERIFY runs the event loop
        // until the QPointer turns null. Without the wait, the next FindOrCreate could still meet
        // the old window.
        QTRY_VERIFY(gone.isNull());
        QVERIFY(w.FindOrCreate(nullptr, "TEventHistory", create));
        QCOMPARE(made, 2);
    }

    // Each working-window command, from its menu item and its bar button,
    // finds its own window (and no other) and brings it forward.
    void eachCommandFindsItsWindow_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("barButton");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("Campaigns & Projects") << "CampaignsProjects1" << "Pages0Buttons0" << "TCampaignForm";
        QTest::newRow("Sales Forecasting") << "SalesForecasting1" << "Pages0Buttons1" << "TForecasting";
        QTest::newRow("Sales Funnel") << "SalesFunnel1" << "Pages0Buttons2" << "TSalesFunnel";
        QTest::newRow("Customers") << "Customers1" << "Pages1Buttons2" << "TCustomerEntry";
        QTest::newRow("Contacts (Entities)") << "Contacts1" << "Pages1Buttons3" << "TContactsForm";
        // Contacts has two bar buttons, on different pages, that share one menu item and one
        // window class; each button gets its own row.
        QTest::newRow("Contacts (Diary & Tasks)") << "Contacts1" << "Pages3Buttons2" << "TContactsForm";
        QTest::newRow("Event History") << "EventHistory1" << "Pages2Buttons0" << "TEventHistory";
        QTest::newRow("Event Entry") << "EventEntry1" << "Pages2Buttons1" << "TEventEntry";
        QTest::newRow("Notes Entry") << "NotesEntry1" << "Pages2Buttons2" << "TNotesEntry";
        QTest::newRow("Invoice Entry") << "InvoiceEntry1" << "Pages2Buttons3" << "TSalesInvoice";
        QTest::newRow("Payment Entry") << "PaymentEntry1" << "Pages2Buttons4" << "TSalePayWin";
        QTest::newRow("Diary") << "Diary1" << "Pages3Buttons0" << "TDeskDiary";
        QTest::newRow("To-do List") << "ToDoList1" << "Pages3Buttons1" << "TToDoList";
        QTest::newRow("E-mail") << "Email1" << "Pages4Buttons1" << "TMainMailForm";
        QTest::newRow("Chat") << "Chat1" << "Pages4Buttons3" << "TChatForm";
    }
    void eachCommandFindsItsWindow()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, barButton);
        QFETCH(QString, windowClass);
        Program program;
        TForm1 &w = program.window();
        // The window is already open, so the command has to find it by class. The count at the end
        // would show a second one made by mistake.
        QWidget *target = w.AddWorkingWindow(standIn(windowClass));
        QWidget *other = w.AddWorkingWindow(new OtherWindow);
        TJvOutlookBarButton *button = w.JvOutlookBar1->FindButton(barButton);
        QVERIFY(button);

        childOf(target)->showMinimized();
        w.findChild<QAction *>(menuItem)->trigger();
        QVERIFY(!childOf(target)->isMinimized());
        QCOMPARE(w.MdiArea->activeSubWindow(), childOf(target));

        // The other window goes back to the front first. Otherwise the target would still be
        // active from the menu item, and the button's run would prove nothing.
        w.MdiArea->setActiveSubWindow(childOf(other));
        childOf(target)->showMinimized();
        button->Click();
        QVERIFY(!childOf(target)->isMinimized());
        QCOMPARE(w.MdiArea->activeSubWindow(), childOf(target));
        QVERIFY(button->Enabled());
        QCOMPARE(w.MdiArea->subWindowList().size(), 2);
        QVERIFY(!QApplication::overrideCursor());
    }

    // The new-mail alert's Read button runs the E-mail command without a sender.
    void readMailBringsTheMailWindowForward()
    {
        Program program;
        TForm1 &w = program.window();
        QWidget *mail = w.AddWorkingWindow(standIn(QStringLiteral("TMainMailForm")));
        w.AddWorkingWindow(new OtherWindow);
        childOf(mail)->showMinimized();
        // A handler that was not set fails here instead of being called on the next line.
        QVERIFY(BackgroundAlerts->OnReadMail);
        BackgroundAlerts->OnReadMail();
        QVERIFY(!childOf(mail)->isMinimized());
        QCOMPARE(w.MdiArea->activeSubWindow(), childOf(mail));
    }

    // A bar button is disabled while its command runs, also while the command
    // shows a modal dialog, and enabled again afterwards.
    void barButtonDisabledWhileItsCommandRuns()
    {
        Program program;
        TForm1 &w = program.window();
        TJvOutlookBarButton *network = w.JvOutlookBar1->FindButton(QStringLiteral("Pages5Buttons0"));
        // Both flags start with the value the test rejects, so a dialog that never appears makes
        // the checks below fail.
        bool enabledDuringDialog = true;
        bool hourglassDuringDialog = true;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TNetLogOn>([&](TNetLogOn &) {
                enabledDuringDialog = network->Enabled();
                hourglassDuringDialog = QApplication::overrideCursor() != nullptr;
                return mrCancel;
            });
            // Cancelling the network window leads to this warning, so it has to be scripted as
            // well, after the window.
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("The network settings have not been changed"));
            network->Click();
        }
        QVERIFY(!enabledDuringDialog);
        QVERIFY(!hourglassDuringDialog);   // the dialog's creation put the cursor back
        QVERIFY(network->Enabled());

        TJvOutlookBarButton *history = w.JvOutlookBar1->FindButton(QStringLiteral("Pages2Buttons0"));
        // Again the opposite of what is expected, in case the creating function is never called.
        // This time the hourglass must be showing, since no dialog has put the cursor back.
        bool enabledWhileMaking = true;
        bool hourglassWhileMaking = false;
        // No TEventHistory is open in this program yet, so the function is certain to run, and it
        // reads the button and cursor in the middle of the command.
        w.FindOrCreate(history, "TEventHistory", [&]() -> QWidget * {
            enabledWhileMaking = history->Enabled();
            hourglassWhileMaking = QApplication::overrideCursor() != nullptr;
            return w.AddWorkingWindow(standIn(QStringLiteral("TEventHistory")));
        });
        QVERIFY(!enabledWhileMaking);
        QVERIFY(hourglassWhileMaking);
        QVERIFY(history->Enabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A command whose window raises leaves neither a disabled button nor the
    // hourglass behind.
    void failingCommandRestoresButtonAndCursor()
    {
        Program program;
        TForm1 &w = program.window();
        TJvOutlookBarButton *diary = w.JvOutlookBar1->FindButton(QStringLiteral("Pages3Buttons0"));
        // The exception must also reach the caller: FindOrCreate restores the button and cursor
        // but does not swallow the error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 w.FindOrCreate(diary, "TDeskDiary", []() -> QWidget * {
                                     throw std::runtime_error("cannot open");
                                 }));
        QVERIFY(diary->Enabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    void backupArchiveName_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("archive");
        // Blanks and dots become underscores, then one underscore at the end is dropped: "A.B
        // Ltd." turns into "A_B_Ltd_" and then "A_B_Ltd".
        QTest::newRow("blanks and dots") << "A.B Ltd." << "A_B_Ltd";
        QTest::newRow("plain") << "Acme" << "Acme";
        // "Acme.." becomes "Acme__", of which a single underscore is removed.
        QTest::newRow("only one trailing _ goes") << "Acme.." << "Acme_";
        QTest::newRow("other characters stay") << "Smith & Co" << "Smith_&_Co";
        QTest::newRow("empty") << "" << "";
    }
    void backupArchiveName()
    {
        QFETCH(QString, company);
        QFETCH(QString, archive);
        QCOMPARE(TForm1::BackupArchiveName(company), archive);
    }

    // With the company on a database server, Backup and Restore only say
    // why they cannot run; with a folder company they open their dialogs,
    // the backup dialog naming the archive after the company on drive A:.
    void backupAndRestoreOnAServer_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("barButton");
        QTest::addColumn<QString>("message");
        const QString backup = QStringLiteral(
            "This company is hosted on a remote server and cannot be backed-up by Vantorell.\r\nPlease use the "
            "Backup function in the Database System Utility to do backups");
        const QString restore = QStringLiteral(
            "This company is hosted on a remote server and cannot be restored by Vantorell.\r\nPlease use the "
            "Restore function in the Database System Utility to do restores");
        QTest::newRow("backup, server") << true << "Pages5Buttons3" << backup;
        QTest::newRow("restore, server") << true << "Pages5Buttons4" << restore;
        // Folder rows carry no message, because they expect a dialog in place of the refusal.
        QTest::newRow("backup, folder") << false << "Pages5Buttons3" << QString();
        QTest::newRow("restore, folder") << false << "Pages5Buttons4" << QString();
    }
    void backupAndRestoreOnAServer()
    {
        QFETCH(bool, remote);
        QFETCH(QString, barButton);
        QFETCH(QString, message);
        // Only the server rows depend on a server; the folder rows run without one. The macro
        // skips or fails by returning from this function, so it has to stand here and not in a
        // helper.
        if (remote)
            REQUIRE_TEST_SERVER();
        AppFixture fixture;
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         StartupIni::taxStored()
                             + (remote ? StartupIni::client(1, TestServer::host(), TestServer::port(),
                                                            TestServer::port(), TestServer::user(), "0")
                                       : StartupIni::local()));
        ProgramEntry entry;
        // The button is looked up again for each row, since every row starts a program of its own.
        TJvOutlookBarButton *button = entry.mainWindow()->JvOutlookBar1->FindButton(barButton);
        QVERIFY(button);
        QString destination;
        {
            ScriptedDialogs dialogs;
            if (remote) {
                dialogs.message(mtInformation, mrOk).text(message).buttons(mbOK);
            } else if (barButton == QLatin1String("Pages5Buttons3")) {
                // Set after start-up and before the click, so that the backup dialog finds this
                // company when it opens.
                TolvaVars::CompanyName = QStringLiteral("A.B Ltd.");
                TolvaVars::CompanyDatabase = QStringLiteral("/nonexistent/company");
                // Showing it lists the company folder, which does not exist here.
                dialogs.message(mtError, mrOk).textContains(QStringLiteral("Cannot select files for backup"));
                dialogs.modal<TBackup>([&destination](TBackup &d) {
                    // Read while the dialog is open; the comparison follows once the click has
                    // returned.
                    destination = d.Destination->text();
                    return mrCancel;
                });
            } else {
                dialogs.modal<TRestoreDlg>([](TRestoreDlg &) { return mrCancel; });
            }
            button->Click();
        }
        // Only the folder backup row fills destination. "A.B Ltd." gives the archive name
        // "A_B_Ltd", which appears in lower case between the drive and the extension.
        if (!remote && barButton == QLatin1String("Pages5Buttons3"))
            QCOMPARE(destination, QStringLiteral("a:\\a_b_ltd.bck"));
        QVERIFY(button->Enabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // An active accounts link asks before the wizard; only Yes goes on.
    void accountsLinkWarnsWhenALinkIsActive_data()
    {
        QTest::addColumn<bool>("linkActive");
        QTest::addColumn<int>("answer");
        // Without a link nothing is asked, so the answer is only a filler.
        QTest::newRow("no link") << false << int(mrNone);
        QTest::newRow("link, Yes") << true << int(mrYes);
        QTest::newRow("link, No") << true << int(mrNo);
    }
    void accountsLinkWarnsWhenALinkIsActive()
    {
        QFETCH(bool, linkActive);
        QFETCH(int, answer);
        LogonProgram program;
        program.fixture.writeIni(SettingsFiles::borvaneIni(), QStringLiteral("[Client Settings]\r\nConnection=0\r\n"));
        // Set after the program has started, so the value is the one the command sees on the
        // click.
        TolvaVars::AccountsLinkActive = linkActive;
        TJvOutlookBarButton *link = program.window().JvOutlookBar1->FindButton(QStringLiteral("Pages5Buttons1"));
        bool wizardShown = false;
        {
            ScriptedDialogs dialogs;
            // The script holds just the dialogs the row should meet: no link gives the wizard
            // alone, Yes gives the warning and then the wizard, No gives the warning alone.
            if (linkActive)
                dialogs.message(mtWarning, ModalResult(answer))
                    .text(QStringLiteral("An accounts link is already active!\r\nChanging the link may cause file "
                                         "corruption.\r\n\r\nAre you sure you want to continue?"))
                    .buttons(mbYesNo);
            if (!linkActive || answer == mrYes)
                dialogs.modal<TBorvaneLink>([&](TBorvaneLink &) {
                    wizardShown = true;
                    return mrCancel;
                });
            link->Click();
        }
        QCOMPARE(wizardShown, !linkActive || answer == mrYes);
        QVERIFY(link->Enabled());
        // The wizard is either cancelled or not reached, so no row may leave a BorvaneLink table
        // behind.
        QVERIFY(!program.db().tableExists(QStringLiteral("BorvaneLink")));
    }

    // The themes redraw the bar in their colours; the forms keep the
    // gradient colours taken at start-up.
    void themesRedrawTheBar_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("theme");
        QTest::newRow("Blue Theme") << "BlueTheme1" << int(NavPaneTheme::XPBlue);
        QTest::newRow("Silver Theme") << "SilverTheme1" << int(NavPaneTheme::XPSilver);
        QTest::newRow("Olive Theme") << "OliveTheme1" << int(NavPaneTheme::XPOlive);
    }
    void themesRedrawTheBar()
    {
        QFETCH(QString, item);
        QFETCH(int, theme);
        Program program;
        TForm1 &w = program.window();
        QStringList themeItems;
        for (const QAction *a : w.JvOutlookBar1->PopupMenu()->actions())
            themeItems << a->text();
        QCOMPARE(themeItems, (QStringList{"Standard", "Blue Theme", "Silver Theme", "Olive Theme"}));
        // Kept from before the theme changes, to compare with the globals and with a newly made
        // about box.
        const QColor startBefore = TolvaVars::GradientStartColor;
        const QColor endBefore = TolvaVars::GradientEndColor;
        // A fixed size gives the bar a real area to draw, so that grab() has a top left pixel to
        // read.
        w.JvOutlookBar1->resize(105, 400);
        auto topLeft = [&w] { return w.JvOutlookBar1->grab().toImage().pixelColor(0, 0); };
        // The standard colour is sampled rather than written down; the last check only needs the
        // bar to return to it.
        const QColor standard = topLeft();

        w.findChild<QAction *>(item)->trigger();
        QCOMPARE(int(w.JvNavPaneStyleManager1->Theme), theme);
        // The top left pixel is where the header's gradient begins, so it must equal the theme's
        // headerStart. This shows that the bar was really redrawn, not just that the Theme value
        // changed.
        QCOMPARE(topLeft(), navPaneColors(NavPaneTheme(theme)).headerStart);
        QCOMPARE(TolvaVars::GradientStartColor, startBefore);
        QCOMPARE(TolvaVars::GradientEndColor, endBefore);
        // The box is made after the theme was chosen, so it would pick up the theme's colours if
        // they had leaked into the global settings.
        TAboutBox box(&w);
        QCOMPARE(box.JvGradient2->startColor(), startBefore);
        QCOMPARE(box.JvGradient2->endColor(), endBefore);

        w.StandardTheme1->trigger();
        QCOMPARE(w.JvNavPaneStyleManager1->Theme, NavPaneTheme::Standard);
        QCOMPARE(topLeft(), standard);
    }

    // The Window menu lists the working windows after Tile and Cascade; a
    // listed window is brought forward.
    void windowMenuListsTheWorkingWindows()
    {
        Program program;
        TForm1 &w = program.window();
        QWidget *first = w.AddWorkingWindow(standIn(QStringLiteral("TToDoList")));
        QWidget *second = w.AddWorkingWindow(standIn(QStringLiteral("TDeskDiary")));
        // The menu is never opened here, so the signal that comes before showing it is sent by
        // hand; the window entries are expected to be in the menu after it.
        Q_EMIT w.Window1->aboutToShow();
        QStringList texts;
        for (const QAction *a : w.Window1->actions())
            if (!a->isSeparator())
                texts << a->text();
        QCOMPARE(texts, (QStringList{"&Tile", "&Cascade", "&1 TToDoList", "&2 TDeskDiary"}));
        // Index 3, because Tile is 0, Cascade 1 and the separator 2. The second window was added
        // last and holds the front, so the trigger has something to change.
        w.Window1->actions().at(3)->trigger();   // "&1 TToDoList" after the separator
        QCOMPARE(w.MdiArea->activeSubWindow(), childOf(first));

        // Overlap tells the two layouts apart: tiled windows must not intersect, cascaded ones
        // must.
        w.Tile1->trigger();
        QVERIFY(!childOf(first)->geometry().intersects(childOf(second)->geometry()));
        w.Cascade1->trigger();
        QVERIFY(childOf(first)->geometry().intersects(childOf(second)->geometry()));
    }

    // Help > Contents opens the contents page; F1 starts the what's-this mode.
    void helpContentsAndWhatsThis()
    {
        Program program;
        TForm1 &w = program.window();
        // The page goes into the fixture's program folder, which is temporary, and mkpath also
        // makes the missing "help" folder.
        QDir().mkpath(program.fixture.folders().programDir() + "/help");
        QFile page(program.fixture.folders().programDir() + "/help/index.html");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html>contents</html>");
        // Closing flushes the text to disk before the help command looks for the page.
        page.close();
        QList<QUrl> opened;
        // Records the URL in place of opening a browser. Returning true reports it as opened.
        const Help::UrlOpener previous = Help::setUrlOpener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        w.Contents1->trigger();
        // The opener is shared by the whole program. It is put back before the checks, because a
        // failing one returns from the test at once.
        Help::setUrlOpener(previous);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QFileInfo(opened.first().toLocalFile()).fileName(), QStringLiteral("index.html"));

        QVERIFY(w.WhatsThis1);
        QCOMPARE(w.WhatsThis1->shortcut(), QKeySequence(Qt::Key_F1));
        w.WhatsThis1->trigger();
        QVERIFY(QWhatsThis::inWhatsThisMode());
        // What's-this mode belongs to the application, not to this window, so it would carry over
        // into the next test.
        QWhatsThis::leaveWhatsThisMode();
    }

    // Sales Tax Setup shows the stored model and stores the choice in
    // "Tolva.Ini", or in "Borvane.Ini" while an accounts link is active.
    void salesTaxSetup_data()
    {
        QTest::addColumn<bool>("linkActive");
        QTest::addColumn<bool>("save");
        QTest::newRow("no link, saved") << false << true;
        QTest::newRow("link, saved") << true << true;
        QTest::newRow("cancelled") << false << false;
    }
    void salesTaxSetup()
    {
        QFETCH(bool, linkActive);
        QFETCH(bool, save);
        Program program;
        TolvaVars::AccountsLinkActive = linkActive;
        // The INI file says DualTax=0, so a checked RadioButton8 shows that the dialog takes the
        // model from the global setting and not from the file.
        TolvaVars::UseDualTax = true;
        QString shownName;
        bool dualShown = false;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TSalesTaxSelect>([&](TSalesTaxSelect &d) {
                shownName = d.Edit1->text();
                dualShown = d.RadioButton8->isChecked();
                // The cancelled row leaves before anything is typed, so every stored value must
                // keep its start.
                if (!save)
                    return mrCancel;
                d.Edit1->setText(QStringLiteral("GST"));
                // The save button's click is left to close the dialog, which is why the script
                // returns mrNone afterwards.
                d.SaveButton->click();
                return mrNone;
            });
            program.window().findChild<QAction *>(QStringLiteral("SalesTaxSetup1"))->trigger();
        }
        QCOMPARE(shownName, QStringLiteral("VAT"));
        QVERIFY(dualShown);
        const QString tolva = IniFile(SettingsFiles::tolvaIni()).readString("SalesTax", "3T1");
        const QString borvane = IniFile(QStringLiteral("Borvane.Ini")).readString("SalesTax", "3T1", "<none>");
        // Exactly one file may change on saving: "Tolva.Ini" gets GST without a link and keeps VAT
        // with one, and the next check expects the reverse of "Borvane.Ini".
        QCOMPARE(tolva, save && !linkActive ? QStringLiteral("GST") : QStringLiteral("VAT"));
        QCOMPARE(borvane, save && linkActive ? QStringLiteral("GST") : QStringLiteral("<none>"));
        // The name in memory follows a save with or without a link.
        QCOMPARE(TolvaVars::Tax1Name, save ? QStringLiteral("GST") : QStringLiteral("VAT"));
    }

    // Entities > Company shows the company window modally and frees it.
    void companyCommandShowsTheCompanyWindow()
    {
        LogonProgram program;
        program.logOn(QStringLiteral("KOBLIN"));
        // A QPointer turns null when its object is deleted, so it can show that the window was
        // freed without touching it.
        QPointer<TCompanyMaintain> shown;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TCompanyMaintain>([&](TCompanyMaintain &d) {
                shown = &d;
                return mrCancel;
            });
            program.window().JvOutlookBar1->FindButton(QStringLiteral("Pages1Buttons0"))->Click();
        }
        // Checked without running the event loop, so the window has to be gone by the time the
        // click returns.
        QVERIFY(shown.isNull());
        QVERIFY(!CRMDataModule->Company->isActive());
    }
};

VANTORELL_TEST(TestCommands)
#include "tst_Commands.moc"
