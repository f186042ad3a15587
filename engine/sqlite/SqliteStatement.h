#pragma once
#include "engine/Connection.h"

#include <QHash>
#include <exception>
#include <functional>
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
    // The UTF-8 of the texts bound last, one buffer per parameter, used
    // again by the next bind: SQLite reads them in place until then.
    std::vector<QByteArray> texts;
    // The values bound last, kept while the connection's statements are observed.
    QVariantList params;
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
    Statement *acquire(const QString &sql, const RowValues &values);
    void release(Statement *s);
    // Runs a statement to its end; returns sqlite3_changes64 of it.
    qint64 run(const QString &sql, const QVariantList &params = {});
    qint64 run(const QString &sql, const RowValues &values);

    [[noreturn]] void fail(int rc, const QString &sql) const;

    // Row sets not yet read to their end on this connection register here.
    // Such a row set keeps its statement stepping (one snapshot) only inside
    // a transaction, on the memory database, or while the caller reads it
    // straight through (select()); before this connection writes outside a
    // transaction, or starts or ends one, every one is read to its end and
    // let go, so that what a caller walks is the result as it was before its
    // own write.
    void addReader(SqliteRowSet *r) { m_readers.push_back(r); }
    void removeReader(SqliteRowSet *r);
    void detachReaders();
    bool inTransaction() const;

    // Readers: connections of their own to the same folder database, each
    // giving one result a snapshot of its own (see SqliteRowSet). At most
    // maxReaders are out at once; maxIdleReaders are kept for the next
    // result. None on the memory database or while the database is taken
    // exclusively (nullptr: the caller reads on this connection).
    static constexpr int maxReaders = 8;
    static constexpr int maxIdleReaders = 2;
    std::unique_ptr<Handle> takeReader();
    void giveBack(std::unique_ptr<Handle> reader);
    void addSnapshot(SqliteRowSet *r) { m_snapshots.push_back(r); }
    void removeSnapshot(SqliteRowSet *r);
    // Results held on readers are read to their end as they stand, and every
    // reader is closed (before the database is taken exclusively or restored).
    void endSnapshots();

    // Sees every run of a statement on this connection and its readers, as
    // SQLite starts it (a statement run again for another page is seen again).
    using StatementObserver = std::function<void(const QString &sql, const QVariantList &params)>;
    void setObserver(StatementObserver observer);

private:
    static int traced(unsigned type, void *handle, void *statement, void *text);
    // Traces the runs of `h` (this handle or one of its readers) while observed.
    void watch(Handle &h);
    bool observed() const;
    static int logWritten(void *handle, sqlite3 *db, const char *name, int frames);
    Statement *prepare(const QString &sql);
    template <typename Values>
    Statement *acquireWith(const QString &sql, const Values &params);
    template <typename Values>
    void bind(Statement *s, const Values &params, const QString &sql);
    qint64 runStatement(Statement *s, const QString &sql);

    sqlite3 *m_db;
    QString m_name;
    QHash<QString, Statement *> m_cache;
    QString m_lastSql;                   // the text last found in the cache
    Statement *m_lastStatement = nullptr;   // and its statement
    std::vector<SqliteRowSet *> m_readers;
    std::vector<SqliteRowSet *> m_snapshots;
    std::vector<std::unique_ptr<Handle>> m_idleReaders;
    int m_readersOut = 0;
    Handle *m_main = nullptr;   // a reader's connection
    StatementObserver m_observer;
    QHash<sqlite3_stmt *, Statement *> m_statements;   // while observed
    std::unique_ptr<FileLocks> m_locks;
    int m_logFrames = -1;        // frames in the log after this connection's last commit
    bool m_stampDue = false;
    bool m_stamping = false;
};

// The rows of one SELECT, read in pages of bounded size.
//
// A result in a total order of keys it returns (given how to read on after a
// row) is read a page at a time, each page its own short statement that
// seeks past the last row given; outside a transaction no statement is held
// between pages, so the connection keeps no snapshot and the next page goes
// on from the latest commit.
//
// Any other result (grouping, aggregates, DISTINCT, joins) is produced by
// one run of its statement and read forward from it, never run again:
// outside a transaction on a folder database, on a reader of its own (see
// Handle::takeReader), whose snapshot is the latest commit when the result
// opened, kept until the result is read to its end or let go, while this
// connection goes on reading the latest commits and writing (the
// write-ahead log lets writers commit beside a reader; it cannot start over
// past a snapshot still held, so it grows while such a result is held
// part-way). With no reader to be had it is read whole at once. Inside a
// transaction (to see the transaction's own writes), on the memory database,
// and for select(), whose callers read straight through, the statement steps
// on this connection. A statement that writes (RETURNING) is read whole.
class SqliteRowSet : public RowSet
{
public:
    // How the result is read (see above).
    enum class Reading { Straight, OwnSnapshot };
    static std::unique_ptr<SqliteRowSet> open(const std::shared_ptr<Handle> &handle, const QString &sql,
                                              const QVariantList &params, Reading reading, ResumeAfter after = {});
    ~SqliteRowSet() override;
    bool next() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    QVariant value(int column) const override;
    QVariant fieldValue(int column, FieldType type) const override;
    bool rowValue(int column, RowValue &out) const override;
    void readFirstColumns(int count) override;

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
    SqliteRowSet(std::shared_ptr<Handle> handle, std::unique_ptr<Handle> reader, Statement *s, QString sql,
                 QVariantList params, ResumeAfter after);
    // Reads up to `rows` more rows (all when negative) into the buffer.
    void fill(qint64 rows);
    void letGo();
    void finish();

    std::shared_ptr<Handle> m_handle;
    std::unique_ptr<Handle> m_reader;   // the reader the result is read on, if any
    Handle *m_source;                   // where the statement runs: the reader or m_handle
    Statement *m_stmt;        // stepping; nullptr between keyed pages and at the end
    QString m_sql;
    QVariantList m_params;
    ResumeAfter m_after;
    bool m_writes = false;    // a statement that writes: read whole
    bool m_registered = false;
    bool m_ended = false;     // the statement gave its last row
    bool m_done = false;      // every row was handed out
    qint64 m_stepped = 0;     // rows of the result taken from the statement
    qint64 m_pageRows = firstPageRows;
    qint64 m_limit = 0;       // the statement's LIMIT (0: none)
    int m_columns = 0;
    int m_kept = 0;           // the columns buffered of each row (readFirstColumns)
    QStringList m_names;
    // A value as SQLite gave it: a number, or where its bytes lie in m_bytes
    // (converted only when the caller reads it).
    struct Cell {
        union {
            qint64 integer;
            double real;
            qint64 at;
        };
        int bytes;
        int type;   // SQLite's fundamental type
    };
    // Column `column` of the statement's current row.
    void take(int column, Cell &c);
    QVariant valueOf(const Cell &c) const;
    QString cellText(const Cell &c) const;
    const Cell *cell(int column) const;

    // Rows read and not yet passed, one after another, m_columns values each.
    std::vector<Cell> m_buffer;
    std::vector<char> m_bytes;          // the texts and blobs of m_buffer
    std::vector<QVariant> m_lastRow;   // the last row given, to read on after it
    qint64 m_bufferRows = 0;
    qint64 m_row = -1;        // the current row in the buffer
    std::exception_ptr m_error;
};

}
