// The Personnel command from the main window: the administrator adds a person
// with a few rights, and that person, once logged on, is offered those
// commands and no others.
#include "app/UserMaint.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/OutlookBar.h"
#include "widgets/RecordButtonBar.h"

#include <QAction>
#include <QDateEdit>

namespace {

// An item that cannot be found counts as not shown, so names used in the negative checks must
// match the object names exactly.
bool itemShown(const TForm1 &w, const char *name)
{
    const QAction *item = w.findChild<QAction *>(QLatin1String(name));
    return item && item->isVisible();
}

// Likewise, a button that is absent counts as off.
bool buttonOn(const TForm1 &w, const char *identity)
{
    const TJvOutlookBarButton *b = w.BarButton(identity);
    return b && b->Enabled();
}

// Selecting first makes the typing replace the old content, and key presses reach the data-bound
// box as a user's edits would.
void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}

// One scenario in two log-ons: KOBLIN creates the person through the real window, then ANNA logs
// on with what was saved.
class TestPersonnelCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addedPersonSeesOnlyTheirCommands()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        program.logOn(QStringLiteral("KOBLIN"));
        QVERIFY(w.LoggedOn);
        QVERIFY(itemShown(w, "Personnel1"));

        const QSet<QString> granted{QStringLiteral("Diary"), QStringLiteral("Contact")};
        // Lives through the whole test, so the log-off warning is scripted later on the same
        // object.
        ScriptedDialogs dialogs;
        dialogs.modal<TUserMaintenance>([&granted](TUserMaintenance &d) {
                   d.Buttons->click(RecordButtonBar::Add);
                   type(d.DBEdit1, QStringLiteral("ANNA"));
                   type(d.DBEdit2, QStringLiteral("ANNA"));
                   type(d.DBEdit3, QStringLiteral("Anna Field"));
                   d.DateTimePicker1->setDate(QDate(1990, 3, 2));
                   type(d.DBEdit15, QStringLiteral("anna@tolva.example"));
                   for (DbCheckBox *box : d.RightBoxes)
                       if (!granted.contains(box->dataField()))
                           box->click();   // every right starts granted
                   d.Buttons->click(RecordButtonBar::Save);
                   // Still editing means Save was refused. Cancelling lets the modal window end,
                   // so the test fails on its later checks instead of hanging.
                   if (d.editing())
                       return mrCancel;
                   d.Buttons->click(RecordButtonBar::Close);
                   return mrNone;
               })
            .caption(QStringLiteral("Personnel & User Access"));
        // Returns only after the scripted session in the window has finished.
        w.findChild<QAction *>(QStringLiteral("Personnel1"))->trigger();
        QCOMPARE(dialogs.remaining(), 0);
        // The window leaves the data module's tables as it found them.
        QVERIFY(!CRMDataModule->Staff->isActive());
        QVERIFY(!CRMDataModule->VpResources->isActive());
        QVERIFY(CRMDataModule->MailUsers->filtered());   // to the user, as log-on left it
        QCOMPARE(CRMDataModule->MailUsers->filter(), QStringLiteral("ResourceID = 1"));

        // Log-off asks for confirmation; it must be scripted before the call and answered with Yes
        // for the next log-on to start from a logged-off window.
        dialogs.message(mtWarning, mrYes).textContains(QStringLiteral("disable the menus"));
        w.Logoff1Click();
        program.logOn(QStringLiteral("ANNA"));
        QVERIFY(w.LoggedOn);
        // Name and mail address come from the saved record, which shows that the typed fields were
        // stored and not just the rights.
        QCOMPARE(TolvaVars::UserFullName, QStringLiteral("Anna Field"));
        QCOMPARE(TolvaVars::UserMailAddress, QStringLiteral("anna@tolva.example"));
        QVERIFY(itemShown(w, "Diary1"));
        QVERIFY(itemShown(w, "Contacts1"));
        // The bar buttons for the diary and contacts, the counterparts of the two menu items
        // above.
        QVERIFY(buttonOn(w, "Pages3Buttons0"));
        QVERIFY(buttonOn(w, "Pages1Buttons3"));
        for (const char *item : {"Personnel1", "Customers1", "Company1", "EventEntry1", "Email1", "DataImport1"})
            QVERIFY2(!itemShown(w, item), item);
        // A sample of buttons whose rights were clicked off; the second argument of QVERIFY2 names
        // the one that fails.
        for (const char *button : {"Pages1Buttons1", "Pages1Buttons2", "Pages2Buttons1", "Pages4Buttons1"})
            QVERIFY2(!buttonOn(w, button), button);
        QVERIFY(!TolvaVars::ShowSalesValues);
        // The new person has id 2, after the administrator's 1. One row means that log-on used the
        // flags saved by the window and added no second set.
        QCOMPARE(program.flagRows(2), 1);
    }
};

VANTORELL_TEST(TestPersonnelCommand)
#include "tst_PersonnelCommand.moc"
