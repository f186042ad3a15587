#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

// Raised by Registry::readString for a value that cannot be read.
class RegistryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Read-only registry keys under "the current user", kept in a small INI-style
// file, by default "Registry.ini" in the system INI folder:
//
//   [Software\Microsoft\Plus!\Themes\Current]
//   @=Windows Classic
//   [Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags\Layers]
//   /opt/vantorell/vantorell=DISABLETHEMES
//
// A section is a key path, each line name=text is a value; the key's default
// value has the name "@" or an empty name. Key paths and value names are
// compared without regard to letter case; a leading backslash is optional and
// every path starts at the root (there is no path relative to an open key). A
// key exists when it has a section or a section lies below it. Nothing is ever
// written: a missing key or file stays missing.
class Registry
{
public:
    Registry();
    explicit Registry(const QString &fileName);

    static QString defaultFileName();
    QString fileName() const;

    // Opens the key for reading; false when it does not exist (it is never
    // created). The file is read again on each call.
    bool openKey(const QString &path);
    void closeKey();
    bool keyExists(const QString &path) const;
    // The open key's path as stored ("" for the root or when none is open).
    QString currentPath() const;

    bool valueExists(const QString &name) const;
    // The named value ("" or "@" for the default value) of the open key.
    // Raises RegistryError when no key is open or the value does not exist.
    QString readString(const QString &name) const;
    QStringList valueNames() const;

private:
    using Value = std::pair<QString, QString>;
    struct Key { QString path; std::vector<Value> values; };

    std::vector<Key> load() const;
    const Value *find(const QString &name) const;

    QString m_fileName;
    bool m_open = false;
    QString m_path;
    std::vector<Value> m_values;
};
