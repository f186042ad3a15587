/*
 * Imports CSV files of the kinds 1 to 10 into a company and compares what is stored with results
 * worked out by hand. A test opens a database for the backend of its data row, builds a file from
 * titles(kind) and row(kind, ...), hands it to run and reads the tables back with rows. run
 * returns the failure text, empty after a success, and throws ImportCancelled when the progress
 * callback stops it. expectFields checks chosen columns, contents compares whole tables, and a
 * snapshot taken before and after shows that a failed run left nothing behind.
 */
#include "tests/admin/ImportWorld.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace ImportWorld;

namespace {

// Compares the named fields of a row; numbers as numbers, dates as dates,
// everything else as text.
void expectFields(const QVariantMap &row, const std::vector<std::pair<const char *, QVariant>> &expected,
                  const QString &where)
{
    // QVariantMap::value gives an invalid variant for a name that is not in the map, so column
    // names must be spelled as the table has them. A failed check leaves this function alone; the
    // calling test goes on to its next statement.
    for (const auto &[name, want] : expected) {
        const QVariant got = row.value(QString::fromUtf8(name));
        const QString context = QStringLiteral("%1.%2").arg(where, QString::fromUtf8(name));
        if (!want.isValid()) {
            QVERIFY2(got.isNull(), qPrintable(context + QStringLiteral(" is ") + got.toString()));
        } else if (want.typeId() == QMetaType::Double || want.typeId() == QMetaType::Int) {
            // Checked before the numbers are compared, because a null converts to 0 and would pass
            // where 0 is expected.
            QVERIFY2(!got.isNull(), qPrintable(context + QStringLiteral(" is blank")));
            // The comparison is exact, with no tolerance, and the message prints 17 digits so that
            // a difference in the last place can be seen.
            QVERIFY2(got.toDouble() == want.toDouble(),
                     qPrintable(context + QStringLiteral(" is %1, not %2").arg(got.toDouble(), 0, 'g', 17).arg(want.toDouble())));
        } else {
            QVERIFY2(got.toString() == want.toString(),
                     qPrintable(context + QStringLiteral(" is '%1', not '%2'").arg(got.toString(), want.toString())));
        }
    }
}

// An invalid variant, which expectFields takes to mean that the column must be null, as opposed to
// 0 or an empty text.
const QVariant blank;

QString text(const char *s) { return QString::fromUtf8(s); }

// Every row of a table in stored order, each value with its type.
QStringList contents(engine::Database &db, const QString &table)
{
    // The type name in front keeps values apart that print alike: the number 0 gives "int:0", the
    // text "0" gives "QString:0", and a blank gives "NULL". Two tables therefore match only when
    // types, values and row order all agree.
    engine::Table t(db, table);
    t.open();
    QStringList all;
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (int i = 0; i < t.fieldCount(); ++i) {
            const QVariant v = t.field(i).value();
            values << (v.isValid() ? QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), t.field(i).asString())
                                   : QStringLiteral("NULL"));
        }
        all << values.join(QLatin1Char('|'));
    }
    return all;
}

// A table of the same fields and indexes as `like`, numbering on from its counter.
void createLike(engine::Database &db, const QString &like, const QString &name)
{
    // The source is opened first because the fields, indexes and counter are read from the open
    // table. Taking over the counter lets rows added to the copy get the same numbers as rows
    // added to the source from that moment on.
    engine::Table source(db, like);
    source.open();
    engine::Table copy(db, name);
    copy.definition().name = name;
    copy.definition().fields = source.tableInfo()->fields;
    copy.definition().indexes = source.tableInfo()->indexes;
    copy.definition().lastAutoInc = source.lastAutoIncValue();
    copy.createTable();
}

// A file's rows appended to a staging table through its dataset, a blank
// value keeping the field's default.
void loadThroughDataset(int kind, const QString &path, engine::Table &staging)
{
    // Uses the import's own columns and settings, so that a difference from the import can come
    // just from how the rows are stored. Column i of the file goes to field i of the staging
    // table, whose definition must have the same order.
    const csv::Reader reader(Import::csvColumns(kind), Import::csvSettings());
    const csv::Error error = reader.readFile(path, [&](const csv::Row &values, int) {
        staging.append();
        // Null and empty text are both skipped, since setting an empty text would replace the
        // default that appending gave the field.
        for (size_t i = 0; i < values.size(); ++i)
            if (!values[i].isNull() && !(values[i].typeId() == QMetaType::QString && values[i].toString().isEmpty()))
                staging.field(int(i)).setValue(values[i]);
        staging.post();
        return true;
    });
    QVERIFY2(!error, qPrintable(error.text()));
}

}

// Each test slot has a _data partner that names the backends, so a test body runs once per backend
// and must find a fresh company each time. The kinds are 1 currencies, 2 tax codes, 3 the company,
// 4 users, 5 customers, 6 contacts, 7 events, 8 notes, 9 invoices and 10 payments.
class TestImportCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void invoicesAsWorkedOut_data() { CompanyTestDb::addBackendRows(); }
    void invoicesAsWorkedOut()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        // Six characters more than the 50 that the stored line description keeps.
        const QString longText = QString(56, QLatin1Char('d'));
        QByteArray file = titles(9);
        file += row(9, {{"Date", "15/03/2024"}, {"Customer Code", "CUST01"}, {"Invoice No.", "INV0000001"},
                        {"Sales Person", "JD"}, {"Currency", "EUR"}, {"Ship Via", "Post"}, {"FOB Point", "Dublin"},
                        {"Terms", "30 days"}, {"Order No.", "PO-7"}, {"Total Invoice Value", "117.50"},
                        {"Tax1 Amount", "17.50"}, {"N/L Debtors Account", "1100"}, {"N/L Tax1 Account", "2200"},
                        {"N/L Tax2 Account", "2300"}, {"N/L Sales Income A/c", "4000"}, {"Line", "0"}});
        // The unit cost is kept in thousandths: 25.0045 is 25004.5 and goes to the even 25004. The
        // total 50.01 becomes 5001 hundredths, and at the base rate 0.5 it is 2500.5, which again
        // goes to the even 2500.
        file += row(9, {{"Invoice No.", "INV0000001"}, {"Currency", "EUR"}, {"Line", "1"}, {"Description", longText},
                        {"Quantity", "2"}, {"Tax Code1", "A"}, {"Unit Cost", "25.0045"}, {"Total Cost", "50.01"},
                        {"Tax Code2", "B"}});
        // A detail line has its own currency: in USD at 1.2, a unit cost of 10 is 10000
        // thousandths, 8333 in euro and 4167 in base. The base total is given as 4, so 400 is
        // stored in place of the 417 that would be derived.
        file += row(9, {{"Invoice No.", "INV0000001"}, {"Currency", "USD"}, {"Line", "2"}, {"Quantity", "1"},
                        {"Unit Cost", "10"}, {"Total Cost", "10"}, {"Base Total Cost", "4"}});
        // The given 99 replaces the derived euro total, 12000 / 1.2 = 10000, by 9900. The base
        // total is still worked out from the 120: 12000 / 1.2 * 0.5 = 5000. The rate 0.7 is stored
        // in the row but does not enter the amounts.
        file += row(9, {{"Date", "16/03/2024"}, {"Customer Code", "CUST02"}, {"Invoice No.", "INV2"},
                        {"Currency", "USD"}, {"Due Date", "01/05/2024"}, {"Total Invoice Value", "120"},
                        {"Tax1 Amount", "10"}, {"Tax2 Amount", "5"}, {"Ref. Invoice Value", "99"},
                        {"Exchange Rate1", "0.7"}, {"N/L Debtors Account", "1100"}, {"N/L Tax1 Account", "2200"},
                        {"N/L Tax2 Account", "2300"}, {"N/L Sales Income A/c", "4100"}, {"Line", "0"}});
        // With both taxes the invoice adds up: 105 + 10 + 5 = 120. The total of 10500 hundredths
        // gives 10500 / 1.2 = 8750 in euro and 4375 in base.
        file += row(9, {{"Invoice No.", "INV2"}, {"Currency", "USD"}, {"Line", "1"}, {"Quantity", "1.05"},
                        {"Unit Cost", "100"}, {"Total Cost", "105"}});
        Import::RunCounts counts;
        QCOMPARE(run(t->db(), t->session(), 9, file, settings(0.5), {}, &counts), QString());
        // Two headers, three lines, and three receivable entries (the second
        // invoice has a second tax).
        QCOMPARE(Import::finishedMessage(counts),
                 QStringLiteral("The import has finished.\r\nTSTST received 2 rows.\r\nTSTSI received 3 rows.\r\n"
                                "TSTRT received 3 rows."));

        // Dates in these tables are plain day numbers, which is why expectFields compares them as
        // numbers; two dates a day apart differ by 1.
        const double d1 = 154937, d2 = 154938;   // 15 and 16 March 2024
        const auto headers = rows(t->db(), stub + QStringLiteral("ST"), QStringLiteral("Transaction"));
        QCOMPARE(int(headers.size()), 2);
        // A transaction is the invoice's number times 100 plus a line: number 121 gives 12101 for
        // the header and the first detail, and 12102 for the second. The amounts are hundredths,
        // so 117.50 is 11750, and 5875 in base at 0.5.
        expectFields(headers[0], {{"Date", d1}, {"Transaction", 12101}, {"Invoice", text("INV0000001")},
                                  {"Posted", text("Y")}, {"Void Posted", text("N")}, {"Invoice Type", text("P")},
                                  {"Status", 0}, {"Sales Person", text("JD")}, {"Customer Number", text("CUST01")},
                                  {"Date Shipped", d1}, {"Shipped Via", text("Post")}, {"FOB Point", text("Dublin")},
                                  {"Terms", text("30 days")}, {"Reference", text("PO-7")},
                                  {"Invoice Total", 11750}, {"DR Amount AR", 11750}, {"CR Amount Tax2", 1750},
                                  {"Currency", text("EUR")}, {"Euro Invoice Total", 11750},
                                  {"DR Amount AR Euro", 11750}, {"CR Amount Tax2 Euro", 1750},
                                  {"Base Invoice Total", 5875}, {"DR Amount AR Base", 5875},
                                  {"CR Amount Tax2 Base", 875}, {"T2 Amount", 0}, {"Euro T2 Amount", 0},
                                  {"Base T2 Amount", 0}, {"BaseRate", 0.5}, {"ThisRate", 1},
                                  {"DR Cash Account", blank}, {"Payment Method", blank}},
                     QStringLiteral("ST 1"));
        // The first tax is in the columns named Tax2 and the second in T2. The base tax comes from
        // the unrounded euro amount: 1000 / 1.2 * 0.5 = 416.67 gives 417, whereas starting from
        // the rounded 833 would give 416.5 and then 416.
        expectFields(headers[1], {{"Date", d2}, {"Transaction", 12201}, {"Invoice", text("INV2")},
                                  {"Invoice Total", 12000}, {"CR Amount Tax2", 1000}, {"Euro Invoice Total", 9900},
                                  {"DR Amount AR Euro", 9900}, {"CR Amount Tax2 Euro", 833},
                                  {"Base Invoice Total", 5000}, {"CR Amount Tax2 Base", 417}, {"T2 Amount", 500},
                                  {"Euro T2 Amount", 417}, {"Base T2 Amount", 208}, {"BaseRate", 0.7},
                                  {"ThisRate", 1.2}},
                     QStringLiteral("ST 2"));

        const auto entries = rows(t->db(), stub + QStringLiteral("RT"), QStringLiteral("Transaction"));
        QCOMPARE(int(entries.size()), 3);
        // One entry has room for three postings, and they balance: the debtors' debit of 11750
        // equals the tax credit of 1750 plus the income credit of 10000. No due date was given,
        // and the entry falls due 30 days after the invoice date.
        expectFields(entries[0],
                     {{"Date", d1}, {"Transaction", 34101}, {"Customer", text("CUST01")},
                      {"Customer/Invoice", text("CUST01INV0000001")}, {"Invoice", text("INV0000001")}, {"Status", 0},
                      {"Transaction Type", text("I")}, {"Due Date", d1 + 30}, {"Discount Percent", 0},
                      {"Discount Date", d1}, {"Reference", text("INV0000001")}, {"Void Posted", text("S")},
                      {"Posted or Freq", text("N")}, {"Description1", text("Inv: INV0000001")}, {"GL Account1", 1100},
                      {"Debit or Credit1", text("D")}, {"Amount1", 11750}, {"BaseAmount1", 5875},
                      {"EurAmount1", 11750}, {"Description2", text("Tax1 on Inv: INV0000001")},
                      {"GL Account2", 2200}, {"Debit or Credit2", text("C")}, {"Amount2", 1750},
                      {"BaseAmount2", 875}, {"EurAmount2", 1750}, {"Description3", text("Imported Sales Invoice")},
                      {"GL Account3", 4000}, {"Debit or Credit3", text("C")}, {"Amount3", 10000},
                      {"BaseAmount3", 5000}, {"EurAmount3", 10000}, {"Currency", text("EUR")}, {"BaseRate", 0.5},
                      {"ThisRate", 1}, {"Department1", blank}, {"T2Posted", blank}},
                     QStringLiteral("RT 1"));
        // With a second tax the third posting is taken by that tax, so the income moves to an
        // entry of its own. The given due date 1 May is 46 days after 16 March: 154938 + 46 =
        // 154984.
        expectFields(entries[1],
                     {{"Transaction", 34201}, {"Customer/Invoice", text("CUST02INV2")}, {"Due Date", 154984.0},
                      {"Amount1", 12000}, {"BaseAmount1", 5000}, {"EurAmount1", 9900}, {"Amount2", 1000},
                      {"BaseAmount2", 417}, {"EurAmount2", 833}, {"Description3", text("Tax2 on Inv: INV2")},
                      {"GL Account3", 2300}, {"Debit or Credit3", text("C")}, {"Amount3", 500},
                      {"BaseAmount3", 208}, {"EurAmount3", 417}, {"BaseRate", 0.7}, {"ThisRate", 1.2}},
                     QStringLiteral("RT 2"));
        // The rest of invoice 2, numbered 34202 beside 34201. Its income is what the taxes leave:
        // 12000 - 1000 - 500 = 10500. In the unused postings the texts are blank, but the accounts
        // and amounts are 0.
        expectFields(entries[2],
                     {{"Date", d2}, {"Transaction", 34202}, {"Customer", text("CUST02")}, {"Transaction Type", text("I")},
                      {"Due Date", 154984.0}, {"Reference", text("INV2")}, {"Void Posted", text("S")},
                      {"Description1", text("Imported Sales Invoice")}, {"GL Account1", 4100},
                      {"Debit or Credit1", text("C")}, {"Amount1", 10500}, {"BaseAmount1", 4375},
                      {"EurAmount1", 9900}, {"Description2", blank}, {"Debit or Credit2", blank},
                      {"GL Account2", 0}, {"Amount2", 0}, {"BaseAmount2", 0}, {"EurAmount2", 0},
                      {"Description3", blank}, {"Amount3", 0}, {"BaseRate", 0.7}, {"ThisRate", 1.2}},
                     QStringLiteral("RT 3"));

        const auto lines = rows(t->db(), stub + QStringLiteral("SI"), QStringLiteral("Transaction"));
        QCOMPARE(int(lines.size()), 3);
        // The description is cut to 50 characters without an error. The base price is half of the
        // euro price: 12502.
        expectFields(lines[0], {{"Transaction", 12101}, {"Quantity", 2}, {"Description", QString(50, QLatin1Char('d'))},
                                {"VAT Code", text("A")}, {"Unit Price", 25004}, {"Income Account", 4000},
                                {"Total Income", 5001}, {"Invoice", text("INV0000001")}, {"Base Unit Price", 12502},
                                {"Euro Unit Price", 25004}, {"Base Total Income", 2500}, {"Euro Total Income", 5001},
                                {"T2", text("B")}, {"Serial", blank}},
                     QStringLiteral("SI 1"));
        // Shares the invoice number 121 with the line before, so just the last two digits differ.
        // The income account comes from the header, as the row gives none.
        expectFields(lines[1], {{"Transaction", 12102}, {"Unit Price", 10000}, {"Total Income", 1000},
                                {"Base Unit Price", 4167}, {"Euro Unit Price", 8333}, {"Base Total Income", 400},
                                {"Euro Total Income", 833}, {"Income Account", 4000}},
                     QStringLiteral("SI 2"));
        // The quantity stays a fraction, while prices are whole thousandths: 100 is 100000, which
        // is 83333 in euro and 41667 in base.
        expectFields(lines[2], {{"Transaction", 12201}, {"Quantity", 1.05}, {"Unit Price", 100000},
                                {"Total Income", 10500}, {"Base Unit Price", 41667}, {"Euro Unit Price", 83333},
                                {"Base Total Income", 4375}, {"Euro Total Income", 8750}, {"Income Account", 4100}},
                     QStringLiteral("SI 3"));

        // Each counter ends at the last number used. Two invoices took 121 and 122 here, and the
        // receivables took 341 and 342 in the second RF row; the first RF row is not touched.
        expectFields(rows(t->db(), stub + QStringLiteral("SF"))[0], {{"High Tran Number", 122}}, QStringLiteral("SF"));
        const auto rf = rows(t->db(), stub + QStringLiteral("RF"));
        expectFields(rf[0], {{"High Tran Number", 1}}, QStringLiteral("RF 1"));
        expectFields(rf[1], {{"High Tran Number", 342}}, QStringLiteral("RF 2"));
    }

    void paymentsAsWorkedOut_data() { CompanyTestDb::addBackendRows(); }
    void paymentsAsWorkedOut()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        QByteArray file = titles(10);
        // A currency at a rate of 2 to the euro: 50.00 is 5000 hundredths, 2500 in euro and, at
        // the base rate 0.5, 1250 in base.
        file += row(10, {{"Date", "20/03/2024"}, {"Customer Code", "CUST01"}, {"Invoice No.", "INV0000001"},
                         {"Payment Type", "Cheq"}, {"Currency", "XYZ"}, {"Amount Paid", "50.00"},
                         {"N/L Debtors Account", "1100"}, {"N/L Bank/Cash A/c", "1250"}});
        // No accounts are given in this row, which does not stop the payment from being stored.
        file += row(10, {{"Date", "21/03/2024"}, {"Customer Code", "CUST01"}, {"Invoice No.", "INV3"},
                         {"Payment Type", "Cash"}, {"Currency", "EUR"}, {"Amount Paid", "1.015"}});
        // The amount paid is 0, but the base and euro amounts are given and have to be kept as 300
        // and 400, not worked out again as 0. The date is missing too, and stays blank.
        file += row(10, {{"Customer Code", "CUST02"}, {"Invoice No.", "INV4"}, {"Payment Type", "Wire"},
                         {"Currency", "EUR"}, {"Amount Paid", "0"}, {"Base Amount Paid", "3"},
                         {"Ref. Amount Paid", "4"}, {"Exchange Rate1", "0.9"}});
        QCOMPARE(run(t->db(), t->session(), 10, file, settings(0.5)), QString());

        const auto entries = rows(t->db(), stub + QStringLiteral("RT"), QStringLiteral("Transaction"));
        QCOMPARE(int(entries.size()), 3);
        const double day = 154942;   // 20 March 2024
        // The mirror image of an invoice entry: the debtors' account is credited in the first
        // posting and the bank is debited in the third, with the second left empty. The due and
        // discount dates are the payment's own date.
        expectFields(entries[0],
                     {{"Date", day}, {"Transaction", 34101}, {"Customer", text("CUST01")},
                      {"Customer/Invoice", text("CUST01INV0000001")}, {"Invoice", text("INV0000001")},
                      {"Status", 0}, {"Transaction Type", text("P")}, {"Due Date", day}, {"Discount Percent", 0},
                      {"Discount Date", day}, {"Reference", text("Cheq")}, {"Void Posted", text("N")},
                      {"Posted or Freq", text("N")}, {"Description1", text("Payment: INV0000001")},
                      {"GL Account1", 1100}, {"Debit or Credit1", text("C")}, {"Amount1", 5000},
                      {"BaseAmount1", 1250}, {"EurAmount1", 2500}, {"Description2", blank},
                      {"Debit or Credit2", blank}, {"GL Account2", 0}, {"Amount2", 0}, {"BaseAmount2", 0},
                      {"EurAmount2", 0}, {"Currency", text("XYZ")}, {"BaseRate", 0.5}, {"ThisRate", 2},
                      {"Description3", text("Imported Customer Payment")}, {"GL Account3", 1250},
                      {"Debit or Credit3", text("D")}, {"Amount3", 5000}, {"BaseAmount3", 1250},
                      {"EurAmount3", 2500}, {"Department1", blank}},
                     QStringLiteral("payment 1"));
        // 1.015 is 101.5 hundredths: halves go to the even neighbour.
        expectFields(entries[1], {{"Transaction", 34201}, {"Amount1", 102}, {"EurAmount1", 102}, {"BaseAmount1", 51},
                                  {"Amount3", 102}, {"EurAmount3", 102}, {"BaseAmount3", 51}, {"ThisRate", 1},
                                  {"BaseRate", 0.5}, {"Reference", text("Cash")}},
                     QStringLiteral("payment 2"));
        // The given rate 0.9 is stored as the base rate, instead of the 0.5 from the settings that
        // the second payment gets.
        expectFields(entries[2], {{"Transaction", 34301}, {"Date", blank}, {"Due Date", blank}, {"Amount1", 0},
                                  {"BaseAmount1", 300}, {"EurAmount1", 400}, {"BaseAmount3", 300},
                                  {"EurAmount3", 400}, {"BaseRate", 0.9}, {"Reference", text("Wire")}},
                     QStringLiteral("payment 3"));
        // Three payments used the numbers 341 to 343, one each.
        expectFields(rows(t->db(), stub + QStringLiteral("RF"))[1], {{"High Tran Number", 343}}, QStringLiteral("RF"));
        // Payments write receivable entries alone; an invoice header here would mean that they had
        // been taken for invoices.
        QVERIFY(rows(t->db(), stub + QStringLiteral("ST")).empty());
    }

    // A new company has no counter rows: its counters count from 0, as
    // invoice posting counts them.
    void emptyCountersCountFromZero_data() { CompanyTestDb::addBackendRows(); }
    void emptyCountersCountFromZero()
    {
        COMPANY_TEST_DB(t);
        // The tables are made directly, without build, because build would fill in the counters
        // that have to be missing here.
        CompanySchema::createCompanyTables(t->db(), stub, stub, CompanySchema::CompanyDetails{});
        const QByteArray file = titles(9) + row(9, {{"Date", "15/03/2024"}, {"Invoice No.", "I1"}, {"Currency", "EUR"},
                                                    {"Total Invoice Value", "10"}, {"Tax1 Amount", "0"},
                                                    {"N/L Sales Income A/c", "4000"}, {"Line", "0"}});
        QCOMPARE(run(t->db(), t->session(), 9, file, settings(1)), QString());
        // The first number is 1, and 1 * 100 + 1 gives 101, both for the invoice and for its
        // receivable entry.
        expectFields(rows(t->db(), stub + QStringLiteral("ST"))[0], {{"Transaction", 101}}, QStringLiteral("ST"));
        expectFields(rows(t->db(), stub + QStringLiteral("RT"))[0], {{"Transaction", 101}}, QStringLiteral("RT"));
        const auto sf = rows(t->db(), stub + QStringLiteral("SF"));
        const auto rf = rows(t->db(), stub + QStringLiteral("RF"));
        // The import has to add the missing counter rows itself, one for each table, and store the
        // number it used in them.
        QCOMPARE(int(sf.size()), 1);
        QCOMPARE(int(rf.size()), 1);
        expectFields(sf[0], {{"High Tran Number", 1}}, QStringLiteral("SF"));
        expectFields(rf[0], {{"High Tran Number", 1}}, QStringLiteral("RF"));
    }

    void badRowImportsNothing_data()
    {
        // Does not use addBackendRows, because each bad file is run against each backend; the
        // column "backend" has to be here all the same for the test's database to be chosen.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        // A valid header, so that a case is refused for the detail or the second row that follows
        // it and not for this one.
        const QByteArray header = row(9, {{"Date", "15/03/2024"}, {"Customer Code", "C1"}, {"Invoice No.", "I1"},
                                          {"Currency", "EUR"}, {"Total Invoice Value", "10"}, {"Tax1 Amount", "0"},
                                          {"N/L Sales Income A/c", "4000"}, {"Line", "0"}});
        // A valid detail of invoice I1 but for the line, which is passed as text so that a case
        // can leave it blank or put it out of range.
        const auto detail = [](const char *line) {
            return row(9, {{"Invoice No.", "I1"}, {"Currency", "EUR"}, {"Line", line}, {"Unit Cost", "1"},
                           {"Total Cost", "1"}});
        };
        // Valid by itself. Placed before the bad payment, it would stay in the table if the import
        // kept the rows it had already written.
        const QByteArray payment = row(10, {{"Customer Code", "C1"}, {"Currency", "EUR"}, {"Amount Paid", "5"}});
        // Takes the mail port as text, so that a case can leave it blank while the rest of the
        // user's row is valid.
        const auto user = [](const char *name, const char *pop) {
            return row(4, {{"User", name}, {"Mail User Name", "m"}, {"POP Port", pop}, {"SMTP Port", "25"},
                           {"SMTP Authentication", "False"}});
        };
        // The message is the expected start of the failure text. Where it is just "Row 3: ", the
        // wording that follows may differ between the backends.
        struct Case {
            const char *tag;
            int kind;
            QByteArray body;
            const char *message;
        };
        const Case cases[] = {
            {"invoice line before any header", 9, detail("1") + header,
             "Row 2: a detail line comes before any invoice header (line 0)."},
            {"invoice line number 100", 9, header + detail("1") + detail("100"), "Row 4: Line 100 is outside 0 to 99."},
            {"invoice line number blank", 9, header + detail(""), "Row 3: Line must not be blank."},
            {"invoice line beyond a small whole number", 9, header + detail("70000"),
             "Row 3, column 28 (Line): \"70000\" is outside -32768 to 32767."},
            {"invoice line number twice", 9, header + detail("1") + detail("2") + detail("1"),
             "Row 5: Line 1 appears twice in invoice I1."},
            {"tax code of a million characters", 2, row(2, {{"Code", "A"}}) + row(2, {{"Code", QString(1000000, QLatin1Char('B'))}}),
             "Row 3, column 1 (Code): \"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB...\" (1000000 characters) is longer "
             "than 1 characters."},
            {"currency symbol too long, in a row after one of a later code", 1,
             row(1, {{"Code", "ZZZ"}}) + row(1, {{"Code", "AAA"}, {"Symbol", "$$"}}),
             "Row 3: Symbol \"$$\" is longer than 1 characters."},
            {"invoice total blank", 9, header + row(9, {{"Invoice No.", "I2"}, {"Currency", "EUR"}, {"Line", "0"},
                                                        {"Tax1 Amount", "1"}, {"N/L Sales Income A/c", "1"}}),
             "Row 3: Total Invoice Value must not be blank."},
            {"invoice unit cost blank", 9, header + row(9, {{"Invoice No.", "I1"}, {"Line", "1"}, {"Total Cost", "1"}}),
             "Row 3: Unit Cost must not be blank."},
            {"payment amount blank", 10, payment + row(10, {{"Customer Code", "C1"}, {"Currency", "EUR"}}),
             "Row 3: Amount Paid must not be blank."},
            {"payment in a currency without rate", 10,
             payment + row(10, {{"Currency", "NUL"}, {"Amount Paid", "5"}}),
             "Row 3: the currency NUL has no usable conversion rate."},
            {"currency code twice", 1, row(1, {{"Code", "AAA"}}) + row(1, {{"Code", "AAA"}}), "Row 3: "},
            {"tax code too long", 2, row(2, {{"Code", "A"}}) + row(2, {{"Code", "AB"}}),
             "Row 3, column 1 (Code): \"AB\" is longer than 1 characters."},
            {"two company rows", 3, row(3, {{"CoName", "A"}}) + row(3, {{"CoName", "B"}}),
             "The file holds 2 company rows; a company has one."},
            {"user exists in another case", 4, user("Zed", "110") + user("koblin", "110"),
             "Row 3: the user koblin exists already."},
            {"user twice in the file", 4, user("Zed", "110") + user("ZED", "110"), "Row 3: the user ZED exists already."},
            {"user without mail port", 4, user("Zed", "110") + user("Yan", ""), "Row 3: POP Port must not be blank."},
            {"user without mail name", 4, user("Zed", "110") + row(4, {{"User", "Yan"}}),
             "Row 3, column 5 (Mail User Name): a value is required."},
            {"customer name too long for the ledger", 5,
             row(5, {{"Customer", "A1"}}) + row(5, {{"Customer", "B2"}, {"Name", QString(31, QLatin1Char('n'))}}),
             "Row 3: Name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\" is longer than 30 characters."},
            {"customer name too long, in a row after one of a later code", 5,
             row(5, {{"Customer", "Z9"}}) + row(5, {{"Customer", "B2"}, {"Name", QString(31, QLatin1Char('n'))}}),
             "Row 3: Name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\" is longer than 30 characters."},
            {"customer in a currency without rate", 5, row(5, {{"Customer", "A1"}, {"Currency", "NUL"}}),
             "Row 2: the currency NUL has no usable conversion rate."},
            {"contact birthday not a date", 6,
             row(6, {{"Last Name", "A"}}) + row(6, {{"Last Name", "B"}, {"Date of Birth", "31/02/1980"}}),
             "Row 3, column 5 (Date of Birth): \"31/02/1980\" is not a date (dd/MM/yyyy)."},
            {"event sales person not a number", 7,
             row(7, {{"Customer", "C1"}, {"Sales Person", "12"}}) + row(7, {{"Customer", "C1"}, {"Sales Person", "Jo"}}),
             "Row 3: Sales Person \"Jo\" is not a whole number."},
            {"note time not a time", 8, row(8, {{"Note", "a"}}) + row(8, {{"Time", "25:61"}}),
             "Row 3, column 4 (Time): \"25:61\" is not a time of day (hh:mm:ss)."},
        };
        for (const char *backend : {"sqlite", "postgres"}) {
            // Each case gets one data row per backend, with the backend in its tag so that a
            // failure tells which one it was. The title row is put in front here, so the case
            // bodies hold data rows alone.
            for (const Case &c : cases)
                QTest::addRow("%s: %s", backend, c.tag) << QString::fromLatin1(backend) << c.kind
                                                        << titles(c.kind) + c.body << QString::fromUtf8(c.message);
        }
    }
    void badRowImportsNothing()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Taken after build and before the run, so it holds the starting data and nothing of the
        // import.
        const QStringList before = snapshot(t->db());
        const QString failure = run(t->db(), t->session(), kind, body, settings(0.5));
        // Compares just the start of the message; the failure output is cut to 500 characters, as
        // one case holds a value of a million.
        QVERIFY2(failure.startsWith(message), qPrintable(failure.left(500)));
        // Short enough to read in a message box, whatever the file held.
        QVERIFY2(failure.size() < 300, qPrintable(failure.left(500)));
        // The good rows in front of the bad one must be gone as well: a run is stored whole or not
        // at all.
        QCOMPARE(snapshot(t->db()), before);
    }

    void customersWithDerivedAmounts_data() { CompanyTestDb::addBackendRows(); }
    void customersWithDerivedAmounts()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        // The company starts with one customer, which the import replaces, unlike the contacts
        // import, which adds to what is there.
        QCOMPARE(Import::existingCustomerCount(t->db(), stub), 1);
        QByteArray file = titles(5);
        // 120 USD at 1.2 is 100 EUR, and 80 in base at the rate 0.8; stored in hundredths these
        // are 12000, 10000 and 8000. The file is not in customer order, while the rows read back
        // are.
        file += row(5, {{"Customer", "B2"}, {"Company", "Beta"}, {"Currency", "USD"}, {"Beginning Balance", "120"},
                        {"SName", "Bell"}});
        file += row(5, {{"Customer", "A1"}, {"Name", "Ann Ash"}, {"Company", "Alpha Ltd"}, {"Currency", "EUR"},
                        {"Credit Limit", "100"}, {"FName", "Ann"}, {"SName", "Ash"}, {"Title", "Ms"},
                        {"Address", "1 Main St"}, {"City", "Town"}, {"Zip Code", "D01"}, {"Country", "IE"},
                        {"Phone", "555"}, {"Fax", "556"}, {"Email", "ann@alpha.ie"}, {"T1", "True"},
                        {"Due Days", "30"}});
        // A given euro balance is stored as it stands, 50, while the balance of 100 becomes 10000.
        // The base balance comes from that 100 at 0.8, so it is 8000 whatever the euro balance
        // says.
        file += row(5, {{"Customer", "C3"}, {"Currency", "EUR"}, {"Beginning Balance", "100"},
                        {"EuroBalance", "50"}});
        // The base rate in the row wins over the 0.8 from the settings.
        file += row(5, {{"Customer", "D4"}, {"Currency", "ZZZ"}, {"BaseRate", "0.9"}});
        QCOMPARE(run(t->db(), t->session(), 5, file, settings(0.8)), QString());

        const auto customers = rows(t->db(), stub + QStringLiteral("RA"));
        QCOMPARE(int(customers.size()), 4);   // OLD001 is gone
        // The limit of 100 EUR gives 10000 in both currency columns and 8000 in base. No balance
        // was given, and its columns stay blank rather than 0.
        expectFields(customers[0], {{"Customer", text("A1")}, {"Name", text("Ann Ash")}, {"Credit Limit", 10000},
                                    {"EuroLimit", 10000}, {"BaseLimit", 8000}, {"Beginning Balance", blank},
                                    {"EuroBalance", blank}, {"ThisRate", 1}, {"BaseRate", 0.8}, {"T1", true},
                                    {"Due Days", 30}},
                     QStringLiteral("A1"));
        expectFields(customers[1], {{"Customer", text("B2")}, {"Beginning Balance", 12000}, {"EuroBalance", 10000},
                                    {"BaseBalance", 8000}, {"ThisRate", 1.2}, {"Credit Limit", blank}},
                     QStringLiteral("B2"));
        expectFields(customers[2], {{"Customer", text("C3")}, {"Beginning Balance", 10000}, {"EuroBalance", 50},
                                    {"BaseBalance", 8000}},
                     QStringLiteral("C3"));
        expectFields(customers[3], {{"Customer", text("D4")}, {"ThisRate", 1}, {"BaseRate", 0.9}},
                     QStringLiteral("D4"));

        // Each customer's identity is its own new contact row.
        const auto contacts = rows(t->db(), stub + QStringLiteral("CO"));
        QCOMPARE(int(contacts.size()), 4);
        // Keyed by ContactID: if two contacts had the same number, the hash would hold fewer than
        // 4 entries and the check below would fail.
        QHash<int, QVariantMap> byId;
        for (const auto &c : contacts)
            byId.insert(c.value(QStringLiteral("ContactID")).toInt(), c);
        QCOMPARE(byId.size(), 4);
        // The customer's Status column holds the ContactID of its contact, and this is the link
        // that is followed here.
        const QVariantMap ann = byId.value(customers[0].value(QStringLiteral("Status")).toInt());
        // The phone goes to the first number with type 15 and the fax to the second with type 16.
        // A contact made for a customer names no owner and gets resource 7.
        expectFields(ann, {{"ResourceID", 7}, {"FirstName", text("Ann")}, {"LastName", text("Ash")},
                           {"Title", text("Ms")}, {"Company", text("Alpha Ltd")}, {"Address", text("1 Main St")},
                           {"City", text("Town")}, {"State", text("IE")}, {"Zip", text("D01")},
                           {"Country", text("IE")}, {"Phone1", text("555")}, {"PhoneType1", 15},
                           {"Phone2", text("556")}, {"PhoneType2", 16}, {"Category", 0},
                           {"Email", text("ann@alpha.ie")}},
                     QStringLiteral("contact of A1"));
        // Customer B2 stands before A1 in the file, so this catches contacts that are tied to
        // customers by position instead of by number.
        QCOMPARE(byId.value(customers[1].value(QStringLiteral("Status")).toInt()).value(QStringLiteral("LastName")),
                 QVariant(QStringLiteral("Bell")));
    }

    void contactsWithOwnersInBothEncodings_data() { CompanyTestDb::addBackendRows(); }
    void contactsWithOwnersInBothEncodings()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        QByteArray utf8 = titles(6);
        // The contact number 99 must not be used, and the note with a comma, quotes and a line
        // break has to come through as one value.
        utf8 += row(6, {{"Contact ID", "99"}, {"First Name", "Ren\u00E9e"}, {"Last Name", "Roe"},
                        {"Date of Birth", "02/03/1980"}, {"Notes", "first, \"quoted\"\nsecond line"},
                        {"Phone 1", "555 1"}, {"Phone Type 1", "15"}, {"Category", "1"}, {"E-mail", "r@x.ie"},
                        {"Reserved1", "R1"}, {"User Field 1", "U1"}, {"User Field 10", "U10"},
                        {"Owner", "KOBLIN"}});
        // The same owner name in small letters is not recognised as KOBLIN: this contact gets
        // resource 7 and not 1.
        utf8 += row(6, {{"Last Name", "Poe"}, {"Owner", "koblin"}});
        QCOMPARE(run(t->db(), t->session(), 6, utf8, settings(1)), QString());
        // The same file in Windows-1252.
        QByteArray cp1252 = utf8;
        // The literals are split because a hex escape takes in each hex digit that follows, and
        // the "e" of the name is one. In the result the byte E9 stands before a plain letter,
        // which is not valid UTF-8, so the reader has to take the file as Windows-1252.
        cp1252.replace("Ren\xC3\xA9" "e", "Ren\xE9" "e");
        QCOMPARE(run(t->db(), t->session(), 6, cp1252, settings(1)), QString());

        const auto contacts = rows(t->db(), stub + QStringLiteral("CO"));
        // Two runs of two contacts each: the second run adds its rows and does not replace those
        // of the first.
        QCOMPARE(int(contacts.size()), 4);
        // Rows 0 and 2 are the same person, once from each encoding, and must come out equal. User
        // fields shift by one on the way: "User Field 1" is stored in UserField0 and "User Field
        // 10" in UserField9.
        for (int k : {0, 2}) {
            expectFields(contacts[size_t(k)],
                         {{"ResourceID", 1}, {"FirstName", QStringLiteral("Ren\u00E9e")}, {"LastName", text("Roe")},
                          {"BirthDate", QDate(1980, 3, 2)}, {"Note", text("first, \"quoted\"\nsecond line")},
                          {"Phone1", text("555 1")}, {"PhoneType1", 15}, {"Category", 1}, {"Email", text("r@x.ie")},
                          {"Custom1", text("R1")}, {"UserField0", text("U1")}, {"UserField9", text("U10")},
                          {"Anniversary", blank}},
                         QStringLiteral("contact %1").arg(k));
            // The database numbers the contact; the number in the file is not taken over.
            QVERIFY(contacts[size_t(k)].value(QStringLiteral("ContactID")).toInt() != 99);
        }
        // A missing category is stored as 0, while a missing first name stays blank.
        expectFields(contacts[1], {{"ResourceID", 7}, {"LastName", text("Poe")}, {"FirstName", blank}, {"Category", 0}},
                     QStringLiteral("contact 1"));
    }

    // The staging rows a file gives, and the contacts copied from them, are
    // what appending them through datasets gives: value for value, number
    // for number.
    void contactsAreStoredAsDatasetsStoreThem_data() { CompanyTestDb::addBackendRows(); }
    void contactsAreStoredAsDatasetsStoreThem()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        // With one contact already there, the numbers do not start from nothing, and a copy that
        // ignored the counter would be noticed.
        append(t->db(), stub + QStringLiteral("CO"), {{QStringLiteral("LastName"), QStringLiteral("Existing")}});
        QByteArray file = titles(6);
        // Values at their limits: a leap day, a company of 50 and a user field of 100 characters,
        // a negative phone type, and a quote inside a name.
        file += row(6, {{"Contact ID", "5"}, {"Owner ID", "3"}, {"First Name", "Zo\u00EB"}, {"Last Name", "O'Brien"},
                        {"Date of Birth", "29/02/1984"}, {"Anniversary", "31/12/1999"}, {"Title", "Dr."},
                        {"Company", QString(50, QLatin1Char('c'))}, {"Notes", "first, \"quoted\"\nsecond"},
                        {"Phone 1", "+353 (1) 555"}, {"Phone Type 1", "15"}, {"Phone Type 5", "-3"},
                        {"Category", "4"}, {"E-mail", "zo\u00EB@ex\u00E4mple.ie"}, {"Reserved4", "R4"},
                        {"User Field 10", QString(100, QLatin1Char('u'))}, {"Owner", "KOBLIN"}});
        // The blanks around the name are removed on the way: "spaced" is what gets stored. An
        // owner that nobody has leads to resource 7.
        file += row(6, {{"Last Name", "  spaced  "}, {"Owner", "nobody"}});
        file += row(6, {{"Category", "0"}});
        // Text outside Latin-1, the largest 32-bit number as a phone type, and 30 letters that
        // take two bytes each in UTF-8, so a limit counted in bytes would cut the job position.
        file += row(6, {{"First Name", "\u65E5\u672C\u8A9E"}, {"Date of Birth", "01/01/1900"}, {"Owner", "koblin"},
                        {"Phone Type 2", "2147483647"}, {"Job Position", QString(30, QChar(0x00E9))}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("contacts.csv"));
        QFile out(path);
        // The number of bytes written is compared as well, since a short write would leave a
        // truncated file and mislead the comparisons that follow.
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();

        engine::Database &memory = t->session().memoryDatabase();
        // Makes the staging table anew before it is opened, so rows of an earlier import cannot
        // mix with these four.
        Import::rebuildStaging(memory, 6);
        engine::Table staging(memory, QStringLiteral("ImportContacts"));
        // Has to be set before open, as it decides how the table is opened.
        staging.setExclusive(true);
        staging.open();
        const Import::LoadResult loaded = Import::loadStaging(6, path, staging);
        QVERIFY2(loaded.ok, qPrintable(loaded.message));
        QCOMPARE(loaded.rows, 4);
        // The file's row number for each staging row, counted with the title row as 1. copyStaging
        // gets this list later, along with the staging rows it belongs to.
        QCOMPARE(loaded.fileRows, std::vector<int>({2, 3, 4, 5}));

        // The staging rows against the dataset's.
        engine::TableDef def = Import::stagingDefinition(6);
        def.name = QStringLiteral("ImportContactsByDataset");
        engine::Table byDataset(memory, def.name);
        // Creating the table needs the name to be free, so one that is still there is dropped
        // first.
        if (byDataset.exists())
            byDataset.deleteTable();
        byDataset.definition() = def;
        byDataset.createTable();
        byDataset.open();
        // Reads the same file a second time, now through append and post, to get the rows that the
        // faster loading has to match.
        loadThroughDataset(6, path, byDataset);
        const QStringList staged = contents(memory, staging.tableName());
        // The count is checked first, because two empty tables would also be equal.
        QCOMPARE(staged.size(), 4);
        QCOMPARE(staged, contents(memory, byDataset.tableName()));
        // Closed before it is deleted, as a table cannot be dropped while it is open here.
        byDataset.close();
        byDataset.deleteTable();

        // The contacts against the dataset's, as the copy gave them before it
        // went without datasets: each staging field given is set, and the owner.
        const QString reference = stub + QStringLiteral("COByDataset");
        // Must come before copyStaging: the reference takes over the counter as it stands now, and
        // so both tables give their new contacts the same numbers.
        createLike(t->db(), stub + QStringLiteral("CO"), reference);
        {
            engine::Table contacts(t->db(), reference);
            contacts.open();
            // In the order of the staging fields from the third on; the loop below pairs them by
            // position, so a name moved here would put values into the wrong column.
            const char *const to[] = {"FirstName", "LastName", "BirthDate", "Anniversary", "Title", "Company",
                                    "Job_Position", "Address", "City", "State", "Zip", "Country", "Note",
                                    "Phone1", "Phone2", "Phone3", "Phone4", "Phone5", "PhoneType1",
                                    "PhoneType2", "PhoneType3", "PhoneType4", "PhoneType5", "Category", "Email",
                                    "Custom1", "Custom2", "Custom3", "Custom4", "UserField0", "UserField1",
                                    "UserField2", "UserField3", "UserField4", "UserField5", "UserField6",
                                    "UserField7", "UserField8", "UserField9"};
            for (staging.first(); !staging.eof(); staging.next()) {
                contacts.append();
                const QString owner = staging.fieldByName(QStringLiteral("Owner")).asString();
                // KOBLIN is resource 1, and any other owner, blank or unknown, becomes 7.
                contacts.fieldByName(QStringLiteral("ResourceID")).setValue(owner == QLatin1String("KOBLIN") ? 1 : 7);
                // The first two staging fields have no counterpart in the list and are passed
                // over.
                int k = 2;
                for (const char *name : to) {
                    if (!staging.field(k).isNull())
                        contacts.fieldByName(QString::fromUtf8(name)).setValue(staging.field(k).value());
                    // Counts on for blank fields too; otherwise one blank would shift the rest of
                    // the row by a column.
                    ++k;
                }
                // No category: a business contact.
                if (staging.fieldByName(QStringLiteral("Category")).isNull())
                    contacts.fieldByName(QStringLiteral("Category")).setValue(0);
                contacts.post();
            }
        }
        // Copies the same staging rows into the real contacts table, without datasets, while the
        // reference holds what datasets made of them.
        Import::copyStaging(6, staging, t->db(), settings(1), loaded.fileRows);
        QStringList copied = contents(t->db(), stub + QStringLiteral("CO"));
        QCOMPARE(copied.size(), 5);
        // The contact that was there before the import is missing from the reference, so it is
        // checked and removed before the lists are compared.
        QVERIFY(copied.takeFirst().contains(QLatin1String("Existing")));
        QCOMPARE(copied, contents(t->db(), reference));
        engine::Table contacts(t->db(), stub + QStringLiteral("CO"));
        // Equal counters mean that the next contact would get the same number in both tables, not
        // just the four copied ones.
        QCOMPARE(contacts.lastAutoIncValue(), engine::Table(t->db(), reference).lastAutoIncValue());
        // Spot checks of what both give.
        const auto stored = rows(t->db(), stub + QStringLiteral("CO"));
        // Index 0 is the contact from before the import, so index 1 is the first row of the file.
        expectFields(stored[1], {{"ResourceID", 1}, {"FirstName", QStringLiteral("Zo\u00EB")},
                                 {"BirthDate", QDate(1984, 2, 29)}, {"PhoneType5", -3}, {"Custom4", text("R4")},
                                 {"UserField9", QString(100, QLatin1Char('u'))}},
                     QStringLiteral("contact 1"));
        expectFields(stored[2], {{"ResourceID", 7}, {"LastName", text("spaced")}, {"FirstName", blank},
                                 {"Category", 0}},
                     QStringLiteral("contact 2"));
        expectFields(stored[4], {{"ResourceID", 7}, {"PhoneType2", 2147483647},
                                 {"Job_Position", QString(30, QChar(0x00E9))}},
                     QStringLiteral("contact 4"));
        // Four contacts after the existing one take the next four numbers without a gap.
        QCOMPARE(stored[4].value(QStringLiteral("ContactID")).toInt(),
                 stored[0].value(QStringLiteral("ContactID")).toInt() + 4);
    }

    void usersGetTheEnginesResourceNumbers_data() { CompanyTestDb::addBackendRows(); }
    void usersGetTheEnginesResourceNumbers()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        QByteArray file = titles(4);
        // The access level 9 is stored as 2, and a missing level, as in the next user, as 3.
        file += row(4, {{"User", "Zed"}, {"Password", "pw"}, {"Access", "9"}, {"DOB", "01/02/1990"},
                        {"Mail User Name", "zed@x.ie"}, {"POP Server", "pop.x.ie"}, {"POP Port", "110"},
                        {"SMTP Port", "25"}, {"SMTP Authentication", "True"}, {"Reply Address", "r@x.ie"}});
        // The word for SMTP authentication is accepted in small letters as well as in "True"
        // above.
        file += row(4, {{"User", "Yan"}, {"Mail User Name", "yan@x.ie"}, {"POP Port", "995"}, {"SMTP Port", "587"},
                        {"SMTP Authentication", "false"}});
        QCOMPARE(run(t->db(), t->session(), 4, file, settings(1)), QString());

        const auto staff = rows(t->db(), QStringLiteral("Staff"));
        QCOMPARE(int(staff.size()), 3);   // KOBLIN, Yan, Zed in name order
        // A missing date of birth is stored as 30 December 1899 and does not stay blank.
        expectFields(staff[1], {{"User", text("Yan")}, {"Access", 3}, {"DOB", QDate(1899, 12, 30)}}, QStringLiteral("Yan"));
        expectFields(staff[2], {{"User", text("Zed")}, {"Password", text("pw")}, {"Access", 2},
                                {"DOB", QDate(1990, 2, 1)}},
                     QStringLiteral("Zed"));
        const auto resources = rows(t->db(), stub + QStringLiteral("VR"));
        QCOMPARE(int(resources.size()), 3);
        // Resource numbers follow the order of the file: Zed is 2 and Yan 3, although Yan comes
        // first in the staff list. The rights and mail rows use the same numbers, so the three
        // tables fit together.
        expectFields(resources[1], {{"ResourceID", 2}, {"Description", text("Zed")}}, QStringLiteral("VR 2"));
        expectFields(resources[2], {{"ResourceID", 3}, {"Description", text("Yan")}}, QStringLiteral("VR 3"));
        const auto rights = rows(t->db(), stub + QStringLiteral("UD"));
        QCOMPARE(int(rights.size()), 3);
        // Index k belongs to resource k + 1. A new user gets each right switched on; ResourceID is
        // left out of the loop because it is a number and no right.
        for (int k : {1, 2}) {
            QCOMPARE(rights[size_t(k)].value(QStringLiteral("ResourceID")).toInt(), k + 1);
            for (auto it = rights[size_t(k)].begin(); it != rights[size_t(k)].end(); ++it)
                if (it.key() != QLatin1String("ResourceID"))
                    QVERIFY2(it.value().toBool(), qPrintable(it.key()));
        }
        const auto mail = rows(t->db(), stub + QStringLiteral("MU"));
        QCOMPARE(int(mail.size()), 3);
        // AllowRelay is true for both users although the file does not mention it.
        expectFields(mail[1], {{"ResourceID", 2}, {"UserName", text("zed@x.ie")}, {"POPServer", text("pop.x.ie")},
                               {"POPPort", 110}, {"SMTPPort", 25}, {"SMTPAuth", true}, {"ReplyAdd", text("r@x.ie")},
                               {"AllowRelay", true}},
                     QStringLiteral("MU 2"));
        expectFields(mail[2], {{"ResourceID", 3}, {"POPPort", 995}, {"SMTPPort", 587}, {"SMTPAuth", false},
                               {"AllowRelay", true}},
                     QStringLiteral("MU 3"));
    }

    void eventsAndNotes_data() { CompanyTestDb::addBackendRows(); }
    void eventsAndNotes()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        // The customer's Status, 57, is the number an event refers to, and not the customer code
        // in the file.
        append(t->db(), stub + QStringLiteral("RA"), {{QStringLiteral("Customer"), QStringLiteral("CUST01")},
                                                      {QStringLiteral("Status"), 57.0}});
        append(t->db(), stub + QStringLiteral("CO"), {{QStringLiteral("LastName"), QStringLiteral("Ash")}});
        // The contact's number is given by the database and may differ between backends, so it is
        // read back instead of written into the expected values.
        const int ash = rows(t->db(), stub + QStringLiteral("CO"))[0].value(QStringLiteral("ContactID")).toInt();
        QByteArray events = titles(7);
        // The description is 35 characters long, and the stored event keeps 30 of them. The
        // contact is found by its last name.
        events += row(7, {{"Customer", "CUST01"}, {"Contact", "Ash"}, {"Owner", "KOBLIN"}, {"Event Type", "2"},
                          {"Date", "05/04/2024"}, {"Time", "10:30"}, {"Description", QString(35, QLatin1Char('e'))},
                          {"Product", "P1"}, {"Follow-up", "call back"}, {"Probability", "50"},
                          {"Value", "1234.56"}, {"Contact Stage", "3"}, {"Referrer", "Ref"},
                          {"Sales Person", "12"}, {"Invoice", "INV9"}});
        // A customer, contact and owner that do not exist: the event is still imported, with 0 for
        // the first two and resource 7 for the owner.
        events += row(7, {{"Customer", "NOPE"}, {"Contact", "Nobody"}, {"Owner", "x"}});
        QCOMPARE(run(t->db(), t->session(), 7, events, settings(1)), QString());
        QByteArray notes = titles(8);
        notes += row(8, {{"Customer", "CUST01"}, {"Owner", "KOBLIN"}, {"Note", "hello"}});
        QCOMPARE(run(t->db(), t->session(), 8, notes, settings(1)), QString());

        const auto all = rows(t->db(), stub + QStringLiteral("EV"), QStringLiteral("EventID"));
        // Notes are stored in the events table too, so two events and one note make three rows, in
        // the order of their numbers.
        QCOMPARE(int(all.size()), 3);
        // The value 1234.56 is stored as it is, not in hundredths like the ledger amounts.
        expectFields(all[0], {{"CustomerID", 57}, {"ContactID", ash}, {"ResourceID", 1}, {"EventType", 2},
                              {"Date", QDate(2024, 4, 5)}, {"Time", QTime(10, 30)},
                              {"Description", QString(30, QLatin1Char('e'))}, {"Product", text("P1")},
                              {"Followup", text("call back")}, {"Probability", 50}, {"Value", 1234.56},
                              {"Status", 3}, {"Referrer", text("Ref")}, {"Sales Person", 12},
                              {"Invoice", text("INV9")}, {"Note", blank}, {"EValue", blank}},
                     QStringLiteral("event"));
        expectFields(all[1], {{"CustomerID", 0}, {"ContactID", 0}, {"ResourceID", 7}, {"Date", blank},
                              {"Status", blank}, {"Sales Person", blank}},
                     QStringLiteral("event without references"));
        // A note without a date and time gets 30 December 1899 and midnight, whereas an event
        // without a date keeps it blank. The note has no event type either, which tells the two
        // apart.
        expectFields(all[2], {{"CustomerID", 57}, {"ResourceID", 1}, {"Date", QDate(1899, 12, 30)},
                              {"Time", QTime(0, 0)}, {"Note", text("hello")}, {"Status", 0}, {"EventType", blank},
                              {"ContactID", blank}},
                     QStringLiteral("note"));
    }

    void referenceTablesAndCompany_data() { CompanyTestDb::addBackendRows(); }
    void referenceTablesAndCompany()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        QByteArray currencies = titles(1);
        // The reverse rate is missing and is worked out as 1 / 1.25 = 0.8.
        currencies += row(1, {{"Code", "GBP"}, {"Symbol", "\u00A3"}, {"Currency", "Pound"}, {"Conversion Rate", "1.25"}});
        // The reverse rate is given, so it is stored as 3; a conversion rate of 0 has no
        // reciprocal that could be worked out.
        currencies += row(1, {{"Code", "ZZZ"}, {"Currency", "Zed"}, {"Conversion Rate", "0"}, {"Reverse Rate", "3"}});
        QCOMPARE(run(t->db(), t->session(), 1, currencies, settings(1)), QString());
        const auto eu = rows(t->db(), stub + QStringLiteral("EU"));
        // The currencies the company had before, such as the USD of the invoice tests, are
        // replaced and not added to.
        QCOMPARE(int(eu.size()), 2);
        expectFields(eu[0], {{"Code", text("GBP")}, {"Symbol", QStringLiteral("\u00A3")}, {"Conversion Rate", 1.25},
                             {"Reverse Rate", 0.8}},
                     QStringLiteral("GBP"));
        expectFields(eu[1], {{"Code", text("ZZZ")}, {"Conversion Rate", 0}, {"Reverse Rate", 3}}, QStringLiteral("ZZZ"));

        QByteArray taxes = titles(2) + row(2, {{"Code", "A"}, {"Description", "Standard"}, {"VAT Rate", "175"}});
        QCOMPARE(run(t->db(), t->session(), 2, taxes, settings(1)), QString());
        const auto vat = rows(t->db(), stub + QStringLiteral("VAT"));
        QCOMPARE(int(vat.size()), 1);
        // The rate is a text in this table, so "175" is kept as written and not scaled.
        expectFields(vat[0], {{"Code", text("A")}, {"Description", text("Standard")}, {"VAT Rate", text("175")}},
                     QStringLiteral("VAT"));

        // The file's own FileStub must not be taken over: it names the company's tables, and these
        // would no longer be found under another stub.
        QByteArray company = titles(3) + row(3, {{"CoName", "New Co"}, {"Address1", "1 Quay"}, {"VatNum", "IE1"},
                                                 {"eMailStub", "new.ie"}, {"FileStub", "IGNORED"}});
        QCOMPARE(run(t->db(), t->session(), 3, company, settings(1)), QString());
        const auto companies = rows(t->db(), QStringLiteral("Company"));
        QCOMPARE(int(companies.size()), 1);
        // The existing company row is updated, not replaced: the phone and fax numbers, which the
        // file leaves out, are still there.
        expectFields(companies[0], {{"CoName", text("New Co")}, {"Address1", text("1 Quay")}, {"VatNum", text("IE1")},
                                    {"eMailStub", text("new.ie")}, {"FileStub", stub}, {"Phone", text("01 234")},
                                    {"Fax", text("01 235")}},
                     QStringLiteral("Company"));
    }

    void cancelRollsTheRunBack_data() { CompanyTestDb::addBackendRows(); }
    void cancelRollsTheRunBack()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        QByteArray file = titles(6);
        for (int i = 0; i < 6; ++i)
            file += row(6, {{"Last Name", QStringLiteral("N%1").arg(i)}});
        const QStringList before = snapshot(t->db());
        int seen = 0;
        int rowsToWrite = 0;
        bool cancelled = false;
        try {
            // The callback is given the rows done and the rows in all, and goes on while it
            // returns true. It gets 1, 2 and 3 here, and the false at 3 ends the run with
            // ImportCancelled.
            run(t->db(), t->session(), 6, file, settings(1), [&](int done, int total) {
                seen = done;
                rowsToWrite = total;
                return done < 3;
            });
        } catch (const Import::ImportCancelled &) {
            cancelled = true;
        }
        QVERIFY(cancelled);
        // The last call was the one that said stop, so no further row was reported after it.
        QCOMPARE(seen, 3);
        QCOMPARE(rowsToWrite, 6);
        // The rows written before the cancel have to be rolled back with the rest.
        QCOMPARE(snapshot(t->db()), before);
    }

    // A run that stops part-way leaves the contacts' numbering as it found
    // it on a folder database (a server's used values stay used), and the
    // next run numbers its contacts on from the last one stored.
    void contactNumbersGoOnAfterAStoppedRun_data() { CompanyTestDb::addBackendRows(); }
    void contactNumbersGoOnAfterAStoppedRun()
    {
        COMPANY_TEST_DB(t);
        build(t->db());
        // The prefix tells the runs apart: "A" and 2 give the contacts A0 and A1.
        const auto file = [](const QString &prefix, int count) {
            QByteArray bytes = titles(6);
            for (int i = 0; i < count; ++i)
                bytes += row(6, {{"Last Name", QStringLiteral("%1%2").arg(prefix).arg(i)}});
            return bytes;
        };
        // Reads the stored numbers anew at each call, so the same lambda serves before and after
        // the stopped run.
        const auto numbers = [&] {
            QList<int> ids;
            for (const QVariantMap &contact : rows(t->db(), stub + QStringLiteral("CO")))
                ids << contact.value(QStringLiteral("ContactID")).toInt();
            return ids;
        };
        QCOMPARE(run(t->db(), t->session(), 6, file(QStringLiteral("A"), 2), settings(1)), QString());
        const QList<int> first = numbers();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first[1], first[0] + 1);
        // Used just to ask for the counter; the value is fetched again after each run and compared
        // with the last contact's number.
        engine::Table contacts(t->db(), stub + QStringLiteral("CO"));
        const qint64 last = contacts.lastAutoIncValue();
        QCOMPARE(last, qint64(first[1]));

        bool cancelled = false;
        try {
            // Stops at the fourth of five contacts, when four numbers have been handed out in the
            // transaction that is then rolled back.
            run(t->db(), t->session(), 6, file(QStringLiteral("B"), 5), settings(1),
                [](int done, int) { return done < 4; });
        } catch (const Import::ImportCancelled &) {
            cancelled = true;
        }
        QVERIFY(cancelled);
        QCOMPARE(numbers(), first);
        const bool server = t->backend() == QLatin1String("postgres");
        // PostgreSQL does not roll sequences back, so the four numbers stay used there. With last
        // at 2 the counter reads 6 on the server and 2 again on a folder database.
        QCOMPARE(contacts.lastAutoIncValue(), server ? last + 4 : last);

        QCOMPARE(run(t->db(), t->session(), 6, file(QStringLiteral("C"), 3), settings(1)), QString());
        // Following that example, the next contact gets 7 on the server, leaving a gap, and 3 on a
        // folder database.
        const qint64 next = server ? last + 5 : last + 1;
        QCOMPARE(numbers(), first + QList<int>({int(next), int(next + 1), int(next + 2)}));
        // Three contacts were added, so the counter stands at the third of them: next + 2.
        QCOMPARE(contacts.lastAutoIncValue(), next + 2);
    }
};

// The next line includes the moc output for the class above, which Q_OBJECT needs when the class
// is declared in a .cpp file.
VANTORELL_TEST(TestImportCopy)
#include "tst_ImportCopy.moc"
