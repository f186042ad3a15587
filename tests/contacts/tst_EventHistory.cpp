/*
 * Drives the activity history window against a filled company database and checks what its
 * queries, grids and fields hold after clicks. A test first inserts its rows, then builds a Host
 * around the window, so that the window opens on data already in place. Control goes from a widget
 * to the window and on to the queries of the shared CRMDataModule, which the tests read back
 * directly. Those queries are shared state with one cursor each, so a check that walks the rows
 * also moves the row the window stands on, unless it restores the place.
 */
#include "contacts/ActivityHooks.h"
#include "contacts/EventEntry.h"
#include "contacts/EventHistory.h"
#include "core/CRMData.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/Query.h"
#include "tests/contacts/ActivityFixture.h"
#include "tests/support/MdiHost.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbMemo.h"

#include <QCheckBox>

#include <algorithm>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace ContactsTest;
using namespace ActivityTest;

namespace {

using Host = MdiHost<TEventHistory>;

// Acme Ltd (57) with Ann and Bob and seven activities, Bravo plc (90) with
// Cat and one.
struct Prepared {
    // Identities handed back by the inserts. They stay 0 until prepare has run, and the checks
    // compare against them instead of fixed numbers.
    int ann = 0, bob = 0, cat = 0;
    // The first five carry event types 0 to 4 in this order. lost and bobCall are two more of type
    // 0, told apart by stage (7 and 1) and by contact.
    int call = 0, mail = 0, meeting = 0, note = 0, sale = 0, lost = 0, bobCall = 0, bravo = 0;
};

// Fills the database and returns the identities. Activities are tied to a customer by number (57
// or 90), whereas a contact is given just the company name, so the company texts here must match
// exactly. The window must be created after this has run.
Prepared prepare(CRMDataFixture &fx)
{
    Prepared p;
    addUser(fx, 7, QStringLiteral("Ann Lee"));
    addCustomer(fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57);
    addCustomer(fx, QStringLiteral("BRAVO"), QStringLiteral("Bravo plc"), 90);
    p.ann = addContact(fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"));
    p.bob = addContact(fx, QStringLiteral("Bob"), QStringLiteral("Moss"), QStringLiteral("Acme Ltd"));
    p.cat = addContact(fx, QStringLiteral("Cat"), QStringLiteral("Nye"), QStringLiteral("Bravo plc"));
    // Inserts one activity at 10:00, recorded by user 7. Without a followup text the field gets a
    // null value, not an empty string, which lets the Notes tab and the Followup column be tested
    // against activities that have none.
    auto add = [&fx](int customer, int contact, int type, int status, const QDate &date, const char *followup = nullptr) {
        return addActivity(fx, {{"CustomerID", customer}, {"ContactID", contact}, {"ResourceID", 7},
                                {"EventType", type}, {"Status", status}, {"Date", date}, {"Time", QTime(10, 0)},
                                {"Followup", followup ? QVariant(QString::fromLatin1(followup)) : QVariant()}});
    };
    // The dates are deliberately not in insertion order, so sorting by date gives a different
    // order from sorting by identity. The stages differ too, which leaves no ties when the Status
    // column is sorted: 0, 1, 3, 4, 6, 7, 9 for Acme.
    p.call = add(57, p.ann, 0, 9, QDate(2026, 1, 5));
    p.mail = add(57, p.ann, 1, 0, QDate(2026, 1, 3), "send prices");
    p.meeting = add(57, p.bob, 2, 3, QDate(2026, 1, 9));
    p.note = add(57, p.ann, 3, 4, QDate(2026, 1, 1));
    p.sale = add(57, p.bob, 4, 6, QDate(2026, 1, 7));
    p.lost = add(57, p.ann, 0, 7, QDate(2026, 1, 2));
    p.bobCall = add(57, p.bob, 0, 1, QDate(2026, 1, 4));
    p.bravo = add(90, p.cat, 0, 2, QDate(2026, 1, 6));
    return p;
}

// The activities the history's query holds, in its order.
QList<int> shown()
{
    QList<int> ids;
    engine::Query &q = *CRMDataModule->EventsQuery;
    // A closed query gives an empty list, so the caller's comparison fails with a readable
    // difference instead of reading fields of a closed query.
    if (!q.isActive())
        return ids;
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("EventID")).asInteger();
    // The walk ends past the last row. This puts the cursor on the first row, not back where it
    // was, so a test that cares about the current activity has to use shownIds or locate the row
    // again.
    q.first();
    return ids;
}

// Takes the list by value and so leaves the caller's copy alone. It is used on both sides of a
// comparison where membership matters and the order of the rows does not.
QList<int> sorted(QList<int> l)
{
    std::sort(l.begin(), l.end());
    return l;
}

// The activities the history's query holds, read through a copy of its
// place (the query's own cursor stays where it is).
QList<int> shownIds()
{
    QList<int> ids;
    engine::Query &q = *CRMDataModule->EventsQuery;
    if (!q.isActive())
        return ids;
    // The bookmark has to be taken before first() moves the cursor, and is gone back to after the
    // walk. An activity that was current before the call is current after it.
    const engine::Bookmark here = q.bookmark();
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("EventID")).asInteger();
    q.gotoBookmark(here);
    return ids;
}

// Finds a column by its title, so the tests do not depend on column positions. The titles are
// compared exactly, and -1 means that the grid has no such column.
int columnOf(DbGrid *grid, const QString &title)
{
    const QList<DbGridColumn> columns = grid->gridModel()->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).title == title)
            return i;
    return -1;
}

}

// Each test builds its own fixture, data and window, so none relies on rows or clicks of another.
// The functions ending in _data supply the rows Qt Test runs the test of the same name with, one
// run for each row.
class TestEventHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabsAndContactMode_data() { CompanyTestDb::addBackendRows(); }
    // Each tab selects its activities of the customer; By Contact narrows
    // them to the current contact and hides the Contact column.
    void tabsAndContactMode()
    {
        CONTACTS_FIXTURE(fx);
        Prepared p;
        CRMDATA_GUARD(p = prepare(*fx));
        Host host(QSize(1000, 700));
        TEventHistory *w = host.w;
        QCOMPARE(customers().fieldByName(QStringLiteral("Customer")).asString(), QStringLiteral("ACME"));
        // All seven Acme activities. Bravo's is left out, so the comparison also proves that the
        // window restricts the query to the current customer.
        const QList<int> all{p.call, p.mail, p.meeting, p.note, p.sale, p.lost, p.bobCall};
        QCOMPARE(sorted(shown()), sorted(all));
        // Each row names its recorder and its contact.
        QVERIFY(CRMDataModule->EventsQuery->locate(QStringLiteral("EventID"), p.meeting));
        // The meeting suits this check because recorder and contact differ: user 7 is Ann Lee, the
        // contact is Bob Moss. On one of Ann's activities the two columns would show the same
        // name, and a mix-up would pass unnoticed.
        QCOMPARE(CRMDataModule->EventsQuery->fieldByName(QStringLiteral("Owner")).asString(), QStringLiteral("Ann Lee"));
        QCOMPARE(CRMDataModule->EventsQuery->fieldByName(QStringLiteral("Contact")).asString(), QStringLiteral("Bob Moss"));
        QCOMPARE(CRMDataModule->EventsQuery->fieldByName(QStringLiteral("Contact Type")).asString(), QStringLiteral("Meeting"));
        QCOMPARE(CRMDataModule->EventsQuery->fieldByName(QStringLiteral("Category")).asString(), QStringLiteral("Quotation"));

        struct Case { int tab; QList<int> expected; };
        // The expected lists follow from the prepared values. Contact history holds types 0 to 2,
        // which drops note (3) and sale (4). Opportunities holds stages 0, 1, 3 and 4 and drops 6,
        // 7 and 9. Notes goes by the followup text, not by type 3, so it lists the mail and not
        // the note.
        const Case cases[] = {
            {TEventHistory::ContactHistory, {p.call, p.mail, p.meeting, p.lost, p.bobCall}},
            {TEventHistory::Opportunities, {p.mail, p.meeting, p.note, p.bobCall}},
            {TEventHistory::Notes, {p.mail}},
            {TEventHistory::AllHistory, all},
        };
        for (const Case &c : cases) {
            w->PageControl1->setCurrentIndex(c.tab);
            QCOMPARE(sorted(shown()), sorted(c.expected));
            QVERIFY(w->ByContact->isVisible());
        }
        // The statistics tab has no list to narrow, so the choice between customer and contact
        // disappears there.
        w->PageControl1->setCurrentIndex(TEventHistory::Statistics);
        QVERIFY(!w->ByContact->isVisible());

        // Opportunities of the first contact (Ann) only.
        w->PageControl1->setCurrentIndex(TEventHistory::Opportunities);
        QTest::mouseClick(w->ByContact, Qt::LeftButton);
        QVERIFY(w->byContact());
        // Of Ann's four activities, mail (stage 0) and note (stage 4) are open. Her call (9) and
        // her lost one (7) stay out, so the tab's condition and the contact's apply together.
        QCOMPARE(sorted(shown()), sorted({p.mail, p.note}));
        QVERIFY(w->OpportunityGrid->isColumnHidden(columnOf(w->OpportunityGrid, QStringLiteral("Contact"))));
        // The next contact's.
        QTest::mouseClick(w->NextContact, Qt::LeftButton);
        QCOMPARE(CRMDataModule->EventsContactsQry->fieldByName(QStringLiteral("ContactID")).asInteger(), p.bob);
        // Moving to Bob rereads the list without another click on the mode. His sale has stage 6
        // and is left out.
        QCOMPARE(sorted(shown()), sorted({p.bobCall, p.meeting}));
        QTest::mouseClick(w->ByCustomer, Qt::LeftButton);
        QVERIFY(!w->OpportunityGrid->isColumnHidden(columnOf(w->OpportunityGrid, QStringLiteral("Contact"))));
        QCOMPARE(sorted(shown()), sorted({p.mail, p.meeting, p.note, p.bobCall}));

        // Next customer: Bravo's activity and contact.
        host.click(RecordButtonBar::Next);
        w->PageControl1->setCurrentIndex(TEventHistory::AllHistory);
        QCOMPARE(shown(), QList<int>{p.bravo});
        // The contact query follows the customer as well. Were it to stay on Acme's contacts,
        // contact mode would look for Bob's activities under Bravo.
        QCOMPARE(CRMDataModule->EventsContactsQry->fieldByName(QStringLiteral("ContactID")).asInteger(), p.cat);
    }

    void moneyCaptionsGoWithValues_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("money");
        QTest::newRow("sqlite, money shown") << QStringLiteral("sqlite") << true;
        QTest::newRow("sqlite, no money right") << QStringLiteral("sqlite") << false;
        QTest::newRow("postgres, no money right") << QStringLiteral("postgres") << false;
    }
    // Without the right to see money the customer card hides the credit
    // limit and the balance together with their captions.
    void moneyCaptionsGoWithValues()
    {
        CONTACTS_FIXTURE(fx);
        QFETCH(bool, money);
        CRMDATA_GUARD(prepare(*fx));
        // Set before the window is created, so that the window is built with this right in force.
        TolvaVars::ShowSalesValues = money;
        Host host(QSize(1000, 700));
        TEventHistory *w = host.w;
        for (const QString caption : {QStringLiteral("Credit Limit:"), QStringLiteral("A/c Balance:")}) {
            const QList<QLabel *> labels = w->CustomerCard->findChildren<QLabel *>();
            const auto label = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == caption; });
            QVERIFY2(label != labels.end(), qPrintable(caption));
            // isVisibleTo asks whether the label would show if the window did, so the answer does
            // not depend on the window being on screen. The caption is found by its text, which
            // must match to the colon.
            QCOMPARE((*label)->isVisibleTo(w), money);
        }
        QCOMPARE(w->LimitEdit->isVisibleTo(w), money);
        QCOMPARE(w->BalanceEdit->isVisibleTo(w), money);
    }

    void sorting_data() { CompanyTestDb::addBackendRows(); }
    // A column title orders by its stored field, ascending then descending;
    // the order line stays when the tab changes and in contact mode.
    void sorting()
    {
        CONTACTS_FIXTURE(fx);
        Prepared p;
        CRMDATA_GUARD(p = prepare(*fx));
        Host host(QSize(1000, 700));
        TEventHistory *w = host.w;
        QHeaderView *header = w->AllGrid->horizontalHeader();
        const int date = columnOf(w->AllGrid, QStringLiteral("Date"));
        // The header's signal is emitted directly, which spares the test from working out a pixel
        // position for the title. The header object is kept and used again further down.
        Q_EMIT header->sectionClicked(date);
        const QList<int> byDate{p.note, p.lost, p.mail, p.bobCall, p.call, p.sale, p.meeting};
        QCOMPARE(shown(), byDate);
        Q_EMIT header->sectionClicked(date);
        QList<int> descending(byDate.crbegin(), byDate.crend());
        QCOMPARE(shown(), descending);
        QCOMPARE(CRMDataModule->EventsQuery->line(2), QStringLiteral("Order by [Date] Descending"));

        w->PageControl1->setCurrentIndex(TEventHistory::ContactHistory);
        // The five contact activities, still newest first: 9, 5, 4, 3 and 2 January. The brackets
        // around the list keep the preprocessor from taking its commas as separators between macro
        // arguments.
        QCOMPARE(shown(), (QList<int>{p.meeting, p.call, p.bobCall, p.mail, p.lost}));
        w->PageControl1->setCurrentIndex(TEventHistory::Notes);
        QCOMPARE(shown(), QList<int>{p.mail});

        // The stage column sorts by the stage number, the type column by type.
        w->PageControl1->setCurrentIndex(TEventHistory::AllHistory);
        Q_EMIT header->sectionClicked(columnOf(w->AllGrid, QStringLiteral("Status")));
        QCOMPARE(CRMDataModule->EventsQuery->line(2), QStringLiteral("Order by [Status] Ascending"));
        QCOMPARE(shown().first(), p.mail);     // New Lead
        QCOMPARE(shown().last(), p.call);      // Follow-up
        QTest::mouseClick(w->ByContact, Qt::LeftButton);
        QCOMPARE(CRMDataModule->EventsQuery->line(2), QStringLiteral("and (ContactID =:CustContact)"));
        QCOMPARE(CRMDataModule->EventsQuery->line(3), QStringLiteral("Order by [Status] Ascending"));
        // Ann's four activities by stage: 0, 4, 7 and 9. Bob's stages 1, 3 and 6 have dropped out
        // from between them.
        QCOMPARE(shown(), (QList<int>{p.mail, p.note, p.lost, p.call}));
    }

    void salesHistory_data() { CompanyTestDb::addBackendRows(); }
    // The ledger rows of the customer; the date filter keeps the days of its
    // range, both ends included; the display currency picks the columns.
    void salesHistory()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(prepare(*fx));
        // Ledger days are stored as plain numbers: here the days since 30 December 1899 plus a
        // fixed offset of 109571. The filter has to apply the same conversion to the dates in its
        // boxes, or no row would fall into the range.
        const qint64 march1 = QDate(1899, 12, 30).daysTo(QDate(2026, 3, 1)) + 109571;
        // 1 March plus 30 days is 31 March, the last day of the range that is filtered below.
        const qint64 march31 = march1 + 30;
        int n = 0;
        // Adds one main ledger record. n runs on across customers, so the calls below give rows 1
        // to 5 with transactions 101, 201, 301, 401 and 501. Amounts are in hundredths, and the
        // euro amount is twice the home one, so that a column showing the wrong currency is
        // noticed.
        auto ledger = [&](const char *customer, qint64 day, const char *side, double amount) {
            ++n;
            fx->insert(Transactions, {{"Date", double(day)}, {"Transaction", double(n * 100 + 1)},
                                      {"Customer", QString::fromLatin1(customer)},
                                      {"Debit or Credit1", QString::fromLatin1(side)}, {"Amount1", amount},
                                      {"BaseAmount1", amount}, {"EurAmount1", amount * 2},
                                      {"Description1", QStringLiteral("row %1").arg(n)}});
        };
        CRMDATA_GUARD({
            ledger("ACME", march1 - 1, "D", 1000);
            ledger("ACME", march1, "D", 2000);
            ledger("ACME", march31, "C", 500);
            ledger("ACME", march31 + 1, "D", 700);
            ledger("BRAVO", march1, "D", 9900);
        });
        Host host(QSize(1000, 700));
        TEventHistory *w = host.w;
        w->PageControl1->setCurrentIndex(TEventHistory::SalesHistory);
        engine::Query &q = *CRMDataModule->SalesHistoryQry;
        // Walks the query and leaves it past its last row, so anything that reads a field
        // afterwards must place the cursor first.
        auto descriptions = [&q] {
            QStringList l;
            for (q.first(); !q.eof(); q.next())
                l << q.fieldByName(QStringLiteral("Description1")).asString();
            return l;
        };
        // Without the filter all four Acme rows appear, and row 5, which is Bravo's, does not.
        QCOMPARE(descriptions(), (QStringList{"row 1", "row 2", "row 3", "row 4"}));
        w->FromDate->setDate(QDate(2026, 3, 1));
        w->ToDate->setDate(QDate(2026, 3, 31));
        w->DateFilter->setChecked(true);
        // Row 1 lies one day before the range and row 4 one day after it. Rows 2 and 3 lie exactly
        // on its ends and must stay.
        QCOMPARE(descriptions(), (QStringList{"row 2", "row 3"}));
        // Row 4 is of 1 April, so it would appear here if the new end date took effect at once.
        w->ToDate->setDate(QDate(2026, 4, 30));   // not until ticked again
        QCOMPARE(descriptions(), (QStringList{"row 2", "row 3"}));
        w->DateFilter->setChecked(false);
        QCOMPARE(descriptions().size(), 4);

        QCOMPARE(w->DisplayCurrency->currentText(), QStringLiteral("Local"));
        QCOMPARE(w->SalesGrid->gridModel()->columnField(2), QStringLiteral("BDebit"));
        w->DisplayCurrency->setCurrentIndex(2);
        // A combo box sends activated when a user picks an entry, not when setCurrentIndex is
        // called, so the test sends it itself to reach the window's handler.
        Q_EMIT w->DisplayCurrency->activated(2);
        QCOMPARE(w->SalesGrid->gridModel()->columnField(2), QStringLiteral("EDebit"));
        QCOMPARE(w->SalesGrid->gridModel()->columnField(4), QStringLiteral("TEB"));
        QCOMPARE(w->moneySymbol(), QString(QChar(0x20AC)));
        // The last call of descriptions left the cursor past the end. Row 1 is a debit of 1000
        // hundredths, its euro amount is 2000, and the column therefore reads 20.00.
        q.first();
        QCOMPARE(q.fieldByName(QStringLiteral("EDebit")).asFloat(), 20.0);
    }

    void opensActivityAndHooks_data() { CompanyTestDb::addBackendRows(); }
    // A double-click opens the activity window on the activity (contact mode
    // from the contact tab); the phone and e-mail go to the main window's
    // hooks, and do nothing while none is set.
    void opensActivityAndHooks()
    {
        CONTACTS_FIXTURE(fx);
        Prepared p;
        CRMDATA_GUARD(p = prepare(*fx));
        Host host(QSize(1000, 700));
        TEventHistory *w = host.w;
        w->PageControl1->setCurrentIndex(TEventHistory::ContactHistory);
        // A double-click opens the activity that is current in the query, so the meeting is made
        // current first.
        CRMDataModule->EventsQuery->locate(QStringLiteral("EventID"), p.meeting);
        w->GridDblClick(TEventHistory::ContactHistory, true);
        QVERIFY(EventEntry);
        QCOMPARE(EventEntry->EntryMode, 2);
        QCOMPARE(EventEntry->Events->fieldByName(QStringLiteral("EventID")).asInteger(), p.meeting);
        QCOMPARE(EventEntry->JvImageComboBox1->count(), 3);
        // The history and the activity window. Deleting the entry's parent, its MDI sub-window,
        // takes the entry with it and clears the way for the next double-click.
        QCOMPARE(host.area.subWindowList().size(), 2);
        delete EventEntry->parentWidget();
        // With false, as for a double-click on the title row, a new activity is started instead of
        // the current one being opened, so the entry is already in edit mode.
        w->GridDblClick(TEventHistory::AllHistory, false);
        QVERIFY(EventEntry);
        QVERIFY(EventEntry->editing());
        QCOMPARE(EventEntry->EntryMode, 0);
        delete EventEntry->parentWidget();

        // No hooks: nothing happens.
        QTest::mouseClick(w->PhoneEdit, Qt::LeftButton);
        QString name, number, address;
        int contact = 0;
        // The hooks capture local variables by reference and are stored in a global, so they must
        // not outlive this function.
        EventHistoryHooks.dialContact = [&](const QString &n, const QString &num, int id) {
            name = n;
            number = num;
            contact = id;
        };
        EventHistoryHooks.composeMail = [&](const QString &a) { address = a; };
        CRMDATA_GUARD({
            engine::Query &c = *CRMDataModule->EventsContactsQry;
            c.edit();
            c.fieldByName(QStringLiteral("Phone1")).setValue(QStringLiteral("555 0101"));
            c.fieldByName(QStringLiteral("Email")).setValue(QStringLiteral("ann@acme.test"));
            c.post();
        });
        QTest::mouseClick(w->PhoneEdit, Qt::LeftButton);
        QTest::mouseClick(w->EmailEdit, Qt::LeftButton);
        // Cleared before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the global holding references to locals that are gone.
        EventHistoryHooks = {};
        QCOMPARE(name, QStringLiteral("Lee, Ann"));
        QCOMPARE(number, QStringLiteral("555 0101"));
        QCOMPARE(contact, p.ann);
        QCOMPARE(address, QStringLiteral("ann@acme.test"));
    }

    void rereadWhenBackInFront_data() { CompanyTestDb::addBackendRows(); }
    // An activity saved in the activity window, and one another user adds,
    // are listed as soon as the history comes back to the front; the
    // customer, the contact and the activity shown stay current, and the
    // contact card shows what another user changed.
    void rereadWhenBackInFront()
    {
        CONTACTS_FIXTURE(fx);
        Prepared p;
        CRMDATA_GUARD(p = prepare(*fx));
        Host host(QSize(1024, 768));
        TEventHistory *w = host.w;
        QTest::mouseClick(w->NextContact, Qt::LeftButton);
        QCOMPARE(CRMDataModule->EventsContactsQry->fieldByName(QStringLiteral("ContactID")).asInteger(), p.bob);
        // Bob and the meeting are not what the window opens on, so finding them current at the end
        // shows that the place was restored and not merely reset to the first row.
        QVERIFY(CRMDataModule->EventsQuery->locate(QStringLiteral("EventID"), p.meeting));

        // A new activity from the history's own grid: its title row.
        w->GridDblClick(TEventHistory::AllHistory, false);
        QVERIFY(EventEntry);
        QCOMPARE(host.area.activeSubWindow(), EventEntry->parentWidget());
        QVERIFY(choose(EventEntry->ComboBox1, QStringLiteral("ACME")));
        QTest::mouseClick(EventEntry->Buttons->button(RecordButtonBar::Save), Qt::LeftButton);
        QVERIFY(!EventEntry->editing());
        const int saved = lastEventId(*fx);
        int byOther = 0;
        CRMDATA_GUARD({
            byOther = addActivity(*fx, {{"CustomerID", 57}, {"ContactID", p.ann}, {"EventType", 3},
                                        {"Date", QDate(2026, 2, 1)}, {"Time", QTime(9, 0)}});
            engine::Table c(fx->db(), Contacts);
            c.open();
            QVERIFY(c.locate(QStringLiteral("ContactID"), p.bob));
            c.edit();
            c.fieldByName(QStringLiteral("Phone1")).setValue(QStringLiteral("555 0199"));
            c.post();
        });
        // The history is still behind the activity window and has not been reread. shownIds is
        // needed here, since shown would move the cursor off the meeting.
        QVERIFY(!shownIds().contains(saved));

        // A click into the history brings it to the front.
        host.area.tileSubWindows();
        QCOMPARE(host.area.activeSubWindow(), EventEntry->parentWidget());
        // Contact mode was not chosen in this test, so the click changes no setting and the reread
        // comes from the window being activated. The point near the left edge falls on the radio
        // button itself.
        QTest::mouseClick(w->ByCustomer, Qt::LeftButton, {}, QPoint(8, w->ByCustomer->height() / 2));
        QCOMPARE(host.area.activeSubWindow(), host.frame.data());
        QVERIFY(shownIds().contains(saved));
        QVERIFY(shownIds().contains(byOther));
        QCOMPARE(customers().fieldByName(QStringLiteral("Customer")).asString(), QStringLiteral("ACME"));
        QCOMPARE(CRMDataModule->EventsContactsQry->fieldByName(QStringLiteral("ContactID")).asInteger(), p.bob);
        QCOMPARE(w->PhoneEdit->text(), QStringLiteral("555 0199"));
        QCOMPARE(CRMDataModule->EventsQuery->fieldByName(QStringLiteral("EventID")).asInteger(), p.meeting);
        delete EventEntry->parentWidget();
    }

    void followupTextInTheGrid_data() { CompanyTestDb::addBackendRows(); }
    // The Followup column shows the memo's own text (its text handler), not
    // a "(memo)" mark; the type column its history text.
    void followupTextInTheGrid()
    {
        CONTACTS_FIXTURE(fx);
        Prepared p;
        CRMDATA_GUARD(p = prepare(*fx));
        Host host(QSize(1024, 768));
        TEventHistory *w = host.w;
        DbGrid *grid = w->AllGrid;
        QVERIFY(CRMDataModule->EventsQuery->locate(QStringLiteral("EventID"), p.mail));
        // The grid model has its own idea of the current row. It must be brought in line with the
        // query after locate, before currentRow is asked.
        grid->gridModel()->synchronize();
        const int row = grid->gridModel()->currentRow();
        QVERIFY(row >= 0);
        // Loads all rows into the model, so that the cells read below hold data whether or not the
        // grid has painted them.
        grid->gridModel()->fetchRows(0, grid->gridModel()->rowCount() - 1);
        QCOMPARE(grid->model()->index(row, columnOf(grid, QStringLiteral("Followup"))).data().toString(),
                 QStringLiteral("send prices"));
        QCOMPARE(grid->model()->index(row, columnOf(grid, QStringLiteral("Event Type"))).data().toString(),
                 QStringLiteral("Mail"));
        // The call was inserted with a null followup, which must show as an empty cell.
        QVERIFY(CRMDataModule->EventsQuery->locate(QStringLiteral("EventID"), p.call));
        grid->gridModel()->synchronize();
        QCOMPARE(grid->model()->index(grid->gridModel()->currentRow(), columnOf(grid, QStringLiteral("Followup")))
                     .data().toString(),
                 QString());
    }

private:
    static engine::Table &customers() { return *CRMDataModule->CustRecs; }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc file has
// to be included after it.
VANTORELL_TEST(TestEventHistory)
#include "tst_EventHistory.moc"
