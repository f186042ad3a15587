#pragma once
#include <QString>

// Makes a group of writes atomic on one connection: its own transaction when
// none is active, else a savepoint inside the caller's transaction (so that a
// failed write leaves that transaction usable on every back end). Rolls back
// unless commit() was called.
namespace engine {

class Connection;

class WriteScope
{
public:
    // SingleWrite: the group is one row's write whose first statements may
    // stand if a later one fails (an auto-increment value used up). Inside a
    // transaction on a back end that keeps the transaction usable after a
    // failed statement (SQLite), no savepoint is then needed.
    // SingleStatement: one statement, atomic by itself: outside a transaction
    // it runs on its own; inside one it still needs a savepoint where a failed
    // statement spoils the transaction (PostgreSQL).
    enum Mode { Atomic, SingleWrite, SingleStatement };
    explicit WriteScope(Connection &c, Mode mode = Atomic);
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    void commit();

private:
    Connection &m_c;
    QString m_savepoint;   // empty: own transaction
    bool m_done = false;
};

}
