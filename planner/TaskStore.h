#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace engine {
class Database;
}

// One of a user's tasks: a row of the company's tasks table (stub + "TK").
struct TaskRecord
{
    int TaskID = 0;   // 0: not written yet
    int ResourceID = 0;
    bool Complete = false;
    QString Description;
    QString Details;
    QDateTime CreatedOn;
    int Priority = 0;
    int Category = 0;
    QDateTime CompletedOn;   // null while open
    QDateTime DueDate;       // null: no due date, which counts as long overdue
};

// Where a task stands on a given day. An open task due before the day is
// overdue (one without a due date too), one due on the day is due; later
// ones and completed ones are neither.
enum class TaskStanding { Overdue, Due, Later, Done };

TaskStanding taskStanding(bool complete, const QDateTime &dueDate, const QDate &today);

// The outstanding tasks of one user on a day, as the tasks reminder at log-on
// counts them.
struct OutstandingTasks
{
    int due = 0;
    int overdue = 0;
    int total() const { return due + overdue; }
};

// The tasks of the company's tasks table (the data module's VpTasks), read
// and written through the company's database. Every write is one
// transaction.
class TaskStore
{
public:
    enum class Order { DueDate, Description, Priority, Complete };

    // Which completed tasks a list shows: all of them, those completed today,
    // or none. Open tasks are always shown.
    struct Filter
    {
        bool allCompleted = true;
        bool todaysCompleted = true;
        QDate today = QDate::currentDate();
    };

    // The most tasks a list reads.
    static constexpr int MaxTasks = 250;
    // The most characters of a task's description and of its details.
    static constexpr int MaxText = 255;

    // Why a task's text cannot be stored as it is ("" when it can): longer
    // than MaxText, or holding a NUL character (which one back end would
    // store whole and the other cut off there). `what` names the text in
    // the message ("description", "details"). Texts are kept whole or
    // refused, never cut.
    static QString TextRefusal(const QString &what, const QString &text);

    TaskStore(engine::Database &db, const QString &tableName) : m_db(db), m_table(tableName) {}

    // The user's tasks that pass the filter, at most `limit`, in the order
    // asked (tasks without a due date first, ties by task number).
    QList<TaskRecord> List(int resourceID, const Filter &filter, Order order = Order::DueDate,
                           bool descending = false, int limit = MaxTasks) const;
    std::optional<TaskRecord> Read(int taskID) const;

    // Writes the task: a new one (TaskID 0) gets its number, which is
    // returned; an existing one is rewritten (raises when it is gone). A
    // text that TextRefusal refuses raises and writes nothing.
    int Post(const TaskRecord &task);
    // Ticks a task off (noting when) or opens it again.
    void SetComplete(int taskID, bool complete, const QDateTime &when = QDateTime::currentDateTime());
    void SetDescription(int taskID, const QString &description);
    void Delete(int taskID);

    // The user's outstanding tasks on the day.
    OutstandingTasks CountOutstanding(int resourceID, const QDate &today) const;

    // The user's full name, from the resources table (stub + "VR"); empty
    // when there is no such resource.
    static QString ResourceName(engine::Database &db, const QString &resourcesTable, int resourceID);

private:
    template <class Change>
    void change(int taskID, Change &&fn);

    engine::Database &m_db;
    QString m_table;
};
