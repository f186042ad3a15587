#include "engine/sqlite/SqliteConnection.h"
#include "engine/EngineError.h"
#include "engine/sqlite/FileLocks.h"
#include "engine/sqlite/SqliteStatement.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

#if __has_include("engine/sql/SqliteFunctions.h")
#include "engine/sql/SqliteFunctions.h"
#define VANTORELL_HAVE_SQL_FUNCTIONS 1
#endif

namespace engine {

namespace sqlite {

namespace {
// How long a writer waits for another connection's transaction to end.
constexpr int busyTimeoutMs = 10000;

sqlite3 *openDatabase(const QString &path)
{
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
    if (!memory) {
        const QFileInfo info(folder);
        if (!info.isDir())
            raise(ConnectionFailed, QStringLiteral("The database folder %1 does not exist").arg(folder));
        const QDir dir(info.absoluteFilePath());
        path = dir.filePath(QLatin1String(databaseFileName));
        m_locks = std::make_unique<FileLocks>(dir.filePath(QLatin1String(lockFileName)));
    }
    m_handle = std::make_shared<Handle>(openDatabase(path), memory ? QStringLiteral("Memory") : folder);
    if (!memory) {
        m_handle->run(QStringLiteral("PRAGMA journal_mode=WAL"));
        // Every commit reaches the disk before it returns.
        m_handle->run(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    m_handle->run(QStringLiteral("PRAGMA foreign_keys=OFF"));
#ifdef VANTORELL_HAVE_SQL_FUNCTIONS
    registerSqliteFunctions(m_handle->db());
#endif
}

SqliteConnection::~SqliteConnection() = default;

qint64 SqliteConnection::exec(const QString &sql, const QVariantList &params)
{
    return m_handle->run(sql, params);
}

std::unique_ptr<RowSet> SqliteConnection::select(const QString &sql, const QVariantList &params)
{
    Statement *s = m_handle->acquire(sql, params);
    return std::make_unique<SqliteRowSet>(m_handle, s, sql);
}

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
    m_handle->run(QStringLiteral("COMMIT"));
}

void SqliteConnection::rollback()
{
    if (!inTransaction())
        return;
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
    return m_locks ? m_locks->tryLock(space, key, exclusive) : true;
}

void SqliteConnection::unlock(qint64 space, qint64 key)
{
    if (m_locks)
        m_locks->unlock(space, key);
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
