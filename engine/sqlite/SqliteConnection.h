#pragma once
#include "engine/Connection.h"

#include <functional>
#include <memory>

namespace engine::sqlite {

class Handle;
class FileLocks;

// A folder database (one SQLite file in WAL mode inside the folder) or the
// process-wide in-memory database. Locks of a folder database are byte-range
// locks on a lock file beside the database file; the memory database, which
// no other process can reach, grants every lock.
//
// For backup and restore a folder database can be copied consistently while
// others write, taken exclusively (every other user out) and given the
// content of a copy.
class SqliteConnection : public Connection
{
public:
    static constexpr const char *databaseFileName = "vantorell.db";
    // Work files made beside a folder's files, held while in use (see
    // HeldFiles): the copy of a file being restored (".<name>.restore-" and
    // six characters) and the folder a table is saved in before its file is
    // put in place. Those that nobody holds go when the folder is opened.
    static constexpr const char *restoreCopyPattern = ".*.restore-??????";
    static constexpr const char *saveFolderPattern = ".vantorell-save-??????";

    // folder: an existing folder; empty for the in-memory database.
    explicit SqliteConnection(const QString &folder);
    ~SqliteConnection() override;

    BackendKind kind() const override { return BackendKind::Sqlite; }
    qint64 exec(const QString &sql, const QVariantList &params = {}) override;
    std::unique_ptr<RowSet> select(const QString &sql, const QVariantList &params = {}) override;
    qint64 execValues(const QString &sql, const RowValues &values) override;
    std::unique_ptr<RowSet> selectInPages(const QString &sql, const QVariantList &params = {},
                                          const ResumeAfter &after = {}) override;
    qint64 lastInsertId(const QString &table, const QString &column) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    QStringList tableNames() override;
    QString columnType(FieldType type, int size) const override;
    bool tryLock(qint64 space, qint64 key, bool exclusive) override;
    void unlock(qint64 space, qint64 key) override;

    // Sees every statement run or selected through this connection (tests
    // look at what the engine asks of the database).
    using StatementObserver = std::function<void(const QString &sql, const QVariantList &params)>;
    void setStatementObserver(StatementObserver observer);

    bool isFolder() const;
    // A consistent copy of the database (one snapshot) into a single file,
    // written beside it first and put in place when complete.
    void backupTo(const QString &file);
    // Raises TableInUse when another user has the database open. Folds the
    // log into the database and removes the log and its index.
    void takeExclusive();
    void releaseExclusive();
    bool isExclusive() const;
    // Needs the database taken exclusively.
    void restoreFrom(const QString &file);

private:
    FileLocks *folderLocks(const char *what) const;

    std::shared_ptr<Handle> m_handle;
};

}
