#pragma once
#include "tests/sql/SqlTestDb.h"

// The small company the translation tests query, on both back ends:
//   CRMData3RT   ledger transactions of the customers ACME and BETA
//   CRMData3EV   activities of the customers 29 and 30
//   MailBox      mail rows of two owners in a few folders
//   GroupAppt, GroupLink   three appointments of the schedules ANN and BOB
//   Order Lines  names with blanks, '/' and '.'
//   Nums         numbers for casts, division and remainders
//   Takings, TakingsDown   the takings of three tills by day and shift, some
//                days missing (NULL); read going up and going down
//   Tally        values of three groups, read in insertion order (no primary index)
// Rows are inserted out of key order, so the natural order is the primary
// index's, not the insertion order.
class SqlFixture
{
public:
    // Opens SQLite, and PostgreSQL when the environment names a server, and
    // fills both. Call from initTestCase().
    void open();

    // The database of a back end (0 SQLite, 1 PostgreSQL); nullptr with a
    // reason when PostgreSQL is not configured (skip) or not usable (fail).
    SqlTestDb *db(int backend, QString *reason);

    static bool fill(SqlTestDb &db, QString *error);

private:
    std::unique_ptr<SqlTestDb> lite;
    std::unique_ptr<SqlTestDb> pg;
    QString liteError;
    QString pgError;
};

// Adds the two data rows "name@sqlite" and "name@postgres"; the first column
// of the data table is the back end (int).
#define BACKEND_ROWS(name, ...)                                                    \
    do {                                                                           \
        QTest::newRow(qPrintable(QString(name) + QStringLiteral("@sqlite"))) << 0 __VA_ARGS__; \
        QTest::newRow(qPrintable(QString(name) + QStringLiteral("@postgres"))) << 1 __VA_ARGS__; \
    } while (false)

// Picks the fixture database for the row's back end: skips PostgreSQL rows when
// no server is configured, fails them when the configured server is unusable.
#define USE_BACKEND(var, fixture, backend)                                         \
    QString var##Reason;                                                           \
    SqlTestDb *var = (fixture).db(backend, &var##Reason);                          \
    if (!var) {                                                                    \
        if (backend == 1 && !SqlTestDb::postgresConfigured())                      \
            QSKIP("VANTORELL_PG_PORT is not set: no PostgreSQL server for this row"); \
        QFAIL(qPrintable(var##Reason));                                            \
    }
