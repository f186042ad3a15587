/*
 * Reads and writes tasks in the database and decides how each stands against a given day. Queries
 * bind their values as parameters and quote the table name; rows become TaskRecord values through
 * readTask(). Changes to a stored task go through change(), which edits one live row inside a
 * transaction, while Post() adds new rows in a transaction of its own. Texts are checked before a
 * transaction starts, and refusals and lost rows are raised as engine errors for the caller to
 * catch.
 */
#include "planner/TaskStore.h"

#include "engine/Catalog.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Query.h"

#include <algorithm>

namespace {
// Shared by List() and Read(). readTask() looks fields up by name, so their order is free, but a
// field it reads must be listed here.
const QString Columns = QStringLiteral(
    "TaskID, ResourceID, Complete, Description, Details, CreatedOn, Priority, Category, CompletedOn, DueDate");

TaskRecord readTask(const engine::Dataset &q)
{
    TaskRecord t;
    t.TaskID = q.fieldByName(QStringLiteral("TaskID")).asInteger();
    t.ResourceID = q.fieldByName(QStringLiteral("ResourceID")).asInteger();
    t.Complete = q.fieldByName(QStringLiteral("Complete")).asBoolean();
    t.Description = q.fieldByName(QStringLiteral("Description")).asString();
    t.Details = q.fieldByName(QStringLiteral("Details")).asString();
    t.CreatedOn = q.fieldByName(QStringLiteral("CreatedOn")).value().toDateTime();
    t.Priority = q.fieldByName(QStringLiteral("Priority")).asInteger();
    t.Category = q.fieldByName(QStringLiteral("Category")).asInteger();
    t.CompletedOn = q.fieldByName(QStringLiteral("CompletedOn")).value().toDateTime();
    t.DueDate = q.fieldByName(QStringLiteral("DueDate")).value().toDateTime();
    return t;
}

// An invalid date is written as Null rather than as some date value.
QVariant nullable(const QDateTime &when)
{
    return when.isValid() ? QVariant(when) : QVariant();
}

// A column name cannot be bound as a parameter, so it goes into the SQL text; only these fixed
// names can get there.
QString orderColumn(TaskStore::Order order)
{
    switch (order) {
    case TaskStore::Order::Description: return QStringLiteral("Description");
    case TaskStore::Order::Priority: return QStringLiteral("Priority");
    case TaskStore::Order::Complete: return QStringLiteral("Complete");
    case TaskStore::Order::DueDate: break;
    }
    return QStringLiteral("DueDate");
}

// Compares two tasks by the order's column; a missing value comes first.
int compareBy(TaskStore::Order order, const TaskRecord &a, const TaskRecord &b)
{
    // Needs only the less-than operator and gives -1, 0 or 1: for 2 and 5 it gives -1.
    const auto cmp = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (order) {
    case TaskStore::Order::Description:
        return a.Description.compare(b.Description, Qt::CaseInsensitive);
    case TaskStore::Order::Priority: return cmp(a.Priority, b.Priority);
    case TaskStore::Order::Complete: return cmp(a.Complete, b.Complete);
    case TaskStore::Order::DueDate: break;
    }
    // Settled before cmp, so the place of a missing date does not rest on how invalid dates
    // compare. If both are missing or both present, cmp decides.
    if (a.DueDate.isValid() != b.DueDate.isValid())
        return a.DueDate.isValid() ? 1 : -1;
    return cmp(a.DueDate, b.DueDate);
}
}

// Completion outranks the date. With today as 10 May, an open task due on 9 May is Overdue, on 10
// May Due and on 11 May Later. Only the day counts, not the time.
TaskStanding taskStanding(bool complete, const QDateTime &dueDate, const QDate &today)
{
    if (complete)
        return TaskStanding::Done;
    // An empty due date reads as day 0: long overdue.
    const QDate d = dueDate.date();
    if (!d.isValid() || d < today)
        return TaskStanding::Overdue;
    if (d == today)
        return TaskStanding::Due;
    return TaskStanding::Later;
}

// Builds the statement from the filter, reads at most limit rows and sorts them once more in
// memory. The database's order decides which rows fall within the limit; the later sort only
// rearranges those.
QList<TaskRecord> TaskStore::List(int resourceID, const Filter &filter, Order order, bool descending, int limit) const
{
    engine::Query q(m_db);
    QStringList sql{QStringLiteral("Select ") + Columns + QStringLiteral(" From ") + engine::quoteIdentifier(m_table),
                    QStringLiteral("  Where ResourceID = :ID")};
    // Without allCompleted only open tasks are asked for, plus those completed on the filter's day
    // if todaysCompleted is set. Null in Complete counts as open and needs its own test, since a
    // comparison with Null is not true in SQL.
    if (!filter.allCompleted) {
        if (filter.todaysCompleted)
            sql << QStringLiteral("    And (Complete Is Null Or Complete = :No"
                                  " Or (CompletedOn >= :Today And CompletedOn < :Tomorrow))");
        else
            sql << QStringLiteral("    And (Complete Is Null Or Complete = :No)");
    }
    // TaskID settles ties, so equal tasks keep a fixed order. Descending by priority gives "Order
    // By Priority Desc, TaskID": the numbers still ascend.
    sql << QStringLiteral("  Order By %1%2, TaskID").arg(orderColumn(order), descending ? QStringLiteral(" Desc") : QString());
    q.setSql(sql);
    q.params().setValue(QStringLiteral("ID"), resourceID);
    // These conditions mirror the ones that built the text, so values are set only for parameters
    // that are in it; change both together.
    if (!filter.allCompleted) {
        q.params().setValue(QStringLiteral("No"), false);
        if (filter.todaysCompleted) {
            // The day runs from midnight up to but not including the next midnight. For 5 March, a
            // completion at 23:59 counts and one at 00:00 on 6 March does not.
            q.params().setValue(QStringLiteral("Today"), QDateTime(filter.today, QTime(0, 0)));
            q.params().setValue(QStringLiteral("Tomorrow"), QDateTime(filter.today.addDays(1), QTime(0, 0)));
        }
    }
    q.open();
    QList<TaskRecord> tasks;
    for (q.first(); !q.eof() && tasks.size() < limit; q.next())
        tasks.append(readTask(q));
    q.close();
    // The back ends place empty values differently: one order for both.
    std::stable_sort(tasks.begin(), tasks.end(), [&](const TaskRecord &a, const TaskRecord &b) {
        // Descending turns the column's comparison round, so missing due dates then come last, but
        // the tie on TaskID stays ascending as in the statement.
        const int c = compareBy(order, a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.TaskID < b.TaskID;
    });
    return tasks;
}

// A number that matches no row gives an empty optional, not an error.
std::optional<TaskRecord> TaskStore::Read(int taskID) const
{
    engine::Query q(m_db);
    q.setSql({QStringLiteral("Select ") + Columns + QStringLiteral(" From ") + engine::quoteIdentifier(m_table),
              QStringLiteral("  Where TaskID = :TaskID")});
    q.params().setValue(QStringLiteral("TaskID"), taskID);
    q.open();
    if (q.eof())
        return std::nullopt;
    return readTask(q);
}

// Finds the task's row, lets fn set fields on it and posts it. Fields that fn leaves alone are not
// assigned, so SetComplete() and SetDescription() need no full record. Whatever throws on the way,
// fn included, prevents the commit from being reached.
template <class Change>
void TaskStore::change(int taskID, Change &&fn)
{
    engine::TransactionGuard transaction(m_db, true);
    engine::Query row(m_db);
    row.setSql({QStringLiteral("Select * From ") + engine::quoteIdentifier(m_table),
                QStringLiteral("  Where TaskID = :TaskID")});
    row.setRequestLive(true);
    row.params().setValue(QStringLiteral("TaskID"), taskID);
    row.open();
    // The task may have gone since the caller listed it; raising here keeps a lost change from
    // passing as a saved one.
    if (row.eof())
        engine::raise(engine::RecordChanged, QStringLiteral("The task has been deleted by another user."));
    row.edit();
    fn(row);
    row.post();
    row.close();
    transaction.commit();
}

// Returns the reason for a refusal, or an empty string if the text is acceptable. A text of
// exactly MaxText is accepted; the length counts QString's 16-bit units, so a character outside
// the basic plane counts as two.
QString TaskStore::TextRefusal(const QString &what, const QString &text)
{
    if (text.contains(QChar(0)))
        return QStringLiteral("The %1 may not hold a NUL character.").arg(what);
    if (text.size() > MaxText)
        return QStringLiteral("The %1 may be at most %2 characters long.").arg(what).arg(MaxText);
    return QString();
}

namespace {

// Turns a refusal into an exception, so callers that skipped TextRefusal() still cannot store such
// a text.
void checkText(const QString &what, const QString &text)
{
    const QString refusal = TaskStore::TextRefusal(what, text);
    if (!refusal.isEmpty())
        engine::raise(engine::InvalidOperation, refusal);
}

}

// TaskID 0 adds a task and any other number changes that one; either way the stored task's number
// is returned. Both texts are checked before anything is opened.
int TaskStore::Post(const TaskRecord &task)
{
    checkText(QStringLiteral("description"), task.Description);
    checkText(QStringLiteral("details"), task.Details);
    // Used for adding and changing alike, so both write the same fields. TaskID is left out, as it
    // picks the row and is not set from the record.
    const auto write = [&](engine::Dataset &row) {
        row.fieldByName(QStringLiteral("ResourceID")).setValue(task.ResourceID);
        row.fieldByName(QStringLiteral("Complete")).setValue(task.Complete);
        row.fieldByName(QStringLiteral("Description")).setValue(task.Description);
        row.fieldByName(QStringLiteral("Details")).setValue(task.Details);
        row.fieldByName(QStringLiteral("CreatedOn")).setValue(nullable(task.CreatedOn));
        row.fieldByName(QStringLiteral("Priority")).setValue(task.Priority);
        row.fieldByName(QStringLiteral("Category")).setValue(task.Category);
        // An open task is stored without a completion time, even if the record still holds one.
        row.fieldByName(QStringLiteral("CompletedOn")).setValue(nullable(task.Complete ? task.CompletedOn : QDateTime()));
        row.fieldByName(QStringLiteral("DueDate")).setValue(nullable(task.DueDate));
    };
    if (task.TaskID != 0) {
        change(task.TaskID, write);
        return task.TaskID;
    }
    engine::TransactionGuard transaction(m_db, true);
    engine::Query row(m_db);
    row.setSql({QStringLiteral("Select * From ") + engine::quoteIdentifier(m_table),
                QStringLiteral("  Where TaskID = :TaskID")});
    row.setRequestLive(true);
    // The query is not meant to find a task here: it opens a live row set for append().
    row.params().setValue(QStringLiteral("TaskID"), -1);
    row.open();
    row.append();
    write(row);
    row.post();
    // The new number is read from the posted row, so this has to come after post() and before
    // close().
    const int id = row.fieldByName(QStringLiteral("TaskID")).asInteger();
    row.close();
    transaction.commit();
    return id;
}

// Both fields change in the same post, so a reopened task does not keep its old completion time.
void TaskStore::SetComplete(int taskID, bool complete, const QDateTime &when)
{
    change(taskID, [&](engine::Dataset &row) {
        row.fieldByName(QStringLiteral("Complete")).setValue(complete);
        row.fieldByName(QStringLiteral("CompletedOn")).setValue(nullable(complete ? when : QDateTime()));
    });
}

void TaskStore::SetDescription(int taskID, const QString &description)
{
    checkText(QStringLiteral("description"), description);
    change(taskID, [&](engine::Dataset &row) { row.fieldByName(QStringLiteral("Description")).setValue(description); });
}

// A single statement without change(): if the task is already gone, it matches no row and nothing
// is raised here.
void TaskStore::Delete(int taskID)
{
    engine::Query del(m_db);
    del.setSql({QStringLiteral("Delete From ") + engine::quoteIdentifier(m_table),
                QStringLiteral("  Where TaskID = :TaskID")});
    del.params().setValue(QStringLiteral("TaskID"), taskID);
    del.execSQL();
}

// Counts with taskStanding(), the rule behind the list's colours, instead of date conditions in
// SQL. An open task without a due date therefore counts as overdue; later and completed ones are
// not counted.
OutstandingTasks TaskStore::CountOutstanding(int resourceID, const QDate &today) const
{
    OutstandingTasks counts;
    engine::Query q(m_db);
    q.setSql({QStringLiteral("Select DueDate, Complete From ") + engine::quoteIdentifier(m_table),
              QStringLiteral("  Where ResourceID = :ID")});
    q.params().setValue(QStringLiteral("ID"), resourceID);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        switch (taskStanding(q.fieldByName(QStringLiteral("Complete")).asBoolean(),
                             q.fieldByName(QStringLiteral("DueDate")).value().toDateTime(), today)) {
        case TaskStanding::Overdue: ++counts.overdue; break;
        case TaskStanding::Due: ++counts.due; break;
        case TaskStanding::Later:
        case TaskStanding::Done: break;
        }
    }
    return counts;
}

// Gives an empty string if the resource has no row.
QString TaskStore::ResourceName(engine::Database &db, const QString &resourcesTable, int resourceID)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("Select Description From ") + engine::quoteIdentifier(resourcesTable),
              QStringLiteral("  Where ResourceID = :ID")});
    q.params().setValue(QStringLiteral("ID"), resourceID);
    q.open();
    return q.eof() ? QString() : q.fieldByName(QStringLiteral("Description")).asString();
}
