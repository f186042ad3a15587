#include "engine/postgres/PgConnection.h"
#include "engine/Logging.h"
#include "engine/Catalog.h"
#include "engine/EngineError.h"
#include "engine/postgres/PgErrors.h"
#include "engine/postgres/PgPagedRows.h"
#include "engine/postgres/PgRowSet.h"
#include "engine/postgres/PgValues.h"

#include <QCryptographicHash>

#include <poll.h>

namespace engine {

using pg::PgParams;

namespace {

// At most this many statements are kept prepared per session.
constexpr int maxPrepared = 256;
constexpr int maxSeenOnce = 2048;

// Whether a statement creates a relation (a table, sequence or view) that is
// to be handed to the group role; indexes go with their tables.
bool createsRelation(const QByteArray &sql)
{
    const QByteArray words = sql.trimmed().left(40).toUpper().simplified();
    return words.startsWith("CREATE ") && !words.startsWith("CREATE INDEX") && !words.startsWith("CREATE UNIQUE INDEX")
           && !words.startsWith("CREATE ROLE") && !words.startsWith("CREATE USER") && !words.startsWith("CREATE SCHEMA")
           && !words.startsWith("CREATE DATABASE");
}

// A statement whose prepared form can be kept across schema changes: it
// returns no rows, or only the hidden row number, so a changed table never
// changes its result's shape.
bool isPlainChange(const QByteArray &sql)
{
    int i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\t' || sql[i] == '\r'))
        ++i;
    const QByteArray head = sql.mid(i, 6).toUpper();
    if (head != "INSERT" && head != "UPDATE" && head != "DELETE")
        return false;
    const QByteArray lower = sql.toLower();
    const qsizetype returning = lower.indexOf("returning");
    return returning < 0
           || (lower.indexOf("returning", returning + 1) < 0 && lower.endsWith(" returning \"recordid\""));
}

// A statement that changes tables (their columns, or which tables exist).
bool changesSchema(const QByteArray &sql)
{
    const QByteArray head = sql.trimmed().left(6).toUpper();
    return head == "CREATE" || head.startsWith("ALTER") || head.startsWith("DROP");
}

// Whether a failure of a prepared statement may come from the statement
// itself being out of date rather than from the data: another session changed
// a table so that the parameter types the server inferred when preparing, or
// the shape of the result, no longer hold; or the statement is gone.
bool mayBeStale(const PGresult *r, const PgParams &params)
{
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (!state)
        return false;
    const QByteArray s(state);
    return params.hasUntyped() || s == "0A000" || s == "26000";
}

// The prepared-statement cache's key: the text and the parameter types.
QByteArray statementKey(const QByteArray &sql, const PgParams &params)
{
    return params.typeSignature() + '\n' + sql;
}

quint64 splitmix(quint64 z)
{
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The 64-bit advisory lock key of (schema, space, key). Advisory locks are
// shared by the whole PostgreSQL database, and so by every server database
// on it: the schema keeps the locks of two companies apart.
qint64 lockKey(quint64 schemaSalt, qint64 space, qint64 key)
{
    return qint64(splitmix(splitmix(splitmix(schemaSalt) ^ quint64(space)) ^ quint64(key)));
}

quint64 saltOf(const QString &schema)
{
    const QByteArray d = QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Sha1);
    quint64 salt = 0;
    for (int i = 0; i < 8; ++i)
        salt = salt << 8 | uchar(d[i]);
    return salt;
}

}

std::unique_ptr<PgConnection> PgConnection::open(const RemoteSettings &server, const QString &pgDatabase)
{
    // The host name is used when given, else the numeric address; both
    // empty leaves the choice to libpq (PGHOST, then the local socket).
    QList<QByteArray> keys, values;
    auto set = [&](const char *key, const QByteArray &value) {
        keys << QByteArray(key);
        values << value;
    };
    if (!server.host.trimmed().isEmpty())
        set("host", server.host.trimmed().toUtf8());
    else if (!server.address.trimmed().isEmpty())
        set("hostaddr", server.address.trimmed().toUtf8());
    if (server.port > 0)
        set("port", QByteArray::number(server.port));
    set("dbname", pgDatabase.toUtf8());
    if (!server.user.isEmpty())
        set("user", server.user.toUtf8());
    if (!server.password.isEmpty())
        set("password", server.password.toUtf8());
    set("sslmode", server.encryption ? "require" : "prefer");
    set("connect_timeout", "15");
    set("client_encoding", "UTF8");
    set("application_name", "Vantorell");
    std::vector<const char *> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // expand_dbname = 0: a database name is never read as connection options.
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const QString why = pg::connectionMessage(conn);
        PQfinish(conn);
        raise(ConnectionFailed, QStringLiteral("Cannot connect to the database server (%1): %2").arg(pgDatabase, why));
    }
    std::unique_ptr<PgConnection> c(new PgConnection(conn));
    c->m_pages = std::make_shared<pg::ResultPages>(server, pgDatabase);
    c->setUp();
    return c;
}

void PgConnection::setUp()
{
    // Output formats the value conversion relies on; a statement waits at
    // most 10 s for rows or tables another transaction holds (as long as an
    // embedded database waits for another writer).
    command("SET DateStyle = ISO, YMD; SET IntervalStyle = postgres; SET bytea_output = hex; "
            "SET lock_timeout = '10s'");
}

bool PgConnection::isLost() const
{
    if (PQstatus(m_conn) == CONNECTION_BAD || m_serverEnded)
        return true;
    if (PQtransactionStatus(m_conn) == PQTRANS_ACTIVE)
        return false;   // a command is under way: its answer is what waits
    // Between commands the server sends nothing unasked, unless it ends the
    // session (a restart, a terminated backend): then its farewell and the end
    // of the line wait on the socket. Reading them here tells the caller the
    // session is gone before any work is sent to it.
    for (int i = 0; i < 4 && PQstatus(m_conn) == CONNECTION_OK && !m_serverEnded && inputWaiting(); ++i) {
        m_transactionOpen = inTransaction();   // as it stood when the line went
        if (PQconsumeInput(m_conn) == 0)
            break;
    }
    return PQstatus(m_conn) == CONNECTION_BAD || m_serverEnded;
}

bool PgConnection::reconnect()
{
    const bool transactionLost = m_transactionOpen;
    if (m_pages)
        m_pages->sessionGone();
    // Whatever the old session held or prepared went with it.
    m_prepared.clear();
    m_seenOnce.clear();
    m_sequences.clear();
    m_locks.clear();
    m_transactionOpen = false;
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        raise(ConnectionFailed,
              QStringLiteral("Cannot connect to the database server again: %1").arg(pg::connectionMessage(m_conn)));
    m_serverEnded = false;
    m_groupMember.reset();
    PQsetNoticeReceiver(m_conn, noticeReceived, this);
    setUp();
    if (!m_schema.isEmpty())
        run(QStringLiteral("SELECT pg_catalog.set_config('search_path', $1, false)"), {quoteIdentifier(m_schema)}, false);
    return transactionLost;
}

PgConnection::PgConnection(PGconn *conn) : m_conn(conn), m_lockSalt(saltOf(QString()))
{
    PQsetNoticeReceiver(m_conn, noticeReceived, this);
}

void PgConnection::noticeReceived(void *connection, const PGresult *notice)
{
    // Notices are not shown; a FATAL one that came while the session was idle
    // is the server ending it (a restart, a terminated backend).
    const char *severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
        static_cast<PgConnection *>(connection)->m_serverEnded = true;
}

bool PgConnection::inputWaiting() const
{
    const int socket = PQsocket(m_conn);
    if (socket < 0)
        return false;
    pollfd line{socket, POLLIN, 0};
    return ::poll(&line, 1, 0) > 0 && (line.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

PgConnection::~PgConnection()
{
    if (m_pages)
        m_pages->sessionGone();
    PQfinish(m_conn);   // ends the session: its advisory locks go with it
}

PgConnection::Result PgConnection::command(const char *sql)
{
    noteTransaction();
    Result r(PQexec(m_conn, sql));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        pg::raiseStatementError(m_conn, r.get());
    return r;
}

QByteArray PgConnection::preparedName(const QByteArray &sql, const PgParams &params)
{
    const QByteArray key = statementKey(sql, params);
    if (auto it = m_prepared.constFind(key); it != m_prepared.constEnd())
        return *it;
    if (m_prepared.size() >= maxPrepared)
        return {};
    if (!m_seenOnce.contains(key)) {
        if (m_seenOnce.size() >= maxSeenOnce)
            m_seenOnce.clear();
        m_seenOnce.insert(key);
        return {};
    }
    const QByteArray name = "vantorell_" + QByteArray::number(++m_statementCounter);
    Result r(PQprepare(m_conn, name.constData(), sql.constData(), params.count(), params.types()));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        pg::raiseStatementError(m_conn, r.get());
    m_seenOnce.remove(key);
    m_prepared.insert(key, name);
    return name;
}

void PgConnection::forgetPrepared()
{
    if (m_prepared.isEmpty())
        return;
    m_prepared.clear();
    m_seenOnce.clear();
    command("DEALLOCATE ALL");
}

bool PgConnection::actsForGroup()
{
    if (!m_groupMember) {
        const Result r = command("SELECT CASE WHEN pg_catalog.to_regrole('vantorell_users') IS NULL THEN false "
                                 "ELSE pg_catalog.pg_has_role('vantorell_users', 'MEMBER') END");
        m_groupMember = PQntuples(r.get()) == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't';
    }
    return *m_groupMember;
}

void PgConnection::drain(PGresult *first)
{
    // COPY is not part of what the engine runs; end it so the session stays usable.
    const ExecStatusType status = PQresultStatus(first);
    if (status == PGRES_COPY_IN)
        PQputCopyEnd(m_conn, "COPY is not supported");
    if (status == PGRES_COPY_OUT) {
        char *buffer = nullptr;
        while (PQgetCopyData(m_conn, &buffer, 0) > 0)
            PQfreemem(buffer);
    }
    while (PGresult *more = PQgetResult(m_conn))
        PQclear(more);
}

PgConnection::Result PgConnection::run(const QString &sql, const QVariantList &params, bool reuse)
{
    if (!m_creatingForGroup && !m_schema.isEmpty() && createsRelation(sql.toUtf8()) && actsForGroup()) {
        // Made as the group role of the program's users, which then owns it:
        // the firm's, usable and changeable by every user, not this user's.
        command("SET ROLE vantorell_users");
        m_creatingForGroup = true;
        try {
            Result r = run(sql, params, reuse);
            m_creatingForGroup = false;
            command("RESET ROLE");
            return r;
        } catch (...) {
            m_creatingForGroup = false;
            // In a failed transaction the rollback undoes the SET ROLE.
            if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_INERROR)
                Result(PQexec(m_conn, "RESET ROLE"));
            throw;
        }
    }
    if (m_observer)
        m_observer(sql, params);
    noteTransaction();
    const QByteArray text = sql.toUtf8();
    if (m_transactionOpen && m_pages)
        m_pages->beforeStatement(text);   // results this statement would close are read first
    const PgParams p(params);
    QByteArray name;
    if (reuse || isPlainChange(text))
        name = preparedName(text, p);
    const auto unnamed = [&] {
        return Result(PQexecParams(m_conn, text.constData(), p.count(), p.types(), p.values(), p.lengths(),
                                   p.formats(), 0));
    };
    const bool idle = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    Result r(name.isEmpty() ? unnamed()
                            : Result(PQexecPrepared(m_conn, name.constData(), p.count(), p.values(), p.lengths(),
                                                    p.formats(), 0)));
    ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_FATAL_ERROR && !name.isEmpty() && mayBeStale(r.get(), p)) {
        // Prepared afresh under a new name when next wanted. Outside a
        // transaction the failure changed nothing: the statement runs again
        // unprepared, and its own failure is the answer. (A failed transaction
        // allows no DEALLOCATE: there the old statement stays on the server.)
        m_prepared.remove(statementKey(text, p));
        if (idle) {
            Result(PQexec(m_conn, QByteArray("DEALLOCATE " + name).constData()));   // gone already is fine
            r = unnamed();
            status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        }
    }
    switch (status) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
        if (changesSchema(text))
            forgetPrepared();
        return r;
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
    case PGRES_COPY_BOTH:
        drain(r.get());
        raise(InvalidSql, QStringLiteral("COPY statements cannot be run through the engine"));
    default:
        pg::raiseStatementError(m_conn, r.get());
    }
}

qint64 PgConnection::exec(const QString &sql, const QVariantList &params)
{
    const Result r = run(sql, params, false);
    const char *n = PQcmdTuples(r.get());
    return n && *n ? QByteArray(n).toLongLong() : 0;
}

std::unique_ptr<RowSet> PgConnection::select(const QString &sql, const QVariantList &params)
{
    return std::make_unique<pg::PgRowSet>(run(sql, params, false));
}

std::unique_ptr<RowSet> PgConnection::selectInPages(const QString &sql, const QVariantList &params, const ResumeAfter &)
{
    noteTransaction();
    if (m_transactionOpen) {
        if (m_observer)
            m_observer(sql, params);
        return m_pages->openOnSession(m_conn, sql, params);
    }
    if (PQstatus(m_conn) == CONNECTION_OK) {
        if (auto rows = m_pages->openOnReader(m_schema, sql, params)) {
            if (m_observer)
                m_observer(sql, params);
            return rows;
        }
    }
    return select(sql, params);
}

std::unique_ptr<RowSet> PgConnection::selectRepeated(const QString &sql, const QVariantList &params)
{
    return std::make_unique<pg::PgRowSet>(run(sql, params, true));
}

PgConnection::Result PgConnection::runSingle(const QString &sql, const QVariantList &params)
{
    if (PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
        return run(sql, params, false);
    if (m_observer)
        m_observer(sql, params);
    m_transactionOpen = true;
    static const char savepoint[] = "SAVEPOINT vantorell_statement";
    static const char release[] = "RELEASE SAVEPOINT vantorell_statement";
    const QByteArray text = sql.toUtf8();
    const PgParams p(params);
    const QByteArray name = isPlainChange(text) ? preparedName(text, p) : QByteArray();
    if (PQenterPipelineMode(m_conn) != 1) {
        command(savepoint);
        try {
            Result r = run(sql, params, false);
            command(release);
            return r;
        } catch (...) {
            try {
                command("ROLLBACK TO SAVEPOINT vantorell_statement; RELEASE SAVEPOINT vantorell_statement");
            } catch (...) {
                logCaughtFailure(lcEngine(), "Rolling back a failed statement");
            }
            throw;
        }
    }
    // One round trip: the three commands and a sync, then their results in order.
    const bool sent =
        PQsendQueryParams(m_conn, savepoint, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1
        && (name.isEmpty() ? PQsendQueryParams(m_conn, text.constData(), p.count(), p.types(), p.values(),
                                               p.lengths(), p.formats(), 0)
                           : PQsendQueryPrepared(m_conn, name.constData(), p.count(), p.values(), p.lengths(),
                                                 p.formats(), 0))
               == 1
        && PQsendQueryParams(m_conn, release, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1
        && PQpipelineSync(m_conn) == 1 && PQflush(m_conn) == 0;
    Result results[3];
    bool synced = false;
    if (sent) {
        for (Result &r : results) {
            r.reset(PQgetResult(m_conn));
            if (!r)
                break;
            while (PGresult *end = PQgetResult(m_conn))   // up to the end of this command's results
                PQclear(end);
        }
        if (results[2]) {
            const Result sync(PQgetResult(m_conn));
            synced = sync && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC;
        }
    }
    // Whatever is still unread (a line in trouble) is read to the end.
    while (PQexitPipelineMode(m_conn) != 1 && PQstatus(m_conn) == CONNECTION_OK) {
        PGresult *rest = PQgetResult(m_conn);
        if (rest && PQresultStatus(rest) == PGRES_PIPELINE_SYNC)
            synced = false;
        PQclear(rest);
    }
    const auto succeeded = [](const Result &r) {
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    };
    if (synced && succeeded(results[0]) && succeeded(results[1]) && succeeded(results[2]))
        return std::move(results[1]);
    if (PQstatus(m_conn) != CONNECTION_OK)
        pg::raiseStatementError(m_conn, nullptr);
    const PGresult *failure = nullptr;
    for (const Result &r : results) {
        if (r && PQresultStatus(r.get()) == PGRES_FATAL_ERROR) {
            failure = r.get();
            break;
        }
    }
    if (failure == results[1].get() && !name.isEmpty() && mayBeStale(failure, p))
        m_prepared.remove(statementKey(text, p));
    try {
        command("ROLLBACK TO SAVEPOINT vantorell_statement; RELEASE SAVEPOINT vantorell_statement");
    } catch (...) {
        // The statement's own failure is the answer.
        logCaughtFailure(lcEngine(), "Rolling back a failed statement");
    }
    pg::raiseStatementError(m_conn, failure);
}

qint64 PgConnection::execSingle(const QString &sql, const QVariantList &params)
{
    const Result r = runSingle(sql, params);
    const char *n = PQcmdTuples(r.get());
    return n && *n ? QByteArray(n).toLongLong() : 0;
}

std::unique_ptr<RowSet> PgConnection::selectSingle(const QString &sql, const QVariantList &params)
{
    return std::make_unique<pg::PgRowSet>(runSingle(sql, params));
}

qint64 PgConnection::lastInsertId(const QString &table, const QString &column)
{
    const QString cacheKey = table + u'\n' + column;
    QString sequence = m_sequences.value(cacheKey);
    if (sequence.isEmpty()) {
        const Result r = run(QStringLiteral("SELECT pg_get_serial_sequence($1, $2)"),
                             {quoteIdentifier(table), column}, false);
        if (PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
            raise(InvalidOperation,
                  QStringLiteral("The column %1 of table %2 is not given its values by the server")
                      .arg(column, table));
        sequence = QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
        m_sequences.insert(cacheKey, sequence);
    }
    // currval: this session's own last value, whatever other sessions insert.
    const Result r = run(QStringLiteral("SELECT currval($1::regclass)"), {sequence}, true);
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
}

void PgConnection::begin()
{
    if (inTransaction())
        raise(InvalidOperation, QStringLiteral("A transaction is already active"));
    m_pages->transactionBegins();
    command("BEGIN");
}

void PgConnection::commit()
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        pg::raiseStatementError(m_conn, nullptr);
    if (!inTransaction())
        raise(InvalidOperation, QStringLiteral("No transaction is active"));
    m_pages->beforeTransactionEnd();
    const bool failed = PQtransactionStatus(m_conn) == PQTRANS_INERROR;
    const Result r = command("COMMIT");
    // After a failed statement the server answers COMMIT with a rollback:
    // that must not look like success.
    if (failed || QByteArray(PQcmdStatus(r.get())) != "COMMIT")
        raise(InvalidOperation,
              QStringLiteral("The transaction was rolled back because a statement in it had failed"));
}

void PgConnection::rollback()
{
    if (PQstatus(m_conn) != CONNECTION_OK)
        pg::raiseStatementError(m_conn, nullptr);
    if (!inTransaction())
        return;   // nothing to undo, as on the embedded back end
    m_pages->beforeTransactionEnd();
    command("ROLLBACK");
}

bool PgConnection::inTransaction() const
{
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

QStringList PgConnection::tableNames()
{
    const Result r = run(QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables "
                                        "WHERE schemaname = current_schema() ORDER BY tablename"),
                         {}, true);
    QStringList names;
    for (int i = 0, n = PQntuples(r.get()); i < n; ++i)
        names << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
    return names;
}

QString PgConnection::columnType(FieldType type, int size) const
{
    switch (type) {
    case FieldType::String:
        return size > 0 ? QStringLiteral("varchar(%1)").arg(size) : QStringLiteral("text");
    case FieldType::Smallint:
        return QStringLiteral("smallint");
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QStringLiteral("integer");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Float:
        return QStringLiteral("double precision");
    case FieldType::Currency:
        return QStringLiteral("bigint");   // ten-thousandths
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    case FieldType::DateTime:
        return QStringLiteral("timestamp");
    case FieldType::Memo:
        return QStringLiteral("text");
    case FieldType::Blob:
        return QStringLiteral("bytea");
    }
    return QStringLiteral("text");
}

bool PgConnection::lockCall(const char *function, qint64 space, qint64 key)
{
    const Result r = run(QStringLiteral("SELECT %1($1::bigint)").arg(QLatin1String(function)),
                         {lockKey(m_lockSalt, space, key)}, true);
    return PQntuples(r.get()) == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't';
}

bool PgConnection::tryLock(qint64 space, qint64 key, bool exclusive)
{
    const QPair<qint64, qint64> id(space, key);
    Held held = m_locks.value(id);
    if (held.exclusive || (!exclusive && held.shared))
        return true;   // already held in this mode or a stronger one
    if (!lockCall(exclusive ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared", space, key))
        return false;
    (exclusive ? held.exclusive : held.shared) = true;
    m_locks.insert(id, held);
    return true;
}

void PgConnection::unlock(qint64 space, qint64 key)
{
    const auto it = m_locks.find(QPair<qint64, qint64>(space, key));
    if (it == m_locks.end())
        return;
    const Held held = *it;
    m_locks.erase(it);
    if (isLost())
        return;   // the server let go of it with the session
    if (held.exclusive)
        lockCall("pg_advisory_unlock", space, key);
    if (held.shared)
        lockCall("pg_advisory_unlock_shared", space, key);
}

bool PgConnection::tryLockAndRead(qint64 space, qint64 key, bool exclusive, const QString &sql, qint64 &value)
{
    const QPair<qint64, qint64> id(space, key);
    Held held = m_locks.value(id);
    if (held.exclusive || (!exclusive && held.shared))
        return Connection::tryLockAndRead(space, key, exclusive, sql, value);
    // One statement: the lock, and the value read beside it.
    const Result r = run(QStringLiteral("SELECT %1($1::bigint), (%2)")
                             .arg(QLatin1String(exclusive ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared"), sql),
                         {lockKey(m_lockSalt, space, key)}, true);
    if (PQntuples(r.get()) != 1 || PQgetvalue(r.get(), 0, 0)[0] != 't')
        return false;
    (exclusive ? held.exclusive : held.shared) = true;
    m_locks.insert(id, held);
    value = PQgetisnull(r.get(), 0, 1) ? 0 : QByteArray(PQgetvalue(r.get(), 0, 1)).toLongLong();
    return true;
}

std::vector<bool> PgConnection::tryLockSharedAndRead(const std::vector<std::pair<qint64, qint64>> &locks,
                                                    const QString &sql, qint64 &value)
{
    // One statement: the locks not held yet, in order, and the value.
    std::vector<bool> given(locks.size(), true);
    std::vector<size_t> asked;
    QStringList keys;
    for (size_t i = 0; i < locks.size(); ++i) {
        const Held held = m_locks.value(QPair<qint64, qint64>(locks[i].first, locks[i].second));
        if (held.exclusive || held.shared)
            continue;
        asked.push_back(i);
        keys << QString::number(lockKey(m_lockSalt, locks[i].first, locks[i].second));
    }
    const Result r = run(QStringLiteral("SELECT ARRAY(SELECT pg_try_advisory_lock_shared(k) FROM unnest($1::bigint[]) "
                                        "WITH ORDINALITY AS u(k, n) ORDER BY n)::text, (%1)")
                             .arg(sql),
                         {QStringLiteral("{%1}").arg(keys.join(QLatin1Char(',')))}, true);
    if (PQntuples(r.get()) != 1)
        raise(InvalidOperation, QStringLiteral("The server did not answer the table locks"));
    // "{t,f,...}"
    const QList<QByteArray> answers = QByteArray(PQgetvalue(r.get(), 0, 0)).mid(1).chopped(1).split(',');
    for (size_t j = 0; j < asked.size(); ++j) {
        const bool ok = qsizetype(j) < answers.size() && answers.at(qsizetype(j)) == "t";
        given[asked[j]] = ok;
        if (ok) {
            const auto &[space, key] = locks[asked[j]];
            Held held;
            held.shared = true;
            m_locks.insert(QPair<qint64, qint64>(space, key), held);
        }
    }
    value = PQgetisnull(r.get(), 0, 1) ? 0 : QByteArray(PQgetvalue(r.get(), 0, 1)).toLongLong();
    return given;
}

const QString &PgConnection::unlockSql()
{
    static const QString sql =
        QStringLiteral("SELECT CASE WHEN x THEN pg_advisory_unlock(k) ELSE pg_advisory_unlock_shared(k) END "
                       "FROM unnest($1::bigint[], $2::boolean[]) AS u(k, x)");
    return sql;
}

bool PgConnection::unlockStatement(const std::vector<std::pair<qint64, qint64>> &locks, QVariantList &params) const
{
    // The keys and, for each, whether it is the exclusive hold that goes (a
    // key held both ways appears twice).
    QStringList keys, exclusive;
    for (const auto &[space, key] : locks) {
        const auto it = m_locks.constFind(QPair<qint64, qint64>(space, key));
        if (it == m_locks.constEnd())
            continue;
        const QString k = QString::number(lockKey(m_lockSalt, space, key));
        if (it->exclusive) {
            keys << k;
            exclusive << QStringLiteral("t");
        }
        if (it->shared) {
            keys << k;
            exclusive << QStringLiteral("f");
        }
    }
    if (keys.isEmpty())
        return false;
    params = {QString(u'{' + keys.join(u',') + u'}'), QString(u'{' + exclusive.join(u',') + u'}')};
    return true;
}

void PgConnection::unlockAll(const std::vector<std::pair<qint64, qint64>> &locks)
{
    if (locks.size() == 1) {
        unlock(locks.front().first, locks.front().second);
        return;
    }
    // One statement for them all.
    QVariantList params;
    const bool any = unlockStatement(locks, params);
    for (const auto &[space, key] : locks)
        m_locks.remove(QPair<qint64, qint64>(space, key));
    if (!any || isLost())
        return;   // a lost session let go of them with it
    run(unlockSql(), params, true);
}

std::vector<PgConnection::Result> PgConnection::runPipeline(const std::vector<PipelineStep> &steps)
{
    if (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF || PQenterPipelineMode(m_conn) != 1)
        return {};
    std::vector<Result> results(steps.size());
    bool sent = true;
    for (const PipelineStep &step : steps) {
        const pg::PgParams *p = step.params;
        const int n = p ? p->count() : 0;
        const char *const *values = p ? p->values() : nullptr;
        const int *lengths = p ? p->lengths() : nullptr;
        const int *formats = p ? p->formats() : nullptr;
        sent = sent
               && (step.name.isEmpty() ? PQsendQueryParams(m_conn, step.text.constData(), n, p ? p->types() : nullptr,
                                                           values, lengths, formats, 0)
                                       : PQsendQueryPrepared(m_conn, step.name.constData(), n, values, lengths, formats, 0))
                      == 1;
    }
    sent = sent && PQpipelineSync(m_conn) == 1 && PQflush(m_conn) == 0;
    if (sent) {
        for (Result &r : results) {
            r.reset(PQgetResult(m_conn));
            if (!r)
                break;
            while (PGresult *end = PQgetResult(m_conn))   // up to the end of this command's results
                PQclear(end);
        }
        if (results.back()) {
            const Result sync(PQgetResult(m_conn));
            if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC)
                results.back().reset();   // out of step: treated as not answered
        }
    }
    // Whatever is still unread (a line in trouble) is read to the end.
    while (PQexitPipelineMode(m_conn) != 1 && PQstatus(m_conn) == CONNECTION_OK)
        PQclear(PQgetResult(m_conn));
    return results;
}

namespace {
bool succeeded(const PGresult *r)
{
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}
}

Connection::LockedRows PgConnection::tryLockAndSelect(qint64 space, qint64 key, bool exclusive, const QString &sql,
                                                      const QVariantList &params)
{
    const QPair<qint64, qint64> id(space, key);
    Held held = m_locks.value(id);
    if (held.exclusive || (!exclusive && held.shared))
        return Connection::tryLockAndSelect(space, key, exclusive, sql, params);
    // One round trip: the lock, then the read, which sees what was committed
    // before the lock was given (a statement of its own, with its own snapshot).
    noteTransaction();
    const QString lockSql =
        QStringLiteral("SELECT %1($1::bigint)").arg(QLatin1String(exclusive ? "pg_try_advisory_lock" : "pg_try_advisory_lock_shared"));
    const QVariantList lockParams{lockKey(m_lockSalt, space, key)};
    const QByteArray lockText = lockSql.toUtf8();
    const QByteArray text = sql.toUtf8();
    if (m_transactionOpen && m_pages)
        m_pages->beforeStatement(text);
    const pg::PgParams lp(lockParams);
    const pg::PgParams p(params);
    const QByteArray lockName = preparedName(lockText, lp);
    const QByteArray name = preparedName(text, p);
    std::vector<Result> results = runPipeline({{lockText, &lp, lockName}, {text, &p, name}});
    if (results.empty())
        return Connection::tryLockAndSelect(space, key, exclusive, sql, params);
    if (m_observer) {
        m_observer(lockSql, lockParams);
        m_observer(sql, params);
    }
    if (!succeeded(results[0].get())) {
        if (PQstatus(m_conn) != CONNECTION_OK || !results[0])
            pg::raiseStatementError(m_conn, nullptr);
        if (!lockName.isEmpty() && mayBeStale(results[0].get(), lp))
            m_prepared.remove(statementKey(lockText, lp));
        pg::raiseStatementError(m_conn, results[0].get());
    }
    LockedRows out;
    out.locked = PQntuples(results[0].get()) == 1 && PQgetvalue(results[0].get(), 0, 0)[0] == 't';
    if (!out.locked)
        return out;   // the read is not wanted without the lock
    (exclusive ? held.exclusive : held.shared) = true;
    m_locks.insert(id, held);
    if (succeeded(results[1].get())) {
        out.rows = std::make_unique<pg::PgRowSet>(std::move(results[1]));
        return out;
    }
    try {
        if (PQstatus(m_conn) != CONNECTION_OK || !results[1])
            pg::raiseStatementError(m_conn, nullptr);
        if (!name.isEmpty() && mayBeStale(results[1].get(), p)) {
            // As run() does: prepared afresh when next wanted; outside a
            // transaction the read runs once more unprepared.
            m_prepared.remove(statementKey(text, p));
            if (PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
                Result(PQexec(m_conn, QByteArray("DEALLOCATE " + name).constData()));
                out.rows = std::make_unique<pg::PgRowSet>(run(sql, params, false));
                return out;
            }
        }
        pg::raiseStatementError(m_conn, results[1].get());
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

void PgConnection::commitAndUnlock(const std::vector<std::pair<qint64, qint64>> &locks)
{
    QVariantList params;
    if (PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) != PQTRANS_INTRANS
        || !unlockStatement(locks, params)) {
        Connection::commitAndUnlock(locks);
        return;
    }
    noteTransaction();
    m_pages->beforeTransactionEnd();
    // One round trip: COMMIT, then the unlock, which the server skips when
    // the COMMIT fails (a failure ends a pipeline's statements up to its sync).
    const QByteArray text = unlockSql().toUtf8();
    const pg::PgParams p(params);
    const QByteArray name = preparedName(text, p);
    std::vector<Result> results = runPipeline({{QByteArrayLiteral("COMMIT"), nullptr, {}}, {text, &p, name}});
    if (results.empty()) {
        commit();
        unlockAll(locks);
        return;
    }
    if (m_observer) {
        m_observer(QStringLiteral("COMMIT"), {});
        m_observer(unlockSql(), params);
    }
    if (!succeeded(results[0].get())) {
        if (PQstatus(m_conn) != CONNECTION_OK || !results[0])
            pg::raiseStatementError(m_conn, nullptr);
        pg::raiseStatementError(m_conn, results[0].get());
    }
    if (succeeded(results[1].get())) {
        for (const auto &[space, key] : locks)
            m_locks.remove(QPair<qint64, qint64>(space, key));
    } else {
        if (!name.isEmpty() && results[1] && mayBeStale(results[1].get(), p))
            m_prepared.remove(statementKey(text, p));
        qCWarning(lcEngine()) << "The locks were not let go with the commit:"
                              << (results[1] ? PQresultErrorMessage(results[1].get()) : PQerrorMessage(m_conn));
        try {
            unlockAll(locks);   // once more on its own; the commit stands either way
        } catch (...) {
            logCaughtFailure(lcEngine(), "Letting go of the locks after a commit");
        }
    }
    if (QByteArray(PQcmdStatus(results[0].get())) != "COMMIT")
        raise(InvalidOperation,
              QStringLiteral("The transaction was rolled back because a statement in it had failed"));
}

void PgConnection::setSchema(const QString &schema)
{
    if (!m_locks.isEmpty())
        raise(InvalidOperation, QStringLiteral("The schema cannot change while the session holds locks"));
    run(QStringLiteral("SELECT pg_catalog.set_config('search_path', $1, false)"), {quoteIdentifier(schema)}, false);
    m_schema = schema;
    m_lockSalt = saltOf(schema);
    m_sequences.clear();
}

int PgConnection::serverProcessId() const
{
    return PQbackendPID(m_conn);
}

bool PgConnection::encrypted() const
{
    return PQsslInUse(m_conn) != 0;
}

}
