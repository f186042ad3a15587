// The data module's running-sum queries over a ledger of 1,000,000 rows of one
// customer, on SQLite:
//   Stats/Translated    SalesStatsQry through translateSql, run through the API
//   Stats/Shell         the same query written by hand for SQLite, run by the sqlite3 shell
//   History/Translated  SalesHistoryQry through translateSql, every row read
//   History/Native      the same written by hand for SQLite (bare columns, one window)
//   History/Shell       the SQL History/Translated runs, run by the sqlite3 shell
// Report the ratios Translated / Shell and Translated / Native of one run.
#include "engine/SqlTranslate.h"
#include "engine/sql/SqliteFunctions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <sqlite3.h>

namespace {

// Makes 200,000 entries of five rows each. The queries keep the rows whose transaction number ends
// in 01, one per entry, so they work on 200,000 of the million.
constexpr int Rows = 1000000;

// Builds the portable IF that tells debits from the rest. Upper() is there because the ledger
// holds the mark in either case.
QString ifD(const QString &then, const QString &otherwise)
{
    return QStringLiteral("IF(Upper(\"Debit or Credit1\") = 'D' THEN %1 ELSE %2)").arg(then, otherwise);
}

// Written in the engine's portable dialect: IF ... THEN, Runsum, mod and :Customer have to go
// through translateSql before SQLite can run them. NULL in the ELSE part keeps other rows out of
// the count, sum and average, while the balance divides them by -100: 2000 adds 20 as a debit and
// takes off 20 as a credit.
const QString StatsSql = QStringList{
    QStringLiteral("Select"),
    QStringLiteral("Count(") + ifD(QStringLiteral("1"), QStringLiteral("NULL")) + QStringLiteral(") as SalesTrans,"),
    QStringLiteral("Sum(") + ifD(QStringLiteral("BaseAmount1/100"), QStringLiteral("NULL")) + QStringLiteral(") as SalesTotal,"),
    QStringLiteral("Avg(") + ifD(QStringLiteral("BaseAmount1/100"), QStringLiteral("NULL")) + QStringLiteral(") as AverageSale,"),
    QStringLiteral("Runsum(") + ifD(QStringLiteral("BaseAmount1/100"), QStringLiteral("BaseAmount1/-100")) + QStringLiteral(") as Balance,"),
    QStringLiteral("MAX(\"Date\") as LastDay, MIN(\"Date\") as FirstDay, History.\"Customer\""),
    QStringLiteral("From BenchRT as History"),
    QStringLiteral("where (Cast(Transaction as Integer) mod 100 = 1) and (Customer =:Customer)"),
    QStringLiteral("Group by Customer")}.join(u'\n');

// The inner SUM totals a customer's group and the outer one runs over the groups. The customer is
// a literal, so the shell can run the text without binding anything.
const char *const StatsNative =
    "SELECT COUNT(CASE WHEN upper(\"debit or credit1\") = 'D' THEN 1 END), "
    "SUM(CASE WHEN upper(\"debit or credit1\") = 'D' THEN \"baseamount1\" / 100.0 END), "
    "AVG(CASE WHEN upper(\"debit or credit1\") = 'D' THEN \"baseamount1\" / 100.0 END), "
    "SUM(SUM(CASE WHEN upper(\"debit or credit1\") = 'D' THEN \"baseamount1\" / 100.0 ELSE \"baseamount1\" / -100.0 END))"
    " OVER (ORDER BY \"customer\" ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW), "
    "MAX(\"date\"), MIN(\"date\"), \"customer\" FROM \"benchrt\" "
    "WHERE CAST(\"transaction\" AS INTEGER) % 100 = 1 AND \"customer\" = 'BIG' GROUP BY \"customer\"";

// No two rows share a transaction number, so each group is a single row and the balance moves on
// by one row at a time.
const QString HistorySql = QStringList{
    QStringLiteral("Select History.\"Date\", History.\"Description1\","),
    QStringLiteral("IF(Upper(\"Debit or Credit1\") = 'C' THEN Amount1/100 ELSE 0) as Credit,"),
    ifD(QStringLiteral("Amount1/100"), QStringLiteral("0")) + QStringLiteral(" as Debit,"),
    QStringLiteral("Runsum(") + ifD(QStringLiteral("Amount1/100"), QStringLiteral("Amount1/-100")) + QStringLiteral(") as Balance,"),
    QStringLiteral("History.\"Customer\", History.\"Transaction\""),
    QStringLiteral("From BenchRT as History"),
    QStringLiteral("where (Cast(Transaction as Integer) mod 100 = 1)  and (Customer =:Customer)"),
    QStringLiteral("Group by Transaction"),
    QStringLiteral("Order by Date")}.join(u'\n');

// The window and the final order both use date and then transaction. The second key settles the
// order of entries on the same day, so each balance belongs to a definite row. Date and
// description may stand outside the GROUP BY because a group has one row.
const char *const HistoryNative =
    "SELECT \"date\", \"description1\", "
    "CASE WHEN upper(\"debit or credit1\") = 'C' THEN \"amount1\" / 100.0 ELSE 0 END, "
    "CASE WHEN upper(\"debit or credit1\") = 'D' THEN \"amount1\" / 100.0 ELSE 0 END, "
    "SUM(SUM(CASE WHEN upper(\"debit or credit1\") = 'D' THEN \"amount1\" / 100.0 ELSE \"amount1\" / -100.0 END))"
    " OVER (ORDER BY \"date\", \"transaction\" ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW), "
    "\"customer\", \"transaction\" FROM \"benchrt\" "
    "WHERE CAST(\"transaction\" AS INTEGER) % 100 = 1 AND \"customer\" = 'BIG' "
    "GROUP BY \"transaction\" ORDER BY \"date\", \"transaction\"";

struct Ledger {
    // Declared first and so destroyed last: the destructor closes the database before the folder
    // with its file is removed.
    QTemporaryDir dir;
    QString path;
    sqlite3 *db = nullptr;
    // Describes benchrt to the translator, which is given no other source for the columns; it has
    // to agree with the CREATE TABLE below.
    engine::TableInfo table;

    Ledger()
    {
        path = dir.filePath(QStringLiteral("ledger.db"));
        sqlite3_open(path.toUtf8().constData(), &db);
        // The translated queries call engine functions such as vt_upper, which this connection
        // must know before it prepares them.
        engine::registerSqliteFunctions(db);
        exec("CREATE TABLE \"benchrt\" (\"recordid\" INTEGER PRIMARY KEY AUTOINCREMENT, \"date\" REAL, "
             "\"transaction\" REAL, \"customer\" TEXT, \"description1\" TEXT, \"debit or credit1\" TEXT, "
             "\"amount1\" REAL, \"baseamount1\" REAL)");
        // One transaction for the million rows; otherwise each insert would be committed on its
        // own.
        exec("BEGIN");
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"benchrt\" (\"date\", \"transaction\", \"customer\", \"description1\", "
                               "\"debit or credit1\", \"amount1\", \"baseamount1\") VALUES (?, ?, 'BIG', ?, ?, ?, ?)",
                           -1, &ins, nullptr);
        for (int i = 0; i < Rows; ++i) {
            // Mostly in date order, every tenth entry back-dated; one in five a continuation record.
            const int entry = i / 5 + 1;
            const int line = i % 5 + 1;
            // Twenty entries share a day by integer division, and every tenth goes back 30 days:
            // entry 39 gets 150001, entry 40 gets 150002 - 30 = 149972. Because of these the
            // running sum can't simply follow the order of insertion.
            const double date = 150000 + entry / 20 - (entry % 10 == 0 ? 30 : 0);
            sqlite3_bind_double(ins, 1, date);
            sqlite3_bind_double(ins, 2, entry * 100.0 + line);
            sqlite3_bind_text(ins, 3, "Invoice", -1, SQLITE_STATIC);
            // One row in seven is a credit, in lower case, so a query that left out upper() would
            // miss it.
            sqlite3_bind_text(ins, 4, i % 7 == 0 ? "c" : "D", -1, SQLITE_STATIC);
            sqlite3_bind_double(ins, 5, 1000 + i % 997);
            sqlite3_bind_double(ins, 6, 2000 + i % 991);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec("COMMIT");
        // The indexes are built after the rows are in, which is quicker than keeping them up to
        // date through a million inserts.
        exec("CREATE UNIQUE INDEX \"benchrt_primary\" ON \"benchrt\" (\"date\", \"transaction\")");
        exec("CREATE INDEX \"benchrt_customer\" ON \"benchrt\" (\"customer\")");
        // Every row has the same customer; the statistics let the planner see how little the
        // customer index narrows the search.
        exec("ANALYZE");

        // F stands for Float and S for String in the loop below. The names are in the spelling of
        // the portable queries, the columns in lower case.
        const char *fields[][2] = {{"Date", "F"}, {"Transaction", "F"}, {"Customer", "S"}, {"Description1", "S"},
                                   {"Debit or Credit1", "S"}, {"Amount1", "F"}, {"BaseAmount1", "F"}};
        table.logicalName = QStringLiteral("BenchRT");
        table.physicalName = QStringLiteral("benchrt");
        for (const auto &f : fields) {
            engine::FieldDef d;
            d.name = QLatin1String(f[0]);
            d.type = f[1][0] == 'F' ? engine::FieldType::Float : engine::FieldType::String;
            d.size = 30;
            table.fields.push_back(d);
        }
        // Names the same columns as benchrt_primary, so the translator knows the key that exists
        // in the file.
        engine::IndexDef primary;
        primary.primary = true;
        primary.unique = true;
        primary.fields = QStringLiteral("Date;Transaction");
        table.indexes.push_back(primary);
    }
    ~Ledger() { sqlite3_close(db); }

    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    engine::TranslatedSql translate(const QString &portable) const
    {
        engine::TranslateOptions o;
        // Finds the one table whatever the case of its name and gives nullptr for others. The
        // pointer leads to this object's own member, so the object has to outlive the translation.
        o.lookup = [this](const QString &name) {
            return name.compare(table.logicalName, Qt::CaseInsensitive) == 0 ? &table : nullptr;
        };
        return engine::translateSql(portable, o);
    }

    // Runs a query binding 'BIG' to every parameter; returns the rows read.
    qint64 run(const QByteArray &sql, int params)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
        // SQLite treats $1 as a name, not as a position, so its index is looked up first. A
        // parameter used several times under one name needs a single binding.
        for (int i = 1; i <= params; ++i)
            sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, QByteArray("$" + QByteArray::number(i)).constData()),
                              "BIG", -1, SQLITE_STATIC);
        qint64 rows = 0;
        // Reads to the end, since a query that is only started wouldn't do the work of the later
        // rows. Column 4 is the balance in HistoryNative and the last day in StatsNative.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            benchmark::DoNotOptimize(sqlite3_column_double(stmt, 4));
        }
        sqlite3_finalize(stmt);
        return rows;
    }
};

// Fills the ledger on the first call and shares it from then on. The benchmarks call it before
// their loops, so the filling isn't timed.
Ledger &ledger()
{
    static Ledger l;
    return l;
}

void statsTranslated(benchmark::State &state)
{
    Ledger &l = ledger();
    for (auto _ : state) {
        // Translation is inside the loop, so its cost is part of the measured time.
        const engine::TranslatedSql t = l.translate(StatsSql);
        benchmark::DoNotOptimize(l.run(t.sql.toUtf8(), int(t.paramNames.size())));
    }
}

void statsShell(benchmark::State &state)
{
    Ledger &l = ledger();
    const QString script = l.dir.filePath(QStringLiteral("stats.sql"));
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(StatsNative) + ";\n");
    f.close();
    // The SQL goes in through a file, so its quotes needn't be escaped for the command line; the
    // paths themselves must not contain a single quote. Each round includes starting the shell and
    // opening the database.
    const QByteArray command = "sqlite3 -batch '" + l.path.toUtf8() + "' < '" + script.toUtf8() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0)
            state.SkipWithError("the sqlite3 shell failed");
    }
}

void historyTranslated(benchmark::State &state)
{
    Ledger &l = ledger();
    qint64 rows = 0;
    for (auto _ : state) {
        const engine::TranslatedSql t = l.translate(HistorySql);
        // Counts the rows of the last round. The counter should match that of History/Native,
        // 200,000 for this ledger, which shows that both queries did the same work.
        rows = l.run(t.sql.toUtf8(), int(t.paramNames.size()));
    }
    state.counters["rows"] = double(rows);
}

void historyNative(benchmark::State &state)
{
    Ledger &l = ledger();
    qint64 rows = 0;
    for (auto _ : state)
        rows = l.run(HistoryNative, 0);
    state.counters["rows"] = double(rows);
}

// The very SQL historyTranslated runs, given to the sqlite3 shell with the
// customer bound as its parameter. The shell has none of the engine's SQL
// functions: vt_upper becomes SQLite's upper(), the same on this ASCII data.
void historyShell(benchmark::State &state)
{
    Ledger &l = ledger();
    // Translated once before the loop, unlike in historyTranslated, so the shell's time holds no
    // translation.
    const engine::TranslatedSql t = l.translate(HistorySql);
    QByteArray script;
    // Sets $1, $2 and so on ahead of the query, because the shell keeps parameter values by name
    // and an unset one would count as null.
    for (int i = 1; i <= int(t.paramNames.size()); ++i)
        script += ".parameter set $" + QByteArray::number(i) + " 'BIG'\n";
    // Works on a copy, since replace() changes the string in place and the check below needs the
    // translated text as it was.
    script += QString(t.sql).replace(QStringLiteral("vt_upper("), QStringLiteral("upper(")).toUtf8() + ";\n";
    const QString scriptPath = l.dir.filePath(QStringLiteral("history.sql"));
    QFile f(scriptPath);
    f.open(QIODevice::WriteOnly);
    f.write(script);
    f.close();
    // Takes out the one function that has a replacement and looks for any other vt_ name. If one
    // is left, the benchmark is reported as failed and its loop doesn't run.
    if (t.sql.contains(QLatin1String("vt_")) && QString(t.sql).remove(QLatin1String("vt_upper(")).contains(QLatin1String("vt_")))
        state.SkipWithError("the history SQL uses an engine function the shell lacks");
    const QByteArray command = "sqlite3 -batch '" + l.path.toUtf8() + "' < '" + scriptPath.toUtf8() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.constData()) != 0)
            state.SkipWithError("the sqlite3 shell failed");
    }
}

}

// No iteration count is fixed, as the queries only read and can be repeated on the same ledger.
// For the two shell runs the real time is the one to compare, because the work of a child process
// isn't in this process's CPU time.
BENCHMARK(statsTranslated)->Name("Stats/Translated")->Unit(benchmark::kMillisecond);
BENCHMARK(statsShell)->Name("Stats/Shell")->Unit(benchmark::kMillisecond);
BENCHMARK(historyTranslated)->Name("History/Translated")->Unit(benchmark::kMillisecond);
BENCHMARK(historyNative)->Name("History/Native")->Unit(benchmark::kMillisecond);
BENCHMARK(historyShell)->Name("History/Shell")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
