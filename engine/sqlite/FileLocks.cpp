#include "engine/sqlite/FileLocks.h"
#include "engine/EngineError.h"

#include <QFile>
#include <QThread>
#include <QElapsedTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine::sqlite {

namespace {

// The presence byte; record and table locks lie above it, from 2^33 on.
// SQLite's own locks are near 2^30 and never reach these.
constexpr qint64 presenceOffset = qint64(1) << 32;

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Descriptors of the database files this process has open, by file.
struct Descriptors {
    int users = 0;               // live FileLocks on the file
    std::vector<int> idle;       // descriptors that hold no lock, ready for reuse
};
using FileId = std::pair<dev_t, ino_t>;
std::mutex registryMutex;
std::map<FileId, Descriptors> &registry()
{
    static auto *r = new std::map<FileId, Descriptors>;   // never destroyed: used until exit
    return *r;
}

// A descriptor of the file: an idle one of this process, else a new one.
int takeDescriptor(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    std::lock_guard<std::mutex> guard(registryMutex);
    struct stat st;
    if (::stat(name.constData(), &st) == 0) {
        auto it = registry().find({st.st_dev, st.st_ino});
        if (it != registry().end() && !it->second.idle.empty()) {
            const int fd = it->second.idle.back();
            it->second.idle.pop_back();
            ++it->second.users;
            return fd;
        }
    }
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0) {
        // Nothing of this process can hold locks on a file it cannot even
        // look at; closing is safe.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    ++registry()[{st.st_dev, st.st_ino}].users;
    return fd;
}

void giveBack(int fd)
{
    std::lock_guard<std::mutex> guard(registryMutex);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;   // kept open: it may not be closed safely
    auto it = registry().find({st.st_dev, st.st_ino});
    if (it == registry().end())
        return;
    it->second.idle.push_back(fd);
    if (--it->second.users == 0) {
        // Nobody in this process has the database open any more.
        for (int idle : it->second.idle)
            ::close(idle);
        registry().erase(it);
    }
}

bool setRange(int fd, qint64 off, short type)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        return false;
    }
}

}

FileLocks::FileLocks(const QString &databaseFile, int waitMs) : m_path(databaseFile)
{
    m_fd = takeDescriptor(databaseFile);
    if (m_fd < 0)
        raise(ConnectionFailed, QStringLiteral("Cannot open the database file %1: %2").arg(databaseFile, errnoText()));
    QElapsedTimer waited;
    waited.start();
    while (!setLock(presenceOffset, F_RDLCK)) {
        if (waited.elapsed() >= waitMs) {
            giveBack(m_fd);
            m_fd = -1;
            raise(TableInUse, QStringLiteral("The database %1 is in exclusive use by another user").arg(databaseFile));
        }
        QThread::msleep(20);
    }
}

FileLocks::~FileLocks()
{
    if (m_fd < 0)
        return;
    // Drops every lock of this description (and no one else's), then leaves
    // the descriptor for reuse.
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    while (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
    giveBack(m_fd);
}

qint64 FileLocks::offset(qint64 space, qint64 key)
{
    // One byte per (space, key): 2^32 keys in each of 2^30 - 2 spaces.
    if (space < 0 || space >= (qint64(1) << 30) - 2 || key < 0 || key >= (qint64(1) << 32))
        raise(InvalidOperation, QStringLiteral("Lock key out of range (%1, %2)").arg(space).arg(key));
    return ((space + 2) << 32) | key;
}

bool FileLocks::setLock(qint64 off, short type)
{
    if (setRange(m_fd, off, type))
        return true;
    if (errno == EAGAIN || errno == EACCES)
        return false;
    raise(InvalidOperation, QStringLiteral("Locking %1 failed: %2").arg(m_path, errnoText()));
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

bool FileLocks::takeExclusive()
{
    if (!m_exclusive)
        m_exclusive = setLock(presenceOffset, F_WRLCK);
    return m_exclusive;
}

void FileLocks::releaseExclusive()
{
    if (m_exclusive && setLock(presenceOffset, F_RDLCK))
        m_exclusive = false;
}

}
