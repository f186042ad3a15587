/*
 * Drives the note entry window through real clicks and keystrokes and then reads the stored
 * activity back, so what is checked is the database row and not only what the window shows. Each
 * test builds a fixture company, seeds customers, contacts or activities, and opens the window in
 * an MDI host on a new note (id 0) or an existing activity. The window goes from viewing to
 * editing and back through the record buttons. Rows must be seeded before the window is opened,
 * and the fixture, declared first, outlives the host.
 */
#include "contacts/NotesEntry.h"
#include "core/PickLists.h"
#include "tests/contacts/ActivityFixture.h"
#include "tests/support/MdiHost.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DbMemo.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace ContactsTest;
using namespace ActivityTest;

namespace {

using Host = MdiHost<TNotesEntry>;

// Builds the host window and opens one activity in it. The caller's unique_ptr owns the host, so
// the window lives on after the guarded statement that opened it, until the end of the test.
Host *openNote(std::unique_ptr<Host> &host, int noteId)
{
    host = std::make_unique<Host>(QSize(800, 600));
    // OpenNote takes no argument and works from NoteID, so the id is set first; 0 asks for a new
    // note.
    host->w->NoteID = noteId;
    host->w->OpenNote();
    return host.get();
}

}

// Qt Test runs each private slot as a test and a slot ending in _data before its namesake, which
// then runs once per row added. As the class has Q_OBJECT in a .cpp, its moc output is included at
// the end, after the full definition.
class TestNotesEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newNote_data() { CompanyTestDb::addBackendRows(); }
    // A new note starts with no customer or contact at stage Follow-up; saved,
    // it is a note of now by the logged-on user, without a contact (-1).
    void newNote()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57));
        // The contact is tied to the customer by the company name alone. It is there so that
        // choosing ACME has something to put in the contact box.
        CRMDATA_GUARD(addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd")));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openNote(host, 0));
        TNotesEntry *w = host->w;
        QVERIFY(w->editing());
        QCOMPARE(w->ComboBox1->currentIndex(), -1);
        QCOMPARE(w->LMDComboBox2->count(), 0);
        QCOMPARE(w->JvImageComboBox2->currentText(), QStringLiteral("Follow-up"));
        {
            // The expected message is scripted before the click, because the click itself brings
            // the dialog up and does not return until it is answered.
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("A customer must be specified"));
            host->click(RecordButtonBar::Save);
        }
        // A refused save leaves the window in editing, so the user can add the customer and save
        // again.
        QVERIFY(w->editing());
        QVERIFY(choose(w->ComboBox1, QStringLiteral("ACME")));
        // The contact box went from 0 items to 1: it is filled from the customer chosen. Ann is
        // offered but not selected, which is why -1 is stored below.
        QCOMPARE(w->LMDComboBox2->count(), 1);
        QVERIFY(choose(w->JvImageComboBox2, QStringLiteral("First Contact")));
        w->DBMemo1->setFocus();
        QTest::keyClicks(w->DBMemo1, QStringLiteral("Wants a brochure"));
        // Taken before the click so that the stamp can be bracketed. With the second taken off
        // here and the one below, a save at 10:00:05.700 stored as 10:00:05 still passes, the
        // lower limit being about 10:00:03.700.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        host->click(RecordButtonBar::Save);
        QVERIFY(!w->editing());
        QVERIFY(!w->ComboBox1->isEnabled());

        // The id comes from the table, since the note had none when the window was opened.
        const int id = lastEventId(*fx);
        QCOMPARE(activityValue(*fx, id, "EventType").toInt(), 3);
        QCOMPARE(activityValue(*fx, id, "CustomerID").toInt(), 57);
        QCOMPARE(activityValue(*fx, id, "ContactID").toInt(), -1);
        QCOMPARE(activityValue(*fx, id, "ResourceID").toInt(), 7);
        QCOMPARE(activityValue(*fx, id, "Status").toInt(), 1);
        QCOMPARE(activityValue(*fx, id, "Note").toString(), QStringLiteral("Wants a brochure"));
        // Date and time are kept in two fields and have to be joined before they can be compared
        // with the clock.
        const QDateTime stamped(activityValue(*fx, id, "Date").toDate(), activityValue(*fx, id, "Time").toTime());
        QVERIFY(stamped >= before.addSecs(-1));
        QVERIFY(stamped <= QDateTime::currentDateTime().addSecs(1));
    }

    void editKeepsKind_data() { CompanyTestDb::addBackendRows(); }
    // Editing an activity here changes its note, customer, contact and stage
    // but keeps its type, date and time: a phone call stays a phone call.
    void editKeepsKind()
    {
        CONTACTS_FIXTURE(fx);
        int ann = 0, call = 0;
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57));
        CRMDATA_GUARD(ann = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd")));
        // Each seeded value differs from what a new note would get: user 8 and not 7, type 0 and
        // not 3, and a fixed past date. A save that stamped the row afresh would therefore show.
        CRMDATA_GUARD(call = addActivity(*fx, {{"CustomerID", 57}, {"ContactID", ann}, {"ResourceID", 8},
                                                {"EventType", 0}, {"Status", 9}, {"Date", QDate(2024, 5, 6)},
                                                {"Time", QTime(14, 15)}, {"Note", QStringLiteral("Called")}}));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openNote(host, call));
        TNotesEntry *w = host->w;
        QCOMPARE(w->Label14->text(), QStringLiteral("Acme Ltd"));
        // The box holds items such as "Lee, Ann:31"; the number after the colon is the contact's
        // id.
        QCOMPARE(PickLists::ContactNumber(w->LMDComboBox2->currentText()), ann);
        QCOMPARE(w->DBMemo1->toPlainText(), QStringLiteral("Called"));
        host->click(RecordButtonBar::Edit);
        QVERIFY(choose(w->JvImageComboBox2, QStringLiteral("Quotation")));
        w->DBMemo1->setFocus();
        // Puts the cursor after "Called". From the start of the line the typed text would give "
        // backCalled".
        QTest::keyClick(w->DBMemo1, Qt::Key_End);
        QTest::keyClicks(w->DBMemo1, QStringLiteral(" back"));
        host->click(RecordButtonBar::Save);
        QCOMPARE(activityValue(*fx, call, "EventType").toInt(), 0);
        QCOMPARE(activityValue(*fx, call, "Date").toDate(), QDate(2024, 5, 6));
        QCOMPARE(activityValue(*fx, call, "Time").toTime(), QTime(14, 15));
        QCOMPARE(activityValue(*fx, call, "Status").toInt(), 3);
        // The activity was seeded for user 8; saving hands it over to the logged-on user, 7.
        QCOMPARE(activityValue(*fx, call, "ResourceID").toInt(), 7);
        QCOMPARE(activityValue(*fx, call, "ContactID").toInt(), ann);
        QCOMPARE(activityValue(*fx, call, "Note").toString(), QStringLiteral("Called back"));
    }

    void browseAll_data() { CompanyTestDb::addBackendRows(); }
    // Next passes over activities of every type and customer, each shown with
    // its own customer, contact, stage and note; Delete asks nothing.
    void browseAll()
    {
        CONTACTS_FIXTURE(fx);
        int ann = 0, cat = 0, a = 0, b = 0;
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57));
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("BRAVO"), QStringLiteral("Bravo plc"), 90));
        CRMDATA_GUARD(ann = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd")));
        CRMDATA_GUARD(cat = addContact(*fx, QStringLiteral("Cat"), QStringLiteral("Nye"), QStringLiteral("Bravo plc")));
        // The two activities share neither customer, contact, type nor stage, so a Next that kept
        // to one customer or one type would not reach the second, and a box left over from the
        // first would show a wrong value.
        CRMDATA_GUARD(a = addActivity(*fx, {{"CustomerID", 57}, {"ContactID", ann}, {"EventType", 4}, {"Status", 6},
                                             {"Note", QStringLiteral("sale")}}));
        CRMDATA_GUARD(b = addActivity(*fx, {{"CustomerID", 90}, {"ContactID", cat}, {"EventType", 1}, {"Status", 7},
                                             {"Note", QStringLiteral("lost")}}));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openNote(host, a));
        TNotesEntry *w = host->w;
        QCOMPARE(w->JvImageComboBox2->currentText(), QStringLiteral("Sale"));
        QCOMPARE(w->DBMemo1->toPlainText(), QStringLiteral("sale"));
        host->click(RecordButtonBar::Next);
        QCOMPARE(w->Label14->text(), QStringLiteral("Bravo plc"));
        QCOMPARE(PickLists::ContactNumber(w->LMDComboBox2->currentText()), cat);
        QCOMPARE(w->JvImageComboBox2->currentText(), QStringLiteral("Lost"));
        QCOMPARE(w->DBMemo1->toPlainText(), QStringLiteral("lost"));
        // No dialogs are scripted here, as the deletion is expected to go through without a
        // question.
        host->click(RecordButtonBar::Delete);
        // An invalid value means that no row with this id is left. The window then falls back to
        // the remaining activity, "sale".
        QVERIFY(!activityValue(*fx, b, "EventID").isValid());
        QCOMPARE(w->DBMemo1->toPlainText(), QStringLiteral("sale"));
    }

    void keyboardFromTheStart_data() { CompanyTestDb::addBackendRows(); }
    // Opened for a new note, the customer list has the focus, Tab walks the
    // window's boxes to the note, and Tab leaves the note without entering
    // a tab character.
    void keyboardFromTheStart()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57));
        std::unique_ptr<Host> host;
        CRMDATA_GUARD(openNote(host, 0));
        TNotesEntry *w = host->w;
        // Focus arrives through the event loop once the window is active, so the check is repeated
        // until it holds or times out.
        QTRY_COMPARE(QApplication::focusWidget(), w->ComboBox1);
        // Keys go to whichever widget has the focus, not to a named box, so the test fails if the
        // focus is elsewhere. The single letter A is enough to pick ACME.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        QCOMPARE(w->Label14->text(), QStringLiteral("Acme Ltd"));
        // The widgets are listed in the expected Tab order. The list's type is spelled out so that
        // pointers to different widget classes can share it as QWidget pointers.
        for (QWidget *next : std::initializer_list<QWidget *>{w->LMDComboBox2, w->JvImageComboBox2, w->DBMemo1}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClicks(w->DBMemo1, QStringLiteral("Wants a brochure"));
        QTest::keyClick(w->DBMemo1, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != w->DBMemo1);
        // The text is compared exactly, so a tab character taken in by the memo would show up as a
        // seventeenth character.
        QCOMPARE(w->DBMemo1->toPlainText(), QStringLiteral("Wants a brochure"));
        host->click(RecordButtonBar::Save);
        QVERIFY(!w->editing());
        QCOMPARE(activityValue(*fx, lastEventId(*fx), "Note").toString(), QStringLiteral("Wants a brochure"));
    }
};

VANTORELL_TEST(TestNotesEntry)
#include "tst_NotesEntry.moc"
