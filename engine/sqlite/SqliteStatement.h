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
class FileLocks;

// One prepared statement with the mapping of its $n placeholders.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    std::vector<int> paramNumbers;   // [sqlite parameter index - 1] -> n of $n
    bool inUse = false;
    bool cached = false;
    // The LIMIT its text ends with (0: none), found once per statement: no
    // result has more rows, so a row set that has read that many is done.
    bool described = false;
    qint64 limit = 0;
    // The UTF-8 texts bound last: SQLite reads them in place until the next bind.
    std::vector<QByteArray> texts;
};

// An open SQLite database and its cache of prepared statements. Shared by the
// connection and the row sets it hands out, so that a row set never outlives
// the handle it reads from.
class Handle
{
public:
    // How long a writer waits for another connection's transaction to end.
    static constexpr int busyTimeoutMs = 10000;

    Handle(sqlite3 *db, const QString &name);
    ~Handle();
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    sqlite3 *db() const { return m_db; }
    const QString &name() const { return m_name; }
    // The locks of a folder database, closed after the database itself.
    void setLocks(std::unique_ptr<FileLocks> locks);
    FileLocks *locks() const { return m_locks.get(); }

    // Folder databases: gives the database its identity when it has none
    // (only while no other user has it open), and from now on stamps the
    // first page into every log this connection starts (engine/sqlite/WalCheck.h).
    void markLogs(bool alone);
    // After a write outside a transaction; never raises.
    void stampIfDue();

    // A statement ready to run with its parameters bound; give it back with release().
    Statement *acquire(const QString &sql, const QVariantList &params);
    void release(Statement *s);
    // Runs a statement to its end; returns sqlite3_changes64 of it.
    qint64 run(const QString &sql, const QVariantList &params = {});

    [[noreturn]] void fail(int rc, const QString &sql) const;

    // Row sets not yet read to their end register here. Outside a
    // transaction a row set holds no statement between pages (see
    // SqliteRowSet), so it keeps no snapshot; but before this connection
    // writes outside a transaction, or starts or ends one, every row set is
    // read to its end and let go, so that what a caller walks is the result
    // as it was before its own write.
    void addReader(SqliteRowSet *r) { m_readers.push_back(r); }
    void removeReader(SqliteRowSet *r);
    void detachReaders();
    bool inTransaction() const;

private:
    static int logWritten(void *handle, sqlite3 *db, const char *name, int frames);
    Statement *prepare(const QString &sql);
    void bind(Statement *s, const QVariantList &params, const QString &sql);

    sqlite3 *m_db;
    QString m_name;
    QHash<QString, Statement *> m_cache;
    std::vector<SqliteRowSet *> m_readers;
    std::unique_ptr<FileLocks> m_locks;
    int m_logFrames = -1;        // frames in the log after this connection's last commit
    bool m_stampDue = false;
    bool m_stamping = false;
};

// The rows of one SELECT, read in pages. A statement left stepping would
// keep its read snapshot: every other read of the connection would see the
// database as it was when the statement started, and the write-ahead log
// could not be reset past it while another user goes on writing. So outside a
// transaction a page is read whole and the statement let go at once; the
// next page runs the statement again and steps past the rows already given
// (a result read part-way goes on from the latest commit). Inside a
// transaction the statement stays open until the transaction ends. A
// statement that writes (RETURNING) is never run again: it is read whole.
// Given how to read on after a row (a result in a total order of keys it
// returns), the next page seeks past the last row given instead.
class SqliteRowSet : public RowSet
{
public:
    SqliteRowSet(std::shared_ptr<Handle> handle, Statement *s, QString sql, QVariantList params,
                 ResumeAfter after = {});
    ~SqliteRowSet() override;
    bool next() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    QVariant value(int column) const override;

    // Reads the rest of the rows into memory and lets the statement go; the
    // row set then goes on from memory. A failure is raised where the reader
    // reaches it.
    void detach();

    // The first page: what a window shows at once, or the whole of a result
    // of up to maxFirstPageRows that the SQL limits itself to (a table's page).
    static constexpr qint64 firstPageRows = 64;
    static constexpr qint64 maxFirstPageRows = 4096;
    // The largest page (as a server database fetches).
    static constexpr qint64 maxPageRows = 16384;

private:
    // Reads up to `rows` more rows (all when negative) into the buffer.
    void fill(qint64 rows);
    // Steps a statement run again to just after the last row given; rows it
    // steps over that come after that row go into the buffer (`read` counts
    // them). Returns the last step's result.
    int resume(qint64 &read);
    // How far before and after its old place the last row given is looked for.
    static constexpr qint64 resumeWindow = 64;
    void letGo();
    void finish();

    std::shared_ptr<Handle> m_handle;
    Statement *m_stmt;        // stepping; nullptr between pages and at the end
    QString m_sql;
    QVariantList m_params;
    ResumeAfter m_after;
    bool m_rerun = true;      // a read-only statement, safe to run again
    bool m_registered = false;
    bool m_ended = false;     // the statement gave its last row
    bool m_done = false;      // every row was handed out
    qint64 m_stepped = 0;     // rows of the result taken from the statement
    qint64 m_pageRows = firstPageRows;
    qint64 m_limit = 0;       // the statement's LIMIT (0: none)
    int m_columns = 0;
    QStringList m_names;
    // Rows read and not yet passed, one after another, m_columns values each.
    std::vector<QVariant> m_buffer;
    std::vector<QVariant> m_lastRow;   // the last row given, to resume after it
    qint64 m_bufferRows = 0;
    qint64 m_row = -1;        // the current row in the buffer
    std::exception_ptr m_error;
};

// Reads column `column` of the current row of a stepped statement.
QVariant columnValue(sqlite3_stmt *stmt, int column);

}
