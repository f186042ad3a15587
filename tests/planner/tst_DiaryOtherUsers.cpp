#include "core/TolvaVars.h"
#include "planner/Diary.h"
#include "tests/planner/DiaryTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DayView.h"
#include "widgets/GlanceView.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace DiaryTest;

namespace {
const QDate Day(2026, 3, 10);

QDateTime at(int hour, int minute = 0, int days = 0)
{
    return QDateTime(Day.addDays(days), QTime(hour, minute));
}

// Another user at another desk: a schedule manager of his own over his own
// connection to the company's tables, writing as the program does.
struct OtherDesk
{
    DiaryStore store;
    TJvTFScheduleManager manager;
    explicit OtherDesk(engine::Database &db, const QString &user) : store(db)
    {
        manager.SetStore(&store);
        manager.Viewer = user;
    }
    TJvTFAppt *add(const QDateTime &start, const QDateTime &end, const QString &text, const QStringList &schedules)
    {
        TJvTFAppt *appt = manager.NewAppt();
        appt->BeginUpdate();
        appt->SetStartEnd(start, end);
        appt->SetDescription(text);
        for (const QString &s : schedules)
            appt->AddSchedule(s);
        appt->EndUpdate();
        return appt;
    }
    TJvTFAppt *find(const QString &id, const QDate &day)
    {
        manager.Appointments(manager.Viewer, day, day);
        return manager.FindAppt(id);
    }
};

// The descriptions of the day view's first column, sorted.
QStringList dayTexts(TDeskDiary &diary)
{
    QStringList texts;
    for (const ScheduleLayout::DayItem &item : diary.JvTFDays1->ColumnItems(0))
        texts << item.appt->Description();
    texts.sort();
    return texts;
}
}

// A diary shows what other users wrote to it, shared appointments above all,
// when the user moves to a day, opens the diary again or brings it to the
// front; not only the next time the program starts.
class TestDiaryOtherUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movingToADay_data() { CompanyTestDb::addBackendRows(); }
    // Bob shares appointments with Ann for tomorrow, which Ann's diary read
    // with the month when it opened, and changes and deletes ones she holds:
    // Next shows tomorrow as stored, Prior today.
    void movingToADay()
    {
        DIARY_FIXTURE(fx);
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        CRMDATA_GUARD(insertAppt(fx->db(), "S1", at(13), at(14), {"ANN", "BOB"}, "Team lunch"));
        CRMDATA_GUARD(insertAppt(fx->db(), "S2", at(15), at(16), {"ANN", "BOB"}, "Budget talk"));
        CRMDATA_GUARD(insertAppt(fx->db(), "T1", at(9, 0, 1), at(10, 0, 1), {"ANN"}, "Ann's own"));
        TempFolders folders;
        TJvTFScheduleManager manager;
        DiaryStore store(*fx->dm->CRMDB);
        manager.SetStore(&store);
        manager.Viewer = "ANN";
        TDeskDiary diary(nullptr, &manager);
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        diary.resize(1024, 768);
        diary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diary));
        diary.GotoDatePicker->setDate(Day);
        QCOMPARE(dayTexts(diary), (QStringList{"Budget talk", "Team lunch"}));
        QVERIFY(manager.IsLoaded("ANN", Day.addDays(1)));   // the month view's days

        OtherDesk bob(fx->db(), "BOB");
        CRMDATA_GUARD(bob.add(at(11, 0, 1), at(12, 0, 1), "Shared tomorrow", {"BOB", "ANN"}));
        CRMDATA_GUARD(bob.find("S1", Day)->SetDescription("Team lunch at noon"));
        CRMDATA_GUARD(bob.manager.DeleteAppt(bob.find("S2", Day)));

        ScriptedDialogs noMessages;
        QTest::mouseClick(diary.NextButton, Qt::LeftButton);
        QCOMPARE(diary.JvTFDays1->Date(), Day.addDays(1));
        QCOMPARE(dayTexts(diary), (QStringList{"Ann's own", "Shared tomorrow"}));
        QTest::mouseClick(diary.PriorButton, Qt::LeftButton);
        QCOMPARE(dayTexts(diary), QStringList{"Team lunch at noon"});
        QVERIFY(manager.FindAppt("S2") == nullptr || !manager.FindAppt("S2")->InSchedule("ANN"));

        // Bob takes Ann out of the lunch: it leaves her diary.
        CRMDATA_GUARD(bob.find("S1", Day)->RemoveSchedule("ANN"));
        QTest::mouseClick(diary.NextButton, Qt::LeftButton);
        QTest::mouseClick(diary.PriorButton, Qt::LeftButton);
        QVERIFY(dayTexts(diary).isEmpty());
        // The week and month views too.
        diary.PageControl1->setCurrentIndex(TDeskDiary::WeekPage);
        QVERIFY(diary.JvTFWeeks1->CellAppointments(Day).isEmpty());
        QCOMPARE(diary.JvTFWeeks1->CellAppointments(Day.addDays(1)).size(), 2);
    }

    void reopeningAndBringingToTheFront_data() { CompanyTestDb::addBackendRows(); }
    // The schedule manager outlives the diary (it is the background-alerts
    // window's): a diary opened again shows what was written meanwhile, and
    // so does one brought to the front, by itself or among the main
    // window's other windows.
    void reopeningAndBringingToTheFront()
    {
        DIARY_FIXTURE(fx);
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        TempFolders folders;
        TJvTFScheduleManager manager;
        DiaryStore store(*fx->dm->CRMDB);
        manager.SetStore(&store);
        manager.Viewer = "ANN";
        OtherDesk bob(fx->db(), "BOB");
        const QDate today = QDate::currentDate();
        const auto open = [&] {
            auto diary = std::make_unique<TDeskDiary>(nullptr, &manager);
            diary->setAttribute(Qt::WA_DeleteOnClose, false);
            diary->resize(1024, 768);
            diary->show();
            return diary;
        };
        std::unique_ptr<TDeskDiary> diary = open();
        QVERIFY(QTest::qWaitForWindowExposed(diary.get()));
        QVERIFY(dayTexts(*diary).isEmpty());

        CRMDATA_GUARD(bob.add(QDateTime(today, QTime(10, 0)), QDateTime(today, QTime(11, 0)), "First", {"BOB", "ANN"}));
        diary.reset();
        diary = open();
        QVERIFY(QTest::qWaitForWindowExposed(diary.get()));
        QCOMPARE(dayTexts(*diary), QStringList{"First"});
        // (Its own first coming to the front dealt with.)
        QVERIFY(QTest::qWaitForWindowActive(diary.get()));
        QTest::qWait(20);

        // Another window in front, then the diary again.
        CRMDATA_GUARD(bob.add(QDateTime(today, QTime(14, 0)), QDateTime(today, QTime(15, 0)), "Second", {"BOB", "ANN"}));
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(dayTexts(*diary), QStringList{"First"});
        diary->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(diary.get()));
        QTRY_COMPARE(dayTexts(*diary), (QStringList{"First", "Second"}));

        // Inside the main window: the diary's frame brought to the front
        // among the others.
        diary.reset();
        QMdiArea area;
        area.resize(1200, 900);
        auto *inFrame = new TDeskDiary(nullptr, &manager);
        inFrame->setAttribute(Qt::WA_DeleteOnClose, false);
        QMdiSubWindow *diaryFrame = area.addSubWindow(inFrame);
        QMdiSubWindow *otherFrame = area.addSubWindow(new QWidget);
        area.show();
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        diaryFrame->show();
        otherFrame->show();
        area.setActiveSubWindow(otherFrame);
        QTRY_COMPARE(dayTexts(*inFrame), (QStringList{"First", "Second"}));
        QCOMPARE(area.activeSubWindow(), otherFrame);
        QTest::qWait(50);   // the frames' first activations dealt with
        CRMDATA_GUARD(bob.add(QDateTime(today, QTime(16, 0)), QDateTime(today, QTime(17, 0)), "Third", {"BOB", "ANN"}));
        QTest::qWait(20);
        QCOMPARE(dayTexts(*inFrame).size(), 2);
        area.setActiveSubWindow(diaryFrame);
        QTRY_COMPARE(dayTexts(*inFrame), (QStringList{"First", "Second", "Third"}));
    }
};

VANTORELL_TEST(TestDiaryOtherUsers)
#include "tst_DiaryOtherUsers.moc"
