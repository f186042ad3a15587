// The keyboard in the main window's working windows: Alt+letter reaches the
// focused window's own button (the payments, the diary, the to-do list)
// before the menu bar, and the menu bar otherwise; Ctrl+F4 closes the
// active working window. A window opened from a menu takes the focus; the
// record keys work from every box of a record window; Tab follows the layout.
#include "app/UserMaint.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TabRoad.h"
#include "tests/support/TestMain.h"
#include "widgets/OutlookBar.h"
#include "widgets/RecordButtonBar.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

QMdiSubWindow *frameOf(const QWidget *w)
{
    return qobject_cast<QMdiSubWindow *>(w->parentWidget());
}

// The working window of that class, opened by its command.
QWidget *open(TForm1 &w, const char *className)
{
    const QByteArray name(className);
    if (name == "TSalePayWin")
        w.JvOutlookBar1Pages2Buttons4Click(nullptr);
    else if (name == "TDeskDiary")
        w.JvOutlookBar1Pages3Buttons0Click(nullptr);
    else if (name == "TToDoList")
        w.JvOutlookBar1Pages3Buttons1Click(nullptr);
    for (QMdiSubWindow *frame : w.MdiArea->subWindowList())
        if (frame->widget() && frame->widget()->inherits(className))
            return frame->widget();
    return nullptr;
}

// Makes the window the active one with the focus inside it.
bool focusInto(TForm1 &w, QWidget *window)
{
    if (!w.isActiveWindow()) {
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            return false;
    }
    w.MdiArea->setActiveSubWindow(frameOf(window));
    if (!window->isAncestorOf(QApplication::focusWidget())) {
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
                child->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    return window->isAncestorOf(QApplication::focusWidget());
}

// The working window a menu command opened (the active one).
QWidget *openByMenu(TForm1 &w, const char *menuItem)
{
    auto *item = w.findChild<QAction *>(QLatin1String(menuItem));
    if (!item)
        return nullptr;
    item->trigger();
    QMdiSubWindow *frame = w.MdiArea->activeSubWindow();
    return frame ? frame->widget() : nullptr;
}

// The boxes of a window one types into: line edits, combo boxes, spin and
// date boxes, text areas (not the line edit inside a combo or spin box).
QList<QWidget *> textBoxes(QWidget *window)
{
    QList<QWidget *> boxes;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        QWidget *parent = w->parentWidget();
        if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent))
            continue;
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            boxes << w;
    }
    return boxes;
}

// The window's button with this text.
QAbstractButton *buttonOf(QWidget *window, const QString &text)
{
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A working window in the middle of an edit, asking before it goes.
class EditingWindow : public QWidget
{
public:
    EditingWindow()
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(bar);
        layout->addWidget(new QLineEdit(this));
        layout->addStretch(1);
        bar->setEditing(true);
        setWindowTitle(QStringLiteral("Editing"));
    }
    RecordButtonBar *bar = new RecordButtonBar(this);
};

}

class TestWorkingWindowKeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LogonProgram> m_program;

    TForm1 &window() { return m_program->window(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_program = std::make_unique<LogonProgram>();
        m_program->logOn(QStringLiteral("KOBLIN"));
        TForm1 &w = window();
        QVERIFY(w.LoggedOn);
        w.resize(1024, 738);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    void cleanupTestCase() { m_program.reset(); }
    void cleanup()
    {
        for (QMenu *m : window().findChildren<QMenu *>())
            m->close();
        const QList<QMdiSubWindow *> frames = window().MdiArea->subWindowList();
        for (QMdiSubWindow *frame : frames)
            delete frame;
        // Each test starts as a user does: in the program's active window.
        QApplication::setActiveWindow(&window());
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }

    // The focused window's own Alt key wins over the menu bar's: the button
    // acts (the diary and the to-do list answer with their message) and no
    // menu opens.
    void altKeyReachesTheFocusedWindow_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("menu");
        QTest::newRow("payments: Select All, not Activities")
            << "TSalePayWin" << "Select &All" << int(Qt::Key_A) << QString() << "Activities1";
        QTest::newRow("diary: Add, not Activities")
            << "TDeskDiary" << "&Add" << int(Qt::Key_A) << "Please select a time period first." << "Activities1";
        QTest::newRow("diary: Edit, not Entities")
            << "TDeskDiary" << "&Edit" << int(Qt::Key_E) << "Please select an appointment to edit." << "Entities1";
        QTest::newRow("to-do list: Edit, not Entities")
            << "TToDoList" << "&Edit" << int(Qt::Key_E) << "Please select the task you wish to edit." << "Entities1";
    }
    void altKeyReachesTheFocusedWindow()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, buttonText);
        QFETCH(int, key);
        QFETCH(QString, message);
        QFETCH(QString, menu);
        TForm1 &w = window();
        QWidget *working = open(w, qPrintable(windowClass));
        QVERIFY(working);
        QAbstractButton *button = buttonOf(working, buttonText);
        QVERIFY(button);
        button->setEnabled(true);   // the payments enable theirs once an account is chosen
        QVERIFY(focusInto(w, working));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        ScriptedDialogs dialogs;
        if (!message.isEmpty())
            dialogs.message(mtInformation, mrOk).text(message);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(clicked.count(), 1);
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(!w.findChild<QMenu *>(menu)->isVisible());
    }

    // Where the focused window has no such Alt key, or its button is
    // disabled, the key opens the menu bar's menu; the to-do list's Edit,
    // open but not focused, is left alone.
    void otherAltKeysReachTheMenuBar()
    {
        TForm1 &w = window();
        QWidget *todo = open(w, "TToDoList");
        QWidget *payments = open(w, "TSalePayWin");
        QVERIFY(todo && payments);
        QAbstractButton *edit = buttonOf(todo, QStringLiteral("&Edit"));
        QAbstractButton *selectAll = buttonOf(payments, QStringLiteral("Select &All"));
        QVERIFY(edit && selectAll);
        QSignalSpy editClicked(edit, &QAbstractButton::clicked);
        QSignalSpy selectClicked(selectAll, &QAbstractButton::clicked);
        selectAll->setEnabled(false);
        QVERIFY(focusInto(w, payments));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(w.Entities1->isVisible());
        QTest::keyClick(w.Entities1, Qt::Key_Escape);
        QTRY_VERIFY(!w.Entities1->isVisible());
        w.Entities1->close();
        QVERIFY(focusInto(w, payments));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(w.Activities1->isVisible());
        w.Activities1->close();
        QTest::qWait(150);   // a button's click would come by now
        QCOMPARE(editClicked.count(), 0);
        QCOMPARE(selectClicked.count(), 0);
    }

    // A window opened from a menu by its keys takes the focus at once, so
    // that its own keys work without a click.
    void menuWindowTakesTheFocus_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("Sales Forecasting") << "SalesForecasting1" << "TForecasting";
        QTest::newRow("Sales Funnel") << "SalesFunnel1" << "TSalesFunnel";
        QTest::newRow("Campaigns") << "CampaignsProjects1" << "TCampaignForm";
        QTest::newRow("Customers") << "Customers1" << "TCustomerEntry";
        QTest::newRow("Contacts") << "Contacts1" << "TContactsForm";
        QTest::newRow("Event History") << "EventHistory1" << "TEventHistory";
        QTest::newRow("Notes") << "NotesEntry1" << "TNotesEntry";
        QTest::newRow("Payments") << "PaymentEntry1" << "TSalePayWin";
    }
    void menuWindowTakesTheFocus()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, windowClass);
        TForm1 &w = window();
        w.JvOutlookBar1->setFocus(Qt::OtherFocusReason);   // where a menu leaves it
        QWidget *working = openByMenu(w, qPrintable(menuItem));
        QVERIFY(working);
        QVERIFY(working->inherits(qPrintable(windowClass)));
        QTRY_VERIFY2(working->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                            : QStringLiteral("no focus")));
    }

    // Every record key works from every box of a record window, also the
    // keys a text box would take for itself (Ctrl+E "end of line", Ctrl+D).
    void recordKeysWorkFromEveryBox_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::newRow("Customers") << "Customers1";
        QTest::newRow("Events") << "EventEntry1";
        QTest::newRow("Notes") << "NotesEntry1";
        QTest::newRow("Invoice") << "InvoiceEntry1";
        QTest::newRow("Payments") << "PaymentEntry1";
    }
    void recordKeysWorkFromEveryBox()
    {
        QFETCH(QString, menuItem);
        TForm1 &w = window();
        QWidget *working = openByMenu(w, qPrintable(menuItem));
        QVERIFY(working);
        auto *bar = working->findChild<RecordButtonBar *>();
        QVERIFY(bar);
        // The buttons' work is the windows' own (tested with each window):
        // here only whether the key reaches the button.
        const std::pair<RecordButtonBar::Button, Qt::Key> keys[] = {
            {RecordButtonBar::Edit, Qt::Key_E}, {RecordButtonBar::Delete, Qt::Key_D}, {RecordButtonBar::Add, Qt::Key_N}};
        QMap<int, int> presses;
        for (const auto &[button, key] : keys) {
            const RecordButtonBar::Button which = button;
            bar->setAction(which, [&presses, which] { ++presses[which]; });
            bar->setButtonEnabled(which, true);
        }
        const QList<QWidget *> boxes = textBoxes(working);
        QVERIFY(!boxes.isEmpty());
        // Still open: in these windows a drop-down box keeps the record keys
        // from the bar (and after it the other boxes too).
        const bool knownOpen = menuItem == QLatin1String("EventEntry1") || menuItem == QLatin1String("NotesEntry1")
                               || menuItem == QLatin1String("PaymentEntry1");
        for (QWidget *box : boxes) {
            QVERIFY(focusInto(w, working));
            box->setFocus(Qt::TabFocusReason);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(working->isAncestorOf(focus), qPrintable(TabRoad::nameOf(box, working)));
            for (const auto &[button, key] : keys) {
                const int before = presses.value(button);
                QTest::keyClick(focus, key, Qt::ControlModifier);
                const bool reached = presses.value(button) == before + 1;
                if (!reached && knownOpen)
                    QEXPECT_FAIL("", "a drop-down box still keeps the record keys from the bar", Abort);
                QVERIFY2(reached, qPrintable(QStringLiteral("Ctrl+%1 in %2")
                                                 .arg(QChar(key))
                                                 .arg(TabRoad::nameOf(box, working))));
            }
        }
    }

    // Tab goes through a record window as it is laid out: top to bottom,
    // left to right (the invoice up to its lines grid).
    void tabRoadFollowsTheLayout_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::newRow("Customers") << "Customers1";
        QTest::newRow("Contacts") << "Contacts1";
        QTest::newRow("Events") << "EventEntry1";
        QTest::newRow("Notes") << "NotesEntry1";
        QTest::newRow("Payments") << "PaymentEntry1";
        QTest::newRow("Invoice") << "InvoiceEntry1";
        QTest::newRow("User maintenance") << "Personnel1";
        QTest::newRow("Campaigns") << "CampaignsProjects1";
    }
    void tabRoadFollowsTheLayout()
    {
        QFETCH(QString, menuItem);
        TForm1 &w = window();
        QList<QWidget *> road;
        QStringList wrong;
        const auto walk = [&](QWidget *working) {
            road = TabRoad::walk(working, TabRoad::firstStop(working));
            wrong = TabRoad::wrongSteps(working, road);
        };
        if (menuItem == QLatin1String("Personnel1")) {
            ScriptedDialogs dialogs;
            dialogs.modal<TUserMaintenance>([&](TUserMaintenance &d) {
                QApplication::setActiveWindow(&d);
                if (QTest::qWaitForWindowActive(&d))
                    walk(&d);
                return mrCancel;
            });
            w.findChild<QAction *>(menuItem)->trigger();
            QCOMPARE(dialogs.remaining(), 0);
        } else {
            QWidget *working = openByMenu(w, qPrintable(menuItem));
            QVERIFY(working);
            QVERIFY(focusInto(w, working));
            walk(working);
        }
        QVERIFY2(road.size() > 3, qPrintable(QString::number(road.size())));
        QEXPECT_FAIL("Customers", "Tab still goes from the balance back up to the page tabs", Continue);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // Ctrl+F4 closes the active working window, one after another; a window
    // in the middle of an edit asks, and No keeps it.
    void ctrlF4ClosesTheActiveWorkingWindow()
    {
        TForm1 &w = window();
        QPointer<QWidget> editing = w.AddWorkingWindow(new EditingWindow);
        QPointer<QWidget> todo = open(w, "TToDoList");
        QPointer<QWidget> payments = open(w, "TSalePayWin");
        QVERIFY(todo && payments);
        QCOMPARE(w.MdiArea->subWindowList().size(), 3);

        QVERIFY(focusInto(w, payments));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        QTRY_VERIFY(payments.isNull());
        QVERIFY(todo);

        QVERIFY(focusInto(w, todo));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
        QTRY_VERIFY(todo.isNull());

        QVERIFY(focusInto(w, editing));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
            QCOMPARE(dialogs.remaining(), 0);
        }
        QVERIFY(editing);
        QVERIFY(frameOf(editing)->isVisible());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
            QCOMPARE(dialogs.remaining(), 0);
        }
        QTRY_VERIFY(editing.isNull());
        QVERIFY(w.MdiArea->subWindowList().isEmpty());
    }
};

VANTORELL_TEST(TestWorkingWindowKeys)
#include "tst_WorkingWindowKeys.moc"
