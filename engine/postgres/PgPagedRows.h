#pragma once
#include "engine/Connection.h"
#include "engine/postgres/PgRowSet.h"

#include <QStringList>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

// Query results read from the server in pages, as the caller moves, while the
// session goes on with other work.
//
// Outside the session's transaction a result is read on a reader: another
// connection to the same database and schema, taken from a small pool, which
// runs the query in a READ ONLY transaction through a NO SCROLL cursor and
// FETCHes a page at a time (64 rows, then eight times the last). The cursor's
// snapshot is the latest commit when the query opened, and stays so until the
// result is read to its end or let go: no row is skipped or repeated, and the
// session itself holds no snapshot and stays free for tables, posting, other
// queries and its locks (which stay on the session). The reader goes back to
// the pool when the result is read to its end or let go.
//
// Inside the session's transaction a result is read through a cursor on the
// session itself, so that it sees the transaction's own writes. Before the
// transaction ends, before a savepoint the cursor was opened in is rolled
// back, and before this session changes a table, what is left of it is read
// into memory as it stands. Cursors done with are closed by the end of the
// transaction (or before the session changes a table), not one by one.
namespace engine {

class PgConnection;

namespace pg {

class PagedRowSet;

class ResultPages : public std::enable_shared_from_this<ResultPages>
{
public:
    ResultPages(const RemoteSettings &server, const QString &pgDatabase);
    ~ResultPages();
    ResultPages(const ResultPages &) = delete;
    ResultPages &operator=(const ResultPages &) = delete;

    // At most this many results are held open on readers at once (each one a
    // server session); one more is read whole on the session instead.
    static constexpr int maxReaders = 8;
    // Readers kept for the next result once their result is done.
    static constexpr int maxIdleReaders = 2;

    // A result on a reader working in `schema`; nullptr when no reader can
    // be had (all taken, or the server takes no more sessions): the caller
    // reads the result whole on the session.
    std::unique_ptr<RowSet> openOnReader(const QString &schema, const QString &sql, const QVariantList &params);
    // A result through a cursor on the session, inside its transaction.
    std::unique_ptr<RowSet> openOnSession(PGconn *session, const QString &sql, const QVariantList &params);

    // The session is about to run `sql`: results it would close are read
    // into memory first (transaction end, savepoint rollback, table change),
    // and the savepoints it opens or ends are followed.
    void beforeStatement(const QByteArray &sql);
    // The session's transaction is about to begin or end.
    void beforeTransactionEnd();
    void transactionBegins();
    // The session was opened again or closed: its cursors are gone.
    void sessionGone();

    // Results open on readers now (for tests and diagnostics).
    int readersInUse() const { return m_busy; }
    // The server processes of the readers serving results now.
    std::vector<int> readerProcessIds() const;

private:
    friend class PagedRowSet;
    std::unique_ptr<PgConnection> takeReader(const QString &schema, bool *fresh);
    void giveBack(std::unique_ptr<PgConnection> reader);
    void forget(PagedRowSet *rows);
    void detachFrom(size_t depth);

    RemoteSettings m_server;
    QString m_pgDatabase;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
    std::vector<PagedRowSet *> m_open;     // results being read, on readers or the session
    QStringList m_savepoints;              // the session's open savepoints, outermost first
    PGconn *m_session = nullptr;           // the session's line, for cursors on it
    bool m_unclosed = false;               // cursors done with but not closed on the session
    int m_busy = 0;
    int m_cursorCounter = 0;
};

// One result read in pages through a cursor.
class PagedRowSet final : public RowSet
{
public:
    PagedRowSet(std::shared_ptr<ResultPages> pages, std::unique_ptr<PgConnection> reader, PGconn *conn,
                QByteArray cursor, ResultPtr firstPage, qint64 asked, size_t depth);
    ~PagedRowSet() override;

    bool next() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    QVariant value(int column) const override;

    // Reads what is left into memory and closes the cursor; a failure is
    // raised where the reader reaches it.
    void detach();
    // The session's cursor went with the session.
    void lose();
    bool onSession() const { return !m_reader; }
    size_t depth() const { return m_depth; }
    int readerProcessId() const;

    static constexpr qint64 firstPageRows = 64;
    static constexpr qint64 maxPageRows = 16384;

private:
    // FETCHes `rows` more (all when negative) into the queue of pages.
    void fetch(qint64 rows);
    // On a reader: asks for the next page while the caller walks this one,
    // so that the server reads it meanwhile (the reader serves this result
    // alone, so nothing else waits behind the request).
    void fetchAhead();
    // The page asked for ahead, into the queue (a failure raised here).
    void takeAhead();
    // The page asked for ahead, read and dropped (the cursor is let go).
    void dropAhead();
    // Adds a FETCH's result to the queue, or raises its failure.
    void received(ResultPtr r, qint64 rows);
    // The cursor is closed and the reader goes back (or away when broken).
    void finish();

    std::shared_ptr<ResultPages> m_pages;
    std::unique_ptr<PgConnection> m_reader;   // nullptr: a cursor on the session
    PGconn *m_conn;                           // the reader's or the session's
    QByteArray m_cursor;
    size_t m_depth;                           // savepoints open when the cursor was declared
    std::deque<ResultPtr> m_queue;            // pages read and not yet walked
    ResultPtr m_page;                         // the page being walked
    int m_pageRows = 0;
    int m_row = -1;
    qint64 m_nextPage;
    bool m_ended = false;                     // the cursor gave its last row (or is gone)
    qint64 m_ahead = 0;                       // rows of the FETCH sent ahead and not yet read (0: none)
    std::exception_ptr m_error;
    QStringList m_names;
    std::vector<unsigned int> m_types;
};

}
}
