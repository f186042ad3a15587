#pragma once
#include <QString>
#include <QStringList>
#include <QDateTime>
#include <optional>
#include <stdexcept>
#include <vector>

// Raised by a write that did not reach the disk whole (full disk, read-only
// folder, file size limit...): "Unable to write to <file>: <reason>". The
// file then holds what it held before.
class IniFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A settings file with the semantics of the desktop platform's INI files:
// - a bare name ("Tolva.Ini") lies in the system INI folder (Paths::iniDir());
//   a name with a folder is used as given;
// - section and key names are compared without regard to letter case and kept
//   as first written (blanks inside keys such as "Show Net Logon" are kept);
// - sections and keys keep their order in the file; new keys go to the end of
//   their section, new sections to the end of the file;
// - every write goes to disk at once (atomically), and every read sees what
//   another writer stored since (the file is read again when it changed);
//   a write that fails raises IniFileError and leaves the file as it was;
// - a write goes to a temporary file beside it (locked while it is written)
//   that then replaces it; such files left by a writer that died part-way
//   are removed by the next write.
// Files are UTF-8; a file that is not valid UTF-8 is read as Windows-1252.
class IniFile
{
public:
    explicit IniFile(const QString &name);

    QString fileName() const;

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // "1"/"0" as the platform writes them; also true/false and yes/no in any case.
    // Anything else gives the default.
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    // Accepts "." or "," as the decimal separator.
    double readFloat(const QString &section, const QString &key, double def = 0.0) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSections() const;
    // Keys of a section in file order.
    QStringList readSection(const QString &section) const;
    // name=value lines of a section in file order.
    QStringList readSectionValues(const QString &section) const;

    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // One key to set (a value) or delete (none), for writeAll; without a
    // key, the whole section is removed.
    struct Change {
        QString section;
        QString key;
        std::optional<QString> value;
    };
    // Several keys, of one section or more, in one write: afterwards the file
    // holds all of the changes or, when the write fails, none of them.
    void writeAll(const std::vector<Change> &changes);

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; std::vector<Entry> entries; };

    void refresh() const;
    void save();
    // Changes a key in memory only.
    void put(const QString &section, const QString &key, const QString &value);
    bool remove(const QString &section, const QString &key);
    Section *findSection(const QString &name) const;

    mutable QString m_path;
    mutable std::vector<Section> m_sections;
    mutable QDateTime m_stamp;
    mutable qint64 m_size = -1;
    mutable bool m_loaded = false;
};
