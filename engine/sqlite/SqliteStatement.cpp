/*
 * Runs SQL on a SQLite connection and hands back results, with compiled statements kept for reuse
 * by their text. A call acquires a statement, which finds or compiles it and binds the values. It
 * is then either stepped to its end by run, or given to a SqliteRowSet, which copies rows page by
 * page into its own buffers and gives the statement back through release. Row sets reading on the
 * main connection and those on a second, read-only connection are kept in separate lists, because
 * a write outside a transaction must first read the former to their end, while the latter have a
 * snapshot of their own. Commits pass through a log hook that may leave a version stamp to be
 * written once the statement is over.
 */
#include "engine/sqlite/SqliteStatement.h"
#include "engine/Currency.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Values.h"
#include "engine/sql/SqliteFunctions.h"
#include "engine/sqlite/FileLocks.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace engine::sqlite {

namespace {
// Reaching this count drops the idle statements together; those in use stay, so the cache can grow
// past it while many results are open.
constexpr int maxCachedStatements = 200;

// "yyyy-MM-dd" into a buffer, written out directly for the years of four
// digits.
void isoDateInto(QByteArray &text, QDate d)
{
    // The layout below has room for exactly ten characters, so other years are left to Qt.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
        text = d.toString(Qt::ISODate).toUtf8();
        return;
    }
    text.resize(10);
    int parts[3] = {0, 0, 0};
    d.getDate(&parts[0], &parts[1], &parts[2]);
    const int widths[3] = {4, 2, 2};
    char *out = text.data();
    for (int p = 0; p < 3; ++p) {
        if (p > 0)
            *out++ = '-';
        // Digits are written from the right, which pads with zeros: for 2024-03-07 the month 3 has
        // width 2 and gives '7'-style single digits at k = 1, here '3', then '0' at k = 0, so
        // "03".
        for (int k = widths[p] - 1, n = parts[p]; k >= 0; --k, n /= 10)
            out[k] = char('0' + n % 10);
        out += widths[p];
    }
}

// A value SQLite keeps as text (dates are bound by bindVariant itself).
QByteArray textOf(const QVariant &v)
{
    // Fixed-width fields with milliseconds make text order equal to time order. No zone or offset
    // is written for a QDateTime.
    switch (v.metaType().id()) {
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}
}

Handle::Handle(sqlite3 *db, const QString &name) : m_db(db), m_name(name) {}

// Closes in dependency order: reader connections, then compiled statements, then the connection,
// then the locks. A statement outside the cache belongs to a row set, whose shared pointer keeps
// this destructor from running.
Handle::~Handle()
{
    // Readers out are held by row sets, which keep this handle alive.
    m_idleReaders.clear();
    for (Statement *s : std::as_const(m_cache)) {
        sqlite3_finalize(s->stmt);
        delete s;
    }
    sqlite3_close_v2(m_db);
    // The locks outlast the connection, so the folder still counts as used while SQLite closes its
    // files.
    m_locks.reset();
}

void Handle::setLocks(std::unique_ptr<FileLocks> locks) { m_locks = std::move(locks); }

// Turns a SQLite result code into an engine error by raising it. The message comes from the
// connection's last call, so this must run before a reset or another statement replaces it.
void Handle::fail(int rc, const QString &sql) const
{
    // The low byte is the primary code and the higher bits tell the variant: SQLITE_BUSY_SNAPSHOT
    // is 517, and 517 & 0xff is 5, SQLITE_BUSY. The duplicate-key test needs the full code, since
    // a NOT NULL failure has the same low byte.
    const int base = rc & 0xff;
    const QString detail = QString::fromUtf8(sqlite3_errmsg(m_db));
    const QString where = sql.isEmpty() ? QString() : QStringLiteral("\n") + sql;
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        raise(KeyViolation, QStringLiteral("Duplicate key: %1").arg(detail));
    if (base == SQLITE_BUSY || base == SQLITE_LOCKED)
        raise(DatabaseBusy, QStringLiteral("The database %1 is locked by another user: %2").arg(m_name, detail));
    if (base == SQLITE_CANTOPEN || base == SQLITE_NOTADB || base == SQLITE_CORRUPT)
        raise(ConnectionFailed, QStringLiteral("Cannot use the database %1: %2").arg(m_name, detail));
    if (base == SQLITE_READONLY)
        raise(ReadOnlyTable, QStringLiteral("The database %1 is read-only: %2").arg(m_name, detail));
    if (base == SQLITE_ERROR)
        raise(InvalidSql, detail + where);
    raise(InvalidOperation, QStringLiteral("Database %1: %2").arg(m_name, detail) + where);
}

// Compiles one statement and records which value each of its parameters takes. The result is not
// yet in the cache nor marked in use; acquireWith does both. Failures after compiling finalize the
// statement before raising.
Statement *Handle::prepare(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, &tail);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    // SQLite reports success with no statement for text that is blank or holds nothing but a
    // comment.
    if (!stmt)
        raise(InvalidSql, QStringLiteral("Empty statement"));
    // SQLite compiles up to the first semicolon and points tail at the rest. Spaces and further
    // semicolons are let through; anything else, a trailing comment included, is refused rather
    // than silently dropped.
    if (tail && *tail) {
        for (const char *p = tail; *p; ++p) {
            if (!QChar::isSpace(uchar(*p)) && *p != ';') {
                sqlite3_finalize(stmt);
                raise(InvalidSql, QStringLiteral("Only one statement may be run at a time\n") + sql);
            }
        }
    }
    auto *s = new Statement;
    s->stmt = stmt;
    // Lets the trace callback, which is given the raw SQLite statement, find the values bound to
    // it.
    m_statements.insert(stmt, s);
    const int count = sqlite3_bind_parameter_count(stmt);
    s->paramNumbers.resize(count, 0);
    // SQLite numbers named parameters by first appearance, not by the digits in the name. In "a =
    // $2 AND b = $1 OR c = $2" the index 1 is $2 and index 2 is $1, so paramNumbers becomes {2,
    // 1}.
    for (int i = 1; i <= count; ++i) {
        const char *name = sqlite3_bind_parameter_name(stmt, i);
        bool ok = false;
        const int n = name && name[0] == '$' ? QByteArray(name + 1).toInt(&ok) : 0;
        // Refuses "?", ":name", "$x" and "$0" alike, since bind uses the number as a position
        // counted from 1.
        if (!ok || n < 1) {
            m_statements.remove(stmt);
            sqlite3_finalize(stmt);
            delete s;
            raise(InvalidSql, QStringLiteral("Placeholders must be $1, $2, ...\n") + sql);
        }
        s->paramNumbers[i - 1] = n;
    }
    return s;
}

namespace {

// The UTF-8 of a text into the buffer kept for its parameter: plain ASCII
// (nearly every text) is copied across into the buffer's own memory, used
// again for the next row; anything else goes through Qt's encoder.
void utf8Into(QByteArray &buffer, const QString &text)
{
    const qsizetype n = text.size();
    buffer.resize(n);
    char *out = buffer.data();
    const auto *in = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        // From 0x80 on a character takes more than one byte in UTF-8, so the one-for-one copy no
        // longer fits and the whole text is encoded again.
        if (in[i] >= 0x80) {
            buffer = text.toUtf8();
            return;
        }
        out[i] = char(in[i]);
    }
}

// Binds parameter i (from 0) of s; SQLite's result code.
int bindVariant(Statement *s, int i, const QVariant &v)
{
    sqlite3_stmt *st = s->stmt;
    const int type = v.metaType().id();
    // The common types are read in place, without Qt's conversions.
    if (type == QMetaType::Int)
        return sqlite3_bind_int64(st, i + 1, *static_cast<const int *>(v.constData()));
    if (type == QMetaType::LongLong)
        return sqlite3_bind_int64(st, i + 1, *static_cast<const qint64 *>(v.constData()));
    if (type == QMetaType::Double)
        return sqlite3_bind_double(st, i + 1, *static_cast<const double *>(v.constData()));
    if (type == QMetaType::Bool)
        return sqlite3_bind_int(st, i + 1, *static_cast<const bool *>(v.constData()) ? 1 : 0);
    // In Qt 6 a variant is null when it holds no value, not when the string inside it is null;
    // such a string goes on to the text case below.
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(st, i + 1);
    switch (type) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return sqlite3_bind_int64(st, i + 1, v.toLongLong());
    case QMetaType::Float:
        return sqlite3_bind_double(st, i + 1, v.toDouble());
    case QMetaType::QByteArray: {
        // The array lives until the return, hence SQLITE_TRANSIENT, which makes SQLite copy it.
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(st, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString:
    case QMetaType::QDate: {
        // Made UTF-8 into the parameter's own buffer, kept with the
        // statement, which SQLite stores without another copy.
        QByteArray &utf8 = s->texts[size_t(i)];
        if (type == QMetaType::QString)
            utf8Into(utf8, *static_cast<const QString *>(v.constData()));
        else
            isoDateInto(utf8, *static_cast<const QDate *>(v.constData()));
        // SQLITE_STATIC requires the bytes to stay put while bound. The buffer belongs to this
        // parameter alone and is next written when the statement is bound again, after release has
        // cleared the old binding.
        return sqlite3_bind_text64(st, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                                   SQLITE_UTF8);
    }
    default: {
        // A type registered at run time has no constant id to serve as a case label, so it is
        // compared here.
        if (v.metaType() == QMetaType::fromType<Currency>())   // stored as its count
            return sqlite3_bind_int64(st, i + 1, v.value<Currency>().count());
        const QByteArray t = textOf(v);
        // A null pointer would bind NULL instead of an empty text.
        return sqlite3_bind_text64(st, i + 1, t.constData() ? t.constData() : "", sqlite3_uint64(t.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Binds parameter i (from 0) without going through a QVariant where the kind allows it. An empty
// text gets a non-null pointer so that it does not become NULL; the kind None does become NULL.
int bindValue(Statement *s, int i, const RowValue &v)
{
    sqlite3_stmt *st = s->stmt;
    switch (v.kind) {
    case RowValue::Kind::Integer: return sqlite3_bind_int64(st, i + 1, v.integer);
    case RowValue::Kind::Real: return sqlite3_bind_double(st, i + 1, v.real);
    case RowValue::Kind::Text:
        // The giver holds the bytes until the statement has run.
        return sqlite3_bind_text64(st, i + 1, v.text.isEmpty() ? "" : v.text.data(), sqlite3_uint64(v.text.size()),
                                   SQLITE_STATIC, SQLITE_UTF8);
    case RowValue::Kind::Variant: return bindVariant(s, i, *v.variant);
    case RowValue::Kind::None: break;
    }
    return sqlite3_bind_null(st, i + 1);
}

// Overloads on the element type let one bind template serve both lists of values.
int bindOne(Statement *s, int i, const QVariant &v) { return bindVariant(s, i, v); }
int bindOne(Statement *s, int i, const RowValue &v) { return bindValue(s, i, v); }

QVariantList observedValues(const QVariantList &params) { return params; }
QVariantList observedValues(const RowValues &values) { return toVariants(values); }

}

// Fills the parameters of an acquired statement from the values given, raising on the first that
// SQLite refuses. Values beyond the highest placeholder are ignored.
template <typename Values>
void Handle::bind(Statement *s, const Values &params, const QString &sql)
{
    // The values are copied just for the observer, which reads them when the statement starts.
    // Otherwise those of an earlier, observed run are dropped from the cached statement.
    if (observed())
        s->params = observedValues(params);
    else if (!s->params.isEmpty())
        s->params.clear();
    const int count = int(s->paramNumbers.size());
    if (int(s->texts.size()) != count)
        s->texts.resize(size_t(count));
    const qsizetype given = qsizetype(params.size());
    for (int i = 0; i < count; ++i) {
        // With paramNumbers {2, 1} and the values (10, 20), index 1 takes params[1], 20, and index
        // 2 takes params[0], 10.
        const int n = s->paramNumbers[size_t(i)];
        // A placeholder with no value given binds NULL.
        const int rc = n <= given ? bindOne(s, i, params[n - 1]) : sqlite3_bind_null(s->stmt, i + 1);
        if (rc != SQLITE_OK)
            fail(rc, sql);
    }
}

// Gives a bound statement marked as in use, which the caller must hand to release. It comes from
// the last one used, from the cache, or is newly compiled.
template <typename Values>
Statement *Handle::acquireWith(const QString &sql, const Values &params)
{
    Statement *s = nullptr;
    // The statement of a run of rows comes again and again as the same text
    // (the same data, held here, so unchanged): found without hashing it.
    if (m_lastStatement && !m_lastStatement->inUse && sql.constData() == m_lastSql.constData()
        && sql.size() == m_lastSql.size()) {
        s = m_lastStatement;
    } else if (auto it = m_cache.constFind(sql); it != m_cache.cend() && !it.value()->inUse) {
        s = it.value();
        m_lastSql = sql;
        m_lastStatement = s;
    } else {
        // Also reached when the cached statement for this text is busy, as with two open results
        // of the same query. The second copy then stays out of the cache and is freed on release.
        s = prepare(sql);
        if (it == m_cache.cend()) {
            if (m_cache.size() >= maxCachedStatements) {
                // The statement remembered for the quick path may be among those deleted below.
                m_lastStatement = nullptr;
                for (auto e = m_cache.begin(); e != m_cache.end();) {
                    if (!e.value()->inUse) {
                        m_statements.remove(e.value()->stmt);
                        sqlite3_finalize(e.value()->stmt);
                        delete e.value();
                        e = m_cache.erase(e);
                    } else {
                        ++e;
                    }
                }
            }
            s->cached = true;
            m_cache.insert(sql, s);
        }
    }
    // Set before detachReaders, whose row sets may acquire statements themselves: they can then
    // neither reuse nor evict this one.
    s->inUse = true;
    try {
        bind(s, params, sql);
    } catch (...) {
        release(s);
        throw;
    }
    // SQLite leaves it undefined whether an open SELECT sees changes made on its own connection.
    // Row sets still reading here are therefore read to their end before the write's first step.
    // Inside a transaction they are left open.
    if (!sqlite3_stmt_readonly(s->stmt) && sqlite3_get_autocommit(m_db))
        detachReaders();
    return s;
}

Statement *Handle::acquire(const QString &sql, const QVariantList &params) { return acquireWith(sql, params); }
Statement *Handle::acquire(const QString &sql, const RowValues &values) { return acquireWith(sql, values); }

void Handle::removeReader(SqliteRowSet *r)
{
    std::erase(m_readers, r);
}

// Asked of SQLite rather than tracked, so it stays right when SQLite rolls a transaction back by
// itself after an error.
bool Handle::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

void Handle::detachReaders()
{
    const auto readers = m_readers;   // detach() removes each from the list
    for (SqliteRowSet *r : readers)
        r->detach();
}

void Handle::removeSnapshot(SqliteRowSet *r)
{
    std::erase(m_snapshots, r);
}

// Lends a second connection to the same file, so that a result keeps its snapshot while this
// connection writes. Null means the caller has to read on this connection. Each reader lent must
// come back through giveBack.
std::unique_ptr<Handle> Handle::takeReader()
{
    // Without locks, taken exclusively, or with maxReaders already lent, no further connection is
    // opened.
    if (!m_locks || m_locks->exclusive() || m_readersOut >= maxReaders)
        return nullptr;
    std::unique_ptr<Handle> reader;
    if (!m_idleReaders.empty()) {
        reader = std::move(m_idleReaders.back());
        m_idleReaders.pop_back();
    } else {
        sqlite3 *db = nullptr;
        // Opened for writing although it just reads, because a WAL reader also updates the shared
        // index of the log; query_only below refuses changes to the data. SQLITE_OPEN_NOMUTEX
        // means one thread at a time may use it.
        const int rc = sqlite3_open_v2(sqlite3_db_filename(m_db, "main"), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, busyTimeoutMs);
        }
        // Reads only; a smaller page cache than the connection's own.
        if (rc != SQLITE_OK
            || sqlite3_exec(db, "PRAGMA query_only=1; PRAGMA cache_size=-8192", nullptr, nullptr, nullptr) != SQLITE_OK) {
            qCWarning(lcEngine) << "No reader for a result of" << m_name << ":"
                                << (db ? sqlite3_errmsg(db) : "out of memory") << "; it is read whole";
            // A failed open can still leave a connection to be closed, and closing null does
            // nothing.
            sqlite3_close_v2(db);
            return nullptr;
        }
        // SQL functions belong to a connection; a query using them would fail on a reader that
        // lacks them.
        registerSqliteFunctions(db);
        reader = std::make_unique<Handle>(db, m_name);
        reader->m_main = this;
    }
    // setObserver reaches the idle readers, so one that was lent out at that time catches up when
    // it is next taken.
    watch(*reader);
    ++m_readersOut;
    return reader;
}

// Takes a reader back once its statement has been released. Beyond maxIdleReaders it is closed as
// the pointer goes out of scope.
void Handle::giveBack(std::unique_ptr<Handle> reader)
{
    --m_readersOut;
    if (reader && int(m_idleReaders.size()) < maxIdleReaders)
        m_idleReaders.push_back(std::move(reader));
}

void Handle::endSnapshots()
{
    const auto held = m_snapshots;   // detach() removes each from the list
    for (SqliteRowSet *r : held)
        r->detach();
    // Cleared after the detaching, which itself puts readers back into this list; the reverse
    // order would leave connections open to the file.
    m_idleReaders.clear();
}

void Handle::setObserver(StatementObserver observer)
{
    m_observer = std::move(observer);
    watch(*this);
    for (const auto &reader : m_idleReaders)
        watch(*reader);
}

// A reader has no observer of its own and follows that of the connection that lent it.
bool Handle::observed() const { return bool((m_main ? m_main : this)->m_observer); }

void Handle::watch(Handle &h)
{
    // The handle is passed as context because each connection has its own map of statements.
    // Without an observer the hook is removed, sparing the callback.
    if (m_observer)
        sqlite3_trace_v2(h.m_db, SQLITE_TRACE_STMT, &Handle::traced, &h);
    else
        sqlite3_trace_v2(h.m_db, 0, nullptr, nullptr);
}

int Handle::traced(unsigned, void *handle, void *statement, void *text)
{
    auto *h = static_cast<Handle *>(handle);
    const Handle *main = h->m_main ? h->m_main : h;
    const auto *sql = static_cast<const char *>(text);
    // Statements of triggers come as comments.
    if (!main->m_observer || !sql || (sql[0] == '-' && sql[1] == '-'))
        return 0;
    // Statements run directly through SQLite, such as the version stamp, are not in the map and
    // are reported without values.
    const Statement *s = h->m_statements.value(static_cast<sqlite3_stmt *>(statement));
    main->m_observer(QString::fromUtf8(sql), s ? s->params : QVariantList());
    return 0;
}

// Ends a statement's use. A cached one stays compiled for the next acquire; another is finalized
// and deleted, so the pointer must not be used afterwards.
void Handle::release(Statement *s)
{
    sqlite3_reset(s->stmt);
    // Text may be bound by pointer into memory the caller frees after the run, so no binding may
    // outlive it.
    sqlite3_clear_bindings(s->stmt);
    s->inUse = false;
    if (!s->cached) {
        m_statements.remove(s->stmt);
        sqlite3_finalize(s->stmt);
        delete s;
    }
}

qint64 Handle::run(const QString &sql, const QVariantList &params) { return runStatement(acquire(sql, params), sql); }
qint64 Handle::run(const QString &sql, const RowValues &values) { return runStatement(acquire(sql, values), sql); }

qint64 Handle::runStatement(Statement *s, const QString &sql)
{
    int rc;
    // Rows are discarded; stepping to the end is what completes a statement that returns some.
    while ((rc = sqlite3_step(s->stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // Keep the message of the failed step before the reset replaces it.
        try {
            fail(rc, sql);
        } catch (...) {
            release(s);
            throw;
        }
    }
    release(s);
    // SQLite counts rows of INSERT, UPDATE and DELETE; after another kind of statement this is
    // still the earlier count. It is read before the stamp runs statements of its own.
    const qint64 changes = sqlite3_changes64(m_db);
    stampIfDue();
    return changes;
}

namespace {
constexpr int logCheckpointFrames = 1000;   // SQLite's own automatic checkpoint

// Reads one integer outside the statement cache, so open row sets are not disturbed. Gives -1 when
// it cannot be read.
qint64 pragmaValue(sqlite3 *db, const char *pragma)
{
    sqlite3_stmt *st = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}
}

void Handle::markLogs(bool alone)
{
    if (alone && pragmaValue(m_db, "PRAGMA application_id") == 0) {
        // Setting the lowest bit keeps the identity from being 0, which stands for not yet set.
        const quint32 identity = QRandomGenerator::system()->generate() | 1;
        // SQLite keeps this as a signed 32-bit number, so 0x80000001 is written as -2147483647.
        run(QStringLiteral("PRAGMA application_id = %1").arg(qint32(identity)));
    }
    // SQLite's automatic checkpoint is itself such a hook and is replaced by this one, which is
    // why logWritten has to checkpoint.
    sqlite3_wal_hook(m_db, &Handle::logWritten, this);
}

// Called by SQLite after a commit, with the number of pages now in the log. After 980 frames a
// report of 12 means a new log and makes a stamp due; 15 after that does not. A negative
// m_logFrames, with no commit seen yet, also makes it due.
int Handle::logWritten(void *handle, sqlite3 *db, const char *name, int frames)
{
    auto *h = static_cast<Handle *>(handle);
    // A log shorter than after this connection's last commit was started
    // anew since (by this commit or another user's).
    if (frames < h->m_logFrames || h->m_logFrames < 0)
        h->m_stampDue = true;
    h->m_logFrames = frames;
    // A passive checkpoint copies what it can without waiting for readers or writers.
    if (frames >= logCheckpointFrames)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

// Raises user_version by one, say from 41 to 42, after a log was started anew. Inside a
// transaction it waits, since the stamp would become part of that transaction and be lost with a
// rollback.
void Handle::stampIfDue()
{
    if (!m_stampDue || m_stamping || !sqlite3_get_autocommit(m_db))
        return;
    m_stamping = true;
    // Cleared before the write, because the stamp's own commit runs logWritten, which may set it
    // again.
    m_stampDue = false;
    const qint64 stamp = pragmaValue(m_db, "PRAGMA user_version");
    const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(qint32(quint32(stamp + 1)));
    // Never waits for another writer: tried again after the next write.
    sqlite3_busy_timeout(m_db, 0);
    if (stamp < 0 || sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        m_stampDue = true;
    // Later statements rely on the usual wait for a busy database.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    m_stamping = false;
}

// Starts a query and decides where it reads: on a lent reader, page by page on the main
// connection, or at once into memory.
std::unique_ptr<SqliteRowSet> SqliteRowSet::open(const std::shared_ptr<Handle> &handle, const QString &sql,
                                                 const QVariantList &params, Reading reading, ResumeAfter after)
{
    // A keyed result holds no snapshot between pages and needs no reader. Within a transaction a
    // second connection would not see the uncommitted changes.
    const bool ownSnapshot = reading == Reading::OwnSnapshot && !after && !handle->inTransaction();
    std::unique_ptr<Handle> reader = ownSnapshot ? handle->takeReader() : nullptr;
    Statement *s = nullptr;
    try {
        s = (reader ? *reader : *handle).acquire(sql, params);
    } catch (...) {
        // Without this the reader would stay counted as lent and use up a place.
        if (reader)
            handle->giveBack(std::move(reader));
        throw;
    }
    // Noted now, as the pointer is moved into the row set next.
    const bool onReader = reader != nullptr;
    std::unique_ptr<SqliteRowSet> rows(
        new SqliteRowSet(handle, std::move(reader), s, sql, params, std::move(after)));
    // A folder database's result wanting a snapshot of its own, with no
    // reader to be had (all out): read whole now, holding nothing.
    if (ownSnapshot && !onReader && handle->locks() && !handle->locks()->exclusive())
        rows->fill(-1);
    return rows;
}

SqliteRowSet::SqliteRowSet(std::shared_ptr<Handle> handle, std::unique_ptr<Handle> reader, Statement *s,
                           QString sql, QVariantList params, ResumeAfter after)
    : m_handle(std::move(handle)), m_reader(std::move(reader)), m_source(m_reader ? m_reader.get() : m_handle.get()),
      m_stmt(s), m_sql(std::move(sql)), m_params(std::move(params)), m_after(std::move(after))
{
    m_columns = sqlite3_column_count(s->stmt);
    m_kept = m_columns;
    // Copied because the statement may be released while buffered rows are still being read.
    for (int i = 0; i < m_columns; ++i)
        m_names << QString::fromUtf8(sqlite3_column_name(s->stmt, i));
    m_writes = sqlite3_stmt_readonly(s->stmt) == 0;
    if (!s->described) {
        static const QRegularExpression limited(QStringLiteral("\\bLIMIT\\s+(\\d+)[\\s;]*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        // Matches a plain number at the very end: "LIMIT 50;" gives 50. "LIMIT $1" or "LIMIT 10
        // OFFSET 5" gives 0, which means no known limit. The text of a statement does not change,
        // so it is examined once.
        const QRegularExpressionMatch m = limited.match(m_sql);
        s->limit = m.hasMatch() ? std::max<qint64>(m.captured(1).toLongLong(), 0) : 0;
        s->described = true;
    }
    m_limit = s->limit;
    if (m_limit > 0)
        m_pageRows = std::min(m_limit, maxFirstPageRows);
    // The list decides what can interrupt the result: a write detaches those in the reader list,
    // while endSnapshots detaches the others.
    if (m_reader)
        m_handle->addSnapshot(this);
    else
        m_handle->addReader(this);
    m_registered = true;
}

SqliteRowSet::~SqliteRowSet() { finish(); }

void SqliteRowSet::letGo()
{
    if (m_stmt) {
        m_source->release(m_stmt);
        m_stmt = nullptr;
    }
}

// Gives up the statement, the place in the list and the reader, keeping the buffered rows
// readable. May be called again without effect.
void SqliteRowSet::finish()
{
    // Asked first, since letGo clears m_stmt.
    const bool wrote = m_stmt && m_writes;
    letGo();
    if (m_registered) {
        // m_reader tells which list holds this row set, so it must be looked at before the reader
        // is given back.
        m_reader ? m_handle->removeSnapshot(this) : m_handle->removeReader(this);
        m_registered = false;
    }
    if (m_reader) {
        m_source = m_handle.get();
        m_handle->giveBack(std::move(m_reader));
    }
    m_ended = true;
    if (wrote)
        m_handle->stampIfDue();
}

// Appends up to the given number of rows to the buffer, or all that remain when negative. Calls
// finish at the end or on an error, which leaves the rows read so far in place.
void SqliteRowSet::fill(qint64 rows)
{
    if (m_ended)
        return;
    // A statement that both writes and returns rows is completed at once, so its change does not
    // hang on how far the caller reads.
    if (m_writes)
        rows = -1;
    try {
        if (!m_stmt) {
            // The next keyed page: the rows after the last one given.
            const StatementText next = m_after(m_lastRow);
            m_stmt = m_source->acquire(next.sql, next.params);
        }
        int rc = SQLITE_ROW;
        qint64 read = 0;
        if (rows > 0)
            m_buffer.reserve(m_buffer.size() + size_t(rows * m_kept));
        while (rows < 0 || read < rows) {
            rc = sqlite3_step(m_stmt->stmt);
            if (rc != SQLITE_ROW)
                break;
            for (int i = 0; i < m_kept; ++i)
                take(i, m_buffer.emplace_back());
            ++m_bufferRows;
            ++read;
        }
        // Counted over all pages, as the limit below applies to the result and not to one page.
        m_stepped += read;
        if (m_after && rc == SQLITE_ROW && read > 0) {
            // Every column of the last row (the keys to read on after it),
            // while the statement stands on it.
            m_lastRow.clear();
            for (int i = 0; i < m_columns; ++i) {
                Cell c;
                take(i, c);
                m_lastRow.push_back(valueOf(c));
            }
        }
        // As many rows as the LIMIT allows: the statement would give no more,
        // and running it again only to learn that costs a second search.
        if (rc == SQLITE_ROW && m_limit > 0 && m_stepped >= m_limit) {
            // With LIMIT 1 the first row brings m_stepped to 1 and the statement is released right
            // away, before the caller asks for a second row.
            finish();
            return;
        }
        if (rc == SQLITE_ROW) {
            // A keyed page read whole: between pages no snapshot is held,
            // except inside a transaction, whose snapshot it is anyway. Any
            // other result keeps stepping its one statement.
            if (m_after && !m_source->inTransaction())
                letGo();
            return;
        }
        // Raised on the handle that ran the statement, which has the message, and before finish
        // resets it.
        if (rc != SQLITE_DONE)
            m_source->fail(rc, m_sql);
        finish();
    } catch (...) {
        finish();
        throw;
    }
}

// Reads the rest into memory so that the connection is free. The current row keeps its position,
// and the caller goes on with next unaware of it.
void SqliteRowSet::detach()
{
    try {
        fill(-1);
    } catch (...) {
        // Reported where the reader reaches the failed row.
        m_error = std::current_exception();
    }
    finish();
}

// Moves to the next row, loading a page when the buffer is used up. Loading discards the earlier
// page, so views into its text end there.
bool SqliteRowSet::next()
{
    if (m_done)
        return false;
    if (m_row + 1 >= m_bufferRows && !m_ended) {
        m_buffer.clear();
        m_bytes.clear();
        m_bufferRows = 0;
        m_row = -1;
        // A first page of 50 rows is followed by 400 and then 3200, as far as maxPageRows allows.
        fill(m_pageRows);
        // Pages grow eightfold up to the size of a server page, so that
        // walking a long result runs its statement a few times (a sorted
        // result is sorted again each time) while what is buffered at once
        // stays bounded whatever the length of the result.
        m_pageRows = std::min<qint64>(m_pageRows * 8, maxPageRows);
    }
    if (m_row + 1 < m_bufferRows) {
        ++m_row;
        return true;
    }
    // Memory is freed at the end rather than with the object. An error kept by detach is thrown
    // once, after the rows read before it; later calls give false.
    m_done = true;
    m_buffer = {};
    m_bytes = {};
    m_bufferRows = 0;
    m_row = -1;
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    return false;
}

int SqliteRowSet::columnCount() const { return m_columns; }

QString SqliteRowSet::columnName(int column) const { return m_names.value(column); }

// Limits what is copied per row to the first count columns. It has no effect once rows were read,
// since cell finds values by a fixed number of cells per row. The keys for the next page are still
// taken from every column.
void SqliteRowSet::readFirstColumns(int count)
{
    // The rows already buffered keep every column.
    if (m_stepped == 0 && m_bufferRows == 0)
        m_kept = std::clamp(count, 0, m_columns);
}

void SqliteRowSet::take(int column, Cell &c)
{
    // One look-up of the column; its value is read on this thread only.
    sqlite3_value *v = sqlite3_column_value(m_stmt->stmt, column);
    // Asked before the value is read, as reading it in another form may change what SQLite
    // reports.
    c.type = sqlite3_value_type(v);
    c.bytes = 0;
    switch (c.type) {
    case SQLITE_INTEGER:
        c.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        c.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const char *data = c.type == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_value_text(v))
                                                 : static_cast<const char *>(sqlite3_value_blob(v));
        // Asked after the text, so that it is the length of the UTF-8 form just obtained.
        c.bytes = sqlite3_value_bytes(v);
        // An offset rather than a pointer, because m_bytes may move as it grows.
        c.at = qint64(m_bytes.size());
        if (c.bytes > 0)
            m_bytes.insert(m_bytes.end(), data, data + c.bytes);
        break;
    }
    default:
        c.integer = 0;
        break;
    }
}

// Null before the first row, after the end and for columns not kept. With 3 columns kept, row 2
// and column 1 are at 2 * 3 + 1 = 7.
const SqliteRowSet::Cell *SqliteRowSet::cell(int column) const
{
    if (m_row < 0 || column < 0 || column >= m_kept)
        return nullptr;
    return &m_buffer[size_t(m_row * m_kept + column)];
}

QString SqliteRowSet::cellText(const Cell &c) const
{
    // An empty text is empty, not null, as SQLite gives it.
    return c.bytes > 0 ? QString::fromUtf8(m_bytes.data() + c.at, c.bytes) : QString::fromUtf8("", 0);
}

QVariant SqliteRowSet::valueOf(const Cell &c) const
{
    switch (c.type) {
    case SQLITE_INTEGER:
        return QVariant(c.integer);
    case SQLITE_FLOAT:
        return QVariant(c.real);
    case SQLITE_TEXT:
        return QVariant(cellText(c));
    case SQLITE_BLOB:
        // SQLite gives no bytes at all for an empty blob: a null QByteArray.
        return QVariant(QByteArray(c.bytes > 0 ? m_bytes.data() + c.at : nullptr, c.bytes));
    default:
        return QVariant();
    }
}

QVariant SqliteRowSet::value(int column) const
{
    const Cell *c = cell(column);
    return c ? valueOf(*c) : QVariant();
}

// Gives the value without building a QVariant. A text is a view into the page buffer and holds
// until next loads another page or ends the result.
bool SqliteRowSet::rowValue(int column, RowValue &out) const
{
    const Cell *c = cell(column);
    if (!c) {
        out = RowValue();
        return true;
    }
    switch (c->type) {
    case SQLITE_INTEGER:
        out = RowValue::ofInteger(c->integer);
        return true;
    case SQLITE_FLOAT:
        out = RowValue::ofReal(c->real);
        return true;
    case SQLITE_TEXT:
        out = RowValue::ofText(QByteArrayView(m_bytes.data() + c->at, c->bytes));
        return true;
    case SQLITE_NULL:
        out = RowValue();
        return true;
    default:
        // A blob is not given this way: false tells the caller so, and out is left as it was.
        return false;
    }
}

QVariant SqliteRowSet::fieldValue(int column, FieldType type) const
{
    const Cell *c = cell(column);
    if (!c)
        return QVariant();
    // The conversion follows how the value was stored, not the type of the field, since SQLite
    // lets a column hold values of differing kinds. NULL and blobs go through a variant.
    switch (c->type) {
    case SQLITE_INTEGER:
        return fromStoredInteger(c->integer, type);
    case SQLITE_FLOAT:
        return fromStoredReal(c->real, type);
    case SQLITE_TEXT:
        return fromStoredText(cellText(*c), type);
    default:
        return fromStoredValue(valueOf(*c), type);
    }
}

}
