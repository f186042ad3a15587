#pragma once
#include "planner/TaskStore.h"

#include <QAbstractTableModel>
#include <functional>

// The task list of the to-do window: the user's tasks as the store lists
// them, read when asked (Reload) and never more than TaskStore::MaxTasks.
// The first column ticks a task off, the second edits its description in
// place; both are written at once. Overdue tasks show in red, open ones in
// black, completed ones in grey; due dates as "dd/MM/yyyy".
class TaskListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { CompleteColumn, DescriptionColumn, DueDateColumn, PriorityColumn, ColumnCount };

    explicit TaskListModel(TaskStore &store, QObject *parent = nullptr);

    // Whose tasks, which completed ones, the order, and the day that decides
    // what is overdue (today unless a test gives one).
    void SetResource(int resourceID) { m_resource = resourceID; }
    TaskStore::Filter &Filter() { return m_filter; }
    TaskStore::Order Order() const { return m_order; }
    bool Descending() const { return m_descending; }
    void SetToday(const QDate &today) { m_filter.today = today; }
    // What the priority column shows for each number.
    void SetPriorityNames(const QStringList &names) { m_priorityNames = names; }

    // Reads the list afresh.
    void Reload();
    const TaskRecord &TaskAt(int row) const { return m_tasks.at(row); }
    int RowOfTask(int taskID) const;
    TaskStanding StandingAt(int row) const;

    // A write or read that failed (logged): the caller tells the user.
    std::function<void(const QString &what)> OnFailure;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    TaskStore &m_store;
    int m_resource = 0;
    TaskStore::Filter m_filter;
    TaskStore::Order m_order = TaskStore::Order::DueDate;
    bool m_descending = false;
    QList<TaskRecord> m_tasks;
    QStringList m_priorityNames;
    bool m_loaded = false;   // a change of order reads only once the list has been read
};
