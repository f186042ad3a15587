#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "platform/IniFile.h"
#include "tests/support/TempFolders.h"
#include "planner/Diary.h"
#include "tests/planner/DiaryTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DayView.h"
#include "widgets/GlanceView.h"

#include <QDateEdit>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

using namespace DiaryTest;

namespace {
const QDate Day(2026, 3, 10);

QDateTime at(int hour, int minute = 0, int days = 0)
{
    return QDateTime(Day.addDays(days), QTime(hour, minute));
}

// Two users' diaries: Ann's own day, one appointment shared with Bob, Bob's
// own, and a private one of Bob's.
void fillTwoDiaries(engine::Database &db)
{
    insertAppt(db, "A1", at(9), at(10, 30), {"ANN"}, "Budget review");
    insertAppt(db, "A2", at(10), at(11), {"ANN"}, "Call Acme Ltd");
    insertAppt(db, "S1", at(13), at(14), {"ANN", "BOB"}, "Team lunch", false, 1);
    insertAppt(db, "B1", at(9, 30), at(12), {"BOB"}, "Site visit", false, 2);
    insertAppt(db, "B2", at(15), at(16), {"BOB"}, "Dentist", true);
    insertAppt(db, "N1", at(22, 0, -1), at(8, 30), {"ANN"}, "Overnight run");
    for (int d = 0; d < 28; d += 3)
        insertAppt(db, QStringLiteral("M%1").arg(d), at(8 + d % 5, 0, d - 9), at(9 + d % 5, 0, d - 9), {"ANN"},
                   QStringLiteral("Visit %1").arg(d));
}

struct Diary
{
    TJvTFScheduleManager manager;
    DiaryStore store;
    std::unique_ptr<TDeskDiary> window;
    explicit Diary(engine::Database &db) : store(db)
    {
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        manager.SetStore(&store);
        manager.Viewer = "ANN";
        manager.CategoryColors = {"16777088", "8454016", "8421631"};
        manager.PriorityColors = {"255", "65535"};
        window = std::make_unique<TDeskDiary>(nullptr, &manager);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1024, 768);
        window->show();
        window->GotoDatePicker->setDate(Day);
    }
};

void select(TJvTFDays *days, int col, const QTime &from, const QTime &to)
{
    const int minutesFrom = from.msecsSinceStartOfDay() / 60000, minutesTo = to.msecsSinceStartOfDay() / 60000;
    const int g = days->Granularity();
    const int start = days->GridStartTime().msecsSinceStartOfDay() / 60000;
    days->SetSelection(col, (minutesFrom - start) / g, col, (minutesTo - start) / g - 1);
}
}

class TestDeskDiary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Close inside the main window's frame takes the frame with it.
    void closeTakesItsFrame()
    {
        TempFolders folders;
        TJvTFScheduleManager manager;
        QMdiArea area;
        auto *diary = new TDeskDiary(nullptr, &manager);
        QPointer<QMdiSubWindow> frame = area.addSubWindow(diary);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        area.show();
        QToolButton *close = nullptr;
        for (QToolButton *b : diary->findChildren<QToolButton *>()) {
            if (b->text() == QLatin1String("&Close"))
                close = b;
        }
        QVERIFY(close);
        close->click();
        QTRY_VERIFY(frame.isNull());
    }

    void views_data() { CompanyTestDb::addBackendRows(); }
    // The three views over two users' diaries, drawn at 1024x768 (kept in
    // /tmp for looking at): what each shows of the day.
    void views()
    {
        DIARY_FIXTURE(fx);
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        CRMDATA_GUARD(fillTwoDiaries(fx->db()));
        QFETCH(QString, backend);
        // The settings a user would have saved: working hours in light
        // yellow, the rest in grey, on the 24-hour clock.
        TempFolders folders;
        {
            IniFile ini(SettingsFiles::tolvaIni());
            ini.writeInteger("Diary", "Work Colour", 0x80FFFF);
            ini.writeInteger("Diary", "Off Colour", 0xC0C0C0);
            ini.writeBool("Diary", "24hr Clock", true);
        }
        TolvaVars::GradientStartColor = QColor(92, 130, 200);
        TolvaVars::GradientEndColor = QColor(220, 230, 250);
        Diary d(*fx->dm->CRMDB);
        QCOMPARE(d.window->JvTFDays1->PrimeColor, QColor(255, 255, 128));
        QVERIFY(QTest::qWaitForWindowExposed(d.window.get()));
        TJvTFDays *days = d.window->JvTFDays1;
        days->ScrollToTime(QTime(8, 0));
        // The linear day: Ann's four appointments of the day, the overnight one cut at midnight.
        QCOMPARE(days->Columns().size(), 1);
        QList<ScheduleLayout::DayItem> items = days->ColumnItems(0);
        QStringList seen;
        for (const auto &item : items)
            seen << item.appt->ID();
        seen.sort();
        QCOMPARE(seen, (QStringList{"A1", "A2", "M9", "N1", "S1"}));
        d.window->grab().save(QStringLiteral("/tmp/diary1-day-%1.png").arg(backend));

        // Team view: Ann and Bob side by side; Bob's private one is hidden from Ann.
        d.window->OnChooseTeam = [](TDeskDiary *, QStringList &team) {
            team = {"ANN", "BOB"};
            return true;
        };
        d.window->JvTransparentButton5Click();
        QCOMPARE(days->Columns().size(), 2);
        QVERIFY(!d.window->ResourceCombo->isEnabled());
        items = days->ColumnItems(1);
        QCOMPARE(items.size(), 3);
        const TJvTFAppt *dentist = d.manager.FindAppt("B2");
        QCOMPARE(d.manager.DisplayText(*dentist), QString("Not available"));
        d.window->grab().save(QStringLiteral("/tmp/diary1-team-%1.png").arg(backend));

        d.window->PageControl1->setCurrentIndex(TDeskDiary::WeekPage);
        d.window->JvTFWeeks1->SetSchedules({"ANN", "BOB"});
        const int tuesday = int(d.window->JvTFWeeks1->Days().indexOf(Day));
        QVERIFY(tuesday >= 0);
        const QStringList lines = d.window->JvTFWeeks1->CellLines(tuesday);
        QVERIFY2(lines.contains(QStringLiteral("13:00-14:00 Team lunch")), qPrintable(lines.join('|')));
        // The shared lunch once, though both diaries hold it.
        QCOMPARE(lines.filter(QStringLiteral("Team lunch")).size(), 1);
        QVERIFY(lines.contains(QStringLiteral("15:00-16:00 Not available")));
        d.window->grab().save(QStringLiteral("/tmp/diary1-week-%1.png").arg(backend));

        d.window->PageControl1->setCurrentIndex(TDeskDiary::MonthPage);
        const QList<QDate> monthDays = d.window->JvTFMonths1->Days();
        QCOMPARE(monthDays.first(), QDate(2026, 2, 23));
        const QStringList tenth = d.window->JvTFMonths1->CellLines(int(monthDays.indexOf(Day)));
        QVERIFY2(!tenth.isEmpty() && !tenth.first().contains(u':'), qPrintable(tenth.join('|')));
        d.window->grab().save(QStringLiteral("/tmp/diary1-month-%1.png").arg(backend));
    }

    void refusals_data() { CompanyTestDb::addBackendRows(); }
    // Outside the day view, and in another user's column, the diary refuses;
    // deleting a shared appointment from one's own column with No leaves the
    // other user's link.
    void refusals()
    {
        DIARY_FIXTURE(fx);
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        CRMDATA_GUARD(fillTwoDiaries(fx->db()));
        Diary d(*fx->dm->CRMDB);
        TJvTFDays *days = d.window->JvTFDays1;
        int edits = 0;
        d.window->OnEditAppt = [&](TDeskDiary *, TJvTFAppt *) { ++edits; };
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk).text("Please switch to Day View to add an appointment");
            d.window->PageControl1->setCurrentIndex(TDeskDiary::WeekPage);
            d.window->JvTransparentButton1Click();
            d.window->PageControl1->setCurrentIndex(TDeskDiary::DayPage);
        }
        d.window->OnChooseTeam = [](TDeskDiary *, QStringList &team) {
            team = {"ANN", "BOB"};
            return true;
        };
        d.window->JvTransparentButton5Click();
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrCancel)
                .text("You cannot add appointments to BOB's diary.\rUse the sharing feature to share an appointment.");
            select(days, 1, QTime(16, 0), QTime(17, 0));
            d.window->JvTransparentButton1Click();
            dialogs.message(mtError, mrCancel).text("You cannot edit BOB's appointments");
            select(days, 1, QTime(10, 0), QTime(10, 30));
            days->SetSelectedAppt(d.manager.FindAppt("B1"));
            d.window->JvTFDays1DblClick();
        }
        QCOMPARE(edits, 0);
        // A selection in Ann's own column that reaches into Bob's: the editor opens.
        days->SetSelection(0, 34, 1, 35);
        days->SetSelectedAppt(nullptr);
        d.window->JvTFDays1DblClick();
        QCOMPARE(edits, 1);
        QCOMPARE(days->SelectedSchedules(), (QStringList{"ANN", "BOB"}));

        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).buttons(mbNo | mbAll).textContains("shared with other schedules");
            select(days, 0, QTime(13, 0), QTime(13, 30));
            days->SetSelectedAppt(d.manager.FindAppt("S1"));
            CRMDATA_GUARD(d.window->JvTransparentButton3Click());
        }
        QCOMPARE(links(fx->db(), "S1"), QStringList{"BOB"});
        QCOMPARE(apptField(fx->db(), "S1", "Description").toString(), QString("Team lunch"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text("Are you sure you want to delete the selected appointment?");
            select(days, 0, QTime(9, 0), QTime(9, 30));
            days->SetSelectedAppt(d.manager.FindAppt("A1"));
            CRMDATA_GUARD(d.window->JvTransparentButton3Click());
        }
        QVERIFY(!apptField(fx->db(), "A1", "ApptID").isValid());
        QVERIFY(links(fx->db(), "A1").isEmpty());
    }

    void stepping_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QDate>("to");
        QTest::newRow("day") << QDate(2026, 2, 28) << 0 << 1 << QDate(2026, 3, 1);
        QTest::newRow("week back") << QDate(2026, 3, 3) << 1 << -1 << QDate(2026, 2, 24);
        QTest::newRow("month from 31 Jan") << QDate(2026, 1, 31) << 2 << 1 << QDate(2026, 2, 28);
        QTest::newRow("month from 31 Mar") << QDate(2026, 3, 31) << 2 << 1 << QDate(2026, 4, 30);
        QTest::newRow("month back from 1 Jan") << QDate(2026, 1, 1) << 2 << -1 << QDate(2025, 12, 1);
    }
    void stepping()
    {
        QFETCH(QDate, from);
        QFETCH(int, page);
        QFETCH(int, direction);
        QFETCH(QDate, to);
        QCOMPARE(TDeskDiary::StepDate(from, page, direction), to);
    }
};

VANTORELL_TEST(TestDeskDiary)
#include "tst_DeskDiary.moc"
