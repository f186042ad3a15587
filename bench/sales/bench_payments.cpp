// Posting customer payments: 1,000 payments, each one cash tender over two
// invoices, one transaction per payment as the payments window saves them,
// through Payments::postPayment, against the minimal raw writes of the very
// same rows:
//   BM_PostPayments/X    1,000 payments into a company holding the 2,000
//                        invoices they pay (X: sqlite, pg), through ledger
//                        tables kept open from one payment to the next, as
//                        the payments window keeps them
//   BM_PostPaymentsEach/X   the same, opening the tables for each payment
//                        (a one-off save)
//   BM_RawPayments/X     the same work through the raw API (sqlite3; libpq)
//                        on a copy of that company made by the engine: per
//                        payment the currency rates read and the receivables
//                        counter drawn for both records (read and update),
//                        and per invoice the payment record BM_PostPayments/X
//                        stored inserted, the invoice header found by its
//                        number and updated
//   BM_PostPaymentsFull/X   the same 1,000 payments into a company that also
//                        holds 100,000 other open invoices
// Items per second are payments per second (wall-clock time). Report the
// ratios PostPayments/RawPayments and PostPaymentsFull/PostPayments of one run.
#include "bench/support/BenchMain.h"
#include "bench/support/BenchDatabase.h"
#include "bench/support/BenchPg.h"
#include "core/CompanySchema.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Logging.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/sql/SqliteFunctions.h"
#include "sales/PaymentPosting.h"
#include "sales/PaymentTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using bench::server;

namespace {

// Each payment covers two invoices, so the code counts 2 * payments invoices and pairs 2 * i with
// 2 * i + 1. Raising it past 5,000 would push the invoices' transaction numbers over the 1,000,000
// limit that fillToHundredThousand uses to tell originals from copies.
constexpr int payments = 1000;
// Prefix of the table names. The raw statements below spell it out in lower case (payrf, payst,
// payrt, payeu), so a change here has to be made in those texts too.
const QString core = QStringLiteral("PAY");
const QString customer = QStringLiteral("CUST01");
const double day = 154863;   // 1 January 2024

// Pads the number to six digits, so 7 gives P000007. The raw benchmarks work out an invoice's
// number again from its index through this function instead of reading it from the stored rows.
QString invoiceNo(int n)
{
    return QStringLiteral("P%1").arg(n, 6, 10, QLatin1Char('0'));
}

// The rate of 0.6 goes with the figures written elsewhere by hand: an invoice of 1000 has a base
// amount of 600 in prepareCompany, and the raw benchmarks move 1000 and 600 per invoice.
Payments::PaymentSettings settings()
{
    Payments::PaymentSettings s;
    s.core = core;
    s.referenceCurrency = QStringLiteral("EUR");
    s.homeCurrency = QStringLiteral("GBP");
    s.currencyRate = 0.6;
    return s;
}

// The company: its tables, the customer, the counters and the 2,000
// invoices of 10.00 EUR the payments pay (header and receivable record).
void prepareCompany(engine::Database &db)
{
    CompanySchema::createCompanyTables(db, core, core, CompanySchema::CompanyDetails{});
    // Appends one record, sets the named fields and posts it; fields not named are left as
    // append() set them. The table must already be open.
    auto add = [&](engine::Table &t, const std::vector<std::pair<QString, QVariant>> &values) {
        t.append();
        for (const auto &[f, v] : values)
            t.fieldByName(f).setValue(v);
        t.post();
    };
    // One transaction spans all 4,003 records added below (one customer, two counters, two records
    // for each of 2,000 invoices), so the setup does not pay for a commit per record.
    engine::TransactionGuard guard(db);
    engine::Table ra(db, core + QStringLiteral("RA")), rf(db, core + QStringLiteral("RF")),
        st(db, core + QStringLiteral("ST")), rt(db, core + QStringLiteral("RT"));
    ra.open();
    rf.open();
    st.open();
    rt.open();
    add(ra, {{QStringLiteral("Customer"), customer}, {QStringLiteral("Status"), 57.0},
             {QStringLiteral("Currency"), QStringLiteral("EUR")}});
    // The order of these two records matters: counterReadSql skips the first by record id and
    // takes the second, the one that starts at 100000.
    add(rf, {{QStringLiteral("High Tran Number"), 0.0}});
    add(rf, {{QStringLiteral("High Tran Number"), 100000.0}});
    // Invoice i gets transaction i * 100 + 1, so the numbers run 1, 101, 201 and so on up to
    // 199901. The header and the receivable record of an invoice carry the same number.
    for (int i = 0; i < 2 * payments; ++i) {
        const QString inv = invoiceNo(i);
        // Amounts are in hundredths: 1000 is 10.00 EUR, and 600 is the same at the rate of 0.6. An
        // unpaid invoice has its whole amount in the AR columns and zero in the Cash columns; a
        // payment moves it from the former to the latter.
        add(st, {{QStringLiteral("Transaction"), double(i * 100 + 1)}, {QStringLiteral("Invoice"), inv},
                 {QStringLiteral("Customer Number"), customer}, {QStringLiteral("Currency"), QStringLiteral("EUR")},
                 {QStringLiteral("Invoice Total"), 1000.0}, {QStringLiteral("DR Amount AR"), 1000.0},
                 {QStringLiteral("DR Amount AR Euro"), 1000.0}, {QStringLiteral("DR Amount AR Base"), 600.0},
                 {QStringLiteral("DR Amount Cash"), 0.0}, {QStringLiteral("DR Amount Cash Euro"), 0.0},
                 {QStringLiteral("DR Amount Cash Base"), 0.0}});
        add(rt, {{QStringLiteral("Date"), day}, {QStringLiteral("Transaction"), double(i * 100 + 1)},
                 {QStringLiteral("Customer"), customer}, {QStringLiteral("Customer/Invoice"), customer + inv},
                 {QStringLiteral("Invoice"), inv}, {QStringLiteral("Status"), 0.0},
                 {QStringLiteral("Transaction Type"), QStringLiteral("I")}, {QStringLiteral("Amount1"), 1000.0},
                 {QStringLiteral("Currency"), QStringLiteral("EUR")}});
    }
    guard.commit();
}

// Pays the 2,000 invoices: through tables kept open from one
// payment to the next, as the payments window saves, or (keepTables false)
// opening them for each payment, as a one-off save does.
void payAll(benchmark::State &state, engine::Database &db, bool keepTables = true)
{
    const Payments::PaymentSettings s = settings();
    const QDate today(2024, 1, 1);
    // Built before the timed loop and used from the first payment to the last when keepTables is
    // true. With keepTables false it is still built, but the payments are given the database
    // instead.
    Payments::PaymentTables tables(db, s.core);
    // One iteration pays all 2,000 invoices. A second would pay the same invoices again in a
    // company where they are already settled, so the registrations fix the count at one.
    for (auto _ : state) {
        for (int i = 0; i < payments; ++i) {
            Tender::TenderRow cash;
            cash.date = today;
            cash.type = Tender::Cash;
            cash.currency = QStringLiteral("EUR");
            // An engine currency count is a ten-thousandth of a unit, unlike the hundredths of the
            // ledger fields: 200000 / 10000 = 20.00, which is the sum of the two invoices of 10
            // below.
            cash.amount = engine::Currency::fromCount(200000);   // 20.00
            cash.baseAmount = 20;
            // Payment i takes invoices 2 * i and 2 * i + 1, so payment 3 settles P000006 and
            // P000007. The raw loops rely on this same pairing.
            const std::vector<Payments::SelectedInvoice> pay = {
                {invoiceNo(2 * i), 10, QStringLiteral("EUR")},
                {invoiceNo(2 * i + 1), 10, QStringLiteral("EUR")}};
            if (keepTables)
                Payments::postPayment(tables, s, customer, pay, {cash}, today);
            else
                Payments::postPayment(db, s, customer, pay, {cash}, today);
        }
    }
    state.SetItemsProcessed(state.iterations() * payments);
}

// The base class makes the database, so db is ready when prepareCompany fills it. The tag becomes
// part of the database name and keeps the companies posted, raw, each and full apart.
struct Company : bench::BenchDatabase {
    Company(bool postgres, const QString &tag) : BenchDatabase(postgres, QStringLiteral("pay_") + tag) { prepareCompany(*db); }
};

// Filled by the PostPayments benchmarks and left in place when they return, because the raw
// benchmarks read the payment records from here. While a pointer is empty, the raw benchmark of
// that back end skips itself.
std::unique_ptr<Company> postedSqlite;
std::unique_ptr<Company> postedPg;

// The engine's name for a table in lower case, as the SQL texts need it: RT gives payrt.
QString physical(const QString &suffix)
{
    return (core + suffix).toLower();
}

// Column names in the order of the table's definition, lower case and in double quotes; names such
// as customer/invoice are not valid SQL without the quotes. One list serves both the select and
// the insert, which keeps values and columns aligned by position.
QStringList columnsOf(engine::Database &db, const QString &suffix)
{
    QStringList cols;
    for (const engine::FieldDef &f : db.table(core + suffix).info.fields)
        cols << u'"' + f.name.toLower() + u'"';
    return cols;
}

// Makes one numbered marker per column. For two columns that is (?1, ?2) for SQLite and ($1, $2)
// for PostgreSQL.
QByteArray insertSql(const QStringList &cols, bool postgres)
{
    QStringList marks;
    for (int i = 1; i <= cols.size(); ++i)
        marks << (postgres ? QStringLiteral("$%1").arg(i) : QStringLiteral("?%1").arg(i));
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(physical(QStringLiteral("RT")), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
        .toUtf8();
}

// The statements of the raw side, with ?1.. parameters (made $1.. for libpq).
const QByteArray rateSql = "SELECT \"conversion rate\", \"symbol\" FROM \"payeu\" WHERE \"code\" = ?1";
// OFFSET 1 picks the second counter record by record id, the one prepareCompany set to 100000.
const QByteArray counterReadSql =
    "SELECT \"recordid\", \"high tran number\" FROM \"payrf\" ORDER BY \"recordid\" LIMIT 1 OFFSET 1";
// The markers are numbered, so the record id can be parameter 1 although it stands last in the
// text. headerWriteSql follows the same rule.
const QByteArray counterWriteSql = "UPDATE \"payrf\" SET \"high tran number\" = ?2 WHERE \"recordid\" = ?1";
// The order of the six amounts is a contract: they are read into v[0] to v[5] and written back,
// adjusted, as parameters 2 to 7 of headerWriteSql.
const QByteArray headerReadSql =
    "SELECT \"recordid\", \"dr amount cash\", \"dr amount cash euro\", \"dr amount cash base\", \"dr amount ar\", "
    "\"dr amount ar euro\", \"dr amount ar base\" FROM \"payst\" WHERE \"invoice\" = ?1 ORDER BY \"invoice\" LIMIT 1";
const QByteArray headerWriteSql =
    "UPDATE \"payst\" SET \"dr amount cash\" = ?2, \"dr amount cash euro\" = ?3, \"dr amount cash base\" = ?4, "
    "\"dr amount ar\" = ?5, \"dr amount ar euro\" = ?6, \"dr amount ar base\" = ?7, \"dr cash account\" = 0, "
    "\"payment method\" = 'Cash' WHERE \"recordid\" = ?1";

// Turns ?1 to ?9 into $1 to $9. The insert statement, already built with $ markers, passes through
// unchanged.
QByteArray forPostgres(QByteArray sql)
{
    for (int i = 9; i >= 1; --i)
        sql.replace("?" + QByteArray::number(i), "$" + QByteArray::number(i));
    return sql;
}

// Replays the payment records stored by BM_PostPayments/sqlite into a fresh company whose invoices
// are still unpaid. Reading the rows, making the company and preparing the statements all come
// before the timed loop.
void BM_RawPaymentsSqlite(benchmark::State &state)
{
    // Happens when a benchmark filter selects only the raw row, since the records to replay then
    // do not exist.
    if (!postedSqlite) {
        state.SkipWithError("BM_PostPayments/sqlite must run first");
        return;
    }
    Company target(false, QStringLiteral("raw"));
    const QStringList cols = columnsOf(*postedSqlite->db, QStringLiteral("RT"));
    // The payment records the engine stored, read before the clock runs.
    std::vector<std::vector<QVariant>> rows;
    {
        sqlite3 *from = nullptr;
        sqlite3_open(postedSqlite->databaseFile().toUtf8().constData(), &from);
        // Record id order gives the records as they were stored, so rows 2 * i and 2 * i + 1 are
        // taken as the two of payment i.
        const QByteArray select = QStringLiteral("SELECT %1 FROM \"payrt\" WHERE \"transaction type\" = 'P' ORDER BY \"recordid\"")
                                      .arg(cols.join(QStringLiteral(", ")))
                                      .toUtf8();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(from, select.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QVariant> row;
            for (int i = 0; i < cols.size(); ++i) {
                // The type is asked of each value, not of the column, because SQLite can hold
                // different types in one column. A null becomes an invalid QVariant, and the
                // insert loop picks the bind call from what is kept here.
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: row.emplace_back(qint64(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, i)); break;
                case SQLITE_NULL: row.emplace_back(); break;
                default:
                    // The bytes are copied, as SQLite's pointer is good only until the next step
                    // or finalize.
                    row.emplace_back(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                                sqlite3_column_bytes(st, i)));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        sqlite3_close(from);
    }
    // The path is fetched first, then the engine closes its own connection, so the raw handle does
    // not share the file with it while the clock runs.
    const QString file = target.databaseFile();
    target.db->close();
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // SQLite keeps added functions per connection, so a handle opened here does not have the
    // engine's until they are registered.
    engine::registerSqliteFunctions(db);
    // With synchronous=FULL in WAL mode a commit waits for the log to reach the disk, so that wait
    // is part of the time measured per payment.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    auto prepare = [&](const QByteArray &sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        return st;
    };
    sqlite3_stmt *rate = prepare(rateSql), *counterRead = prepare(counterReadSql),
                 *counterWrite = prepare(counterWriteSql), *headerRead = prepare(headerReadSql),
                 *headerWrite = prepare(headerWriteSql), *insert = prepare(insertSql(cols, false));
    bool failed = false;
    const int total = int(rows.size()) / 2;
    for (auto _ : state) {
        for (int i = 0; i < total; ++i) {
            // Takes the write lock at once, so no other writer can change the counter between its
            // read and its update.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            // SQLITE_STATIC is enough for a literal, which outlives the statement. The texts bound
            // further down are temporaries and need SQLITE_TRANSIENT, which makes SQLite copy
            // them.
            sqlite3_bind_text(rate, 1, "EUR", 3, SQLITE_STATIC);
            while (sqlite3_step(rate) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_double(rate, 0));
            sqlite3_reset(rate);
            sqlite3_step(counterRead);
            const qint64 id = sqlite3_column_int64(counterRead, 0);
            const double high = sqlite3_column_double(counterRead, 1);
            // The id and the number are copied out before the reset, which ends the row. Without a
            // reset a statement holds its read open and refuses new bindings.
            sqlite3_reset(counterRead);
            sqlite3_bind_int64(counterWrite, 1, id);
            // One update draws the numbers of both records: 100000 becomes 100002, then 100004.
            // The inserted rows keep the transaction numbers they were stored with and do not use
            // this value.
            sqlite3_bind_double(counterWrite, 2, high + 2);
            // Failures are gathered in a flag and reported after the loop. Once it is set, ||
            // skips the later checked steps.
            failed = failed || sqlite3_step(counterWrite) != SQLITE_DONE;
            sqlite3_reset(counterWrite);
            for (int k = 0; k < 2; ++k) {
                const std::vector<QVariant> &row = rows[size_t(2 * i + k)];
                for (size_t c = 0; c < row.size(); ++c) {
                    const QVariant &v = row[c];
                    const int n = int(c + 1);
                    // Parameters count from 1 and the row from 0, hence n = c + 1. The integer
                    // test matches LongLong because integers were stored as qint64.
                    if (!v.isValid())
                        sqlite3_bind_null(insert, n);
                    else if (v.metaType().id() == QMetaType::LongLong)
                        sqlite3_bind_int64(insert, n, v.toLongLong());
                    else if (v.metaType().id() == QMetaType::Double)
                        sqlite3_bind_double(insert, n, v.toDouble());
                    else
                        sqlite3_bind_text(insert, n, v.toByteArray().constData(), int(v.toByteArray().size()),
                                          SQLITE_TRANSIENT);
                }
                failed = failed || sqlite3_step(insert) != SQLITE_DONE;
                sqlite3_reset(insert);
                // The number comes from the position, not from the row: i = 3 and k = 1 give
                // P000007, the second invoice of payment 3.
                const QByteArray inv = invoiceNo(2 * i + k).toUtf8();
                sqlite3_bind_text(headerRead, 1, inv.constData(), int(inv.size()), SQLITE_TRANSIENT);
                failed = failed || sqlite3_step(headerRead) != SQLITE_ROW;
                const qint64 header = sqlite3_column_int64(headerRead, 0);
                double v[6];
                for (int f = 0; f < 6; ++f)
                    v[f] = sqlite3_column_double(headerRead, f + 1);
                sqlite3_reset(headerRead);
                sqlite3_bind_int64(headerWrite, 1, header);
                // For an untouched invoice the cash amounts go from 0, 0, 0 to 1000, 1000, 600 and
                // the receivable amounts from 1000, 1000, 600 to 0.
                sqlite3_bind_double(headerWrite, 2, v[0] + 1000);
                sqlite3_bind_double(headerWrite, 3, v[1] + 1000);
                sqlite3_bind_double(headerWrite, 4, v[2] + 600);
                sqlite3_bind_double(headerWrite, 5, v[3] - 1000);
                sqlite3_bind_double(headerWrite, 6, v[4] - 1000);
                sqlite3_bind_double(headerWrite, 7, v[5] - 600);
                failed = failed || sqlite3_step(headerWrite) != SQLITE_DONE;
                sqlite3_reset(headerWrite);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    if (failed)
        state.SkipWithError(sqlite3_errmsg(db));
    // All statements have to be finalized before the close; sqlite3_close refuses to close a
    // connection that still has some.
    for (sqlite3_stmt *st : {rate, counterRead, counterWrite, headerRead, headerWrite, insert})
        sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * total);
}

// The same work as the SQLite version, through libpq. Here the engine's connection to the target
// stays open, and the raw connection is a second one to the same database.
void BM_RawPaymentsPg(benchmark::State &state)
{
    if (!postedPg) {
        state.SkipWithError("BM_PostPayments/pg must run first");
        return;
    }
    Company target(true, QStringLiteral("raw"));
    const QStringList cols = columnsOf(*postedPg->db, QStringLiteral("RT"));
    PGconn *from = bench::rawConnection(postedPg->db->connection());
    std::vector<std::vector<QByteArray>> rows;
    // Runs parallel to rows. PQgetvalue gives an empty string for a null, so the difference would
    // be lost without these flags.
    std::vector<std::vector<bool>> nulls;
    {
        const QByteArray select = QStringLiteral("SELECT %1 FROM \"payrt\" WHERE \"transaction type\" = 'P' ORDER BY \"recordid\"")
                                      .arg(cols.join(QStringLiteral(", ")))
                                      .toUtf8();
        PGresult *r = PQexec(from, select.constData());
        for (int row = 0; row < PQntuples(r); ++row) {
            std::vector<QByteArray> values;
            std::vector<bool> isNull;
            for (int i = 0; i < int(cols.size()); ++i) {
                isNull.push_back(PQgetisnull(r, row, i));
                values.emplace_back(PQgetvalue(r, row, i));
            }
            rows.push_back(std::move(values));
            nulls.push_back(std::move(isNull));
        }
        PQclear(r);
    }
    PQfinish(from);
    PGconn *c = bench::rawConnection(target.db->connection());
    // Only reports a failure; it neither clears the result nor leaves the function. Clearing is up
    // to the caller.
    auto check = [&](PGresult *r) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            state.SkipWithError(PQresultErrorMessage(r));
    };
    const std::pair<const char *, QByteArray> statements[] = {
        {"rate", rateSql}, {"counterRead", counterReadSql}, {"counterWrite", counterWriteSql},
        {"headerRead", headerReadSql}, {"headerWrite", headerWriteSql}, {"insert", insertSql(cols, true)}};
    for (const auto &[name, sql] : statements) {
        // No parameter types are given, so the server infers them from the columns, and all values
        // can be sent as text.
        PGresult *p = PQprepare(c, name, forPostgres(sql).constData(), 0, nullptr);
        check(p);
        PQclear(p);
    }
    // The caller owns the result and must clear it. Parameters cannot be null here, as constData()
    // gives a pointer even for an empty array; the insert therefore builds its own list of values.
    auto run = [&](const char *name, const std::vector<QByteArray> &params) {
        std::vector<const char *> values;
        for (const QByteArray &p : params)
            values.push_back(p.constData());
        PGresult *r = PQexecPrepared(c, name, int(values.size()), values.data(), nullptr, nullptr, 0);
        check(r);
        return r;
    };
    const int total = int(rows.size()) / 2;
    for (auto _ : state) {
        for (int i = 0; i < total; ++i) {
            PQclear(PQexec(c, "BEGIN"));
            PQclear(run("rate", {QByteArrayLiteral("EUR")}));
            {
                PGresult *r = run("counterRead", {});
                const QByteArray id = PQgetvalue(r, 0, 0);
                // The 'f' format with no decimals keeps the number whole, as in 100002. The
                // default format has six significant digits and would write 1000000 as 1e+06.
                const QByteArray high = QByteArray::number(QByteArray(PQgetvalue(r, 0, 1)).toDouble() + 2, 'f', 0);
                PQclear(r);
                PQclear(run("counterWrite", {id, high}));
            }
            for (int k = 0; k < 2; ++k) {
                PGresult *r = nullptr;
                const size_t at = size_t(2 * i + k);
                std::vector<const char *> values;
                // A null pointer is how libpq is told of an SQL null. The other pointers refer
                // into rows, which stays unchanged during the loop.
                for (size_t col = 0; col < rows[at].size(); ++col)
                    values.push_back(nulls[at][col] ? nullptr : rows[at][col].constData());
                r = PQexecPrepared(c, "insert", int(values.size()), values.data(), nullptr, nullptr, 0);
                check(r);
                PQclear(r);
                r = run("headerRead", {invoiceNo(2 * i + k).toUtf8()});
                // Copied into a QByteArray because the text belongs to the result and goes with
                // PQclear, while the id is still needed for the update.
                const QByteArray header = PQgetvalue(r, 0, 0);
                double v[6];
                for (int f = 0; f < 6; ++f)
                    v[f] = QByteArray(PQgetvalue(r, 0, f + 1)).toDouble();
                PQclear(r);
                auto n = [](double x) { return QByteArray::number(x, 'f', 0); };
                PQclear(run("headerWrite", {header, n(v[0] + 1000), n(v[1] + 1000), n(v[2] + 600), n(v[3] - 1000),
                                            n(v[4] - 1000), n(v[5] - 600)}));
            }
            PQclear(PQexec(c, "COMMIT"));
        }
    }
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * total);
}

void BM_PostPaymentsSqlite(benchmark::State &state)
{
    // The company is made before payAll starts the timed loop, and kept in the global for
    // BM_RawPayments/sqlite.
    postedSqlite = std::make_unique<Company>(false, QStringLiteral("posted"));
    payAll(state, *postedSqlite->db);
}

void BM_PostPaymentsPg(benchmark::State &state)
{
    postedPg = std::make_unique<Company>(true, QStringLiteral("posted"));
    payAll(state, *postedPg->db);
}

void BM_PostPaymentsEachSqlite(benchmark::State &state)
{
    // A company of its own, since the invoices of the posted one are paid already. It lasts only
    // for this function.
    Company each(false, QStringLiteral("each"));
    payAll(state, *each.db, false);
}

void BM_PostPaymentsEachPg(benchmark::State &state)
{
    Company each(true, QStringLiteral("each"));
    payAll(state, *each.db, false);
}

// 100,000 more open invoices of the customer: the 2,000 copied 50 times with
// new invoice and transaction numbers, then planner statistics gathered.
void fillToHundredThousand(engine::Database &db)
{
    engine::Connection &c = db.connection();
    for (const QString &suffix : {QStringLiteral("ST"), QStringLiteral("RT")}) {
        const QStringList cols = columnsOf(db, suffix);
        for (int copy = 1; copy <= 50; ++copy) {
            // Starts as the plain column list, so a column not changed below copies its own value.
            // In copy 3, transaction 101 becomes 3000101, invoice P000001 becomes X3P000001 and
            // customer/invoice becomes CUST01X3P000001.
            QStringList values = cols;
            for (QString &v : values) {
                if (v == QLatin1String("\"transaction\""))
                    v = QStringLiteral("\"transaction\" + %1").arg(copy * 1000000);
                else if (v == QLatin1String("\"invoice\""))
                    v = QStringLiteral("'X%1' || \"invoice\"").arg(copy);
                else if (v == QLatin1String("\"customer/invoice\""))
                    v = QStringLiteral("\"customer\" || 'X%1' || \"invoice\"").arg(copy);
            }
            engine::TransactionGuard guard(db);
            // The limit of 1000000 selects only the originals, whose highest number is 199901;
            // copies start at 1000001. Each round thus adds 2,000 rows and not a multiple of the
            // earlier copies, which makes 50 * 2,000 = 100,000 per table.
            c.exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%1\" WHERE \"transaction\" < %4")
                       .arg(physical(suffix), cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))
                       .arg(1000000));
            guard.commit();
        }
    }
    // The payments' numbers come after all of them.
    c.exec(QStringLiteral("UPDATE \"payrf\" SET \"high tran number\" = 600000"));
    // Comes last because the planner's statistics describe the tables as they are when it runs;
    // gathered earlier, they would miss the copied rows.
    c.exec(QStringLiteral("ANALYZE"));
}

void payIntoFull(benchmark::State &state, bool postgres)
{
    Company full(postgres, QStringLiteral("full"));
    fillToHundredThousand(*full.db);
    {
        // Shows in the report that the filling worked: 2,000 + 100,000 = 102,000 headers. The
        // block closes the table's scope before the payments are timed.
        engine::Table st(*full.db, core + QStringLiteral("ST"));
        st.open();
        state.counters["invoices before"] = double(st.recordCount());
    }
    payAll(state, *full.db);
}

void BM_PostPaymentsFullSqlite(benchmark::State &state)
{
    payIntoFull(state, false);
}
void BM_PostPaymentsFullPg(benchmark::State &state)
{
    payIntoFull(state, true);
}

}

// Benchmarks run in the order of registration, so this one has to stand before
// BM_RawPayments/sqlite, which needs its records.
BENCHMARK(BM_PostPaymentsSqlite)->Name("BM_PostPayments/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PostPaymentsEachSqlite)->Name("BM_PostPaymentsEach/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawPaymentsSqlite)->Name("BM_RawPayments/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PostPaymentsFullSqlite)->Name("BM_PostPaymentsFull/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks(
        argc, argv,
        [] {
            // As for SQLite, this must be registered before BM_RawPayments/pg.
            benchmark::RegisterBenchmark("BM_PostPayments/pg", BM_PostPaymentsPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
            benchmark::RegisterBenchmark("BM_PostPaymentsEach/pg", BM_PostPaymentsEachPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
            benchmark::RegisterBenchmark("BM_RawPayments/pg", BM_RawPaymentsPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
            benchmark::RegisterBenchmark("BM_PostPaymentsFull/pg", BM_PostPaymentsFullPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        },
        [] {
            // Drops the two kept companies here, as globals would otherwise hold them until static
            // destruction after main.
            postedSqlite.reset();
            postedPg.reset();
        });
}
