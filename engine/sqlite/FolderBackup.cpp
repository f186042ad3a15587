// The backup and restore calls of engine::Database, which only folder
// databases serve, and whether anyone has a folder database open.
#include "engine/Database.h"
#include "engine/Dataset.h"
#include "engine/EngineError.h"
#include "engine/FolderUse.h"
#include "engine/sqlite/FileLocks.h"
#include "engine/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFileInfo>

namespace engine {

namespace {
sqlite::SqliteConnection *folderConnection(Connection *c)
{
    // The kind check is what makes the cast below valid. The memory database is also a
    // SqliteConnection, so isFolder() has to tell the two apart.
    if (!c || c->kind() != BackendKind::Sqlite)
        return nullptr;
    auto *s = static_cast<sqlite::SqliteConnection *>(c);
    return s->isFolder() ? s : nullptr;
}

sqlite::SqliteConnection &folder(Database &db)
{
    auto *s = db.isMemory() ? nullptr : folderConnection(&db.connection());
    if (!s)
        raise(InvalidOperation, QStringLiteral("The database %1 is not a folder database").arg(db.databaseName()));
    return *s;
}
}

void Database::backupTo(const QString &file) { folder(*this).backupTo(file); }

bool folderInUse(const QString &directory)
{
    const QString file = QDir(directory).filePath(QLatin1String(sqlite::SqliteConnection::databaseFileName));
    // Tested first because FileLocks creates a missing file, and asking about an empty folder must
    // not leave a database there.
    if (!QFileInfo(file).isFile())
        return false;
    try {
        // Waits for no one. Any other open connection, even one in this process, makes
        // takeExclusive() fail. The locks go when the function returns, so the answer holds only
        // for that moment.
        sqlite::FileLocks locks(file, 0);
        return !locks.takeExclusive();
    } catch (const EDBISAMEngineError &e) {
        if (e.ErrorCode != TableInUse)
            throw;
        return true;   // held exclusively by another user
    }
}

void Database::takeExclusive() { folder(*this).takeExclusive(); }

void Database::releaseExclusive()
{
    // Does nothing for a database that is not a folder, where takeExclusive() raises.
    if (auto *s = m_memory ? nullptr : folderConnection(m_connection))
        s->releaseExclusive();
}

bool Database::isExclusive() const
{
    auto *s = m_memory ? nullptr : folderConnection(m_connection);
    return s && s->isExclusive();
}

void Database::restoreFrom(const QString &file)
{
    sqlite::SqliteConnection &c = folder(*this);
    // Checked before any dataset is closed, so this refusal leaves them open.
    if (c.inTransaction())
        raise(InvalidOperation, QStringLiteral("The database %1 cannot be restored inside a transaction").arg(m_name));
    // The loop ends only because close() takes the dataset out of m_datasets.
    while (!m_datasets.empty())
        m_datasets.back()->close();
    // The connection restores only under exclusive use. A hold the caller already had is kept
    // afterwards; one taken here is given back on success and on failure.
    const bool held = c.isExclusive();
    if (!held)
        c.takeExclusive();
    try {
        c.restoreFrom(file);
    } catch (...) {
        if (!held)
            c.releaseExclusive();
        throw;
    }
    if (!held)
        c.releaseExclusive();
}

}
