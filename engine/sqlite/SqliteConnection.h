#pragma once
#include "engine/Connection.h"

#include <memory>

namespace engine::sqlite {

class Handle;
class FileLocks;

// A folder database (one SQLite file in WAL mode inside the folder) or the
// process-wide in-memory database. Locks of a folder database are byte-range
// locks on a lock file beside the database file; the memory database, which
// no other process can reach, grants every lock.
class SqliteConnection : public Connection
{
public:
    static constexpr const char *databaseFileName = "vantorell.db";
    static constexpr const char *lockFileName = "vantorell.lck";

    // folder: an existing folder; empty for the in-memory database.
    explicit SqliteConnection(const QString &folder);
    ~SqliteConnection() override;

    BackendKind kind() const override { return BackendKind::Sqlite; }
    qint64 exec(const QString &sql, const QVariantList &params = {}) override;
    std::unique_ptr<RowSet> select(const QString &sql, const QVariantList &params = {}) override;
    qint64 lastInsertId(const QString &table, const QString &column) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    QStringList tableNames() override;
    QString columnType(FieldType type, int size) const override;
    bool tryLock(qint64 space, qint64 key, bool exclusive) override;
    void unlock(qint64 space, qint64 key) override;

private:
    std::shared_ptr<Handle> m_handle;
    std::unique_ptr<FileLocks> m_locks;
};

}
