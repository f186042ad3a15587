/*
 * Drives the campaigns window as a user would, by mouse and keyboard, and then reads the campaign
 * table through a separate engine::Table to see what was really stored. A test makes the company
 * and the settings, usually stores one campaign, and only then opens the window, which shows that
 * campaign. Steps travel as one memo value, written and read here with the same CampaignPlan calls
 * and stream formats. Message boxes are scripted before the action that raises them. The tests run
 * once per database back end, and the window is declared after the fixture so that it is destroyed
 * first.
 */
#include "contacts/CampaignPrint.h"
#include "contacts/Campaigns.h"
#include "engine/Values.h"
#include "reports/ReportModel.h"
#include "tests/support/AppFontSize.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/MdiHost.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbMemo.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QScopeGuard>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

using namespace ContactsTest;
using TimeLine::fromDate;

namespace {

using Host = MdiHost<TCampaignForm>;
// The table name carries the company name as its prefix, so it has to match the company that the
// fixture creates.
const QString Campaigns = QStringLiteral("CRMData1MC");

engine::Currency money(const char *text)
{
    return *engine::Currency::parse(QString::fromLatin1(text));
}

// The settings the window reads: home currency GBP, reference EUR at 1.25.
void settings(bool home = true, bool salesValues = true)
{
    // These are global variables that outlive a test, so a test calls this before opening its
    // window instead of relying on what an earlier one left. At 1.25, 125 in home currency is 100
    // in reference currency.
    TolvaVars::UseHomeCurrency = home;
    TolvaVars::ShowSalesValues = salesValues;
    TolvaVars::CurrencyRate = 1.25;
    TolvaVars::BaseCurrencySymbol = QStringLiteral("£");
    TolvaVars::CoreCurrencySymbol = QStringLiteral("€");
}

// A stored campaign whose steps are the given items.
void addCampaign(CRMDataFixture &fx, const QString &name, const TJvTimeItems &steps)
{
    // The row goes straight into the table, past the window, so a test can start from values that
    // the step panel would refuse, such as a negative duration.
    fx.insert(Campaigns, {{"Campaign", name},
                          {"Manager", QStringLiteral("Ann")},
                          {"Objective", QStringLiteral("More leads")},
                          {"Steps", engine::memoValue(CampaignPlan::saveSteps(steps, TimeLine::StreamFormats::system()))}});
}

// The new step belongs to the list; the returned pointer serves only to set further values on it.
TJvTimeItem *step(TJvTimeItems &items, const QString &caption, QDate start, int days, int level)
{
    TJvTimeItem *item = items.Add();
    item->SetCaption(caption);
    item->SetDate(fromDate(start));
    item->SetWidth(days);
    item->SetLevel(level);
    return item;
}

// The table is opened afresh for each call, so the value comes from storage and not from what the
// window holds. It reads the first row, which is enough while a test keeps a single campaign, and
// gives an invalid QVariant when there is none.
QVariant stored(CRMDataFixture &fx, const char *field)
{
    engine::Table t(fx.db(), Campaigns);
    t.open();
    const QVariant v = t.isEmpty() ? QVariant() : t.fieldByName(QString::fromLatin1(field)).value();
    t.close();
    return v;
}

// The steps as stored.
std::unique_ptr<TJvTimeItems> storedSteps(CRMDataFixture &fx)
{
    // The steps go into a list of their own, independent of the window's timeline, so the two can
    // be compared while an edit is still unsaved.
    auto items = std::make_unique<TJvTimeItems>();
    CampaignPlan::loadSteps(*items, engine::memoBytes(stored(fx, "Steps")), TimeLine::StreamFormats::system());
    return items;
}

std::unique_ptr<Host> open()
{
    // The tests work mainly on the second page; the one for Results switches back to the first. A
    // fixed window size keeps the timeline wide enough for the mouse positions used below.
    auto host = std::make_unique<Host>(QSize(1000, 700));
    host->w->PageControl1->setCurrentIndex(1);
    return host;
}

// A stored campaign with these steps, in a new window.
std::unique_ptr<Host> openCampaign(CRMDataFixture &fx, const QString &name, const TJvTimeItems &steps)
{
    addCampaign(fx, name, steps);
    return open();
}

void click(QAbstractButton *b)
{
    // A real mouse click at the centre needs the button to be visible and enabled, and can move
    // the focus, unlike calling click() on the button.
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

void typeInto(QLineEdit *edit, const QString &text)
{
    // The selected text is replaced by the first key. An empty text sends no key at all and would
    // leave the old contents in place.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Drags with the mouse from one point of the timeline to another.
void drag(TJvTimeLine *t, QPoint from, QPoint to)
{
    // The move goes through a point 20 pixels to the right first, so the timeline sees motion with
    // the button held before the pointer reaches its target.
    QTest::mousePress(t, Qt::LeftButton, {}, from);
    QTest::mouseMove(t, from + QPoint(20, 0));
    QTest::mouseMove(t, to);
    QTest::mouseRelease(t, Qt::LeftButton, {}, to);
}

// Adds a step through the step panel, by keyboard.
void addStepByPanel(TCampaignForm *w, const QString &caption, int days, const QString &cost, const QString &note)
{
    // The start date is left as the panel proposes it, which is today. The helper does not check
    // that the panel closes, because one test expects the step to be refused. A failed QVERIFY in
    // here ends only the helper, not the test that called it.
    click(w->AddStepButton);
    QVERIFY(w->stepPanelShown());
    typeInto(w->StepCaption, caption);
    w->SequenceEdit->setValue(2);
    typeInto(w->DaysEdit, QString::number(days));
    typeInto(w->CostEdit, cost);
    w->StepNotes->setFocus();
    QTest::keyClicks(w->StepNotes, note);
    click(w->StepAddButton);
}

}

class TestCampaigns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveAndReload_data() { CompanyTestDb::addBackendRows(); }
    // A campaign typed in, with its budget in the home currency, and a step
    // added through the panel, is stored and comes back in a new window.
    void saveAndReload()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        {
            std::unique_ptr<Host> host;
            CRMDATA_GUARD(host = open());
            TCampaignForm *w = host->w;
            // The step is added while the new campaign is still being edited, so nothing is stored
            // until Save. The window is then destroyed at the end of the block, and what follows
            // can come only from the database.
            host->click(RecordButtonBar::Add);
            QVERIFY(w->editing());
            typeInto(w->CampaignEdit, QStringLiteral("Spring launch"));
            typeInto(w->BudgetEdit, QStringLiteral("1000.10"));
            addStepByPanel(w, QStringLiteral("Mailshot"), 14, QStringLiteral("125"), QStringLiteral("Print run"));
            QVERIFY(!w->stepPanelShown());
            QCOMPARE(w->Timeline->Items().Count(), 1);
            host->click(RecordButtonBar::Save);
            QVERIFY(!w->editing());
        }
        QCOMPARE(stored(*fx, "Campaign").toString(), QStringLiteral("Spring launch"));
        QCOMPARE(stored(*fx, "Budget").value<engine::Currency>().toString(), QStringLiteral("1000.1"));
        // The typed amount is kept as it is and the other follows from the rate: 1000.10 / 1.25 =
        // 800.08.
        QCOMPARE(stored(*fx, "EBudget").value<engine::Currency>().toString(), QStringLiteral("800.08"));
        {
            std::unique_ptr<Host> host;
            CRMDATA_GUARD(host = open());
            TCampaignForm *w = host->w;
            QCOMPARE(w->Timeline->Items().Count(), 1);
            TJvTimeItem *s = w->Timeline->Items()[0];
            QCOMPARE(s->Caption(), QStringLiteral("Mailshot"));
            // The sequence number typed in the panel is stored as the level of the step.
            QCOMPARE(s->Level(), 2);
            QCOMPARE(s->Width(), 14);
            QCOMPARE(TimeLine::toDate(s->Date()), QDate::currentDate());
            QCOMPARE(s->TaskCost(), money("125"));
            // The cost was typed in home currency: 125 / 1.25 = 100.
            QCOMPARE(s->TaskCostE(), money("100"));
            QCOMPARE(CampaignPlan::stepNote(*s), QStringLiteral("Print run"));
            QCOMPARE(w->TaskList->topLevelItemCount(), 1);
            // The step starts today with nothing done, so it is not yet late.
            QCOMPARE(w->TaskList->topLevelItem(0)->text(5), QStringLiteral("Not started yet"));
            QVERIFY(w->StatusLine->text().startsWith(QStringLiteral("Total of 1 tasks/events - 0 completed")));
        }
        // In the reference currency the typed budget is EBudget.
        settings(false);
        {
            std::unique_ptr<Host> host;
            CRMDATA_GUARD(host = open());
            host->click(RecordButtonBar::Edit);
            typeInto(host->w->BudgetEdit, QStringLiteral("40"));
            host->click(RecordButtonBar::Save);
        }
        QCOMPARE(stored(*fx, "EBudget").value<engine::Currency>().toString(), QStringLiteral("40"));
        // Now the home budget is the derived one, 40 * 1.25 = 50, and it replaces the 1000.10
        // stored before.
        QCOMPARE(stored(*fx, "Budget").value<engine::Currency>().toString(), QStringLiteral("50"));
    }

    void lockedByAnotherUser_data() { CompanyTestDb::addBackendRows(); }
    // Another user (another process) editing the campaign: Edit says so, and
    // a step added meanwhile is refused and not shown.
    void lockedByAnotherUser()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        TJvTimeItems steps;
        step(steps, QStringLiteral("Launch"), QDate(2026, 3, 2), 10, 1);
        CRMDATA_GUARD(addCampaign(*fx, QStringLiteral("Spring"), steps));
        // The campaign has to be stored before the other process starts, since that process looks
        // the row up by name to lock it. It holds the lock until the variable goes out of scope at
        // the end of the test.
        OtherUser other(*fx, {QStringLiteral("lock"), Campaigns, QStringLiteral("Campaign"), QStringLiteral("Spring")});
        // Without a lock in place the refusals below would not occur, so the test stops here and
        // shows what the other process reported.
        QVERIFY2(other.holding(), qPrintable(other.errors()));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = open());
        TCampaignForm *w = host->w;
        {
            ScriptedDialogs dialogs;
            // The text is matched whole, including the bare carriage return that breaks the line.
            dialogs.message(mtCustom, mrOk)
                .text(QStringLiteral("This record is being edited by another\ruser and cannot be edited at this time."));
            host->click(RecordButtonBar::Edit);
        }
        QVERIFY(!w->editing());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).textContains(QStringLiteral("being edited by another"));
            // The window is only browsing, so the step would be stored at once, and that is where
            // the lock stops it.
            addStepByPanel(w, QStringLiteral("Mailshot"), 3, QStringLiteral("0"), QString());
        }
        // Both sides are checked: a step left on the timeline but absent from the table would
        // mislead the user.
        QCOMPARE(w->Timeline->Items().Count(), 1);
        QCOMPARE(storedSteps(*fx)->Count(), 1);
    }

    void stepWaitsForSave_data() { CompanyTestDb::addBackendRows(); }
    // While the campaign is being edited a step change waits for its Save:
    // Cancel drops it, Save stores it with the rest.
    void stepWaitsForSave()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        TJvTimeItems none;
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = openCampaign(*fx, QStringLiteral("Spring"), none));
        TCampaignForm *w = host->w;
        host->click(RecordButtonBar::Edit);
        addStepByPanel(w, QStringLiteral("Mailshot"), 3, QStringLiteral("0"), QString());
        QVERIFY(w->editing());
        QCOMPARE(w->Timeline->Items().Count(), 1);
        // The timeline already shows the step while the table still holds none.
        QCOMPARE(storedSteps(*fx)->Count(), 0);
        host->click(RecordButtonBar::Cancel);
        // Cancel has to reload the steps as well as the fields, or the dropped step would stay on
        // screen and could be saved later.
        QCOMPARE(w->Timeline->Items().Count(), 0);
        QCOMPARE(storedSteps(*fx)->Count(), 0);

        host->click(RecordButtonBar::Edit);
        addStepByPanel(w, QStringLiteral("Mailshot"), 3, QStringLiteral("0"), QString());
        // A field of the campaign is changed in the same edit, to show that Save writes steps and
        // fields together.
        typeInto(w->ManagerEdit, QStringLiteral("Bob"));
        host->click(RecordButtonBar::Save);
        QCOMPARE(storedSteps(*fx)->Count(), 1);
        QCOMPARE(stored(*fx, "Manager").toString(), QStringLiteral("Bob"));
        // Browsing, a step change is stored at once.
        w->Timeline->SelectItem(w->Timeline->Items()[0]);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Sure you want to delete this item?"));
            click(w->DelStepButton);
        }
        QCOMPARE(storedSteps(*fx)->Count(), 0);
    }

    void stepPanelChecks_data() { CompanyTestDb::addBackendRows(); }
    // The panel refuses a duration below a day and a percentage outside 0 to
    // 100; Cancel always leaves it. Without the right to see sales values a
    // step's stored costs stay as they were.
    void stepPanelChecks()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        TJvTimeItems steps;
        TJvTimeItem *s = step(steps, QStringLiteral("Launch"), QDate(2026, 3, 2), 10, 1);
        // The two costs do not agree with the rate, as 120.5 / 1.25 would be 96.4. If saving the
        // step recalculated either of them, the comparison at the end would show it.
        s->SetTaskCost(money("120.5"));
        s->SetTaskCostE(money("98.75"));
        CRMDATA_GUARD(addCampaign(*fx, QStringLiteral("Spring"), steps));
        // The right to see sales values is taken away before the window opens, which leaves the
        // cost box empty. Saving must not take that empty box for a cost of nothing.
        settings(true, false);
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = open());
        TCampaignForm *w = host->w;
        w->Timeline->SelectItem(w->Timeline->Items()[0]);
        click(w->EditStepButton);
        QVERIFY(w->stepPanelShown());
        QVERIFY(w->CostEdit->text().isEmpty());
        typeInto(w->DaysEdit, QStringLiteral("0"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("duration"));
            click(w->StepSaveButton);
        }
        // After a refusal the panel stays open with what was typed, so the user can correct it.
        QVERIFY(w->stepPanelShown());
        // The duration is made good first, so that only the percentage can cause the next message.
        typeInto(w->DaysEdit, QStringLiteral("12"));
        typeInto(w->PercentEdit, QStringLiteral("101"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("percentage"));
            click(w->StepSaveButton);
        }
        // Neither attempt may reach the table in part: the valid 12 days are not stored while the
        // percentage is wrong.
        QCOMPARE(storedSteps(*fx)->operator[](0)->Width(), 10);
        typeInto(w->PercentEdit, QStringLiteral("100"));
        typeInto(w->StepCaption, QStringLiteral("Launched"));
        click(w->StepSaveButton);
        QVERIFY(!w->stepPanelShown());
        const auto back = storedSteps(*fx);
        QCOMPARE(back->Count(), 1);
        QCOMPARE((*back)[0]->Caption(), QStringLiteral("Launched"));
        QCOMPARE((*back)[0]->Width(), 12);
        QCOMPARE((*back)[0]->Complete(), 100);
        QCOMPARE((*back)[0]->TaskCost(), money("120.5"));
        QCOMPARE((*back)[0]->TaskCostE(), money("98.75"));
    }

    // A step's dates are kept only as typed: an impossible one ("31/02/2026")
    // still being typed at Save is refused once, the panel stays open with
    // the dates as they were and the step is stored as it was; a possible
    // one moves the step (the start) or its length (the end).
    void typedStepDateIsKeptOnlyAsTyped_data()
    {
        // The rows are built by hand because each back end is combined with four dates, eight rows
        // in all. The test body does not fetch the backend column; that is left to the fixture.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("end");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("days");
        const QDate start(2026, 3, 2);
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            QTest::addRow("%s, start 31 February", backend) << b << false << "31/02/2026" << true << start << 10;
            QTest::addRow("%s, end 31 February", backend) << b << true << "31/02/2026" << true << start << 10;
            // A new start keeps the end where it was: 2 March plus 10 days is 12 March, and from
            // 28 February that is 12 days.
            QTest::addRow("%s, start 28 February", backend)
                << b << false << "28/02/2026" << false << QDate(2026, 2, 28) << 12;
            // A new end keeps the start: 2 to 20 March is 18 days.
            QTest::addRow("%s, end 20 March", backend) << b << true << "20/03/2026" << false << start << 18;
        }
    }
    void typedStepDateIsKeptOnlyAsTyped()
    {
        QFETCH(bool, end);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QDate, start);
        QFETCH(int, days);
        CONTACTS_FIXTURE(fx);
        settings();
        // The dates are typed as day, month, year, so the locale is set before the window creates
        // its date boxes. A default QLocale copies the current default, and the scope guard puts
        // it back even when a check ends the test early.
        const QLocale machine;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(machine); });
        TJvTimeItems steps;
        step(steps, QStringLiteral("Launch"), QDate(2026, 3, 2), 10, 1);
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = openCampaign(*fx, QStringLiteral("Spring"), steps));
        TCampaignForm *w = host->w;
        w->Timeline->SelectItem(w->Timeline->Items()[0]);
        click(w->EditStepButton);
        QVERIFY(w->stepPanelShown());
        DateBox *box = end ? w->StepEnd : w->StepStart;
        // If the box used another order, the typed digits would mean another date, so the format
        // is confirmed before any key is sent.
        QCOMPARE(box->displayFormat(), QStringLiteral("dd/MM/yyyy"));
        // The text is read from the line edit inside the box, since that is what the user sees; it
        // must be back after a refusal.
        const QString shown = box->findChild<QLineEdit *>()->text();
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        // The focus widget is looked up again for each character, so the keys follow the focus if
        // it moves while typing.
        for (const QChar c : typed)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        {
            // The dialog is scripted only for the impossible dates. It is expected once, so
            // leaving the box and saving must not both report the same entry.
            ScriptedDialogs dialogs;
            if (refused)
                dialogs.message(mtError, mrOk).text(QStringLiteral("'%1' is not a valid date").arg(typed));
            w->StepSaveButton->click();   // the focus still in the box
        }
        QCOMPARE(w->stepPanelShown(), refused);
        if (refused) {
            // The duration is checked along with the date, because the two are tied together and a
            // half-applied date would show up there.
            QCOMPARE(box->findChild<QLineEdit *>()->text(), shown);
            QCOMPARE(w->DaysEdit->text(), QStringLiteral("10"));
        }
        const auto back = storedSteps(*fx);
        QCOMPARE(back->Count(), 1);
        QCOMPARE(TimeLine::toDate((*back)[0]->Date()), start);
        QCOMPARE((*back)[0]->Width(), days);
    }

    void dragMovesStep_data() { CompanyTestDb::addBackendRows(); }
    // A step dragged on the timeline moves to the date confirmed in the
    // box and to the row it was dropped on; Cancel changes nothing.
    void dragMovesStep()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        TJvTimeItems steps;
        step(steps, QStringLiteral("Launch"), QDate(2026, 3, 2), 10, 1);
        step(steps, QStringLiteral("Follow-up"), QDate(2026, 5, 2), 10, 1);
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = openCampaign(*fx, QStringLiteral("Spring"), steps));
        TCampaignForm *w = host->w;
        TJvTimeLine *t = w->Timeline;
        // The bar's rectangle is read after a forced repaint, so the mouse aims at the place where
        // the bar is now drawn.
        t->repaint();
        TJvTimeItem *launch = t->Items()[0];
        const QPoint from = launch->Rect().center();
        QVERIFY(!launch->Rect().isEmpty());
        // Five pixels below the first row's lower edge is inside the second row. The 60 pixels
        // sideways make it a clear move in time as well.
        const QPoint to(from.x() + 60, t->HeaderHeight() + t->ItemHeight() + 5);   // level TopLevel + 1
        // The date is written with the plan's own format so that the box can read it under
        // whatever locale the tests run.
        const QString newDate = CampaignPlan::dateText(fromDate(QDate(2026, 4, 9)));
        {
            ScriptedDialogs dialogs;
            // Cancel comes first, while the step is untouched, so the same bar can be dragged
            // again afterwards.
            dialogs.cancel(DialogKind::InputQuery);
            drag(t, from, to);
        }
        QCOMPARE(TimeLine::toDate(launch->Date()), QDate(2026, 3, 2));
        t->repaint();
        {
            ScriptedDialogs dialogs;
            dialogs.inputQuery(newDate);
            drag(t, launch->Rect().center(), to);
        }
        const auto back = storedSteps(*fx);
        // The date confirmed in the box decides, not the spot where the bar was dropped.
        QCOMPARE(TimeLine::toDate((*back)[0]->Date()), QDate(2026, 4, 9));
        QCOMPARE((*back)[0]->Level(), t->TopLevel() + 1);
        // The other step must be unchanged, since the whole list is written back when one step
        // moves.
        QCOMPARE(TimeLine::toDate((*back)[1]->Date()), QDate(2026, 5, 2));
        // The plan now starts with the moved step, and so does the timeline.
        QCOMPARE(t->FirstVisibleDate(), QDate(2026, 4, 1));
    }

    void taskColumnsFitTheFont_data() { CompanyTestDb::addBackendRows(); }
    // At 14 points the task list's dates, status and titles are not cut.
    void taskColumnsFitTheFont()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        // The font size is set before the window is created, so the columns are measured with it
        // from the start.
        const AppFontSize font(14);
        TJvTimeItems steps;
        // A start 30 days ahead keeps the status at "Not started yet", the text checked below.
        step(steps, QStringLiteral("Launch"), QDate::currentDate().addDays(30), 10, 1);
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = openCampaign(*fx, QStringLiteral("Spring"), steps));
        QTreeWidget *list = host->w->TaskList;
        const QTreeWidgetItem *row = list->topLevelItem(0);
        QVERIFY(row);
        QCOMPARE(row->text(5), QStringLiteral("Not started yet"));
        for (int c = 0; c < 7; ++c) {
            // The width must be strictly greater than the text, because a column also needs some
            // margin. Cells and titles are measured with their own fonts, which may differ.
            QVERIFY2(list->columnWidth(c) > list->fontMetrics().horizontalAdvance(row->text(c)), qPrintable(row->text(c)));
            const QString title = list->headerItem()->text(c);
            QVERIFY2(list->columnWidth(c) > list->header()->fontMetrics().horizontalAdvance(title), qPrintable(title));
        }
    }

    void frameFollowsSteps_data() { CompanyTestDb::addBackendRows(); }
    // "Start to end" takes in a step as soon as it is added (the first one
    // included) and lets it go as soon as it is deleted.
    void frameFollowsSteps()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        TJvTimeItems none;
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = openCampaign(*fx, QStringLiteral("Spring"), none));
        TCampaignForm *w = host->w;
        TJvTimeLine *t = w->Timeline;
        const QDate today = QDate::currentDate();
        // The expected zoom comes from the same function the window is meant to use, with the
        // timeline's width at the moment of the call. The result can be dereferenced because the
        // end is after the first of the month, so there is always a span.
        const auto frameOf = [t, today](int days) {
            return CampaignPlan::frameYearWidth(CampaignPlan::StartToEnd, t->width(), fromDate(today),
                                                fromDate(today.addDays(days)));
        };
        addStepByPanel(w, QStringLiteral("Kick-off"), 10, QStringLiteral("0"), QString());
        // The frame begins on the first of the month and not on the day the step starts.
        QCOMPARE(t->FirstVisibleDate(), QDate(today.year(), today.month(), 1));
        QCOMPARE(t->YearWidth(), *frameOf(10));
        // Both steps start today, so the longer one alone moves the end of the frame, from 10 days
        // ahead to 90.
        addStepByPanel(w, QStringLiteral("Roll-out"), 90, QStringLiteral("0"), QString());
        QCOMPARE(t->YearWidth(), *frameOf(90));
        t->SelectItem(t->Items()[1]);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Sure you want to delete this item?"));
            click(w->DelStepButton);
        }
        QCOMPARE(t->Items().Count(), 1);
        // With the long step gone the zoom must be exactly the one from before it was added.
        QCOMPARE(t->YearWidth(), *frameOf(10));
    }

    void timeFrames_data() { CompanyTestDb::addBackendRows(); }
    // The time frames set the zoom from the timeline's width; a plan that
    // spans no time keeps the zoom it had.
    void timeFrames()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        TJvTimeItems steps;
        // The negative length puts the end on 18 February, before 1 March where the frame would
        // begin, so there is no span to fit.
        step(steps, QStringLiteral("Odd"), QDate(2026, 3, 20), -30, 1);
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = openCampaign(*fx, QStringLiteral("Spring"), steps));
        TCampaignForm *w = host->w;
        QCOMPARE(w->TimeFrame->currentText(), QStringLiteral("Start to end"));
        // 600 is the zoom the timeline had before any frame could be applied.
        QCOMPARE(w->Timeline->YearWidth(), 600);
        const int width = w->Timeline->width();
        w->ChooseTimeFrame(CampaignPlan::Month);
        QCOMPARE(w->Timeline->YearWidth(), width * 12);
        w->ChooseTimeFrame(CampaignPlan::StartToEnd);
        // The zoom stays at that of the month frame, although "Start to end" is now the chosen
        // frame.
        QCOMPARE(w->Timeline->YearWidth(), width * 12);
        // The first visible date is still set, even though the zoom is not.
        QCOMPARE(w->Timeline->FirstVisibleDate(), QDate(2026, 3, 1));
        // A wider timeline zooms the chosen frame again.
        w->ChooseTimeFrame(CampaignPlan::Year);
        // The frame is kept as a choice and not as a fixed number, so a resize works the zoom out
        // again. For a year it equals the width of the timeline.
        w->Timeline->resize(width + 100, w->Timeline->height());
        QCOMPARE(w->Timeline->YearWidth(), width + 100);
    }

    void taskListFollowsTimeline_data() { CompanyTestDb::addBackendRows(); }
    // A row chosen in the task list selects the first step of its caption;
    // a step clicked on the timeline chooses its row. Show Status gives the
    // bars their marks and taller rows.
    void taskListFollowsTimeline()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        TJvTimeItems steps;
        // Two steps share a caption on purpose: the list finds a step by its caption, so the third
        // row leads to the first "Call".
        step(steps, QStringLiteral("Call"), QDate(2026, 3, 2), 10, 1);
        step(steps, QStringLiteral("Print"), QDate(2026, 3, 20), 10, 2);
        step(steps, QStringLiteral("Call"), QDate(2026, 4, 2), 10, 3);
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = openCampaign(*fx, QStringLiteral("Spring"), steps));
        TCampaignForm *w = host->w;
        TJvTimeLine *t = w->Timeline;
        QCOMPARE(w->TaskList->topLevelItemCount(), 3);
        w->TaskList->setCurrentItem(w->TaskList->topLevelItem(2));
        QCOMPARE(t->Selected(), t->Items()[0]);
        QVERIFY(!t->Items()[2]->Selected());
        t->repaint();
        // "Print" has a caption of its own, so the click can lead to one row only.
        QTest::mouseClick(t, Qt::LeftButton, {}, t->Items()[1]->Rect().center());
        QCOMPARE(w->TaskList->currentItem(), w->TaskList->topLevelItem(1));
        QCOMPARE(t->ItemHeight(), 20);
        click(w->ShowStatus);
        // Rows grow from 20 to 36 pixels to make room for the marks.
        QCOMPARE(t->ItemHeight(), 36);
        QVERIFY(t->Images() != nullptr);
    }

    void printedSummary_data() { CompanyTestDb::addBackendRows(); }
    // The summary printed to PDF holds the campaign and one line per step in
    // the task list's order; the plan is pictured with levels 0 to 3 at
    // "Start to end", and the window gets its own frame back.
    void printedSummary()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        TJvTimeItems steps;
        // The steps are stored in the reverse of alphabetical order, so the order in print shows
        // whether the list's sorting was followed.
        step(steps, QStringLiteral("Zebra mailing"), QDate(2026, 3, 2), 10, 1);
        step(steps, QStringLiteral("Alpha event"), QDate(2026, 4, 2), 5, 3);
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = openCampaign(*fx, QStringLiteral("Spring fair"), steps));
        TCampaignForm *w = host->w;
        // The frame is set to one other than "Start to end", so that both the switch for printing
        // and the return to it can be seen.
        w->ChooseTimeFrame(CampaignPlan::Year);
        w->SortByColumn(0);
        // The sizes are noted before printing because the run changes the timeline for the picture
        // and has to restore it.
        const int height = w->Timeline->height();
        const int width = w->Timeline->width();
        double pictured = 0;
        // The callback runs while the window is still set up for printing, the only moment when
        // the temporary height and frame can be checked. Four rows of 20 pixels plus 88 make 168.
        CampaignPrint::run(*w, [&](reports::Report &report) {
            pictured = report.find(QStringLiteral("Picture1"))->rect.height();
            QCOMPARE(w->Timeline->height(), 4 * 20 + 88);
            QCOMPARE(w->TimeFrame->currentIndex(), int(CampaignPlan::StartToEnd));
        });
        // The picture is scaled to a width of 647 with its proportions kept. On a timeline 970
        // wide, for example, 168 * 647 / 970 = 112.06 gives a height of 112.
        QCOMPARE(pictured, std::round((4 * 20 + 88) * 647.0 / width));
        QCOMPARE(w->Timeline->height(), height);
        QCOMPARE(w->TimeFrame->currentIndex(), int(CampaignPlan::Year));
        // The zoom is checked besides the chosen frame, since the box could show the year again
        // while the timeline kept the zoom from printing.
        QCOMPARE(w->Timeline->YearWidth(), width);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("summary.pdf"));
        QCOMPARE(CampaignPrint::writePdf(*w, pdf), 1);
        const QString printed = ReportTest::pdfText(pdf, 1);
        for (const char *part : {"Campaign Summary", "Spring fair", "More leads", "Task/Event", "Start Date", "Status"})
            QVERIFY2(printed.contains(QLatin1String(part)), part);
        const qsizetype alpha = printed.indexOf(QLatin1String("Alpha event"));
        const qsizetype zebra = printed.indexOf(QLatin1String("Zebra mailing"));
        // indexOf gives -1 for a missing text, so this also proves that the first step was printed
        // at all.
        QVERIFY(alpha > 0);
        QVERIFY(zebra > alpha);
        QVERIFY(printed.contains(CampaignPlan::dateText(fromDate(QDate(2026, 4, 2)))));
    }

    void resultsOpenOnlyListedDocuments_data() { CompanyTestDb::addBackendRows(); }
    // A double click on Results opens a document only when the line names
    // one in the documents list that exists, and only after asking.
    void resultsOpenOnlyListedDocuments()
    {
        CONTACTS_FIXTURE(fx);
        settings();
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("report.txt"));
        {
            // The inner block closes the file, so it exists with its contents on disk before the
            // window looks for it.
            QFile f(report);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("done");
        }
        // The documents list holds the full path while the result line gives just the file name,
        // so the two have to be matched by name. The first line is ordinary text that matches no
        // document.
        fx->insert(Campaigns, {{"Campaign", QStringLiteral("Spring")},
                               {"Documents", report},
                               {"Results", QStringLiteral("rm -rf /tmp/x\r\nreport.txt")}});
        QStringList opened;
        // The hook records the path instead of starting another program. It is static and refers
        // to a local list, so it is taken out again at the end of the test.
        TCampaignForm::DocumentOpener = [&](const QString &path) {
            opened << path;
            return true;
        };
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(host = open());
        TCampaignForm *w = host->w;
        w->PageControl1->setCurrentIndex(0);
        auto doubleClickLine = [&](int line) {
            // Lines count from 0. Setting the cursor there first brings the line into view, and
            // the click lands 4 pixels to its right, within the first word.
            const QTextBlock block = w->ResultsMemo->document()->findBlockByNumber(line);
            QTextCursor c(block);
            w->ResultsMemo->setTextCursor(c);
            const QRect r = w->ResultsMemo->cursorRect(c);
            QTest::mouseDClick(w->ResultsMemo->viewport(), Qt::LeftButton, {}, r.center() + QPoint(4, 0));
        };
        // No dialog is scripted here, because a line that names no listed document must not even
        // lead to a question.
        doubleClickLine(0);
        QVERIFY(opened.isEmpty());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).textContains(QStringLiteral("report.txt"));
            doubleClickLine(1);
        }
        QVERIFY(opened.isEmpty());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes);
            doubleClickLine(1);
        }
        // The opener gets the full path from the documents list and is called once, for the answer
        // Yes only.
        QCOMPARE(opened, QStringList{report});
        TCampaignForm::DocumentOpener = nullptr;
    }
};

VANTORELL_TEST(TestCampaigns)
#include "tst_Campaigns.moc"
