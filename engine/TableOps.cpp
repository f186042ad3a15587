/*
 * Runs the whole-table operations of Table by resolving its database and handing the work to the
 * schema and catalog functions. Emptying, dropping, renaming or altering a table goes through
 * withExclusiveTable, which holds the table's lock for the length of the operation. The
 * description, user version and last AutoInc value come from the stored table when there is one,
 * and from m_def before it has been created.
 */
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "engine/TableSchema.h"

// The table-level operations of engine::Table.
namespace engine {

namespace {
constexpr qint64 tableLockKey = 0;
}

void Table::withExclusiveTable(const std::function<void(Database &, StoredTable &)> &operation)
{
    Database &db = resolveDatabase();
    StoredTable t = db.table(m_tableName);
    db.acquireLock(t.id, tableLockKey, true, TableInUse,
                   QStringLiteral("Table %1 is in use by another user").arg(t.info.logicalName));
    try {
        operation(db, t);
    } catch (...) {
        // The definitions are forgotten before the lock is released, on failure as on success, so
        // that db does not go on answering from what it read before the operation.
        db.forgetTableDefinitions();
        db.releaseLock(t.id, tableLockKey, true);
        throw;
    }
    db.forgetTableDefinitions();
    db.releaseLock(t.id, tableLockKey, true);
}

bool Table::exists() { return resolveDatabase().tableExists(m_tableName); }

void Table::createTable()
{
    // Works on a copy: the table is created under m_tableName while m_def keeps the name it has.
    TableDef def = m_def;
    def.name = m_tableName;
    Database &db = resolveDatabase();
    schema::createTable(db.connection(), def);
    db.forgetTableDefinitions();
}

void Table::deleteTable()
{
    checkClosed("delete the table");
    withExclusiveTable([](Database &db, StoredTable &t) { schema::dropTable(db.connection(), t); });
}

void Table::emptyTable()
{
    withExclusiveTable([](Database &db, StoredTable &t) { schema::emptyTable(db.connection(), t); });
    // The row an open dataset stood on is gone, so it has to be positioned anew.
    if (isActive())
        first();
}

void Table::renameTable(const QString &newName)
{
    checkClosed("rename the table");
    withExclusiveTable([&newName](Database &db, StoredTable &t) { schema::renameTable(db.connection(), t, newName); });
    // Set only after the stored rename has gone through. It is trimmed because schema::renameTable
    // stores the trimmed name, and later lookups go by m_tableName.
    m_tableName = newName.trimmed();
}

void Table::addIndex(const IndexDef &index)
{
    withExclusiveTable([&index](Database &db, StoredTable &t) { schema::addIndex(db.connection(), t, index); });
    if (m_open) {
        // The stored definition changed under the open dataset.
        const StoredTable fresh = openDatabase()->table(m_tableName);
        // Only the index parts are taken over, as adding an index leaves the fields alone. The
        // order is then built again, which matters when the new index is a primary one that took
        // the row number's place.
        m_table.info.indexes = fresh.info.indexes;
        m_table.indexNames = fresh.indexNames;
        m_table.nextIndexNumber = fresh.nextIndexNumber;
        m_table.texts = fresh.texts;
        buildOrder();
    }
}

void Table::addField(const FieldDef &field)
{
    checkClosed("add a field");
    withExclusiveTable([&field](Database &db, StoredTable &t) { schema::addField(db.connection(), t, field); });
}

void Table::copyTable(Database &dest, const QString &destName)
{
    Database &src = resolveDatabase();
    const StoredTable t = src.table(m_tableName);
    // A destination table that another session has open cannot be replaced.
    std::optional<StoredTable> old = dest.findTable(destName);
    // A destination that does not exist yet has no id to lock, so the copy then runs without a
    // lock.
    if (old)
        dest.acquireLock(old->id, tableLockKey, true, TableInUse,
                         QStringLiteral("Table %1 is in use by another user").arg(old->info.logicalName));
    try {
        schema::copyTable(src.connection(), t, dest.connection(), destName);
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

QString Table::description()
{
    if (auto t = resolveDatabase().findTable(m_tableName))
        return t->info.description;
    return m_def.description;
}

int Table::userVersion()
{
    if (auto t = resolveDatabase().findTable(m_tableName))
        return t->info.userVersion;
    return m_def.userVersion;
}

qint64 Table::lastAutoIncValue()
{
    Database &db = resolveDatabase();
    if (auto t = db.findTable(m_tableName))
        return catalog::lastAutoInc(db.connection(), t->id);
    return m_def.lastAutoInc;
}

void Table::setLastAutoIncValue(qint64 value)
{
    Database &db = resolveDatabase();
    // Without a stored table the value waits in m_def, from where createTable() passes it on.
    if (auto t = db.findTable(m_tableName))
        catalog::setLastAutoInc(db.connection(), t->id, value);
    else
        m_def.lastAutoInc = value;
}

}
