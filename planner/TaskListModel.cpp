/*
 * Presents the store's tasks as a flat table and writes edits straight back. The rows are a
 * snapshot taken by Reload() with the current resource, filter and order; setData() writes one
 * task through the store and then reloads, so what is shown comes from the database and not from
 * the edit. Failures are logged and passed to OnFailure if it is set, except that Reload() itself
 * lets them through to its caller.
 */
#include "planner/TaskListModel.h"

#include "engine/Logging.h"
#include "planner/Logging.h"
#include "planner/TaskKeys.h"

#include <QColor>
#include <QStringList>

namespace {
const QString DateFormat = QStringLiteral("dd/MM/yyyy");

// Columns without a case of their own, the due date among them, sort by due date.
TaskStore::Order orderOf(int column)
{
    switch (column) {
    case TaskListModel::CompleteColumn: return TaskStore::Order::Complete;
    case TaskListModel::DescriptionColumn: return TaskStore::Order::Description;
    case TaskListModel::PriorityColumn: return TaskStore::Order::Priority;
    default: return TaskStore::Order::DueDate;
    }
}
}

TaskListModel::TaskListModel(TaskStore &store, QObject *parent) : QAbstractTableModel(parent), m_store(store) {}

// Throws if the store cannot be read, so a direct caller must be ready to catch.
void TaskListModel::Reload()
{
    // The read comes before the reset begins: if it throws, the old rows stay and attached views
    // are not left in a half-finished reset.
    QList<TaskRecord> tasks = m_store.List(m_resource, m_filter, m_order, m_descending);
    beginResetModel();
    m_tasks = std::move(tasks);
    m_loaded = true;
    endResetModel();
}

// Rows move with each reload, so a caller that wants to find a task again should keep its TaskID
// and look the row up here; -1 means it is no longer listed.
int TaskListModel::RowOfTask(int taskID) const
{
    for (int row = 0; row < m_tasks.size(); ++row) {
        if (m_tasks.at(row).TaskID == taskID)
            return row;
    }
    return -1;
}

// The row must exist, as it is not checked here. The day compared is the filter's, so colours and
// the "completed today" filter agree on what today is.
TaskStanding TaskListModel::StandingAt(int row) const
{
    const TaskRecord &t = m_tasks.at(row);
    return taskStanding(t.Complete, t.DueDate, m_filter.today);
}

// A table has no child rows, so a valid parent has none; columnCount() answers likewise.
int TaskListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tasks.size());
}

int TaskListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tasks.size())
        return {};
    const TaskRecord &t = m_tasks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case DescriptionColumn: return t.Description;
        case DueDateColumn: return t.DueDate.isValid() ? t.DueDate.date().toString(DateFormat) : QString();
        case PriorityColumn:
            // Editing sees the stored number, display its name.
            return role == Qt::EditRole ? QVariant(t.Priority) : QVariant(TaskKeyNames::nameOf(m_priorityNames, t.Priority));
        default: return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == CompleteColumn)
            return t.Complete ? Qt::Checked : Qt::Unchecked;
        return {};
    // The colour depends on the row alone, so it is the same in each column.
    case Qt::ForegroundRole:
        switch (StandingAt(index.row())) {
        case TaskStanding::Overdue: return QColor(Qt::red);
        case TaskStanding::Done: return QColor(Qt::gray);
        default: return QColor(Qt::black);
        }
    case Qt::ToolTipRole:
        return t.Details.isEmpty() ? QVariant() : QVariant(t.Details);
    default:
        return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CompleteColumn: return QStringLiteral("Done");
    case DescriptionColumn: return QStringLiteral("Description");
    case DueDateColumn: return QStringLiteral("Due Date");
    case PriorityColumn: return QStringLiteral("Priority");
    default: return {};
    }
}

// Only these two columns can be changed; setData() refuses the others too.
Qt::ItemFlags TaskListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == CompleteColumn)
        f |= Qt::ItemIsUserCheckable;
    else if (index.column() == DescriptionColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

// Returns true once the write has succeeded, even if the reload after it fails, because the change
// is then already stored.
bool TaskListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_tasks.size())
        return false;
    // The number is taken before the write, since the reload can move or remove the row the index
    // points to.
    const int id = m_tasks.at(index.row()).TaskID;
    try {
        if (index.column() == CompleteColumn && role == Qt::CheckStateRole) {
            m_store.SetComplete(id, value.toInt() == Qt::Checked);
        } else if (index.column() == DescriptionColumn && role == Qt::EditRole) {
            const QString text = value.toString().trimmed();
            // Empty or unchanged text ends the edit quietly, with no write and no message. The
            // comparison uses the trimmed text, so adding only spaces at the end changes nothing.
            if (text.isEmpty() || text == m_tasks.at(index.row()).Description)
                return false;   // a task keeps a description
            // Checked here first so that the user gets the exact reason; the exception from the
            // store would end in the general message below.
            const QString refusal = TaskStore::TextRefusal(QStringLiteral("description"), text);
            if (!refusal.isEmpty()) {
                if (OnFailure)
                    OnFailure(refusal);
                return false;
            }
            m_store.SetDescription(id, text);
        } else {
            return false;
        }
    } catch (...) {
        engine::logCaughtFailure(lcPlanner(), "Changing a task");
        if (OnFailure)
            OnFailure(QStringLiteral("The task has not been saved!"));
        return false;
    }
    // A task ticked off may leave the list, or move in it.
    try {
        Reload();
    } catch (...) {
        engine::logCaughtFailure(lcPlanner(), "Reading the tasks");
        if (OnFailure)
            OnFailure(QStringLiteral("The tasks could not be read."));
    }
    return true;
}

// The order is remembered even before the first Reload(), which then uses it, so setting up a
// view's sorting does not touch the database.
void TaskListModel::sort(int column, Qt::SortOrder order)
{
    m_order = orderOf(column);
    m_descending = order == Qt::DescendingOrder;
    if (!m_loaded)
        return;
    try {
        Reload();
    } catch (...) {
        engine::logCaughtFailure(lcPlanner(), "Reading the tasks");
        if (OnFailure)
            OnFailure(QStringLiteral("The tasks could not be read."));
    }
}
