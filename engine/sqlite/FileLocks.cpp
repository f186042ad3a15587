#include "engine/sqlite/FileLocks.h"
#include "engine/EngineError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace engine::sqlite {

FileLocks::FileLocks(const QString &lockFile) : m_path(lockFile)
{
    m_fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        raise(ConnectionFailed, QStringLiteral("Cannot open the lock file %1: %2")
                                    .arg(lockFile, QString::fromLocal8Bit(std::strerror(errno))));
}

FileLocks::~FileLocks()
{
    if (m_fd >= 0)
        ::close(m_fd);   // releases every lock of this description
}

qint64 FileLocks::offset(qint64 space, qint64 key)
{
    // One byte per (space, key): 2^32 keys in each of 2^30 spaces.
    if (space < 0 || space >= (qint64(1) << 30) || key < 0 || key >= (qint64(1) << 32))
        raise(InvalidOperation, QStringLiteral("Lock key out of range (%1, %2)").arg(space).arg(key));
    return (space << 32) | key;
}

bool FileLocks::setLock(qint64 off, short type)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(m_fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        raise(InvalidOperation, QStringLiteral("Locking %1 failed: %2")
                                    .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

bool FileLocks::tryLock(qint64 space, qint64 key, bool exclusive)
{
    const qint64 off = offset(space, key);
    auto it = m_held.find(off);
    if (it != m_held.end() && (it.value() || !exclusive))
        return true;
    if (!setLock(off, exclusive ? F_WRLCK : F_RDLCK))
        return false;
    m_held.insert(off, exclusive);
    return true;
}

void FileLocks::unlock(qint64 space, qint64 key)
{
    const qint64 off = offset(space, key);
    if (m_held.remove(off) > 0)
        setLock(off, F_UNLCK);
}

}
