/*
 * Answers whether rows may be added to a table without attempting a write. The table is looked up
 * first, so a missing one is reported whatever the back end. The answer then comes from the memory
 * flag, the server's privilege check or the permissions of the database file.
 */
#include "engine/TableAccess.h"

#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFileInfo>

namespace engine {

namespace {

bool folderFileWritable(const QString &folder)
{
    const QFileInfo file(QDir(folder).filePath(QLatin1String(sqlite::SqliteConnection::databaseFileName)));
    constexpr QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // isWritable() asks on behalf of the current user, and a superuser passes it even on a file
    // with mode 0444. The second test therefore refuses a file that has no write bit at all.
    return file.isWritable() && (file.permissions() & anyWrite);
}

bool insertGranted(Connection &c, const QString &physicalName)
{
    const auto r = c.select(QStringLiteral("SELECT has_table_privilege(quote_ident(current_schema()) || '.' "
                                           "|| quote_ident($1), 'INSERT')::int"),
                            {physicalName});
    return r->next() && r->value(0).toLongLong() != 0;
}

}

bool mayAppendRows(Database &db, const QString &tableName)
{
    const StoredTable table = db.table(tableName);
    if (db.isMemory())
        return true;
    Connection &c = db.connection();
    if (c.kind() == BackendKind::Postgres)
        return insertGranted(c, table.info.physicalName);
    return folderFileWritable(db.directory());
}

}
