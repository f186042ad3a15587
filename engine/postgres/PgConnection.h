#pragma once
#include "engine/Connection.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <functional>
#include <optional>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace engine {

namespace pg {
struct ResultDeleter;
class PgParams;
class ResultPages;
}

// One session on a PostgreSQL server (libpq), working in one schema: the
// schema of the server database it was opened for (see ServerCatalog.h).
class PgConnection final : public Connection
{
public:
    // Connects to the PostgreSQL database `pgDatabase` of the server. Raises
    // ConnectionFailed when the server cannot be reached or refuses the login.
    static std::unique_ptr<PgConnection> open(const RemoteSettings &server, const QString &pgDatabase);
    ~PgConnection() override;

    BackendKind kind() const override { return BackendKind::Postgres; }
    qint64 exec(const QString &sql, const QVariantList &params = {}) override;
    std::unique_ptr<RowSet> select(const QString &sql, const QVariantList &params = {}) override;
    // Read in pages through a cursor: on a reader of the pool outside a
    // transaction, on this session inside one (engine/postgres/PgPagedRows.h).
    // A cursor reads the result whole from one snapshot: it never runs again.
    std::unique_ptr<RowSet> selectInPages(const QString &sql, const QVariantList &params = {},
                                          const ResumeAfter &after = {}) override;
    std::unique_ptr<RowSet> selectRepeated(const QString &sql, const QVariantList &params = {}) override;
    qint64 execSingle(const QString &sql, const QVariantList &params = {}) override;
    // Its own single statement (a savepoint sent with it), of the values as QVariants.
    qint64 execSingleValues(const QString &sql, const RowValues &values) override
    {
        return execSingle(sql, toVariants(values));
    }
    std::unique_ptr<RowSet> selectSingle(const QString &sql, const QVariantList &params = {}) override;
    qint64 lastInsertId(const QString &table, const QString &column) override;

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

    QStringList tableNames() override;
    QString columnType(FieldType type, int size) const override;

    bool tryLock(qint64 space, qint64 key, bool exclusive) override;
    void unlock(qint64 space, qint64 key) override;
    bool tryLockAndRead(qint64 space, qint64 key, bool exclusive, const QString &sql, qint64 &value) override;
    std::vector<bool> tryLockSharedAndRead(const std::vector<std::pair<qint64, qint64>> &locks, const QString &sql,
                                           qint64 &value) override;
    LockedRows tryLockAndSelect(qint64 space, qint64 key, bool exclusive, const QString &sql,
                                const QVariantList &params) override;
    void unlockAll(const std::vector<std::pair<qint64, qint64>> &locks) override;
    void commitAndUnlock(const std::vector<std::pair<qint64, qint64>> &locks) override;
    // Also true for an idle session whose end the server has announced (a
    // restart, a terminated backend), found without sending anything.
    bool isLost() const override;
    bool reconnect() override;

    // Unqualified names resolve in this schema only (it need not exist yet);
    // locks are taken within it, so the schema is set before any lock.
    void setSchema(const QString &schema);
    QString schema() const { return m_schema; }
    // Whether this session's role may act as the group role of the program's
    // users, "vantorell_users" (a member, or a superuser; asked once per
    // session). Tables, sequences and views it creates in its schema are
    // then made as that role, which owns them.
    bool actsForGroup();
    // The server process serving this session; whether the line is encrypted.
    int serverProcessId() const;
    bool encrypted() const;
    PGconn *handle() const { return m_conn; }
    // The results this session reads in pages, and their readers.
    const pg::ResultPages &resultPages() const { return *m_pages; }
    // Sees the text and values of every statement this session sends (for
    // tests that check what the engine asks of the server).
    using StatementObserver = std::function<void(const QString &sql, const QVariantList &params)>;
    void setStatementObserver(StatementObserver observer) { m_observer = std::move(observer); }

private:
    explicit PgConnection(PGconn *conn);
    // The settings every session starts with (value formats, lock wait).
    void setUp();
    // Remembers whether a transaction is open before a command is sent, so
    // that a line lost during the command tells whether one was lost with it.
    void noteTransaction() { m_transactionOpen = inTransaction(); }
    using Result = std::unique_ptr<PGresult, pg::ResultDeleter>;
    // Runs one statement and returns its result; raises on failure. With
    // `reuse`, a statement run before is prepared once and then run by name.
    Result run(const QString &sql, const QVariantList &params, bool reuse);
    // Runs one statement inside a savepoint of the open transaction, sending
    // the savepoint, the statement and its release in one go; outside a
    // transaction as run() does. On failure the transaction is as it was.
    Result runSingle(const QString &sql, const QVariantList &params);
    // Runs a command without parameters, raising when it fails.
    Result command(const char *sql);
    // The name of the prepared form of a statement (prepared here on its
    // second use); empty while it should run unnamed.
    QByteArray preparedName(const QByteArray &sql, const pg::PgParams &params);
    // Drops every prepared statement (after this session changed a table:
    // the parameter types the server inferred for them may no longer hold).
    void forgetPrepared();
    // Whether the server has sent something this session did not ask for.
    bool inputWaiting() const;
    static void noticeReceived(void *connection, const PGresult *notice);
    // Reads and drops whatever the server still sends for the last command.
    void drain(PGresult *first);
    // The value of a one-row, one-column result of a lock function.
    bool lockCall(const char *function, qint64 space, qint64 key);
    // One statement of a pipeline: its text, parameters and prepared name (or none).
    struct PipelineStep {
        QByteArray text;
        const pg::PgParams *params = nullptr;
        QByteArray name;
    };
    // Sends the steps and one sync in one round trip and returns their results
    // in order (after a failed step the rest come back aborted or empty).
    // Empty when the connection cannot pipeline now: nothing was sent.
    std::vector<Result> runPipeline(const std::vector<PipelineStep> &steps);
    // The statement that lets go of the given locks this session holds, and
    // its two array parameters; false when it holds none of them.
    bool unlockStatement(const std::vector<std::pair<qint64, qint64>> &locks, QVariantList &params) const;
    static const QString &unlockSql();

    struct Held {
        bool shared = false;
        bool exclusive = false;
    };
    PGconn *m_conn;
    QString m_schema;
    quint64 m_lockSalt;                             // the schema's part of every lock key
    QHash<QByteArray, QByteArray> m_prepared;       // SQL + parameter types -> statement name
    QSet<QByteArray> m_seenOnce;                    // statements run once, not prepared yet
    int m_statementCounter = 0;                     // numbers the prepared statements
    QHash<QString, QString> m_sequences;            // "table\ncolumn" -> its sequence
    QHash<QPair<qint64, qint64>, Held> m_locks;
    StatementObserver m_observer;
    mutable bool m_transactionOpen = false;
    std::optional<bool> m_groupMember;
    bool m_creatingForGroup = false;
    mutable bool m_serverEnded = false;                    // the server said it ends the session
    std::shared_ptr<pg::ResultPages> m_pages;
};

}
