#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "platform/IniFile.h"
#include "tests/support/TempFolders.h"
#include "planner/ApptEdit.h"
#include "planner/Diary.h"
#include "planner/DiaryPrint.h"
#include "tests/planner/DiaryTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DayView.h"
#include "widgets/GlanceView.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabBar>
#include <QWhatsThis>
#include "widgets/GradientPanel.h"
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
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

    // The print command prints the day view as it stands: the team's columns
    // side by side under their titles, the times down the side on the view's
    // clock, the appointments (another user's private one hidden), 48 rows a
    // page with the headers again on every page. Elsewhere it does nothing.
    void printDay()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openDiaryCompany(*fx));
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        CRMDATA_GUARD(fillTwoDiaries(fx->db()));
        TempFolders folders;
        IniFile(SettingsFiles::tolvaIni()).writeBool("Diary", "24hr Clock", true);
        Diary d(*fx->dm->CRMDB);
        d.window->OnChooseTeam = [](TDeskDiary *, QStringList &team) {
            team = {"ANN", "BOB"};
            return true;
        };
        d.window->JvTransparentButton5Click();
        QTemporaryDir dir;
        for (const int minutes : {30, 15}) {
            d.window->JvTFDays1->SetGranularity(minutes);
            bool previewed = false;
            {
                ScriptedDialogs dialogs;
                dialogs.modal([&](QDialog &shown) {
                    previewed = qobject_cast<QPrintPreviewDialog *>(&shown) != nullptr;
                    return mrCancel;
                });
                d.window->JvTransparentButton7Click();
                QVERIFY(!previewed);   // not before the click has been dealt with
                QTRY_VERIFY(previewed);
            }
            const QString file = dir.filePath(QStringLiteral("day%1.pdf").arg(minutes));
            int pages = 0;
            CRMDATA_GUARD(pages = d.window->JvTFDaysPrinter1->SavePdf(file));
            QCOMPARE(pages, minutes == 30 ? 1 : 2);
            QCOMPARE(ReportTest::pdfPages(file), pages);
            const QString first = ReportTest::pdfText(file, 1);
            const QString last = ReportTest::pdfText(file, pages);
            for (const QString &page : {first, last}) {
                QVERIFY2(page.contains("ANN") && page.contains("BOB"), qPrintable(page));
                QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(page == first ? 1 : pages).arg(pages)),
                         qPrintable(page));
            }
            QVERIFY2(first.contains("09:00-10:30 Budget review"), qPrintable(first));
            QVERIFY2(first.contains("...-08:30 Overnight run"), qPrintable(first));
            QVERIFY2(first.contains("09:30-12:00 Site visit"), qPrintable(first));
            QVERIFY2(last.contains("13:00-14:00 Team lunch"), qPrintable(last));
            QVERIFY2(last.contains("15:00-16:00 Not available"), qPrintable(last));
            QVERIFY2(!last.contains("Dentist"), qPrintable(last));
            QVERIFY2(first.contains("00:00") && last.contains("23:30"), qPrintable(last));
            if (pages == 2) {
                // The row headers: the morning on page 1, the rest on page 2.
                const QRegularExpression noon(QStringLiteral("^\\s*12:00"), QRegularExpression::MultilineOption);
                QVERIFY2(first.contains("11:45") && !first.contains(noon), qPrintable(first));
                QVERIFY2(last.contains(noon) && !last.contains("Budget review"), qPrintable(last));
            }
        }
        // Outside the day view: nothing (a dialog would fail the script).
        {
            ScriptedDialogs dialogs;
            d.window->PageControl1->setCurrentIndex(TDeskDiary::WeekPage);
            d.window->JvTransparentButton7Click();
            QTest::qWait(20);
        }
    }

    // Changing appointments in the day view with the mouse and keyboard:
    // moving and resizing by rows, editing the description in place, each
    // written at once; another user's column refuses silently, and another
    // user's private appointment is never changed.
    void changeInView()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openDiaryCompany(*fx));
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        CRMDATA_GUARD(fillTwoDiaries(fx->db()));
        TempFolders folders;
        Diary d(*fx->dm->CRMDB);
        d.window->OnChooseTeam = [](TDeskDiary *, QStringList &team) {
            team = {"ANN", "BOB"};
            return true;
        };
        d.window->JvTransparentButton5Click();
        QVERIFY(QTest::qWaitForWindowExposed(d.window.get()));
        TJvTFDays *days = d.window->JvTFDays1;
        QWidget *view = days->viewport();
        days->ScrollToTime(QTime(8, 0));
        const auto rowOf = [&](const QTime &t) { return t.msecsSinceStartOfDay() / 60000 / days->Granularity(); };
        // A point in the left lane of a column, in the row of the time.
        const auto cellPoint = [&](int col, const QTime &t) {
            const QRect r = days->CellRect(col, rowOf(t));
            return QPoint(r.left() + 12, r.center().y());
        };
        const auto drag = [&](QPoint from, int rows) {
            const QPoint to = from + QPoint(0, rows * days->RowHeight);
            QTest::mousePress(view, Qt::LeftButton, {}, from);
            QTest::mouseMove(view, from + QPoint(0, rows > 0 ? 8 : -8));
            QTest::mouseMove(view, to);
            QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        };
        const auto stored = [&](const char *id, const char *field) { return apptField(fx->db(), id, field); };
        ScriptedDialogs noMessages;

        // Ann's budget review (9:00 to 10:30) an hour later, then its end a
        // row further.
        drag(cellPoint(0, QTime(9, 30)), 2);
        QCOMPARE(stored("A1", "StartTime").toTime(), QTime(10, 0));
        QCOMPARE(stored("A1", "EndTime").toTime(), QTime(11, 30));
        QCOMPARE(links(fx->db(), "A1"), QStringList{"ANN"});
        const QRect endRow = days->CellRect(0, rowOf(QTime(11, 30)));
        drag(QPoint(endRow.left() + 12, endRow.top() - 2), 1);
        QCOMPARE(stored("A1", "StartTime").toTime(), QTime(10, 0));
        QCOMPARE(stored("A1", "EndTime").toTime(), QTime(12, 0));
        QCOMPARE(d.manager.FindAppt("A1")->End(), at(12));

        // Bob's site visit in his column: neither moved nor resized.
        drag(cellPoint(1, QTime(10, 30)), 2);
        const QRect bobEnd = days->CellRect(1, rowOf(QTime(12, 0)));
        drag(QPoint(bobEnd.left() + 12, bobEnd.top() - 2), -2);
        QCOMPARE(stored("B1", "StartTime").toTime(), QTime(9, 30));
        QCOMPARE(stored("B1", "EndTime").toTime(), QTime(12, 0));
        QCOMPARE(d.manager.FindAppt("B1")->Start(), at(9, 30));

        // Ann's call edited in place: Return keeps the text, Escape drops it.
        days->SetSelection(0, rowOf(QTime(10, 0)), 0, rowOf(QTime(10, 0)));
        days->SetSelectedAppt(d.manager.FindAppt("A2"));
        days->setFocus();
        QTest::keyClick(days, Qt::Key_F2);
        QPlainTextEdit *editor = days->InplaceEditor();
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), QString("Call Acme Ltd"));
        QTest::keyClicks(editor, "Call Acme about the order");
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!days->InplaceEditor());
        QCOMPARE(stored("A2", "Description").toString(), QString("Call Acme about the order"));
        QTest::keyClick(days, Qt::Key_F2);
        QVERIFY(days->InplaceEditor());
        QTest::keyClicks(days->InplaceEditor(), "Scrap this");
        QTest::keyClick(days->InplaceEditor(), Qt::Key_Escape);
        QVERIFY(!days->InplaceEditor());
        QCOMPARE(d.manager.FindAppt("A2")->Description(), QString("Call Acme about the order"));
        QCOMPARE(stored("A2", "Description").toString(), QString("Call Acme about the order"));

        // A second click on the selected appointment opens the editor too.
        QTest::mouseClick(view, Qt::LeftButton, {}, cellPoint(0, QTime(11, 30)));
        QCOMPARE(days->SelectedAppt(), d.manager.FindAppt("A1"));
        QVERIFY(!days->InplaceEditor());
        QTest::mouseClick(view, Qt::LeftButton, {}, cellPoint(0, QTime(11, 30)));
        QTRY_VERIFY(days->InplaceEditor());
        QTest::keyClick(days->InplaceEditor(), Qt::Key_Escape);

        // Bob's private appointment: not in his column, nor anywhere once
        // the diary's own check is gone, since Ann cannot read it.
        for (const bool diaryCheck : {true, false}) {
            if (!diaryCheck)
                days->CanChangeAppt = nullptr;
            days->SetSelection(1, rowOf(QTime(15, 0)), 1, rowOf(QTime(15, 0)));
            days->SetSelectedAppt(d.manager.FindAppt("B2"));
            QTest::keyClick(days, Qt::Key_F2);
            QVERIFY(!days->InplaceEditor());
            drag(cellPoint(1, QTime(15, 0)), 2);
            QCOMPARE(stored("B2", "StartTime").toTime(), QTime(15, 0));
            QCOMPARE(stored("B2", "Description").toString(), QString("Dentist"));
        }
        // Bob's own site visit once the diary's check is gone: it moves.
        drag(cellPoint(1, QTime(10, 30)), 1);
        QCOMPARE(stored("B1", "StartTime").toTime(), QTime(10, 0));
    }

    // Explain enters the what's-this mode; the diary's controls and the
    // appointment editor's fields carry their help contexts.
    void explainAndHelpContexts()
    {
        TempFolders folders;
        TJvTFScheduleManager manager;
        TDeskDiary diary(nullptr, &manager);
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        diary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diary));
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        QTest::mouseClick(diary.ExplainButton, Qt::LeftButton);
        QVERIFY(QWhatsThis::inWhatsThisMode());
        QWhatsThis::leaveWhatsThisMode();

        const auto context = [](QWidget *w) { return w->property("helpContext").toInt(); };
        QCOMPARE(context(diary.GotoDatePicker), 201);
        QCOMPARE(context(diary.ResourceCombo), 202);
        QCOMPARE(context(diary.MonthCalendar1), 204);
        QCOMPARE(context(diary.PageControl1), 205);
        QCOMPARE(context(diary.JvTFWeeks1), 207);
        QCOMPARE(context(diary.JvTFMonths1), 207);
        QCOMPARE(context(diary.JvTFDays1), 208);
        QList<int> side;
        for (QToolButton *b : diary.SideButtons)
            side << context(b);
        QCOMPARE(side, (QList<int>{200010, 200011, 200012, 200013, 200014, 200015, 200016, 200017}));
        QVERIFY(!diary.JvTFDays1->whatsThis().isEmpty());

        TApptEdit edit(&diary);
        const QList<QPair<QWidget *, int>> fields = {
            {edit.Memo1, 21001}, {edit.JvColorComboBox1, 21002}, {edit.JvColorComboBox2, 21003},
            {edit.StartDate, 21004}, {edit.StartTime, 21005}, {edit.EndDate, 21006}, {edit.EndTime, 21007},
            {edit.AlarmEnabledCheck, 21008}, {edit.AlarmAdvanceEdit, 21009}, {edit.UpDown1, 21009},
            {edit.PersonalCheck, 21010}};
        for (const auto &[field, number] : fields)
            QCOMPARE(context(field), number);
    }

    // Off the day view, Add, Edit, Delete and Print stay available: the
    // first three say to switch to the day view, Print does nothing.
    void sideButtonsOffTheDayView()
    {
        TempFolders folders;
        TJvTFScheduleManager manager;
        TDeskDiary diary(nullptr, &manager);
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        diary.resize(1024, 768);
        diary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diary));
        int edits = 0;
        diary.OnEditAppt = [&](TDeskDiary *, TJvTFAppt *) { ++edits; };
        QTabBar *tabs = diary.PageControl1->tabBar();
        for (const int page : {int(TDeskDiary::WeekPage), int(TDeskDiary::MonthPage)}) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
            QCOMPARE(diary.PageControl1->currentIndex(), page);
            for (const int b : {0, 1, 2, 6})
                QVERIFY(diary.SideButtons[b]->isEnabled());
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk).text("Please switch to Day View to add an appointment");
            dialogs.message(mtInformation, mrOk).text("Please switch to Day View to edit an appointment");
            dialogs.message(mtInformation, mrOk).text("Please switch to Day View to delete an appointment");
            for (const int b : {0, 1, 2, 6})
                QTest::mouseClick(diary.SideButtons[b], Qt::LeftButton);
            QTest::qWait(20);   // a print would come once the click is dealt with
        }
        QCOMPARE(edits, 0);
    }

    void printPagesFromTheTopBar_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        QTest::newRow("all") << int(QPrinter::AllPages) << 0 << 0 << 3;
        QTest::newRow("selection") << int(QPrinter::Selection) << 0 << 0 << 1;
        QTest::newRow("pages 2 to 3") << int(QPrinter::PageRange) << 2 << 3 << 2;
        QTest::newRow("pages 3 to 9") << int(QPrinter::PageRange) << 3 << 9 << 1;
    }
    // A click on the top bar's own surface (with the gradient shown, only
    // its one-pixel border) asks for the window's pages to print and prints
    // each chosen page of the views on a page of its own.
    void printPagesFromTheTopBar()
    {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        TempFolders folders;
        TJvTFScheduleManager manager;
        TDeskDiary diary(nullptr, &manager);
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        diary.resize(1024, 768);
        diary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diary));
        diary.GotoDatePicker->setDate(Day);
        diary.PageControl1->setCurrentIndex(TDeskDiary::WeekPage);
        GradientPanel *bar = diary.Panel1;
        QVERIFY(bar->gradientVisible());
        QTemporaryDir dir;
        const QString file = dir.filePath("pages.pdf");
        // A point of the bar between its controls.
        const QPoint free((diary.ResourceCombo->geometry().right() + diary.JvClock1->geometry().left()) / 2,
                          bar->height() / 2);
        QVERIFY(!bar->childAt(free));
        {
            // Inside the gradient, and on a control: no dialog.
            ScriptedDialogs none;
            QTest::mouseClick(bar, Qt::LeftButton, {}, free);
            QTest::mouseClick(bar, Qt::LeftButton, {}, diary.JvClock1->geometry().center());
        }
        QList<int> offered;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<QPrintDialog>([&](QPrintDialog &shown) {
                offered = {shown.minPage(), shown.maxPage(), int(shown.testOption(QAbstractPrintDialog::PrintSelection))};
                QPrinter *printer = shown.printer();
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(file);
                printer->setPrintRange(QPrinter::PrintRange(range));
                printer->setFromTo(from, to);
                // Confirmed as it stands (OK would take the dialog's own
                // choice of printer over the file set here).
                shown.done(QDialog::Accepted);
                return ModalResult(mrNone);
            });
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 1));
        }
        // Pages 1 to 3 and the active page as a selection on offer.
        QCOMPARE(offered, (QList<int>{1, 3, 1}));
        QCOMPARE(ReportTest::pdfPages(file), pages);
        // Themes off: the gradient is hidden, and the bar's free surface
        // prints (here cancelled).
        bar->setGradientVisible(false);
        ScriptedDialogs dialogs;
        dialogs.modal<QPrintDialog>([](QPrintDialog &) { return mrCancel; });
        QTest::mouseClick(bar, Qt::LeftButton, {}, free);
    }

    // The keys work without a mouse-made selection: the day view has the
    // focus when the diary opens, an arrow selects the first slot in view,
    // the arrows move it (scrolling as needed) and pick up the appointment
    // in the slot, Return opens it.
    void keysWithoutTheMouse()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openDiaryCompany(*fx));
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        CRMDATA_GUARD(fillTwoDiaries(fx->db()));
        TempFolders folders;
        Diary d(*fx->dm->CRMDB);
        TJvTFDays *days = d.window->JvTFDays1;
        d.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.window.get()));
        QCOMPARE(QApplication::focusWidget(), days);
        days->ScrollToTime(QTime(8, 0));
        QVERIFY(!days->HasSelection());
        QList<TJvTFAppt *> opened;
        d.window->OnEditAppt = [&](TDeskDiary *, TJvTFAppt *appt) { opened << appt; };

        QTest::keyClick(days, Qt::Key_Down);
        QVERIFY(days->HasSelection());
        QCOMPARE(days->SelStart(), at(8));
        QCOMPARE(days->SelectedAppt(), d.manager.FindAppt("N1"));   // the overnight run ends at 8:30
        QTest::keyClick(days, Qt::Key_Down);
        QTest::keyClick(days, Qt::Key_Down);
        QCOMPARE(days->SelStart(), at(9));
        QCOMPARE(days->SelectedAppt(), d.manager.FindAppt("A1"));
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(opened, (QList<TJvTFAppt *>{d.manager.FindAppt("A1")}));

        // Down past the bottom of the view scrolls the slot into sight.
        for (int i = 0; i < 26; ++i)
            QTest::keyClick(days, Qt::Key_Down);
        QCOMPARE(days->SelStart(), at(22));
        QVERIFY(days->FirstVisibleRow() > 16);
        const QRect selected = days->CellRect(0, 44);
        QVERIFY2(days->viewport()->rect().contains(selected), qPrintable(QString::number(selected.top())));
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), nullptr);   // an empty slot: a new appointment

        // Reached by Tab, the view selects the first slot in view at once:
        // the user sees where Return and Add act.
        days->ClearSelection();
        QVERIFY(!days->HasSelection());
        days->ScrollToTime(QTime(9, 0));
        d.window->findChild<QTabWidget *>()->setFocus(Qt::OtherFocusReason);
        days->setFocus(Qt::TabFocusReason);
        QVERIFY(days->HasSelection());
        QCOMPARE(days->SelStart(), at(9));
        QCOMPARE(days->SelectedAppt(), d.manager.FindAppt("A1"));
    }

    // The week view shows each appointment's time whole and its text over
    // more rows when the cell is narrow; the month view at the diary's own
    // size shows what fits and a "+n" mark for the rest.
    void glanceTexts()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openDiaryCompany(*fx));
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        CRMDATA_GUARD(fillTwoDiaries(fx->db()));
        for (int i = 0; i < 5; ++i)
            CRMDATA_GUARD(insertAppt(fx->db(), QStringLiteral("X%1").arg(i), at(16 + i), at(16 + i, 30), {"ANN"},
                                     QStringLiteral("Extra %1").arg(i)));
        TempFolders folders;
        Diary d(*fx->dm->CRMDB);
        d.window->resize(d.window->sizeHint());
        d.window->PageControl1->setCurrentIndex(TDeskDiary::WeekPage);
        TJvTFWeeks *week = d.window->JvTFWeeks1;
        QVERIFY(QTest::qWaitForWindowExposed(d.window.get()));
        const int tuesday = int(week->Days().indexOf(Day));
        const QFontMetrics fm = week->fontMetrics();
        const int room = week->CellRect(tuesday).width() - 11;
        bool sawLunch = false;
        for (const TJvTFGlanceView::CellBlock &b : week->CellLayout(tuesday).blocks) {
            for (const QString &row : b.rows)
                QVERIFY2(fm.horizontalAdvance(row) <= room, qPrintable(row));
            if (b.appt->ID() != "S1")
                continue;
            sawLunch = true;
            QVERIFY2(b.rows.first().startsWith("1:00 PM"), qPrintable(b.rows.join('|')));
            QVERIFY2(b.rows.join(' ').contains("Team lunch"), qPrintable(b.rows.join('|')));
            // A click on the lunch's last row picks the lunch.
            const QPoint lastRow(week->CellRect(tuesday).center().x(), b.top + int(b.rows.size()) * (fm.height() + 2) - 2);
            QTest::mouseClick(week, Qt::LeftButton, {}, lastRow);
            QCOMPARE(week->SelectedAppt(), d.manager.FindAppt("S1"));
        }
        QVERIFY(sawLunch);
        d.window->grab().save(QStringLiteral("/tmp/diary2-week.png"));

        d.window->PageControl1->setCurrentIndex(TDeskDiary::MonthPage);
        TJvTFMonths *month = d.window->JvTFMonths1;
        const int tenth = int(month->Days().indexOf(Day));
        const TJvTFGlanceView::CellContent content = month->CellLayout(tenth);
        // Ann's day holds ten appointments: some show, the rest are counted.
        QCOMPARE(month->CellAppointments(Day).size(), 10);
        QVERIFY2(!content.blocks.isEmpty(), qPrintable(QString::number(month->CellRect(tenth).height())));
        QCOMPARE(int(content.blocks.size()) + content.more, 10);
        QVERIFY(content.more > 0);
        QCOMPARE(month->CellLines(tenth).last(), QStringLiteral("+%1").arg(content.more));
        d.window->grab().save(QStringLiteral("/tmp/diary2-month.png"));
        // Smaller than a row under the title: the mark alone counts them all.
        month->resize(month->width(), 6 * month->fontMetrics().height() * 2);
        QVERIFY(month->CellLayout(tenth).blocks.isEmpty());
        QCOMPARE(month->CellLines(tenth), QStringList{"+10"});
    }

    // A new data folder's settings file (the one the run script puts there)
    // gives the diary light working and other hours, under black text.
    void newDataFolderColours()
    {
        TempFolders folders;
        const QString shipped = qEnvironmentVariable("VANTORELL_SOURCE_DIR") + "/scripts/data-folder/Tolva.Ini";
        QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
        QVERIFY(QFile::copy(shipped, folders.iniDir() + "/Tolva.Ini"));
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        TJvTFScheduleManager manager;
        TDeskDiary diary(nullptr, &manager);
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        diary.resize(1024, 768);
        diary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&diary));
        const QColor work = diary.JvTFDays1->PrimeColor, off = diary.JvTFDays1->OffColor;
        QVERIFY2(work.lightness() >= 180 && off.lightness() >= 160, qPrintable(work.name() + off.name()));
        QVERIFY(work != off);
        diary.JvTFDays1->ScrollToTime(QTime(6, 0));
        diary.grab().save(QStringLiteral("/tmp/diary3-new-data-folder.png"));

        // Without the file, the colour numbers 11 and 8 as before.
        QVERIFY(QFile::remove(folders.iniDir() + "/Tolva.Ini"));
        diary.LoadSettings();
        QCOMPARE(diary.JvTFDays1->PrimeColor, QColor(11, 0, 0));
        QCOMPARE(diary.JvTFDays1->OffColor, QColor(8, 0, 0));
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
