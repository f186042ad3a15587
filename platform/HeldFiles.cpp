#include "platform/HeldFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HeldFiles {

namespace {

std::atomic<StepFault> stepFault{nullptr};

int injected(const char *step)
{
    const StepFault fault = stepFault.load();
    return fault ? fault(step) : 0;
}

// The hold on a work file or folder: an exclusive lock on an open file
// description, which files and folders alike take, and which every other
// open description (of this process or another) is refused while it lasts.
bool lock(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int closeKeepingErrno(int fd, int error)
{
    ::close(fd);
    return error;
}

}

void setStepFault(StepFault fault)
{
    stepFault.store(fault);
}

void syncFolder(const QString &folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    ::fsync(dir);
    ::close(dir);
}

int replaceFile(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const int fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (const int error = injected("sync"))
        return closeKeepingErrno(fd, error);
    if (::fsync(fd) != 0)
        return closeKeepingErrno(fd, errno);
    ::close(fd);
    if (const int error = injected("rename"))
        return error;
    if (::rename(source.constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    syncFolder(QFileInfo(to).absolutePath());
    return 0;
}

HeldFile::HeldFile(const QString &path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    m_held = m_fd >= 0 && lock(m_fd) && ::fstat(m_fd, &st) == 0 && st.st_nlink > 0;
}

HeldFile::~HeldFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HeldFolder::HeldFolder(const QString &templatePath)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray name = QFile::encodeName(templatePath);
        if (!::mkdtemp(name.data())) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st;
        if (fd >= 0 && lock(fd) && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            m_fd = fd;
            m_path = QFile::decodeName(name);
            return;
        }
        // Another process took it for a leftover between its creation and
        // the lock, and removes it: make another.
        if (fd >= 0)
            ::close(fd);
    }
    m_error = QString::fromLocal8Bit(std::strerror(EAGAIN));
}

HeldFolder::~HeldFolder()
{
    // Still held while it is removed, so nobody else removes it meanwhile.
    if (!m_path.isEmpty() && !m_keep)
        QDir(m_path).removeRecursively();
    if (m_fd >= 0)
        ::close(m_fd);
}

int removeLeftovers(const QString &folder, const QStringList &patterns)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(patterns, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                                                          | QDir::System | QDir::CaseSensitive);
    int removed = 0;
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QByteArray file = QFile::encodeName(path);
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;   // a symbolic link, or not ours to open
        struct stat held, named;
        // The lock is refused while its maker lives; the name must still be
        // what was locked (not something put in its place meanwhile).
        if (lock(fd) && ::fstat(fd, &held) == 0 && ::lstat(file.constData(), &named) == 0 && sameFile(held, named)) {
            const bool gone = S_ISDIR(held.st_mode) ? QDir(path).removeRecursively() : ::unlink(file.constData()) == 0;
            if (gone)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}
