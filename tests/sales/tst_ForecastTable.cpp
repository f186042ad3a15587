/*
 * Checks the forecast work table from raw sales to saved file. Test sales are posted to a company
 * database, or written to a text file, and then imported into one table in the session's memory
 * database; prepare completes that table and returns a summary of it. The tests compare both the
 * summary and the rows read back from the table. As the tests share that memory table, each one
 * begins with an import or a fill that replaces what an earlier test left there.
 */
#include "sales/ForecastTable.h"

#include "engine/Field.h"
#include "engine/Table.h"
#include "sales/LedgerDates.h"
#include "tests/support/AccountingCompany.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace ForecastTable;
using Forecast::Grouping;

namespace {

engine::Database &memory()
{
    return engine::Session::defaultSession().memoryDatabase();
}

const QString core = AccountingCompany::core;

// An RT record: a main record (Transaction m x 100 + 1) or a continuation.
void addLedgerRecord(engine::Database &db, const QDate &date, int transaction, const QString &type, double base,
                     double euro)
{
    // Amounts go into RT in hundredths, so a base of 10000 comes out of the import as 100. The
    // transaction number decides whether the record counts: 1001 and 1101 are main records, 1002
    // is not.
    engine::Table rt(db, core + QStringLiteral("RT"));
    rt.open();
    rt.append();
    rt.fieldByName(QStringLiteral("Date")).setAsFloat(Ledger::dayNumber(date));
    rt.fieldByName(QStringLiteral("Transaction")).setAsFloat(transaction);
    rt.fieldByName(QStringLiteral("Transaction Type")).setAsString(type);
    rt.fieldByName(QStringLiteral("BaseAmount1")).setAsFloat(base);
    rt.fieldByName(QStringLiteral("EurAmount1")).setAsFloat(euro);
    rt.post();
}

void addOrder(engine::Database &db, const QDate &date, const QString &number, double base, double euro)
{
    engine::Table sh(db, core + QStringLiteral("SH"));
    sh.open();
    sh.append();
    // SH takes a count of days from 30 December 1899, where 1 January 2025 is 45658. The RT helper
    // goes through Ledger::dayNumber instead, so the two helpers cannot swap their date lines.
    sh.fieldByName(QStringLiteral("ODate")).setAsFloat(double(QDate(1899, 12, 30).daysTo(date)));
    sh.fieldByName(QStringLiteral("Order No.")).setAsString(number);
    // Unlike the RT amounts, these are whole currency units: 90 is read back as 90, not 0.9.
    sh.fieldByName(QStringLiteral("CstNetBase")).setAsFloat(base);
    sh.fieldByName(QStringLiteral("CstNetEuro")).setAsFloat(euro);
    sh.post();
}

struct Row {
    int period;
    double yr1;
    friend bool operator==(const Row &, const Row &) = default;
};

// Reads Period and Yr1 in the order the table itself gives. The expected lists ascend by period,
// so a change in the table's order would fail the tests as much as a wrong amount.
std::vector<Row> workRows()
{
    std::vector<Row> rows;
    engine::Table t(memory(), WorkTable);
    t.open();
    for (t.first(); !t.eof(); t.next())
        rows.push_back({t.fieldByName(QStringLiteral("Period")).asInteger(),
                        t.fieldByName(QStringLiteral("Yr1")).asFloat()});
    return rows;
}

// Turns rows into text such as "1:475.5 2:1", so that a failed comparison shows both lists in
// full. Numbers are written with six significant digits, which also hides tiny rounding
// differences in sums: 0.8 is "0.8" even if its last binary digits are off.
QString describe(const std::vector<Row> &rows)
{
    QStringList parts;
    for (const Row &r : rows)
        parts << QStringLiteral("%1:%2").arg(r.period).arg(r.yr1);
    return parts.join(QLatin1Char(' '));
}

// A few rows of FcstMem as a file or a ledger would give them.
void fill(const std::vector<std::tuple<int, QVariant, QVariant>> &rows)
{
    // Starting from a new table keeps rows of an earlier fill or import from mixing with these.
    recreate(memory());
    engine::Table t(memory(), WorkTable);
    t.open();
    for (const auto &[period, yr1, yr0] : rows) {
        t.append();
        // Period 1 is dated 1 January 2025 and period 5 is dated 1 May, so the dates stay in step
        // with the periods even where a period is left out.
        t.fieldByName(QStringLiteral("Date")).setAsDate(QDate(2025, 1, 1).addMonths(period - 1));
        t.fieldByName(QStringLiteral("Period")).setAsInteger(period);
        // Passing the QVariant on unchanged lets a row have an empty cell, which is not the same
        // as a zero: an empty QVariant() stands for a year without a value.
        t.fieldByName(QStringLiteral("Yr1")).setValue(yr1);
        t.fieldByName(QStringLiteral("Yr0")).setValue(yr0);
        t.post();
    }
}

}

// Qt Test runs the private slots in the order they stand. A slot whose name ends in _data supplies
// rows, and the slot of the same name without the ending runs once for each of them; slots without
// such a partner run once.
class TestForecastTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Invoices summed per period: main records only (continuation records
    // and other transaction types are left out), amounts in hundredths; a
    // period without sales below the last one is added with 0; nothing
    // after the last.
    void ledgerInvoicesByPeriod_data()
    {
        CompanyTestDb::addBackendRows();
    }
    void ledgerInvoicesByPeriod()
    {
        COMPANY_TEST_DB(t);
        AccountingCompany::build(t->db());
        // 2025: 6 Jan is week 2, 27 Jan week 5, 3 Mar week 10 (month 3), 2 Jun week 23 (quarter 2).
        addLedgerRecord(t->db(), QDate(2025, 1, 6), 1001, QStringLiteral("I"), 10000, 8000);
        // Falls on the same day as the main record before it, so counting it by mistake would lift
        // week 2 by 999.
        addLedgerRecord(t->db(), QDate(2025, 1, 6), 1002, QStringLiteral("I"), 99900, 99900);   // continuation
        // Shares week 2 with the sale of 6 January: 10000 + 2550 hundredths give the 125.5
        // expected there.
        addLedgerRecord(t->db(), QDate(2025, 1, 8), 1101, QStringLiteral("I"), 2550, 2000);
        addLedgerRecord(t->db(), QDate(2025, 1, 27), 1201, QStringLiteral("I"), 5000, 4000);
        addLedgerRecord(t->db(), QDate(2025, 1, 28), 1301, QStringLiteral("P"), 7700, 7700);     // a payment
        addLedgerRecord(t->db(), QDate(2025, 3, 3), 1401, QStringLiteral("I"), 30000, 25000);
        addLedgerRecord(t->db(), QDate(2025, 6, 2), 1501, QStringLiteral("I"), 100, 80);
        // Its 1234.00 would spoil the totals or add a row if the end of the range were not kept.
        addLedgerRecord(t->db(), QDate(2026, 1, 2), 1601, QStringLiteral("I"), 123400, 100000);   // after the range

        struct Case {
            Grouping grouping;
            LedgerAmounts amounts;
            std::vector<Row> rows;
        };
        // The same ledger is read four ways. The reference amounts of the first quarter are 8000 +
        // 2000 + 4000 + 25000 = 39000 hundredths, hence 390, against 475.5 in local amounts.
        const Case cases[] = {
            {Grouping::Week, LedgerAmounts::Local,
             {{1, 0}, {2, 125.5}, {3, 0}, {4, 0}, {5, 50}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 300},
              {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0},
              {21, 0}, {22, 0}, {23, 1}}},
            {Grouping::Month, LedgerAmounts::Local, {{1, 175.5}, {2, 0}, {3, 300}, {4, 0}, {5, 0}, {6, 1}}},
            {Grouping::Quarter, LedgerAmounts::Local, {{1, 475.5}, {2, 1}}},
            {Grouping::Quarter, LedgerAmounts::Reference, {{1, 390}, {2, 0.8}}},
        };
        // The passes share one memory table, and the 23 weeks come before the 6 months, so a row
        // left from an earlier pass would show up in the shorter list.
        for (const Case &c : cases) {
            importLedgerHistory(t->db(), memory(), core, LedgerSource::SalesInvoices, c.amounts, c.grouping,
                                QDate(2025, 1, 1), QDate(2025, 12, 31));
            // The import alone gives rows just for periods that had sales; it is prepare that adds
            // the missing ones with 0. The rows must therefore be read after this call.
            const History h = prepare(memory());
            QCOMPARE(describe(workRows()), describe(c.rows));
            // The count includes the added periods: for weeks it is 23, though sales fell in four
            // of them.
            QCOMPARE(h.n, int(c.rows.size()));
            QVERIFY(!h.twoYear);
            QCOMPARE(h.raw1.back(), c.rows.back().yr1);
            // With a single year and no changes by the user, the normalised column starts out
            // equal to the raw one.
            QCOMPARE(readColumn(memory(), QStringLiteral("NormY1")), h.raw1);
            // Neither of these two tables may remain in the memory database once the history is
            // ready.
            QVERIFY(!engine::Table(memory(), QStringLiteral("firstpass")).exists());
            QVERIFY(!engine::Table(memory(), QStringLiteral("Secondpass")).exists());
        }
    }

    // Ledger dates carrying a time of day fall in the period of their
    // calendar day: late on Sunday 5 January 2025 is week 1, Monday from
    // midnight week 2, the next Monday week 3.
    void ledgerDatesWithATimeOfDay_data() { CompanyTestDb::addBackendRows(); }
    void ledgerDatesWithATimeOfDay()
    {
        COMPANY_TEST_DB(t);
        AccountingCompany::build(t->db());
        const double sunday = Ledger::dayNumber(QDate(2025, 1, 5));
        // Traced by week: 0.95 is late on Sunday, 100 in week 1. The next three run from Monday
        // midnight to late on Sunday 12 January and sum to 3300 hundredths, 33 in week 2. The last
        // is early on Monday 13 January, 50 in week 3. Rounding to the nearest day instead of
        // cutting the fraction would move the first sale into week 2.
        const std::pair<double, double> sales[] = {{sunday + 0.95, 10000}, {sunday + 1, 1000},   {sunday + 1.5, 2000},
                                                   {sunday + 7.99, 300},  {sunday + 8.01, 5000}};
        // Written out here because addLedgerRecord takes a QDate, which has no room for a time of
        // day.
        engine::Table rt(t->db(), core + QStringLiteral("RT"));
        rt.open();
        int transaction = 1001;
        for (const auto &[day, base] : sales) {
            rt.append();
            rt.fieldByName(QStringLiteral("Date")).setAsFloat(day);
            rt.fieldByName(QStringLiteral("Transaction")).setAsFloat(transaction);
            rt.fieldByName(QStringLiteral("Transaction Type")).setAsString(QStringLiteral("I"));
            rt.fieldByName(QStringLiteral("BaseAmount1")).setAsFloat(base);
            rt.post();
            // Steps of 100 keep the numbers at 1001, 1101, 1201 and so on, so they stay main
            // records and are counted.
            transaction += 100;
        }
        importLedgerHistory(t->db(), memory(), core, LedgerSource::SalesInvoices, LedgerAmounts::Local,
                            Grouping::Week, QDate(2025, 1, 1), QDate(2025, 1, 31));
        QCOMPARE(describe(workRows()), describe({{1, 100}, {2, 33}, {3, 50}}));
    }

    // A period is dated by its first sale in transaction order, not by its
    // earliest: a back-dated invoice with a later number does not move it.
    void periodDatedByItsFirstSale_data() { CompanyTestDb::addBackendRows(); }
    void periodDatedByItsFirstSale()
    {
        COMPANY_TEST_DB(t);
        AccountingCompany::build(t->db());
        addLedgerRecord(t->db(), QDate(2025, 1, 8), 1001, QStringLiteral("I"), 1000, 1000);
        addLedgerRecord(t->db(), QDate(2025, 1, 6), 1101, QStringLiteral("I"), 2000, 2000);
        addLedgerRecord(t->db(), QDate(2025, 1, 14), 1201, QStringLiteral("I"), 4000, 4000);
        addLedgerRecord(t->db(), QDate(2025, 1, 13), 1301, QStringLiteral("I"), 8000, 8000);
        importLedgerHistory(t->db(), memory(), core, LedgerSource::SalesInvoices, LedgerAmounts::Local,
                            Grouping::Week, QDate(2025, 1, 1), QDate(2025, 1, 31));
        // No week 1 appears, because prepare has not run and so has not added the periods without
        // sales. Week 2 is 10 + 20, week 3 is 40 + 80.
        QCOMPARE(describe(workRows()), describe({{2, 30}, {3, 120}}));
        engine::Table work(memory(), WorkTable);
        work.open();
        QStringList dates;
        for (work.first(); !work.eof(); work.next())
            dates << work.fieldByName(QStringLiteral("Date")).asDate().toString(Qt::ISODate);
        // Taking the earliest sale would give 6 and 13 January instead. The brackets around the
        // list keep its comma from splitting the macro's arguments.
        QCOMPARE(dates, (QStringList{"2025-01-08", "2025-01-14"}));
    }

    // Sales orders: the dates are plain day numbers; the sum is per order,
    // local or reference amounts.
    void ledgerOrdersByMonth_data() { CompanyTestDb::addBackendRows(); }
    void ledgerOrdersByMonth()
    {
        COMPANY_TEST_DB(t);
        AccountingCompany::build(t->db());
        // SO1 has two records, and both must count: 90 + 18 gives the 108 expected for February.
        addOrder(t->db(), QDate(2025, 2, 10), QStringLiteral("SO1"), 100, 90);
        addOrder(t->db(), QDate(2025, 2, 10), QStringLiteral("SO1"), 20, 18);
        // Dated on the To date itself, which still belongs to the range; the next order, one day
        // later, does not.
        addOrder(t->db(), QDate(2025, 4, 30), QStringLiteral("SO2"), 40, 36);
        addOrder(t->db(), QDate(2025, 5, 1), QStringLiteral("SO3"), 1000, 900);   // after To
        importLedgerHistory(t->db(), memory(), core, LedgerSource::SalesOrders, LedgerAmounts::Reference,
                            Grouping::Month, QDate(2025, 2, 1), QDate(2025, 4, 30));
        const History h = prepare(memory());
        // January is added with 0 although the range begins in February, since the periods are
        // filled up from 1 and not from the From date.
        QCOMPARE(describe(workRows()), describe({{1, 0}, {2, 108}, {3, 0}, {4, 36}}));
        // The first and last dates come from real sales. The added rows for January and March do
        // not move them.
        QCOMPARE(h.firstDate, QStringLiteral("2025-02-10"));
        QCOMPARE(h.lastDate, QStringLiteral("2025-04-30"));
    }

    // One sale in the range is not a history.
    void tooLittleHistory_data() { CompanyTestDb::addBackendRows(); }
    void tooLittleHistory()
    {
        COMPANY_TEST_DB(t);
        AccountingCompany::build(t->db());
        addLedgerRecord(t->db(), QDate(2025, 3, 3), 1401, QStringLiteral("I"), 30000, 25000);
        QVERIFY_THROWS_EXCEPTION(InsufficientData,
                                 importLedgerHistory(t->db(), memory(), core, LedgerSource::SalesInvoices,
                                                     LedgerAmounts::Local, Grouping::Month, QDate(2025, 1, 1),
                                                     QDate(2025, 12, 31)));
        // The failed import still leaves a work table that can be opened, with no rows in it, so
        // old history cannot be taken for the new one.
        QVERIFY(workRows().empty());
        QVERIFY(!engine::Table(memory(), QStringLiteral("firstpass")).exists());
    }

    // The previous year's values starting at a later row still give every
    // row a previous-year value to work with.
    void previousYearStartingLater()
    {
        // Rows 1 and 2 have no previous year, and period 4 is left out altogether. That tries both
        // ways a previous-year value can be missing.
        fill({{1, 10.0, QVariant()}, {2, 20.0, QVariant()}, {3, 30.0, 25.0}, {5, 50.0, 45.0}});
        const History h = prepare(memory());
        QVERIFY(h.twoYear);
        QCOMPARE(h.n, 5);
        // Read as cells, not as plain numbers, so that an empty cell would differ from 0. Rows 1,
        // 2 and 4 must hold a real 0.
        const std::vector<Forecast::Cell> norm0 = readCells(memory(), QStringLiteral("NormY0"));
        const std::vector<Forecast::Cell> expected = {0.0, 0.0, 25.0, 0.0, 45.0};
        QCOMPARE(norm0, expected);
        QCOMPARE(h.raw0, (std::vector<double>{0, 0, 25, 0, 45}));
        QCOMPARE(h.raw1, (std::vector<double>{10, 20, 30, 0, 50}));
    }

    // A sales file: columns A, B, C are the date, last year and the previous
    // year in the regional formats; the row count chooses the grouping and
    // each date its period; a title row is passed over.
    void salesFile_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("twoYear");
        QString months, weeks;
        for (int m = 1; m <= 12; ++m)
            months += QStringLiteral("15/%1/2025,%2\n").arg(m, 2, 10, QLatin1Char('0')).arg(m * 10);
        // Thirteen Mondays, from 6 January (week 2) to 31 March (week 14). One row more than the
        // twelve months above is enough to change the grouping to weeks.
        for (int w = 0; w < 13; ++w)
            weeks += QDate(2025, 1, 6).addDays(7 * w).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(",1\n");
        QTest::newRow("12 rows are months") << "en_GB" << months << int(Grouping::Month)
                                            << "1:10 2:20 3:30 4:40 5:50 6:60 7:70 8:80 9:90 10:100 11:110 12:120"
                                            << false;
        QTest::newRow("13 rows are weeks") << "en_GB" << weeks << int(Grouping::Week)
                                           << "2:1 3:1 4:1 5:1 6:1 7:1 8:1 9:1 10:1 11:1 12:1 13:1 14:1" << false;
        // The quoted "1,200.50" has a grouping comma that must not end the column. May has an
        // empty third column, and one such gap does not stop the file from counting as two years.
        QTest::newRow("4 rows are quarters, titles, two years")
            << "en_GB" << "Date,This,Last\n01/02/2025,\"1,200.50\",1000\n01/05/2025,300,\n01/08/2025,400,350\n01/11/2025,500,450\n"
            << int(Grouping::Quarter) << "1:1200.5 2:300 3:400 4:500" << true;
        // Where the comma is the decimal sign, the semicolon separates the columns, and the point
        // groups thousands: 1.234,5 is 1234.5.
        QTest::newRow("decimal comma") << "de_DE" << "01.02.2025;1.234,5\n01.05.2025;7,25\n"
                                       << int(Grouping::Quarter) << "1:1234.5 2:7.25" << false;
    }
    void salesFile()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(int, grouping);
        QFETCH(QString, rows);
        QFETCH(bool, twoYear);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sales.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        // Closing writes out what is still buffered; the import opens the file by its name and
        // would otherwise miss it.
        f.close();
        QCOMPARE(int(importFile(memory(), file, QLocale(locale))), grouping);
        const History h = prepare(memory());
        QStringList got;
        for (const Row &r : workRows()) {
            // Skips the periods that prepare added with 0, such as week 1 in the 13-row case. The
            // test files contain no zero sales for last year, so no real row is lost here.
            if (r.yr1 != 0)
                got << QStringLiteral("%1:%2").arg(r.period).arg(r.yr1);
        }
        QCOMPARE(got.join(QLatin1Char(' ')), rows);
        QCOMPARE(h.twoYear, twoYear);
    }

    // The first row that does not read stops the import, naming it.
    void salesFileWithABadRow()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("sales.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 31 February is written correctly but is no date. The good rows before and after it show
        // that the import neither keeps what it has read nor skips the bad row and goes on.
        f.write("01/02/2025,10\n01/03/2025,20\n31/02/2025,30\n01/05/2025,40\n");
        f.close();
        try {
            importFile(memory(), file, QLocale(QStringLiteral("en_GB")));
            // Reached just when nothing was thrown; without it the test would pass although the
            // bad row had been accepted.
            QFAIL("a bad row was read");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Row 3, column 1 (Date)")), e.what());
        }
        QVERIFY(workRows().empty());
    }

    // A period twice cannot be a forecast's table.
    void periodTwice()
    {
        fill({{1, 10.0, QVariant()}, {1, 20.0, QVariant()}});
        // The table itself accepts both rows, as fill has already posted them. It is prepare that
        // refuses the repeated period.
        QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError, prepare(memory()));
    }

    // Saved and reopened, the table is the same, the empty cells too; a
    // file that is no saved forecast is refused and leaves an empty table.
    void saveAndReopen()
    {
        fill({{1, 10.5, 9.0}, {2, 20.25, 19.0}, {3, 30.0, 28.0}});
        prepare(memory());
        // One value for each row, with an empty cell in the middle to show whether saving turns it
        // into 0.
        writeColumn(memory(), SeasonalIndex, {0.9, Forecast::Cell(), 1.1});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("plan.dat"));
        save(memory(), file);
        // Puts other data in memory, so the values checked next can have come just from the file.
        fill({{7, 1.0, QVariant()}});
        reopen(memory(), file);
        QCOMPARE(describe(workRows()), describe({{1, 10.5}, {2, 20.25}, {3, 30}}));
        const std::vector<Forecast::Cell> idx = readCells(memory(), SeasonalIndex);
        QCOMPARE(idx, (std::vector<Forecast::Cell>{0.9, Forecast::Cell(), 1.1}));
        QCOMPARE(readColumn(memory(), QStringLiteral("NormY0")), (std::vector<double>{9, 19, 28}));
        // The steps after loading run on the reopened table as on any other.
        const History h = prepare(memory());
        QCOMPARE(h.n, 3);
        QVERIFY(h.twoYear);

        const QString junk = dir.filePath(QStringLiteral("junk.dat"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Date,Yr1\n2025-01-01,5\n");
        f.close();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, reopen(memory(), junk));
        // The earlier good history is gone too: a refused file does not leave the former table in
        // place.
        QVERIFY(workRows().empty());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, reopen(memory(), dir.filePath(QStringLiteral("none.dat"))));
    }

    // The exports hold every field with its name and every row; a file
    // that cannot be written is reported, not claimed.
    void exports()
    {
        fill({{1, 10.5, QVariant()}, {2, 2000.25, QVariant()}});
        prepare(memory());
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("plan.csv"));
        exportCsv(memory(), csv);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The skipped empty part is what follows the last line break, so three lines mean the
        // titles and two rows.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Date,Period,Yr0,NormY0,Yr1,NormY1,Seasonal Index,De-seasonalised,"
                                          "De-trended,Forecast,Error"));
        // Eleven fields: the date, period 2, two empty previous-year cells, last year raw and
        // normalised, then five columns that later steps fill. Empty cells are written as nothing,
        // not as 0.
        QCOMPARE(lines[2], QStringLiteral("2025-02-01,2,,,2000.25,2000.25,,,,,"));

        const QString xlsx = dir.filePath(QStringLiteral("plan.xlsx"));
        exportXlsx(memory(), xlsx);
        QFile x(xlsx);
        QVERIFY(x.open(QIODevice::ReadOnly));
        const QByteArray bytes = x.readAll();
        // An xlsx file is a zip archive. It starts with PK and holds its entry names uncompressed,
        // so the sheet can be looked for in the raw bytes.
        QVERIFY(bytes.startsWith("PK"));
        QVERIFY(bytes.contains("xl/worksheets/sheet1.xml"));

        // The folder "missing" is never created, so neither file can be opened for writing.
        const QString nowhere = dir.filePath(QStringLiteral("missing/plan"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, exportCsv(memory(), nowhere + QStringLiteral(".csv")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, exportXlsx(memory(), nowhere + QStringLiteral(".xlsx")));
    }
};

// Because the Q_OBJECT class stands in a .cpp file, its generated moc code has to be included
// below it.
VANTORELL_TEST(TestForecastTable)
#include "tst_ForecastTable.moc"
