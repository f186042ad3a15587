/*
 * Drives the activity entry window as a user would, by buttons, lists, keys and dialogs, and
 * compares the result with the stored row. A test prepares two customers with their contacts, sets
 * the global currency and permission switches it depends on, and only then opens the window
 * through openEvent, which loads a stored activity or starts a new one. Saved values are read back
 * from the database by activity id, not from the window, so a box that merely looks right does not
 * pass. Dialogs are scripted just before the click or key that raises them.
 */
#include "contacts/EventEntry.h"
#include "core/PickLists.h"
#include "engine/Currency.h"
#include "tests/contacts/ActivityFixture.h"
#include "tests/support/MdiHost.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbMemo.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTimeEdit>

using namespace ContactsTest;
using namespace ActivityTest;

namespace {

using Host = MdiHost<TEventEntry>;

// Acme Ltd (identity 57) with two contacts, Bravo plc (identity 90) with
// one, and the logged-on user 7.
struct Company {
    // Contact ids as addContact returned them, kept so that a test can compare the stored
    // ContactID.
    int ann = 0, bob = 0, cat = 0;
};

// Fills the database before a window is opened on it. A contact is tied to its customer by the
// company name, so the names given to addContact must match those given to addCustomer exactly.
Company prepare(CRMDataFixture &fx)
{
    Company c;
    addUser(fx, 7, QStringLiteral("Ann Lee"));
    addUser(fx, 8, QStringLiteral("Ben Ray"));
    addCustomer(fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57);
    addCustomer(fx, QStringLiteral("BRAVO"), QStringLiteral("Bravo plc"), 90);
    c.ann = addContact(fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"));
    c.bob = addContact(fx, QStringLiteral("Bob"), QStringLiteral("Moss"), QStringLiteral("Acme Ltd"));
    c.cat = addContact(fx, QStringLiteral("Cat"), QStringLiteral("Nye"), QStringLiteral("Bravo plc"));
    return c;
}

// Puts a new window into host, which owns it, and opens the activity. EventID and EntryMode are
// set before OpenEvent is called, which takes no arguments. In these tests 0 starts a new
// activity, the id of a stored one shows it for browsing, and entry mode 2 is the contact history.
Host *openEvent(std::unique_ptr<Host> &host, int eventId, int entryMode = 0)
{
    host = std::make_unique<Host>(QSize(800, 600));
    host->w->EventID = eventId;
    host->w->EntryMode = entryMode;
    host->w->OpenEvent();
    return host.get();
}

}

// Qt Test runs a slot once for each row its _data slot supplies, so most tests here repeat per
// database backend. A failed QVERIFY or QCOMPARE returns from the slot at once; clean-up that must
// still happen belongs in a destructor or scope guard.
class TestEventEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newActivity_data() { CompanyTestDb::addBackendRows(); }
    // A new activity starts today as a phone call at stage Follow-up for the
    // logged-on user; saved with a customer and contact it stores them, the
    // user as recorder and the value in both currencies.
    void newActivity()
    {
        CONTACTS_FIXTURE(fx);
        Company c;
        CRMDATA_GUARD(c = prepare(*fx));
        TolvaVars::ShowSalesValues = true;
        // One unit of the reference currency is worth 0.8 of the home currency, so a home value is
        // divided by the rate to get EValue.
        TolvaVars::CurrencyRate = 0.8;
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, 0));
        TEventEntry *w = host->w;
        QVERIFY(w->editing());
        QCOMPARE(w->DateTimePicker1->date(), QDate::currentDate());
        QCOMPARE(w->JvImageComboBox1->currentText(), QStringLiteral("Phone Call"));
        QCOMPARE(w->JvImageComboBox2->currentText(), QStringLiteral("Follow-up"));
        QCOMPARE(PickLists::UserNumber(w->LMDComboBox3->currentText()), 7);
        // No customer is preselected; the user has to choose one before the activity can be saved.
        QCOMPARE(w->ComboBox1->currentIndex(), -1);
        QVERIFY(w->ComboBox1->isEnabled());
        QVERIFY(!w->Buttons->button(RecordButtonBar::Add)->isVisible());
        QVERIFY(w->Buttons->button(RecordButtonBar::Save)->isVisible());

        // Choosing the customer fills the name label and narrows the contact list to that company:
        // Ann and Bob, without Cat.
        QVERIFY(choose(w->ComboBox1, QStringLiteral("ACME")));
        QCOMPARE(w->Label14->text(), QStringLiteral("Acme Ltd"));
        QCOMPARE(items(w->LMDComboBox2).size(), 2);
        QVERIFY(choose(w->LMDComboBox2, QStringLiteral("Moss, Bob")));
        QVERIFY(choose(w->JvImageComboBox1, QStringLiteral("Meeting")));
        QVERIFY(choose(w->JvImageComboBox2, QStringLiteral("Quotation")));
        w->DateTimePicker1->setDate(QDate(2026, 3, 4));
        w->DateTimePicker2->setTime(QTime(9, 30));
        // The texts are typed as keys into the focused box, so they pass through the same input
        // handling as a user's typing.
        w->DescriptionEdit->setFocus();
        QTest::keyClicks(w->DescriptionEdit, QStringLiteral("Demonstration"));
        w->ValueEdit->setFocus();
        QTest::keyClicks(w->ValueEdit, QStringLiteral("10.00"));
        host->click(RecordButtonBar::Save);
        QVERIFY(!w->editing());
        // After the save the window is back to browsing: the customer list is locked and Add is
        // offered again.
        QVERIFY(!w->ComboBox1->isEnabled());
        QVERIFY(w->Buttons->button(RecordButtonBar::Add)->isVisible());

        // The new activity's id is taken from the database, since the window was opened with 0.
        const int id = lastEventId(*fx);
        QVERIFY(id >= 14);
        QCOMPARE(activityValue(*fx, id, "CustomerID").toInt(), 57);
        QCOMPARE(activityValue(*fx, id, "ContactID").toInt(), c.bob);
        QCOMPARE(activityValue(*fx, id, "ResourceID").toInt(), 7);
        QCOMPARE(activityValue(*fx, id, "Sales Person").toInt(), 7);
        // Type and stage are stored as zero-based list positions: Meeting is the third type, so 2,
        // and Quotation is stored as 3.
        QCOMPARE(activityValue(*fx, id, "EventType").toInt(), 2);
        QCOMPARE(activityValue(*fx, id, "Status").toInt(), 3);
        QCOMPARE(activityValue(*fx, id, "Date").toDate(), QDate(2026, 3, 4));
        QCOMPARE(activityValue(*fx, id, "Time").toTime(), QTime(9, 30));
        QCOMPARE(activityValue(*fx, id, "Description").toString(), QStringLiteral("Demonstration"));
        QCOMPARE(activityValue(*fx, id, "Value").value<engine::Currency>(), *engine::Currency::parse(u"10"));
        // The 10.00 typed is the home value; 10 / 0.8 gives 12.5 in the reference currency.
        QCOMPARE(activityValue(*fx, id, "EValue").value<engine::Currency>(), *engine::Currency::parse(u"12.5"));
    }

    void referenceCurrency_data() { CompanyTestDb::addBackendRows(); }
    // With values kept in the reference currency the box edits EValue and the
    // home value follows; without the right to see values the box is empty.
    void referenceCurrency()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(prepare(*fx));
        TolvaVars::ShowSalesValues = true;
        // The switch is set before the window opens, and the value box is then found bound to
        // EValue instead of Value.
        TolvaVars::UseHomeCurrency = false;
        TolvaVars::CurrencyRate = 0.8;
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, 0));
        TEventEntry *w = host->w;
        QCOMPARE(w->ValueEdit->dataField(), QStringLiteral("EValue"));
        QVERIFY(choose(w->ComboBox1, QStringLiteral("BRAVO")));
        w->ValueEdit->setFocus();
        QTest::keyClicks(w->ValueEdit, QStringLiteral("10.00"));
        host->click(RecordButtonBar::Save);
        const int id = lastEventId(*fx);
        QCOMPARE(activityValue(*fx, id, "CustomerID").toInt(), 90);
        QCOMPARE(activityValue(*fx, id, "EValue").value<engine::Currency>(), *engine::Currency::parse(u"10"));
        // The conversion runs the other way here: 10 in the reference currency times 0.8 is 8 in
        // the home currency.
        QCOMPARE(activityValue(*fx, id, "Value").value<engine::Currency>(), *engine::Currency::parse(u"8"));

        TolvaVars::ShowSalesValues = false;
        std::unique_ptr<Host> hidden;
        // The activity just saved does have a value, so an empty box here comes from the missing
        // right and not from missing data.
        CRMDATA_GUARD(openEvent(hidden, id));
        QVERIFY(hidden->w->ValueEdit->dataField().isEmpty());
        QVERIFY(hidden->w->ValueEdit->text().isEmpty());
    }

    void saveChecks_data() { CompanyTestDb::addBackendRows(); }
    // No customer: the save stops with a message and the edit stays open. No
    // contact: -1. Editing another user's activity makes the saver its
    // recorder; a contact not of the customer's company shows no contact.
    void saveChecks()
    {
        CONTACTS_FIXTURE(fx);
        Company c;
        CRMDATA_GUARD(c = prepare(*fx));
        int other = 0;
        // Customer 57 is Acme Ltd while the contact works for Bravo plc, a mismatch put straight
        // into the database. Recorder and sales person are both user 8, so that a change to one of
        // them can be told from a change to the other.
        CRMDATA_GUARD(other = addActivity(*fx, {{"CustomerID", 57}, {"ContactID", c.cat}, {"ResourceID", 8},
                                                 {"EventType", 1}, {"Status", 4}, {"Sales Person", 8},
                                                 {"Date", QDate(2025, 1, 2)}, {"Time", QTime(8, 0)}}));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, 0));
        TEventEntry *w = host->w;
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("A customer must be specified"));
            host->click(RecordButtonBar::Save);
        }
        // The refused save leaves the edit open, so the same window can go on to choose a customer
        // and save again.
        QVERIFY(w->editing());
        QVERIFY(choose(w->ComboBox1, QStringLiteral("ACME")));
        host->click(RecordButtonBar::Save);
        QVERIFY(!w->editing());
        QCOMPARE(activityValue(*fx, lastEventId(*fx), "ContactID").toInt(), -1);

        std::unique_ptr<Host> second;
        CRMDATA_GUARD(openEvent(second, other));
        // From here w is the second window; the first stays open behind it.
        w = second->w;
        QCOMPARE(w->ComboBox1->currentText(), PickLists::CustomerItem(QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57));
        QCOMPARE(w->LMDComboBox2->currentIndex(), -1);   // Cat belongs to Bravo plc
        QCOMPARE(w->JvImageComboBox1->currentText(), QStringLiteral("Mail/E-Mail"));
        QCOMPARE(w->JvImageComboBox2->currentText(), QStringLiteral("Evaluating"));
        QCOMPARE(PickLists::UserNumber(w->LMDComboBox3->currentText()), 8);
        QCOMPARE(w->DateTimePicker1->date(), QDate(2025, 1, 2));
        second->click(RecordButtonBar::Edit);
        QVERIFY(w->editing());
        second->click(RecordButtonBar::Save);
        // Saving moves the recorder from 8 to the logged-on user 7 but leaves the sales person at
        // 8. The contact that could not be shown is overwritten: Cat's id becomes -1 although the
        // user did not touch that list.
        QCOMPARE(activityValue(*fx, other, "ResourceID").toInt(), 7);
        QCOMPARE(activityValue(*fx, other, "ContactID").toInt(), -1);
        QCOMPARE(activityValue(*fx, other, "Sales Person").toInt(), 8);
        QCOMPARE(activityValue(*fx, other, "Date").toDate(), QDate(2025, 1, 2));
    }

    // The activity's date is kept only as typed: an impossible one
    // ("31/02/2026") still being typed at Save (Ctrl+S) is refused once, the
    // edit stays open with the date as it was and nothing is stored; a
    // possible one is the date stored.
    void typedDateIsKeptOnlyAsTyped_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored");   // none: refused
        // The backend rows are written out here because each backend is combined with both dates,
        // which makes four rows.
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            QTest::addRow("%s, 31 February", backend) << b << "31/02/2026" << QDate();
            QTest::addRow("%s, 28 February", backend) << b << "28/02/2026" << QDate(2026, 2, 28);
        }
    }
    void typedDateIsKeptOnlyAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(prepare(*fx));
        // The typed dates are day first, so the British locale is set before the window is
        // created. The guard puts the machine's locale back even when a check fails and leaves the
        // slot early.
        const QLocale machine;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(machine); });
        const QDate before(2025, 1, 2);
        int id = 0;
        CRMDATA_GUARD(id = addActivity(*fx, {{"CustomerID", 57}, {"EventType", 1}, {"Sales Person", 7},
                                              {"Date", before}, {"Description", QStringLiteral("Call back")}}));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, id));
        TEventEntry *w = host->w;
        host->click(RecordButtonBar::Edit);
        QVERIFY(w->editing());
        DateBox *box = w->DateTimePicker1;
        QCOMPARE(box->displayFormat(), QStringLiteral("dd/MM/yyyy"));
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasFocus());
        // The focused widget is looked up again for each character, so the keys follow the focus
        // wherever it goes within the date box.
        for (const QChar c : typed)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        {
            ScriptedDialogs dialogs;
            // The message quotes the text as typed, '31/02/2026', not a date corrected to
            // something near it. For the possible date no dialog is scripted.
            if (!stored.isValid())
                dialogs.message(mtError, mrOk).text(QStringLiteral("'%1' is not a valid date").arg(typed));
            // Save is reached by key and not by a click, so the focus is still in the date box and
            // its text has not been completed by leaving it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        }
        // A refused date keeps the edit open and the row at 2 January 2025; 28/02/2026 ends the
        // edit and is stored as 28 February 2026.
        QCOMPARE(w->editing(), !stored.isValid());
        QCOMPARE(activityValue(*fx, id, "Date").toDate(), stored.isValid() ? stored : before);
        if (!stored.isValid()) {
            // Both the date held and the text shown must be back at the old value, or a second
            // Save could act on what was refused.
            QCOMPARE(box->date(), before);
            QCOMPARE(box->findChild<QLineEdit *>()->text(), QStringLiteral("02/01/2025"));
            host->click(RecordButtonBar::Cancel);
        }
    }

    void contactMode_data() { CompanyTestDb::addBackendRows(); }
    // From the contact history only the contact types are offered; an
    // activity of a later type shows none.
    void contactMode()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(prepare(*fx));
        int sale = 0;
        // Type 4 lies beyond the three contact types, which take positions 0 to 2.
        CRMDATA_GUARD(sale = addActivity(*fx, {{"CustomerID", 57}, {"EventType", 4}, {"Status", 6}}));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, sale, 2));
        QCOMPARE(items(host->w->JvImageComboBox1),
                 (QStringList{QStringLiteral("Phone Call"), QStringLiteral("Mail/E-Mail"), QStringLiteral("Meeting")}));
        // The type box stays empty instead of showing a wrong type. The stage list is not cut down
        // in this mode, so stage 6 still reads Sale.
        QCOMPARE(host->w->JvImageComboBox1->currentIndex(), -1);
        QCOMPARE(host->w->JvImageComboBox2->currentText(), QStringLiteral("Sale"));
    }

    void navigationAndDelete_data() { CompanyTestDb::addBackendRows(); }
    // A move during an edit asks; No stays in the edit, Yes drops it and
    // moves. Delete removes the activity at once.
    void navigationAndDelete()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(prepare(*fx));
        int first = 0, second = 0;
        // The order of adding matters: the First button is expected to lead to this activity,
        // while the window is opened on the second.
        CRMDATA_GUARD(first = addActivity(*fx, {{"CustomerID", 57}, {"EventType", 0}, {"Description", QStringLiteral("one")}}));
        CRMDATA_GUARD(second = addActivity(*fx, {{"CustomerID", 90}, {"EventType", 1}, {"Description", QStringLiteral("two")}}));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, second));
        TEventEntry *w = host->w;
        QCOMPARE(w->DescriptionEdit->text(), QStringLiteral("two"));
        host->click(RecordButtonBar::Edit);
        {
            ScriptedDialogs dialogs;
            // The question comes before the move, so after No the window still shows the second
            // activity in edit.
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            host->click(RecordButtonBar::First);
        }
        QVERIFY(w->editing());
        QCOMPARE(w->DescriptionEdit->text(), QStringLiteral("two"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes);
            host->click(RecordButtonBar::First);
        }
        // Yes ends the edit as well as moving: the customer list is locked again and the first
        // activity is shown.
        QVERIFY(!w->editing());
        QVERIFY(!w->ComboBox1->isEnabled());
        QCOMPARE(w->DescriptionEdit->text(), QStringLiteral("one"));
        // At the first activity there is nothing before it, but the second still follows.
        QVERIFY(!host->button(RecordButtonBar::First)->isEnabled());
        QVERIFY(host->button(RecordButtonBar::Next)->isEnabled());
        host->click(RecordButtonBar::Delete);   // no question
        // An invalid EventID means that the row is gone; the other activity must still have one.
        QVERIFY(!activityValue(*fx, first, "EventID").isValid());
        QVERIFY(activityValue(*fx, second, "EventID").isValid());
        // With its activity deleted, the window moves on to the one that is left.
        QCOMPARE(w->DescriptionEdit->text(), QStringLiteral("two"));
    }

    // The frame's Close command only minimises the window; its Close button
    // frees it.
    void closeBoxMinimises()
    {
        // This one has no data rows and runs on SQLite alone, so the company is opened by hand
        // after the fixture is made.
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        CRMDATA_GUARD(prepare(*fx));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, -1));
        QMenu *menu = host->frame->systemMenu();
        QVERIFY(menu);
        QAction *close = nullptr;
        // Menu texts can carry an & for the shortcut letter, so it is taken out before comparing.
        for (QAction *a : menu->actions())
            if (a->text().remove(u'&') == QStringLiteral("Close"))
                close = a;
        QVERIFY(close);
        close->trigger();
        // The window must outlive the menu command; only the frame's state changes.
        QVERIFY(host->w);
        QVERIFY(host->frame->isMinimized());
        host->click(RecordButtonBar::Close);
        // The window need not be gone by the time the click returns, so the check is retried while
        // events are processed until host->w is null.
        QTRY_VERIFY(!host->w);
    }

    void keyboardFromTheStart_data() { CompanyTestDb::addBackendRows(); }
    // Opened for a new activity, the customer list has the focus: a typed
    // letter chooses a customer there and Tab walks the window's own boxes.
    // Tab leaves the follow-up memo for the next box without entering a tab
    // character; browsing an activity, the first box that can take it has
    // the focus.
    void keyboardFromTheStart()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(prepare(*fx));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, 0));
        TEventEntry *w = host->w;
        // Focus may arrive only after the window is shown and activated, so this waits for it; the
        // later focus checks follow a key directly and do not wait.
        QTRY_COMPARE(QApplication::focusWidget(), w->ComboBox1);
        // B matches BRAVO alone. Choosing by key must have the same effects as choosing by mouse:
        // the name appears and the contact list shrinks to Cat.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
        QCOMPARE(w->Label14->text(), QStringLiteral("Bravo plc"));
        QCOMPARE(w->LMDComboBox2->count(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->LMDComboBox2);

        QTest::mouseClick(w->DescriptionEdit, Qt::LeftButton, {}, w->DescriptionEdit->rect().center());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Demo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->FollowupMemo);
        QTest::keyClicks(w->FollowupMemo, QStringLiteral("ring back"));
        // A Qt text edit takes Tab as a character by default, so both the move to the next box and
        // the unchanged memo text are checked.
        QTest::keyClick(w->FollowupMemo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->ProductEdit);
        QCOMPARE(w->FollowupMemo->toPlainText(), QStringLiteral("ring back"));
        host->click(RecordButtonBar::Save);
        QVERIFY(!w->editing());
        const int id = lastEventId(*fx);
        // The stored row shows that the customer picked by a single key and the texts left by Tab
        // all reached the database.
        QCOMPARE(activityValue(*fx, id, "CustomerID").toInt(), 90);
        QCOMPARE(activityValue(*fx, id, "Description").toString(), QStringLiteral("Demo"));
        QCOMPARE(activityValue(*fx, id, "Followup").toString(), QStringLiteral("ring back"));

        // Opened on a stored activity: the lists are disabled, the
        // description takes the focus.
        std::unique_ptr<Host> browse;
        CRMDATA_GUARD(openEvent(browse, id));
        QVERIFY(!browse->w->editing());
        QTRY_COMPARE(QApplication::focusWidget(), browse->w->DescriptionEdit);
    }

    void iconsInTheLists_data() { CompanyTestDb::addBackendRows(); }
    // Each type shows its own picture, each stage the picture of its kind
    // (open, won, lost, after the sale).
    void iconsInTheLists()
    {
        // No customers are prepared, since the type and stage lists do not depend on them.
        CONTACTS_FIXTURE(fx);
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openEvent(host, 0));
        TEventEntry *w = host->w;
        // QIcon has no comparison of its own, so icons are drawn at 16 by 16 and compared as
        // images.
        auto image = [](QComboBox *box, int item) { return box->itemIcon(item).pixmap(16, 16).toImage(); };
        // Each type is compared with those before it, which covers every pair once. The null check
        // comes first, because a missing icon would otherwise count as a picture.
        for (int type = 0; type < w->JvImageComboBox1->count(); ++type) {
            QVERIFY(!w->JvImageComboBox1->itemIcon(type).isNull());
            for (int other = 0; other < type; ++other)
                QVERIFY(image(w->JvImageComboBox1, type) != image(w->JvImageComboBox1, other));
        }
        // The kind of each stage by list position: 0 to 4 are open, 5 and 6 won, 7 lost, 8 and 9
        // after the sale. A stage added to the list needs its entry here and a larger bound in the
        // loops below.
        const int kind[] = {0, 0, 0, 0, 0, 1, 1, 2, 3, 3};
        // Two stages must share a picture exactly when their kinds agree: 3 and 4 are both open
        // and look alike, while 4 and 5 must differ.
        for (int stage = 0; stage < 10; ++stage)
            for (int other = 0; other < 10; ++other)
                QCOMPARE(image(w->JvImageComboBox2, stage) == image(w->JvImageComboBox2, other),
                         kind[stage] == kind[other]);
        // No picture may serve for both a type and a stage, so the two lists cannot be mistaken
        // for each other.
        for (int type = 0; type < w->JvImageComboBox1->count(); ++type)
            for (int stage = 0; stage < 10; ++stage)
                QVERIFY(image(w->JvImageComboBox1, type) != image(w->JvImageComboBox2, stage));
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file gets
// its meta-object code from there.
VANTORELL_TEST(TestEventEntry)
#include "tst_EventEntry.moc"
