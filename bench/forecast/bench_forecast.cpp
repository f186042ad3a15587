// The forecast's history step (ForecastTable::importLedgerHistory: the
// ledger query, grouped per transaction, read once and summed per period into
// FcstMem) over a ledger of VANTORELL_BENCH_LEDGER_ROWS rows (1,000,000) on a
// folder database, against the same first pass and a grouping run by the
// sqlite3 shell on the same file; and the sales funnel opening (its query, the bars
// and the first picture) over VANTORELL_BENCH_FUNNEL_ROWS open activities
// (100,000).
#include "bench/support/BenchWindowMain.h"
#include "core/CompanySchema.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "sales/AccountsCompany.h"
#include "sales/ForecastTable.h"
#include "sales/Funnel.h"
#include "sales/FunnelChart.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Unset, non-numeric, zero and negative values all give the fallback, so the fixtures never get a
// row count below 1.
int sizeFrom(const char *name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

// For statements whose result rows don't matter. A failure ends the whole program through qFatal,
// so there is no error path to handle at the call and the message needs no freeing.
void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        qFatal("%s: %s", sql, error);
    }
}

// Tables made by the engine, rows written raw (the engine's database closed).
struct Ledger {
    // The folder and the database in it are deleted with this object, so it must outlive every
    // Database or shell that reads them.
    QTemporaryDir dir;
    int rows;
    explicit Ledger(int rowCount) : rows(rowCount)
    {
        {
            // This inner scope destroys the engine's database and session before the raw
            // connection below opens the same file.
            engine::Session s(QStringLiteral("LedgerMaker"));
            engine::Database db(s, QStringLiteral("LedgerMakerDB"));
            db.setDirectory(dir.path());
            db.open();
            AccountsCompany::createAccountingCompany(db, QStringLiteral("BVX"));
        }
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(dir.path()).filePath(QStringLiteral("vantorell.db")).toUtf8().constData(), &db);
        // One transaction around all the inserts; otherwise SQLite would commit each row
        // separately and filling a million rows would take far longer.
        exec(db, "BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO bvxrt(\"date\", \"transaction\", \"transaction type\", baseamount1, "
                           "euramount1) VALUES (?, ?, ?, ?, ?)",
                           -1, &st, nullptr);
        // Two years from 1 January 2025 (ledger day 155229): per entry a main
        // record and a continuation, every fifth entry a payment.
        for (int i = 0; i < rows; ++i) {
            // Two neighbouring rows share an entry: i = 6 and i = 7 both give entry 3.
            const int entry = i / 2;
            // Dates rise evenly with the entry and stay under 155959, the end of the two years.
            // The + 1 keeps the divisor above zero when there is only one row.
            sqlite3_bind_double(st, 1, 155229 + (entry * 730.0) / (rows / 2 + 1));
            // Entry 3 gets transactions 301 and 302; the last digit tells the main record (1) from
            // its continuation (2).
            sqlite3_bind_double(st, 2, entry * 100.0 + 1 + i % 2);
            sqlite3_bind_text(st, 3, entry % 5 == 4 ? "P" : "I", 1, SQLITE_STATIC);
            sqlite3_bind_double(st, 4, 1000 + entry % 977);
            sqlite3_bind_double(st, 5, 900 + entry % 977);
            sqlite3_step(st);
            // A stepped statement must be reset before it can be bound again. Old bindings survive
            // the reset, but all five are overwritten on the next pass.
            sqlite3_reset(st);
        }
        // The statement has to be finalized first, as sqlite3_close refuses to close a connection
        // that still has one.
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
};

// Built on the first call and then shared by both ledger benchmarks, which call it before their
// timed loops so that filling the table is not measured.
Ledger &ledger()
{
    static Ledger l(sizeFrom("VANTORELL_BENCH_LEDGER_ROWS", 1000000));
    return l;
}

void BM_HistoryStep(benchmark::State &state)
{
    Ledger &l = ledger();
    engine::Session s(QStringLiteral("HistoryBench"));
    engine::Database db(s, QStringLiteral("HistoryBenchDB"));
    db.setDirectory(l.dir.path());
    engine::Database &memory = engine::Session::defaultSession().memoryDatabase();
    for (auto _ : state) {
        // The range covers the same 730 days as the generated rows and as the shell query's 155229
        // to 155958.
        ForecastTable::importLedgerHistory(db, memory, QStringLiteral("BVX"),
                                           ForecastTable::LedgerSource::SalesInvoices,
                                           ForecastTable::LedgerAmounts::Local, Forecast::Grouping::Week,
                                           QDate(2025, 1, 1), QDate(2026, 12, 31));
    }
    state.counters["ledger_rows"] = l.rows;
}
BENCHMARK(BM_HistoryStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same first pass and a weekly grouping in the sqlite3 shell.
void BM_HistoryStepSqliteShell(benchmark::State &state)
{
    Ledger &l = ledger();
    // For transaction 301, seqno is 300 and indx 1, so HAVING keeps it; 302 gives indx 2 and is
    // dropped. Weeks are whole sevens of the day number: 155229 / 7 truncates to 22175, and the
    // next week starts at day 155232.
    const QString sql = QStringLiteral(
        "CREATE TEMP TABLE firstpass AS SELECT \"date\", \"transaction\", "
        "CAST(\"transaction\"/10 AS INTEGER)*10 AS seqno, "
        "\"transaction\"-CAST(\"transaction\"/10 AS INTEGER)*10 AS indx, CAST(\"date\"/7 AS INTEGER) AS wks, "
        "SUM(baseamount1/100.0) AS sales FROM bvxrt WHERE \"transaction type\" = 'I' AND \"date\" >= 155229 "
        "AND \"date\" <= 155958 GROUP BY \"transaction\" HAVING indx = 1;"
        "CREATE TEMP TABLE secondpass AS SELECT min(\"date\") AS \"date\", wks, SUM(sales) AS total "
        "FROM firstpass GROUP BY wks; SELECT count(*) FROM secondpass;");
    for (auto _ : state) {
        QProcess shell;
        // Process start and opening the file count towards the time. The temporary tables vanish
        // with the shell, so each iteration can create them anew.
        shell.start(QStringLiteral("sqlite3"), {QDir(l.dir.path()).filePath(QStringLiteral("vantorell.db")), sql});
        shell.waitForFinished(-1);
        benchmark::DoNotOptimize(shell.readAllStandardOutput());
    }
}
BENCHMARK(BM_HistoryStepSqliteShell)->Unit(benchmark::kMillisecond)->Iterations(3);

// Filled in the same two phases as Ledger: the engine makes the tables and is closed, then SQLite
// writes the rows directly.
struct Activities {
    QTemporaryDir dir;
    int rows;
    explicit Activities(int rowCount) : rows(rowCount)
    {
        {
            engine::Session s(QStringLiteral("FunnelMaker"));
            engine::Database db(s, QStringLiteral("FunnelMakerDB"));
            db.setDirectory(dir.path());
            db.open();
            for (const auto &t : CompanySchema::companyTables(QStringLiteral("T01"), QStringLiteral("BVX"), {})) {
                const QString n = t.definition.name.toUpper();
                // Only these three tables of the company schema are created; the name is
                // upper-cased first so its stored case doesn't matter.
                if (n == QLatin1String("T01EV") || n == QLatin1String("T01VR") || n == QLatin1String("BVXRA"))
                    CompanySchema::createWithSeedRows(db, t);
            }
        }
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(dir.path()).filePath(QStringLiteral("vantorell.db")).toUtf8().constData(), &db);
        exec(db, "BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO t01ev(eventid, customerid, resourceid, \"date\", status, probability, "
                           "value, evalue) VALUES (?, ?, 1, ?, ?, 50, ?, ?)",
                           -1, &st, nullptr);
        // Read once, so a fill that runs past midnight still counts back from a single day. Dates
        // run from today to 29 days ago.
        const QDate today = QDate::currentDate();
        for (int i = 0; i < rows; ++i) {
            sqlite3_bind_int(st, 1, 100 + i);
            sqlite3_bind_int(st, 2, 1 + i % 500);
            const QByteArray d = today.addDays(-(i % 30)).toString(Qt::ISODate).toLatin1();
            // SQLITE_TRANSIENT makes SQLite copy the text, because d is destroyed at the end of
            // each pass while the binding stays on the statement.
            sqlite3_bind_text(st, 3, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 4, i % 8);
            sqlite3_bind_int64(st, 5, qint64(1000 + i % 97) * 10000);   // Currency: ten-thousandths
            sqlite3_bind_int64(st, 6, qint64(900 + i % 97) * 10000);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
};

void BM_FunnelOpens(benchmark::State &state)
{
    // Static and ahead of the loop, so the rows are written once, outside the timing, even if the
    // library calls this function again.
    static Activities a(sizeFrom("VANTORELL_BENCH_FUNNEL_ROWS", 100000));
    engine::Session s(QStringLiteral("FunnelBench"));
    engine::Database db(s, QStringLiteral("FunnelBenchDB"));
    db.setDirectory(a.dir.path());
    for (auto _ : state) {
        // A new window each pass, so its query runs again; its destruction at the end of the pass
        // is timed too.
        TSalesFunnel w({&db, QStringLiteral("T01"), &db, QStringLiteral("BVX")});
        w.resize(800, 600);
        // grab() paints the window into a pixmap without showing it, which forces the first
        // picture to be drawn.
        benchmark::DoNotOptimize(w.grab());
        // Expects one bar per activity; a mismatch marks the run as an error instead of reporting
        // the time of an incomplete chart.
        if (int(w.Chart->chart().bars.size()) != a.rows)
            state.SkipWithError("not every activity was drawn");
    }
    state.counters["activities"] = a.rows;
}
BENCHMARK(BM_FunnelOpens)->Unit(benchmark::kMillisecond)->Iterations(3);

}

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv);
}
