#pragma once
#include <QWidget>
#include <memory>

class GradientPanel;
class QCheckBox;
class QLabel;
class QToolButton;
class QTreeView;
class TaskListModel;
class TaskStore;
class TTaskEditForm;

// The to-do list: the logged-on user's tasks, to be added, edited, ticked
// off and deleted. Two tick boxes decide which completed tasks are listed;
// they are kept in "Tolva.Ini" [Tasks] (ShowAll, ShowComplete), read when the
// window opens and written when it closes. The tasks are read when the
// window opens and after each change, at most TaskStore::MaxTasks of them.
class TToDoList : public QWidget
{
    Q_OBJECT

public:
    explicit TToDoList(QWidget *parent = nullptr);
    ~TToDoList() override;

    // True when the tasks could not be read at opening (the user was told).
    bool failedToOpen() const { return m_failed; }

    void AddButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();
    void CheckBoxClick();
    void CloseButtonClick();
    // Opens the task dialog on the task (0: a new one); true when it was written.
    bool EditTask(int taskID);
    // The task of the selected row; 0 when none is selected.
    int SelectedTaskID() const;
    void SelectTask(int taskID);

    GradientPanel *Panel1 = nullptr;
    QToolButton *AddButton = nullptr;
    QToolButton *EditButton = nullptr;
    QToolButton *DeleteButton = nullptr;
    QToolButton *CloseButton = nullptr;
    QCheckBox *CheckBox1 = nullptr;   // Show all completed tasks
    QCheckBox *CheckBox2 = nullptr;   // Show today's completed tasks
    QLabel *ResourceLabel = nullptr;
    QTreeView *VpTaskList1 = nullptr;
    TaskListModel *Tasks = nullptr;

    QSize sizeHint() const override;

    static QString SettingsSection() { return QStringLiteral("Tasks"); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void FormCreate();
    void applyOptions();
    bool reload();
    void writeSettings();

    std::unique_ptr<TaskStore> m_store;
    bool m_failed = false;
    bool m_settingsWritten = false;
    int m_keepSelected = 0;
};
