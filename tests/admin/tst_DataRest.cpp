/*
 * Works the restore dialog as a user would, with mouse clicks and typed text, on archives made in
 * temporary folders. A test writes a file, packs it with archiveOf, points the dialog at the
 * folder, picks the archive with select and presses the restore button. The message boxes a click
 * will raise are queued in a ScriptedDialogs before that click, with their kind, answer and text,
 * in the order they come. The outcome is then read from the dialog's fields and from the files on
 * disk.
 */
#include "admin/ArchiveFormat.h"
#include "admin/BackupFile.h"
#include "admin/BackupPrompts.h"
#include "admin/DataRest.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "tests/admin/BackupFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace BackupFixture;

// The restore dialog: an archive's information, restoring by mode and path,
// and what it shows for damaged archives and open companies.
class TestRestoreDlg : public QObject
{
    Q_OBJECT

    static void select(TRestoreDlg &dlg, const QString &name)
    {
        // Clicks the middle of the item's rectangle, so the dialog must be on screen and list the
        // name exactly once. A failed check returns from this helper alone: the calling test runs
        // on with the failure recorded.
        const QList<QListWidgetItem *> items = dlg.FileListBox1->findItems(name, Qt::MatchExactly);
        QVERIFY2(items.size() == 1, qPrintable(name));
        const QRect r = dlg.FileListBox1->visualItemRect(items.at(0));
        QTest::mouseClick(dlg.FileListBox1->viewport(), Qt::LeftButton, {}, r.center());
    }

    static QString archiveOf(const QStringList &files, const QString &archive, bool details, const QString &title)
    {
        // A new TBackupFile for each archive keeps one archive's title and details setting from
        // reaching the next. The result is an empty string when the backup fails.
        TBackupFile b;
        b.setSaveFileID(details);
        b.setBackupTitle(title);
        return b.Backup(files, archive) ? archive : QString();
    }

private Q_SLOTS:
    void archiveInformation()
    {
        const TempFolders folders;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data/ledger.dat"));
        // Even seconds, because DOS times count in steps of two seconds: 8 can be stored exactly,
        // 7 could not.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 8));
        QVERIFY(write(file, text(5000), when));
        QVERIFY(!archiveOf({file}, dir.filePath(QStringLiteral("full.bck")), true, QStringLiteral("Acme 4/3/26")).isEmpty());
        QVERIFY(!archiveOf({file}, dir.filePath(QStringLiteral("plain.bck")), false, QStringLiteral("Acme")).isEmpty());
        // The upper-case extension checks that the file list takes archives in either case.
        QVERIFY(!archiveOf({file}, dir.filePath(QStringLiteral("bare.BCK")), false, QString()).isEmpty());
        // Reads as a title length of 2, the title "ab" and one stray byte. The size 7 is passed
        // because the zero bytes would otherwise end the text early.
        QVERIFY(write(dir.filePath(QStringLiteral("junk.bck")), QByteArray("\x02\0\0\0ab\x01", 7)));
        QVERIFY(write(dir.filePath(QStringLiteral("other.txt")), "x"));

        TRestoreDlg dlg;
        QVERIFY(!dlg.RestoreBitBtn->isEnabled());
        // The path controls belong to the other-path choice and stay off until rbOtherPath is
        // clicked.
        QVERIFY(!dlg.EdPath->isEnabled() && !dlg.RestorePathButton->isEnabled() && !dlg.CbFullPath->isEnabled());
        dlg.show();
        dlg.setDirectory(dir.path());
        QStringList listed;
        for (int i = 0; i < dlg.FileListBox1->count(); ++i)
            listed << dlg.FileListBox1->item(i)->text();
        QCOMPARE(listed, (QStringList{"bare.BCK", "full.bck", "junk.bck", "plain.bck"}));
        QVERIFY(dlg.DirectoryListBox1->findItems(QStringLiteral("data"), Qt::MatchExactly).size() == 1);

        select(dlg, QStringLiteral("full.bck"));
        QCOMPARE(dlg.ArchiveTitleEdit->text(), QStringLiteral("Acme 4/3/26"));
        const qint32 total = dlg.Backupfile1->TotalSize();
        // The total adds to the content the name, the digits of the date and of the size, and 4
        // bytes between and after them. With a name of 30 bytes and a date of 10 digits it is 5000
        // + 30 + 1 + 10 + 1 + 4 + 2 = 5048, where 4 is the length of "5000"; 5048 / 1024 = 4.93 is
        // shown as 5 KB.
        QCOMPARE(total, qint32(5000 + file.toUtf8().size() + 1 + QByteArray::number(ArchiveFormat::dosDateTime(when)).size() + 1 + 4 + 2));
        QCOMPARE(dlg.ArchiveContentEdit->text(), QStringLiteral("1 files, %1 KB total").arg(qint64(std::nearbyint(total / 1024.0))));
        QCOMPARE(dlg.MeFiles->toPlainText(),
                 file + QStringLiteral(" from ") + QLocale().toString(QDate(2026, 3, 4), QLocale::ShortFormat)
                     + QStringLiteral(", 5000 bytes"));
        QVERIFY(dlg.RestoreBitBtn->isEnabled());

        // A title without file details brings up this sentence; the bare archive below, with
        // neither, leaves the box empty.
        select(dlg, QStringLiteral("plain.bck"));
        QCOMPARE(dlg.MeFiles->toPlainText(), QStringLiteral("No extended file information in this archive"));

        select(dlg, QStringLiteral("bare.BCK"));
        QVERIFY(dlg.ArchiveTitleEdit->text().isEmpty() && dlg.ArchiveContentEdit->text().isEmpty()
                && dlg.MeFiles->toPlainText().isEmpty());
        {
            // Picking an archive already reads it, so the box comes with this click and not with
            // the restore.
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("Invalid archive type"));
            select(dlg, QStringLiteral("junk.bck"));
        }
        QCOMPARE(dlg.ArchiveTitleEdit->text(), QStringLiteral("ab"));   // what could be read

        // Another folder clears the selection.
        dlg.setDirectory(dir.filePath(QStringLiteral("data")));
        QVERIFY(!dlg.RestoreBitBtn->isEnabled());
    }

    void restoreToAnotherPath()
    {
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QString file = dir.filePath(QStringLiteral("data/sub/ledger.dat"));
        QVERIFY(write(file, text(40000)));
        QVERIFY(!archiveOf({file}, dir.filePath(QStringLiteral("a.bck")), true, QStringLiteral("Acme")).isEmpty());
        TRestoreDlg dlg;
        dlg.show();
        dlg.setDirectory(dir.path());
        select(dlg, QStringLiteral("a.bck"));
        QTest::mouseClick(dlg.rbOtherPath, Qt::LeftButton);
        QVERIFY(dlg.EdPath->isEnabled() && dlg.RestorePathButton->isEnabled() && dlg.CbFullPath->isEnabled());
        dlg.EdPath->clear();
        // Blanks alone must count as no path at all.
        QTest::keyClicks(dlg.EdPath, QStringLiteral("   "));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("Please enter a target path"));
            QTest::mouseClick(dlg.RestoreBitBtn, Qt::LeftButton);
        }
        // The refused attempt has to leave these buttons as a finished restore does, ready for
        // another try.
        QVERIFY(dlg.SpeedButton1->isEnabled() && !dlg.CancelBtn->isEnabled());

        dlg.EdPath->setText(target.path());
        // With the full path kept, the stored path goes below the target: target /t and file
        // /d/data/sub/ledger.dat give /t/d/data/sub/ledger.dat.
        dlg.CbFullPath->setChecked(true);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("Restore successfully finished, 1 files of 1 restored"));
            QTest::mouseClick(dlg.RestoreBitBtn, Qt::LeftButton);
        }
        QCOMPARE(read(target.path() + file), text(40000));
        QCOMPARE(dlg.FileInProgress->text(), QStringLiteral("Restore successfully finished"));
        QCOMPARE(dlg.Label6->text(), QStringLiteral("1 Restored"));
        QVERIFY(dlg.SpeedButton1->isEnabled() && !dlg.CancelBtn->isEnabled() && dlg.RestoreBitBtn->isEnabled());
    }

    // A restore moves no control (a click aimed at a mode after one restore
    // lands where it was aimed), and the title is shown from its start.
    void controlsStayWhereTheyAre()
    {
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QString file = dir.filePath(QStringLiteral("ledger.dat"));
        QVERIFY(write(file, text(3000)));
        const QString title = QStringLiteral("Northwind Trading Company of the Seven Seas 14/12/2026");
        QVERIFY(!archiveOf({file}, dir.filePath(QStringLiteral("n.bck")), true, title).isEmpty());
        TRestoreDlg dlg;
        dlg.show();
        // Positions are measured after the window is exposed; before that the layout may still
        // change by itself.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.setDirectory(dir.path());
        select(dlg, QStringLiteral("n.bck"));
        QCOMPARE(dlg.ArchiveTitleEdit->text(), title);
        // QLineEdit puts the cursor at the end of a text it is given, which scrolls a long title
        // to its tail; position 0 keeps the start in view.
        QCOMPARE(dlg.ArchiveTitleEdit->cursorPosition(), 0);
        QCOMPARE(dlg.ArchiveContentEdit->cursorPosition(), 0);

        // Positions are taken relative to the dialog, so a shift of a parent widget counts as
        // well.
        const auto place = [&](QWidget *w) { return QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size()); };
        QList<QRadioButton *> modes;
        for (int i = 0; i < 5; ++i)
            modes << dlg.rgRestoreMode->button(i);
        QList<QRect> before;
        for (QRadioButton *m : modes)
            before << place(m);
        const QSize size = dlg.size();
        QTest::mouseClick(dlg.rbOtherPath, Qt::LeftButton);
        dlg.EdPath->setText(target.path());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("Restore successfully finished, 1 files of 1 restored"));
            QTest::mouseClick(dlg.RestoreBitBtn, Qt::LeftButton);
        }
        // Pending layout requests are carried out first; otherwise a control about to move would
        // still be measured in its old place.
        QCoreApplication::processEvents();
        QCOMPARE(dlg.size(), size);
        for (int i = 0; i < modes.size(); ++i)
            QCOMPARE(place(modes[i]), before[i]);
        QTest::mouseClick(modes[4], Qt::LeftButton, {}, QPoint(5, modes[4]->height() / 2));
        QCOMPARE(dlg.rgRestoreMode->itemIndex(), 4);   // "Existing Newer"
    }

    // The drive box names the place the folder list shows.
    void driveBoxFollowsTheFolder()
    {
        const TempFolders folders;
        QTemporaryDir floppy;
        qputenv("VANTORELL_FLOPPY_DIR", QFile::encodeName(floppy.path()));
        // A failed check returns from the test early, so a scope guard unsets the variable;
        // otherwise later tests would see it.
        const auto restoreFloppy = qScopeGuard([] { qunsetenv("VANTORELL_FLOPPY_DIR"); });
        QVERIFY(QDir(floppy.path()).mkpath(QStringLiteral("sub")));
        TRestoreDlg dlg;
        dlg.show();
        QCOMPARE(dlg.DriveComboBox1->count(), 3);
        const auto driveFor = [&](const QString &folder) {
            dlg.setDirectory(folder);
            return dlg.DriveComboBox1->currentIndex();
        };
        // Entry 0 is the root, 1 is home and 2 is the floppy folder. That folder lies below the
        // root as well, so the nearest enclosing place has to win.
        QCOMPARE(driveFor(floppy.filePath(QStringLiteral("sub"))), 2);
        QCOMPARE(driveFor(floppy.path()), 2);
        QCOMPARE(driveFor(QStringLiteral("/")), 0);
        // Where home is the root itself, entries 0 and 1 name the same folder and index 1 cannot
        // be expected.
        if (QDir::homePath() != QLatin1String("/") && !floppy.path().startsWith(QDir::homePath() + u'/'))
            QCOMPARE(driveFor(QDir::homePath()), 1);
        QCOMPARE(driveFor(folders.root()), folders.root().startsWith(QDir::homePath() + u'/') ? 1 : 0);
    }

    // A damaged archive: the component's box, then the dialog's; a header
    // that cannot be read: the failure box first. The good file stays.
    void damagedArchive_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("block") << QStringLiteral("block");
        QTest::newRow("header") << QStringLiteral("header");
    }
    void damagedArchive()
    {
        QFETCH(QString, damage);
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QString file = dir.filePath(QStringLiteral("ledger.dat"));
        QVERIFY(write(file, text(40000)));
        const QString archive = archiveOf({file}, dir.filePath(QStringLiteral("d.bck")), false, QString());
        QByteArray a = read(archive);
        // "block" changes one byte, 20 from the end, which is noticed when the data is unpacked;
        // "header" keeps 6 bytes, so the archive is already refused when it is picked.
        if (damage == "block")
            a[a.size() - 20] = char(a[a.size() - 20] ^ 0x33);
        else
            a.truncate(6);
        QVERIFY(write(archive, a));
        // An older file of the same name, which the failed restore must not replace or empty.
        QVERIFY(write(target.filePath(QStringLiteral("ledger.dat")), "good"));

        TRestoreDlg dlg;
        dlg.show();
        dlg.setDirectory(dir.path());
        {
            // For "block" nothing is queued: picking the archive does not unpack its data, so no
            // box is expected.
            ScriptedDialogs dialogs;
            if (damage == "header")
                dialogs.message(mtError, mrOk).text(QStringLiteral("Invalid archive type"));
            select(dlg, QStringLiteral("d.bck"));
        }
        QTest::mouseClick(dlg.rbOtherPath, Qt::LeftButton);
        dlg.EdPath->setText(target.path());
        {
            ScriptedDialogs dialogs;
            if (damage == "block")
                dialogs.message(mtError, mrOk).text(QStringLiteral("Compression error"));
            else
                dialogs.message(mtError, mrOk).text(QStringLiteral("The restore operation failed!\rPlease ensure that all users\r"
                                                                   "are logged out from this company\rbefore attempting to restore files"));
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("Restore failed or user has canceled"));
            QTest::mouseClick(dlg.RestoreBitBtn, Qt::LeftButton);
        }
        QCOMPARE(dlg.FileInProgress->text(), QStringLiteral("Restore failed or canceled"));
        QCOMPARE(read(target.filePath(QStringLiteral("ledger.dat"))), QByteArray("good"));
    }

    // A company that is open is not restored over; the user is told why.
    void openCompanyIsRefused()
    {
        const TempFolders folders;
        QTemporaryDir company, dir;
        engine::Session session(QStringLiteral("RestoreDlgUser"));
        session.setSessionType(engine::SessionType::Local);
        engine::Database db(session, QStringLiteral("DB"));
        db.setDirectory(company.path());
        {
            engine::Table t(db, QStringLiteral("Notes"));
            t.definition().name = QStringLiteral("Notes");
            engine::FieldDef text;
            text.name = QStringLiteral("Text");
            text.size = 20;
            t.definition().fields = {text};
            t.createTable();
        }
        const QString archive = archiveOf({company.filePath(QStringLiteral("vantorell.db"))},
                                          dir.filePath(QStringLiteral("c.bck")), false, QString());
        QVERIFY(!archive.isEmpty());
        // Opened before the bytes are read, so that the comparison after the refusal starts from
        // the open company's file.
        db.open();
        const QByteArray before = read(company.filePath(QStringLiteral("vantorell.db")));

        TRestoreDlg dlg;
        dlg.show();
        dlg.setDirectory(dir.path());
        select(dlg, QStringLiteral("c.bck"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).textContains(QStringLiteral("is open."));
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("Restore failed or user has canceled"));
            QTest::mouseClick(dlg.RestoreBitBtn, Qt::LeftButton);
        }
        QCOMPARE(read(company.filePath(QStringLiteral("vantorell.db"))), before);
        db.close();
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("Restore successfully finished, 1 files of 1 restored"));
            // The dialog keeps its selection after the refusal, so the same click succeeds once
            // the company is closed.
            QTest::mouseClick(dlg.RestoreBitBtn, Qt::LeftButton);
        }
        QVERIFY(db.tableExists(QStringLiteral("Notes")));
    }
};

// Q_OBJECT in a .cpp file needs its moc output included after the class, as the next line does;
// without it the program would not link.
VANTORELL_TEST(TestRestoreDlg)
#include "tst_DataRest.moc"
