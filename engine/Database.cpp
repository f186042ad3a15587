/*
 * Opens the connection behind a named or in-memory database and keeps together what depends on it:
 * transactions, cached table definitions and counted advisory locks. Work reaches the back end
 * mainly through connection(), which opens on demand and revives a lost line, but raises when a
 * transaction or an exclusive hold was lost with it. m_locks counts the holds, so the back end is
 * asked only for a first hold or an upgrade; holds that must last until the transaction ends wait
 * in m_pending. Cached definitions count as current only under the structure version in
 * m_tableCacheVersion, where 0 means none is known.
 */
#include "engine/Database.h"
#include "engine/CatalogFormat.h"
#include "engine/Connection.h"
#include "engine/Dataset.h"
#include "engine/DefinitionTexts.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Session.h"
#include "engine/WriteScope.h"

#include <QThread>
#include <exception>
#include <algorithm>
#include <map>

namespace engine {

Database::Database(Session &session, const QString &name) : m_session(session), m_name(name.trimmed())
{
    if (m_name.isEmpty())
        raise(InvalidOperation, QStringLiteral("A database needs a name"));
    if (m_name.compare(QLatin1String("Memory"), Qt::CaseInsensitive) == 0)
        raise(InvalidOperation, QStringLiteral("Memory is the name of the in-memory database"));
    for (const QString &other : session.databaseNames())
        if (other.compare(m_name, Qt::CaseInsensitive) == 0)
            raise(InvalidOperation, QStringLiteral("The session %1 already has a database %2")
                                        .arg(session.sessionName(), m_name));
    // Attached only after the checks have passed: a constructor that raises gets no destructor
    // call, so nothing would detach the object again.
    m_registered = true;
    session.attach(this);
}

Database::Database(Session &session, Memory) : m_session(session), m_name(QStringLiteral("Memory")), m_memory(true) {}

// The unnamed bool only picks this overload: the name is taken as given, neither trimmed nor
// checked, and the session is not told of the database.
Database::Database(Session &session, const QString &name, bool) : m_session(session), m_name(name) {}

Database::~Database()
{
    // close() passes on the first failure of a dataset, and an exception leaving a destructor
    // would end the program.
    try {
        close();
    } catch (...) {
        logCaughtFailure(lcEngine(), "Closing a database that goes");
    }
    if (m_registered)
        m_session.detach(this);
}

void Database::checkDisconnected(bool changing) const
{
    // Setting the value already held is let through even while connected.
    if (changing && isConnected())
        raise(InvalidOperation,
              QStringLiteral("The database %1 cannot be re-pointed while it is connected").arg(m_name));
}

void Database::setDirectory(const QString &folder)
{
    checkDisconnected(folder != m_directory);
    m_directory = folder;
}

void Database::setRemoteDatabase(const QString &name)
{
    checkDisconnected(name != m_remoteDatabase);
    m_remoteDatabase = name;
}

void Database::open()
{
    if (m_connection)
        return;
    if (m_memory) {
        m_connection = &memoryConnection();
        // The in-memory connection is one for the whole process, so its catalog is set up once and
        // not for each Database. The flag is set after both steps, so a failed set-up is tried
        // again at the next open().
        static bool catalogReady = false;
        if (!catalogReady) {
            catalog::ensure(*m_connection);
            catalog::ensureFormat(*m_connection);
            catalogReady = true;
        }
        return;
    }
    m_session.open();
    if (m_session.sessionType() == SessionType::Local) {
        if (m_directory.isEmpty())
            raise(ConnectionFailed, QStringLiteral("The database %1 has no folder").arg(m_name));
        m_owned = openSqliteFolder(m_directory);
    } else {
        if (m_remoteDatabase.isEmpty())
            raise(ConnectionFailed, QStringLiteral("The database %1 names no server database").arg(m_name));
        m_owned = openServerDatabase(m_session.remoteSettings(), m_remoteDatabase);
    }
    catalog::ensure(*m_owned);
    catalog::ensureFormat(*m_owned);
    // Set last: when preparing the catalog raises, m_connection stays null and the next open()
    // starts over with a new connection.
    m_connection = m_owned.get();
}

void Database::close()
{
    if (!m_connection)
        return;
    // Every dataset is closed and detached, even when closing one fails (a
    // lost line): the first failure is raised once all are closed.
    std::exception_ptr failure;
    while (!m_datasets.empty()) {
        Dataset *d = m_datasets.back();
        try {
            d->close();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        // Detaching also after a failed close is what shortens the list, so the loop ends.
        detachDataset(d);
    }
    m_transactionLost = false;
    m_tableCache.clear();
    m_tableCacheVersion = 0;
    // The in-memory connection is shared, so a transaction open on it may belong to another
    // Database and is left alone.
    if (!m_memory && m_connection->inTransaction()) {
        try {
            m_connection->rollback();
        } catch (...) {
            logCaughtFailure(lcEngine(), "Rolling back on close");
        }
    }
    // Each lock is given back once, whatever its count. The in-memory connection outlives this
    // object and would go on holding them.
    for (auto it = m_locks.cbegin(); it != m_locks.cend(); ++it)
        m_connection->unlock(it.key().first, it.key().second);
    m_locks.clear();
    m_pending.clear();
    m_connection = nullptr;
    m_owned.reset();   // locks of a folder vanish with its lock file description
    if (failure)
        std::rethrow_exception(failure);
}

bool Database::recover()
{
    // Noted first, because the steps below drop holds and erase entries, and connection() must
    // still learn that something was held for writing.
    bool heldExclusive = false;
    for (auto it = m_locks.cbegin(); it != m_locks.cend(); ++it)
        heldExclusive = heldExclusive || it.value().exclusive > 0;
    // While this flag is set, connection() raises; startTransaction(), commit(), rollback() or
    // close() clears it.
    m_transactionLost = m_connection->reconnect();
    // Others may have changed structures while the line was down.
    m_tableCache.clear();
    m_tableCacheVersion = 0;
    m_structureChanged = false;
    // Locks that were to end with the lost transaction have ended.
    std::vector<PendingLock> pending;
    pending.swap(m_pending);
    for (const PendingLock &p : pending)
        releaseLock(p.space, p.key, p.exclusive);
    for (auto it = m_locks.begin(); it != m_locks.end();) {
        if (m_connection->tryLock(it.key().first, it.key().second, it.value().exclusive > 0)) {
            ++it;
        } else {
            // Another user took it while the line was down: the holder's
            // next write or release finds it gone.
            it = m_locks.erase(it);
        }
    }
    return heldExclusive;
}

Connection &Database::connection()
{
    open();
    // A session found lost between two actions is opened again, and the
    // action goes on when nothing was lost with it: no transaction, no
    // record or table held for writing (another user may have changed it
    // while the line was down).
    const bool holdLost = m_connection->isLost() && recover();
    // A lost transaction makes later calls fail too until the caller ends it, while a lost write
    // hold is reported by this call alone, as recover() has by then taken the lock again or
    // forgotten it.
    if (m_transactionLost)
        raise(ConnectionFailed, QStringLiteral("The connection to the database %1 was lost: the transaction was "
                                               "rolled back")
                                    .arg(m_name));
    if (holdLost)
        raise(ConnectionFailed, QStringLiteral("The connection to the database %1 was lost while a record or "
                                               "table was locked for writing")
                                    .arg(m_name));
    return *m_connection;
}

void Database::startTransaction()
{
    // Tested before connection(), which would raise the same failure but leave the flag set. Here
    // the caller is told and a further startTransaction() can succeed.
    if (m_transactionLost) {
        m_transactionLost = false;
        raise(ConnectionFailed, QStringLiteral("The connection to the database %1 was lost: the transaction was "
                                               "rolled back")
                                    .arg(m_name));
    }
    Connection &c = connection();
    if (c.inTransaction())
        raise(InvalidOperation, QStringLiteral("A transaction is already active on the database %1").arg(m_name));
    c.begin();
}

void Database::commit()
{
    open();
    // recover() is called directly, because connection() would raise before the lost-transaction
    // flag could be cleared below.
    if (m_connection->isLost())
        recover();
    if (m_transactionLost) {
        m_transactionLost = false;
        m_pending.clear();
        raise(ConnectionFailed, QStringLiteral("The connection to the database %1 was lost: the transaction was "
                                               "rolled back")
                                    .arg(m_name));
    }
    Connection &c = connection();
    if (!c.inTransaction())
        raise(InvalidOperation, QStringLiteral("No transaction is active on the database %1").arg(m_name));
    try {
        // The list is worked out without touching the counts, since a failed commit must leave the
        // holds as they were. After a success releasePendingLocks(true) counts them down without
        // giving them back a second time.
        c.commitAndUnlock(locksEndingWithTransaction());
    } catch (...) {
        // A line lost under the commit took the transaction with it, and this
        // failure is how the caller learns so: the transaction is over, and
        // the next operation starts afresh on a new line.
        if (m_connection && m_connection->isLost()) {
            // A failed reconnect is only logged, so the throw below still raises the commit's own
            // failure.
            try {
                recover();
                m_transactionLost = false;
            } catch (...) {
                logCaughtFailure(lcEngine(), "Reconnecting after a commit lost with the line");
            }
        }
        throw;
    }
    m_structureChanged = false;
    releasePendingLocks(true);
}

void Database::rollback()
{
    open();
    if (m_connection->isLost())
        recover();
    m_transactionLost = false;   // the server has rolled it back already
    if (m_structureChanged) {
        // The rollback undid this database's own structure changes.
        m_tableCache.clear();
        m_tableCacheVersion = 0;
        m_structureChanged = false;
    }
    m_connection->rollback();
    // Released after the rollback, so that another user who gets one of these locks finds the
    // changes already undone.
    releasePendingLocks();
}

// A lost transaction counts as active until the caller ends it. Code that asks first then goes on
// to connection() and gets the failure, instead of writing outside a transaction it believes in.
bool Database::inTransaction() { return m_transactionLost || (m_connection && m_connection->inTransaction()); }

QStringList Database::tableNames()
{
    QStringList names;
    for (const StoredTable &t : catalog::loadAll(connection()))
        names << t.info.logicalName;
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool Database::tableExists(const QString &name) { return findTable(name).has_value(); }

void Database::checkTableCache()
{
    // One small read: whether any user changed a table's structure since.
    const qint64 version = catalog::structureVersion(connection());
    // Version 0 means the catalog gave no version to compare with, so the cache is emptied at each
    // check.
    if (version != m_tableCacheVersion || version == 0) {
        m_tableCache.clear();
        m_tableCacheVersion = version;
    }
}

const std::optional<StoredTable> &Database::cachedTable(const QString &name)
{
    const QString key = physicalName(name);
    auto it = m_tableCache.find(key);
    if (it == m_tableCache.end()) {
        // A missing table is cached too, as an empty optional, so asking for it again reads
        // nothing until the version changes. The reference returned is good only until the cache
        // next changes.
        it = m_tableCache.insert(key, catalog::load(connection(), name));
        if (it->has_value())
            (*it)->texts = std::make_shared<DefinitionTexts>();
    }
    return *it;
}

std::optional<StoredTable> Database::findTable(const QString &name)
{
    checkTableCache();
    return cachedTable(name);
}

StoredTable Database::table(const QString &name)
{
    auto t = findTable(name);
    if (!t)
        raise(TableMissing, QStringLiteral("Table %1 does not exist in the database %2").arg(name, m_name));
    return *t;
}

TableLookup Database::tableLookup()
{
    // The definitions one translation sees, checked once against the catalog's version.
    checkTableCache();
    // The lookup keeps its own copies, shared by all copies of the function. A std::map leaves its
    // nodes in place, so a TableInfo pointer stays valid while the lookup lives, even if
    // m_tableCache is emptied meanwhile. The lookup must not outlive this Database.
    auto cache = std::make_shared<std::map<QString, std::optional<StoredTable>>>();
    return [cache, this](const QString &name) -> const TableInfo * {
        const QString key = physicalName(name);
        auto it = cache->find(key);
        if (it == cache->end())
            it = cache->emplace(key, cachedTable(name)).first;
        return it->second ? &it->second->info : nullptr;
    };
}

bool Database::tryAcquireLock(qint64 space, qint64 key, bool exclusive)
{
    return tryAcquireLock(space, key, exclusive, nullptr, nullptr);
}

bool Database::tryAcquireLock(qint64 space, qint64 key, bool exclusive, const QString *readSql, qint64 *read)
{
    Connection &c = connection();
    const QPair<qint64, qint64> k(space, key);
    LockCount &count = m_locks[k];
    // An exclusive hold covers a shared request, but not the other way round. With one shared
    // hold, an exclusive request goes to the back end; with one exclusive hold, a shared request
    // only raises the shared count to 1.
    const bool needed = exclusive ? count.exclusive == 0 : count.exclusive == 0 && count.shared == 0;
    bool ok = true;
    if (needed)
        ok = readSql ? c.tryLockAndRead(space, key, exclusive, *readSql, *read) : c.tryLock(space, key, exclusive);
    if (ok)
        ++(exclusive ? count.exclusive : count.shared);
    // A refused first request leaves the zero entry that m_locks[k] made. close() and recover()
    // treat each entry as a real hold, so it is removed.
    if (count.exclusive == 0 && count.shared == 0)
        m_locks.remove(k);
    // The back end was not asked for a lock held already, so the read that would have come with it
    // runs here.
    if (ok && !needed && readSql) {
        auto r = c.selectRepeated(*readSql);
        *read = r->next() ? r->value(0).toLongLong() : 0;
        while (r->next()) {
        }
    }
    return ok;
}

std::unique_ptr<RowSet> Database::acquireLockSelecting(qint64 space, qint64 key, bool exclusive, int failCode,
                                                       const QString &message, const QString &sql,
                                                       const QVariantList &params)
{
    // The retries come on top of the first attempt: with a retry count of 3 there are four
    // attempts and three waits, and then failCode is raised.
    const int retries = m_session.lockRetryCount();
    const QPair<qint64, qint64> k(space, key);
    for (int attempt = 0;; ++attempt) {
        // Fetched anew for each attempt, because the line may be lost during a wait; reviving it
        // can erase entries of m_locks, so the count is looked up again as well.
        Connection &c = connection();
        LockCount &count = m_locks[k];
        if (exclusive ? count.exclusive > 0 : count.exclusive > 0 || count.shared > 0) {
            // Held already by this database: only the read.
            auto rows = c.selectRepeated(sql, params);
            // Counted after the read, so a read that raises leaves no extra hold behind.
            ++(exclusive ? count.exclusive : count.shared);
            return rows;
        }
        Connection::LockedRows got = c.tryLockAndSelect(space, key, exclusive, sql, params);
        if (got.locked) {
            ++(exclusive ? count.exclusive : count.shared);
            // The lock was given although the read failed. It is counted and then released the
            // usual way, so the counts and the back end still agree when the caller gets the
            // failure.
            if (got.failure) {
                releaseLockAtTransactionEnd(space, key, exclusive);
                std::rethrow_exception(got.failure);
            }
            return std::move(got.rows);
        }
        if (count.none())
            m_locks.remove(k);
        if (attempt >= retries)
            break;
        QThread::msleep(ulong(m_session.lockWaitTime()));
    }
    raise(failCode, message);
}

void Database::acquireLock(qint64 space, qint64 key, bool exclusive, int failCode, const QString &message)
{
    const int retries = m_session.lockRetryCount();
    for (int attempt = 0;; ++attempt) {
        if (tryAcquireLock(space, key, exclusive))
            return;
        if (attempt >= retries)
            break;
        QThread::msleep(ulong(m_session.lockWaitTime()));
    }
    raise(failCode, message);
}

// The value is read once the lock is given, not before the wait, so it cannot predate a change
// made by the user who held the lock until then.
qint64 Database::acquireLockReading(qint64 space, qint64 key, bool exclusive, int failCode, const QString &message,
                                    const QString &sql)
{
    const int retries = m_session.lockRetryCount();
    for (int attempt = 0;; ++attempt) {
        qint64 value = 0;
        if (tryAcquireLock(space, key, exclusive, &sql, &value))
            return value;
        if (attempt >= retries)
            break;
        QThread::msleep(ulong(m_session.lockWaitTime()));
    }
    raise(failCode, message);
}

namespace {
constexpr qint64 tableLockKey = 0;   // as the datasets take it

QString tableInUse(const StoredTable &t)
{
    return QStringLiteral("Table %1 is in use by another user").arg(t.info.logicalName);
}
}

const StoredTable *Database::knownTable(const QString &name) const
{
    // Looks only at what is cached and asks the database nothing. Null covers an unchecked cache,
    // a table not read yet and one known to be missing. The pointer is good until the cache
    // changes.
    if (m_tableCacheVersion == 0)
        return nullptr;
    const auto it = m_tableCache.constFind(physicalName(name));
    return it == m_tableCache.cend() || !it->has_value() ? nullptr : &**it;
}

bool Database::holdsLock(qint64 space, qint64 key, bool exclusive) const
{
    const auto it = m_locks.constFind(QPair<qint64, qint64>(space, key));
    return it != m_locks.cend() && (exclusive ? it->exclusive > 0 : !it->none());
}

void Database::forgetTableDefinitions()
{
    m_tableCache.clear();
    m_tableCacheVersion = 0;
    // Inside a transaction the change can still be undone, so rollback() must know to drop
    // definitions read since. The flag also stops lockTable() and holdTables() from relying on
    // holds taken earlier.
    if (m_connection && m_connection->inTransaction())
        m_structureChanged = true;
}

// Takes shared holds on the tables for the rest of the transaction, so that a later lockTable()
// finds them held and needs no round trip. A table that is refused is passed over without an error
// and is locked when it is needed.
void Database::holdTables(const QStringList &names)
{
    if (!inTransaction() || m_structureChanged)
        return;
    std::vector<std::pair<qint64, qint64>> wanted;
    for (const QString &name : names) {
        const StoredTable *known = knownTable(name);
        const std::optional<StoredTable> t = known ? std::optional<StoredTable>() : findTable(name);
        // Only the id is kept, because findTable() for a later name may empty the cache that known
        // points into.
        const qint64 id = known ? known->id : t ? t->id : 0;
        if (id != 0 && !holdsLock(id, tableLockKey, false))
            wanted.emplace_back(id, tableLockKey);
    }
    if (wanted.empty())
        return;
    qint64 version = 0;
    const std::vector<bool> given = connection().tryLockSharedAndRead(wanted, catalog::structureVersionSql(), version);
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (!given[i])
            continue;
        // Each hold gets its own pending release. A name given twice is therefore counted twice
        // and released twice.
        ++m_locks[QPair<qint64, qint64>(wanted[i].first, wanted[i].second)].shared;
        m_pending.push_back({wanted[i].first, wanted[i].second, false});
    }
    // Definitions read under another structure version are read again, now
    // that the tables are held.
    if (version != m_tableCacheVersion) {
        m_tableCache.clear();
        m_tableCacheVersion = version;
    }
}

// Returns a definition that is checked under the lock. Say the cache was read under version 7: if
// the lock comes with version 7, the cached definition is returned; if it comes with 9, the cache
// is emptied and the table read again. When the fresh definition has another id, the lock moves to
// that one. If this raises, the caller holds nothing new.
StoredTable Database::lockTable(const QString &name, bool exclusive)
{
    // Called for its effect: a line found lost is reopened now, which empties the cache before a
    // pointer into it is taken.
    connection();
    const StoredTable *cached = knownTable(name);
    if (!cached) {
        StoredTable t = table(name);   // the structure version and the definition, read now
        cached = knownTable(name);
        if (!cached) {
            // No structure version to check the definition against.
            acquireLock(t.id, tableLockKey, exclusive, TableInUse, tableInUse(t));
            return t;
        }
    }
    const qint64 id = cached->id;
    // Not used once this database has changed a structure in the transaction: its own hold does
    // not keep out its own changes, so the version is read again.
    if (!m_structureChanged && holdsLock(id, tableLockKey, exclusive)) {
        // Every structure change takes the table exclusively, so nobody has
        // changed it since this database's hold began, when the definition
        // was checked: only the hold is counted.
        tryAcquireLock(id, tableLockKey, exclusive);
        return *cached;
    }
    // The definition read before holds while the structure version is the
    // one it was read under.
    qint64 version = 0;
    const QString versionSql = catalog::structureVersionSql();
    if (!tryAcquireLock(id, tableLockKey, exclusive, &versionSql, &version)) {
        const QString inUse = tableInUse(*cached);
        version = acquireLockReading(id, tableLockKey, exclusive, TableInUse, inUse, versionSql);
    }
    if (version == m_tableCacheVersion) {
        // Looked up again, because taking the lock may have reopened a lost line and emptied the
        // cache. Version 0 gives null here too and leads to the fresh read.
        if (const StoredTable *still = knownTable(name))
            return *still;
    }
    std::optional<StoredTable> fresh;
    try {
        m_tableCache.clear();
        // Set before the load, so the new entry is filed under the version that was read with the
        // lock held.
        m_tableCacheVersion = version;
        fresh = cachedTable(name);
    } catch (...) {
        releaseLock(id, tableLockKey, exclusive);
        throw;
    }
    // The id is the lock space. A table dropped and created again under the same name has another
    // id, and the lock just taken would not guard it.
    if (fresh && fresh->id == id)
        return *fresh;
    // Another table by that name now, or none.
    releaseLock(id, tableLockKey, exclusive);
    if (!fresh)
        raise(TableMissing, QStringLiteral("Table %1 does not exist in the database %2").arg(name, m_name));
    acquireLock(fresh->id, tableLockKey, exclusive, TableInUse, tableInUse(*fresh));
    return *fresh;
}

void Database::releaseLock(qint64 space, qint64 key, bool exclusive)
{
    // dropHold() gives false without a connection, so m_connection is not null when unlock() is
    // called.
    if (dropHold(space, key, exclusive))
        m_connection->unlock(space, key);
}

// True means the last hold has ended and the caller must still give the lock back. With one
// exclusive and one shared hold, dropping the exclusive one returns false, as the shared one
// remains; dropping that one returns true.
bool Database::dropHold(qint64 space, qint64 key, bool exclusive)
{
    if (!m_connection)
        return false;
    const QPair<qint64, qint64> k(space, key);
    auto it = m_locks.find(k);
    if (it == m_locks.end())
        return false;
    LockCount &count = it.value();
    if (!count.drop(exclusive))
        return false;
    if (count.none()) {
        m_locks.erase(it);
        return true;
    }
    if (exclusive && count.exclusive == 0 && !m_connection->isLost()) {
        // Back to the shared hold the other holders still need.
        m_connection->unlock(space, key);
        m_connection->tryLock(space, key, false);
    }
    return false;
}

void Database::releaseLockAtTransactionEnd(qint64 space, qint64 key, bool exclusive)
{
    // A lock given back before the commit would let another user take a row or table whose changes
    // are not yet visible to them.
    if (inTransaction())
        m_pending.push_back({space, key, exclusive});
    else
        releaseLock(space, key, exclusive);
}

std::vector<std::pair<qint64, qint64>> Database::locksEndingWithTransaction() const
{
    // dropHold() of each pending hold, on a copy of the counts.
    QHash<QPair<qint64, qint64>, LockCount> left;
    std::vector<std::pair<qint64, qint64>> ended;
    for (const PendingLock &p : m_pending) {
        const QPair<qint64, qint64> k(p.space, p.key);
        auto it = left.find(k);
        if (it == left.end()) {
            const auto held = m_locks.constFind(k);
            if (held == m_locks.constEnd())
                continue;
            it = left.insert(k, *held);
        }
        // With two shared holds on a table and one of them pending, one is left and the lock is
        // not listed. With both pending, the second brings the count to none and the lock is
        // listed once.
        if (it->drop(p.exclusive) && it->none())
            ended.emplace_back(p.space, p.key);
    }
    return ended;
}

void Database::releasePendingLocks(bool unlocked)
{
    std::vector<PendingLock> pending;
    // Emptied before the back end is called, so a failure in unlockAll() cannot leave entries that
    // would be released a second time.
    pending.swap(m_pending);
    // The locks whose last hold ends here go back to the back end together.
    std::vector<std::pair<qint64, qint64>> ended;
    for (const PendingLock &p : pending)
        if (dropHold(p.space, p.key, p.exclusive))
            ended.emplace_back(p.space, p.key);
    if (!ended.empty() && !unlocked)
        m_connection->unlockAll(ended);
}

void Database::attachDataset(Dataset *d)
{
    // Attaching twice has no effect.
    if (std::find(m_datasets.begin(), m_datasets.end(), d) == m_datasets.end())
        m_datasets.push_back(d);
}

void Database::detachDataset(Dataset *d)
{
    m_datasets.erase(std::remove(m_datasets.begin(), m_datasets.end(), d), m_datasets.end());
}

TransactionGuard::TransactionGuard(Database &db, bool joinActive) : m_db(db)
{
    // Inside an active transaction only a WriteScope is opened, and ending the transaction is left
    // to whoever began it. Without joinActive, startTransaction() raises if one is active.
    if (joinActive && db.inTransaction()) {
        m_joined = std::make_unique<WriteScope>(db.connection());
        return;
    }
    db.startTransaction();
    m_owner = true;
}

TransactionGuard::~TransactionGuard()
{
    // Only a transaction begun here and not committed is rolled back.
    if (m_owner && !m_done) {
        try {
            m_db.rollback();
        } catch (...) {
            // The failure that ended the guarded writes is what the caller reports.
            logCaughtFailure(lcEngine(), "Rolling back after a failed write");
        }
    }
}

void TransactionGuard::commit()
{
    if (m_joined)
        m_joined->commit();
    else if (m_owner && !m_done)
        m_db.commit();
    // Reached only when the commit succeeded; one that raises leaves m_done false, and the
    // destructor then rolls back.
    m_done = true;
}

}
