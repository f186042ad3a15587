#pragma once
#include "engine/Connection.h"

#include <QHash>
#include <exception>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::sqlite {

class SqliteRowSet;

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

    // Row sets still reading register here. A read left open keeps its
    // snapshot of the database: once another connection has written, a write
    // from this connection would then fail at once instead of waiting. So
    // before this connection writes outside a transaction, or starts one,
    // every open read is read to its end and let go.
    void addReader(SqliteRowSet *r) { m_readers.push_back(r); }
    void removeReader(SqliteRowSet *r);
    void detachReaders();

private:
    Statement *prepare(const QString &sql);
    void bind(Statement *s, const QVariantList &params, const QString &sql);

    sqlite3 *m_db;
    QString m_name;
    QHash<QString, Statement *> m_cache;
    std::vector<SqliteRowSet *> m_readers;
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

    // Reads the rest of the rows into memory and gives the statement back;
    // the row set then goes on from memory.
    void detach();

private:
    void finish();
    QVariantList currentValues() const;

    std::shared_ptr<Handle> m_handle;
    Statement *m_stmt;
    QString m_sql;
    bool m_done = false;
    bool m_onRow = false;
    int m_columns = 0;
    QStringList m_names;
    // After detach(): the current row and the rows still to come.
    bool m_detached = false;
    QVariantList m_current;
    std::vector<QVariantList> m_rest;
    size_t m_restPos = 0;
    std::exception_ptr m_error;
};

// Reads column `column` of the current row of a stepped statement.
QVariant columnValue(sqlite3_stmt *stmt, int column);

}
