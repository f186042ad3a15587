#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Query.h"
#include "planner/TaskEdit.h"
#include "planner/TaskListModel.h"
#include "planner/TaskStore.h"
#include "planner/ToDoList.h"
#include "platform/IniFile.h"
#include "tests/planner/DiaryTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/GradientPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {
const QString Tasks = QStringLiteral("CRMData1TK");
const QString Resources = QStringLiteral("CRMData1VR");
constexpr int Ann = 7;

void clickOk(QDialog &d)
{
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// The descriptions the list shows, top to bottom.
QStringList listed(const TToDoList &w)
{
    QStringList names;
    for (int row = 0; row < w.Tasks->rowCount(); ++row)
        names << w.Tasks->TaskAt(row).Description;
    return names;
}

// The in-place editor shown in the list, if any (a closed one lingers
// hidden until it is deleted).
QLineEdit *openEditorShown(const TToDoList &w)
{
    for (QLineEdit *e : w.VpTaskList1->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

int selectRow(TToDoList &w, const QString &description)
{
    for (int row = 0; row < w.Tasks->rowCount(); ++row) {
        if (w.Tasks->TaskAt(row).Description == description) {
            w.VpTaskList1->setCurrentIndex(w.Tasks->index(row, TaskListModel::DescriptionColumn));
            return w.Tasks->TaskAt(row).TaskID;
        }
    }
    return 0;
}

QVariant taskField(engine::Database &db, int taskID, const QString &field)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("Select * From %1 Where TaskID = :ID").arg(Tasks)});
    q.params().setValue(QStringLiteral("ID"), taskID);
    q.open();
    return q.eof() ? QVariant() : q.fieldByName(field).value();
}

// The rows the list paints red.
int redRows(const TToDoList &w)
{
    int n = 0;
    for (int row = 0; row < w.Tasks->rowCount(); ++row) {
        if (w.Tasks->data(w.Tasks->index(row, TaskListModel::DescriptionColumn), Qt::ForegroundRole).value<QColor>()
            == QColor(Qt::red))
            ++n;
    }
    return n;
}
}

#define TODO_COMPANY()                                                                           \
    do {                                                                                         \
        company();                                                                               \
        if (!m_ready)                                                                            \
            return;                                                                              \
    } while (false)

// The to-do list over a company's tasks table on each back end. One company
// per back end is kept while consecutive cases use it: the cases give their
// back-end rows in alternating order so that each switch happens once.
class TestToDoList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CRMDataFixture> m_fx;
    QString m_backend;
    int m_functions = 0;

    // The back ends, in the order that keeps the company of the case before.
    QStringList backendOrder()
    {
        QStringList order{QStringLiteral("sqlite"), QStringLiteral("postgres")};
        if (m_functions++ % 2)
            std::reverse(order.begin(), order.end());
        return order;
    }
    void backendRows()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &b : backendOrder())
            QTest::newRow(qPrintable(b)) << b;
    }

    // The company of the row's back end, its tasks table emptied, Ann
    // (resource 7) logged on; m_ready false when the case was skipped or failed.
    bool m_ready = false;
    void company()
    {
        m_ready = false;
        QFETCH(QString, backend);
        if (backend != m_backend || !m_fx) {
            CRMDataModule = nullptr;
            m_fx.reset();
            m_backend.clear();
            QString why;
            std::unique_ptr<CompanyTestDb> db = CompanyTestDb::create(backend, &why);
            if (!db) {
                if (why.startsWith(QLatin1String("skip: ")))
                    QSKIP(qPrintable(why.mid(6)));
                QFAIL(qPrintable(why));
            }
            try {
                m_fx = std::make_unique<CRMDataFixture>(std::move(db));
                DiaryTest::openDiaryCompany(*m_fx);
                CRMDataFixture::insert(m_fx->db(), Resources, {{"ResourceID", Ann}, {"Description", "Ann Archer"}});
            } catch (const EDBISAMEngineError &e) {
                m_fx.reset();
                QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e.ErrorCode).arg(e.Message)));
            }
            m_backend = backend;
        }
        CRMDataModule = m_fx->dm.get();
        TolvaVars::UserResourceID = Ann;
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        engine::Query empty(m_fx->db());
        empty.setSql({QStringLiteral("Delete From %1").arg(Tasks)});
        empty.execSQL();
        m_ready = true;
    }

    int addTask(const QString &description, const QVariant &due, bool complete = false,
                const QVariant &completedOn = QVariant(), int resource = Ann)
    {
        TaskStore store(m_fx->db(), Tasks);
        TaskRecord t;
        t.ResourceID = resource;
        t.Description = description;
        t.DueDate = due.toDateTime();
        t.Complete = complete;
        t.CompletedOn = completedOn.toDateTime();
        return store.Post(t);
    }

private Q_SLOTS:
    void cleanupTestCase()
    {
        CRMDataModule = nullptr;
        m_fx.reset();
    }

    void addEditCompleteDelete_data() { backendRows(); }
    // A task added through the dialog (refused without a description, the
    // refusal leaving nothing written), edited, ticked off in the list and
    // deleted after the confirmation; Cancel writes nothing.
    void addEditCompleteDelete()
    {
        TODO_COMPANY();
        TempFolders folders;
        TToDoList w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(w.ResourceLabel->text(), QStringLiteral("Ann Archer"));
        QVERIFY(listed(w).isEmpty());
        const QDate due = QDate::currentDate().addDays(3);
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTaskEditForm>([&](TTaskEditForm &d) {
                clickOk(d);   // refused: no description
                [&] { QVERIFY(d.isVisible()); }();
                d.DescriptionEdit->setText(QStringLiteral("  Ring the bank  "));
                d.DueDateEdit->setDate(due);
                d.DetailsMemo->setPlainText(QStringLiteral("About the overdraft"));
                clickOk(d);
                return mrNone;
            });
            dialogs.message(mtWarning, mrOk).text("Please enter a description of the task.");
            w.AddButton->click();
        }
        QCOMPARE(listed(w), QStringList{"Ring the bank"});
        const int id = w.SelectedTaskID();
        QVERIFY(id > 0);
        QCOMPARE(taskField(m_fx->db(), id, "ResourceID").toInt(), Ann);
        QCOMPARE(taskField(m_fx->db(), id, "DueDate").toDateTime().date(), due);
        QCOMPARE(taskField(m_fx->db(), id, "Details").toString(), QStringLiteral("About the overdraft"));
        QVERIFY(taskField(m_fx->db(), id, "CreatedOn").toDateTime().isValid());
        QCOMPARE(w.Tasks->data(w.Tasks->index(0, TaskListModel::DueDateColumn)).toString(),
                 due.toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(w.Tasks->data(w.Tasks->index(0, TaskListModel::PriorityColumn)).toString(), QStringLiteral("Normal"));

        {   // Cancel after changes writes nothing
            ScriptedDialogs dialogs;
            dialogs.modal<TTaskEditForm>([](TTaskEditForm &d) {
                d.DescriptionEdit->setText(QStringLiteral("Changed"));
                return mrCancel;
            });
            w.EditButton->click();
        }
        QCOMPARE(taskField(m_fx->db(), id, "Description").toString(), QStringLiteral("Ring the bank"));
        {   // edited in place: Return ends the editing, and opens no dialog
            ScriptedDialogs dialogs;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            const QModelIndex cell = w.Tasks->index(0, TaskListModel::DescriptionColumn);
            w.VpTaskList1->setCurrentIndex(cell);
            w.VpTaskList1->edit(cell);
            auto *editor = w.VpTaskList1->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText(QStringLiteral("Ring the bank at nine"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(taskField(m_fx->db(), id, "Description").toString(), QStringLiteral("Ring the bank at nine"));
        }
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTaskEditForm>([](TTaskEditForm &d) {
                [&] { QCOMPARE(d.windowTitle(), QStringLiteral("Edit Task")); }();
                [&] { QCOMPARE(d.DescriptionEdit->text(), QStringLiteral("Ring the bank at nine")); }();
                d.DescriptionEdit->setText(QStringLiteral("Ring the bank manager"));
                clickOk(d);
                return mrNone;
            });
            w.EditButton->click();
        }
        QCOMPARE(listed(w), QStringList{"Ring the bank manager"});

        // Ticked off in the list: written with the time it was done.
        QVERIFY(w.Tasks->setData(w.Tasks->index(0, TaskListModel::CompleteColumn), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(taskField(m_fx->db(), id, "Complete").toBool());
        QCOMPARE(taskField(m_fx->db(), id, "CompletedOn").toDateTime().date(), QDate::currentDate());
        QCOMPARE(w.Tasks->data(w.Tasks->index(0, TaskListModel::DescriptionColumn), Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::gray));
        // ... and opened again.
        QVERIFY(w.Tasks->setData(w.Tasks->index(0, TaskListModel::CompleteColumn), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!taskField(m_fx->db(), id, "Complete").toBool());
        QVERIFY(taskField(m_fx->db(), id, "CompletedOn").isNull());

        selectRow(w, QStringLiteral("Ring the bank manager"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text("Delete the task \"Ring the bank manager\"?");
            QTest::keyClick(w.VpTaskList1, Qt::Key_Delete);   // the key does what the button does
        }
        QVERIFY(taskField(m_fx->db(), id, "TaskID").isValid());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes);
            w.DeleteButton->click();
        }
        QVERIFY(!taskField(m_fx->db(), id, "TaskID").isValid());
        QVERIFY(listed(w).isEmpty());
    }

    // A due date is kept only as typed: an impossible one ("31/02/2026")
    // still being typed at OK is refused once, the dialog stays open with
    // the date as it was and the task keeps its due date; a possible one is
    // the due date stored.
    void typedDueDateIsKeptOnlyAsTyped_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("due");   // none: refused
        for (const QString &b : backendOrder()) {
            QTest::addRow("%s, 31 February", qPrintable(b)) << b << "31/02/2026" << QDate();
            QTest::addRow("%s, 28 February", qPrintable(b)) << b << "28/02/2026" << QDate(2026, 2, 28);
        }
    }
    void typedDueDateIsKeptOnlyAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, due);
        TODO_COMPANY();
        TempFolders folders;
        const QDate before(2026, 3, 10);
        const int id = addTask(QStringLiteral("Ring the bank"), QDateTime(before, QTime(0, 0)));
        TToDoList w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(selectRow(w, QStringLiteral("Ring the bank")), id);
        bool stayedOpen = false;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTaskEditForm>([&](TTaskEditForm &d) {
                DateBox *box = d.DueDateEdit;
                [&] {
                    QVERIFY(QTest::qWaitForWindowActive(&d));
                    box->setFocus(Qt::TabFocusReason);
                    QTRY_VERIFY(box->hasFocus());
                    for (const QChar c : typed)
                        QTest::keyClicks(QApplication::focusWidget(), QString(c));
                }();
                clickOk(d);   // the focus still in the box
                stayedOpen = d.isVisible();
                if (!stayedOpen)
                    return mrNone;
                [&] {
                    QCOMPARE(box->date(), before);
                    QCOMPARE(box->findChild<QLineEdit *>()->text(), QStringLiteral("10/03/2026"));
                }();
                return mrCancel;
            });
            if (!due.isValid())
                dialogs.message(mtError, mrOk).text(QStringLiteral("'%1' is not a valid date").arg(typed));
            w.EditButton->click();
        }
        QCOMPARE(stayedOpen, !due.isValid());
        QCOMPARE(taskField(m_fx->db(), id, "DueDate").toDateTime().date(), due.isValid() ? due : before);
    }

    void editWithoutSelection_data() { backendRows(); }
    // Edit (button or Return) with nothing selected only tells the user;
    // Delete does nothing.
    void editWithoutSelection()
    {
        TODO_COMPANY();
        TempFolders folders;
        addTask(QStringLiteral("Post the letters"), QDateTime::currentDateTime());
        TToDoList w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(listed(w).size(), 1);
        QCOMPARE(w.SelectedTaskID(), 0);
        ScriptedDialogs dialogs;
        dialogs.message(mtInformation, mrOk).text("Please select the task you wish to edit.");
        dialogs.message(mtInformation, mrOk).text("Please select the task you wish to edit.");
        w.EditButton->click();
        QTest::keyClick(w.VpTaskList1, Qt::Key_Return);
        w.DeleteButton->click();
        QCOMPARE(listed(w).size(), 1);
    }

    void showCompleted_data() { backendRows(); }
    // Open tasks are always listed; completed ones by the boxes; other
    // users' tasks never.
    void showCompleted()
    {
        TODO_COMPANY();
        TempFolders folders;
        const QDateTime now = QDateTime::currentDateTime();
        addTask(QStringLiteral("Open"), now.addDays(2));
        addTask(QStringLiteral("Done today"), now.addDays(-1), true, now);
        addTask(QStringLiteral("Done last week"), now.addDays(-9), true, now.addDays(-7));
        addTask(QStringLiteral("Bob's"), now, false, QVariant(), 3);
        TToDoList w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        const struct { bool all, today; QStringList shown; } cases[] = {
            {true, true, {"Done last week", "Done today", "Open"}},
            {true, false, {"Done last week", "Done today", "Open"}},
            {false, true, {"Done today", "Open"}},
            {false, false, {"Open"}},
        };
        for (const auto &c : cases) {
            if (w.CheckBox1->isChecked() != c.all)
                w.CheckBox1->click();
            if (w.CheckBox2->isChecked() != c.today)
                w.CheckBox2->click();
            QCOMPARE(listed(w), c.shown);
        }
    }

    void reorder_data() { backendRows(); }
    // The list follows the heading clicked, both ways; a task without a due
    // date comes first by due date on both back ends, and a task whose due
    // date is changed moves.
    void reorder()
    {
        TODO_COMPANY();
        TempFolders folders;
        const QDateTime now = QDateTime::currentDateTime();
        addTask(QStringLiteral("Bravo"), now.addDays(1));
        const int charlie = addTask(QStringLiteral("Charlie"), now.addDays(5));
        addTask(QStringLiteral("Alpha"), now.addDays(3));
        addTask(QStringLiteral("Delta"), QVariant());
        TToDoList w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(listed(w), (QStringList{"Delta", "Bravo", "Alpha", "Charlie"}));
        // A list that stops at its limit keeps the first tasks of its order.
        QList<TaskRecord> firstTwo = TaskStore(m_fx->db(), Tasks).List(Ann, {}, TaskStore::Order::DueDate, true, 2);
        QCOMPARE(firstTwo.size(), 2);
        QCOMPARE(firstTwo.at(0).Description, QStringLiteral("Charlie"));
        QCOMPARE(firstTwo.at(1).Description, QStringLiteral("Alpha"));
        w.VpTaskList1->header()->setSortIndicator(TaskListModel::DescriptionColumn, Qt::AscendingOrder);
        QCOMPARE(listed(w), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
        w.VpTaskList1->header()->setSortIndicator(TaskListModel::DescriptionColumn, Qt::DescendingOrder);
        QCOMPARE(listed(w), (QStringList{"Delta", "Charlie", "Bravo", "Alpha"}));
        w.VpTaskList1->header()->setSortIndicator(TaskListModel::DueDateColumn, Qt::DescendingOrder);
        QCOMPARE(listed(w), (QStringList{"Charlie", "Alpha", "Bravo", "Delta"}));
        w.VpTaskList1->header()->setSortIndicator(TaskListModel::DueDateColumn, Qt::AscendingOrder);

        selectRow(w, QStringLiteral("Charlie"));
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTaskEditForm>([&](TTaskEditForm &d) {
                d.DueDateEdit->setDate(now.date());
                clickOk(d);
                return mrNone;
            });
            w.EditButton->click();
        }
        QCOMPARE(listed(w), (QStringList{"Delta", "Charlie", "Bravo", "Alpha"}));
        QCOMPARE(w.SelectedTaskID(), charlie);   // the edited task stays selected where it went
    }

    void overdueAsTheReminderCounts_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QList<int>>("dueInDays");   // 99: complete long ago; -999: no due date
        QTest::addColumn<int>("overdue");
        QTest::addColumn<int>("due");
        QStringList order{QStringLiteral("sqlite"), QStringLiteral("postgres")};
        if (m_functions++ % 2)
            std::reverse(order.begin(), order.end());
        for (const QString &b : order) {
            const auto row = [&](const char *name, QList<int> days, int overdue, int due) {
                QTest::addRow("%s %s", qPrintable(b), name) << b << days << overdue << due;
            };
            row("none", {1, 5, 99}, 0, 0);
            row("today is not overdue", {0, 0, 1}, 0, 2);
            row("yesterday and no date", {-1, -999, 0, 3}, 2, 1);
            row("completed never counts", {99, 99, -4}, 1, 0);
        }
    }
    // The rows the list paints red are the tasks the log-on reminder counts
    // as overdue, from one counting rule.
    void overdueAsTheReminderCounts()
    {
        QFETCH(QList<int>, dueInDays);
        QFETCH(int, overdue);
        QFETCH(int, due);
        TODO_COMPANY();
        TempFolders folders;
        const QDateTime now = QDateTime::currentDateTime();
        int n = 0;
        for (int d : dueInDays) {
            const QString name = QStringLiteral("Task %1").arg(++n);
            if (d == 99)
                addTask(name, now.addDays(-30), true, now.addDays(-20));
            else
                addTask(name, d == -999 ? QVariant() : QVariant(now.addDays(d)));
        }
        addTask(QStringLiteral("Bob's"), now.addDays(-9), false, QVariant(), 3);
        TToDoList w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(w.Tasks->rowCount(), dueInDays.size());
        QCOMPARE(redRows(w), overdue);
        const OutstandingTasks counted = TaskStore(m_fx->db(), Tasks).CountOutstanding(Ann, QDate::currentDate());
        QCOMPARE(counted.overdue, overdue);
        QCOMPARE(counted.due, due);
    }

    void settingsKeptInTheIniFile_data() { backendRows(); }
    // Unticking "Show all completed tasks" and closing writes ShowAll false;
    // the next opening starts with the box unticked and the option applied.
    void settingsKeptInTheIniFile()
    {
        TODO_COMPANY();
        TempFolders folders;
        const QDateTime now = QDateTime::currentDateTime();
        addTask(QStringLiteral("Open"), now);
        addTask(QStringLiteral("Done long ago"), now.addDays(-9), true, now.addDays(-8));
        {   // in a frame, as the main window opens it: Close takes the frame away
            QMdiArea area;
            auto *w = new TToDoList;
            QPointer<QMdiSubWindow> frame = area.addSubWindow(w);
            frame->setAttribute(Qt::WA_DeleteOnClose);
            area.show();
            QVERIFY(w->CheckBox1->isChecked() && w->CheckBox2->isChecked());
            QCOMPARE(listed(*w).size(), 2);
            w->CheckBox1->click();
            QCOMPARE(listed(*w), QStringList{"Open"});
            w->CloseButton->click();
            QTRY_VERIFY(frame.isNull());
        }
        const IniFile ini(SettingsFiles::tolvaIni());
        QVERIFY(ini.valueExists("Tasks", "ShowAll"));
        QVERIFY(!ini.readBool("Tasks", "ShowAll", true));
        QVERIFY(ini.readBool("Tasks", "ShowComplete", false));
        TToDoList again;
        again.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(!again.CheckBox1->isChecked());
        QVERIFY(again.CheckBox2->isChecked());
        QCOMPARE(listed(again), QStringList{"Open"});
    }

    // With themes off the task dialog shows no gradient; with them on, the
    // configured colours.
    void dialogGradient()
    {
        TempFolders folders;
        QString why;
        std::unique_ptr<CompanyTestDb> db = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(db, qPrintable(why));
        TaskStore store(db->db(), Tasks);   // only written at OK
        for (bool off : {false, true}) {
            TolvaVars::ThemesDisabled = off;
            TolvaVars::GradientStartColor = QColor(10, 20, 30);
            TTaskEditForm d(store);
            QCOMPARE(d.JvGradient4->gradientVisible(), !off);
            QCOMPARE(d.JvGradient4->startColor(), QColor(10, 20, 30));
            QCOMPARE(d.size(), QSize(545, 340));
        }
        TolvaVars::ThemesDisabled = false;
    }

    void textsKeptWholeOrRefused_data() { backendRows(); }
    // A task's texts are stored whole or refused with a message, the same
    // on both back ends: the boxes take at most 255 characters (in the
    // dialog and in place), longer details and texts holding a NUL
    // character are refused by the dialog and by the store, and nothing is
    // written.
    void textsKeptWholeOrRefused()
    {
        TODO_COMPANY();
        TempFolders folders;
        TToDoList w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString longText(300, u'x');
        const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
        auto paste = [](QWidget *box, const QString &text) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        };
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTaskEditForm>([&](TTaskEditForm &d) {
                d.DescriptionEdit->setFocus();
                paste(d.DescriptionEdit, longText);
                [&] { QCOMPARE(d.DescriptionEdit->text(), QString(255, u'x')); }();
                d.DetailsMemo->setFocus();
                paste(d.DetailsMemo, withNul);
                [&] { QCOMPARE(d.DetailsMemo->toPlainText(), withNul); }();
                clickOk(d);   // refused: a NUL
                [&] { QVERIFY(d.isVisible()); }();
                d.DetailsMemo->selectAll();
                paste(d.DetailsMemo, longText);
                clickOk(d);   // refused: too long
                [&] { QVERIFY(d.isVisible()); }();
                d.DetailsMemo->selectAll();
                paste(d.DetailsMemo, QString(255, u'y'));
                clickOk(d);
                return mrNone;
            });
            dialogs.message(mtWarning, mrOk).text("The details may not hold a NUL character.");
            dialogs.message(mtWarning, mrOk).text("The details may be at most 255 characters long.");
            w.AddButton->click();
        }
        const int id = w.SelectedTaskID();
        QVERIFY(id > 0);
        QCOMPARE(taskField(m_fx->db(), id, "Description").toString(), QString(255, u'x'));
        QCOMPARE(taskField(m_fx->db(), id, "Details").toString(), QString(255, u'y'));

        // In place: the editor takes 255 characters.
        const QModelIndex cell = w.Tasks->index(0, TaskListModel::DescriptionColumn);
        w.VpTaskList1->setCurrentIndex(cell);
        w.VpTaskList1->setFocus();
        // The editor open now (a closed one lingers hidden until deleted).
        auto openEditor = [&w]() -> QLineEdit * {
            QTest::keyClick(w.VpTaskList1, Qt::Key_F2);
            return openEditorShown(w);
        };
        QLineEdit *editor = openEditor();
        QVERIFY(editor);
        editor->selectAll();
        paste(editor, QStringLiteral("Call ") + longText);
        QCOMPARE(editor->text().size(), 255);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(taskField(m_fx->db(), id, "Description").toString(),
                     (QStringLiteral("Call ") + longText).left(255));
        // The store itself refuses what it cannot keep whole.
        TaskStore store(m_fx->db(), Tasks);
        TaskRecord t;
        t.ResourceID = Ann;
        t.Description = withNul;
        QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError, store.Post(t));
        t.Description = QStringLiteral("fine");
        t.Details = longText;
        QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError, store.Post(t));
        QCOMPARE(store.List(Ann, TaskStore::Filter{}).size(), 1);
    }
};

VANTORELL_TEST(TestToDoList)
#include "tst_ToDoList.moc"
