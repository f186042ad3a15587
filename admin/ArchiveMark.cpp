/*
 * Decides whether a file needs a backup by comparing its present time and size with the ones
 * recorded when it was last archived. The record is sought in an extended attribute first; when
 * the system answers that such attributes are not to be had, the same text is kept as a line of a
 * record file in the folder. The three public functions make the same choice between the two
 * places, so they agree on where a record is.
 */
#include "admin/ArchiveMark.h"
#include "admin/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace ArchiveMark {

namespace {

constexpr const char *attributeName = "user.vantorell.archived";

// The file's state as a record holds it; empty when the file cannot be read.
QByteArray stamp(const QByteArray &file)
{
    struct stat st{};
    if (::stat(file.constData(), &st) != 0)
        return {};
    // A file of 120 bytes changed at second 1700000000 and 5 nanoseconds gives "1700000000.5:120";
    // the nanoseconds need no padding, as the text is only compared for equality.
    return QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec))
           + ':' + QByteArray::number(qint64(st.st_size));
}

bool noAttributes(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}

QString recordFile(const QString &path)
{
    return QFileInfo(path).absoluteDir().filePath(QLatin1String(recordFileName));
}

// The record file's lines other than the file's, and the file's own text.
QByteArray recordOf(const QString &path, QList<QByteArray> *others)
{
    QFile f(recordFile(path));
    QByteArray mine;
    if (!f.open(QIODevice::ReadOnly))
        return mine;
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            continue;
        if (line.left(tab) == name)
            mine = line.mid(tab + 1);
        else if (others)
            others->append(line);
    }
    return mine;
}

bool writeRecord(const QString &path, const QByteArray &text)
{
    // The other files' lines are read first and written back with the new one, so an empty text
    // simply drops this file's line. QSaveFile replaces the record file only at commit.
    QList<QByteArray> lines;
    recordOf(path, &lines);
    if (!text.isEmpty())
        lines.append(QFileInfo(path).fileName().toUtf8() + '\t' + text);
    QSaveFile f(recordFile(path));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &line : lines)
        f.write(line + '\n');
    return f.commit();
}

}

bool isSet(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray now = stamp(file);
    char value[128];
    const ssize_t n = ::getxattr(file.constData(), attributeName, value, sizeof value);
    if (n >= 0)
        return QByteArray(value, n) != now;
    if (noAttributes(errno))
        return recordOf(path, nullptr) != now;
    // No attribute at all, or one too long for the buffer, counts as not archived.
    return true;
}

bool clear(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray now = stamp(file);
    if (now.isEmpty())
        return false;
    if (::setxattr(file.constData(), attributeName, now.constData(), size_t(now.size()), 0) == 0)
        return true;
    if (noAttributes(errno))
        return writeRecord(path, now);
    qCWarning(lcAdmin) << "cannot record" << path << "as archived:" << strerror(errno);
    return false;
}

void set(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    if (::removexattr(file.constData(), attributeName) != 0 && noAttributes(errno))
        writeRecord(path, {});
}

}
