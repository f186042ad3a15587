/*
 * Drives a record button bar through its clicks, keys and window closings, and checks which
 * buttons are enabled, whether an edit is in progress, and what reaches the table. The database
 * tests create numbered rows in a DbFixture, open People and tie the bar to the fixture's source,
 * so bar, edit box and table share one current row. ScriptedDialogs must be set up before the step
 * that asks, because the answer is needed while that step is still running. The key, context menu
 * and unbound tests have no data source: they set the editing state by hand and count calls of
 * their own actions.
 */
#include "engine/Field.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "tests/widgets/tst_DbFixture.h"
#include "widgets/DbEdit.h"
#include "widgets/RecordButtonBar.h"

#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using engine::DatasetState;
using Bar = RecordButtonBar;

// Lets a button value travel in a QVariant, which the typed test columns and QFETCH below depend
// on. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(RecordButtonBar::Button)

namespace {

// The two spaces after each mark count: the text is compared exactly with the bar's own question
// for Close.
const QString defaultQuestion = QStringLiteral("Edit in Progress!  Cancel Edit?");

// A record window: the bar on top, an edit bound to Name below.
struct Form {
    // Comes first because members are built in declaration order and the two below take it as
    // parent. As their parent it also deletes them, so they need no delete of their own.
    QWidget window;
    Bar *bar = new Bar(&window);
    DbEdit *name = new DbEdit(&window);

    explicit Form(engine::DataSource *source)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(name);
        // Bar and edit box get the same source. That is their only link, and it is enough for
        // typing in the box to switch the bar to editing.
        bar->setDataSource(source);
        name->setDataSource(source);
        name->setDataField(QStringLiteral("Name"));
    }
    // Kept apart from the constructor because clicks work on a hidden window; only tests about
    // focus, closing or visibility need it. The result tells whether the window became active, so
    // callers verify it.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowActive(&window);
    }
};

// The enabled buttons, in the bar's order.
QString enabledButtons(const Bar &bar)
{
    // The order here fixes the order of the words in the result, so expected strings must follow
    // it. A disabled button leaves no word: an empty table gives "Add Close".
    static const std::pair<Bar::Button, const char *> names[] = {
        {Bar::First, "First"}, {Bar::Prior, "Prior"},   {Bar::Next, "Next"},     {Bar::Last, "Last"},
        {Bar::Add, "Add"},     {Bar::Delete, "Delete"}, {Bar::Edit, "Edit"},     {Bar::Cancel, "Cancel"},
        {Bar::Save, "Save"},   {Bar::Close, "Close"},
    };
    QStringList on;
    for (const auto &[button, name] : names)
        if (bar.isButtonEnabled(button))
            on << QLatin1String(name);
    return on.join(QLatin1Char(' '));
}

// Reads through a second table object, so it sees what was posted and not the pending values of
// the table under test. During an edit that one may hold "Changed" while this still returns "Name
// 2". A missing key gives "<no row>", which no expected name can match.
QString stored(DbFixture &fx, int id)
{
    engine::Table t(fx.db(), QStringLiteral("People"));
    t.open();
    return t.findKey({id}) ? t.fieldByName(QStringLiteral("Name")).asString() : QStringLiteral("<no row>");
}

int currentId(engine::Table &t) { return t.fieldByName(QStringLiteral("ID")).asInteger(); }

}

class TestRecordButtonBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the number of records, the buttons clicked in turn, and the buttons that must
    // be enabled at the end. States between the clicks are not checked.
    void enabledSetsFollowTheDataset_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("enabled");
        const int first = Bar::First, next = Bar::Next, last = Bar::Last, prior = Bar::Prior;
        const int edit = Bar::Edit, add = Bar::Add, cancel = Bar::Cancel;
        QTest::newRow("opened, three rows") << 3 << QList<int>{} << "Next Last Add Delete Edit Close";
        QTest::newRow("after next") << 3 << QList<int>{next} << "First Prior Next Last Add Delete Edit Close";
        QTest::newRow("after last") << 3 << QList<int>{last} << "First Prior Add Delete Edit Close";
        QTest::newRow("after last, prior") << 3 << QList<int>{last, prior}
                                           << "First Prior Next Last Add Delete Edit Close";
        // With two rows the first click reaches row 2 and the second has nowhere to go; after that
        // Next and Last are off.
        QTest::newRow("next onto the last row, next") << 2 << QList<int>{next, next}
                                                      << "First Prior Add Delete Edit Close";
        // The clicks go to row 2, back to row 1, and then once more against the start, after which
        // First and Prior are off.
        QTest::newRow("prior back to the start") << 3 << QList<int>{next, prior, prior}
                                                 << "Next Last Add Delete Edit Close";
        QTest::newRow("one row, first") << 1 << QList<int>{first} << "Add Delete Edit Close";
        // Delete and Edit need a current row.
        QTest::newRow("empty") << 0 << QList<int>{} << "Add Close";
        // No answer is scripted here, so the row counts on Delete going through without a
        // question.
        QTest::newRow("the only row deleted") << 1 << QList<int>{int(Bar::Delete)} << "Add Close";
        QTest::newRow("a first row added") << 0 << QList<int>{add, int(Bar::Save)} << "Add Delete Edit Close";
        QTest::newRow("the first row given up") << 0 << QList<int>{add, cancel} << "Add Close";
        // Moves stay enabled during an edit because a question stands between the click and the
        // move. Cancel and Save take the place of Add, Delete and Edit.
        QTest::newRow("editing") << 3 << QList<int>{next, edit} << "First Prior Next Last Cancel Save Close";
        QTest::newRow("adding to an empty table") << 0 << QList<int>{add} << "Cancel Save Close";
        QTest::newRow("edit cancelled") << 3 << QList<int>{edit, cancel} << "Next Last Add Delete Edit Close";
    }
    void enabledSetsFollowTheDataset()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, enabled);
        DbFixture fx;
        fx.createPeople(rows);
        fx.open(QStringLiteral("People"));
        Form form(&fx.source());
        // A disabled Qt button ignores click(), so a click in the list only has an effect if the
        // earlier ones left its button enabled.
        for (int b : clicks)
            form.bar->button(Bar::Button(b))->click();
        QCOMPARE(enabledButtons(*form.bar), enabled);
    }

    // The edit is on row 2 of four, so Yes leads to 1, 1, 3 or 4 and No stays at 2. With only
    // three rows Next and Last would both end on 3 and could not be told apart.
    void questionBeforeMovingDuringAnEdit_data()
    {
        QTest::addColumn<Bar::Button>("button");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("idAfter");
        QTest::newRow("First, Yes") << Bar::First << true << 1;
        QTest::newRow("Prior, Yes") << Bar::Prior << true << 1;
        QTest::newRow("Next, Yes") << Bar::Next << true << 3;
        QTest::newRow("Last, Yes") << Bar::Last << true << 4;
        QTest::newRow("First, No") << Bar::First << false << 2;
        QTest::newRow("Next, No") << Bar::Next << false << 2;
        QTest::newRow("Last, No") << Bar::Last << false << 2;
    }
    void questionBeforeMovingDuringAnEdit()
    {
        QFETCH(Bar::Button, button);
        QFETCH(bool, yes);
        QFETCH(int, idAfter);
        DbFixture fx;
        fx.createPeople(4);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Form form(&fx.source());
        // Counts completed clicks: Next and Edit make two, and the move adds a third only when the
        // answer is Yes.
        QSignalSpy clicked(form.bar, &Bar::clicked);
        form.bar->click(Bar::Next);
        form.bar->click(Bar::Edit);
        // Changes the pending row only. Yes must throw this value away, and No must keep it for
        // further editing.
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Changed"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, yes ? mrYes : mrNo).text(defaultQuestion).buttons(mbYesNo);
            // Clicks the real button, the way a user does, where the set-up above goes through the
            // bar's own click().
            form.bar->button(button)->click();
        }
        QCOMPARE(currentId(t), idAfter);
        QCOMPARE(stored(fx, 2), QStringLiteral("Name 2"));   // never posted
        if (yes) {
            QCOMPARE(t.state(), DatasetState::Browse);
            QVERIFY(!form.bar->editing());
            QCOMPARE(clicked.count(), 3);
        } else {
            QCOMPARE(t.state(), DatasetState::Edit);
            QVERIFY(form.bar->editing());
            QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Changed"));
            QCOMPARE(clicked.count(), 2);   // the refused move did not happen
        }
    }

    void eachWindowSetsItsQuestion()
    {
        DbFixture fx;
        fx.createPeople(3);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Form form(&fx.source());
        const QString moving = QStringLiteral("Add or edit in progress!\r\nCancel add/edit?");
        form.bar->setQuestion(moving, mtWarning, Bar::navigationButtons());
        // Set after the call for all navigation buttons, so it replaces the text for Next alone.
        // Last keeps the warning, and Close, which neither call names, keeps the default.
        form.bar->setQuestion(QStringLiteral("Payment in Progress!  Cancel Payment?"), mtConfirmation, Bar::Next);
        QCOMPARE(form.bar->question(Bar::Close).text, defaultQuestion);
        t.edit();
        ScriptedDialogs dialogs;
        // The answers are listed in the order of the steps below: Last, Next, then closing the
        // window. Each is No, so the edit stays open and the next step has to ask again.
        dialogs.message(mtWarning, mrNo).text(moving);
        dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Payment in Progress!  Cancel Payment?"));
        dialogs.message(mtConfirmation, mrNo).text(defaultQuestion);
        form.bar->click(Bar::Last);
        form.bar->click(Bar::Next);
        // Shown only now, because a refused close can be recognised only on a window that was
        // visible before.
        QVERIFY(form.show());
        form.window.close();
        QVERIFY(form.window.isVisible());
    }

    void closingDuringAnEditAsksOnce()
    {
        DbFixture fx;
        fx.createPeople(2);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Form form(&fx.source());
        QVERIFY(form.show());
        // The window is a plain member of Form without delete-on-close, so closing merely hides it
        // and it can be shown again below.
        form.bar->click(Bar::Close);   // browsing: no question
        QVERIFY(!form.window.isVisible());
        QVERIFY(form.show());
        t.edit();
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Dropped"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(defaultQuestion);
            form.window.close();   // the window's frame
        }
        QVERIFY(form.window.isVisible());
        QCOMPARE(t.state(), DatasetState::Edit);
        {
            // Only one answer is scripted although the button also closes the window, which on its
            // own asks too, as the block above shows.
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(defaultQuestion);
            form.bar->button(Bar::Close)->click();   // asked once, not again by the close itself
        }
        QVERIFY(!form.window.isVisible());
        QCOMPARE(t.state(), DatasetState::Browse);
        QCOMPARE(stored(fx, 1), QStringLiteral("Name 1"));
    }

    // A working window closes with its frame, after the same question.
    void closeRemovesTheWorkingWindowsFrame()
    {
        DbFixture fx;
        fx.createPeople(2);
        engine::Table &t = fx.open(QStringLiteral("People"));
        QMdiArea desktop;
        auto *window = new QWidget;
        auto *bar = new Bar(window);
        bar->setDataSource(&fx.source());
        // The area wraps the widget in a frame that owns it and deletes itself when closed. The
        // QPointer turns null at that moment, where a plain pointer would dangle.
        QPointer<QMdiSubWindow> frame = desktop.addSubWindow(window);
        desktop.show();
        frame->show();
        t.edit();
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(defaultQuestion);
            bar->button(Bar::Close)->click();
        }
        // After No both must still be there, the frame in the area and the edit in the table.
        QCOMPARE(desktop.subWindowList().size(), 1);
        QCOMPARE(t.state(), DatasetState::Edit);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(defaultQuestion);
            bar->button(Bar::Close)->click();
        }
        // Qt deletes a closed window from the event loop and not inside close(), so the test has
        // to wait while events run.
        QTRY_VERIFY(frame.isNull());   // gone with its frame, not an empty frame left behind
        QVERIFY(desktop.subWindowList().isEmpty());
        QCOMPARE(t.state(), DatasetState::Browse);
    }

    void saveWritesWhatTheControlsHold()
    {
        DbFixture fx;
        fx.createPeople(2);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Form form(&fx.source());
        QVERIFY(form.show());
        form.name->setFocus();
        QTRY_VERIFY(form.name->hasFocus());
        // Makes the typed text replace "Name 1"; without the selection it would be inserted into
        // the old name.
        form.name->selectAll();
        QTest::keyClicks(form.name, QStringLiteral("Typed"));
        QVERIFY(form.bar->editing());   // typing started the edit
        // A real mouse click, so that a button accepting focus would take it from the edit box. As
        // focus stays there, Save cannot rely on the box losing focus to hand over its text.
        QTest::mouseClick(form.bar->button(Bar::Save), Qt::LeftButton);
        QVERIFY(form.name->hasFocus());   // the buttons take no focus
        QCOMPARE(t.state(), DatasetState::Browse);
        QCOMPARE(stored(fx, 1), QStringLiteral("Typed"));
        QVERIFY(!form.bar->editing());
        // Only the tail is compared; which of First, Prior and Next are enabled after the save is
        // left open.
        QVERIFY(enabledButtons(*form.bar).endsWith(QLatin1String("Last Add Delete Edit Close")));
    }

    void failedSaveIsReportedAndStaysInEdit()
    {
        DbFixture fx;
        fx.createPeople(2);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Form form(&fx.source());
        QSignalSpy clicked(form.bar, &Bar::clicked);
        form.bar->click(Bar::Next);
        form.bar->click(Bar::Edit);
        // Saving row 2 under key 1 collides with row 1, so the post fails. The bar must show the
        // error, keep the edit and not emit clicked: the count stays at two, for Next and Edit.
        t.fieldByName(QStringLiteral("ID")).setAsInteger(1);   // the key of the other row
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk);
            form.bar->click(Bar::Save);
        }
        QCOMPARE(t.state(), DatasetState::Edit);
        QVERIFY(form.bar->editing());
        QCOMPARE(clicked.count(), 2);
        // Save stays usable so the user can correct the key and try again.
        QVERIFY(form.bar->isButtonEnabled(Bar::Save));
    }

    void windowActionsReplaceTheDefaults()
    {
        DbFixture fx;
        fx.createPeople(3);
        engine::Table &t = fx.open(QStringLiteral("People"));
        Form form(&fx.source());
        QStringList calls;
        // A set action replaces the built-in step completely, so this one has to append the row
        // itself. The actions capture locals by reference and may run only while this test
        // function does.
        form.bar->setAction(Bar::Add, [&] {
            calls << QStringLiteral("add");
            t.append();
            t.fieldByName(QStringLiteral("ID")).setAsInteger(10);
            t.fieldByName(QStringLiteral("City")).setAsString(QStringLiteral("C9"));
        });
        form.bar->setAction(Bar::Cancel, [&] {
            calls << QStringLiteral("cancel");
            t.cancel();
        });
        // Clicked during the add, this runs only after the question is answered Yes and the
        // window's own Cancel action has run. That gives the order "add", "cancel", "last", and
        // with row 10 dropped the last row is 3.
        form.bar->setAction(Bar::Last, [&] {
            calls << QStringLiteral("last");
            t.last();
        });
        form.bar->click(Bar::Add);
        QVERIFY(form.bar->editing());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes);
            form.bar->click(Bar::Last);
        }
        QCOMPARE(calls, (QStringList{"add", "cancel", "last"}));
        QCOMPARE(currentId(t), 3);
        // A null action brings back the built-in step. Going to First beforehand makes the move
        // visible: the record changes from 1 to 3 while the list of calls stays at three.
        form.bar->setAction(Bar::Last, nullptr);
        form.bar->click(Bar::First);
        form.bar->click(Bar::Last);
        QCOMPARE(calls.size(), 3);
        QCOMPARE(currentId(t), 3);
    }

    // A key acts from every box of the window, also one that a text box
    // takes for itself (Ctrl+E "end of line", Ctrl+D "delete", Ctrl+Home
    // "start of text"), and from a drop-down box, typed into or not, with
    // its completion list open.
    void keysActFromTheWindowsBoxes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Bar::Button>("button");
        QTest::addColumn<bool>("editing");
        QTest::newRow("Ctrl+Home: First") << int(Qt::Key_Home) << Bar::First << false;
        QTest::newRow("Ctrl+PgUp: Prior") << int(Qt::Key_PageUp) << Bar::Prior << false;
        QTest::newRow("Ctrl+PgDown: Next") << int(Qt::Key_PageDown) << Bar::Next << false;
        QTest::newRow("Ctrl+End: Last") << int(Qt::Key_End) << Bar::Last << false;
        QTest::newRow("Ctrl+N: Add") << int(Qt::Key_N) << Bar::Add << false;
        QTest::newRow("Ctrl+D: Delete") << int(Qt::Key_D) << Bar::Delete << false;
        QTest::newRow("Ctrl+E: Edit") << int(Qt::Key_E) << Bar::Edit << false;
        // Cancel and Save are enabled only during an edit, so these two rows start in the editing
        // state and the others do not.
        QTest::newRow("Ctrl+.: Cancel") << int(Qt::Key_Period) << Bar::Cancel << true;
        QTest::newRow("Ctrl+S: Save") << int(Qt::Key_S) << Bar::Save << true;
    }
    void keysActFromTheWindowsBoxes()
    {
        QFETCH(int, key);
        QFETCH(Bar::Button, button);
        QFETCH(bool, editing);
        QWidget window;
        auto *bar = new Bar(&window);
        auto *line = new QLineEdit(QStringLiteral("abc"), &window);
        auto *memo = new QPlainTextEdit(QStringLiteral("one\ntwo"), &window);
        // The first letters match the letter keys under test. If Ctrl+E, Ctrl+N or Ctrl+S reached
        // the drop-down box as a letter search, its text could move away from "dale".
        const QStringList items{QStringLiteral("dale"), QStringLiteral("east"), QStringLiteral("end"),
                                QStringLiteral("north"), QStringLiteral("south")};
        auto *list = new QComboBox(&window);
        list->addItems(items);
        auto *typed = new QComboBox(&window);
        typed->setEditable(true);
        typed->addItems(items);
        typed->completer()->setCompletionMode(QCompleter::PopupCompletion);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(line);
        layout->addWidget(memo);
        layout->addWidget(list);
        layout->addWidget(typed);
        bar->setEditing(editing);
        int calls = 0;
        // Replacing the button's action with a counter lets each key be counted without a table
        // behind the bar.
        bar->setAction(button, [&] { ++calls; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The casts give the braced list one element type; the loop could not deduce one from
        // three different pointer types.
        for (QWidget *box : {static_cast<QWidget *>(line), static_cast<QWidget *>(memo), static_cast<QWidget *>(list)}) {
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            QTest::keyClick(box, Qt::Key(key), Qt::ControlModifier);
        }
        // The completion list has the keys while it is open.
        typed->setFocus();
        QTRY_VERIFY(typed->hasFocus());
        typed->lineEdit()->clear();
        // Typing "e" matches "east" and "end", so the completion list has something to show. It is
        // then opened explicitly, and the key is sent to the list itself.
        QTest::keyClick(typed, Qt::Key_E);
        typed->completer()->complete();
        QTRY_VERIFY(typed->completer()->popup()->isVisible());
        QTest::keyClick(typed->completer()->popup(), Qt::Key(key), Qt::ControlModifier);
        // One call each from the line, the memo, the plain drop-down box and the open completion
        // list. A higher count would mean that a key acted twice.
        QCOMPARE(calls, 4);
        // The unchanged texts show that the boxes did not act on the key as well; Ctrl+D, for one,
        // would have deleted a character.
        QCOMPARE(line->text(), QStringLiteral("abc"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("one\ntwo"));
        QCOMPARE(list->currentText(), QStringLiteral("dale"));
        QCOMPARE(typed->currentText(), QStringLiteral("e"));
    }

    // While its button cannot act the key does nothing to the record; the
    // window's context menu lists the buttons with their keys, usable as the buttons.
    void contextMenuShowsTheKeys()
    {
        QWidget window;
        auto *bar = new Bar(&window);
        auto *line = new QLineEdit(QStringLiteral("abc"), &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addWidget(line);
        layout->addStretch(1);
        window.resize(500, 200);
        int edits = 0;
        bar->setAction(Bar::Edit, [&] { ++edits; });
        // Editing turns the Edit button off, so Ctrl+E must not reach the action even though one
        // is set.
        bar->setEditing(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        line->setCursorPosition(0);
        QTest::keyClick(line, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(edits, 0);

        bar->setEditing(false);
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(250, 180), window.mapToGlobal(QPoint(250, 180)));
        // The event is sent straight to the window and must return with the menu still open; a
        // menu that blocked here would stop the test.
        QApplication::sendEvent(&window, &click);
        auto *menu = window.findChild<QMenu *>(QStringLiteral("RecordKeysMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QStringList entries;
        // Disabled entries get a suffix, so one string checks label, key and state together. The
        // tab inside the text is Qt's separator between a menu label and its shortcut.
        for (const QAction *a : menu->actions())
            entries << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        QCOMPARE(entries.size(), 10);
        QVERIFY2(entries.contains(QStringLiteral("Edit\tCtrl+E")), qPrintable(entries.join(u'|')));
        QVERIFY2(entries.contains(QStringLiteral("Save\tCtrl+S (off)")), qPrintable(entries.join(u'|')));
        QVERIFY2(entries.contains(QStringLiteral("Close\tCtrl+F4")), qPrintable(entries.join(u'|')));
        // Matches by the start of the text because the key follows the label. Triggering the entry
        // must run the same action as the button, exactly once.
        for (QAction *a : menu->actions())
            if (a->text().startsWith(QLatin1String("Edit")))
                a->trigger();
        QCOMPARE(edits, 1);
        menu->close();
    }

    void unboundBarIsDrivenByItsWindow()
    {
        Bar bar;
        // With no dataset there is no position or row count to go by, so all the moves are
        // enabled, First included.
        QCOMPARE(enabledButtons(bar), QStringLiteral("First Prior Next Last Add Delete Edit Close"));
        int cancels = 0;
        int moves = 0;
        bar.setAction(Bar::Cancel, [&] { ++cancels; });
        bar.setAction(Bar::Prior, [&] { ++moves; });
        bar.setEditing(true);
        QCOMPARE(enabledButtons(bar), QStringLiteral("First Prior Next Last Cancel Save Close"));
        {
            ScriptedDialogs dialogs;
            // Answers two clicks on Prior: No must run neither action, Yes must run Cancel first
            // and then the move.
            dialogs.message(mtConfirmation, mrNo);
            dialogs.message(mtConfirmation, mrYes);
            bar.click(Bar::Prior);
            QCOMPARE(moves, 0);
            QCOMPARE(cancels, 0);
            bar.click(Bar::Prior);
        }
        QCOMPARE(cancels, 1);
        QCOMPARE(moves, 1);
        // The Cancel action above only counts, so it is the bar itself that leaves the editing
        // state after Yes.
        QVERIFY(!bar.editing());
        QCOMPARE(enabledButtons(bar), QStringLiteral("First Prior Next Last Add Delete Edit Close"));
        bar.setButtonEnabled(Bar::Next, false);
        bar.setVisibleButtons(Bar::allButtons() & ~Bar::Buttons(Bar::Delete));
        // Asks isHidden() because the bar is never shown: isVisible() would be false for all its
        // buttons and prove nothing.
        QVERIFY(bar.button(Bar::Delete)->isHidden());
        QVERIFY(!bar.isButtonEnabled(Bar::Next));
    }
};

VANTORELL_TEST(TestRecordButtonBar)
#include "tst_RecordButtonBar.moc"
