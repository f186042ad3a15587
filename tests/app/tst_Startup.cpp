/*
 * Starts the whole program against settings files written for each case and checks what start-up
 * asks, opens, shows and stores. A test writes the ini file first, then queues answers for the
 * expected dialogs, and only then constructs ProgramEntry, whose constructor runs the start-up.
 * Results are read from the global objects the program fills, such as Form1, CRMDataModule and
 * TolvaVars, and from the settings file read afresh. Cases with a remote session need a running
 * PostgreSQL test server; the others use a local session or a port where nothing listens.
 */
#include "app/CRMDesktop.h"
#include "app/ProgramEntry.h"
#include "app/StartupRules.h"
#include "core/CRMData.h"
#include "core/NetSettings.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Catalog.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/postgres/PgConnection.h"
#include "planner/BackgroundAlerts.h"
#include "platform/HelpRouter.h"
#include "platform/IniFile.h"
#include "sales/SalesTaxSelect.h"
#include "widgets/OutlookBar.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StartupIni.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Five lines of text divided by carriage returns, with an empty line before the last two.
const QString failureBoxText = QStringLiteral(
    "Failed to logon to the database server.\rPlease review/modify the network logon\r"
    "settings and start Vantorell again\r\rIf your network settings appear to be\r"
    "correct, contact your System Administrator.");

QStringList storedTax()
{
    const IniFile ini(SettingsFiles::tolvaIni());
    QStringList values;
    for (const char *key : {"3T1", "2T1", "3T2", "2T2", "DualTax"})
        values << ini.readString("SalesTax", key, "<none>");
    return values;
}

// Keeps the order of the page's button list, so a comparison checks the order as well as the
// captions. Form1 must exist, so call it only while a ProgramEntry is alive.
QStringList toolButtons()
{
    QStringList captions;
    for (const TJvOutlookBarButton *b : Form1->JvOutlookBar1->Page(5)->Buttons())
        captions << b->Caption();
    return captions;
}

// What an administrator gets. For other users the backup and restore entries are missing, which
// leaves four captions.
const QStringList allToolButtons{"Network Settings", "Accounts Link", "Import Data", "Backup Data Files",
                                 "Restore Data Files", "Invoice Settings"};

// The menu items that only the administration probe shows.
QList<bool> administrationItemsShown()
{
    // These are actions, whose visibility is a property of their own, so the answer holds even
    // though most tests do not show the main window.
    return {Form1->CreateCompany1->isVisible(), Form1->DeleteCompany1->isVisible(),
            Form1->BackupDataFiles1->isVisible(), Form1->RestoreDataFiles1->isVisible()};
}

// The four items change together; comparing whole lists catches a single one that is out of step.
const QList<bool> shown{true, true, true, true};
const QList<bool> hidden{false, false, false, false};

}

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartAsksForTheTaxModel_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Save with emptied boxes") << true;
        QTest::newRow("Cancel") << false;
    }
    void firstStartAsksForTheTaxModel()
    {
        QFETCH(bool, confirm);
        AppFixture fixture;
        // The file has no SalesTax section, and that is what makes start-up ask.
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::local());
        QStringList prefill;
        bool single = false;
        {
            // The block ends the first program and its dialog script before the second start
            // further down. The program is declared last and so is destroyed before the script.
            ScriptedDialogs dialogs;
            dialogs.modal<TSalesTaxSelect>([&](TSalesTaxSelect &d) {
                       // The prefilled values are taken before the boxes are cleared. The boxes
                       // are listed by meaning, in the order of storedTax(), which is not the
                       // order of their numbers.
                       prefill = QStringList{d.Edit1->text(), d.Edit5->text(), d.Edit4->text(), d.Edit6->text()};
                       single = d.RadioButton7->isChecked();
                       if (!confirm)
                           return mrCancel;
                       for (QLineEdit *box : {d.Edit1, d.Edit5, d.Edit4, d.Edit6})
                           box->clear();
                       d.SaveButton->click();
                       return mrNone;
                   })
                .caption("Sales Tax Selection");
            ProgramEntry program;
            // Neither answer stops the start: after a cancel the main session is open as well.
            QVERIFY(!program.endRequested());
            QVERIFY(CRMDataModule->CRMSession->isActive());
        }
        QCOMPARE(prefill, (QStringList{"VAT", "%1", "ST1", "%2"}));
        QVERIFY(single);
        if (confirm) {
            // Boxes saved empty are filled with defaults, and these differ from the prefill in one
            // place: the second name is offered as ST1 but stored as ST2.
            QCOMPARE(storedTax(), (QStringList{"VAT", "%1", "ST2", "%2", "0"}));
            QCOMPARE((QStringList{TolvaVars::Tax1Name, TolvaVars::Tax1Abbrev, TolvaVars::Tax2Name,
                                  TolvaVars::Tax2Abbrev}),
                     (QStringList{"VAT", "%1", "ST2", "%2"}));
            return;
        }
        // A cancel leaves neither a section in the file nor a name in memory, so the next start
        // finds the same state as the first.
        QVERIFY(!IniFile(SettingsFiles::tolvaIni()).sectionExists("SalesTax"));
        QVERIFY(TolvaVars::Tax1Name.isEmpty());
        // The question comes again at the next start.
        ScriptedDialogs again;
        again.modal<TSalesTaxSelect>([](TSalesTaxSelect &) { return mrCancel; });
        ProgramEntry next;
    }

    void storedTaxNameAsksNothing()
    {
        AppFixture fixture;
        // A stored first name is enough to suppress the question. The names come from 3T1 and 3T2,
        // and DualTax=1 turns UseDualTax on.
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         StartupIni::local() + "[SalesTax]\n3T1=GST\n2T1=G1\n3T2=PST\n2T2=P2\nDualTax=1\n");
        ProgramEntry program;
        QCOMPARE((QStringList{TolvaVars::Tax1Name, TolvaVars::Tax2Name}), (QStringList{"GST", "PST"}));
        QVERIFY(TolvaVars::UseDualTax);
    }

    // Show Net Logon (true by default) shows the network dialog before the
    // main session opens: what it saves is what the session uses.
    void networkDialogComesFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void networkDialogComesFirst()
    {
        QFETCH(bool, confirm);
        AppFixture fixture;
        // The OK row stores connection 1, so its session can open only if the switch to local made
        // in the dialog is used. The Cancel row stores connection 0 and has to open from the
        // stored values alone. Show Net Logon is left out of the file by the empty last argument,
        // so the default applies.
        const int port = closedLoopbackPort();
        // Stored: a server where nothing listens; the user switches to local.
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         StartupIni::taxStored()
                             + StartupIni::client(confirm ? 1 : 0, "127.0.0.1", port, port, "ann", QString()));
        bool startupBoxChecked = false;
        QString mainPort;
        ScriptedDialogs dialogs;
        dialogs.modal<TNetLogOn>([&](TNetLogOn &d) {
                   startupBoxChecked = d.CheckBox2->isChecked();
                   mainPort = d.Edit7->text();
                   if (!confirm)
                       return mrCancel;
                   // Only the connection type is changed; the button then closes the dialog, and
                   // the script returns mrNone instead of a result of its own.
                   d.ConTypeLocal->setChecked(true);
                   d.BitBtn1->click();
                   return mrNone;
               })
            .caption("Network Settings");
        ProgramEntry program;
        QVERIFY(startupBoxChecked);
        QCOMPARE(mainPort, QString::number(port));
        QVERIFY(!program.endRequested());
        QCOMPARE(CRMDataModule->CRMSession->sessionType(), engine::SessionType::Local);
        QVERIFY(CRMDataModule->CRMSession->isActive());
        const IniFile ini(SettingsFiles::tolvaIni());
        // Both rows end with 0, for different reasons: OK replaced the stored 1, while Cancel kept
        // the stored 0. The type of session follows this key, since Session Type still says Remote
        // after the switch to local.
        QCOMPARE(ini.readString("Client Settings", "Connection"), QStringLiteral("0"));
        // Only OK writes: Session Type is one of the keys written.
        QCOMPARE(ini.readString("Client Settings", "Session Type", "<none>"),
                 confirm ? QStringLiteral("Remote") : QStringLiteral("<none>"));
        // The box was left checked, so OK writes the default out as 1. After a cancel the key is
        // still absent.
        QCOMPARE(ini.readString("Client Settings", "Show Net Logon", "<none>"),
                 confirm ? QStringLiteral("1") : QStringLiteral("<none>"));
    }

    // The main session cannot be opened: the five-line box, the network
    // dialog as from the menu, and the program ends after its creation.
    void connectionFailure_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("network dialog cancelled") << false;
        QTest::newRow("network dialog saved") << true;
    }
    // Four dialogs are scripted in the order they appear: the start-up network dialog, the error
    // box, the network dialog again, and a closing message that depends on how the second one was
    // answered. Both network dialogs have the same type, so only this order tells their scripts
    // apart.
    void connectionFailure()
    {
        QFETCH(bool, confirm);
        AppFixture fixture;
        const int port = closedLoopbackPort();
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         StartupIni::taxStored() + StartupIni::client(1, "127.0.0.1", port, port, "ann", QString()));
        // Starts as true so that the false expected below can come only from the dialog.
        bool menuBoxChecked = true;
        QString menuHost;
        ScriptedDialogs dialogs;
        dialogs.modal<TNetLogOn>([](TNetLogOn &d) {
            // The dialog is cancelled after typing, yet the typed password still reaches the
            // session; it is just not saved.
            d.Edit3->setText("typed");
            return mrCancel;
        });
        dialogs.message(mtError, mrOk).text(failureBoxText).buttons(mbOK);
        dialogs.modal<TNetLogOn>([&](TNetLogOn &d) {
            // This box is checked when the dialog opens at start-up and unchecked here, so it
            // tells the two uses of the dialog apart.
            menuBoxChecked = d.CheckBox2->isChecked();
            menuHost = d.Edit1->text();
            if (!confirm)
                return mrCancel;
            d.BitBtn1->click();
            return mrNone;
        });
        if (confirm)
            dialogs.message(mtInformation, mrOk)
                .text("The revised network settings will take effect the next time you start Vantorell");
        else
            dialogs.message(mtWarning, mrOk).text("The network settings have not been changed");
        ProgramEntry program;
        // Saving does not rescue this run, because new settings count only from the next start;
        // both rows therefore end the program.
        QVERIFY(program.endRequested());
        QVERIFY(!menuBoxChecked);
        QCOMPARE(menuHost, QStringLiteral("127.0.0.1"));
        // The password typed in the cancelled start-up dialog was the one tried.
        QCOMPARE(CRMDataModule->CRMSession->remoteSettings().password, QStringLiteral("typed"));
        QVERIFY(!CRMDataModule->CRMSession->isActive());
        // The probe was skipped; the creation still finished.
        QCOMPARE(administrationItemsShown(), hidden);
        QVERIFY(BackgroundAlerts);
        // As a child of the main window, the alerts object is deleted together with it, also after
        // a failed connection.
        QCOMPARE(BackgroundAlerts->parent(), program.mainWindow());
        // OK from the menu turns the start-up dialog off.
        QCOMPARE(IniFile(SettingsFiles::tolvaIni()).readString("Client Settings", "Show Net Logon", "<none>"),
                 confirm ? QStringLiteral("0") : QStringLiteral("<none>"));
    }

    void localStartupBeforeLogOn()
    {
        AppFixture fixture;
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        // No dialogs are scripted, because the stored tax names and the local connection leave
        // nothing to ask.
        ProgramEntry program;
        TForm1 *w = program.mainWindow();
        QCOMPARE(Form1, w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Vantorell CRM"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vantorell"));
        QCOMPARE(TolvaVars::StartupDir, fixture.folders().startupDir());
        // Both help paths are built from the start-up folder, which the fixture has pointed at its
        // own folder.
        QCOMPARE(HelpRouter::helpFile(), fixture.folders().startupDir() + "/Vantorell.chm");
        QCOMPARE(HelpRouter::popupHelpFile(), fixture.folders().startupDir() + "/Vantorell.hlp");

        // Menus before log-on: File, Window and Help.
        QList<bool> menus;
        // The values follow the order of this list, so File is the first true and Window and Help
        // are the last two.
        for (QMenu *m : {w->File1, w->Activities1, w->Marketing1, w->Entities1, w->Communications1,
                         w->ToolsSettings1, w->Window1, w->Help1})
            menus << m->menuAction()->isVisible();
        QCOMPARE(menus, (QList<bool>{true, false, false, false, false, false, true, true}));
        QVERIFY(w->OpenCompany1->isVisible());
        QVERIFY(w->Exit1->isVisible());
        QVERIFY(!w->Logon1->isVisible());
        QVERIFY(!w->Logoff1->isVisible());
        // The main window has not been shown, so isVisible() would be false for any child widget.
        // isHidden() is true only if the bar itself was hidden.
        QVERIFY(w->JvOutlookBar1->isHidden());

        // A local administration session opens.
        QCOMPARE(administrationItemsShown(), shown);
        QCOMPARE(toolButtons(), allToolButtons);
        QVERIFY(!w->DBISAMSession2->isActive());

        QVERIFY(CRMDataModule->CRMSession->isActive());
        // Start-up leaves this session closed, which is why closingEndsTheProgram() opens it by
        // hand.
        QVERIFY(!CRMDataModule->QZSession->isActive());
        QCOMPARE(TolvaVars::CoreCurrency, QStringLiteral("EUR"));
        QVERIFY(!TolvaVars::ThemesDisabled);
        QCOMPARE(TolvaVars::GradientStartColor, StartupRules::standardHeaderStartColor());
        QCOMPARE(TolvaVars::GradientEndColor, StartupRules::standardHeaderEndColor());

        const QSize screen = w->screen()->geometry().size();
        // The expected size is worked out from the actual screen with the same rule, so the test
        // holds on any display. The rule itself is checked with fixed numbers in TestStartupRules.
        QCOMPARE(w->size(), StartupRules::mainWindowSize(screen, StartupRules::storedMainWindowSize()));

        QVERIFY(BackgroundAlerts);
        QVERIFY(BackgroundAlerts->isHidden());
        QVERIFY(!BackgroundAlerts->Timer1->isActive());
    }

    void classicThemeTurnsGradientsOff()
    {
        AppFixture fixture;
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        // Registry.ini takes the place of the Windows registry: the section is the key path and @
        // is the key's default value. Without this file the flag stays false, as
        // localStartupBeforeLogOn() checks.
        fixture.writeIni("Registry.ini", "[Software\\Microsoft\\Plus!\\Themes\\Current]\n@=Windows Classic\n");
        ProgramEntry program;
        QVERIFY(TolvaVars::ThemesDisabled);
    }

    void remoteStartupWithTypedPassword()
    {
        REQUIRE_TEST_SERVER();
        AppFixture fixture;
        // The two ports are those of the main and the administration session, here the same
        // server. The empty last argument leaves the start-up dialog on, and that dialog is the
        // only source of the password.
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         StartupIni::taxStored()
                             + StartupIni::client(1, TestServer::host(), TestServer::port(), TestServer::port(),
                                                  TestServer::user(), QString()));
        ScriptedDialogs dialogs;
        dialogs.modal<TNetLogOn>([](TNetLogOn &d) {
            d.Edit3->setText("s3cret");
            d.BitBtn1->click();
            return mrNone;
        });
        ProgramEntry program;
        QVERIFY(!program.endRequested());
        const engine::Session &main = *CRMDataModule->CRMSession;
        QVERIFY(main.isActive());
        QCOMPARE(main.sessionType(), engine::SessionType::Remote);
        QCOMPARE(main.remoteSettings().port, TestServer::port());
        QCOMPARE(main.remoteSettings().password, QStringLiteral("s3cret"));
        // Not remembered, so only the dialog can have supplied it.
        QCOMPARE(IniFile(SettingsFiles::tolvaIni()).readString("Client Settings", "Remote Password", "<none>"),
                 QString());
        // The test user administers the server.
        QCOMPARE(administrationItemsShown(), shown);
        QCOMPARE(toolButtons(), allToolButtons);
    }

    // The test server asks members of vantorell_password_login for their
    // password (scripts/pg-start.sh): the session opens only with the password
    // typed at start-up, whatever the settings file holds.
    void remoteStartupChecksTheTypedPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("opens");
        // The two rows swap the typed and the stored password, so a session that used the stored
        // one would fail both.
        QTest::newRow("right password typed") << "s3cret" << "wrong" << true;
        QTest::newRow("wrong password typed") << "wrong" << "s3cret" << false;
    }
    void remoteStartupChecksTheTypedPassword()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, opens);
        REQUIRE_TEST_SERVER();
        // Declared before the program and so destroyed after it, when the sessions that log on
        // with this role are gone.
        ScratchLoginRole role;
        {
            auto server = TestServer::superuser();
            // A role name cannot be passed as a bound parameter in these statements, so it is
            // quoted as an identifier and put into the text. The membership granted next is what
            // makes the server ask this role for its password.
            server->exec(QStringLiteral("ALTER ROLE %1 PASSWORD 's3cret'").arg(engine::quoteIdentifier(role.name)));
            server->exec(QStringLiteral("GRANT vantorell_password_login TO %1").arg(engine::quoteIdentifier(role.name)));
        }
        // A trial log-on with a wrong password, made directly and without the program. If the
        // server let it in, refusal would stay 0 and the test would stop here, since the rows
        // below mean nothing on a server that does not check passwords.
        engine::RemoteSettings wrong;
        wrong.host = TestServer::host();
        wrong.port = TestServer::port();
        wrong.user = role.name;
        wrong.password = QStringLiteral("not it");
        int refusal = 0;
        try {
            engine::PgConnection::open(wrong, QStringLiteral("postgres"));
        } catch (const EDBISAMEngineError &e) {
            refusal = e.ErrorCode;
        }
        QVERIFY2(refusal == engine::ConnectionFailed,
                 "the test server does not ask for passwords: start it with scripts/pg-start.sh");

        AppFixture fixture;
        // The password line is appended to the text from client() and belongs to whichever section
        // is open at that point. It must therefore stay behind the client settings, and the tax
        // section must come first.
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         StartupIni::taxStored()
                             + StartupIni::client(1, TestServer::host(), TestServer::port(), TestServer::port(),
                                                  role.name, QString())
                             + QStringLiteral("Remote Password=%1\n").arg(stored));
        ScriptedDialogs dialogs;
        dialogs.modal<TNetLogOn>([&](TNetLogOn &d) {
            d.Edit3->setText(typed);
            d.BitBtn1->click();
            return mrNone;
        });
        // Only the refused log-on brings up further dialogs, in the same order as in
        // connectionFailure().
        if (!opens) {
            dialogs.message(mtError, mrOk).text(failureBoxText).buttons(mbOK);
            dialogs.modal<TNetLogOn>([](TNetLogOn &) { return mrCancel; });
            dialogs.message(mtWarning, mrOk).text("The network settings have not been changed");
        }
        ProgramEntry program;
        QCOMPARE(program.endRequested(), !opens);
        QCOMPARE(CRMDataModule->CRMSession->isActive(), opens);
        // Holds for both rows: the typed password replaces the stored one in the session even when
        // the server then refuses it.
        QCOMPARE(CRMDataModule->CRMSession->remoteSettings().password, typed);
        if (opens) {
            // The administration probe logged on with the typed password too
            // (no box), and found a user who may not administer.
            QCOMPARE(toolButtons(),
                     (QStringList{"Network Settings", "Accounts Link", "Import Data", "Invoice Settings"}));
            QCOMPARE(administrationItemsShown(), hidden);
        }
    }

    void administrationRefused()
    {
        REQUIRE_TEST_SERVER();
        AppFixture fixture;
        ScratchLoginRole role;
        // The last argument "0" turns the start-up dialog off, so nothing is scripted. The role
        // has not been given the password membership here, so it can log on without one.
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         StartupIni::taxStored()
                             + StartupIni::client(1, TestServer::host(), TestServer::port(), TestServer::port(),
                                                  role.name, "0"));
        ProgramEntry program;
        QVERIFY(!program.endRequested());
        // The main session does not depend on administration rights: the program runs normally and
        // merely lacks the administrator's buttons and menu items.
        QVERIFY(CRMDataModule->CRMSession->isActive());
        QCOMPARE(toolButtons(),
                 (QStringList{"Network Settings", "Accounts Link", "Import Data", "Invoice Settings"}));
        QCOMPARE(administrationItemsShown(), hidden);
    }

    // A probe that cannot log on (nothing answers on the administration
    // port) finds no administrator, without a box; the cause is logged.
    void probeThatCannotLogOnFindsNoAdministrator()
    {
        REQUIRE_TEST_SERVER();
        AppFixture fixture;
        // The main port is live and the administration port is closed, so the main session opens
        // and only the probe fails.
        fixture.writeIni(SettingsFiles::tolvaIni(),
                         StartupIni::taxStored()
                             + StartupIni::client(1, TestServer::host(), TestServer::port(), closedLoopbackPort(),
                                                  TestServer::user(), "0"));
        ScriptedDialogs dialogs;
        // Must be set before the program starts. Qt also fails the test if the announced warning
        // does not arrive, so this line checks the logging too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Logging on for administration failed: .*Cannot connect"));
        ProgramEntry program;
        QVERIFY(!program.endRequested());
        QCOMPARE(toolButtons(),
                 (QStringList{"Network Settings", "Accounts Link", "Import Data", "Invoice Settings"}));
        QCOMPARE(administrationItemsShown(), hidden);
        QVERIFY(BackgroundAlerts);
    }

    void closingEndsTheProgram()
    {
        AppFixture fixture;
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        ProgramEntry program;
        TForm1 *w = program.mainWindow();
        // Opened here because start-up does not do it; otherwise the check that closing also
        // closes this session would prove nothing.
        CRMDataModule->QZSession->open();
        QSignalSpy ended(w, &TForm1::endRequested);
        // A top-level window counts as hidden until it is first shown, so it is shown here to make
        // the later isHidden() a result of closing.
        program.showMainWindow();
        w->Exit1->trigger();
        QCOMPARE(ended.count(), 1);
        QVERIFY(w->applicationEndRequested());
        QVERIFY(w->isHidden());
        QVERIFY(!CRMDataModule->CRMSession->isActive());
        QVERIFY(!CRMDataModule->QZSession->isActive());
        // Closing writes no settings.
        QVERIFY(!IniFile(SettingsFiles::tolvaIni()).valueExists("Client Settings", "Session Type"));
    }
};

VANTORELL_TEST(TestStartup)
#include "tst_Startup.moc"
