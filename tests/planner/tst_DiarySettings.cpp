/*
 * Drives the diary's settings dialog through its own controls and checks what reaches the ini
 * file, the open diary and a second dialog. Each test makes its TempFolders before it touches the
 * settings, then lines up the answers in ScriptedDialogs before the call that opens a dialog or
 * message, since that call needs its answer while it runs. Colours are stored as decimal numbers
 * with red in the lowest byte, so the expected numbers read in the reverse order of the QColor
 * arguments.
 */
#include "core/SettingsFiles.h"
#include "planner/Diary.h"
#include "planner/DiaryDialogs.h"
#include "planner/DiarySettings.h"
#include "platform/IniFile.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"
#include "widgets/DayView.h"
#include "widgets/ScheduleManager.h"
#include "widgets/WinColor.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

namespace {
// Adds a key as a user would and fills in both cells. It takes the last row as the new one, so it
// relies on AddKey appending. The editor on the key is closed before the text is set, so that no
// open editor can write over it.
void addKey(TDiarySettings &d, QTableWidget *grid, const QString &name, const QString &colour)
{
    d.AddKey(grid);
    const int row = grid->rowCount() - 1;
    grid->closePersistentEditor(grid->item(row, 0));
    grid->item(row, 0)->setText(name);
    grid->item(row, 1)->setText(colour);
}

QStringList lines(const QString &section)
{
    // A new IniFile is made at each call, so the lines are those stored now, as "name=value" in
    // the order of the section.
    return IniFile(SettingsFiles::tolvaIni()).readSectionValues(section);
}
}

class TestDiarySettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh file shows the defaults; what is saved is read back by the
    // dialog and taken by the diary after its settings button.
    void roundTrip()
    {
        TempFolders folders;
        {
            TDiarySettings d;
            QVERIFY(d.RadioButton12->isChecked());
            QCOMPARE(d.Edit2->value(), 30);
            QCOMPARE(d.StartTimePicker->time(), QTime(8, 0));
            QCOMPARE(d.FinishTimePicker->time(), QTime(17, 15));
            QVERIFY(d.CheckBox1->isChecked() && !d.CheckBox2->isChecked());
            QVERIFY(d.CheckBox3->isChecked());
            QCOMPARE(d.Edit1->value(), 5);
            QCOMPARE(d.ValueListEditor1->rowCount(), 0);
            QCOMPARE(d.ValueListEditor2->rowCount(), 0);
            // Filling the controls on opening must not count as an edit, or both buttons would be
            // enabled here.
            QVERIFY(!d.SaveButton->isEnabled() && !d.CancelButton->isEnabled());
        }

        // Declared before the diary, which holds a pointer to it, so that it is destroyed after
        // the diary.
        TJvTFScheduleManager manager;
        TDeskDiary diary(nullptr, &manager);
        // The diary is a local variable, so closing it must not delete it.
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        connectDiaryDialogs(&diary);
        QCOMPARE(diary.JvTFDays1->Granularity(), 30);
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TDiarySettings>([](TDiarySettings &d) {
                d.RadioButton24->setChecked(true);
                // QVERIFY returns without a value when it fails, which does not fit a script that
                // returns a result. The inner lambda takes that return; a failure is recorded and
                // the script goes on.
                [&] { QVERIFY(d.SaveButton->isEnabled()); }();
                d.Edit2->setValue(15);
                d.StartTimePicker->setTime(QTime(7, 30));
                d.FinishTimePicker->setTime(QTime(18, 0));
                d.WorkColourBox->setCurrentIndex(d.WorkColourBox->findText("Aqua"));
                d.CheckBox2->setChecked(true);   // No: working time only
                d.CheckBox4->setChecked(true);
                d.Edit1->setValue(10);
                addKey(d, d.ValueListEditor1, "Work", "16777088");
                addKey(d, d.ValueListEditor1, "Meeting", "8454016");
                addKey(d, d.ValueListEditor1, "Personal", "8421631");
                // DeleteKey works on the current row: row 1 is "Meeting", and "Personal" moves up
                // from row 2 to row 1.
                d.ValueListEditor1->setCurrentCell(1, 0);
                d.DeleteKey(d.ValueListEditor1);
                addKey(d, d.ValueListEditor2, "Normal", "green");   // not a number: white
                d.grab().save(QStringLiteral("/tmp/diary2-settings-display.png"));
                d.PageControl1->setCurrentIndex(1);
                d.grab().save(QStringLiteral("/tmp/diary2-settings-keys.png"));
                d.SaveButton->click();
                return mrNone;
            });
            diary.JvTransparentButton8Click();
        }
        const IniFile ini(SettingsFiles::tolvaIni());
        QCOMPARE(ini.readBool("Diary", "24hr Clock"), true);
        // Aqua is red 0, green 255, blue 255; with blue in the highest byte that is 0xFFFF00.
        QCOMPARE(ini.readInteger("Diary", "Work Colour"), 0xFFFF00);
        // The default passed is the opposite of the value expected, so a key that was never
        // written fails here.
        QCOMPARE(ini.readBool("Diary", "Show Off Time", true), false);
        QCOMPARE(ini.readInteger("Diary", "Snooze"), 10);
        QCOMPARE(lines("Task Categories"), (QStringList{"Work=16777088", "Personal=8421631"}));
        QCOMPARE(lines("Task Priorities"), QStringList{"Normal=16777215"});
        // The diary took them at once.
        QCOMPARE(diary.JvTFDays1->Granularity(), 15);
        QVERIFY(diary.JvTFDays1->Hour24);
        QCOMPARE(diary.JvTFDays1->GridStartTime(), QTime(7, 30));
        QCOMPARE(diary.JvTFDays1->PrimeColor, QColor(0, 255, 255));
        // The test never shows the diary, so isVisible() would be false in either case; isHidden()
        // tells that the calendar itself was hidden.
        QVERIFY(diary.MonthCalendar1->isHidden());

        TDiarySettings again;
        QVERIFY(again.RadioButton24->isChecked());
        QCOMPARE(again.Edit2->value(), 15);
        QCOMPARE(again.StartTimePicker->time(), QTime(7, 30));
        QCOMPARE(again.FinishTimePicker->time(), QTime(18, 0));
        QCOMPARE(again.WorkColourBox->currentText(), QString("Aqua"));
        QVERIFY(again.CheckBox2->isChecked() && again.CheckBox4->isChecked());
        QCOMPARE(again.ValueListEditor1->rowCount(), 2);
        QCOMPARE(again.ValueListEditor1->item(1, 0)->text(), QString("Personal"));
        QCOMPARE(again.ValueListEditor2->item(0, 1)->background().color(), QColor(Qt::white));
        QVERIFY(!again.SaveButton->isEnabled());
    }

    // Leaving with unsaved changes asks: No keeps the dialog open with the
    // change, Yes drops it; a custom colour and a grid colour come from the
    // colour dialog, whose colour the row keeps even when it is cancelled.
    void leavingAndColours()
    {
        TempFolders folders;
        IniFile(SettingsFiles::tolvaIni()).writeString("Task Categories", "Work", "255");
        TDiarySettings d;
        // Shown without exec(), so reject() returns to the test and isVisible() tells whether the
        // dialog stayed.
        d.show();
        ScriptedDialogs dialogs;
        d.Edit1->setValue(20);
        dialogs.message(mtWarning, mrNo).text("Edit in progress!\rCancel Edit?").buttons(mbYesNo);
        d.reject();
        QVERIFY(d.isVisible());
        QCOMPARE(d.Edit1->value(), 20);
        dialogs.message(mtWarning, mrYes);
        d.reject();
        QVERIFY(!d.isVisible());
        // The same dialog object goes on being used, so dropping the change has to put the old
        // value back in the box.
        QCOMPARE(d.Edit1->value(), 5);
        QVERIFY(!IniFile(SettingsFiles::tolvaIni()).valueExists("Diary", "Snooze"));
        d.show();

        d.ValueListEditor1->setCurrentCell(0, 1);
        dialogs.chooseColour(QColor(0, 0, 255));
        d.EditButtonClick(d.ValueListEditor1);
        // Pure blue fills the highest byte, so the 255 stored at the start, pure red, becomes
        // 16711680.
        QCOMPARE(d.ValueListEditor1->item(0, 1)->text(), QString::number(0xFF0000));
        dialogs.cancel(DialogKind::ChooseColour);
        d.EditButtonClick(d.ValueListEditor1);
        QCOMPARE(d.ValueListEditor1->item(0, 1)->text(), QString::number(0xFF0000));

        dialogs.chooseColour(QColor(1, 2, 3));
        d.WorkColourBox->setCurrentIndex(d.WorkColourBox->count() - 1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // the signal is sent by hand.
        Q_EMIT d.WorkColourBox->activated(d.WorkColourBox->count() - 1);
        QCOMPARE(d.WorkColourBox->currentText(), QString("Custom"));
        QCOMPARE(d.WorkColourBox->currentData().toUInt(), WinColor::fromQColor(QColor(1, 2, 3)));

        // Enter does nothing in a grid; the arrows move between key and value.
        d.PageControl1->setCurrentIndex(1);
        d.ValueListEditor1->setFocus();
        d.ValueListEditor1->setCurrentCell(0, 0);
        QTest::keyClick(d.ValueListEditor1, Qt::Key_Right);
        QCOMPARE(d.ValueListEditor1->currentColumn(), 1);
        QTest::keyClick(d.ValueListEditor1, Qt::Key_Left);
        QCOMPARE(d.ValueListEditor1->currentColumn(), 0);
        // The spy starts after the arrow keys and so counts only what Return sets off.
        QSignalSpy activated(d.ValueListEditor1, &QAbstractItemView::activated);
        QTest::keyClick(d.ValueListEditor1, Qt::Key_Return);
        QCOMPARE(activated.count(), 0);
        QVERIFY(d.isVisible());
        // The colours chosen above are still unsaved, so leaving asks once more.
        dialogs.message(mtWarning, mrYes);
        d.reject();
    }
};

VANTORELL_TEST(TestDiarySettings)
#include "tst_DiarySettings.moc"
