// Posting sales invoices: 1,000 invoices of five lines each, one transaction
// per invoice as the invoice window saves them, through Invoicing::postInvoice,
// against the minimal raw writes of the very same rows:
//   BM_PostInvoices/X    1,000 invoices into an empty company (X: sqlite, pg)
//   BM_RawInvoices/X     the rows BM_PostInvoices/X stored (five SI rows, the ST
//                        header, three RT records per invoice), read back and
//                        written again per invoice through the raw API (sqlite3;
//                        libpq) into tables the engine made for another company
//                        (same columns, same indexes), with the reads a
//                        save makes (the currency's rate, the document
//                        number row, the customer's due days and identity)
//                        and its two counter draws (read and update)
//   BM_PostInvoicesFull/X   1,000 invoices into a company that already holds
//                        100,000 invoices (its rows made by copying 1,000
//                        posted ones with new transaction numbers)
//   BM_RawInvoicesFull/sqlite  BM_RawInvoices/sqlite into such a company: how
//                        much of the slower rate is the larger files' own
// Items per second are invoices per second (wall-clock time). Report the
// ratios PostInvoices/RawInvoices and PostInvoicesFull/PostInvoices of one run.
#include "bench/support/BenchMain.h"
#include "bench/support/BenchDatabase.h"
#include "bench/support/BenchPg.h"
#include "core/CompanySchema.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"
#include "engine/sql/SqliteFunctions.h"
#include "sales/InvoicePosting.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

using bench::server;

namespace {

// Also the stride of the invoice numbers: postAll numbers round r from r * 1000, so its first
// round posts B1000 to B1999 and a further round would start at B2000.
constexpr int invoices = 1000;
// The leading part of the company's table names. The statements in drawSql, lookupSql and
// fillToHundredThousand spell it out in lower case ("bensf", "benra"), so a change here has to be
// made there as well.
const QString core = QStringLiteral("BEN");

// The home and the reference currency both differ from the USD that draft() puts on the invoices;
// lookupSql reads the rate under that same code.
Invoicing::PostingSettings settings()
{
    Invoicing::PostingSettings s;
    s.core = core;
    s.homeCurrency = QStringLiteral("GBP");
    s.referenceCurrency = QStringLiteral("EUR");
    s.currencyRate = 0.6;
    s.taxRates = {175, 0, 135, 0, 0, 0, 0, 0, 0, 0};
    return s;
}

// Invoices differ in number and date alone, so the work per invoice stays even. The date runs
// through 300 days and starts again: n = 1000 gives 1 January plus 100 days, 10 April 2024, and
// the largest offset, 299, still falls in 2024.
Invoicing::InvoiceDraft draft(int n)
{
    Invoicing::InvoiceDraft d;
    d.invoice = QStringLiteral("B%1").arg(n);
    d.customer = QStringLiteral("CUST01");
    d.salesPerson = QStringLiteral("ANN");
    d.reference = QStringLiteral("PO-7");
    d.terms = QStringLiteral("30 DAYS");
    d.currency = QStringLiteral("USD");
    d.date = QDate(2024, 1, 1).addDays(n % 300);
    const engine::Currency price = engine::Currency::fromCount(125000);   // 12.5
    for (int i = 1; i <= 5; ++i)
        d.lines.push_back({i, QStringLiteral("Item %1").arg(i), double(i), QStringLiteral("A"), QString(), price,
                           price.times(i)});
    return d;
}

// A company's tables with the counter rows and the customer.
void prepareCompany(engine::Database &db)
{
    CompanySchema::createCompanyTables(db, core, core, CompanySchema::CompanyDetails{});
    // Writes one row through the engine's own Table, opened anew for each call; a field that isn't
    // listed is left as append() set it.
    auto add = [&](const QString &table, const std::vector<std::pair<QString, QVariant>> &values) {
        engine::Table t(db, table);
        t.open();
        t.append();
        for (const auto &[f, v] : values)
            t.fieldByName(f).setValue(v);
        t.post();
    };
    // The code has to be the one draft() puts on its invoices and lookupSql asks for.
    add(core + QStringLiteral("RA"), {{QStringLiteral("Customer"), QStringLiteral("CUST01")},
                                      {QStringLiteral("Due Days"), 30.0}, {QStringLiteral("Status"), 57.0}});
    add(core + QStringLiteral("SF"), {{QStringLiteral("High Tran Number"), 0.0}});
    // RF gets two rows where SF gets one. The raw draws take the row with the lowest recordid, so
    // they advance the first of the two and leave the second alone.
    add(core + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 0.0}});
    add(core + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 0.0}});
}

// Shared by the runs into an empty and into a full company. The settings are made once before the
// clock runs, while building each draft is part of the measured time.
void postAll(benchmark::State &state, engine::Database &db)
{
    const Invoicing::PostingSettings s = settings();
    int round = 0;
    for (auto _ : state) {
        // Counted up before use, so numbering begins at 1000 rather than 0. The postings of
        // fillToHundredThousand use 900000 to 900999, far above what a single round reaches.
        ++round;
        for (int i = 0; i < invoices; ++i)
            Invoicing::postInvoice(db, s, draft(round * invoices + i));
    }
    state.SetItemsProcessed(state.iterations() * invoices);
}

// A company of the run, on one back end, kept until the end so that the raw
// benchmark can read what the engine stored.
struct Company : bench::BenchDatabase {
    // The tag keeps the databases of one run apart: "posted", "raw", "rawfull" and "full" can
    // exist side by side. The base class is constructed before this body runs, so db is there for
    // prepareCompany to fill.
    Company(bool postgres, const QString &tag) : BenchDatabase(postgres, QStringLiteral("sales_") + tag) { prepareCompany(*db); }
};

// Empty until BM_PostInvoices/sqlite has run, which is what rawInvoicesSqlite tests before it
// reads from it. The second callback in main releases both companies.
std::unique_ptr<Company> postedSqlite;   // what BM_PostInvoices/sqlite stored
std::unique_ptr<Company> postedPg;

// Turns SI into "bensi". The raw statements put names in double quotes, and PostgreSQL compares
// quoted names with their case, so the lower case is needed.
QString physical(const QString &suffix) { return (core + suffix).toLower(); }

// The rows an invoice writes, table by table, in the order a save writes them.
struct InvoiceTable {
    QString suffix;
    // The raw runs cut the stored rows into invoices by this count alone: invoice i owns the rows
    // from i * rowsPerInvoice on, in recordid order. If posting came to write another number of
    // rows, the cuts would fall in the middle of invoices.
    int rowsPerInvoice;
};
// SI has to keep a place at the front only in the sense that the raw runs work out the number of
// invoices from the first entry, here 5000 rows / 5 = 1000; the order is also the order of the raw
// inserts.
const InvoiceTable invoiceTables[] = {{QStringLiteral("SI"), 5}, {QStringLiteral("ST"), 1}, {QStringLiteral("RT"), 3}};

// The columns of a table the engine made, without the row number.
QStringList columnsOf(engine::Database &db, const QString &suffix)
{
    QStringList cols;
    // One list serves the SELECT and the INSERT alike, so the value read at position i belongs to
    // placeholder i + 1. The quotes are part of each entry, and names with spaces such as "high
    // tran number" depend on them.
    for (const engine::FieldDef &f : db.table(core + suffix).info.fields)
        cols << u'"' + f.name.toLower() + u'"';
    return cols;
}

// Gives for two columns VALUES (?1, ?2) on SQLite and VALUES ($1, $2) on PostgreSQL.
QByteArray insertSql(const QString &table, const QStringList &cols, bool postgres)
{
    QStringList marks;
    for (int i = 1; i <= cols.size(); ++i)
        marks << (postgres ? QStringLiteral("$%1").arg(i) : QStringLiteral("?%1").arg(i));
    // All three texts go in through one arg() call, which doesn't look for place markers inside
    // text it has just inserted, so a percent sign in a column name does no harm.
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
        .toUtf8();
}

// Kept in pairs: entry 2 * c reads counter c and entry 2 * c + 1 advances the row that was read.
// Both raw runs address the statements by this rule, so a new counter needs two entries and a
// higher loop limit there.
const QByteArray drawSql[] = {
    // Read and advance the first row of a counter table (SF, then RF), as a save draws its numbers.
    "SELECT \"recordid\", \"high tran number\" FROM \"bensf\" ORDER BY \"recordid\" LIMIT 1",
    "UPDATE \"bensf\" SET \"high tran number\" = \"high tran number\" + 1 WHERE \"recordid\" = ?1",
    "SELECT \"recordid\", \"high tran number\" FROM \"benrf\" ORDER BY \"recordid\" LIMIT 1",
    "UPDATE \"benrf\" SET \"high tran number\" = \"high tran number\" + 1 WHERE \"recordid\" = ?1",
};

// The reads of a save besides the counters, by key as the save makes them:
// the invoice currency's rate, the document numbers (the second row is the
// invoice's), the customer's due days and identity.
const QByteArray lookupSql[] = {
    "SELECT \"conversion rate\" FROM \"beneu\" WHERE \"code\" = 'USD'",
    "SELECT \"prefix\", \"number\" FROM \"docnums\" ORDER BY \"recordid\" LIMIT 2",
    "SELECT \"due days\", \"status\" FROM \"benra\" WHERE \"customer\" = 'CUST01'",
};

// Takes its argument by value, so the shared drawSql text stays as it is for SQLite. Replacing ?1
// is enough because a draw has at most that one parameter.
QByteArray forPostgres(QByteArray sql) { return sql.replace("?1", "$1"); }

// A company holding 100,000 invoices: 1,000 posted, then their rows copied
// 99 times with transaction numbers moved past the others, the counters
// moved past them all, and planner statistics gathered.
void fillToHundredThousand(engine::Database &db)
{
    const Invoicing::PostingSettings s = settings();
    for (int i = 0; i < invoices; ++i)
        Invoicing::postInvoice(db, s, draft(900000 + i));
    engine::Connection &c = db.connection();
    // The highest recordid of each table before copying starts, in the order of invoiceTables. It
    // limits every copy to the posted rows; without it the second copy would also take the rows of
    // the first, and the tables would double each time.
    std::vector<qint64> lastPosted;
    for (const InvoiceTable &t : invoiceTables) {
        auto r = c.select(QStringLiteral("SELECT MAX(\"recordid\") FROM \"%1\"").arg(physical(t.suffix)));
        lastPosted.push_back(r->next() ? r->value(0).toLongLong() : 0);
    }
    // 99 copies of 1,000 invoices and the 1,000 posted ones make 100,000. Each copy is one
    // transaction over all three tables, which spares a commit per invoice.
    for (int copy = 1; copy < 100; ++copy) {
        engine::TransactionGuard guard(db);
        for (size_t k = 0; k < std::size(invoiceTables); ++k) {
            const InvoiceTable &t = invoiceTables[k];
            const QStringList cols = columnsOf(db, t.suffix);
            QStringList values = cols;
            // Changes the entry in the select list only, while the column list keeps the plain
            // name. Copy 3 selects "transaction" + 600000. The pattern is anchored at both quotes,
            // so a longer column name that contains the word isn't touched.
            values.replaceInStrings(QRegularExpression(QStringLiteral("^\"transaction\"$")),
                                    QStringLiteral("\"transaction\" + %1").arg(copy * 200000));
            // The first arg() call fills %1 to %3 and leaves %4 for the second one. The table is
            // read and written in the same statement, and recordid isn't among the columns, so the
            // new rows get numbers of their own.
            c.exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%1\" WHERE \"recordid\" <= %4")
                       .arg(physical(t.suffix), cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))
                       .arg(lastPosted[k]));
        }
        guard.commit();
    }
    // There is no WHERE in these updates, so both rows of RF take the new value, not just the one
    // the draws use.
    c.exec(QStringLiteral("UPDATE \"bensf\" SET \"high tran number\" = 200000"));
    c.exec(QStringLiteral("UPDATE \"benrf\" SET \"high tran number\" = 200000"));
    c.exec(QStringLiteral("ANALYZE"));
}

// Raw SQLite: the same file settings as the engine (WAL, synchronous FULL,
// BEGIN IMMEDIATE per invoice), the engine's SQL functions registered (the
// engine's tables may have indexes that use them).
// With `full`, the target company first holds 100,000 invoices as
// BM_PostInvoicesFull's does, and the rows written get transaction numbers
// past the copies' own.
void rawInvoicesSqlite(benchmark::State &state, bool full)
{
    // Benchmarks run in the order they are registered, which puts the posting first, but a filter
    // on the command line can leave it out; then there are no rows to write.
    if (!postedSqlite) {
        state.SkipWithError("BM_PostInvoices/sqlite must run first");
        return;
    }
    Company target(false, full ? QStringLiteral("rawfull") : QStringLiteral("raw"));
    // Filling happens through the engine and before the timed loop, so it doesn't count towards
    // the result.
    if (full)
        fillToHundredThousand(*target.db);
    // Half the step of 200000 between the copies: a stored number n is written as n + 100000,
    // which is as far from the original n as from its first copy, n + 200000.
    const qint64 transactionShift = full ? 100000 : 0;
    // The stored rows, read before the clock runs.
    struct Source { QByteArray insert; std::vector<std::vector<QVariant>> rows; int perInvoice; };
    // Written with its quotes because columnsOf returns quoted names and indexOf below compares
    // whole entries.
    const QString transactionColumn = QStringLiteral("\"transaction\"");
    std::vector<Source> sources;
    {
        sqlite3 *from = nullptr;
        sqlite3_open(postedSqlite->databaseFile().toUtf8().constData(), &from);
        for (const InvoiceTable &t : invoiceTables) {
            const QStringList cols = columnsOf(*postedSqlite->db, t.suffix);
            Source src{insertSql(physical(t.suffix), cols, false), {}, t.rowsPerInvoice};
            // The order by recordid brings the rows back as they were stored, which is what lets
            // the loop below cut them into invoices by count.
            const QByteArray select = QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY \"recordid\"")
                                          .arg(cols.join(QStringLiteral(", ")), physical(t.suffix)).toUtf8();
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(from, select.constData(), -1, &st, nullptr);
            // Stays -1 when no shift is wanted or the table has no such column; i never equals it
            // then, and each value is taken over unchanged.
            const qsizetype shifted = transactionShift != 0 ? cols.indexOf(transactionColumn) : -1;
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::vector<QVariant> row;
                for (int i = 0; i < cols.size(); ++i) {
                    // A null stays null and falls through to the switch; adding the shift to it
                    // would turn it into a number.
                    if (i == shifted && sqlite3_column_type(st, i) != SQLITE_NULL) {
                        row.emplace_back(sqlite3_column_double(st, i) + double(transactionShift));
                        continue;
                    }
                    // SQLite gives a type to each value rather than to the column, so it is asked
                    // for value by value. The QVariant keeps it, and bind picks its call from
                    // that.
                    switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: row.emplace_back(qint64(sqlite3_column_int64(st, i))); break;
                    case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, i)); break;
                    case SQLITE_NULL: row.emplace_back(); break;
                    default:
                        row.emplace_back(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                                    sqlite3_column_bytes(st, i)));
                    }
                }
                src.rows.push_back(std::move(row));
            }
            sqlite3_finalize(st);
            sources.push_back(std::move(src));
        }
        sqlite3_close(from);
    }
    const QString file = target.databaseFile();
    // The engine lets go of the file before the raw connection opens it, so BEGIN IMMEDIATE has no
    // other connection of this program to wait for.
    target.db->close();
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // Has to come before the inserts are prepared: SQLite can't prepare an insert into a table
    // whose index uses a function it doesn't know.
    engine::registerSqliteFunctions(db);
    // WAL is a property of the file, but synchronous belongs to the connection, so the engine's
    // setting doesn't carry over. FULL makes each commit wait for the log to reach the disk, a
    // large share of what is measured.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    std::vector<sqlite3_stmt *> inserts, draws;
    for (const Source &src : sources) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, src.insert.constData(), -1, &st, nullptr);
        inserts.push_back(st);
    }
    for (const QByteArray &sql : drawSql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        draws.push_back(st);
    }
    std::vector<sqlite3_stmt *> lookups;
    for (const QByteArray &sql : lookupSql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        lookups.push_back(st);
    }
    // Parameters count from 1 and the row from 0. Every column is bound each time, nulls included,
    // because a value bound for the previous row would otherwise remain.
    auto bind = [](sqlite3_stmt *st, const std::vector<QVariant> &row) {
        for (size_t i = 0; i < row.size(); ++i) {
            const QVariant &v = row[i];
            const int n = int(i + 1);
            // An invalid QVariant is how the reading loop stored a null. Text is passed with
            // SQLITE_TRANSIENT, so SQLite copies it during the call and the temporary byte array
            // may go.
            if (!v.isValid())
                sqlite3_bind_null(st, n);
            else if (v.metaType().id() == QMetaType::LongLong)
                sqlite3_bind_int64(st, n, v.toLongLong());
            else if (v.metaType().id() == QMetaType::Double)
                sqlite3_bind_double(st, n, v.toDouble());
            else
                sqlite3_bind_text(st, n, v.toByteArray().constData(), int(v.toByteArray().size()), SQLITE_TRANSIENT);
        }
    };
    bool failed = false;
    const int total = int(sources.front().rows.size()) / sources.front().perInvoice;
    for (auto _ : state) {
        for (int i = 0; i < total; ++i) {
            // Takes the write lock at once, before the reads, instead of when the first update
            // asks for it.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (sqlite3_stmt *st : lookups) {
                // Steps to the end because the document number query returns two rows.
                // DoNotOptimize keeps the compiler from dropping the column read.
                while (sqlite3_step(st) == SQLITE_ROW)
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
                sqlite3_reset(st);
            }
            // c = 0 uses draws 0 and 1 for SF, c = 1 uses draws 2 and 3 for RF.
            for (int c = 0; c < 2; ++c) {
                sqlite3_step(draws[size_t(2 * c)]);
                // The number has to be fetched before the reset, which ends the access to the
                // row's columns.
                const qint64 id = sqlite3_column_int64(draws[size_t(2 * c)], 0);
                sqlite3_reset(draws[size_t(2 * c)]);
                sqlite3_bind_int64(draws[size_t(2 * c + 1)], 1, id);
                sqlite3_step(draws[size_t(2 * c + 1)]);
                sqlite3_reset(draws[size_t(2 * c + 1)]);
            }
            for (size_t t = 0; t < sources.size(); ++t) {
                for (int r = 0; r < sources[t].perInvoice; ++r) {
                    // Invoice 7 of RT, with three rows each, takes rows 21, 22 and 23.
                    bind(inserts[t], sources[t].rows[size_t(i * sources[t].perInvoice + r)]);
                    // After a first failure the || keeps further inserts from being run, and the
                    // benchmark is marked as failed once the loop is over.
                    failed = failed || sqlite3_step(inserts[t]) != SQLITE_DONE;
                    // A statement that has been stepped must be reset before it takes new values.
                    sqlite3_reset(inserts[t]);
                }
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    if (failed)
        state.SkipWithError(sqlite3_errmsg(db));
    // All statements are finalized before the close, since sqlite3_close refuses to close a
    // connection that still has some.
    for (sqlite3_stmt *st : inserts)
        sqlite3_finalize(st);
    for (sqlite3_stmt *st : draws)
        sqlite3_finalize(st);
    for (sqlite3_stmt *st : lookups)
        sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * total);
}

void BM_RawInvoicesSqlite(benchmark::State &state) { rawInvoicesSqlite(state, false); }
void BM_RawInvoicesFullSqlite(benchmark::State &state) { rawInvoicesSqlite(state, true); }

void BM_PostInvoicesSqlite(benchmark::State &state)
{
    // Created before the loop, so making the tables isn't timed, and held in the global so that
    // its rows outlive this function.
    postedSqlite = std::make_unique<Company>(false, QStringLiteral("posted"));
    postAll(state, *postedSqlite->db);
}

void BM_PostInvoicesPg(benchmark::State &state)
{
    postedPg = std::make_unique<Company>(true, QStringLiteral("posted"));
    postAll(state, *postedPg->db);
}

void BM_RawInvoicesPg(benchmark::State &state)
{
    if (!postedPg) {
        state.SkipWithError("BM_PostInvoices/pg must run first");
        return;
    }
    Company target(true, QStringLiteral("raw"));
    // Both connections are finished by this function: the source one as soon as the rows are in
    // memory, the target one after the loop. Unlike the SQLite run, the engine's own connection to
    // the target stays open.
    PGconn *from = bench::rawConnection(postedPg->db->connection());
    PGconn *c = bench::rawConnection(target.db->connection());
    // The stored rows as text, read before the clock runs.
    struct Source { int perInvoice; int columns; std::vector<std::vector<QByteArray>> rows; std::vector<std::vector<bool>> nulls; };
    std::vector<Source> sources;
    // Numbers the prepared inserts ins0 to ins2 in the order of invoiceTables; the timed loop
    // builds the same names from its index into sources.
    int k = 0;
    for (const InvoiceTable &t : invoiceTables) {
        const QStringList cols = columnsOf(*postedPg->db, t.suffix);
        Source src{t.rowsPerInvoice, int(cols.size()), {}, {}};
        const QByteArray select = QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY \"recordid\"")
                                      .arg(cols.join(QStringLiteral(", ")), physical(t.suffix)).toUtf8();
        PGresult *r = PQexec(from, select.constData());
        for (int row = 0; row < PQntuples(r); ++row) {
            std::vector<QByteArray> values;
            std::vector<bool> nulls;
            for (int i = 0; i < src.columns; ++i) {
                // Nulls need a list of their own because PQgetvalue returns an empty string for a
                // null as well as for an empty text.
                nulls.push_back(PQgetisnull(r, row, i));
                values.emplace_back(PQgetvalue(r, row, i));
            }
            src.rows.push_back(std::move(values));
            src.nulls.push_back(std::move(nulls));
        }
        PQclear(r);
        const QByteArray name = "ins" + QByteArray::number(k++);
        // No parameter types are given, so the server takes them from the columns, and values read
        // as text can be sent back as text.
        PGresult *p = PQprepare(c, name.constData(), insertSql(physical(t.suffix), cols, true).constData(), 0, nullptr);
        // An error reported before the loop makes the loop run no rounds at all.
        if (PQresultStatus(p) != PGRES_COMMAND_OK)
            state.SkipWithError(PQresultErrorMessage(p));
        PQclear(p);
        sources.push_back(std::move(src));
    }
    PQfinish(from);
    // These results are cleared unread. If a statement couldn't be prepared, running it fails in
    // the loop, and check() reports that.
    for (int d = 0; d < 4; ++d)
        PQclear(PQprepare(c, ("draw" + QByteArray::number(d)).constData(), forPostgres(drawSql[d]).constData(), 0, nullptr));
    for (int l = 0; l < int(std::size(lookupSql)); ++l)
        PQclear(PQprepare(c, ("lookup" + QByteArray::number(l)).constData(), lookupSql[l].constData(), 0, nullptr));
    // A select answers with PGRES_TUPLES_OK and an insert or update with PGRES_COMMAND_OK, so both
    // count as success.
    auto check = [&](PGresult *r) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            state.SkipWithError(PQresultErrorMessage(r));
    };
    const int total = int(sources.front().rows.size()) / sources.front().perInvoice;
    for (auto _ : state) {
        for (int i = 0; i < total; ++i) {
            PQclear(PQexec(c, "BEGIN"));
            for (int l = 0; l < int(std::size(lookupSql)); ++l) {
                PGresult *r = PQexecPrepared(c, ("lookup" + QByteArray::number(l)).constData(), 0, nullptr, nullptr,
                                             nullptr, 0);
                check(r);
                PQclear(r);
            }
            for (int d = 0; d < 2; ++d) {
                PGresult *r = PQexecPrepared(c, ("draw" + QByteArray::number(2 * d)).constData(), 0, nullptr, nullptr, nullptr, 0);
                check(r);
                // Copied out because PQclear frees the text the result holds, while values[] still
                // points to it in the update. An empty counter table gives 0.
                const QByteArray id = PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray("0");
                PQclear(r);
                const char *values[] = {id.constData()};
                r = PQexecPrepared(c, ("draw" + QByteArray::number(2 * d + 1)).constData(), 1, values, nullptr, nullptr, 0);
                check(r);
                PQclear(r);
            }
            for (size_t t = 0; t < sources.size(); ++t) {
                const QByteArray name = "ins" + QByteArray::number(qsizetype(t));
                for (int row = 0; row < sources[t].perInvoice; ++row) {
                    const size_t at = size_t(i * sources[t].perInvoice + row);
                    // A null pointer is how libpq is told of a null. The other pointers lead into
                    // sources, which isn't changed during the loop, so no text is copied here.
                    std::vector<const char *> values;
                    for (int col = 0; col < sources[t].columns; ++col)
                        values.push_back(sources[t].nulls[at][size_t(col)] ? nullptr : sources[t].rows[at][size_t(col)].constData());
                    PGresult *r = PQexecPrepared(c, name.constData(), sources[t].columns, values.data(), nullptr, nullptr, 0);
                    check(r);
                    PQclear(r);
                }
            }
            PQclear(PQexec(c, "COMMIT"));
        }
    }
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * total);
}

void postIntoFull(benchmark::State &state, bool postgres)
{
    Company full(postgres, QStringLiteral("full"));
    fillToHundredThousand(*full.db);
    {
        // Reports how full the company really was before timing. ST has one row per invoice, so
        // its record count is the number of invoices. The block ends the table's life before
        // posting starts.
        engine::Table st(*full.db, core + QStringLiteral("ST"));
        st.open();
        state.counters["invoices before"] = double(st.recordCount());
    }
    postAll(state, *full.db);
}

void BM_PostInvoicesFullSqlite(benchmark::State &state) { postIntoFull(state, false); }
void BM_PostInvoicesFullPg(benchmark::State &state) { postIntoFull(state, true); }

}

// The order of these lines matters, as BM_RawInvoices/sqlite reads what BM_PostInvoices/sqlite
// stored. One iteration is fixed because a second would post into a company that is no longer
// empty and, in the raw runs, write the same rows again. Real time is used because waiting for the
// disk or the server takes no processor time here.
BENCHMARK(BM_PostInvoicesSqlite)->Name("BM_PostInvoices/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawInvoicesSqlite)->Name("BM_RawInvoices/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PostInvoicesFullSqlite)->Name("BM_PostInvoicesFull/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawInvoicesFullSqlite)->Name("BM_RawInvoicesFull/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks(
        argc, argv,
        [] {
            // Registered from the callback and not by the macro, so these exist only if
            // runBenchmarks calls it. The posting again comes before the raw run that needs its
            // rows.
            benchmark::RegisterBenchmark("BM_PostInvoices/pg", BM_PostInvoicesPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
            benchmark::RegisterBenchmark("BM_RawInvoices/pg", BM_RawInvoicesPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
            benchmark::RegisterBenchmark("BM_PostInvoicesFull/pg", BM_PostInvoicesFullPg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
        },
        [] {
            // Releases the kept companies from within main's call instead of leaving them to the
            // destruction of globals after main.
            postedSqlite.reset();
            postedPg.reset();
        });
}
