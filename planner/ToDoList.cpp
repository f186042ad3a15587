/*
 * Links a tree view of tasks to the company's tasks table. The constructor makes the store when a
 * company is open, build() puts a model on the store and the view on the model, and FormCreate()
 * loads the two ticks and does the first read. Buttons, keys and double-clicks lead to the same
 * few methods, which write through the store or leave that to the task dialog and then call
 * reload(). Tasks pass between these methods by number, with 0 for none, because rows can move at
 * a read. Without a company m_store and Tasks both stay null.
 */
#include "planner/ToDoList.h"

#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "planner/Logging.h"
#include "planner/TaskEdit.h"
#include "planner/TaskKeys.h"
#include "planner/TaskListModel.h"
#include "planner/TaskStore.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/GradientPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr int HelpContext = 501400;

// The task list's view, which tells whether a description is being edited
// in place (keys typed there reach the list too when the editor lets them
// pass, as it does Return).
class TaskListView : public QTreeView
{
public:
    using QTreeView::QTreeView;
    // state() is protected in QAbstractItemView, so it takes a derived class to ask for it.
    // eventFilter() casts VpTaskList1 to this type, so build() has to create the view as a
    // TaskListView.
    bool editing() const { return state() == QAbstractItemView::EditingState; }
};

// The description typed in place takes no more characters than a task's
// description holds.
class DescriptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class picks the editor by the kind of value, so it need not be a line edit; the
        // cast then gives null and no limit is set. In an empty line edit, pasting 300 characters
        // leaves the first 255, which is short enough for TaskStore::TextRefusal.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setMaxLength(TaskStore::MaxText);
        return editor;
    }
};
}

// The order counts: build() makes the model only if the store is already there, and FormCreate()
// fills check boxes and a label that build() creates. Because of WA_DeleteOnClose the window has
// to be created with new, and a pointer to it must not be used after it has closed.
TToDoList::TToDoList(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (CRMDataModule && CRMDataModule->CRMDB && CRMDataModule->VpTasks)
        m_store = std::make_unique<TaskStore>(*CRMDataModule->CRMDB, CRMDataModule->VpTasks->tableName());
    build();
    applyFormLook(this);
    FormCreate();
}

// The check boxes are child widgets, which QWidget's destructor frees after this body, so they can
// still be read here. The flag keeps a closed window from writing twice; if the write at closing
// threw, the flag is still false and the write is tried again.
TToDoList::~TToDoList()
{
    // A window freed without being closed (its frame went first) keeps its
    // settings all the same.
    if (!m_settingsWritten)
        guarded([this] { writeSettings(); });
}

void TToDoList::build()
{
    setObjectName(QStringLiteral("ToDoList"));
    setWindowTitle(QStringLiteral("To-do List"));
    Help::setWhatsThisContext(this, HelpContext);

    Panel1 = new GradientPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto button = [this](const QString &text, const QString &hint) {
        auto *b = new QToolButton(Panel1);
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(56);
        return b;
    };
    AddButton = button(QStringLiteral("&Add"), QStringLiteral("Add a new task"));
    EditButton = button(QStringLiteral("&Edit"), QStringLiteral("Edit the selected task"));
    DeleteButton = button(QStringLiteral("&Delete"), QStringLiteral("Delete the selected task"));
    CloseButton = button(QStringLiteral("&Close"), QString());
    CheckBox1 = new QCheckBox(QStringLiteral("Show all completed tasks"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Show  today's completed  tasks"), Panel1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 3, 4, 3);
    top->addWidget(CloseButton);
    top->addSpacing(12);
    top->addWidget(AddButton);
    top->addWidget(EditButton);
    top->addWidget(DeleteButton);
    top->addSpacing(12);
    top->addWidget(CheckBox1);
    top->addWidget(CheckBox2);
    top->addStretch(1);

    ResourceLabel = new QLabel(this);
    ResourceLabel->setObjectName(QStringLiteral("ResourceLabel"));
    QFont heading = ResourceLabel->font();
    heading.setBold(true);
    ResourceLabel->setFont(heading);
    ResourceLabel->setContentsMargins(6, 4, 6, 4);

    VpTaskList1 = new TaskListView(this);
    VpTaskList1->setObjectName(QStringLiteral("VpTaskList1"));
    VpTaskList1->setToolTip(QStringLiteral("Double-click a task to edit."));
    VpTaskList1->setRootIsDecorated(false);
    VpTaskList1->setUniformRowHeights(true);
    VpTaskList1->setAllColumnsShowFocus(true);
    VpTaskList1->setSelectionMode(QAbstractItemView::SingleSelection);
    VpTaskList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing in place starts with the edit key or a click on the row already selected. A
    // double-click is not among the triggers because it opens the task dialog.
    VpTaskList1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    VpTaskList1->setItemDelegateForColumn(TaskListModel::DescriptionColumn, new DescriptionDelegate(VpTaskList1));
    if (m_store) {
        Tasks = new TaskListModel(*m_store, this);
        Tasks->SetResource(TolvaVars::UserResourceID);
        Tasks->SetPriorityNames(TaskKeyNames::read().priorities);
        Tasks->OnFailure = [](const QString &message) { Dialogs::messageDlg(message, mtError, mbOK); };
        // The model is set before the modelReset connection below because slots run in the order
        // they were connected: the view first drops its selection, then SelectTask() puts it back.
        // The other way round the restored selection would be lost.
        VpTaskList1->setModel(Tasks);
        // The selected task stays selected when the list is read afresh
        // (after a change, a tick or another order).
        connect(Tasks, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_keepSelected = SelectedTaskID(); });
        // A task may come back in another row, so its number is kept and not its index. If the
        // task is no longer listed, SelectTask() finds no row and nothing is selected.
        connect(Tasks, &QAbstractItemModel::modelReset, this, [this] {
            if (m_keepSelected)
                SelectTask(m_keepSelected);
        });
    }
    // setSortingEnabled(true) sorts at once by the column the header's indicator shows, so the
    // indicator has to be set first for the list to start in order of due date.
    VpTaskList1->header()->setSortIndicator(TaskListModel::DueDateColumn, Qt::AscendingOrder);
    VpTaskList1->setSortingEnabled(true);
    VpTaskList1->header()->setStretchLastSection(false);
    // The call without a column sets the mode of all columns, so the stretch of the description
    // column has to come after it.
    VpTaskList1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    VpTaskList1->header()->setSectionResizeMode(TaskListModel::DescriptionColumn, QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(ResourceLabel);
    layout->addWidget(VpTaskList1, 1);

    // Wraps a handler so that it runs through guarded(). The resulting slot has no parameters, so
    // the checked flag that clicked sends is dropped.
    auto safe = [](auto f) { return [f] { guarded(f); }; };
    connect(CloseButton, &QToolButton::clicked, this, [this] { CloseButtonClick(); });
    connect(AddButton, &QToolButton::clicked, this, safe([this] { AddButtonClick(); }));
    connect(EditButton, &QToolButton::clicked, this, safe([this] { EditButtonClick(); }));
    connect(DeleteButton, &QToolButton::clicked, this, safe([this] { DeleteButtonClick(); }));
    // The clicked signal is not sent by setChecked(), so loading the ticks in FormCreate() does
    // not start a read through this connection; toggled would.
    connect(CheckBox1, &QCheckBox::clicked, this, safe([this] { CheckBoxClick(); }));
    connect(CheckBox2, &QCheckBox::clicked, this, safe([this] { CheckBoxClick(); }));
    VpTaskList1->installEventFilter(this);
    connect(VpTaskList1, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        // The tick column is left out so that two quick clicks on a tick do not open the dialog. A
        // valid index also means that Tasks is set, since the view has no rows without a model.
        if (index.isValid() && index.column() != TaskListModel::CompleteColumn)
            guarded([this, index] { EditTask(Tasks->TaskAt(index.row()).TaskID); });
    });
}

QSize TToDoList::sizeHint() const
{
    return {640, 420};
}

// The ticks are loaded before the test for a company, so a window that opens without one still
// writes back the values it read, not the defaults. They also have to be in place before
// applyOptions(), and the filter before the first reload().
void TToDoList::FormCreate()
{
    const IniFile ini(SettingsFiles::tolvaIni());
    CheckBox1->setChecked(ini.readBool(SettingsSection(), QStringLiteral("ShowAll"), true));
    CheckBox2->setChecked(ini.readBool(SettingsSection(), QStringLiteral("ShowComplete"), true));
    if (!m_store) {   // no company open
        qCWarning(lcPlanner) << "The to-do list was opened without a company";
        Dialogs::messageDlg(QStringLiteral("The tasks could not be read."), mtError, mbOK);
        m_failed = true;
        return;
    }
    // The name is only a heading: if it cannot be read, the failure is logged, the label stays
    // empty and the tasks are still read. m_failed is left to the result of reload().
    try {
        ResourceLabel->setText(TaskStore::ResourceName(*CRMDataModule->CRMDB, CRMDataModule->VpResources->tableName(),
                                                       TolvaVars::UserResourceID));
    } catch (...) {
        engine::logCaughtFailure(lcPlanner(), "Reading the user's name");
    }
    applyOptions();
    m_failed = !reload();
}

void TToDoList::applyOptions()
{
    if (!Tasks)
        return;
    // Filter() gives access to the model's own filter, so these lines change it in place. They
    // read nothing; the caller follows with reload().
    Tasks->Filter().allCompleted = CheckBox1->isChecked();
    Tasks->Filter().todaysCompleted = CheckBox2->isChecked();
}

bool TToDoList::reload()
{
    if (!Tasks)
        return false;
    try {
        // The day is set again before each read, so a window left open past midnight goes by the
        // new day at its next reload.
        Tasks->SetToday(QDate::currentDate());
        Tasks->Reload();
    } catch (...) {
        engine::logCaughtFailure(lcPlanner(), "Reading the tasks");
        Dialogs::messageDlg(QStringLiteral("The tasks could not be read."), mtError, mbOK);
        return false;
    }
    return true;
}

void TToDoList::CheckBoxClick()
{
    applyOptions();
    reload();
}

int TToDoList::SelectedTaskID() const
{
    if (!Tasks || !VpTaskList1->selectionModel())
        return 0;
    const QModelIndexList rows = VpTaskList1->selectionModel()->selectedRows();
    // The row is checked against the model before TaskAt() is called with it. Single selection
    // means the first row is the only one, and 0 can stand for none because a stored task has
    // another number.
    if (rows.isEmpty() || rows.first().row() >= Tasks->rowCount())
        return 0;
    return Tasks->TaskAt(rows.first().row()).TaskID;
}

void TToDoList::SelectTask(int taskID)
{
    const int row = Tasks ? Tasks->RowOfTask(taskID) : -1;
    // A task can be missing from the list although it exists, for instance when the filter hides
    // it or the list's limit leaves it out. The selection then stays as it is.
    if (row < 0)
        return;
    const QModelIndex index = Tasks->index(row, TaskListModel::DescriptionColumn);
    VpTaskList1->setCurrentIndex(index);
    VpTaskList1->scrollTo(index);
}

bool TToDoList::EditTask(int taskID)
{
    if (!m_store)
        return false;
    TaskRecord task;
    // An existing task is read from the database and not taken from the model's row, so the dialog
    // starts from what is stored now, including what another user changed since the last read.
    if (taskID) {
        std::optional<TaskRecord> stored = m_store->Read(taskID);
        if (!stored) {
            Dialogs::messageDlg(QStringLiteral("The task has been deleted by another user."), mtInformation, mbOK);
            reload();
            return false;
        }
        task = *stored;
    } else {
        // A new task starts as the user's own, due today at midnight and with priority 1. TaskID
        // stays 0, which TaskStore::Post takes as a task to be inserted.
        task.ResourceID = TolvaVars::UserResourceID;
        task.DueDate = QDateTime(QDate::currentDate(), QTime(0, 0));
        task.Priority = 1;
    }
    // The dialog is given the store, and this method writes nothing itself. Afterwards the number
    // is taken from the dialog and not from taskID, which is 0 for a new task and would match no
    // row.
    TTaskEditForm dialog(*m_store, this);
    dialog.SetTask(task);
    if (Dialogs::showModal(dialog) != mrOk)
        return false;
    reload();
    SelectTask(dialog.Task().TaskID);
    return true;
}

void TToDoList::AddButtonClick()
{
    EditTask(0);
}

void TToDoList::EditButtonClick()
{
    const int id = SelectedTaskID();
    if (!id) {
        Dialogs::messageDlg(QStringLiteral("Please select the task you wish to edit."), mtInformation, mbOK);
        return;
    }
    EditTask(id);
}

void TToDoList::DeleteButtonClick()
{
    const int id = SelectedTaskID();
    if (!id)
        return;
    // The description is fetched before the question is asked. RowOfTask() finds the row because
    // the number has just come from the model.
    const QString description = Tasks->TaskAt(Tasks->RowOfTask(id)).Description;
    // No is the default button, so pressing Return by habit does not delete. The deletion then
    // goes by number, so it does not matter whether rows moved while the question was open.
    if (Dialogs::messageDlg(QStringLiteral("Delete the task \"%1\"?").arg(description), mtConfirmation,
                            mbYesNo, mbNo) != mrYes)
        return;
    try {
        m_store->Delete(id);
    } catch (...) {
        engine::logCaughtFailure(lcPlanner(), "Deleting a task");
        Dialogs::messageDlg(QStringLiteral("The task has not been deleted!"), mtError, mbOK);
        return;
    }
    reload();
}

bool TToDoList::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard reaches what the buttons do: Insert adds, Return edits and
    // Delete deletes the selected task; not while a description is being
    // edited in place, where Return ends the editing.
    if (watched == VpTaskList1 && event->type() == QEvent::KeyPress
        && !static_cast<TaskListView *>(VpTaskList1)->editing()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter key carries KeypadModifier, so that one is masked out and the key
        // works like Return. With another modifier, as in Ctrl+Delete, the key goes on to the tree
        // untouched.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QWidget::eventFilter(watched, event);
        // Returning true keeps the tree from handling the key as well. Other keys, such as the
        // arrows, fall through to the tree.
        switch (key->key()) {
        case Qt::Key_Insert: guarded([this] { AddButtonClick(); }); return true;
        case Qt::Key_Delete: guarded([this] { DeleteButtonClick(); }); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: guarded([this] { EditButtonClick(); }); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TToDoList::CloseButtonClick()
{
    // Inside the main window the frame goes with the window (and closes it).
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void TToDoList::writeSettings()
{
    IniFile ini(SettingsFiles::tolvaIni());
    ini.writeBool(SettingsSection(), QStringLiteral("ShowAll"), CheckBox1->isChecked());
    ini.writeBool(SettingsSection(), QStringLiteral("ShowComplete"), CheckBox2->isChecked());
    // Set last, so a write that throws leaves it false for the destructor to see.
    m_settingsWritten = true;
}

void TToDoList::closeEvent(QCloseEvent *event)
{
    guarded([this] { writeSettings(); });
    QWidget::closeEvent(event);
}
