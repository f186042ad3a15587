/*
 * Drives a data import from the outlook bar of a logged-on program through to the stored row. The
 * answers for the import window, the wizard and the closing message are set up first, because they
 * are needed while the click that starts the command is still running. The checks afterwards cover
 * the window's lifetime, the destination, the row and the currency rate.
 */
#include "admin/ImportMain.h"
#include "core/SettingsFiles.h"
#include "engine/Table.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/ImportWizard.h"
#include "widgets/OutlookBar.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>

class TestDataImportCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tools > Data Import shows the import window on the open company; a
    // contacts file imported there belongs to the logged-on user.
    void dataImportWorksOnTheOpenCompany()
    {
        LogonProgram program;
        program.logOn(QStringLiteral("KOBLIN"));
        // Written after log-on, and the rate is noted before the import starts. If the import put
        // this 0.5 into the shared rate, the last comparison would fail for a program running at
        // another rate.
        program.fixture.writeIni(SettingsFiles::borvaneIni(), QStringLiteral("[Currency]\r\nConv=0.5\r\n"));
        const double programRate = TolvaVars::CurrencyRate;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("contacts.csv"));
        {
            // Leaving this block destroys the QFile, which flushes and closes it, so the text is
            // in the file before the import reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("First Name,Last Name\r\n,,Ann,Imported\r\n");
        }
        // Turns null when the form is destroyed, which shows the window was not kept. It would
        // also be null had the window never appeared; the destination comparison catches that.
        QPointer<TImportForm> shown;
        QString destination;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TImportForm>([&](TImportForm &form) {
                shown = &form;
                QTest::mouseClick(form.Button4, Qt::LeftButton);
                QTest::mouseClick(form.KindItems[5], Qt::LeftButton);
                destination = form.Edit1->text();
                QTest::mouseClick(form.Button1, Qt::LeftButton);
                return mrCancel;
            });
            dialogs.modal<ImportWizard>([&](ImportWizard &w) {
                w.setFileName(path);
                QTest::mouseClick(w.ImportButton, Qt::LeftButton);
                return ModalResult(mrNone);
            });
            dialogs.message(mtInformation, mrOk)
                .text(QStringLiteral("The import has finished.\r\n") + LogonProgram::Stub + QStringLiteral("CO received 1 row."));
            program.window().JvOutlookBar1->FindButton(QStringLiteral("Pages5Buttons2"))->Click();
        }
        QVERIFY(shown.isNull());
        QCOMPARE(destination, program.folder + QStringLiteral("/") + LogonProgram::Stub + QStringLiteral("CO.DAT"));
        engine::Table contacts(program.db(), LogonProgram::Stub + QStringLiteral("CO"));
        contacts.open();
        QVERIFY(contacts.locate(QStringLiteral("LastName"), QStringLiteral("Imported")));
        QCOMPARE(contacts.fieldByName(QStringLiteral("FirstName")).asString(), QStringLiteral("Ann"));
        QCOMPARE(contacts.fieldByName(QStringLiteral("ResourceID")).asInteger(), TolvaVars::UserResourceID);
        QCOMPARE(TolvaVars::CurrencyRate, programRate);
    }
};

VANTORELL_TEST(TestDataImportCommand)
#include "tst_DataImportCommand.moc"
