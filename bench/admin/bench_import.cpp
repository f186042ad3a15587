// The data import against the tools it stands beside (SQLite folder databases):
//   BM_ImportContacts     100,000 contacts from a CSV file (kind 6) into an
//                         empty company (made beforehand, not timed): file,
//                         staging table, contact table, in one transaction.
//                         Counter rss_above_idle_MB: the peak resident size
//                         during the import above the size before it, with the
//                         company open.
//   BM_Sqlite3ShellImport the sqlite3 shell's ".import" of the same file into a
//                         table of the same 42 columns in a fresh database
//   BM_ImportInvoices     10,000 invoices of five lines (kind 9) into an empty
//                         company (made beforehand, not timed)
//   BM_PostInvoices       the same 10,000 invoices posted one by one through
//                         Invoicing::postInvoice, as the invoice window saves,
//                         into a company made the same way
// Sizes: VANTORELL_BENCH_IMPORT_ROWS (contacts), VANTORELL_BENCH_IMPORT_INVOICES.
#include "admin/ImportCopy.h"
#include "admin/ImportKinds.h"
#include "admin/ImportStaging.h"
#include "bench/support/BenchDatabase.h"
#include "bench/support/BenchMain.h"
#include "core/CompanySchema.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "sales/InvoicePosting.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

// Prefixes the table names of every benchmark company, so customer CUST01 goes into BENRA. The
// import receives it as its file stub and the posting run as its core, so both work on the tables
// prepareCompany made.
const QString stub = QStringLiteral("BEN");
// Default sizes. main may replace both from the environment before the CSV files are written,
// because the files, the posting loop and the item counters all have to use the same numbers.
int contactRows = 100000;
int invoiceCount = 10000;
// Holds both CSV files for the whole process. As a static object it removes the folder with its
// contents at normal exit.
QTemporaryDir files;

QString contactsFile() { return files.filePath(QStringLiteral("contacts.csv")); }
QString invoicesFile() { return files.filePath(QStringLiteral("invoices.csv")); }

// Builds the title row from the import's own field descriptions, in their order, so that the
// columns written below line up with what kindInfo gives for that kind.
QByteArray titles(int kind)
{
    QStringList labels;
    for (const auto &f : Import::kindInfo(kind).fields)
        labels << f.label();
    return labels.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// A file written before the runs reaches the disk first, so that no run
// reads it while the system is still writing it out.
void settle(QFile &f)
{
    // The flush has to come first: fsync only covers bytes the system already has, and would miss
    // those still in QFile's own buffer.
    if (!f.flush() || ::fsync(f.handle()) != 0)
        throw std::runtime_error("cannot write a benchmark file");
}

void writeContacts()
{
    QFile f(contactsFile());
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the contacts file");
    f.write(titles(6));
    for (int i = 0; i < contactRows; ++i) {
        // One row of 42 cells, as many as the table of the shell benchmark has; adding or dropping
        // a comma shifts all later cells. The note has a comma inside its quotes, so a reader must
        // honour quoting. Each arg() call fills every place of the lowest marker left: row 1000
        // gets "First 1000", "Company 23 Ltd" (1000 % 977) and "D16" (1000 % 24).
        f.write(QStringLiteral(",,\"First %1\",\"Last %1\",01/02/1980,,\"Mr.\",\"Company %2 Ltd\",\"Manager\","
                               "\"%1 Main Street\",\"Dublin\",\"Leinster\",\"D%3\",\"Ireland\",\"Met at the fair, "
                               "wants a quote\",\"+353 1 %1\",\"+353 86 %1\",,,,15,19,,,,1,\"c%1@example.ie\",,,,,"
                               "\"u1\",\"u2\",,,,,,,,,\"KOBLIN\"\r\n")
                    .arg(i)
                    .arg(i % 977)
                    .arg(i % 24)
                    .toUtf8());
    }
    settle(f);
}

void writeInvoices()
{
    QFile f(invoicesFile());
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the invoices file");
    f.write(titles(9));
    const auto fields = Import::kindInfo(9).fields;
    // Writes one row from name and value pairs, finding each cell by the field's name, so callers
    // need not know the column order. A name that matches no field adds nothing to the row. Values
    // are joined without quotes and so must not contain a comma.
    auto line = [&](const std::vector<std::pair<const char *, QString>> &values) {
        // Starts with one empty cell per field, so fields the caller does not name still keep
        // their place in the row.
        QStringList cells(qsizetype(fields.size()));
        for (const auto &[name, value] : values)
            for (size_t i = 0; i < fields.size(); ++i)
                if (QString::fromUtf8(fields[i].name) == QString::fromUtf8(name))
                    cells[qsizetype(i)] = value;
        f.write(cells.join(QLatin1Char(',')).toUtf8() + "\r\n");
    };
    for (int n = 0; n < invoiceCount; ++n) {
        const QString invoice = QStringLiteral("B%1").arg(n);
        // Dates repeat after 300 invoices and stay within one year: the last offset, 299 days,
        // gives 26/10/2024.
        const QString date = QDate(2024, 1, 1).addDays(n % 300).toString(QStringLiteral("dd/MM/yyyy"));
        // Five lines of 12.50 x i plus 17.5% tax: 187.50 net, 32.8125 tax.
        line({{"Date", date}, {"Customer Code", QStringLiteral("CUST01")}, {"Invoice No.", invoice},
              {"Sales Person", QStringLiteral("ANN")}, {"Currency", QStringLiteral("USD")},
              {"Terms", QStringLiteral("30 DAYS")}, {"Order No.", QStringLiteral("PO-7")},
              {"Total Invoice Value", QStringLiteral("220.31")}, {"Tax1 Amount", QStringLiteral("32.81")},
              {"N/L Debtors Account", QStringLiteral("1100")}, {"N/L Tax1 Account", QStringLiteral("2200")},
              {"N/L Sales Income A/c", QStringLiteral("4000")}, {"Line", QStringLiteral("0")}});
        for (int i = 1; i <= 5; ++i)
            line({{"Invoice No.", invoice}, {"Currency", QStringLiteral("USD")}, {"Line", QString::number(i)},
                  {"Description", QStringLiteral("Item %1").arg(i)}, {"Quantity", QString::number(i)},
                  {"Tax Code1", QStringLiteral("A")}, {"Unit Cost", QStringLiteral("12.5")},
                  {"Total Cost", QString::number(12.5 * i)}});
    }
    settle(f);
}

void prepareCompany(engine::Database &db)
{
    CompanySchema::createCompanyTables(db, stub, stub, CompanySchema::CompanyDetails{});
    // Appends and posts a single row through a table object of its own, which is gone again before
    // the next row is added.
    auto add = [&](const QString &table, const std::vector<std::pair<QString, QVariant>> &values) {
        engine::Table t(db, table);
        t.open();
        t.append();
        for (const auto &[f, v] : values)
            t.fieldByName(f).setValue(v);
        t.post();
    };
    // The one customer that all invoices name, in the CSV file as well as in the posted drafts.
    add(stub + QStringLiteral("RA"), {{QStringLiteral("Customer"), QStringLiteral("CUST01")},
                                      {QStringLiteral("Due Days"), 30.0}, {QStringLiteral("Status"), 57.0}});
    add(stub + QStringLiteral("SF"), {{QStringLiteral("High Tran Number"), 0.0}});
    add(stub + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 0.0}});
    add(stub + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 0.0}});
}

// Reads one figure from the Linux process status. The key includes its colon: from "VmRSS:   1234
// kB" the text after the key is trimmed and cut at the blank, leaving 1234. Gives 0 when the file
// cannot be opened or has no such line.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').front().toLong();
    return 0;
}

void resetPeak()
{
    // Writing 5 here makes Linux set the peak resident size (VmHWM) back to the present size, so a
    // later reading covers only what happened since. If the file cannot be opened, the old peak
    // stays.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// One import of a kind's file into a company made beforehand (an import
// goes into a company that exists; making it is not timed).
void importOnce(bench::BenchDatabase &company, int kind, const QString &path)
{
    // The staging table lives in the session's memory database; only the copy step is given the
    // company's own database.
    engine::Database &memory = company.session->memoryDatabase();
    // Has to run before the table object below opens the staging table, since that table's layout
    // depends on the kind.
    Import::rebuildStaging(memory, kind);
    engine::Table staging(memory, QString::fromUtf8(Import::kindInfo(kind).stagingTable));
    staging.setExclusive(true);
    staging.open();
    const Import::LoadResult loaded = Import::loadStaging(kind, path, staging);
    if (!loaded.ok)
        throw std::runtime_error(loaded.message.toStdString());
    Import::CopySettings s;
    s.fileStub = stub;
    s.currencyRate = 0.6;
    s.userResourceId = 1;
    Import::copyStaging(kind, staging, *company.db, s, loaded.fileRows);
    // The table is closed before it is dropped, which leaves the memory database without this
    // import's rows.
    staging.close();
    staging.deleteTable();
}

// Hands over ownership, so that a benchmark can destroy the company with reset() at a moment it
// chooses, while its timer is paused.
std::unique_ptr<bench::BenchDatabase> freshCompany(const QString &tag)
{
    auto company = std::make_unique<bench::BenchDatabase>(false, tag);
    prepareCompany(*company->db);
    return company;
}

void BM_ImportContacts(benchmark::State &state)
{
    double above = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto company = freshCompany(QStringLiteral("import"));
        // Comes after the company is made, so that memory used in building it does not count as
        // the import's peak. The idle size is read next, as the base to subtract.
        resetPeak();
        const long idle = statusKb("VmRSS:");
        state.ResumeTiming();
        importOnce(*company, 6, contactsFile());
        // Read while the company is still open. Both figures are in kilobytes: a peak of 307,200
        // over an idle 102,400 gives 200 MB.
        above = std::max(above, double(statusKb("VmHWM:") - idle) / 1024.0);
        state.PauseTiming();
        // Destroyed explicitly while the timer is paused; left to the end of the scope, the
        // clean-up would be timed.
        company.reset();
        state.ResumeTiming();
    }
    state.counters["rss_above_idle_MB"] = above;
    state.SetItemsProcessed(state.iterations() * contactRows);
}
BENCHMARK(BM_ImportContacts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Sqlite3ShellImport(benchmark::State &state)
{
    QStringList columns;
    // Quoted as SQL identifiers, because field names may hold blanks, dots or slashes, as "N/L
    // Sales Income A/c" does among the invoice fields.
    for (const auto &f : Import::kindInfo(6).fields)
        columns << QStringLiteral("\"%1\"").arg(QString::fromUtf8(f.name));
    // The table is created first, so the shell would take the title row for data; "--skip 1"
    // passes over it.
    const QString script = QStringLiteral("CREATE TABLE contacts(%1);\n.import --csv --skip 1 '%2' contacts\n")
                               .arg(columns.join(QLatin1Char(',')), contactsFile());
    for (auto _ : state) {
        // Declared before the process object and so destroyed after it: the folder is removed once
        // the shell is gone. Both lie within the timed section, as does starting the shell.
        QTemporaryDir dir;
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("shell.db"))});
        shell.write(script.toUtf8());
        // Ends the shell's input, which makes it quit after the import. Without this the wait
        // below would run to its limit of ten minutes.
        shell.closeWriteChannel();
        if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
            state.SkipWithError(shell.readAllStandardError().constData());
    }
    state.SetItemsProcessed(state.iterations() * contactRows);
}
// Real time matters here: the work is done in a child process, whose processor time the
// benchmark's own CPU clock does not see.
BENCHMARK(BM_Sqlite3ShellImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ImportInvoices(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto company = freshCompany(QStringLiteral("import"));
        state.ResumeTiming();
        importOnce(*company, 9, invoicesFile());
        state.PauseTiming();
        company.reset();
        state.ResumeTiming();
    }
    // Counts invoices, not file rows: 10,000 invoices are 60,000 rows. BM_PostInvoices counts the
    // same way, so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * invoiceCount);
}
BENCHMARK(BM_ImportInvoices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PostInvoices(benchmark::State &state)
{
    Invoicing::PostingSettings s;
    s.core = stub;
    s.homeCurrency = QStringLiteral("GBP");
    s.referenceCurrency = QStringLiteral("EUR");
    s.currencyRate = 0.6;
    s.taxRates = {175, 0, 135, 0, 0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        auto companyMade = freshCompany(QStringLiteral("post"));
        bench::BenchDatabase &company = *companyMade;
        state.ResumeTiming();
        for (int n = 0; n < invoiceCount; ++n) {
            // Repeats number, customer, date and items of writeInvoices. Change both together, or
            // the two benchmarks no longer measure the same invoices.
            Invoicing::InvoiceDraft d;
            d.invoice = QStringLiteral("B%1").arg(n);
            d.customer = QStringLiteral("CUST01");
            d.salesPerson = QStringLiteral("ANN");
            d.reference = QStringLiteral("PO-7");
            d.terms = QStringLiteral("30 DAYS");
            d.currency = QStringLiteral("USD");
            d.date = QDate(2024, 1, 1).addDays(n % 300);
            // The 12.50 of the CSV file, held as a count of ten-thousandths.
            const engine::Currency price = engine::Currency::fromCount(125000);
            for (int i = 1; i <= 5; ++i)
                d.lines.push_back({i, QStringLiteral("Item %1").arg(i), double(i), QStringLiteral("A"), QString(),
                                   price, price.times(i)});
            Invoicing::postInvoice(*company.db, s, d);
        }
        state.PauseTiming();
        companyMade.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * invoiceCount);
}
BENCHMARK(BM_PostInvoices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}

int main(int argc, char **argv)
{
    // The sizes must be known before the files are written from them.
    contactRows = bench::envSize("VANTORELL_BENCH_IMPORT_ROWS", contactRows);
    invoiceCount = bench::envSize("VANTORELL_BENCH_IMPORT_INVOICES", invoiceCount);
    QCoreApplication app(argc, argv);
    writeContacts();
    writeInvoices();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
