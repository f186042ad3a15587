/*
 * Runs the backup dialog as a user would, with real clicks on a shown window, while
 * ScriptedDialogs answers the message boxes it raises. The company folder reaches the dialog
 * through the TolvaVars globals, so they are set before a TBackup is created. A click on BitBtn1
 * runs the whole backup before it returns, which lets the tests check labels, buttons and archive
 * straight afterwards. To act in the middle of a run, two tests wrap the OnProgress callback of
 * BackupFile1. Archives are read back with walk() and compared with the bytes that went in.
 */
#include "admin/BackupFile.h"
#include "admin/BackupPrompts.h"
#include "admin/BkupData.h"
#include "core/TolvaVars.h"
#include "tests/admin/BackupFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace BackupFixture;

// The backup dialog: the company folder's files, the options, the floppy
// volumes and the cancel question.
class TestBackup : public QObject
{
    Q_OBJECT

    struct CompanyFolder {
        // Deleted with the struct, so the object is declared before the dialog and outlives it.
        QTemporaryDir dir;
        CompanyFolder(const QList<std::pair<QString, QByteArray>> &files)
        {
            for (const auto &[name, bytes] : files)
                write(dir.filePath(name), bytes);
            // These globals are not restored by a destructor; after the test they still hold the
            // path of a deleted folder, so a test that needs a folder must set its own.
            TolvaVars::CompanyDatabase = dir.path();
            TolvaVars::CompanyName = QStringLiteral("Acme Ltd.");
        }
    };

private Q_SLOTS:
    // Full run from listing to archive: two visible files and one hidden one, given out of order
    // to show that the list is sorted without regard to creation order.
    void backsUpTheCompanyFolder()
    {
        const TempFolders folders;
        CompanyFolder company({{QStringLiteral("b.dat"), text(70000)},
                               {QStringLiteral("A.ini"), "[x]\r\n"},
                               {QStringLiteral(".hidden"), "not listed"}});
        QTemporaryDir out;
        TBackup dlg;
        dlg.Destination->setText(out.path() + QStringLiteral("/Acme_Ltd.BCK"));
        // Only the file name is lowered. The folder part keeps its case, as it must where paths
        // are case-sensitive.
        QCOMPARE(dlg.Destination->text(), out.path() + QStringLiteral("/acme_ltd.bck"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.FilesToBackup->toPlainText(),
                 company.dir.filePath(QStringLiteral("A.ini")) + u'\n' + company.dir.filePath(QStringLiteral("b.dat")));
        QCOMPARE(dlg.Label2->text(), QStringLiteral("2 Saved"));
        QCOMPARE(dlg.Status->text(), QStringLiteral("Ready to backup data files for Acme Ltd."));
        QCOMPARE(dlg.Filecount->text(), QStringLiteral("0 File(s)"));
        QCOMPARE(dlg.Chart1->title(), QStringLiteral("Compression %"));
        // Before a backup nothing is saved, so the original slice takes the full 100.
        QCOMPARE(std::pair(dlg.Chart1->originalSlice(), dlg.Chart1->savedSlice()), std::pair(100, 0));

        dlg.RadioGroup1->setItemIndex(3);   // Maximum
        QString shown;
        {
            // The answers must be in place before the click, because the box opens and closes
            // inside mouseClick. The text is copied out since the script ends with this block.
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).textContains(QStringLiteral("Backup successful. Compression rate = "));
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            QCOMPARE(dialogs.shown().size(), 1);
            shown = dialogs.shown().at(0).text;
        }
        const int rate = dlg.BackupFile1->CompressionRate();
        QVERIFY(rate > 50);
        QCOMPARE(shown, QStringLiteral("Backup successful. Compression rate = %1 %").arg(rate));
        QCOMPARE(dlg.Status->text(), shown);
        // The slices always add up to 100: a rate of 80 would give 20 for the original and 80
        // saved.
        QCOMPARE(std::pair(dlg.Chart1->originalSlice(), dlg.Chart1->savedSlice()), std::pair(100 - rate, rate));
        QCOMPARE(dlg.Filecount->text(), QStringLiteral("2 Files"));
        QCOMPARE(dlg.ProgressBar1->value(), 100);
        QVERIFY(dlg.SpeedButton1->isEnabled() && !dlg.CancelBtn->isEnabled());

        const Walk w = walk(read(out.path() + QStringLiteral("/acme_ltd.bck")));
        QVERIFY(w.ok);
        QCOMPARE(QString::fromUtf8(w.title),
                 QStringLiteral("Acme Ltd. ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
        // Three entries for two files: the list itself comes first, then the files in listed order
        // under their full paths.
        QCOMPARE(w.entries.size(), size_t(3));
        QCOMPARE(w.entries[0].name, QByteArray("FILE:LIST"));
        QCOMPARE(w.entries[1].name, company.dir.filePath(QStringLiteral("A.ini")).toUtf8());
        QCOMPARE(w.entries[2].data(), text(70000));
    }

    // A listed file that is gone by the time it is archived: the rest is
    // archived, and the user is told which file is not in the archive.
    void vanishedFileIsNamed_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("gone before Backup is clicked") << false;
        QTest::newRow("gone while the backup runs") << true;
    }
    void vanishedFileIsNamed()
    {
        QFETCH(bool, whileRunning);
        const TempFolders folders;
        CompanyFolder company({{QStringLiteral("a.dat"), text(3000)}, {QStringLiteral("b.dat"), text(4000)}});
        QTemporaryDir out;
        TBackup dlg;
        dlg.Destination->setText(out.path() + QStringLiteral("/acme.bck"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QString gone = company.dir.filePath(QStringLiteral("b.dat"));
        if (whileRunning) {
            // Assigning OnProgress replaces the dialog's own handler, so it is kept and called on,
            // or the dialog would no longer see progress.
            const auto shows = dlg.BackupFile1->OnProgress;
            dlg.BackupFile1->OnProgress = [&, shows](TBackupFile *b, const QString &name, int percent, bool &go) {
                if (name.isEmpty() && percent == 0)
                    QFile::remove(gone);   // after the files were listed, before their turn
                shows(b, name, percent, go);
            };
        } else {
            // The window is already shown, so b.dat is in the list although the file is gone.
            QVERIFY(QFile::remove(gone));
        }
        QString shown;
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).textContains(QStringLiteral("Backup successful. Compression rate = "));
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            QCOMPARE(dialogs.shown().size(), 1);
            shown = dialogs.shown().at(0).text;
        }
        const QString success = QStringLiteral("Backup successful. Compression rate = %1 %").arg(dlg.BackupFile1->CompressionRate());
        const QString note = QStringLiteral("1 listed file(s) no longer existed and are not in the archive");
        // The box names the missing path on a line of its own; the status line below joins the
        // same note with a semicolon and leaves the path out.
        QCOMPARE(shown, success + u'\r' + note + QStringLiteral(":\r") + gone);
        QCOMPARE(dlg.Status->text(), success + QStringLiteral("; ") + note);
        const Walk w = walk(read(out.path() + QStringLiteral("/acme.bck")));
        QVERIFY(w.ok);
        // A file lost during the run is still counted, giving 2, while one lost before the click
        // gives 1. In both cases a.dat is the last entry stored.
        QCOMPARE(w.count, whileRunning ? 2 : 1);
        QCOMPARE(w.entries.back().name, company.dir.filePath(QStringLiteral("a.dat")).toUtf8());
    }

    // Drive A: is the floppy: asked first, then split into disks of 1400000
    // bytes with the dialog's own prompt for each.
    void floppyVolumes()
    {
        const TempFolders folders;
        QTemporaryDir floppy;
        qputenv("VANTORELL_FLOPPY_DIR", floppy.path().toLocal8Bit());
        // A failed check returns early from the test, so the variable is cleared by a guard rather
        // than by a last statement.
        const auto unset = qScopeGuard([] { qunsetenv("VANTORELL_FLOPPY_DIR"); });
        // The data has to stay above 1400000 bytes after compression, or no second disk would be
        // requested.
        CompanyFolder company({{QStringLiteral("big.dat"), noise(1500000)}});
        TBackup dlg;
        // The dialog's default destination already points to drive A, so only the file name is
        // appended.
        dlg.Destination->setText(dlg.Destination->text() + QStringLiteral("acme_ltd.bck"));
        dlg.show();
        {
            // Cancel at the first prompt must leave no archive and put the buttons back to idle,
            // so that the next click can start afresh.
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrCancel).text(QStringLiteral("Drive A indicates a floppy drive - please insert a new empty disk"));
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        }
        QVERIFY(!QFile::exists(floppy.filePath(QStringLiteral("acme_ltd.bck"))));
        QVERIFY(dlg.SpeedButton1->isEnabled() && !dlg.CancelBtn->isEnabled());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk).text(QStringLiteral("Drive A indicates a floppy drive - please insert a new empty disk"));
            dialogs.message(mtInformation, mrOk).text(QStringLiteral("Please insert disk 2 and click OK to continue"));
            dialogs.message(mtCustom, mrOk).textContains(QStringLiteral("Backup successful."));
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        }
        QVERIFY(QFileInfo(floppy.filePath(QStringLiteral("acme_ltd.bck"))).size() <= 1400000);
        // The first disk keeps the .bck name and the second takes its number as extension.
        QVERIFY(QFile::exists(floppy.filePath(QStringLiteral("acme_ltd.002"))));
        // volumes() supplies the disks' bytes for one walk, proving that a file split between
        // disks comes back whole.
        QCOMPARE(walk(volumes(floppy.filePath(QStringLiteral("acme_ltd.bck")))).entries.back().data(), noise(1500000));
    }

    // Cancel asks first: No goes on, Yes stops without the component's box.
    void cancelAsksFirst()
    {
        const TempFolders folders;
        QTemporaryDir out;
        CompanyFolder company({{QStringLiteral("big.dat"), noise(400000)}});
        TBackup dlg;
        dlg.Destination->setText(out.filePath(QStringLiteral("x.bck")));
        dlg.show();
        int clicks = 0;
        const auto dialogProgress = dlg.BackupFile1->OnProgress;
        dlg.BackupFile1->OnProgress = [&](TBackupFile *s, const QString &f, int p, bool &c) {
            dialogProgress(s, f, p, c);
            // A non-empty name means a file is being archived. Two clicks match the two scripted
            // answers: No lets the run reach another progress call, where the second click gets
            // Yes.
            if (!f.isEmpty() && clicks < 2) {
                ++clicks;
                // A failure here leaves only the lambda, not the test, but is still recorded.
                QVERIFY(dlg.CancelBtn->isEnabled() && !dlg.SpeedButton1->isEnabled());
                QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
            }
        };
        ScriptedDialogs dialogs;
        dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Do you want to abort the operation"));
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Do you want to abort the operation"));
        dialogs.message(mtCustom, mrOk).text(QStringLiteral("Backup failed or aborted"));
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(dlg.Status->text(), QStringLiteral("Backup failed or aborted"));
        // Whatever an aborted run leaves on disk must not read as a complete archive.
        QVERIFY(!walk(read(out.filePath(QStringLiteral("x.bck")))).ok);
        QVERIFY(dlg.SpeedButton1->isEnabled() && !dlg.CancelBtn->isEnabled());
    }

    // The folder is read when the dialog is shown, so the error answer is scripted before show(),
    // and Backup stays disabled afterwards.
    void unreadableFolder()
    {
        const TempFolders folders;
        TolvaVars::CompanyDatabase = QStringLiteral("/nonexistent/company");
        TBackup dlg;
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk).textContains(QStringLiteral("** Error: Cannot select files for backup. **"));
        dlg.show();
        QVERIFY(!dlg.BitBtn1->isEnabled());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output is included below, after the class is
// complete.
VANTORELL_TEST(TestBackup)
#include "tst_BkupData.moc"
