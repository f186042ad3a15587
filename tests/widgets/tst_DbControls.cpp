/*
 * Exercises data-aware widgets against tables, checking that a record's values reach the screen
 * and that input gets back to the field and, after a post, to the table. A typical test fills
 * People through DbFixture, opens it, binds controls to the fixture's source and drives them with
 * simulated keys and focus changes. Text edits stay in the control until focus leaves or
 * DbBinding::updateRecord runs, while check boxes and combos write at once. The fixture is
 * declared before the window or controls, so these are destroyed before the source and table they
 * are bound to.
 */
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "tests/widgets/tst_DbFixture.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbComboBox.h"
#include "widgets/DbDateEdit.h"
#include "widgets/DbEdit.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/DbMemo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using engine::DatasetState;

namespace {

// A shown, active window holding the controls under test and a plain edit
// that takes the focus away from them.
struct Window {
    // Owns the layout, the spare edit and the controls passed to add(), since Qt deletes children
    // with their parent. Tests therefore create controls with new and do not delete them.
    QWidget widget;
    QVBoxLayout *layout = new QVBoxLayout(&widget);
    QLineEdit *elsewhere = new QLineEdit(&widget);

    // The spare edit becomes a child before any control does, so it comes first in the tab order.
    // The Tab tests rely on this.
    Window() { layout->addWidget(elsewhere); }
    template <class W>
    W *add(W *w)
    {
        // Adding to the layout also makes the window the control's parent, which hands over
        // ownership.
        layout->addWidget(w);
        return w;
    }
    // A control bound to a field of the source.
    template <class W>
    W *bound(W *w, engine::DataSource &source, const QString &field)
    {
        w->setDataSource(&source);
        w->setDataField(field);
        return add(w);
    }
    // Returns false if the window does not become active in time. Widgets in an inactive window do
    // not get keyboard focus, so the focus and key steps depend on this wait.
    bool show()
    {
        widget.show();
        return QTest::qWaitForWindowActive(&widget);
    }
};

// The value stored in the database, read through a table of its own.
QString stored(DbFixture &fx, int id, const QString &fieldName)
{
    // A separate cursor does not share the record buffer of the table under test, so an edit that
    // has not been posted does not pass for a stored one.
    engine::Table t(fx.db(), QStringLiteral("People"));
    t.open();
    // Looks the row up by ID, the primary key of People. A missing row and a null field come back
    // as marker texts, so a failed comparison shows which case it was.
    if (!t.findKey({id}))
        return QStringLiteral("<no row>");
    return t.fieldByName(fieldName).isNull() ? QStringLiteral("<null>") : t.fieldByName(fieldName).asString();
}

// Focus may arrive only after events are processed, so this polls instead of checking once. It
// returns false on timeout, which callers turn into a test failure with QVERIFY.
bool focus(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([w] { return w->hasFocus(); });
}

}

// Slots ending in _data supply the rows for the slot of the same name, which Qt Test runs once per
// row. The slots build their own fixture, so no table contents carry over between them.
class TestDbControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editShowsDisplayTextAndFollowsTheCursor()
    {
        DbFixture fx;
        fx.createPeople(3);
        engine::Table &t = fx.open(QStringLiteral("People"));
        // The hook changes only the display text: City "C1" is shown as "<C1>", while Name has no
        // hook and shows its plain value.
        t.fieldByName(QStringLiteral("City")).onGetText = [](const engine::Field &f) {
            return QStringLiteral("<%1>").arg(f.asString());
        };
        // These edits are not placed in a window. Following the cursor needs neither visibility
        // nor focus.
        DbEdit name;
        DbEdit city;
        name.setDataSource(&fx.source());
        name.setDataField(QStringLiteral("Name"));
        city.setDataSource(&fx.source());
        city.setDataField(QStringLiteral("City"));
        QCOMPARE(name.text(), QStringLiteral("Name 1"));
        QCOMPARE(city.text(), QStringLiteral("<C1>"));
        t.next();
        QCOMPARE(name.text(), QStringLiteral("Name 2"));
        QCOMPARE(city.text(), QStringLiteral("<C2>"));
        t.last();
        QCOMPARE(name.text(), QStringLiteral("Name 3"));
        // Closing the table must blank the bound edit and lock it, so no value of the former
        // record stays on screen. Reopening starts at the first row again.
        t.close();
        QCOMPARE(name.text(), QString());
        QVERIFY(name.isReadOnly());
        t.open();
        QCOMPARE(name.text(), QStringLiteral("Name 1"));
        QCOMPARE(city.text(), QStringLiteral("<C1>"));   // the text hook carries over a reopen
    }

    void readOnlyFollowsStateAndAutoEdit_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<bool>("autoEdit");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("tableReadOnly");
        QTest::addColumn<bool>("expectReadOnly");
        // A browsing dataset still counts as writable here, because with auto-edit the first key
        // can start the edit.
        QTest::newRow("browse, auto-edit") << "Name" << true << false << false << false;
        QTest::newRow("browse, no auto-edit") << "Name" << false << false << false << true;
        QTest::newRow("edit, no auto-edit") << "Name" << false << true << false << false;
        QTest::newRow("edit, auto-edit") << "Name" << true << true << false << false;
        // A calculated field has no stored value to change, so it stays read-only even while the
        // record is being edited.
        QTest::newRow("calculated field while editing") << "Label" << true << true << false << true;
        QTest::newRow("read-only table") << "Name" << true << false << true << true;
        QTest::newRow("unknown field") << "Nothing" << true << true << false << true;
    }
    void readOnlyFollowsStateAndAutoEdit()
    {
        QFETCH(QString, fieldName);
        QFETCH(bool, autoEdit);
        QFETCH(bool, editing);
        QFETCH(bool, tableReadOnly);
        QFETCH(bool, expectReadOnly);
        DbFixture fx;
        fx.createPeople(2);
        // A table of its own is used instead of fx.open(), because the calculated field and the
        // read-only flag are set before the table is opened.
        engine::Table t(fx.db(), QStringLiteral("People"));
        engine::FieldDef label;
        label.name = QStringLiteral("Label");
        label.type = engine::FieldType::String;
        label.size = 20;
        t.addCalculatedField(label);
        t.setReadOnly(tableReadOnly);
        t.open();
        engine::DataSource source(&t);
        DbBinding::setAutoEdit(&source, autoEdit);
        DbEdit edit;
        DbMemo memo;
        DbDateEdit date;
        edit.setDataSource(&source);
        edit.setDataField(fieldName);
        memo.setDataSource(&source);
        memo.setDataField(fieldName);
        date.setDataSource(&source);
        // Name is a text field, so the date box takes Born in its place. "Label" and "Nothing" go
        // through unchanged, to check that the date box locks for them too.
        date.setDataField(fieldName == QLatin1String("Name") ? QStringLiteral("Born") : fieldName);
        if (editing)
            t.edit();
        QCOMPARE(edit.isReadOnly(), expectReadOnly);
        QCOMPARE(memo.isReadOnly(), expectReadOnly);
        QCOMPARE(date.isReadOnly(), expectReadOnly);
        // Cancel returns the table to browsing, where auto-edit decides again. For "edit, no
        // auto-edit" the edit was writable (false) and must now be read-only: false || !false
        // gives true. For "edit, auto-edit" it stays writable.
        if (editing) {
            t.cancel();
            QCOMPARE(edit.isReadOnly(), expectReadOnly || !autoEdit);
        }
    }

    void typingPutsTheDatasetIntoEditOnlyWithAutoEdit_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::newRow("auto-edit") << true;
        QTest::newRow("no auto-edit") << false;
    }
    void typingPutsTheDatasetIntoEditOnlyWithAutoEdit()
    {
        QFETCH(bool, autoEdit);
        DbFixture fx;
        fx.createPeople(2);
        engine::Table &t = fx.open(QStringLiteral("People"));
        DbBinding::setAutoEdit(&fx.source(), autoEdit);
        Window w;
        DbEdit *edit = w.bound(new DbEdit, fx.source(), QStringLiteral("Name"));
        QVERIFY(w.show());
        QVERIFY(focus(edit));
        // Puts the cursor at the end with nothing selected, so that the key is appended to "Name
        // 1" and does not replace it.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("x"));
        // Without auto-edit the key must be swallowed: the dataset stays in Browse and the text is
        // unchanged.
        if (!autoEdit) {
            QCOMPARE(t.state(), DatasetState::Browse);
            QCOMPARE(edit->text(), QStringLiteral("Name 1"));
            return;
        }
        QCOMPARE(t.state(), DatasetState::Edit);
        QCOMPARE(edit->text(), QStringLiteral("Name 1x"));
        QVERIFY(edit->binding().isModified());
        // Held by the control until it is left.
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Name 1"));
        // Losing the focus is what moves the text from the control into the field. The post then
        // takes it on to the table.
        QVERIFY(focus(w.elsewhere));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Name 1x"));
        t.post();
        QCOMPARE(stored(fx, 1, QStringLiteral("Name")), QStringLiteral("Name 1x"));
    }

    void updateRecordWritesPendingTextBeforePost()
    {
        DbFixture fx;
        fx.createPeople(2);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Window w;
        DbEdit *edit = w.bound(new DbEdit, fx.source(), QStringLiteral("Name"));
        DbMemo *memo = w.bound(new DbMemo, fx.source(), QStringLiteral("Notes"));
        QVERIFY(w.show());
        QVERIFY(focus(memo));
        QTest::keyClicks(memo, QStringLiteral("line one"));
        // Return is text inside a memo, not a way out of it, and the line break reaches the field
        // as "\n".
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("two"));
        QCOMPARE(t.state(), DatasetState::Edit);
        QVERIFY(focus(edit));   // leaving the memo writes it
        QCOMPARE(t.fieldByName(QStringLiteral("Notes")).asString(), QStringLiteral("line one\ntwo"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Zed"));
        // Still focused: only the update-record step writes it.
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Name 1"));
        // Stands in for what must happen before a post while the user is still in the box. Without
        // it the record would be posted with "Name 1", because the new text is only in the
        // control. Afterwards the binding has nothing pending.
        DbBinding::updateRecord(&fx.source());
        QVERIFY(!edit->binding().isModified());
        t.post();
        QCOMPARE(stored(fx, 1, QStringLiteral("Name")), QStringLiteral("Zed"));
        QCOMPARE(stored(fx, 1, QStringLiteral("Notes")), QStringLiteral("line one\ntwo"));
    }

    void textIsCutToTheFieldSize()
    {
        DbFixture fx;
        fx.createPeople(1);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Window w;
        DbEdit *edit = w.bound(new DbEdit, fx.source(), QStringLiteral("Name"));
        // Memo and combo share City, so one field's size of 10 is checked on two kinds of control.
        DbMemo *memo = w.bound(new DbMemo, fx.source(), QStringLiteral("City"));
        DbComboBox *combo = w.bound(new DbComboBox, fx.source(), QStringLiteral("City"));
        // An editable combo gets its line edit only here, after the binding was made, so the size
        // limit has to reach a line edit that did not exist when the field was set.
        combo->setEditable(true);
        QCOMPARE(edit->maxLength(), 10);
        QVERIFY(w.show());
        QVERIFY(focus(edit));
        edit->selectAll();
        // Fifteen letters are typed over the selected text and the first ten stay.
        QTest::keyClicks(edit, QStringLiteral("ABCDEFGHIJKLMNO"));
        QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJ"));
        QVERIFY(focus(memo));
        memo->selectAll();
        QTest::keyClicks(memo, QStringLiteral("0123456789xyz"));
        // The memo takes no more than the field holds, as the edit does.
        QCOMPARE(memo->toPlainText(), QStringLiteral("0123456789"));
        // Nor does a paste in the middle get past the size.
        QTest::keyClick(memo, Qt::Key_Home);
        QTest::keyClick(memo, Qt::Key_Right);
        QTest::keyClick(memo, Qt::Key_Backspace);
        // The cursor stands at the start after Backspace has removed the "0", leaving nine
        // characters. There is room for "a", which makes ten, and "b" is refused instead of
        // pushing out the last digit.
        QTest::keyClicks(memo, QStringLiteral("ab"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("a123456789"));
        QTest::keyClick(memo, Qt::Key_Backspace);
        // The first Backspace removed the "a" and this one finds nothing before the cursor. The
        // "0" typed next restores the ten digits.
        QTest::keyClick(memo, Qt::Key_Backspace);
        QTest::keyClicks(memo, QStringLiteral("0"));
        QVERIFY(focus(w.elsewhere));
        QCOMPARE(t.fieldByName(QStringLiteral("City")).asString(), QStringLiteral("0123456789"));
        QCOMPARE(combo->lineEdit()->maxLength(), 10);
        t.post();
        QCOMPARE(stored(fx, 1, QStringLiteral("Name")), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(stored(fx, 1, QStringLiteral("City")), QStringLiteral("0123456789"));
    }

    // Tab and Shift+Tab leave a memo for the next and the previous control;
    // the text takes no tab character.
    void tabLeavesTheMemo()
    {
        DbFixture fx;
        fx.createPeople(1);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Window w;
        DbMemo *memo = w.bound(new DbMemo, fx.source(), QStringLiteral("Notes"));
        // The tab order follows the order of adding: the spare edit, the memo, then this edit. Tab
        // from the memo must land here, and two Shift+Tabs from here must reach the spare edit.
        DbEdit *after = w.bound(new DbEdit, fx.source(), QStringLiteral("Name"));
        QVERIFY(w.show());
        QVERIFY(focus(memo));
        QTest::keyClicks(memo, QStringLiteral("call back"));
        QTest::keyClick(memo, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        QCOMPARE(memo->toPlainText(), QStringLiteral("call back"));
        // Leaving by Tab writes the memo's text just as any other loss of focus does.
        QCOMPARE(t.fieldByName(QStringLiteral("Notes")).asString(), QStringLiteral("call back"));
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(memo->hasFocus());
        QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(w.elsewhere->hasFocus());
        QCOMPARE(memo->toPlainText(), QStringLiteral("call back"));
    }

    void escapeDropsThePendingChange()
    {
        DbFixture fx;
        fx.createPeople(1);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Window w;
        DbEdit *edit = w.bound(new DbEdit, fx.source(), QStringLiteral("Name"));
        QVERIFY(w.show());
        QVERIFY(focus(edit));
        QTest::keyClicks(edit, QStringLiteral("junk"));
        // Escape brings back the field's value and forgets the typed text, so leaving the box
        // afterwards must not write anything to the record.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QStringLiteral("Name 1"));
        QVERIFY(focus(w.elsewhere));
        QVERIFY(!t.isModified());
    }

    void refusedValueIsReportedAndKeepsTheFocus()
    {
        DbFixture fx;
        fx.createPeople(1);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Window w;
        DbEdit *edit = w.bound(new DbEdit, fx.source(), QStringLiteral("ID"));
        QVERIFY(w.show());
        QVERIFY(focus(edit));
        edit->selectAll();
        // ID is an integer field, so "12a" cannot be converted and the write fails when the box is
        // left.
        QTest::keyClicks(edit, QStringLiteral("12a"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("12a"));
            // The focus() helper is not used here, because it waits for the target to hold the
            // focus, and the refused value sends the focus back to the edit.
            w.elsewhere->setFocus();
        }
        // Focus may come back only after further events, hence the retrying check. The rejected
        // text stays in the box for correcting, still marked as pending, and the field keeps its
        // old value of 1.
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 1);
        QVERIFY(edit->binding().isModified());
        QCOMPARE(edit->text(), QStringLiteral("12a"));
        // The update-record step before a post refuses it too.
        bool refused = false;
        // Here the refusal arrives as an exception, not a message, so code that calls updateRecord
        // and then posts is stopped before the post.
        try {
            DbBinding::updateRecord(&fx.source());
        } catch (const EDBISAMEngineError &e) {
            refused = e.ErrorCode == engine::InvalidOperation;
        }
        QVERIFY(refused);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("77"));
        DbBinding::updateRecord(&fx.source());
        t.post();
        // The row is now found under its new key 77 with its old name, so the correction changed
        // the existing record.
        QCOMPARE(stored(fx, 77, QStringLiteral("Name")), QStringLiteral("Name 1"));
    }

    void lockedRecordRefusesTheKeyAndSaysSo()
    {
        DbFixture fx;
        fx.createPeople(1);
        // With no retries the lock refusal comes at the first attempt.
        fx.session().setLockRetryCount(0);
        fx.open(QStringLiteral("People"));
        // The second user opens the same table through a session of its own. People has one row,
        // so both cursors stand on the same record.
        engine::Table other(fx.otherUser(), QStringLiteral("People"));
        other.open();
        other.edit();   // holds the record lock
        Window w;
        DbEdit *edit = w.bound(new DbEdit, fx.source(), QStringLiteral("Name"));
        QVERIFY(w.show());
        QVERIFY(focus(edit));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("locked"));
            // The key makes auto-edit ask for the record lock, which the other user holds. The
            // error is shown, the key is dropped and the dataset stays in Browse.
            QTest::keyClicks(edit, QStringLiteral("q"));
        }
        QCOMPARE(edit->text(), QStringLiteral("Name 1"));
        QCOMPARE(fx.source().dataset()->state(), DatasetState::Browse);
        other.cancel();
    }

    void checkBoxWritesAtOnce_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<bool>("autoEdit");
        QTest::addColumn<bool>("initially");
        QTest::addColumn<QString>("afterClick");
        QTest::newRow("boolean") << "Active" << true << false << "True";
        QTest::newRow("boolean, no auto-edit") << "Active" << false << false << "False";
        // City holds "C1", which is neither "Y" nor "N", so the box starts unchecked and the first
        // click writes "Y".
        QTest::newRow("text with its own values") << "City" << true << false << "Y";
    }
    void checkBoxWritesAtOnce()
    {
        QFETCH(QString, fieldName);
        QFETCH(bool, autoEdit);
        QFETCH(bool, initially);
        QFETCH(QString, afterClick);
        DbFixture fx;
        fx.createPeople(1);   // ID 1: Active false, City "C1"
        engine::Table &t = fx.open(QStringLiteral("People"));
        DbBinding::setAutoEdit(&fx.source(), autoEdit);
        Window w;
        // Uses add() instead of bound(), so that the two value texts are set before the box is
        // connected to its field.
        DbCheckBox *box = w.add(new DbCheckBox(QStringLiteral("Tick")));
        box->setValueChecked(QStringLiteral("Y"));
        box->setValueUnchecked(QStringLiteral("N"));
        box->setDataSource(&fx.source());
        box->setDataField(fieldName);
        QVERIFY(w.show());
        QCOMPARE(box->isChecked(), initially);
        // Clicks near the left edge, where the tick mark is. The layout can make the box wider
        // than its label, and a click in the empty part might not toggle it.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        // Checked with no change of focus in between: unlike an edit, the box writes its value on
        // the click.
        QCOMPARE(t.fieldByName(fieldName).asString(), afterClick);
        QCOMPARE(t.state(), autoEdit ? DatasetState::Edit : DatasetState::Browse);
        // The rows all start unchecked, so after one click the box is checked exactly when
        // auto-edit allowed the change.
        QCOMPARE(box->isChecked(), autoEdit);
        if (autoEdit) {
            t.post();
            QCOMPARE(stored(fx, 1, fieldName), afterClick);
            t.edit();
            t.fieldByName(fieldName).setAsString(fieldName == QLatin1String("City") ? QStringLiteral("y")
                                                                                    : QStringLiteral("false"));
            QCOMPARE(box->isChecked(), fieldName == QLatin1String("City"));   // valueChecked is case-blind
        }
    }

    void comboShowsAndWritesItsItem()
    {
        DbFixture fx;
        fx.createPeople(3);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Window w;
        DbComboBox *combo = w.bound(new DbComboBox, fx.source(), QStringLiteral("City"));
        combo->addItems({QStringLiteral("C1"), QStringLiteral("C2")});
        QVERIFY(w.show());
        QCOMPARE(combo->currentText(), QStringLiteral("C1"));
        // Row 3 has 3 % 3 = 0, hence "C0". A value that is not in the list must clear the
        // selection, or the combo would show another row's city.
        t.last();   // City "C0" is none of the items
        QCOMPARE(combo->currentIndex(), -1);
        t.first();
        QVERIFY(focus(combo));
        // Moves from "C1" to "C2". The field must change while the combo still has the focus.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(t.state(), DatasetState::Edit);
        QCOMPARE(t.fieldByName(QStringLiteral("City")).asString(), QStringLiteral("C2"));
        t.post();
        QCOMPARE(stored(fx, 1, QStringLiteral("City")), QStringLiteral("C2"));
    }

    void lookupComboStoresTheKeyOfTheList()
    {
        DbFixture fx;
        fx.createPeople(3);
        fx.createCities();
        engine::Table &people = fx.open(QStringLiteral("People"));
        engine::Table cities(fx.db(), QStringLiteral("Cities"));
        cities.open();
        // Moves the list table to its second row. The later checks for code "C1" and for neither
        // bof nor eof fail if the combo leaves the cursor elsewhere after reading the list.
        cities.next();   // the list's own cursor stays where it is
        engine::DataSource citySource(&cities);
        Window w;
        DbLookupCombo *combo = w.bound(new DbLookupCombo, fx.source(), QStringLiteral("City"));
        combo->setListSource(&citySource);
        combo->setKeyField(QStringLiteral("Code"));
        combo->setListField(QStringLiteral("Title"));
        QVERIFY(w.show());
        QCOMPARE(combo->count(), 3);
        // The record's City "C1" is looked up in Code, and the Title of that row is what the combo
        // shows.
        QCOMPARE(combo->currentText(), QStringLiteral("Bexley"));   // City C1
        QCOMPARE(cities.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("C1"));
        QVERIFY(!cities.bof() && !cities.eof());
        people.edit();
        people.fieldByName(QStringLiteral("City")).setAsString(QStringLiteral("ZZ"));
        QCOMPARE(combo->currentIndex(), -1);   // no such key
        // Cancel discards "ZZ" and returns the record to "C1", so the Down key below starts from
        // Bexley.
        people.cancel();
        QVERIFY(focus(combo));
        QTest::keyClick(combo, Qt::Key_Down);   // Croydon
        QCOMPARE(people.state(), DatasetState::Edit);
        // The field receives the Code of the chosen row, not the Title on screen.
        QCOMPARE(people.fieldByName(QStringLiteral("City")).asString(), QStringLiteral("C2"));
        people.post();
        QCOMPARE(stored(fx, 1, QStringLiteral("City")), QStringLiteral("C2"));
        // A new row of the list shows once posted there.
        cities.append();
        cities.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("C9"));
        cities.fieldByName(QStringLiteral("Title")).setAsString(QStringLiteral("Dover"));
        cities.post();
        QCOMPARE(combo->count(), 4);
        // The new code "C9" sorts after C0 to C2, so Dover is the fourth item, at index 3.
        QCOMPARE(combo->itemText(3), QStringLiteral("Dover"));
    }

    void dateEditShowsBlankAndWritesDates()
    {
        DbFixture fx;
        fx.createPeople(2);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Window w;
        DbDateEdit *born = w.bound(new DbDateEdit, fx.source(), QStringLiteral("Born"));
        DbDateEdit *seen = w.bound(new DbDateEdit, fx.source(), QStringLiteral("Seen"));
        QVERIFY(w.show());
        QCOMPARE(born->date(), QDate(2000, 1, 2));
        QVERIFY(seen->isBlank());   // never set
        t.next();
        QCOMPARE(born->date(), QDate(2000, 1, 3));
        t.edit();
        // Gives Seen a time of day that the date box does not change. Picking 8 July 2021 later
        // must keep the 14:30, so writing may replace only the date part.
        t.fieldByName(QStringLiteral("Seen")).setAsDateTime(QDateTime(QDate(2020, 5, 6), QTime(14, 30)));
        QVERIFY(focus(born));
        QTest::keyClick(born, Qt::Key_Up);   // steps the day
        QVERIFY(focus(seen));
        // Row 2 was born on 3 January 2000. One step up gives the 4th, which reaches the field
        // once the focus has moved on to the other box.
        QCOMPARE(t.fieldByName(QStringLiteral("Born")).asDate(), QDate(2000, 1, 4));
        seen->setDate(QDate(2021, 7, 8));
        QVERIFY(focus(w.elsewhere));
        QCOMPARE(t.fieldByName(QStringLiteral("Seen")).asDateTime(), QDateTime(QDate(2021, 7, 8), QTime(14, 30)));
        QVERIFY(focus(born));
        // A cleared box must write null when it is left, not the date it uses internally to stand
        // for blank.
        born->clearDate();
        QVERIFY(born->isBlank());
        QVERIFY(focus(w.elsewhere));
        QVERIFY(t.fieldByName(QStringLiteral("Born")).isNull());
        t.post();
        QCOMPARE(stored(fx, 2, QStringLiteral("Born")), QStringLiteral("<null>"));
    }

    // A blank box's calendar opens at today, not at the date standing for
    // "no date", and a date typed into the blank box is taken and stored.
    void blankDateEditOpensAtTodayAndTakesATypedDate()
    {
        DbFixture fx;
        fx.createPeople(1);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Window w;
        DbDateEdit *seen = w.bound(new DbDateEdit, fx.source(), QStringLiteral("Seen"));
        // Fixes day before month whatever the system locale, so "03/04/2025" means 3 April.
        seen->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        QVERIFY(w.show());
        QVERIFY(seen->isBlank());
        QVERIFY(focus(seen));
        // Six pixels from the right edge falls on the drop-down button, which opens the calendar
        // on the press.
        QTest::mousePress(seen, Qt::LeftButton, {}, QPoint(seen->width() - 6, seen->height() / 2));
        QCalendarWidget *calendar = seen->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->yearShown(), QDate::currentDate().year());
        QCOMPARE(calendar->monthShown(), QDate::currentDate().month());
        // Closing the calendar without choosing must leave the box blank, although it opened at
        // today.
        QTest::keyClick(calendar, Qt::Key_Escape);
        QTRY_VERIFY(!calendar->isVisible());
        QVERIFY(seen->isBlank());
        QVERIFY(focus(w.elsewhere));
        // Enters the box by Tab, as a user would, from the spare edit that precedes it in the tab
        // order.
        QTest::keyClick(w.elsewhere, Qt::Key_Tab);
        QVERIFY(seen->hasFocus());
        // Sends the characters one at a time to whatever widget has the focus at that moment, so
        // the typing would go astray if the box lost it halfway.
        for (const QChar c : QStringLiteral("03/04/2025"))
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QVERIFY(focus(w.elsewhere));
        QCOMPARE(seen->date(), QDate(2025, 4, 3));
        QCOMPARE(t.state(), DatasetState::Edit);
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("Seen")).asDate(), QDate(2025, 4, 3));
    }

    // Letters are no part of a date, but for the start of a month's or a
    // day's name where the box shows names: typed into a blank box (the
    // next box's text, when Tab took the user one box further than meant)
    // they are refused as in a box holding a date.
    void dateEditWithMonthNamesRefusesOtherWords()
    {
        DbFixture fx;
        fx.createPeople(1);
        fx.open(QStringLiteral("People"));
        Window w;
        DbDateEdit *born = w.bound(new DbDateEdit, fx.source(), QStringLiteral("Born"));
        DbDateEdit *seen = w.bound(new DbDateEdit, fx.source(), QStringLiteral("Seen"));
        for (DbDateEdit *box : {born, seen}) {
            // The locale is fixed because the month names, and so the letters the box may accept,
            // depend on it.
            box->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
            box->setDisplayFormat(QStringLiteral("d MMM yyyy"));
        }
        QVERIFY(w.show());
        QVERIFY(seen->isBlank());
        const QString bornText = born->text();
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        // What stays of the words: letters on the way to a month's name.
        const auto onTheWayToAMonth = [&english](const QString &text) {
            const QString letters = text.trimmed();
            for (int m = 1; m <= 12; ++m)
                if (english.monthName(m).startsWith(letters, Qt::CaseInsensitive))
                    return true;
            return false;
        };
        QVERIFY(focus(seen));
        QTest::keyClicks(seen, QStringLiteral("Reach every customer"));
        QVERIFY2(onTheWayToAMonth(seen->text()), qPrintable(seen->text()));
        QVERIFY(focus(born));
        QTest::keyClicks(born, QStringLiteral("Reach every customer"));
        // A box that already holds a date must ignore the whole phrase and keep its text exactly.
        QCOMPARE(born->text(), bornText);
        QVERIFY(focus(w.elsewhere));
        // Letters that never became a date are dropped on leaving, so the box is blank again and
        // the field stays null.
        QVERIFY(seen->isBlank());
        QCOMPARE(born->text(), bornText);
        QVERIFY(fx.source().dataset()->fieldByName(QStringLiteral("Seen")).isNull());
    }

    void dateEditStepsOnlyWhenItMayEdit()
    {
        DbFixture fx;
        fx.createPeople(1);
        engine::Table &t = fx.open(QStringLiteral("People"));
        DbBinding::setAutoEdit(&fx.source(), false);
        Window w;
        DbDateEdit *born = w.bound(new DbDateEdit, fx.source(), QStringLiteral("Born"));
        QVERIFY(w.show());
        // Calls the step directly, with no key or focus involved, so the refusal must come from
        // the box itself. The date stays at row 1's 2 January 2000.
        born->stepBy(1);
        QCOMPARE(born->date(), QDate(2000, 1, 2));
        QCOMPARE(t.state(), DatasetState::Browse);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
VANTORELL_TEST(TestDbControls)
#include "tst_DbControls.moc"
