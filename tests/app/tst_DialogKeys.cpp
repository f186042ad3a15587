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
#include <QListWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QSet>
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
    // for Open (the default button), then Create and the rest of the bar
    // and back to the list; the arrows move in the list.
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
        const QList<QWidget *> order{d.OpenButton, d.SpeedButton1, d.CancelButton, d.SpeedButton7, d.StringGrid1};
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QCOMPARE(d.StringGrid1->currentRow(), 2);
    }

    // A second Return after a create closes the dialog (and opens the new
    // company) instead of making the company again; a name the list holds
    // already, in any case, is refused with a message.
    void createTwiceIsRefused()
    {
        LocalProgram program;
        createWithKeys(QStringLiteral("First Co"));
        ScriptedDialogs dialogs;
        dialogs.modal<TCreateComp>([&](TCreateComp &d) {
            d.CompanyEdit->setFocus();
            QTest::keyClicks(d.CompanyEdit, QStringLiteral("first co"));
            QTest::keyClick(d.CompanyEdit, Qt::Key_Return);
            if (d.ListBox1->count() != 1 || !d.isVisible())
                return mrAbort;
            d.CompanyEdit->selectAll();
            QTest::keyClicks(d.CompanyEdit, QStringLiteral("Second Co"));
            QTest::keyClick(d.CompanyEdit, Qt::Key_Return);
            QTest::keyClick(d.CompanyEdit, Qt::Key_Return);
            return mrNone;
        });
        dialogs.message(mtWarning, mrOk).textContains(QStringLiteral("\"first co\" already exists"));
        dialogs.message(mtConfirmation, mrOk).text(QStringLiteral("Database has been created"));
        Form1->CreateCompany1Click(Form1->CreateCompany1);
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(TolvaVars::CompanyName, QStringLiteral("Second Co"));
        TCreateComp again(*Form1->DBISAMDatabase1, Form1->DBISAMSession2.get());
        QCOMPARE(again.ListBox1->count(), 2);
    }

    // The buttons of both company dialogs answer to Alt letters of their
    // own; in Create New Company Tab goes from the boxes to Create and the
    // other buttons, the list last. Alt+C creates.
    void companyDialogsByKeys()
    {
        LocalProgram program;
        TOpenComp open(nullptr);
        TCreateComp d(*Form1->DBISAMDatabase1, Form1->DBISAMSession2.get());
        for (const QList<QPushButton *> &buttons :
             {QList<QPushButton *>{open.SpeedButton1, open.OpenButton, open.CancelButton, open.SpeedButton7},
              QList<QPushButton *>{d.SpeedButton1, d.SpeedButton2, d.SpeedButton3, d.HelpBtn}}) {
            QSet<QString> letters;
            for (QPushButton *b : buttons) {
                const QKeySequence key = QKeySequence::mnemonic(b->text());
                QVERIFY2(!key.isEmpty(), qPrintable(b->text()));
                letters << key.toString();
            }
            QCOMPARE(letters.size(), buttons.size());
        }
        d.show();
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.CompanyEdit));
        QTest::keyClicks(d.CompanyEdit, QStringLiteral("Keys Co"));
        QList<QWidget *> road;
        for (int i = 0; i < 14; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            road << QApplication::focusWidget();
        }
        const QList<QWidget *> expected{d.Edit1,        d.Edit2,        d.Edit3,        d.Edit5,   d.Edit6,
                                        d.Edit7,        d.Edit4,        d.CheckBox1,    d.SpeedButton1,
                                        d.SpeedButton2, d.SpeedButton3, d.HelpBtn,      d.ListBox1, d.CompanyEdit};
        QCOMPARE(road, expected);
        ScriptedDialogs dialogs;
        dialogs.message(mtConfirmation, mrOk).text(QStringLiteral("Database has been created"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(d.ListBox1->count(), 1);
        QVERIFY(d.SpeedButton2->isDefault());
        QVERIFY(!d.SpeedButton1->isDefault());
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
