// The rights pass of log-on: each of the 28 rights shows or hides exactly its
// menu items and enables or disables exactly its navigation-bar buttons.
#include "contacts/ActivityHooks.h"
#include "messaging/MailCompose.h"
#include "messaging/MailEditor.h"
#include "planner/BackgroundAlerts.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/OutlookBar.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace {

// What each right governs: menu items by object name, bar buttons by their
// place at creation ("Pages<page>Buttons<button>").
struct Governed {
    QStringList menuItems;
    QStringList barButtons;
};

const QMap<QString, Governed> &governedByRight()
{
    static const QMap<QString, Governed> table{
        {"Delete", {{"DeleteCompany1"}, {}}},
        {"Backup", {{"BackupDataFiles1"}, {"Pages5Buttons3"}}},
        {"Restore", {{"RestoreDataFiles1"}, {"Pages5Buttons4"}}},
        {"Event", {{"EventEntry1"}, {"Pages2Buttons1"}}},
        {"Notes", {{"NotesEntry1"}, {"Pages2Buttons2"}}},
        {"Invoice", {{"InvoiceEntry1", "InvoiceSettings1"}, {"Pages2Buttons3", "Pages5Buttons5"}}},
        {"Payment", {{"PaymentEntry1"}, {"Pages2Buttons4"}}},
        {"Todo", {{"ToDoList1"}, {"Pages3Buttons1"}}},
        {"History", {{"EventHistory1"}, {"Pages2Buttons0"}}},
        {"Diary", {{"Diary1", "DiarySettings1"}, {"Pages3Buttons0"}}},
        {"Campaign", {{"CampaignsProjects1"}, {"Pages0Buttons0"}}},
        {"Forecast", {{"SalesForecasting1"}, {"Pages0Buttons1"}}},
        {"Funnel", {{"SalesFunnel1"}, {"Pages0Buttons2"}}},
        {"Company", {{"Company1"}, {"Pages1Buttons0"}}},
        {"Personnel", {{"Personnel1"}, {"Pages1Buttons1"}}},
        {"Customer", {{"Customers1"}, {"Pages1Buttons2"}}},
        {"Contact", {{"Contacts1"}, {"Pages1Buttons3", "Pages3Buttons2"}}},
        {"Phone", {{"Phone1"}, {"Pages4Buttons0"}}},
        {"Email", {{"Email1"}, {"Pages4Buttons1"}}},
        {"EmailAccount", {{"EmailSettings1"}, {}}},
        {"Chat", {{"Chat1"}, {"Pages4Buttons3"}}},
        {"InstMess", {{"MessageNotes1"}, {"Pages4Buttons2"}}},
        {"Link", {{"AccountsLink1"}, {"Pages5Buttons1"}}},
        {"Import", {{"DataImport1"}, {"Pages5Buttons2"}}},
        {"Tax", {{"SalesTaxSetup1", "MaintainVATTable1"}, {}}},
        {"Currency", {{"MaintainCurrencyTable1", "SetBaseCurrencies1", "SetWorkingCurrency1"}, {}}},
        {"Network", {{"NetworkSettings1"}, {"Pages5Buttons0"}}},
        {"ShowMoney", {{}, {}}},
    };
    return table;
}

// The bar buttons that exist (some may have been taken away at start-up).
QStringList barButtons(const TForm1 &w)
{
    QStringList ids;
    for (int p = 0; p < w.JvOutlookBar1->PageCount(); ++p)
        for (const TJvOutlookBarButton *b : w.JvOutlookBar1->Page(p)->Buttons())
            ids << b->objectName();
    return ids;
}

// Items and buttons whose state differs from what `granted` calls for; empty
// when the window shows exactly the user's rights.
QStringList mismatches(const TForm1 &w, const QSet<QString> &granted)
{
    QStringList wrong;
    const QStringList present = barButtons(w);
    for (auto it = governedByRight().begin(); it != governedByRight().end(); ++it) {
        const bool on = granted.contains(it.key());
        for (const QString &name : it.value().menuItems) {
            const QAction *item = w.findChild<QAction *>(name);
            if (!item || item->isVisible() != on)
                wrong << name;
        }
        for (const QString &id : it.value().barButtons) {
            if (!present.contains(id))
                continue;
            if (w.JvOutlookBar1->FindButton(id)->Enabled() != on)
                wrong << id;
        }
    }
    if (TolvaVars::ShowSalesValues != granted.contains(QStringLiteral("ShowMoney")))
        wrong << QStringLiteral("ShowSalesValues");
    return wrong;
}

QSet<QString> allBut(const QString &right)
{
    QSet<QString> rights(AllRights.begin(), AllRights.end());
    rights.remove(right);
    return rights;
}

// Items that no right governs keep their state; the Tax/Currency submenu
// shows while one of its items does.
void checkUngoverned(const TForm1 &w, const QSet<QString> &granted)
{
    QVERIFY(w.OpenCompany1->isVisible());
    QVERIFY(w.Exit1->isVisible());
    QVERIFY(w.CreateCompany1->isVisible());   // a local administration session opened at start-up
    QCOMPARE(w.TaxCurrency1->menuAction()->isVisible(), granted.contains("Tax") || granted.contains("Currency"));
    QVERIFY(w.Window1->menuAction()->isVisible());
    QVERIFY(w.Help1->menuAction()->isVisible());
    QVERIFY(w.Logoff1->isVisible());
    QVERIFY(!w.Logon1->isVisible());
}

}

class TestRights : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LogonProgram> m_program;
    static constexpr int WithoutRight = 2;
    static constexpr int OnlyRight = 3;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(governedByRight().size(), 28);
        QCOMPARE(QSet<QString>(AllRights.begin(), AllRights.end()).size(), 28);
        m_program = std::make_unique<LogonProgram>();
        m_program->addUser(QStringLiteral("WITHOUT"), WithoutRight, QSet<QString>());
        m_program->addUser(QStringLiteral("ONLY"), OnlyRight, QSet<QString>());
    }
    void cleanupTestCase() { m_program.reset(); }

    // One user holds every right but this one, another this one alone: each
    // sees exactly what its rights call for.
    void eachRightGovernsItsItemsAndButtons_data()
    {
        QTest::addColumn<QString>("right");
        for (const QString &right : AllRights)
            QTest::newRow(qPrintable(right)) << right;
    }
    void eachRightGovernsItsItemsAndButtons()
    {
        QFETCH(QString, right);
        LogonProgram &program = *m_program;
        program.setRights(WithoutRight, allBut(right));
        program.setRights(OnlyRight, {right});

        program.logOn(QStringLiteral("WITHOUT"));
        QCOMPARE(mismatches(program.window(), allBut(right)), QStringList());
        checkUngoverned(program.window(), allBut(right));

        program.logOn(QStringLiteral("ONLY"));
        QCOMPARE(mismatches(program.window(), {right}), QStringList());
        checkUngoverned(program.window(), {right});
    }
};

// Rights passes on programs of their own.
class TestRightsCases : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server refused administration at start-up: the Backup and Restore
    // buttons are gone, and so are their menu items and Delete Company for
    // every user; Invoice Settings follows the Invoice right.
    void afterAdministrationRefused_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::newRow("everything") << AllRights;
        QTest::newRow("backup and restore, no invoices") << QStringList{"Backup", "Restore"};
        QTest::newRow("invoices only") << QStringList{"Invoice"};
        QTest::newRow("nothing") << QStringList{};
    }
    void afterAdministrationRefused()
    {
        QFETCH(QStringList, rights);
        const QSet<QString> granted(rights.begin(), rights.end());
        LogonProgram program;
        TForm1 &w = program.window();
        // What start-up does on the refusal.
        w.AdministrationRefused();
        TJvOutlookBarPage *tools = w.JvOutlookBar1->Page(5);
        program.addUser(QStringLiteral("ANN"), 7, granted);
        program.logOn(QStringLiteral("ANN"));
        QVERIFY(w.LoggedOn);
        QSet<QString> shown = granted;
        for (const QString right : {"Backup", "Restore", "Delete"})
            shown.remove(right);
        QCOMPARE(mismatches(w, shown), QStringList());
        QVERIFY(!w.BackupDataFiles1->isVisible());
        QVERIFY(!w.RestoreDataFiles1->isVisible());
        QVERIFY(!w.DeleteCompany1->isVisible());
        QStringList toolButtons;
        for (const TJvOutlookBarButton *b : tools->Buttons())
            toolButtons << b->objectName() + (b->Enabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        const QString onOff(granted.contains("Invoice") ? " on" : " off");
        QCOMPARE(toolButtons, (QStringList{"Pages5Buttons0" + QString(granted.contains("Network") ? " on" : " off"),
                                           "Pages5Buttons1" + QString(granted.contains("Link") ? " on" : " off"),
                                           "Pages5Buttons2" + QString(granted.contains("Import") ? " on" : " off"),
                                           "Pages5Buttons5" + onOff}));
    }

    // A working menu whose items the rights all hide is hidden itself (the
    // Tax/Currency submenu too); a menu with one item left shows.
    void emptyMenusAreHidden_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QStringList>("menus");
        QTest::newRow("phone only") << QStringList{"Phone"} << QStringList{"Communications1"};
        QTest::newRow("tax only") << QStringList{"Tax"} << QStringList{"ToolsSettings1", "TaxCurrency1"};
        QTest::newRow("network only") << QStringList{"Network"} << QStringList{"ToolsSettings1"};
        QTest::newRow("diary and contacts")
            << QStringList{"Diary", "Contact"} << QStringList{"Activities1", "Entities1", "ToolsSettings1"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
        QTest::newRow("everything") << AllRights
                                    << QStringList{"Activities1", "Marketing1", "Entities1", "Communications1",
                                                   "ToolsSettings1", "TaxCurrency1"};
    }
    void emptyMenusAreHidden()
    {
        QFETCH(QStringList, rights);
        QFETCH(QStringList, menus);
        LogonProgram program;
        TForm1 &w = program.window();
        program.addUser(QStringLiteral("ANN"), 7, QSet<QString>(rights.begin(), rights.end()));
        program.logOn(QStringLiteral("ANN"));
        QVERIFY(w.LoggedOn);
        QStringList shown;
        for (QMenu *m : {w.Activities1, w.Marketing1, w.Entities1, w.Communications1, w.ToolsSettings1,
                         w.TaxCurrency1})
            if (m->menuAction()->isVisible())
                shown << m->objectName();
        QCOMPARE(shown, menus);
        // The menu bar offers exactly those of the working menus, with File, Window and Help.
        QStringList bar;
        for (const QAction *a : w.menuBar()->actions())
            if (a->isVisible())
                bar << a->objectName();
        QStringList expected{"File1"};
        for (const QString &m : menus)
            if (m != u"TaxCurrency1")
                expected << m;
        expected << "Window1" << "Help1";
        QCOMPARE(bar, expected);
    }

    // A user without an access-flags row gets one with no right, not one
    // with every right; a second log-on finds it and adds no other.
    void userWithoutFlagsRowGetsNoRights()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        program.addUser(QStringLiteral("NEWBIE"), 9, std::nullopt);
        QCOMPARE(program.flagRows(9), 0);
        program.logOn(QStringLiteral("NEWBIE"));
        QVERIFY(w.LoggedOn);
        QCOMPARE(program.flagRows(9), 1);
        QCOMPARE(mismatches(w, {}), QStringList());
        engine::Table flags(program.db(), LogonProgram::Stub + QStringLiteral("UD"));
        flags.open();
        QVERIFY(flags.locate(QStringLiteral("ResourceID"), 9));
        for (const QString &right : AllRights) {
            QVERIFY2(!flags.fieldByName(right).isNull(), qPrintable(right));
            QVERIFY2(!flags.fieldByName(right).asBoolean(), qPrintable(right));
        }
        flags.close();
        program.logOn(QStringLiteral("NEWBIE"));
        QCOMPARE(program.flagRows(9), 1);
        // The table is closed again after each pass.
        QVERIFY(!CRMDataModule->AccessFlags->isActive());
        QCOMPARE(CRMDataModule->AccessFlags->tableName(), LogonProgram::Stub + QStringLiteral("UD"));
    }

    // Every way into a window that needs a right asks for it where the window
    // starts: a command reached without its menu item, the history window's
    // mail and dial buttons, invoice mailing (through the composer hook) and
    // the mail alert's Read button refuse a user without the right, saying
    // so; a user with it gets the window.
    void windowsCheckTheRightWhereTheyStart_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("way");
        QTest::newRow("Email menu item") << "Email" << "menu Email1";
        QTest::newRow("composer from invoice mailing") << "Email" << "composeMail";
        QTest::newRow("composer from the history window") << "Email" << "history mail";
        QTest::newRow("mail alert's Read") << "Email" << "alert read";
        QTest::newRow("dialler from the history window") << "Phone" << "history dial";
        QTest::newRow("Payment Entry menu item") << "Payment" << "menu PaymentEntry1";
        QTest::newRow("Set Base Currencies") << "Currency" << "menu SetBaseCurrencies1";
    }
    void windowsCheckTheRightWhereTheyStart()
    {
        QFETCH(QString, right);
        QFETCH(QString, way);
        LogonProgram program;
        TForm1 &w = program.window();
        program.addUser(QStringLiteral("ANN"), 7, allBut(right));
        program.logOn(QStringLiteral("ANN"));
        QVERIFY(w.LoggedOn);
        const auto start = [&] {
            const QString target = way.section(QLatin1Char(' '), 1);
            if (way.startsWith(QLatin1String("menu ")))
                w.findChild<QAction *>(target)->trigger();
            else if (way == QLatin1String("composeMail"))
                composeMail(MailComposeRequest{QStringLiteral("carl@example.com"), {}, {}, QStringLiteral("Invoice")});
            else if (way == QLatin1String("history mail"))
                EventHistoryHooks.composeMail(QStringLiteral("carl@example.com"));
            else if (way == QLatin1String("history dial"))
                EventHistoryHooks.dialContact(QStringLiteral("Dunn, Carl"), QStringLiteral("0123"), 1);
            else if (way == QLatin1String("alert read"))
                BackgroundAlerts->OnReadMail();
        };
        // The menus hide what the right governs; the check does not rely on it.
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk).textContains(QStringLiteral("not been given the right"));
            start();
        }
        QCOMPARE(w.MdiArea->subWindowList().size(), 0);
        // The composer, the one window of those that opens without its own
        // company data here, opens for a user who holds the right.
        if (way == QLatin1String("composeMail") || way == QLatin1String("history mail")) {
            program.setRights(7, allBut(QStringLiteral("Chat")));
            program.logOn(QStringLiteral("ANN"));
            start();
            QCOMPARE(w.MdiArea->subWindowList().size(), 1);
            QVERIFY(qobject_cast<TEditorForm *>(w.MdiArea->subWindowList().first()->widget()));
        }
    }

    // The initial user of a new company holds every right.
    void initialUserHoldsEveryRight()
    {
        LogonProgram program;
        program.logOn(QStringLiteral("KOBLIN"));
        QCOMPARE(mismatches(program.window(), QSet<QString>(AllRights.begin(), AllRights.end())), QStringList());
    }
};

VANTORELL_TEST(TestRights)
VANTORELL_TEST(TestRightsCases)
#include "tst_Rights.moc"
