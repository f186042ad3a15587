#pragma once
#include <QHash>
#include <QFile>
#include <QString>

namespace engine::sqlite {

// Advisory locks of one folder database, held as open-file-description
// byte-range locks (F_OFD_SETLK) on the folder's lock file. Each instance has
// its own open file description, so two instances conflict exactly as two
// processes do, and the kernel drops every lock when the holder's process
// ends, however it ends.
class FileLocks
{
public:
    explicit FileLocks(const QString &lockFile);
    ~FileLocks();
    FileLocks(const FileLocks &) = delete;
    FileLocks &operator=(const FileLocks &) = delete;

    // Never waits. Taking a lock already held is accepted; an exclusive lock
    // is never weakened by a later shared request.
    bool tryLock(qint64 space, qint64 key, bool exclusive);
    void unlock(qint64 space, qint64 key);

private:
    static qint64 offset(qint64 space, qint64 key);
    bool setLock(qint64 offset, short type);

    QString m_path;
    int m_fd = -1;
    QHash<qint64, bool> m_held;   // byte offset -> held exclusively
};

}
