// Log-on, log-off and Delete Company in the main window: what each shows and
// hides, and what it does to the appointment alarm, the alert timer, the
// desktop alerts and the working windows.
#include "core/CompanyDelete.h"
#include "core/CompanyRegistry.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertStyles.h"
#include "engine/Session.h"
#include "planner/AppointmentAlarm.h"
#include "planner/BackgroundAlerts.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/OutlookBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The window's state that log-on, log-off and deletion change.
struct Shown {
    int workingMenus;   // how many of the five show
    bool bar;
    bool logon;
    bool logoff;
    bool deleteCompany;
};

Shown shown(const TForm1 &w)
{
    int menus = 0;
    for (QMenu *m : {w.Activities1, w.Marketing1, w.Entities1, w.Communications1, w.ToolsSettings1})
        menus += m->menuAction()->isVisible() ? 1 : 0;
    return {menus, w.JvOutlookBar1->isVisibleTo(&w), w.Logon1->isVisible(), w.Logoff1->isVisible(),
            w.DeleteCompany1->isVisible()};
}

bool operator==(const Shown &a, const Shown &b)
{
    return a.workingMenus == b.workingMenus && a.bar == b.bar && a.logon == b.logon && a.logoff == b.logoff
           && a.deleteCompany == b.deleteCompany;
}

char *toString(const Shown &s)
{
    return QTest::toString(QStringLiteral("menus %1 bar %2 logon %3 logoff %4 delete %5")
                               .arg(s.workingMenus)
                               .arg(s.bar)
                               .arg(s.logon)
                               .arg(s.logoff)
                               .arg(s.deleteCompany));
}

const Shown loggedOnAsAdministrator{5, true, false, true, true};
const Shown notLoggedOn{0, false, true, false, false};

// A working window that refuses to close when asked.
class StubbornWindow : public QWidget
{
public:
    int asked = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++asked;
        event->ignore();
    }
};

QList<QPointer<QWidget>> openWorkingWindows(TForm1 &w, int count)
{
    QList<QPointer<QWidget>> windows;
    for (int i = 0; i < count; ++i)
        windows << w.AddWorkingWindow(new StubbornWindow);
    return windows;
}

int alive(const QList<QPointer<QWidget>> &windows)
{
    return int(std::count_if(windows.begin(), windows.end(), [](const QPointer<QWidget> &p) { return !p.isNull(); }));
}

TJvDesktopAlert *showAlert()
{
    TJvDesktopAlert *alert = BackgroundAlerts->NewAlert(QPixmap(), Qt::white, QStringLiteral("Test alert"));
    alert->Execute();
    return alert;
}

}

class TestLogon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logOnShowsTheWorkingMenus()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        int reminders = 0;
        BackgroundAlerts->OnShowTasksReminder = [&reminders] { ++reminders; };
        QVERIFY(!BackgroundAlerts->Checking());
        {
            ScriptedDialogs dialogs;
            LogonProgram::answerLogon(dialogs, QStringLiteral("koblin"), QStringLiteral("koblin"));
            w.Logon1->trigger();
        }
        QVERIFY(w.LoggedOn);
        QCOMPARE(shown(w), loggedOnAsAdministrator);
        QCOMPARE(TolvaVars::LogonUserID, QStringLiteral("KOBLIN"));
        // The user's diary is watched, the tasks reminder shown, the alerts armed.
        QCOMPARE(BackgroundAlerts->JvTFAlarm1->Schedules(), QStringList{"KOBLIN"});
        QVERIFY(BackgroundAlerts->JvTFAlarm1->Enabled());
        QCOMPARE(reminders, 1);
        QVERIFY(BackgroundAlerts->Checking());
        QVERIFY(BackgroundAlerts->Timer1->isActive());
    }

    // A cancelled log-on leaves (or puts) the window in the not-logged-on
    // state, also after an earlier log-on.
    void cancelledLogOn_data()
    {
        QTest::addColumn<bool>("loggedOnBefore");
        QTest::newRow("first log-on") << false;
        QTest::newRow("after a log-on") << true;
    }
    void cancelledLogOn()
    {
        QFETCH(bool, loggedOnBefore);
        LogonProgram program;
        TForm1 &w = program.window();
        if (loggedOnBefore)
            program.logOn(QStringLiteral("KOBLIN"));
        const QString userBefore = TolvaVars::LogonUserID;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TPasswordDlg>([](TPasswordDlg &d) {
                d.CancelBtn->click();
                return mrNone;
            });
            w.Logon1Click();
        }
        QVERIFY(!w.LoggedOn);
        QCOMPARE(shown(w), notLoggedOn);
        QVERIFY(!BackgroundAlerts->JvTFAlarm1->Enabled());
        QVERIFY(BackgroundAlerts->JvTFAlarm1->Schedules().isEmpty());
        QVERIFY(!BackgroundAlerts->Checking());
        QVERIFY(!BackgroundAlerts->Timer1->isActive());
        QCOMPARE(TolvaVars::LogonUserID, userBefore);
    }

    // Log-off asks first; on Yes it hides the working menus and the bar,
    // closes the desktop alerts and frees every working window without
    // asking; on No everything stays, the alert timer included.
    void logOff_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void logOff()
    {
        QFETCH(bool, confirm);
        LogonProgram program;
        TForm1 &w = program.window();
        program.logOn(QStringLiteral("KOBLIN"));
        const QList<QPointer<QWidget>> windows = openWorkingWindows(w, 3);
        QPointer<TJvDesktopAlert> alert = showAlert();
        QVERIFY(alert->Showing());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, confirm ? mrYes : mrNo)
                .text(QStringLiteral("This will disable the menus.\r\nAre you sure?"))
                .buttons(mbYesNo);
            w.Logoff1->trigger();
        }
        if (!confirm) {
            QCOMPARE(shown(w), loggedOnAsAdministrator);
            QCOMPARE(alive(windows), 3);
            QVERIFY(alert && alert->Showing());
            QVERIFY(BackgroundAlerts->Timer1->isActive());
            return;
        }
        QCOMPARE(shown(w), notLoggedOn);
        QCOMPARE(alive(windows), 0);
        QVERIFY(w.MdiArea->subWindowList().isEmpty());
        QVERIFY(!alert || !alert->Showing());
        QVERIFY(!BackgroundAlerts->Checking());
        QVERIFY(!BackgroundAlerts->Timer1->isActive());
        // Nothing brings the alerts back for the user who left.
        QVERIFY(!w.LoggedOn);
        // The user's settings stay as they were.
        QCOMPARE(TolvaVars::LogonUserID, QStringLiteral("KOBLIN"));
    }

    void deleteCompanyNeedsALogOn()
    {
        LogonProgram program;
        ScriptedDialogs dialogs;
        dialogs.message(mtCustom, mrOk).text(QStringLiteral("Please login to the company first"));
        program.window().DeleteCompany1Click();
        QVERIFY(program.db().tableExists(QStringLiteral("Company")));
    }

    // The password asked before a deletion: only the logged-on user's own
    // credentials go on to the deletion dialog; cancelling says so and gives
    // the alert timer back.
    void deleteCompanyAsksForThePassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("passes");
        QTest::newRow("own credentials") << "ann" << "ann" << true;
        QTest::newRow("another valid user") << "KOBLIN" << "KOBLIN" << false;
        QTest::newRow("wrong password") << "ANN" << "KOBLIN" << false;
    }
    void deleteCompanyAsksForThePassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, passes);
        LogonProgram program;
        TForm1 &w = program.window();
        program.addUser(QStringLiteral("ANN"), 7, QSet<QString>(AllRights.begin(), AllRights.end()));
        program.logOn(QStringLiteral("ANN"));
        const QList<QPointer<QWidget>> windows = openWorkingWindows(w, 2);
        int openAtDeletion = -1;
        {
            ScriptedDialogs dialogs;
            LogonProgram::answerLogon(dialogs, user, password);
            if (passes) {
                // The deletion dialog is reached; its No keeps the company.
                dialogs.modal<TDeleteCo>([&](TDeleteCo &) {
                    openAtDeletion = alive(windows);
                    return mrNo;
                });
            } else {
                dialogs.message(mtWarning, mrOk).text(QStringLiteral("INVALID USER ID OR PASSWORD"));
            }
            if (!passes)
                dialogs.message(mtInformation, mrOk).text(QStringLiteral("Operation cancelled")).buttons(mbOK);
            w.DeleteCompany1->trigger();
        }
        // The working windows go before the deletion dialog opens.
        QCOMPARE(openAtDeletion, passes ? 0 : -1);
        QCOMPARE(alive(windows), passes ? 0 : 2);
        QVERIFY(program.db().tableExists(QStringLiteral("Company")));
        // Still logged on as ANN, with the alerts armed again.
        QVERIFY(w.LoggedOn);
        QCOMPARE(TolvaVars::LogonUserID, QStringLiteral("ANN"));
        QCOMPARE(TolvaVars::UserResourceID, 7);
        QCOMPARE(shown(w), loggedOnAsAdministrator);
        QVERIFY(BackgroundAlerts->Checking());
        QVERIFY(BackgroundAlerts->Timer1->isActive());
    }

    // A deletion that finds a table in use by another session deletes
    // nothing and keeps the user logged on, with the alerts armed again.
    void deletionWithATableInUseKeepsTheLogOn()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        program.logOn(QStringLiteral("KOBLIN"));
        CompanyRegistry::writeRegistryFile(program.fixture.folders().startupDir(), 1, program.folder,
                                           LogonProgram::Stub, TolvaVars::CompanyName);
        const QStringList before = program.db().tableNames();
        // Another user has the customers' contacts open.
        engine::Session other(QStringLiteral("OtherUser"));
        engine::Database otherDb(other, QStringLiteral("OtherDB"));
        otherDb.setDirectory(program.folder);
        engine::Table held(otherDb, LogonProgram::Stub + QStringLiteral("CO"));
        held.open();
        int result = mrNone;
        {
            ScriptedDialogs dialogs;
            LogonProgram::answerLogon(dialogs, QStringLiteral("KOBLIN"), QStringLiteral("KOBLIN"));
            dialogs.modal<TDeleteCo>([&result](TDeleteCo &d) {
                QSignalSpy finished(&d, &QDialog::finished);
                d.YesBtn->click();
                result = finished.isEmpty() ? mrNone : finished.at(0).at(0).toInt();
                return mrNone;
            });
            dialogs.message(mtCustom, mrOk).text(CompanyDelete::inUseMessage());
            w.DeleteCompany1Click();
        }
        QVERIFY(result != mrYes);
        QCOMPARE(program.db().tableNames(), before);
        QVERIFY(QFileInfo::exists(program.fixture.folders().startupDir() + QStringLiteral("/CRMData1.con")));
        QVERIFY(w.LoggedOn);
        QCOMPARE(shown(w), loggedOnAsAdministrator);
        QVERIFY(BackgroundAlerts->Timer1->isActive());
    }

    // A confirmed deletion logs off: working menus, bar and log-on items go.
    void deletedCompanyLogsOff()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        program.logOn(QStringLiteral("KOBLIN"));
        QPointer<TJvDesktopAlert> alert = showAlert();
        {
            ScriptedDialogs dialogs;
            LogonProgram::answerLogon(dialogs, QStringLiteral("KOBLIN"), QStringLiteral("KOBLIN"));
            dialogs.modal<TDeleteCo>([](TDeleteCo &d) {
                d.YesBtn->click();
                return mrNone;
            });
            dialogs.message(mtInformation, mrOk).textContains(QStringLiteral("The company files have now been deleted."));
            w.DeleteCompany1Click();
        }
        QVERIFY(!program.db().tableExists(QStringLiteral("Company")));
        QVERIFY(!w.LoggedOn);
        QCOMPARE(shown(w), (Shown{0, false, false, false, false}));
        QVERIFY(!alert || !alert->Showing());
        QVERIFY(!BackgroundAlerts->Timer1->isActive());
    }
};

VANTORELL_TEST(TestLogon)
#include "tst_Logon.moc"
