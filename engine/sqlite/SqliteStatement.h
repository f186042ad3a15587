#pragma once
#include "engine/Connection.h"

#include <QHash>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::sqlite {

// One prepared statement with the mapping of its $n placeholders.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    std::vector<int> paramNumbers;   // [sqlite parameter index - 1] -> n of $n
    bool inUse = false;
    bool cached = false;
};

// An open SQLite database and its cache of prepared statements. Shared by the
// connection and the row sets it hands out, so that a row set never outlives
// the handle it reads from.
class Handle
{
public:
    Handle(sqlite3 *db, const QString &name);
    ~Handle();
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    sqlite3 *db() const { return m_db; }
    const QString &name() const { return m_name; }

    // A statement ready to run with its parameters bound; give it back with release().
    Statement *acquire(const QString &sql, const QVariantList &params);
    void release(Statement *s);
    // Runs a statement to its end; returns sqlite3_changes64 of it.
    qint64 run(const QString &sql, const QVariantList &params = {});

    [[noreturn]] void fail(int rc, const QString &sql) const;

private:
    Statement *prepare(const QString &sql);
    void bind(Statement *s, const QVariantList &params, const QString &sql);

    sqlite3 *m_db;
    QString m_name;
    QHash<QString, Statement *> m_cache;
};

// The rows of one SELECT; the statement goes back to the cache when done.
class SqliteRowSet : public RowSet
{
public:
    SqliteRowSet(std::shared_ptr<Handle> handle, Statement *s, QString sql);
    ~SqliteRowSet() override;
    bool next() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    QVariant value(int column) const override;

private:
    void finish();

    std::shared_ptr<Handle> m_handle;
    Statement *m_stmt;
    QString m_sql;
    bool m_done = false;
    int m_columns = 0;
    QStringList m_names;
};

// Reads column `column` of the current row of a stepped statement.
QVariant columnValue(sqlite3_stmt *stmt, int column);

}
