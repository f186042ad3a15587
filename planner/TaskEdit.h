#pragma once
#include "planner/TaskStore.h"

#include <QDialog>

class DateBox;
class GradientPanel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The task dialog of the to-do list: adds a task for the logged-on user or
// edits one. Nothing is written until OK, and only a task that passes the
// checks is written; Cancel (or the close box) leaves everything as it was.
class TTaskEditForm : public QDialog
{
    Q_OBJECT

public:
    // The category and priority lists come from "Tolva.Ini" ([Task
    // Categories] and [Task Priorities]); without priorities of its own the
    // file gives Low, Normal and High.
    explicit TTaskEditForm(TaskStore &store, QWidget *parent = nullptr);
    ~TTaskEditForm() override;

    // Shows the task in the controls: a new one (TaskID 0) or a stored one.
    void SetTask(const TaskRecord &task);
    const TaskRecord &Task() const { return m_task; }

    GradientPanel *JvGradient4 = nullptr;
    QLineEdit *DescriptionEdit = nullptr;
    DateBox *DueDateEdit = nullptr;
    QCheckBox *CompleteCheck = nullptr;
    QComboBox *PriorityCombo = nullptr;
    QComboBox *CategoryCombo = nullptr;
    QPlainTextEdit *DetailsMemo = nullptr;
    QLabel *CreatedLabel = nullptr;
    QLabel *CompletedLabel = nullptr;

    static constexpr int MaxText = TaskStore::MaxText;

    void done(int result) override;

private:
    void build();
    bool valid();
    void readControls();

    TaskStore &m_store;
    TaskRecord m_task;
};
