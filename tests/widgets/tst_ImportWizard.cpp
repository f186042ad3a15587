/*
 * Works the import wizard through its own buttons and reads the results back from its widgets.
 * Answers to the dialogs are queued in a ScriptedDialogs before the click that raises them, in the
 * order they will be asked for. The loader is a callback supplied by the test, so outcomes are
 * checked without importing into a table. The tests share one small CSV file, written once at the
 * start, which they only read.
 */
#include "widgets/ImportWizard.h"
#include "platform/IniFile.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

class TestImportWizard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    // A cell that was never filled has no item, and reads as an empty string instead of a null
    // pointer.
    static QString cell(const QTableWidget &t, int r, int c)
    {
        const QTableWidgetItem *item = t.item(r, c);
        return item ? item->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("people.csv"));
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The sample holds the awkward cases: a comma inside quotes, an accented letter as the
        // single byte E9, which is not valid UTF-8 here, and a last row with one value where the
        // others have three. The file is opened without text mode, so the line ends are written
        // exactly as given.
        f.write("Name,Born,Extra\r\n\"Ren\xE9, J\",01/02/1990,x\r\nBob\r\n");
    }

    void previewPairsColumnsWithFieldsByPosition()
    {
        ScriptedDialogs dialogs;
        dialogs.openFile(m_file);
        ImportWizard w;
        w.setFieldTitles({QStringLiteral("Contact Name"), QStringLiteral("Date of Birth")});
        QCOMPARE(w.fileName(), QStringLiteral("IMP_XXX.csv"));
        QTest::mouseClick(w.BrowseButton, Qt::LeftButton);
        QCOMPARE(w.fileName(), m_file);
        // The file is three columns wide but only two titles were given, so the third column has
        // no field to go to.
        QCOMPARE(w.Preview->columnCount(), 3);
        QCOMPARE(w.Preview->horizontalHeaderItem(0)->text(), QStringLiteral("Contact Name"));
        QCOMPARE(w.Preview->horizontalHeaderItem(1)->text(), QStringLiteral("Date of Birth"));
        QCOMPARE(w.Preview->horizontalHeaderItem(2)->text(), QStringLiteral("(no field)"));
        // The line of column names counts as a row like the others, which is why row 0 starts with
        // "Name".
        QCOMPARE(w.Preview->rowCount(), 3);
        QCOMPARE(cell(*w.Preview, 0, 0), QStringLiteral("Name"));
        QCOMPARE(cell(*w.Preview, 1, 0), QStringLiteral("Ren\u00E9, J"));
        QCOMPARE(cell(*w.Preview, 2, 0), QStringLiteral("Bob"));
        QVERIFY(w.SettingsLabel->text().contains(QStringLiteral("dd/MM/yyyy")));

        // By keyboard: Tab leaves the preview for Import.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        w.Preview->setFocus();
        // Activating a window takes effect through the event loop, so the focus is waited for
        // before the key is sent.
        QTRY_VERIFY(w.Preview->hasFocus());
        // By default a QTableWidget uses Tab to move from cell to cell, which would hold a
        // keyboard user in the preview.
        QTest::keyClick(w.Preview, Qt::Key_Tab);
        QVERIFY(w.ImportButton->hasFocus());
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("loaderSays");   // 0 ok, 1 cancelled, 2 failed, -1 the user cancels first
        QTest::addColumn<int>("outcome");
        QTest::newRow("loaded") << 0 << int(ImportWizard::Completed);
        QTest::newRow("cancelled while loading") << 1 << int(ImportWizard::Cancelled);
        QTest::newRow("bad row") << 2 << int(ImportWizard::Failed);
        QTest::newRow("cancelled before") << -1 << int(ImportWizard::Cancelled);
    }
    void outcomes()
    {
        QFETCH(int, loaderSays);
        QFETCH(int, outcome);
        ScriptedDialogs dialogs;
        // Only the failing row expects a message box, with the loader's text unchanged.
        if (loaderSays == 2)
            dialogs.message(mtError, mrOk).text(QStringLiteral("Row 3, column 2 (Born): a value is required."));
        ImportWizard w;
        QString loadedPath;
        w.setLoader([&](const QString &path) {
            loadedPath = path;
            ImportWizard::LoadOutcome o;
            // A failure is an outcome that is neither ok nor cancelled; the message goes with it.
            o.ok = loaderSays == 0;
            o.cancelled = loaderSays == 1;
            if (loaderSays == 2)
                o.message = QStringLiteral("Row 3, column 2 (Born): a value is required.");
            return o;
        });
        w.setFileName(m_file);
        w.show();
        QTest::mouseClick(loaderSays < 0 ? w.CancelButton : w.ImportButton, Qt::LeftButton);
        QCOMPARE(w.result(), outcome);
        // An empty path shows that the loader was never called when the user cancelled first.
        QCOMPARE(loadedPath, loaderSays < 0 ? QString() : m_file);
    }

    // A specification keeps the chosen file under a name, for the import it
    // was saved in only; it can be loaded in a later wizard and deleted.
    void specificationsAreSavedLoadedAndDeleted()
    {
        // Declared outside the blocks so that all the wizards below work with the same folders.
        const TempFolders folders;
        QDir().mkpath(folders.iniDir());
        {
            ScriptedDialogs dialogs;
            // Three clicks on Save use these in turn: the first takes a name, the second takes the
            // same name and a No to replacing it, the third takes a name that is refused. In an
            // INI file "=" ends the key, and the name is the key.
            dialogs.inputQuery(QStringLiteral("Monthly"));
            dialogs.inputQuery(QStringLiteral("Monthly"));
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("The specification \"Monthly\" exists already. "
                                                                      "Replace it?"));
            dialogs.inputQuery(QStringLiteral("a=b"));
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("cannot hold"));
            ImportWizard w;
            QVERIFY(!w.SaveSpecButton->isEnabled());   // no import named yet
            w.setSpecificationScope(QStringLiteral("Import Notes"));
            QVERIFY(w.SaveSpecButton->isEnabled());
            QVERIFY(!w.LoadSpecButton->isEnabled());
            QVERIFY(!w.DeleteSpecButton->isEnabled());
            w.setFileName(m_file);
            QTest::mouseClick(w.SaveSpecButton, Qt::LeftButton);
            QCOMPARE(w.SpecCombo->currentText(), QStringLiteral("Monthly"));
            QVERIFY(w.LoadSpecButton->isEnabled());
            // Saved again under the same name, refused; a name the file cannot hold, refused.
            w.setFileName(m_dir.filePath(QStringLiteral("other.csv")));
            QTest::mouseClick(w.SaveSpecButton, Qt::LeftButton);
            QTest::mouseClick(w.SaveSpecButton, Qt::LeftButton);
            QCOMPARE(w.SpecCombo->count(), 1);
        }
        {
            // Another import does not see it.
            ImportWizard other;
            other.setSpecificationScope(QStringLiteral("Import Event History"));
            QCOMPARE(other.SpecCombo->count(), 0);
        }
        // The earlier script ended with its block; this one expects a single question, for the
        // delete.
        ScriptedDialogs dialogs;
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Delete the specification \"Monthly\"?"));
        ImportWizard w;
        w.setFieldTitles({QStringLiteral("Contact Name")});
        w.setSpecificationScope(QStringLiteral("Import Notes"));
        QCOMPARE(w.SpecCombo->count(), 1);
        QCOMPARE(w.fileName(), QStringLiteral("IMP_XXX.csv"));
        QTest::mouseClick(w.LoadSpecButton, Qt::LeftButton);
        // The first path, not other.csv: answering No left the saved specification as it was.
        QCOMPARE(w.fileName(), m_file);
        // Loading a specification fills the preview as well, with no further click.
        QCOMPARE(w.Preview->rowCount(), 3);
        QTest::mouseClick(w.DeleteSpecButton, Qt::LeftButton);
        QCOMPARE(w.SpecCombo->count(), 0);
        QVERIFY(!w.LoadSpecButton->isEnabled());
        // Looks in the file itself, since an emptied combo box would not prove the entry is gone.
        // The import's name is the section and the specification's name the key.
        QVERIFY(!IniFile(ImportWizard::specificationFile()).valueExists(QStringLiteral("Import Notes"),
                                                                        QStringLiteral("Monthly")));
    }

    void helpTopic()
    {
        ImportWizard w;
        // The wizard is not shown in this test, so isVisible() would be false either way;
        // isHidden() tells whether the button itself is hidden.
        QVERIFY(w.HelpButton->isHidden());
        w.setHelpContext(502010);
        QVERIFY(!w.HelpButton->isHidden());
        QCOMPARE(w.property("helpContext").toInt(), 502010);
        QVERIFY(!w.whatsThis().isEmpty());
    }

    void missingFileIsNotLoaded()
    {
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk).textContains(QStringLiteral("does not exist"));
        ImportWizard w;
        bool called = false;
        // Reports success if called, so that the flag alone shows whether the wizard stopped
        // before loading.
        w.setLoader([&](const QString &) {
            called = true;
            return ImportWizard::LoadOutcome{true, false, {}};
        });
        w.setFileName(m_dir.filePath(QStringLiteral("none.csv")));
        w.show();
        QTest::mouseClick(w.ImportButton, Qt::LeftButton);
        QVERIFY(!called);
        // After the error the wizard stays open, so another file can be chosen.
        QVERIFY(w.isVisible());
    }
};

VANTORELL_TEST(TestImportWizard)
#include "tst_ImportWizard.moc"
