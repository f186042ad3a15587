#pragma once
#include "engine/CatalogStore.h"
#include "engine/Connection.h"

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

// A database of a session: a folder (local session), a named database on the
// server (remote session) or the in-memory database "Memory". Connected on
// first use or by open(); transactions are the database's. The connection
// settings (folder, server database) cannot change while connected.
namespace engine {

class Connection;
class Dataset;
class Session;

class Database
{
public:
    // Registers the database on the session under `name` (case-blind).
    Database(Session &session, const QString &name);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Session &session() const { return m_session; }
    QString databaseName() const { return m_name; }
    bool isMemory() const { return m_memory; }

    QString directory() const { return m_directory; }
    void setDirectory(const QString &folder);
    QString remoteDatabase() const { return m_remoteDatabase; }
    void setRemoteDatabase(const QString &name);

    bool isConnected() const { return m_connection != nullptr; }
    void open();
    // Rolls back an active transaction and closes every dataset of the database.
    void close();
    void setConnected(bool on) { on ? open() : close(); }

    // Raises InvalidOperation when a transaction is already active.
    void startTransaction();
    void commit();      // durable when it returns
    void rollback();
    bool inTransaction();

    // Backup and restore of a folder database (InvalidOperation on others):
    // a consistent copy into one file while others may go on writing;
    void backupTo(const QString &file);
    // the database for this user alone (TableInUse while another user has it
    // open; others cannot open it until released or closed), its log folded
    // in and removed;
    void takeExclusive();
    void releaseExclusive();
    bool isExclusive() const;
    // the whole content replaced by a backup's: every dataset of the database
    // is closed, and the database taken exclusively for the time unless held.
    void restoreFrom(const QString &file);

    QStringList tableNames();      // logical names as created, sorted case-blind
    bool tableExists(const QString &name);

    // For the engine's datasets and tools.
    Connection &connection();      // connects when needed
    std::optional<StoredTable> findTable(const QString &name);
    StoredTable table(const QString &name);   // raises TableMissing
    TableLookup tableLookup();     // catalog lookups for one SQL translation

    // Advisory locks, counted per (space, key) so that several datasets of
    // this database may hold the same lock. acquire retries as the session
    // says, then raises failCode with the message.
    void acquireLock(qint64 space, qint64 key, bool exclusive, int failCode, const QString &message);
    bool tryAcquireLock(qint64 space, qint64 key, bool exclusive);
    // The table's definition with its table lock taken (shared, or
    // exclusive), as table() and acquireLock() give them (TableMissing,
    // TableInUse): a definition read before is checked against the catalog's
    // structure version in the same round trip as the lock is taken.
    // A table this database holds already costs no round trip: nobody can
    // change its structure meanwhile.
    StoredTable lockTable(const QString &name, bool exclusive);
    // This database changed a table's structure itself: definitions are read
    // anew, and until the transaction ends (a rollback may undo the change)
    // every open checks the structure version.
    void forgetTableDefinitions();
    // Takes the shared locks of these tables to the end of the open
    // transaction, in one round trip where the back end allows, so that
    // opening them in it costs none. A table that is missing or whose lock
    // is refused is left for its own open to report. Nothing outside a
    // transaction.
    void holdTables(const QStringList &names);
    // acquireLock(), and the rows `sql` reads once the lock is held, in one
    // round trip where the back end allows. When it raises, no hold is left.
    std::unique_ptr<RowSet> acquireLockSelecting(qint64 space, qint64 key, bool exclusive, int failCode,
                                                 const QString &message, const QString &sql,
                                                 const QVariantList &params);
    void releaseLock(qint64 space, qint64 key, bool exclusive);
    // Releases at the end of the current transaction, or now when none is active.
    void releaseLockAtTransactionEnd(qint64 space, qint64 key, bool exclusive);

    void attachDataset(Dataset *d);
    void detachDataset(Dataset *d);

private:
    friend class Session;
    struct Memory {};
    Database(Session &session, Memory);   // the session's "Memory"
    Database(Session &session, const QString &name, bool implicit);
    void checkDisconnected(bool changing) const;
    // Lets go of the holds kept to the end of the transaction; `unlocked`:
    // the back end has let go of those whose last hold ends already.
    void releasePendingLocks(bool unlocked = false);
    // The locks whose last hold ends with the transaction.
    std::vector<std::pair<qint64, qint64>> locksEndingWithTransaction() const;
    // acquireLock(), reading `sql`'s integer (Connection::tryLockAndRead) once
    // the lock is held.
    qint64 acquireLockReading(qint64 space, qint64 key, bool exclusive, int failCode, const QString &message,
                              const QString &sql);
    bool tryAcquireLock(qint64 space, qint64 key, bool exclusive, const QString *readSql, qint64 *read);
    // Drops one hold of a lock; true when it was the last, so that the back
    // end's lock is to be released.
    bool dropHold(qint64 space, qint64 key, bool exclusive);
    // A lost line to the server: the session is opened again and the locks
    // this database's datasets hold are taken again. True when an exclusive
    // lock was held on the lost session (others could write meanwhile).
    bool recover();
    // The table definitions read so far, emptied when the catalog's
    // structure version has changed since they were read.
    void checkTableCache();
    const std::optional<StoredTable> &cachedTable(const QString &name);
    // The definition cached under the current structure version, or none.
    // The cached definition (valid until the cache changes), nullptr when none.
    const StoredTable *knownTable(const QString &name) const;
    bool holdsLock(qint64 space, qint64 key, bool exclusive) const;

    struct LockCount {
        int shared = 0;
        int exclusive = 0;
        // Drops one hold of the mode; false when there is none to drop.
        bool drop(bool isExclusive)
        {
            int &n = isExclusive ? exclusive : shared;
            if (n == 0)
                return false;
            --n;
            return true;
        }
        bool none() const { return shared == 0 && exclusive == 0; }
    };
    struct PendingLock { qint64 space; qint64 key; bool exclusive; };

    Session &m_session;
    QString m_name;
    bool m_memory = false;
    bool m_registered = false;
    QString m_directory;
    QString m_remoteDatabase;
    Connection *m_connection = nullptr;              // m_owned.get() or the memory connection
    std::unique_ptr<Connection> m_owned;
    QHash<QPair<qint64, qint64>, LockCount> m_locks;
    std::vector<PendingLock> m_pending;
    std::vector<Dataset *> m_datasets;
    // The line was lost inside a transaction: until its owner ends it, the
    // database says so rather than go on outside it.
    bool m_transactionLost = false;
    QHash<QString, std::optional<StoredTable>> m_tableCache;   // by physical name
    qint64 m_tableCacheVersion = 0;
    bool m_structureChanged = false;   // by this database, in the open transaction
};

// Starts a transaction and rolls it back on destruction unless committed.
// With joinActive, an already active transaction is joined and left to its
// owner (neither committed nor rolled back here): the guarded writes run in a
// savepoint of it, which commit() releases and a failure rolls back, so the
// caller's transaction stays as it was before them and stays usable.
class WriteScope;

class TransactionGuard
{
public:
    explicit TransactionGuard(Database &db, bool joinActive = false);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;
    void commit();

private:
    Database &m_db;
    std::unique_ptr<WriteScope> m_joined;   // the savepoint in the caller's transaction
    bool m_owner = false;
    bool m_done = false;
};

}
