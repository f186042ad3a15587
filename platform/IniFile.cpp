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

// Writes the whole file beside the old one, brings it to the disk and only
// then puts it in the old one's place, so that a failure at any step leaves
// the old file whole.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        cannotWrite(path, errno);
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        cannotWrite(path, error);
    };
    struct stat old;
    ::fchmod(fd, ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : 0644);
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
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        cannotWrite(path, error);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        cannotWrite(path, error);
    }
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
    for (const Section &s : m_sections) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries)
            text += e.key + u'=' + e.value + QStringLiteral("\r\n");
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    try {
        replaceFile(m_path, text.toUtf8());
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

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    refresh();
    Section *s = findSection(section);
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    QString clean = value;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    bool done = false;
    for (Entry &e : s->entries)
        if (sameName(e.key, key)) {
            e.value = clean;
            done = true;
            break;
        }
    if (!done)
        s->entries.push_back(Entry{key, clean});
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
    if (Section *s = findSection(section))
        for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
            if (sameName(it->key, key)) {
                s->entries.erase(it);
                save();
                return;
            }
}
