#pragma once
#include <QHash>
#include <QString>

namespace engine::sqlite {

// Advisory locks of one folder database, held as open-file-description
// byte-range locks (F_OFD_SETLK) on the database file itself, far above the
// bytes SQLite locks. The database file is what every user has open, so no
// other file in the folder being deleted or replaced can part one user's
// locks from another's. Each instance has its own open file description, so
// two instances conflict exactly as two processes do, and the kernel drops
// every lock when the holder's process ends, however it ends.
//
// Every instance holds a shared "presence" lock for as long as it lives;
// takeExclusive() makes it exclusive, which succeeds only when no other user
// has the database open, and keeps others from opening it.
//
// Closing a descriptor of a file drops every POSIX lock the process holds on
// it, SQLite's included; so a descriptor is never closed while the process
// still has the database open through the engine: a finished instance leaves
// its descriptor, holding no locks, for the next instance on the same file,
// and the last one closes them all. The engine's SQLite handle owns its
// FileLocks and closes the database before it.
class FileLocks
{
public:
    // Opens (creating when missing) the database file; waits up to
    // `waitMs` for a user holding the database exclusively, then raises.
    FileLocks(const QString &databaseFile, int waitMs);
    ~FileLocks();
    FileLocks(const FileLocks &) = delete;
    FileLocks &operator=(const FileLocks &) = delete;

    // Never waits. Taking a lock already held is accepted; an exclusive lock
    // is never weakened by a later shared request.
    bool tryLock(qint64 space, qint64 key, bool exclusive);
    void unlock(qint64 space, qint64 key);

    // True when no other user has the database open; held until released.
    bool takeExclusive();
    void releaseExclusive();
    bool exclusive() const { return m_exclusive; }

private:
    static qint64 offset(qint64 space, qint64 key);
    bool setLock(qint64 offset, short type);

    QString m_path;
    int m_fd = -1;
    bool m_exclusive = false;
    QHash<qint64, bool> m_held;   // byte offset -> held exclusively
};

}
