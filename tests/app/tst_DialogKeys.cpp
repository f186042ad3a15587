// The company and log-on dialogs with the keyboard: Return creates a
// company and opens the chosen one (in the list too); the password shows
// as "*".
#include "app/CRMDesktop.h"
#include "app/ProgramEntry.h"
#include "core/CreateComp.h"
#include "core/OpenComp.h"
#include "core/PasswordDlg.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StartupIni.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The program on a local connection, before any company is open.
struct LocalProgram {
    LocalProgram()
    {
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        entry = std::make_unique<ProgramEntry>();
    }
    ~LocalProgram() { entry.reset(); }
    AppFixture fixture;
    std::unique_ptr<ProgramEntry> entry;
};

// File > Create Company with the keyboard: the name, Return, then Escape.
void createWithKeys(const QString &name)
{
    ScriptedDialogs dialogs;
    dialogs.modal<TCreateComp>([&](TCreateComp &d) {
               d.CompanyEdit->setFocus();
               QTest::keyClicks(d.CompanyEdit, name);
               QTest::keyClick(d.CompanyEdit, Qt::Key_Return);
               d.SpeedButton2->click();
               return mrNone;
           })
        .caption(QStringLiteral("Create New Company"));
    dialogs.message(mtConfirmation, mrOk).text(QStringLiteral("Database has been created"));
    Form1->CreateCompany1Click(Form1->CreateCompany1);
}

}

class TestDialogKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Return in the company box creates the company; Return in the company
    // list opens the chosen one.
    void returnCreatesAndOpens()
    {
        LocalProgram program;
        createWithKeys(QStringLiteral("First Co"));
        QCOMPARE(TolvaVars::CompanyName, QStringLiteral("First Co"));
        createWithKeys(QStringLiteral("Second Co"));
        QCOMPARE(TolvaVars::CompanyName, QStringLiteral("Second Co"));

        ScriptedDialogs dialogs;
        dialogs.modal<TOpenComp>([](TOpenComp &d) {
            d.StringGrid1->setFocus();
            d.selectRow(1);
            QTest::keyClick(d.StringGrid1, Qt::Key_Return);
            return mrNone;
        });
        dialogs.modal(ModalResult(mrCancel));   // log-on
        Form1->OpenCompany1Click(Form1->OpenCompany1);
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(TolvaVars::CompanyName, QStringLiteral("First Co"));
    }

    // The company list has the focus when the dialog opens; Tab leaves it
    // for Open (the default button), then goes along the bar and back to
    // the list; the arrows move in the list.
    void openCompanyTabOrder()
    {
        LocalProgram program;
        TOpenComp d(nullptr);
        d.setCell(1, QStringLiteral("First Co"));
        d.setCell(2, QStringLiteral("Second Co"));
        d.show();
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.StringGrid1));
        d.selectRow(1);
        QTest::keyClick(d.StringGrid1, Qt::Key_Down);
        QCOMPARE(d.StringGrid1->currentRow(), 2);
        const QList<QWidget *> order{d.OpenButton, d.CancelButton, d.SpeedButton7, d.SpeedButton1, d.StringGrid1};
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QCOMPARE(d.StringGrid1->currentRow(), 2);
    }

    // Each character of the password shows as "*".
    void passwordShowsStars()
    {
        LocalProgram program;
        TPasswordDlg dialog(nullptr);
        dialog.show();
        QTest::keyClicks(dialog.Password, QStringLiteral("secret"));
        QCOMPARE(dialog.Password->text(), QStringLiteral("SECRET"));
        QCOMPARE(dialog.Password->displayText(), QStringLiteral("******"));
    }
};

VANTORELL_TEST(TestDialogKeys)
#include "tst_DialogKeys.moc"
