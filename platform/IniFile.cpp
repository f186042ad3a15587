#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: an older file written by the desktop platform.
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252(bytes);
    return QString::fromLatin1(bytes);
}

[[noreturn]] void cannotWrite(const QString &path, int error)
{
    throw IniFileError(QStringLiteral("Unable to write to %1: %2")
                           .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)))
                           .toStdString());
}

// What the temporary files of a write are called: the file's name, a dot,
// six random characters and this ending.
constexpr char TempEnding[] = ".ini-write";

// An open file locked against every other open file: a writer holds a write
// lock on its temporary file from its creation until it has replaced the
// settings file, so a temporary file that can be locked has no live writer.
// Open-file-description locks: two writers in one process exclude each
// other too, and a lock goes with its holder's process.
bool lockFile(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of `path` that writers killed before they
// replaced the file left behind.
void removeStaleTemporaries(const QString &path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    const QString pattern = info.fileName() + QStringLiteral(".??????") + QLatin1String(TempEnding);
    const QStringList names =
        dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    for (const QString &name : names) {
        const QByteArray file = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat held, named;
        // A read lock is refused while a writer holds its write lock; the name
        // must still be the file locked (not one renamed into place meanwhile).
        if (lockFile(fd, F_RDLCK) && ::fstat(fd, &held) == 0 && ::lstat(file.constData(), &named) == 0
            && sameFile(held, named))
            ::unlink(file.constData());
        ::close(fd);
    }
}

// A new temporary file beside `target`, locked; its name in `temp`.
int createTemporary(const QString &path, const QByteArray &target, QByteArray &temp)
{
    const int ending = int(sizeof(TempEnding) - 1);
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = target + ".XXXXXX" + TempEnding;
        const int fd = ::mkostemps(temp.data(), ending, O_CLOEXEC);
        if (fd < 0)
            cannotWrite(path, errno);
        struct stat st;
        if (lockFile(fd, F_WRLCK) && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        // Another writer took it for a stale one between its creation and
        // the lock, and removes it: take another.
        ::close(fd);
    }
    cannotWrite(path, EAGAIN);
}

// Writes the whole file beside the old one, brings it to the disk and only
// then puts it in the old one's place, so that a failure at any step leaves
// the old file whole. The temporary file stays locked until it is in place.
// A file that holds a secret is written readable by its owner only: the
// temporary file is made that way (mkostemps makes it 0600) and is never
// opened wider before the secret is in it; an older file's group and other
// bits are dropped. Any other file keeps the mode of the file it replaces.
void replaceFile(const QString &path, const QByteArray &bytes, bool holdsSecret)
{
    const QByteArray target = QFile::encodeName(path);
    removeStaleTemporaries(path);
    QByteArray temp;
    const int fd = createTemporary(path, target, temp);
    const auto fail = [&](int error) {
        ::unlink(temp.constData());
        ::close(fd);
        cannotWrite(path, error);
    };
    struct stat old;
    mode_t mode = ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (holdsSecret)
        mode &= 0700;
    if (::fchmod(fd, mode) != 0)
        fail(errno);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        done += n;
    }
    if (::fsync(fd) != 0)
        fail(errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        fail(errno);
    // The content reached the disk (fsync above); closing lets go of the lock.
    ::close(fd);
    // The new name, too, reaches the disk.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}

IniFile::IniFile(const QString &name)
{
    const bool bare = !name.contains(u'/') && !name.contains(u'\\');
    m_path = bare ? Paths::iniDir() + u'/' + name : name;
}

QString IniFile::fileName() const
{
    m_path = Paths::matchFileCase(m_path);
    return m_path;
}

void IniFile::refresh() const
{
    m_path = Paths::matchFileCase(m_path);
    const QFileInfo info(m_path);
    const bool exists = info.exists();
    const QDateTime stamp = exists ? info.lastModified() : QDateTime();
    const qint64 size = exists ? info.size() : -1;
    if (m_loaded && stamp == m_stamp && size == m_size)
        return;
    m_loaded = true;
    m_stamp = stamp;
    m_size = size;
    m_sections.clear();
    if (!exists)
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = decode(bytes);
    Section *current = nullptr;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const int close = trimmed.indexOf(u']');
            const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            current = findSection(name);
            if (!current) {
                m_sections.push_back(Section{name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        if (!current)
            continue;
        const int eq = line.indexOf(u'=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        if (key.isEmpty())
            continue;
        bool found = false;
        for (const Entry &e : current->entries)
            found = found || sameName(e.key, key);
        if (!found) // the first of two equal keys wins, as on the desktop platform
            current->entries.push_back(Entry{key, value});
    }
}

void IniFile::save()
{
    QString text;
    bool holdsSecret = false;
    for (const Section &s : m_sections) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries) {
            text += e.key + u'=' + e.value + QStringLiteral("\r\n");
            // "Remote Password", "Encrypt Password" and the like.
            if (!e.value.isEmpty() && e.key.contains(QLatin1String("password"), Qt::CaseInsensitive))
                holdsSecret = true;
        }
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    try {
        replaceFile(m_path, text.toUtf8(), holdsSecret);
    } catch (...) {
        // What is held is no longer what the file says: read it again.
        m_loaded = false;
        throw;
    }
    const QFileInfo info(m_path);
    m_stamp = info.lastModified();
    m_size = info.size();
    m_loaded = true;
}

IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    refresh();
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (sameName(e.key, key))
                return e.value;
    return def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString text = readString(section, key).trimmed();
    bool ok = false;
    int value = text.toInt(&ok);
    if (!ok && text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    return ok ? value : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const QString text = readString(section, key).trimmed().toLower();
    if (text == u"true" || text == u"yes")
        return true;
    if (text == u"false" || text == u"no")
        return false;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value != 0 : def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    QString text = readString(section, key).trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : def;
}

void IniFile::put(const QString &section, const QString &key, const QString &value)
{
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    for (Entry &e : s->entries)
        if (sameName(e.key, key)) {
            e.value = clean;
            return;
        }
    s->entries.push_back(Entry{key, clean});
}

bool IniFile::remove(const QString &section, const QString &key)
{
    if (Section *s = findSection(section))
        for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
            if (sameName(it->key, key)) {
                s->entries.erase(it);
                return true;
            }
    return false;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    refresh();
    put(section, key, value);
    save();
}

void IniFile::writeAll(const std::vector<Change> &changes)
{
    refresh();
    for (const Change &change : changes) {
        if (change.key.isEmpty())
            std::erase_if(m_sections, [&](const Section &s) { return sameName(s.name, change.section); });
        else if (change.value)
            put(change.section, change.key, *change.value);
        else
            remove(change.section, change.key);
    }
    save();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    writeString(section, key, QString::number(value, 'g', 15));
}

bool IniFile::sectionExists(const QString &section) const
{
    refresh();
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    refresh();
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (sameName(e.key, key))
                return true;
    return false;
}

QStringList IniFile::readSections() const
{
    refresh();
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::readSection(const QString &section) const
{
    refresh();
    QStringList keys;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            keys << e.key;
    return keys;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    refresh();
    QStringList lines;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            lines << e.key + u'=' + e.value;
    return lines;
}

void IniFile::eraseSection(const QString &section)
{
    refresh();
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        if (sameName(it->name, section)) {
            m_sections.erase(it);
            save();
            return;
        }
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    refresh();
    if (remove(section, key))
        save();
}
