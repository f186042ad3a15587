/*
 * Answers registry lookups from a text file that is parsed anew whenever a key is opened or
 * tested. Opening a key copies its values into the object, and the value methods work on that copy
 * alone, so a later change of the file shows only after the next openKey. Paths and value names
 * pass through the same normalising helpers when the file is read and when a caller asks, which
 * lets both sides be compared directly.
 */
#include "platform/Registry.h"
#include "platform/Paths.h"

#include <QFile>

namespace {

// "\Software\\Microsoft\" -> "Software\Microsoft"
QString normalisedPath(const QString &path)
{
    const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(u'\\');
}

bool samePath(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The character after the key must be a backslash, so Software\MicrosoftX is not below
// Software\Microsoft. Every path counts as below the empty root key.
bool isBelow(const QString &path, const QString &key)
{
    return key.isEmpty() || (path.size() > key.size() && path.startsWith(key, Qt::CaseInsensitive)
                             && path.at(key.size()) == u'\\');
}

// The default value is held under the empty name, so "@=text" and "=text" in the file mean the
// same.
QString valueName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed == u"@" ? QString() : trimmed;
}

}

Registry::Registry()
    : m_fileName(defaultFileName())
{
}

Registry::Registry(const QString &fileName)
    : m_fileName(fileName)
{
}

QString Registry::defaultFileName()
{
    return Paths::iniDir() + QStringLiteral("/Registry.ini");
}

QString Registry::fileName() const
{
    return Paths::matchFileCase(m_fileName);
}

std::vector<Registry::Key> Registry::load() const
{
    std::vector<Key> keys;
    QFile file(fileName());
    // A file that cannot be opened reads as a registry without keys; no error is raised.
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    Key *current = nullptr;
    for (QString line : QString::fromUtf8(bytes).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString path = normalisedPath(line.mid(1, line.size() - 2));
            current = nullptr;
            // A section that appears twice is merged into its first occurrence, so the list holds
            // each path once.
            for (Key &k : keys)
                if (samePath(k.path, path))
                    current = &k;
            if (!current) {
                keys.push_back(Key{path, {}});
                // Taken anew after push_back, which may move the keys and leave older pointers
                // dangling.
                current = &keys.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before the first section and lines without "=" are skipped.
        if (!current || eq < 0)
            continue;
        const QString name = valueName(line.left(eq));
        bool known = false;
        for (const Value &v : current->values)
            known = known || samePath(v.first, name);
        if (!known) // the first of two equal names wins
            current->values.emplace_back(name, line.mid(eq + 1).trimmed());
    }
    return keys;
}

bool Registry::openKey(const QString &path)
{
    closeKey();
    const QString wanted = normalisedPath(path);
    // The root exists even with an empty or missing file.
    bool exists = wanted.isEmpty();
    for (Key &k : load()) {
        if (samePath(k.path, wanted)) {
            m_path = k.path;
            m_values = std::move(k.values);
            exists = true;
        } else if (isBelow(k.path, wanted)) {
            // The key is only implied by a deeper section: with just [Software\Microsoft\Windows]
            // in the file, Software\Microsoft opens but has no values.
            exists = true;
        }
    }
    m_open = exists;
    if (!exists) {
        m_path.clear();
        m_values.clear();
    } else if (m_path.isEmpty()) {
        // No section of its own gave a stored spelling, so the path is kept as the caller wrote
        // it, normalised.
        m_path = wanted;
    }
    return exists;
}

void Registry::closeKey()
{
    m_open = false;
    m_path.clear();
    m_values.clear();
}

bool Registry::keyExists(const QString &path) const
{
    const QString wanted = normalisedPath(path);
    if (wanted.isEmpty())
        return true;
    for (const Key &k : load())
        if (samePath(k.path, wanted) || isBelow(k.path, wanted))
            return true;
    return false;
}

QString Registry::currentPath() const
{
    return m_path;
}

// Does not look at m_open; callers that must tell a closed key from a missing value check it
// first.
const Registry::Value *Registry::find(const QString &name) const
{
    const QString wanted = valueName(name);
    for (const Value &v : m_values)
        if (samePath(v.first, wanted))
            return &v;
    return nullptr;
}

bool Registry::valueExists(const QString &name) const
{
    return m_open && find(name) != nullptr;
}

QString Registry::readString(const QString &name) const
{
    if (!m_open)
        throw RegistryError("No registry key is open");
    if (const Value *v = find(name))
        return v->second;
    const QString shown = valueName(name).isEmpty() ? QStringLiteral("(default)") : valueName(name);
    // Both texts go in through one arg call, so a "%2" inside a value name is not taken for a
    // placeholder.
    throw RegistryError(QStringLiteral("Invalid registry value \"%1\" in key \"%2\"").arg(shown, m_path).toStdString());
}

QStringList Registry::valueNames() const
{
    QStringList names;
    for (const Value &v : m_values)
        names << v.first;
    return names;
}
