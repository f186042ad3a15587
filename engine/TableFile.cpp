#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "engine/TableSchema.h"
#include "engine/sqlite/SqliteConnection.h"
#include "platform/HeldFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

// A table saved to a file of its own: a SQLite database file holding the
// engine's catalog with that one table (fields, indexes, description, user
// version, last AutoInc value) and its rows. It is built in a folder of its
// own (held while it is in use, see HeldFiles) and, once complete and on the
// disk, renamed over any older file in one step, so a failed or killed save
// leaves the older file whole; what a killed save leaves beside it is removed
// by the next save into that folder. Loading reads a copy, so the file is
// never changed by a load.
namespace engine {

namespace {
constexpr qint64 tableLockKey = 0;

QString workFolder(QTemporaryDir &dir)
{
    if (!dir.isValid())
        raise(InvalidOperation, QStringLiteral("Cannot make a temporary folder: %1").arg(dir.errorString()));
    return dir.path();
}

QString databaseFile(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(sqlite::SqliteConnection::databaseFileName));
}
}

void Table::saveToFile(const QString &fileName)
{
    Database &db = resolveDatabase();
    const StoredTable t = db.table(m_tableName);
    const QFileInfo target(fileName);
    const QString place = target.absolutePath();
    HeldFiles::removeLeftovers(place, {QLatin1String(sqlite::SqliteConnection::saveFolderPattern)});
    HeldFiles::HeldFolder dir(QDir(place).filePath(QStringLiteral(".vantorell-save-XXXXXX")));
    if (dir.path().isEmpty())
        raise(InvalidOperation, QStringLiteral("Cannot write the file %1: %2").arg(fileName, dir.errorString()));
    const QString folder = dir.path();
    {
        sqlite::SqliteConnection file(folder);
        schema::copyTable(db.connection(), t, file, t.info.logicalName);
        file.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));   // one file, nothing beside it
    }
    if (const int error = HeldFiles::replaceFile(databaseFile(folder), target.absoluteFilePath()))
        raise(InvalidOperation, QStringLiteral("Cannot write the file %1: %2")
                                    .arg(fileName, QString::fromLocal8Bit(std::strerror(error))));
}

void Table::loadFromFile(const QString &fileName)
{
    checkClosed("load the table from a file");
    if (!QFileInfo::exists(fileName))
        raise(InvalidOperation, QStringLiteral("The file %1 does not exist").arg(fileName));
    QTemporaryDir dir;
    const QString folder = workFolder(dir);
    if (!QFile::copy(fileName, databaseFile(folder)))
        raise(InvalidOperation, QStringLiteral("Cannot read the file %1").arg(fileName));
    std::unique_ptr<sqlite::SqliteConnection> opened;
    std::vector<StoredTable> tables;
    try {
        opened = std::make_unique<sqlite::SqliteConnection>(folder);
        tables = catalog::loadAll(*opened);
    } catch (const EDBISAMEngineError &) {
        tables.clear();   // not a SQLite file, or one without the engine's catalog
    }
    if (tables.size() != 1)
        raise(InvalidOperation, QStringLiteral("The file %1 does not hold a saved table").arg(fileName));

    Database &dest = resolveDatabase();
    std::optional<StoredTable> old = dest.findTable(m_tableName);
    if (old)
        dest.acquireLock(old->id, tableLockKey, true, TableInUse,
                         QStringLiteral("Table %1 is in use by another user").arg(old->info.logicalName));
    try {
        schema::copyTable(*opened, tables.front(), dest.connection(), m_tableName);
    } catch (...) {
        dest.forgetTableDefinitions();
        if (old)
            dest.releaseLock(old->id, tableLockKey, true);
        throw;
    }
    dest.forgetTableDefinitions();
    if (old)
        dest.releaseLock(old->id, tableLockKey, true);
}

}
