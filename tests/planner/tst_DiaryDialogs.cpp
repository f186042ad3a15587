/*
 * Drives the planner's appointment, sharing and team-view dialogs through the diary window's own
 * button handlers, then checks the outcome in the database, in the schedule manager and in what
 * other users' diaries show. A test builds the diary for a fixed day, selects time in the day
 * grid, and queues handlers in ScriptedDialogs before the click that opens the dialog, because
 * that click returns only once the dialog has closed. Inside a handler the real widgets are filled
 * in and the real OK button is pressed, so the dialog's own checks run. The database tests run
 * against a fixture whose global data module is cleared again when the test ends.
 */
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "planner/ApptEdit.h"
#include "planner/Diary.h"
#include "planner/DiaryDialogs.h"
#include "planner/DiaryResources.h"
#include "platform/IniFile.h"
#include "tests/planner/DiaryTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DayView.h"
#include "widgets/GlanceView.h"
#include "widgets/WinColor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

using namespace DiaryTest;

namespace {
// The grid selections, the date picker and the expected dates all rest on this one day, so the
// results don't depend on when the tests run.
const QDate Day(2026, 3, 10);

QDateTime at(int hour, int minute = 0)
{
    return QDateTime(Day, QTime(hour, minute));
}

// The tests pick entries by position, so the order of these keys matters: Work, Meeting, Personal
// time and Holiday are categories 0 to 3, and Low, Normal and High are priorities 0 to 2.
// Inserting or moving a key shifts the indexes used below. Callers create their TempFolders first,
// then write the keys, then open the editor.
void writeColourKeys()
{
    IniFile ini(SettingsFiles::tolvaIni());
    ini.writeInteger("Task Categories", "Work", 16777088);
    ini.writeInteger("Task Categories", "Meeting", 8454016);
    ini.writeInteger("Task Categories", "Personal time", 8421631);
    ini.writeInteger("Task Categories", "Holiday", 65535);
    ini.writeInteger("Task Priorities", "Low", 255);
    ini.writeInteger("Task Priorities", "Normal", 65280);
    ini.writeInteger("Task Priorities", "High", 16711680);
}

// The diary of Ann, with Bob and Carl as the company's other users; the
// real dialogs behind its buttons.
struct Diary
{
    // Members are destroyed in reverse order, so the window goes before the manager it points to.
    TJvTFScheduleManager manager;
    DiaryStore store;
    std::unique_ptr<TDeskDiary> window;
    explicit Diary(CRMDataFixture &fx) : store(*fx.dm->CRMDB)
    {
        // The staff rows go in before the window is built, so that the dialogs have three users to
        // list.
        for (const char *user : {"ANN", "BOB", "CARL"})
            fx.insert(QStringLiteral("Staff"), {{"User", user}, {"Password", user}, {"Access", 7}});
        // The logged-on user and the manager's viewer are set separately and must name the same
        // person. Both are in place before the window is constructed.
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        manager.SetStore(&store);
        manager.Viewer = "ANN";
        window = std::make_unique<TDeskDiary>(nullptr, &manager);
        // The unique_ptr owns the window. If Qt also deleted it on close, it would be destroyed
        // twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        connectDiaryDialogs(window.get());
        window->resize(1024, 768);
        window->show();
        window->GotoDatePicker->setDate(Day);
    }
    // Turns clock times into grid rows, with `to` as the exclusive end. With 30-minute rows
    // starting at midnight, 10:00 to 11:30 gives first row 600 / 30 = 20 and last row 690 / 30 - 1
    // = 22, because SetSelection takes the last row as included. Times should fall on row
    // boundaries, since the division drops any remainder, and `to` must be at least one row after
    // `from`.
    void select(const QTime &from, const QTime &to, int col = 0)
    {
        TJvTFDays *days = window->JvTFDays1;
        const int g = days->Granularity();
        const int start = days->GridStartTime().msecsSinceStartOfDay() / 60000;
        days->SetSelection(col, (from.msecsSinceStartOfDay() / 60000 - start) / g, col,
                           (to.msecsSinceStartOfDay() / 60000 - start) / g - 1);
    }
};

// What another user's diary shows: a schedule manager of its own over the
// same tables.
QStringList seenBy(engine::Database &db, const QString &user, const QString &apptID)
{
    // A fresh store and manager hold nothing from Ann's session, so what they find has come from
    // the tables.
    DiaryStore store(db);
    TJvTFScheduleManager manager;
    manager.SetStore(&store);
    manager.Viewer = user;
    // The user is both the schedule asked for and the viewer, so DisplayText gives the wording
    // that this user would read.
    for (TJvTFAppt *appt : manager.Appointments(user, Day, Day))
        if (appt->ID() == apptID)
            return {manager.DisplayText(*appt)};
    // An empty list means the diary does not hold the appointment at all. One that is held gives a
    // list of one text, even if that text is blank, so the two cases can't be confused.
    return {};
}

// Presses the actual button instead of calling accept(), so validation and any message box happen
// inside this call. The dialog may still be open afterwards. The dialog must contain a button box
// with an OK button, as neither pointer is checked.
void clickOk(QDialog &d)
{
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

void tick(TDiaryResourceList &d, const QString &name, bool on)
{
    const QList<QListWidgetItem *> items = d.ResourcesCheckList->findItems(name, Qt::MatchExactly);
    // A failed comparison returns from tick() only. The calling handler carries on and still
    // closes its dialog.
    QCOMPARE(items.size(), 1);
    items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}
}

// Qt Test pairs each test with the slot of the same name ending in _data and runs it once for each
// row added there. badColourKey has no such slot and runs once.
class TestDiaryDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addEditShare_data() { CompanyTestDb::addBackendRows(); }
    // Ann books a private appointment from her selection, moves its end (an
    // end before the start is refused at OK and Cancel still leaves it), and
    // shares it with Bob: Bob's diary shows its text, Carl's never holds it,
    // and unsharing takes it out of Bob's diary again.
    void addEditShare()
    {
        DIARY_FIXTURE(fx);
        // Runs on every way out, including the early return of a failed check. Locals are
        // destroyed in reverse order, so the diary has gone by then and the fixture is still
        // alive.
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        TempFolders folders;
        writeColourKeys();
        std::unique_ptr<Diary> d;
        CRMDATA_GUARD(d = std::make_unique<Diary>(*fx));
        engine::Database &db = fx->db();
        d->select(QTime(10, 0), QTime(11, 30));
        QString id;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TApptEdit>([&](TApptEdit &e) {
                // QCOMPARE and QVERIFY leave the enclosing function with a plain return, which a
                // handler that must return a modal result cannot do. The inner lambda takes that
                // return, so after a failed check the handler still goes on to close the dialog.
                [&] {
                    QCOMPARE(e.windowTitle(), QString("Add Appointment"));
                    QCOMPARE(QDateTime(e.StartDate->date(), e.StartTime->time()), at(10));
                    QCOMPARE(QDateTime(e.EndDate->date(), e.EndTime->time()), at(11, 30));
                    QVERIFY(e.AlarmEnabledCheck->isChecked());
                    QCOMPARE(e.AlarmAdvanceEdit->text(), QString("15"));
                    QVERIFY(e.AlarmAdvanceEdit->isReadOnly());
                    QCOMPARE(e.JvColorComboBox1->currentText(), QString("Work"));
                    QCOMPARE(e.JvColorComboBox2->currentText(), QString("Low"));
                }();
                // The appointment already exists while the editor is open, so its ID is noted here
                // to look up the stored row later.
                id = e.Appt->ID();
                e.Memo1->setPlainText("Appraisal with Bob");
                e.PersonalCheck->click();
                // Index 2 is High, whose colour the bar is expected to take below.
                e.JvColorComboBox2->setCurrentIndex(2);
                // Fifteen steps up from the default of 15 give the 30 stored as AlarmAdvance. The
                // edit box itself is read-only, so the value is changed through the spin control.
                e.UpDown1->stepBy(15);
                e.grab().save(QStringLiteral("/tmp/diary2-apptedit.png"));
                clickOk(e);
                // mrNone leaves the result to the OK click, which has already closed the dialog.
                // Handlers that want to give up return mrCancel instead.
                return mrNone;
            });
            CRMDATA_GUARD(d->window->JvTransparentButton1Click());
        }
        QVERIFY(!id.isEmpty());
        QCOMPARE(apptField(db, id, "Description").toString(), QString("Appraisal with Bob"));
        QCOMPARE(apptField(db, id, "Private").toBool(), true);
        QCOMPARE(apptField(db, id, "Category").toInt(), 2);   // "Personal time", chosen by the private tick
        QCOMPARE(apptField(db, id, "Priority").toInt(), 2);
        QCOMPARE(apptField(db, id, "AlarmAdvance").toInt(), 30);
        QCOMPARE(apptField(db, id, "StartTime").toTime(), QTime(10, 0));
        QCOMPARE(apptField(db, id, "EndTime").toTime(), QTime(11, 30));
        QCOMPARE(links(db, id), QStringList{"ANN"});

        TJvTFAppt *appt = d->manager.FindAppt(id);
        QVERIFY(appt);
        // The appointment's colour follows the private tick and its bar follows the priority:
        // 16711680 is the value that writeColourKeys stores for High.
        QCOMPARE(appt->Color, WinColor::toQColor(TApptEdit::PrivateColour));
        QCOMPARE(appt->BarColor, WinColor::toQColor(16711680));
        // The edit and share buttons act on the selected appointment, so it must be selected
        // before either is pressed.
        d->window->JvTFDays1->SetSelectedAppt(appt);
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TApptEdit>([&](TApptEdit &e) {
                // 9:00 is earlier than the 10:00 start on the same day. The warning queued below
                // is answered inside clickOk, and the editor is still visible when that call
                // returns.
                e.EndTime->setTime(QTime(9, 0));
                clickOk(e);   // refused: the dialog stays open
                return e.isVisible() ? mrCancel : mrNone;
            });
            dialogs.message(mtWarning, mrOk).text("The appointment ends before it starts.");
            dialogs.modal<TApptEdit>([&](TApptEdit &e) {
                [&] { QCOMPARE(e.windowTitle(), QString("Edit Appointment")); }();
                e.EndTime->setTime(QTime(12, 15));
                clickOk(e);
                return mrNone;
            });
            // Two presses use up the two editor handlers in the order they were queued: the first
            // is refused and cancelled, the second moves the end to 12:15.
            CRMDATA_GUARD(d->window->JvTransparentButton2Click());
            CRMDATA_GUARD(d->window->JvTransparentButton2Click());
        }
        QCOMPARE(apptField(db, id, "EndTime").toTime(), QTime(12, 15));
        QCOMPARE(apptField(db, id, "Private").toBool(), true);

        QCOMPARE(seenBy(db, "BOB", id), QStringList());
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TShare>([&](TShare &s) {
                [&] {
                    // Positions are compared instead of the whole list, so other names may be
                    // present. indexOf gives -1 for a missing name, so ANN at 0 or later followed
                    // by strictly rising positions also proves that BOB and CARL are listed.
                    const QStringList names = s.Names();
                    QVERIFY2(names.indexOf("ANN") >= 0 && names.indexOf("ANN") < names.indexOf("BOB")
                                 && names.indexOf("BOB") < names.indexOf("CARL"),
                             qPrintable(names.join(',')));
                    QCOMPARE(s.Ticked(), QStringList{"ANN"});
                }();
                tick(s, "BOB", true);
                s.grab().save(QStringLiteral("/tmp/diary2-share.png"));
                clickOk(s);
                return mrNone;
            });
            CRMDATA_GUARD(d->window->JvTransparentButton4Click());
        }
        QCOMPARE(links(db, id), (QStringList{"ANN", "BOB"}));
        // Bob is one of its schedules, so he reads it; Carl's diary does not hold it.
        QCOMPARE(seenBy(db, "BOB", id), QStringList{"Appraisal with Bob"});
        QCOMPARE(seenBy(db, "CARL", id), QStringList());
        // Anyone outside its schedules (Carl in a team view) sees only that it is taken.
        d->manager.Viewer = "CARL";
        // Only the viewer changes here. The appointment is the same object in Ann's manager, so
        // the wording is decided when DisplayText is called.
        QCOMPARE(d->manager.DisplayText(*appt), TJvTFScheduleManager::NotAvailableText());
        // The window uses this same manager, so Ann is made the viewer again before the next
        // dialog opens.
        d->manager.Viewer = "ANN";

        {
            ScriptedDialogs dialogs;
            dialogs.modal<TShare>([&](TShare &s) {
                [&] { QCOMPARE(s.Ticked(), (QStringList{"ANN", "BOB"})); }();
                tick(s, "BOB", false);
                clickOk(s);
                return mrNone;
            });
            CRMDATA_GUARD(d->window->JvTransparentButton4Click());
        }
        QCOMPARE(links(db, id), QStringList{"ANN"});
        QCOMPARE(seenBy(db, "BOB", id), QStringList());

        // Nobody ticked: No keeps the dialog open, Yes deletes the appointment.
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TShare>([&](TShare &s) {
                tick(s, "ANN", false);
                // The first OK meets the No answer and the second meets the Yes, because queued
                // messages are answered in order. Both happen within one opening of the dialog.
                clickOk(s);
                [&] { QVERIFY(s.isVisible()); }();
                clickOk(s);
                return mrNone;
            });
            dialogs.message(mtConfirmation, mrNo).textContains("removed this appointment from all schedules");
            dialogs.message(mtConfirmation, mrYes).buttons(mbYesNo);
            CRMDATA_GUARD(d->window->JvTransparentButton4Click());
        }
        // An invalid value means there is no such row. The row, its links to schedules and the
        // manager's own copy must all be gone, so `appt` must not be used after this point.
        QVERIFY(!apptField(db, id, "ApptID").isValid());
        QVERIFY(links(db, id).isEmpty());
        QVERIFY(!d->manager.FindAppt(id));
    }

    void newAppointment_data() { CompanyTestDb::addBackendRows(); }
    // Cancel on a new appointment writes nothing and lets it go; the fourth
    // category ticks the private box, which moves the category to the first
    // one named for private or personal time; a selection across Ann's and
    // Bob's columns in the team view books it in both diaries.
    void newAppointment()
    {
        DIARY_FIXTURE(fx);
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        TempFolders folders;
        writeColourKeys();
        std::unique_ptr<Diary> d;
        CRMDATA_GUARD(d = std::make_unique<Diary>(*fx));
        engine::Database &db = fx->db();
        // Opening the editor creates an appointment in the manager, so the count taken beforehand
        // shows whether Cancel let it go.
        const int held = d->manager.HeldCount();
        d->select(QTime(14, 0), QTime(14, 30));
        QString cancelled;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TApptEdit>([&](TApptEdit &e) {
                cancelled = e.Appt->ID();
                e.Memo1->setPlainText("Never booked");
                // Index 3 is Holiday. Choosing it ticks the private box, and that tick in turn
                // moves the choice back to index 2, Personal time.
                e.JvColorComboBox1->setCurrentIndex(3);
                [&] {
                    QVERIFY(e.PersonalCheck->isChecked());
                    QCOMPARE(e.JvColorComboBox1->currentText(), QString("Personal time"));
                }();
                return mrCancel;
            });
            CRMDATA_GUARD(d->window->JvTransparentButton1Click());
        }
        QVERIFY(!cancelled.isEmpty());
        QCOMPARE(d->manager.HeldCount(), held);
        QVERIFY(!d->manager.FindAppt(cancelled));
        QVERIFY(!apptField(db, cancelled, "ApptID").isValid());
        QVERIFY(links(db, cancelled).isEmpty());

        // Without a selection: one row from now on the picker's date.
        d->window->JvTFDays1->ClearSelection();
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TApptEdit>([&](TApptEdit &e) {
                [&] {
                    QCOMPARE(e.StartDate->date(), Day);
                    QCOMPARE(e.EndDate->date(), Day);
                    // One grid row is 30 minutes, or 1800 seconds. The start itself depends on the
                    // clock, so only the length is checked.
                    QCOMPARE(e.StartTime->time().secsTo(e.EndTime->time()), 30 * 60);
                }();
                return mrCancel;
            });
            // Passing no appointment asks for a new one. This goes straight to the editor without
            // the diary's button.
            TApptEdit::Run(d->window.get(), nullptr);
        }
        QCOMPARE(d->manager.HeldCount(), held);

        {
            ScriptedDialogs dialogs;
            dialogs.modal<TVisibleResources>([&](TVisibleResources &v) {
                // Ann is ticked already, so adding Bob gives the day view two columns, Ann's at 0
                // and Bob's at 1.
                tick(v, "BOB", true);
                clickOk(v);
                return mrNone;
            });
            CRMDATA_GUARD(d->window->JvTransparentButton5Click());
        }
        // The arguments are first column, first row, last column and last row, with the last ones
        // included. This marks rows 20 and 21 in columns 0 and 1, and each column covered adds its
        // user to the new appointment.
        d->window->JvTFDays1->SetSelection(0, 20, 1, 21);
        QString id;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TApptEdit>([&](TApptEdit &e) {
                id = e.Appt->ID();
                e.Memo1->setPlainText("Planning");
                clickOk(e);
                return mrNone;
            });
            CRMDATA_GUARD(d->window->JvTransparentButton1Click());
        }
        QCOMPARE(links(db, id), (QStringList{"ANN", "BOB"}));
        QCOMPARE(apptField(db, id, "Private").toBool(), false);
        QCOMPARE(seenBy(db, "BOB", id), QStringList{"Planning"});
    }

    // A date typed into the appointment is kept only as typed: an impossible
    // one ("31/02/2026") still being typed at OK is refused once, the editor
    // stays open with the date as it was and nothing is booked; a possible
    // one is the date booked.
    void typedDateIsKeptOnlyAsTyped_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("end");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("booked");   // none: refused
        // Two backends with four typed dates each make eight rows.
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            // The empty QDate is how a row says that the typed date must be refused. The test
            // branches on its validity.
            QTest::addRow("%s, start 31 February", backend) << b << false << "31/02/2026" << QDate();
            QTest::addRow("%s, end 31 February", backend) << b << true << "31/02/2026" << QDate();
            QTest::addRow("%s, end the next day", backend) << b << true << "11/03/2026" << QDate(2026, 3, 11);
            QTest::addRow("%s, start the day before", backend) << b << false << "09/03/2026" << QDate(2026, 3, 9);
        }
    }
    void typedDateIsKeptOnlyAsTyped()
    {
        QFETCH(bool, end);
        QFETCH(QString, typed);
        QFETCH(QDate, booked);
        DIARY_FIXTURE(fx);
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        const QLocale machine;
        // The editor takes its date format from the default locale, so this must be set before it
        // opens. Under a month-first locale "11/03/2026" would mean 3 November. The machine's own
        // locale is put back on every way out.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(machine); });
        TempFolders folders;
        writeColourKeys();
        std::unique_ptr<Diary> d;
        CRMDATA_GUARD(d = std::make_unique<Diary>(*fx));
        d->select(QTime(10, 0), QTime(11, 30));
        QString id;
        bool stayedOpen = false;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TApptEdit>([&](TApptEdit &e) {
                id = e.Appt->ID();
                DateBox *box = end ? e.EndDate : e.StartDate;
                [&] {
                    // Key events reach the date box only if its window is active and the box has
                    // the focus, so both are waited for before typing.
                    QVERIFY(QTest::qWaitForWindowActive(&e));
                    QCOMPARE(box->displayFormat(), QStringLiteral("dd/MM/yyyy"));
                    box->setFocus(Qt::TabFocusReason);
                    QTRY_VERIFY(box->hasFocus());
                    // The focused widget is looked up again for each character, so the keys follow
                    // the focus if it moves.
                    for (const QChar c : typed)
                        QTest::keyClicks(QApplication::focusWidget(), QString(c));
                }();
                clickOk(e);   // the focus still in the box
                // Recorded for the check after the dialog has closed. An accepted date needs
                // nothing more, while a refused one has its box inspected and is then cancelled.
                stayedOpen = e.isVisible();
                if (!stayedOpen)
                    return mrNone;
                [&] {
                    // The value and the visible text are checked separately, since a box could
                    // keep 10 March as its date and still show the refused characters.
                    QCOMPARE(box->date(), Day);
                    QCOMPARE(box->findChild<QLineEdit *>()->text(), QStringLiteral("10/03/2026"));
                }();
                return mrCancel;
            });
            // The message is queued only for the refused rows, with the text exactly as typed:
            // '31/02/2026' is not a valid date.
            if (!booked.isValid())
                dialogs.message(mtError, mrOk).text(QStringLiteral("'%1' is not a valid date").arg(typed));
            CRMDATA_GUARD(d->window->JvTransparentButton1Click());
        }
        QVERIFY(!id.isEmpty());
        QCOMPARE(stayedOpen, !booked.isValid());
        engine::Database &db = fx->db();
        if (!booked.isValid()) {
            QVERIFY(!apptField(db, id, "ApptID").isValid());
            return;
        }
        // Only the box typed into may change. For "11/03/2026" typed as the end, the start stays
        // on 10 March and the end becomes 11 March, with both times still those of the selection.
        QCOMPARE(apptField(db, id, "StartDate").toDate(), end ? Day : booked);
        QCOMPARE(apptField(db, id, "EndDate").toDate(), end ? booked : Day);
        QCOMPARE(apptField(db, id, "StartTime").toTime(), QTime(10, 0));
        QCOMPARE(apptField(db, id, "EndTime").toTime(), QTime(11, 30));
    }

    void visibleResources_data() { CompanyTestDb::addBackendRows(); }
    // The first opening ticks Ann alone; the choice sets the three views and
    // is what the next opening shows; nobody ticked leaves them empty.
    void visibleResources()
    {
        DIARY_FIXTURE(fx);
        const auto reset = qScopeGuard([] { CRMDataModule = nullptr; });
        TempFolders folders;
        std::unique_ptr<Diary> d;
        CRMDATA_GUARD(d = std::make_unique<Diary>(*fx));
        // One script serves all three openings, with each handler queued just before its click.
        // The colour keys aren't written because the appointment editor is never opened here.
        ScriptedDialogs dialogs;
        dialogs.modal<TVisibleResources>([&](TVisibleResources &v) {
            [&] {
                // Row 0 is a heading that can't be ticked, so the users start at row 1.
                QCOMPARE(v.ResourcesCheckList->item(0)->text(), TVisibleResources::HeaderText());
                QVERIFY(!(v.ResourcesCheckList->item(0)->flags() & Qt::ItemIsUserCheckable));
                QCOMPARE(v.Ticked(), QStringList{"ANN"});
            }();
            tick(v, "CARL", true);
            clickOk(v);
            return mrNone;
        });
        d->window->JvTransparentButton5Click();
        // The day, week and month views each keep their own list of schedules, so all three are
        // checked for the same choice.
        QCOMPARE(d->window->JvTFDays1->ComparativeSchedules(), (QStringList{"ANN", "CARL"}));
        QCOMPARE(d->window->JvTFWeeks1->Schedules(), (QStringList{"ANN", "CARL"}));
        QCOMPARE(d->window->JvTFMonths1->Schedules(), (QStringList{"ANN", "CARL"}));
        QCOMPARE(d->window->ResourceCombo->currentText(), QString("Team View"));

        dialogs.modal<TVisibleResources>([&](TVisibleResources &v) {
            [&] { QCOMPARE(v.Ticked(), (QStringList{"ANN", "CARL"})); }();
            v.SetTicked({});
            clickOk(v);
            return mrNone;
        });
        d->window->JvTransparentButton5Click();
        QVERIFY(d->window->JvTFDays1->ComparativeSchedules().isEmpty());
        QVERIFY(d->window->JvTFWeeks1->Schedules().isEmpty());
        QVERIFY(d->window->JvTFMonths1->Schedules().isEmpty());

        // Cancel changes nothing.
        dialogs.modal<TVisibleResources>([&](TVisibleResources &v) {
            // Bob is ticked and the dialog then cancelled, so the empty choice made before must
            // still stand.
            tick(v, "BOB", true);
            return mrCancel;
        });
        d->window->JvTransparentButton5Click();
        QVERIFY(d->window->JvTFDays1->ComparativeSchedules().isEmpty());
    }

    // A colour key that is not a whole number stops the editor from opening.
    void badColourKey()
    {
        // No database is needed: the manager has no store, and the failure comes from reading the
        // settings.
        TempFolders folders;
        IniFile ini(SettingsFiles::tolvaIni());
        ini.writeString("Task Categories", "Work", "blue");
        TJvTFScheduleManager manager;
        TDeskDiary diary(nullptr, &manager);
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        // The diary is built without trouble despite the bad key. It is the editor's constructor
        // that throws, so no half-built editor is left behind.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TApptEdit editor(&diary));
    }
};

VANTORELL_TEST(TestDiaryDialogs)
#include "tst_DiaryDialogs.moc"
