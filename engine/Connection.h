#pragma once
#include "engine/FieldDefs.h"
#include "engine/RowValue.h"

#include <QStringList>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The narrow interface between the engine's generic layer (sessions,
// databases, datasets, queries) and a back end. A back end runs SQL that the
// generic layer has already put into the back end's own dialect (engine/Sql*.h
// translate the program's portable SQL); it knows nothing of cursors, record
// order, filters or field events.
//
// Placeholders in SQL handed to a connection are $1, $2, ... (a number may
// repeat); params[0] binds $1. Values: an invalid QVariant binds NULL; bool,
// qint64/int, double, QString, QByteArray, QDate, QTime, QDateTime bind as
// their natural SQL types (dates as ISO text on SQLite).
//
// Every failure raises EDBISAMEngineError (engine/EngineError.h).
namespace engine {

enum class BackendKind { Sqlite, Postgres };

class RowSet
{
public:
    virtual ~RowSet() = default;
    // Moves to the next row; false after the last one. Call before the first row.
    virtual bool next() = 0;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // NULL gives an invalid QVariant; integers come as qint64, reals as
    // double, texts as QString, blobs as QByteArray (the caller converts to
    // the field's type).
    virtual QVariant value(int column) const = 0;
    // value() in the typed form of a field of the type (fromStoredValue,
    // engine/Values.h): a back end may convert straight from what it holds.
    virtual QVariant fieldValue(int column, FieldType type) const;
    // Says that the caller reads no column from `count` on (columns that
    // serve the back end to read on, such as the keys of selectInPages):
    // value() of one of them may then give NULL. Call before the first next().
    virtual void readFirstColumns(int count) { (void)count; }
    // value() as a RowValue without a QVariant, where the back end holds it
    // so: an integer, a real, a text in place (valid until next()), NULL as
    // nothing given. False where it cannot (a blob): the caller reads value().
    virtual bool rowValue(int column, RowValue &out) const
    {
        (void)column;
        (void)out;
        return false;
    }
};

// The statement (SQL and its values) that reads on after `lastRow`, a row of
// a result already given (Connection::selectInPages).
struct StatementText {
    QString sql;
    QVariantList params;
};
using ResumeAfter = std::function<StatementText(const std::vector<QVariant> &lastRow)>;

class Connection
{
public:
    virtual ~Connection() = default;
    virtual BackendKind kind() const = 0;

    // Runs a statement; returns the number of rows it changed.
    virtual qint64 exec(const QString &sql, const QVariantList &params = {}) = 0;
    virtual std::unique_ptr<RowSet> select(const QString &sql, const QVariantList &params = {}) = 0;
    // A SELECT whose result the caller reads as it moves and may hold open
    // part-way for long, while this connection goes on with other work. It
    // reads the database as it stood when it ran (inside a transaction, with
    // the transaction's own writes). `after`, for a result in a total order
    // of keys it returns as columns: the statement of the rows after a row
    // given (every column of it), for a back end that runs a statement again
    // to go on (one seek instead of stepping over the rows given).
    virtual std::unique_ptr<RowSet> selectInPages(const QString &sql, const QVariantList &params = {},
                                                  const ResumeAfter &after = {})
    {
        Q_UNUSED(after);
        return select(sql, params);
    }
    // select() of a statement run again and again with other values (a
    // table's page and search reads): the back end may keep it prepared.
    virtual std::unique_ptr<RowSet> selectRepeated(const QString &sql, const QVariantList &params = {})
    {
        return select(sql, params);
    }
    // One statement that is atomic by itself: inside a transaction its failure
    // leaves the transaction as it was (a savepoint around it where the back
    // end needs one, which it may send together with the statement).
    virtual qint64 execSingle(const QString &sql, const QVariantList &params = {});
    virtual std::unique_ptr<RowSet> selectSingle(const QString &sql, const QVariantList &params = {});
    // exec() and execSingle() of values given as RowValues (a row of a long
    // run): a back end may bind them without making QVariants of them.
    virtual qint64 execValues(const QString &sql, const RowValues &values) { return exec(sql, toVariants(values)); }
    virtual qint64 execSingleValues(const QString &sql, const RowValues &values);
    // The value given to an INTEGER PRIMARY KEY / identity column by the last
    // insert on this connection.
    virtual qint64 lastInsertId(const QString &table, const QString &column) = 0;

    virtual void begin() = 0;
    virtual void commit() = 0;      // durable when it returns
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Physical table names of this database (the generic layer's own
    // catalog tables included).
    virtual QStringList tableNames() = 0;
    // The column type a field is stored with.
    virtual QString columnType(FieldType type, int size) const = 0;

    // Advisory locks that vanish with the connection and with its process.
    // Shared and exclusive; tryLock never waits (the generic layer retries).
    // A connection holding a lock may take it again; unlock releases it.
    virtual bool tryLock(qint64 space, qint64 key, bool exclusive) = 0;
    virtual void unlock(qint64 space, qint64 key) = 0;
    // tryLock(), and when the lock is given, the integer that `sql` (one row,
    // one column; no row or NULL: 0) reads once it is held, in one round
    // trip where the back end allows.
    virtual bool tryLockAndRead(qint64 space, qint64 key, bool exclusive, const QString &sql, qint64 &value);
    // tryLock(), and when the lock is given, the rows `sql` reads once it is
    // held, in one round trip where the back end allows. `locked` says whether
    // the lock was given; a failure of the read after it was given is kept in
    // `failure` (the lock stays held), so the caller can account for the lock.
    // tryLock() of each shared (space, key), and the integer `sql` reads
    // after them, in one round trip where the back end allows; which locks
    // were given, in the order asked.
    virtual std::vector<bool> tryLockSharedAndRead(const std::vector<std::pair<qint64, qint64>> &locks,
                                                   const QString &sql, qint64 &value);
    struct LockedRows {
        bool locked = false;
        std::unique_ptr<RowSet> rows;
        std::exception_ptr failure;
    };
    virtual LockedRows tryLockAndSelect(qint64 space, qint64 key, bool exclusive, const QString &sql,
                                        const QVariantList &params);
    // unlock() of each (space, key), in as few round trips as the back end allows.
    virtual void unlockAll(const std::vector<std::pair<qint64, qint64>> &locks);
    // commit(), then, only when it succeeded, unlockAll(locks); together
    // where the back end allows.
    virtual void commitAndUnlock(const std::vector<std::pair<qint64, qint64>> &locks);

    // Whether the line to the server is gone (and with it the session's
    // transaction and locks). unlock() on a lost connection does nothing.
    virtual bool isLost() const { return false; }
    // Opens a lost session again, set up as before, holding no lock; true
    // when a transaction was open on the lost one. Raises ConnectionFailed
    // when the server still cannot be reached.
    virtual bool reconnect() { return false; }
};

// Where a database lies on a remote session.
struct RemoteSettings {
    QString host;                 // host name, tried when address is empty
    QString address;              // IPv4 address
    int port = 12005;             // PostgreSQL's port
    QString user;
    QString password;
    bool encryption = false;      // require TLS
    QString encryptionPassword;   // kept; not used by PostgreSQL
    int compression = 0;          // kept; not used by PostgreSQL
};

// A folder database: one SQLite file in the folder (created on first use).
std::unique_ptr<Connection> openSqliteFolder(const QString &folder);
// The process-wide in-memory database "Memory" (one connection for the run).
Connection &memoryConnection();
// A named database on the server (see engine/README.md, "Server databases").
std::unique_ptr<Connection> openServerDatabase(const RemoteSettings &server, const QString &database);

}
