/*
 * Triggers the main window's diary settings action, saves one changed value and reads it back from
 * the settings file. The scripted handler runs while trigger() is still executing, so the cursor
 * is sampled there and checked afterwards.
 */
#include "core/SettingsFiles.h"
#include "planner/DiarySettings.h"
#include "platform/IniFile.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QSpinBox>
#include <QToolButton>

class TestDiaryCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tools > Diary Settings shows the diary settings with the normal cursor,
    // and what is saved there is in "Tolva.Ini".
    void diarySettingsCommand()
    {
        AppFixture fixture;
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        ProgramEntry entry;
        entry.showMainWindow();
        // Starts as true so the check fails if the handler never runs. Qt's overrideCursor() gives
        // null when no override cursor is set, which makes this false.
        bool busyCursor = true;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TDiarySettings>([&](TDiarySettings &d) {
                busyCursor = QApplication::overrideCursor() != nullptr;
                d.Edit2->setValue(20);
                d.SaveButton->click();
                return mrNone;
            });
            entry.mainWindow()->findChild<QAction *>(QStringLiteral("DiarySettings1"))->trigger();
        }
        QVERIFY(!busyCursor);
        QCOMPARE(IniFile(SettingsFiles::tolvaIni()).readInteger("Diary", "Granularity"), 20);
    }
};

VANTORELL_TEST(TestDiaryCommands)
#include "tst_DiaryCommands.moc"
