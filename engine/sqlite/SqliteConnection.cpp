#include "engine/sqlite/SqliteConnection.h"
#include "engine/EngineError.h"
#include "engine/sql/SqliteFunctions.h"
#include "engine/sqlite/FileLocks.h"
#include "engine/sqlite/SqliteStatement.h"
#include "engine/sqlite/WalCheck.h"
#include "platform/HeldFiles.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <sqlite3.h>

namespace engine {

namespace sqlite {

namespace {
constexpr int busyTimeoutMs = Handle::busyTimeoutMs;
// How long opening waits for a user who holds the database exclusively (the
// first user in holds it while reading the log).
constexpr int exclusiveWaitMs = 2000;

sqlite3 *openDatabase(const QString &path)
{
    // The library's count of its memory takes a process-wide lock on every
    // allocation; nothing here reads it. Set before the library starts (a
    // library started already keeps counting).
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(uncounted);
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        raise(ConnectionFailed, QStringLiteral("Cannot open the database %1: %2").arg(path, detail));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return db;
}
}

SqliteConnection::SqliteConnection(const QString &folder)
{
    const bool memory = folder.isEmpty();
    QString path = QStringLiteral(":memory:");
    std::unique_ptr<FileLocks> locks;
    bool alone = false;
    if (!memory) {
        const QFileInfo info(folder);
        if (!info.isDir())
            raise(ConnectionFailed, QStringLiteral("The database folder %1 does not exist").arg(folder));
        const QDir dir(info.absoluteFilePath());
        // What a killed restore or table save left here (work files that no
        // live process holds) goes as the folder is opened.
        HeldFiles::removeLeftovers(dir.path(), {QLatin1String(restoreCopyPattern), QLatin1String(saveFolderPattern)});
        path = dir.filePath(QLatin1String(databaseFileName));
        locks = std::make_unique<FileLocks>(path, exclusiveWaitMs);
        // The first user in has the folder to itself until the log is read.
        alone = locks->takeExclusive();
        if (alone)
            setAsideForeignLog(path);
    }
    m_handle = std::make_shared<Handle>(openDatabase(path), memory ? QStringLiteral("Memory") : folder);
    m_handle->setLocks(std::move(locks));
    if (!memory) {
        m_handle->run(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Every commit reaches the disk before it returns.
        m_handle->run(QStringLiteral("PRAGMA synchronous=FULL"));
        m_handle->markLogs(alone);
        if (alone)
            m_handle->locks()->releaseExclusive();
    }
    m_handle->run(QStringLiteral("PRAGMA foreign_keys=OFF"));
    // Pages freed in memory hold nothing anyone could read afterwards:
    // zeroing each one (a secure delete, as the library may be built to do)
    // would keep a copy of every page of a dropped table in the rollback
    // journal, doubling the memory a large table takes while it is dropped.
    if (memory)
        m_handle->run(QStringLiteral("PRAGMA secure_delete=FAST"));
    // The pages a company's windows and postings come back to stay in memory
    // (up to 32 MB, taken only as pages are read).
    m_handle->run(QStringLiteral("PRAGMA cache_size=-32768"));
    registerSqliteFunctions(m_handle->db());
}

SqliteConnection::~SqliteConnection() = default;

qint64 SqliteConnection::exec(const QString &sql, const QVariantList &params)
{
    return m_handle->run(sql, params);
}

qint64 SqliteConnection::execValues(const QString &sql, const RowValues &values)
{
    return m_handle->run(sql, values);
}

std::unique_ptr<RowSet> SqliteConnection::select(const QString &sql, const QVariantList &params)
{
    return SqliteRowSet::open(m_handle, sql, params, SqliteRowSet::Reading::Straight);
}

std::unique_ptr<RowSet> SqliteConnection::selectInPages(const QString &sql, const QVariantList &params,
                                                        const ResumeAfter &after)
{
    return SqliteRowSet::open(m_handle, sql, params, SqliteRowSet::Reading::OwnSnapshot, after);
}

void SqliteConnection::setStatementObserver(StatementObserver observer) { m_handle->setObserver(std::move(observer)); }

qint64 SqliteConnection::lastInsertId(const QString &, const QString &)
{
    return sqlite3_last_insert_rowid(m_handle->db());
}

void SqliteConnection::begin()
{
    if (inTransaction())
        raise(InvalidOperation, QStringLiteral("A transaction is already active"));
    // Takes the write lock now, so that a transaction never fails half-way
    // because another connection wrote first; reads still open would hold
    // an older snapshot and make it fail at once.
    m_handle->detachReaders();
    m_handle->run(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteConnection::commit()
{
    if (!inTransaction())
        raise(InvalidOperation, QStringLiteral("No transaction is active"));
    // A read left stepping would keep the transaction's snapshot after it ends.
    m_handle->detachReaders();
    m_handle->run(QStringLiteral("COMMIT"));
}

void SqliteConnection::rollback()
{
    if (!inTransaction())
        return;
    m_handle->detachReaders();
    m_handle->run(QStringLiteral("ROLLBACK"));
}

bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(m_handle->db()) == 0; }

QStringList SqliteConnection::tableNames()
{
    QStringList names;
    auto rows = select(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' "
                                      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (rows->next())
        names << rows->value(0).toString();
    return names;
}

// The declared types carry SQLite's type affinity (TEXT, INTEGER, REAL,
// NUMERIC for the ISO date texts and 0/1 Booleans) and name the engine's type,
// so that a look at the schema shows what each column holds.
QString SqliteConnection::columnType(FieldType type, int size) const
{
    switch (type) {
    case FieldType::String:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case FieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("AUTOINC INTEGER");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Float:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("CURRENCY INTEGER");   // ten-thousandths
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Memo:
        return QStringLiteral("MEMO TEXT");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

bool SqliteConnection::tryLock(qint64 space, qint64 key, bool exclusive)
{
    FileLocks *locks = m_handle->locks();
    return locks ? locks->tryLock(space, key, exclusive) : true;
}

void SqliteConnection::unlock(qint64 space, qint64 key)
{
    if (FileLocks *locks = m_handle->locks())
        locks->unlock(space, key);
}

bool SqliteConnection::isFolder() const { return m_handle->locks() != nullptr; }

FileLocks *SqliteConnection::folderLocks(const char *what) const
{
    FileLocks *locks = m_handle->locks();
    if (!locks)
        raise(InvalidOperation, QStringLiteral("Only a folder database can be %1").arg(QLatin1String(what)));
    return locks;
}

namespace {
// Copies the whole of one database into another in one step, so that the
// copy is one snapshot of the source.
void copyDatabase(sqlite3 *dest, sqlite3 *src, const QString &what)
{
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", src, "main");
    if (!b)
        raise(InvalidOperation, QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(dest))));
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE)
        return;
    const QString detail = QString::fromUtf8(sqlite3_errstr(rc));
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        raise(DatabaseBusy, QStringLiteral("%1: %2").arg(what, detail));
    raise(InvalidOperation, QStringLiteral("%1: %2").arg(what, detail));
}

struct PlainDatabase {
    sqlite3 *db = nullptr;
    ~PlainDatabase() { sqlite3_close_v2(db); }
};
}

void SqliteConnection::backupTo(const QString &file)
{
    folderLocks("backed up");
    if (inTransaction())
        raise(InvalidOperation, QStringLiteral("A database cannot be backed up inside a transaction"));
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    try {
        {
            PlainDatabase dest;
            const int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &dest.db,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc != SQLITE_OK)
                raise(ConnectionFailed, QStringLiteral("Cannot write the backup %1: %2")
                                            .arg(part, QString::fromUtf8(sqlite3_errstr(rc))));
            sqlite3_busy_timeout(dest.db, busyTimeoutMs);
            copyDatabase(dest.db, m_handle->db(), QStringLiteral("Backing up %1").arg(m_handle->name()));
            // One self-contained file: no log beside it.
            char *error = nullptr;
            if (sqlite3_exec(dest.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &error) != SQLITE_OK) {
                const QString detail = QString::fromUtf8(error ? error : "");
                sqlite3_free(error);
                raise(InvalidOperation, QStringLiteral("Cannot finish the backup %1: %2").arg(part, detail));
            }
        }
        // Synced and renamed over any older backup in one step: a failure
        // or a kill leaves the older one whole.
        if (const int error = HeldFiles::replaceFile(part, file))
            raise(InvalidOperation, QStringLiteral("Cannot put the backup in place as %1: %2")
                                        .arg(file, QString::fromLocal8Bit(std::strerror(error))));
    } catch (...) {
        QFile::remove(part);
        throw;
    }
}

void SqliteConnection::takeExclusive()
{
    FileLocks *locks = folderLocks("taken exclusively");
    if (locks->exclusive())
        return;
    if (inTransaction())
        raise(InvalidOperation, QStringLiteral("A database cannot be taken exclusively inside a transaction"));
    if (!locks->takeExclusive())
        raise(TableInUse, QStringLiteral("The database %1 is in use by another user").arg(m_handle->name()));
    try {
        m_handle->detachReaders();
        m_handle->endSnapshots();
        // Folds the log into the database and removes it and its index.
        auto rows = select(QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (!rows->next() || rows->value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            raise(TableInUse, QStringLiteral("The database %1 is in use by another user").arg(m_handle->name()));
    } catch (...) {
        locks->releaseExclusive();
        throw;
    }
}

void SqliteConnection::releaseExclusive()
{
    FileLocks *locks = m_handle->locks();
    if (!locks || !locks->exclusive())
        return;
    m_handle->run(QStringLiteral("PRAGMA journal_mode=WAL"));
    locks->releaseExclusive();
}

bool SqliteConnection::isExclusive() const
{
    FileLocks *locks = m_handle->locks();
    return locks && locks->exclusive();
}

void SqliteConnection::restoreFrom(const QString &file)
{
    FileLocks *locks = folderLocks("restored");
    if (!locks->exclusive())
        raise(InvalidOperation, QStringLiteral("The database %1 must be taken exclusively to be restored").arg(m_handle->name()));
    if (inTransaction())
        raise(InvalidOperation, QStringLiteral("A database cannot be restored inside a transaction"));
    if (!QFileInfo(file).isFile())
        raise(ConnectionFailed, QStringLiteral("The backup %1 does not exist").arg(file));
    PlainDatabase src;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &src.db, SQLITE_OPEN_READONLY, nullptr);
    const auto notABackup = [&](const QString &detail) {
        raise(ConnectionFailed, QStringLiteral("The file %1 is not a backup of a database: %2").arg(file, detail));
    };
    if (rc != SQLITE_OK)
        notABackup(QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_stmt *check = nullptr;
    rc = sqlite3_prepare_v2(src.db, "SELECT count(*) FROM sqlite_schema WHERE name = 'vantorell$catalog'", -1, &check, nullptr);
    const bool ok = rc == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW && sqlite3_column_int(check, 0) == 1;
    const QString detail = QString::fromUtf8(sqlite3_errmsg(src.db));
    sqlite3_finalize(check);
    if (!ok)
        notABackup(rc == SQLITE_OK ? QStringLiteral("it holds no catalog") : detail);
    m_handle->detachReaders();
    m_handle->endSnapshots();
    copyDatabase(m_handle->db(), src.db, QStringLiteral("Restoring %1").arg(m_handle->name()));
}

}

std::unique_ptr<Connection> openSqliteFolder(const QString &folder)
{
    if (folder.isEmpty())
        raise(ConnectionFailed, QStringLiteral("No database folder given"));
    return std::make_unique<sqlite::SqliteConnection>(folder);
}

Connection &memoryConnection()
{
    // Lives for the whole run; never destroyed, so that nothing torn down at
    // exit can find it gone.
    static auto *memory = new sqlite::SqliteConnection(QString());
    return *memory;
}

}
