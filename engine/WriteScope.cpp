/*
 * Undoes a group of writes unless it is committed, and supplies Connection's step-by-step forms of
 * running one statement, locking with a read, and committing with an unlock. A scope's constructor
 * picks a transaction, a savepoint or nothing; commit() ends it, and the destructor rolls back
 * what is still open. Nested scopes draw their savepoint names from one shared depth counter.
 */
#include "engine/WriteScope.h"
#include "engine/Logging.h"
#include "engine/Connection.h"

namespace engine {

namespace {
// Savepoints are named by nesting depth (a name may repeat: the innermost one
// of that name is meant), so the few statements involved stay prepared.
int savepointDepth = 0;
}

WriteScope::WriteScope(Connection &c, Mode mode) : m_c(c)
{
    if (mode == SingleStatement && !c.inTransaction()) {
        m_done = true;
        return;
    }
    if (c.inTransaction()) {
        if (mode != Atomic && c.kind() == BackendKind::Sqlite) {
            m_done = true;   // the caller's transaction is the scope
            return;
        }
        // At depth 0 the name is vsp1, and a scope nested in it gets vsp2. The depth rises only
        // after SAVEPOINT succeeds, because a constructor that throws gets no destructor call to
        // lower it.
        m_savepoint = QStringLiteral("vsp%1").arg(savepointDepth + 1);
        c.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
        ++savepointDepth;
    } else {
        c.begin();
    }
}

WriteScope::~WriteScope()
{
    // commit() leaves the name set, so the depth also falls for a released savepoint.
    if (!m_savepoint.isEmpty())
        --savepointDepth;
    if (m_done)
        return;
    try {
        if (m_savepoint.isEmpty()) {
            m_c.rollback();
        } else {
            m_c.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            // Rolling back to a savepoint keeps the savepoint itself, so it is released as well.
            m_c.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        }
    } catch (...) {
        // The original failure is what the caller reports.
        logCaughtFailure(lcEngine(), "Rolling back a failed group of writes");
    }
}

void WriteScope::commit()
{
    if (m_done)
        return;
    if (m_savepoint.isEmpty())
        m_c.commit();
    else
        m_c.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    // Reached only if the statement above succeeded; otherwise the destructor still rolls back.
    m_done = true;
}

qint64 Connection::execSingle(const QString &sql, const QVariantList &params)
{
    WriteScope scope(*this, WriteScope::SingleStatement);
    const qint64 changed = exec(sql, params);
    scope.commit();
    return changed;
}

qint64 Connection::execSingleValues(const QString &sql, const RowValues &values)
{
    WriteScope scope(*this, WriteScope::SingleStatement);
    const qint64 changed = execValues(sql, values);
    scope.commit();
    return changed;
}

std::unique_ptr<RowSet> Connection::selectSingle(const QString &sql, const QVariantList &params)
{
    WriteScope scope(*this, WriteScope::SingleStatement);
    auto rows = select(sql, params);
    scope.commit();
    return rows;
}

bool Connection::tryLockAndRead(qint64 space, qint64 key, bool exclusive, const QString &sql, qint64 &value)
{
    if (!tryLock(space, key, exclusive))
        return false;
    auto r = select(sql);
    value = r->next() ? r->value(0).toLongLong() : 0;
    while (r->next()) {
    }
    return true;
}

std::vector<bool> Connection::tryLockSharedAndRead(const std::vector<std::pair<qint64, qint64>> &locks,
                                                  const QString &sql, qint64 &value)
{
    std::vector<bool> given;
    // A refused lock does not stop the rest: the answers stand in the order of locks.
    for (const auto &[space, key] : locks)
        given.push_back(tryLock(space, key, false));
    auto r = select(sql);
    value = r->next() ? r->value(0).toLongLong() : 0;
    while (r->next()) {
    }
    return given;
}

Connection::LockedRows Connection::tryLockAndSelect(qint64 space, qint64 key, bool exclusive, const QString &sql,
                                                    const QVariantList &params)
{
    LockedRows out;
    out.locked = tryLock(space, key, exclusive);
    if (!out.locked)
        return out;
    try {
        out.rows = selectRepeated(sql, params);
    } catch (...) {
        // The lock is already held here, so the failure travels beside it instead of hiding it
        // from the caller.
        out.failure = std::current_exception();
    }
    return out;
}

void Connection::commitAndUnlock(const std::vector<std::pair<qint64, qint64>> &locks)
{
    // A commit that throws leaves the locks held.
    commit();
    if (!locks.empty())
        unlockAll(locks);
}

void Connection::unlockAll(const std::vector<std::pair<qint64, qint64>> &locks)
{
    for (const auto &[space, key] : locks)
        unlock(space, key);
}

}
