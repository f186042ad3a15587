/*
 * Runs a query through a server-side cursor and hands its rows on page by page. ResultPages sends
 * the opening commands in one batch, on a pooled reader connection or on the session, and passes
 * the first page to a PagedRowSet. That object fetches further pages as next() uses them up, and
 * its finish() returns the reader or marks the session's cursor as unclosed. Open row sets stand
 * in m_open by plain pointer until finish() or lose() takes them out. beforeStatement() has to run
 * ahead of the session's statements, because rows a statement would cut off must be read before
 * it.
 */
#include "engine/postgres/PgPagedRows.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/PgErrors.h"
#include "engine/postgres/PgValues.h"

#include <algorithm>

namespace engine::pg {

namespace {

// One fixed name is enough here: a reader serves one result at a time, whereas cursors on the
// session are numbered because several can be open together.
const QByteArray readerCursor = "vantorell_rows";

// A missing result counts as failed, and so does a command the server skipped after an earlier
// failure.
bool succeeded(const ResultPtr &r)
{
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// `params` is borrowed and must outlive the batch; nullptr means the command takes no parameters.
struct Command {
    QByteArray sql;
    const PgParams *params = nullptr;
};

// Runs the commands in one round trip (pipeline mode) and gives the result of
// each; after a failure the server skips the rest (their results say so).
std::vector<ResultPtr> runTogether(PGconn *conn, const std::vector<Command> &commands)
{
    // Sized before anything is sent, so callers can index each command's result; those not reached
    // stay null.
    std::vector<ResultPtr> results(commands.size());
    const auto exec = [conn](const Command &c) {
        return c.params ? PQexecParams(conn, c.sql.constData(), c.params->count(), c.params->types(),
                                       c.params->values(), c.params->lengths(), c.params->formats(), 0)
                        : PQexec(conn, c.sql.constData());
    };
    // Without pipeline mode the commands run one at a time, stopping at the first failure as the
    // server would.
    if (PQenterPipelineMode(conn) != 1) {
        for (size_t i = 0; i < commands.size(); ++i) {
            results[i].reset(exec(commands[i]));
            if (!succeeded(results[i]))
                break;
        }
        return results;
    }
    // Once a send fails, `sent` stays false and nothing more is queued; the results then stay null
    // and read as failures.
    bool sent = true;
    for (const Command &c : commands) {
        const PgParams none{QVariantList()};
        const PgParams &p = c.params ? *c.params : none;
        sent = sent
               && PQsendQueryParams(conn, c.sql.constData(), p.count(), p.types(), p.values(), p.lengths(),
                                    p.formats(), 0)
                      == 1;
    }
    sent = sent && PQpipelineSync(conn) == 1 && PQflush(conn) == 0;
    if (sent) {
        for (ResultPtr &r : results) {
            r.reset(PQgetResult(conn));
            if (!r)
                break;
            while (PGresult *end = PQgetResult(conn))   // up to the end of this command's results
                PQclear(end);
        }
    }
    // The sync, and whatever is still unread (a line in trouble).
    while (PQexitPipelineMode(conn) != 1 && PQstatus(conn) == CONNECTION_OK)
        PQclear(PQgetResult(conn));
    return results;
}

// The first failed result of a batch (nullptr when none says why).
const PGresult *firstFailure(const std::vector<ResultPtr> &results)
{
    // Skipped commands report an aborted pipeline rather than a fatal error, so the result found
    // is the one carrying the server's message. The pointer belongs to `results`.
    for (const ResultPtr &r : results)
        if (r && PQresultStatus(r.get()) == PGRES_FATAL_ERROR)
            return r.get();
    return nullptr;
}

QByteArray fetchCommand(const QByteArray &cursor, qint64 rows)
{
    // 64 gives "FETCH FORWARD 64 FROM ..."; a negative count asks for all remaining rows.
    return rows < 0 ? "FETCH ALL FROM " + cursor : "FETCH FORWARD " + QByteArray::number(rows) + " FROM " + cursor;
}

// A savepoint's name as the server compares it.
QString savepointName(const QByteArray &word)
{
    // Unquoted names fold to lower case and quoted ones keep theirs: Abc; becomes abc, while "Abc"
    // stays Abc.
    QByteArray w = word;
    while (w.endsWith(';'))
        w.chop(1);
    if (w.size() >= 2 && w.startsWith('"') && w.endsWith('"'))
        return QString::fromUtf8(w.mid(1, w.size() - 2));
    return QString::fromUtf8(w).toLower();
}

}

// ---- the pool and the session's results ----

ResultPages::ResultPages(const RemoteSettings &server, const QString &pgDatabase)
    : m_server(server), m_pgDatabase(pgDatabase)
{
}

// Defined here because the header merely declares PgConnection, and destroying m_idle needs the
// complete type.
ResultPages::~ResultPages() = default;

// A reader handed out is counted in m_busy, so each success needs one giveBack(), even if the
// connection is dropped. `fresh` is not written when all readers are taken.
std::unique_ptr<PgConnection> ResultPages::takeReader(const QString &schema, bool *fresh)
{
    if (m_busy >= maxReaders)
        return nullptr;
    std::unique_ptr<PgConnection> reader;
    // Idle readers that are lost or work in another schema are closed on the way, until one fits
    // or none is left.
    while (!reader && !m_idle.empty()) {
        reader = std::move(m_idle.back());
        m_idle.pop_back();
        if (reader->isLost() || reader->schema() != schema)
            reader.reset();
    }
    *fresh = !reader;
    if (!reader) {
        try {
            reader = PgConnection::open(m_server, m_pgDatabase);
            reader->setSchema(schema);
        } catch (const EDBISAMEngineError &) {
            // The session reads the result whole instead; if the server is
            // gone, that tells the caller.
            logCaughtFailure(lcEngine(), "Opening a reader for a query result");
            return nullptr;
        }
    }
    ++m_busy;
    return reader;
}

// Null just lowers the count, for a reader that broke. A reader still inside a transaction, or
// beyond the idle limit, is closed when the parameter goes out of scope.
void ResultPages::giveBack(std::unique_ptr<PgConnection> reader)
{
    --m_busy;
    if (reader && !reader->isLost() && PQtransactionStatus(reader->handle()) == PQTRANS_IDLE
        && int(m_idle.size()) < maxIdleReaders)
        m_idle.push_back(std::move(reader));
}

std::unique_ptr<RowSet> ResultPages::openOnReader(const QString &schema, const QString &sql, const QVariantList &params)
{
    const PgParams p(params);
    const qint64 first = PagedRowSet::firstPageRows;
    const std::vector<Command> commands{
        {"BEGIN READ ONLY"},
        {"DECLARE " + readerCursor + " NO SCROLL CURSOR FOR " + sql.toUtf8(), &p},
        {fetchCommand(readerCursor, first)}};
    // Each retry has used up one idle reader, so the loop ends at the latest with a fresh
    // connection, whose failure is raised.
    for (;;) {
        bool fresh = false;
        std::unique_ptr<PgConnection> reader = takeReader(schema, &fresh);
        if (!reader)
            return nullptr;
        PGconn *conn = reader->handle();
        std::vector<ResultPtr> results = runTogether(conn, commands);
        if (succeeded(results[0]) && succeeded(results[1]) && succeeded(results[2]))
            return std::make_unique<PagedRowSet>(shared_from_this(), std::move(reader), conn, readerCursor,
                                                 std::move(results[2]), first, 0);
        if (PQstatus(conn) != CONNECTION_OK) {
            giveBack(nullptr);
            if (!fresh)
                continue;   // an idle reader whose session the server had ended meanwhile
            raiseStatementError(conn, nullptr);
        }
        // The query itself failed: the reader is fine once its transaction is over.
        try {
            // The error is built before the ROLLBACK, which would replace the connection's
            // message. The ROLLBACK also makes the connection idle again, without which giveBack()
            // would not keep it.
            raiseStatementError(conn, firstFailure(results));
        } catch (...) {
            ResultPtr(PQexec(conn, "ROLLBACK"));
            giveBack(std::move(reader));
            throw;
        }
    }
}

std::unique_ptr<RowSet> ResultPages::openOnSession(PGconn *session, const QString &sql, const QVariantList &params)
{
    const PgParams p(params);
    const qint64 first = PagedRowSet::firstPageRows;
    // The counter keeps names distinct within a transaction: vantorell_c1, vantorell_c2 and so on.
    const QByteArray cursor = "vantorell_c" + QByteArray::number(++m_cursorCounter);
    m_session = session;
    std::vector<ResultPtr> results =
        runTogether(session, {{"DECLARE " + cursor + " NO SCROLL CURSOR FOR " + sql.toUtf8(), &p},
                              {fetchCommand(cursor, first)}});
    if (!succeeded(results[0]) || !succeeded(results[1]))
        raiseStatementError(session, firstFailure(results));
    return std::make_unique<PagedRowSet>(shared_from_this(), nullptr, session, cursor, std::move(results[1]), first,
                                         size_t(m_savepoints.size()));
}

void ResultPages::forget(PagedRowSet *rows) { std::erase(m_open, rows); }

// Reads into memory the session results declared with at least `depth` savepoints open; 0 takes
// all of them. Results on readers are not touched.
void ResultPages::detachFrom(size_t depth)
{
    const std::vector<PagedRowSet *> open = m_open;   // detach() removes each from the list
    for (PagedRowSet *r : open)
        if (r->onSession() && r->depth() >= depth)
            r->detach();
}

void ResultPages::beforeStatement(const QByteArray &sql)
{
    int i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\t' || sql[i] == '\r'))
        ++i;
    if (i >= sql.size())
        return;
    // Clearing bit 0x20 turns an ASCII letter into upper case, so 's' and 'S' both pass as 'S'.
    // Statements such as INSERT or UPDATE leave here without being split into words.
    const char c = char(sql[i] & ~0x20);
    if (c != 'S' && c != 'R' && c != 'C' && c != 'E' && c != 'A' && c != 'D' && c != 'T')
        return;
    // The first 200 bytes are enough for the leading keywords and a savepoint name, however long
    // the statement is.
    const QList<QByteArray> words = sql.mid(i, 200).simplified().split(' ');
    const QByteArray head = words.value(0).toUpper();
    const QByteArray second = words.value(1).toUpper();
    if (head == "SAVEPOINT") {
        m_savepoints << savepointName(words.value(1));
    } else if (head == "RELEASE") {
        // The search runs from the end because a reused name means its latest savepoint. Releasing
        // it also ends those opened after it, hence the cut at its own index.
        const qsizetype at = m_savepoints.lastIndexOf(savepointName(words.value(second == "SAVEPOINT" ? 2 : 1)));
        if (at >= 0)
            m_savepoints.resize(at);
    } else if (head == "ROLLBACK" && second == "TO") {
        const QByteArray third = words.value(2).toUpper();
        // With savepoints a and b open, ROLLBACK TO a finds index 0 and detaches cursors of depth
        // 1 or more, those declared after a. An unknown name detaches all of the session's
        // cursors.
        const qsizetype at = m_savepoints.lastIndexOf(savepointName(words.value(third == "SAVEPOINT" ? 3 : 2)));
        // Cursors opened since the savepoint are closed by the rollback.
        detachFrom(at >= 0 ? size_t(at) + 1 : 0);
        // The savepoint rolled back to stays open, so it is kept and just the later ones go.
        if (at >= 0)
            m_savepoints.resize(at + 1);
    } else if (head.startsWith("ROLLBACK") || head.startsWith("COMMIT") || head.startsWith("END")
               || head.startsWith("ABORT")) {
        beforeTransactionEnd();
    } else if (head == "CREATE" || head == "ALTER" || head == "DROP" || head.startsWith("TRUNCATE")) {
        // A table that a cursor of the session reads, even one read to its
        // end, cannot change while the cursor is there.
        detachFrom(0);
        // detachFrom() comes first: it saves the remaining rows and, through finish(), sets
        // m_unclosed. In a failed transaction the server would refuse the CLOSE, so it is sent in
        // a working one.
        if (m_unclosed && m_session && PQtransactionStatus(m_session) == PQTRANS_INTRANS)
            ResultPtr(PQexec(m_session, "CLOSE ALL"));
        m_unclosed = false;
    }
}

void ResultPages::beforeTransactionEnd()
{
    // Must precede the reset of m_unclosed below, since finish() sets that flag for each cursor it
    // lets go.
    detachFrom(0);
    m_savepoints.clear();
    m_unclosed = false;   // the transaction's end closes them
}

void ResultPages::transactionBegins()
{
    m_savepoints.clear();
    m_unclosed = false;
}

void ResultPages::sessionGone()
{
    // A copy, because lose() takes the row set out of m_open. Nothing can be fetched any more, so
    // the results are marked lost instead of detached.
    const std::vector<PagedRowSet *> open = m_open;
    for (PagedRowSet *r : open)
        if (r->onSession())
            r->lose();
    m_savepoints.clear();
    m_unclosed = false;
    m_session = nullptr;
}

std::vector<int> ResultPages::readerProcessIds() const
{
    std::vector<int> ids;
    for (const PagedRowSet *r : m_open)
        if (!r->onSession())
            ids.push_back(r->readerProcessId());
    return ids;
}

// ---- one result ----

PagedRowSet::PagedRowSet(std::shared_ptr<ResultPages> pages, std::unique_ptr<PgConnection> reader, PGconn *conn,
                         QByteArray cursor, ResultPtr firstPage, qint64 asked, size_t depth)
    : m_pages(std::move(pages)), m_reader(std::move(reader)), m_conn(conn), m_cursor(std::move(cursor)),
      m_depth(depth), m_nextPage(std::min(std::max(asked, firstPageRows) * 8, maxPageRows))
{
    // Names and types are copied because the pages holding them are freed as the walk moves on,
    // and an empty first page is not kept at all.
    const int columns = PQnfields(firstPage.get());
    for (int i = 0; i < columns; ++i) {
        m_names << QString::fromUtf8(PQfname(firstPage.get(), i));
        m_types.push_back(PQftype(firstPage.get(), i));
    }
    m_pages->m_open.push_back(this);
    // Fewer rows than asked means the cursor is exhausted: 40 of 64 ends it here and frees the
    // reader at once. Exactly 64 leaves it open, and a later FETCH may bring no rows.
    const bool done = PQntuples(firstPage.get()) < asked;
    if (PQntuples(firstPage.get()) > 0)
        m_queue.push_back(std::move(firstPage));
    if (done)
        finish();
}

PagedRowSet::~PagedRowSet() { finish(); }

int PagedRowSet::readerProcessId() const { return m_reader ? m_reader->serverProcessId() : 0; }

// Safe to repeat: m_conn is cleared at the end and serves as the mark that the cursor is already
// let go. Queued pages stay readable.
void PagedRowSet::finish()
{
    if (!m_conn)
        return;
    m_ended = true;
    if (m_reader) {
        dropAhead();
        // Ends the read-only transaction and with it the cursor.
        if (PQstatus(m_conn) == CONNECTION_OK)
            ResultPtr(PQexec(m_conn, "COMMIT"));
        m_pages->giveBack(std::move(m_reader));
    } else {
        // The cursor stays until the transaction ends (no round trip for it
        // now), unless the session changes a table first.
        m_pages->m_unclosed = true;
    }
    m_pages->forget(this);
    m_conn = nullptr;
}

// Sends nothing, unlike finish(). Pages already queued can still be walked; next() raises the
// stored error after them.
void PagedRowSet::lose()
{
    if (!m_conn)
        return;
    m_ended = true;
    m_error = std::make_exception_ptr(EDBISAMEngineError(
        ConnectionFailed, QStringLiteral("The connection to the database server was lost while a query result was read")));
    m_pages->forget(this);
    m_conn = nullptr;
}

void PagedRowSet::fetch(qint64 rows)
{
    // A page asked for ahead holds the earlier rows, so it must be queued before any further
    // FETCH.
    takeAhead();
    if (m_ended || (rows >= 0 && !m_queue.empty()))
        return;
    received(ResultPtr(PQexec(m_conn, fetchCommand(m_cursor, rows).constData())), rows);
}

void PagedRowSet::received(ResultPtr r, qint64 rows)
{
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        try {
            // Raised before finish(), which clears m_conn and may run a COMMIT that replaces the
            // connection's message.
            raiseStatementError(m_conn, r.get());
        } catch (...) {
            finish();
            throw;
        }
    }
    const bool done = rows < 0 || PQntuples(r.get()) < rows;
    if (PQntuples(r.get()) > 0)
        m_queue.push_back(std::move(r));
    if (done)
        finish();
}

void PagedRowSet::fetchAhead()
{
    // One request at most is under way, and none on the session, whose line must stay free for
    // other statements.
    if (m_ended || !m_reader || m_ahead > 0 || !m_queue.empty())
        return;
    const qint64 rows = m_nextPage;
    if (PQsendQuery(m_conn, fetchCommand(m_cursor, rows).constData()) != 1)
        return;   // read when needed instead, where a broken line is reported
    m_nextPage = std::min(m_nextPage * 8, maxPageRows);
    m_ahead = rows;
}

void PagedRowSet::takeAhead()
{
    if (m_ahead == 0)
        return;
    // Cleared first, so that finish(), which received() may call, finds nothing left to drop.
    const qint64 rows = std::exchange(m_ahead, 0);
    ResultPtr r(PQgetResult(m_conn));
    while (PGresult *more = PQgetResult(m_conn))   // up to the end of the command's results
        PQclear(more);
    received(std::move(r), rows);
}

void PagedRowSet::dropAhead()
{
    if (std::exchange(m_ahead, 0) == 0)
        return;
    while (PGresult *r = PQgetResult(m_conn))
        PQclear(r);
}

void PagedRowSet::detach()
{
    // A failure is kept rather than thrown, so the statement that forced the detach can go ahead.
    try {
        fetch(-1);
    } catch (...) {
        // Raised where the reader reaches the rows that could not be read.
        m_error = std::current_exception();
    }
    finish();
}

bool PagedRowSet::next()
{
    if (m_page && m_row + 1 < m_pageRows) {
        ++m_row;
        return true;
    }
    // The walked page is freed before the next one is waited for.
    m_page.reset();
    m_pageRows = 0;
    m_row = -1;
    if (m_queue.empty() && !m_ended) {
        // Pages grow eightfold, so that a long walk takes few round trips,
        // up to a size that keeps a page's memory small.
        if (m_ahead > 0) {
            takeAhead();
        } else {
            // The size is raised before the fetch, and the test further down relies on it:
            // fetching the second page of 512 rows leaves m_nextPage at 4096, above 64 * 8, so
            // reading ahead starts there. The sizes run 64, 512, 4096, then 16384.
            const qint64 rows = m_nextPage;
            m_nextPage = std::min(m_nextPage * 8, maxPageRows);
            fetch(rows);
        }
    }
    if (!m_queue.empty()) {
        m_page = std::move(m_queue.front());
        m_queue.pop_front();
        m_pageRows = PQntuples(m_page.get());
        m_row = 0;
        // Beyond the first page, the next one is read while this one is
        // walked: a walk goes on, a window showing a screen stops at the first.
        if (m_nextPage > firstPageRows * 8)
            fetchAhead();
        return true;
    }
    // Reached after the last row that could be read. The exchange clears the error, so it is
    // raised once and later calls return false.
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    return false;
}

int PagedRowSet::columnCount() const { return int(m_names.size()); }

QString PagedRowSet::columnName(int column) const { return m_names.value(column); }

QVariant PagedRowSet::value(int column) const
{
    // m_page is null before the first next() and after the last row, so both raise here rather
    // than read a freed page.
    PGresult *r = m_page.get();
    if (!r || m_row < 0 || column < 0 || column >= int(m_types.size()))
        raise(InvalidOperation, QStringLiteral("No row or column %1 to read").arg(column));
    if (PQgetisnull(r, m_row, column))
        return QVariant();
    return decodeText(PQgetvalue(r, m_row, column), PQgetlength(r, m_row, column), m_types[size_t(column)]);
}

}
