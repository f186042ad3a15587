/*
 * Posts, edits and deletes invoices through the Invoicing functions on a freshly seeded ledger and
 * compares the stored rows with exact expected text. LEDGER_DB gives each test run its own
 * database, so the counters start from the same seed: the first posting draws invoice number 121
 * and entry number 341. Small readers flatten the SI, ST and RT tables into strings that look like
 * the expected data. Failure tests take a ledgerState snapshot, throw from the observer callback
 * at a chosen posting step and require the same snapshot afterwards. The last two tests start a
 * helper process to check parallel and killed posters.
 */
#include "sales/InvoicePosting.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestMain.h"

#include "engine/Query.h"
#include "engine/Table.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <set>

using namespace InvoiceLedger;
using Invoicing::InvoiceLine;

// Lets QTest carry a vector of invoice lines as a column type in addColumn and QFETCH. It stands
// outside every namespace because the macro specializes a Qt template.
Q_DECLARE_METATYPE(std::vector<Invoicing::InvoiceLine>)

namespace {

// Prints a whole number without decimals or exponent, so 19584.0 becomes 19584. A fraction would
// be rounded off, so this suits amounts kept as whole hundredths or thousandths, and account
// numbers.
QString num(double v)
{
    return QString::number(v, 'f', 0);
}

// Gives one amount three times: in the invoice currency, in the home currency and in euro. For
// 100.00 USD, at 1.2 USD and 0.6 GBP to the euro, that is 10000/5000/8333.
QString triple(engine::Dataset &d, const QString &plain, const QString &base, const QString &euro)
{
    return num(d.fieldByName(plain).asFloat()) + QLatin1Char('/') + num(d.fieldByName(base).asFloat())
        + QLatin1Char('/') + num(d.fieldByName(euro).asFloat());
}

// SI rows: line:description:account:VAT:T2:prices:totals.
QStringList siRows(engine::Database &db)
{
    engine::Table si(db, core + QStringLiteral("SI"));
    si.open();
    QStringList rows;
    for (si.first(); !si.eof(); si.next()) {
        // Keeps only the line number: a Transaction is the invoice number times 100 plus the line,
        // so 12102 gives 2. The cast is needed because % does not take floating point.
        rows << QStringList{QString::number(qint64(si.fieldByName(QStringLiteral("Transaction")).asFloat()) % 100),
                            si.fieldByName(QStringLiteral("Description")).asString(),
                            num(si.fieldByName(QStringLiteral("Income Account")).asFloat()),
                            si.fieldByName(QStringLiteral("VAT Code")).asString(),
                            si.fieldByName(QStringLiteral("T2")).asString(),
                            triple(si, QStringLiteral("Unit Price"), QStringLiteral("Base Unit Price"),
                                   QStringLiteral("Euro Unit Price")),
                            triple(si, QStringLiteral("Total Income"), QStringLiteral("Base Total Income"),
                                   QStringLiteral("Euro Total Income"))}
                    .join(QLatin1Char(':'));
    }
    return rows;
}

// RT records: sequence; then per journal line description,account,mark,amounts.
QStringList rtRows(engine::Database &db)
{
    engine::Table rt(db, core + QStringLiteral("RT"));
    rt.open();
    QStringList rows;
    for (rt.first(); !rt.eof(); rt.next()) {
        QStringList parts{QString::number(qint64(rt.fieldByName(QStringLiteral("Transaction")).asFloat()) % 100)};
        // An RT record has three journal slots, told apart by the digit at the end of the field
        // names. Unused slots are printed too, so a slot that should have stayed empty shows up in
        // the comparison.
        for (int k = 1; k <= 3; ++k) {
            const QString n = QString::number(k);
            parts << QStringList{rt.fieldByName(QStringLiteral("Description") + n).asString(),
                                 num(rt.fieldByName(QStringLiteral("GL Account") + n).asFloat()),
                                 rt.fieldByName(QStringLiteral("Debit or Credit") + n).asString(),
                                 triple(rt, QStringLiteral("Amount") + n, QStringLiteral("BaseAmount") + n,
                                        QStringLiteral("EurAmount") + n)}
                         .join(QLatin1Char(','));
        }
        rows << parts.join(QLatin1Char(';'));
    }
    return rows;
}

// The ST totals: Invoice Total; first tax; second tax; balance due.
QString stTotals(engine::Database &db)
{
    engine::Table st(db, core + QStringLiteral("ST"));
    st.open();
    // Any other count than one yields a text such as "2 headers". It cannot match expected totals,
    // so the failed comparison names the count instead of showing the figures of whichever record
    // comes first.
    if (st.recordCount() != 1)
        return QStringLiteral("%1 headers").arg(st.recordCount());
    return QStringList{triple(st, QStringLiteral("Invoice Total"), QStringLiteral("Base Invoice Total"),
                              QStringLiteral("Euro Invoice Total")),
                       triple(st, QStringLiteral("CR Amount Tax2"), QStringLiteral("CR Amount Tax2 Base"),
                              QStringLiteral("CR Amount Tax2 Euro")),
                       triple(st, QStringLiteral("T2 Amount"), QStringLiteral("Base T2 Amount"),
                              QStringLiteral("Euro T2 Amount")),
                       triple(st, QStringLiteral("DR Amount AR"), QStringLiteral("DR Amount AR Base"),
                              QStringLiteral("DR Amount AR Euro"))}
        .join(QLatin1Char(';'));
}

// Returns one value per counter row, in table order. SF has a single row here. RF has two, and the
// second is the receivables counter that posting advances, so {1, 340} becomes {1, 341}.
QList<double> counterValues(engine::Database &db, const QString &suffix)
{
    engine::Table t(db, core + suffix);
    t.open();
    QList<double> values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(QStringLiteral("High Tran Number")).asFloat();
    return values;
}

// Reads the second DocNums row, which holds the invoice number without its prefix: after
// I000000041 is posted it reads 000000042. This relies on the order of the seeded rows.
QString invoiceNumber(engine::Database &db)
{
    engine::Table t(db, QStringLiteral("DocNums"));
    t.open();
    t.first();
    t.next();
    return t.fieldByName(QStringLiteral("Number")).asString();
}

// Returns null when no database could be created, and the caller then reads the reason from why.
// Tables and seed rows are made only on success. The caller owns the result, so the database
// object lives until the test function returns.
std::unique_ptr<CompanyTestDb> makeLedger(const QString &backend, QString *why)
{
    auto t = CompanyTestDb::create(backend, why);
    if (t) {
        createTables(t->db());
        seed(t->db());
    }
    return t;
}

// A macro rather than a function because QSKIP and QFAIL return from the function they are written
// in, and that must be the test itself. A reason that starts with "skip: " skips the test, and
// mid(6) cuts those six characters from the message; any other reason fails it.
#define LEDGER_DB(var, backend)                                                                  \
    QString why_##var;                                                                           \
    auto var = makeLedger(backend, &why_##var);                                                  \
    if (!var && why_##var.startsWith(QLatin1String("skip: ")))                                   \
        QSKIP(qPrintable(why_##var.mid(6)));                                                     \
    if (!var)                                                                                    \
        QFAIL(qPrintable(why_##var));

// For the data functions that add columns of their own; the tests that need only a backend take
// their rows from addBackendRows.
const QStringList backends{QStringLiteral("sqlite"), QStringLiteral("postgres")};

// An unused journal slot: no description, account 0, no mark and zero amounts. The missing mark
// sets it apart from a used slot that amounts to nothing, such as a second tax of 0, which still
// carries C.
QString emptyLine()
{
    return QStringLiteral(",0,,0/0/0");
}

// The helper program has to stand in the same directory as the test program. applicationDirPath
// needs the application object, so call this from a running test, not from a static initializer.
QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sales_post_helper");
}

}

class TestInvoicePosting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new invoice writes exactly these SI, ST and RT rows and advances the
    // sales counter, the receivables counter and the document number.
    void postsNewInvoice_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("dualTax");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<std::vector<InvoiceLine>>("lines");
        QTest::addColumn<QStringList>("si");
        QTest::addColumn<QString>("st");
        QTest::addColumn<QStringList>("rt");
        // The head of the main RT record: the receivable is debited with the invoice total, and
        // the taxes are credited. Each row below appends its own amounts to these prefixes.
        const QString inv = QStringLiteral("INV: I000000041,0,D,");
        const QString gst = QStringLiteral("GST ON INV: I000000041,0,C,");
        // Used only with dual tax. The second tax is worked out on the net amount, not on top of
        // the first one: code C on 10000 gives 1350, which is 13.5%.
        const QString pst = QStringLiteral("PST ON INV: I000000041,0,C,");
        // Fills the two slots left over when the last continuation record holds a single line.
        const QString empties = QLatin1Char(';') + emptyLine() + QLatin1Char(';') + emptyLine();
        // The first row shows the rounding: 2 x 50.00 is 10000 hundredths and code A adds 17.5%,
        // or 1750. Divided by 0.6 these give 16667 and 2917 euro cents. The euro total is the sum
        // of the rounded parts, 19584, where converting 11750 directly would give 19583.
        for (const QString &b : backends) {
            // Returns a pointer because QTestData cannot be copied, and a plain auto return type
            // would drop the reference that newRow gives. The backend is part of the row name so
            // that names stay distinct across the loop.
            auto row = [&](const char *name) { return &QTest::newRow(qPrintable(b + QStringLiteral(": ") + QLatin1String(name))); };
            *row("one line, single tax, home currency")
                << b << false << "GBP" << std::vector<InvoiceLine>{line(1, "Widget", 2, 50, "A")}
                << QStringList{"1:Widget:400000:A::50000/50000/83333:10000/10000/16667"}
                << "11750/11750/19584;1750/1750/2917;0/0/0;11750/11750/19584"
                << QStringList{"1;" + inv + "11750/11750/19584;" + gst + "1750/1750/2917;Widget,400000,C,10000/10000/16667"};
            *row("two lines, foreign currency")
                << b << false << "USD"
                << std::vector<InvoiceLine>{line(1, "Consulting", 1, 100, "A"), line(2, "Support", 1, 50, "N")}
                << QStringList{"1:Consulting:400000:A::100000/50000/83333:10000/5000/8333",
                               "2:Support:400000:N::50000/25000/41667:5000/2500/4167"}
                << "16750/8375/13958;1750/875/1458;0/0/0;16750/8375/13958"
                << QStringList{"1;" + inv + "16750/8375/13958;" + gst + "1750/875/1458;Consulting,400000,C,10000/5000/8333",
                               "2;Support,400000,C,5000/2500/4167" + empties};
            *row("four lines, reference currency")
                << b << false << "EUR"
                << std::vector<InvoiceLine>{line(1, "L1", 1, 10, "A"), line(2, "L2", 2, 10, "A"),
                                            line(3, "L3", 3, 10, "C"), line(4, "L4", 4, 10, "N")}
                << QStringList{"1:L1:400000:A::10000/6000/10000:1000/600/1000",
                               "2:L2:400000:A::10000/6000/10000:2000/1200/2000",
                               "3:L3:400000:C::10000/6000/10000:3000/1800/3000",
                               "4:L4:400000:N::10000/6000/10000:4000/2400/4000"}
                << "10930/6558/10930;930/558/930;0/0/0;10930/6558/10930"
                << QStringList{"1;" + inv + "10930/6558/10930;" + gst + "930/558/930;L1,400000,C,1000/600/1000",
                               "2;L2,400000,C,2000/1200/2000;L3,400000,C,3000/1800/3000;L4,400000,C,4000/2400/4000"};
            // Five lines of 10.00 show that tax is converted from its sum, not line by line: 875 /
            // 0.6 is 1458, while five rounded line taxes of 292 would make 1460. The euro total is
            // 5 x 1667 + 1458 = 9793.
            std::vector<InvoiceLine> five;
            QStringList fiveSi;
            for (int i = 1; i <= 5; ++i) {
                five.push_back(line(i, QStringLiteral("P%1").arg(i), 1, 10, "A"));
                fiveSi << QStringLiteral("%1:P%1:400000:A::10000/10000/16667:1000/1000/1667").arg(i);
            }
            // The journal text of one 10.00 line after its description, shared by the P and Q
            // rows. With a single tax the main record has room for one line and each continuation
            // takes up to three, so five lines are spread 1 + 3 + 1.
            const QString p = QStringLiteral(",400000,C,1000/1000/1667");
            *row("five lines, single tax")
                << b << false << "GBP" << five << fiveSi
                << "5875/5875/9793;875/875/1458;0/0/0;5875/5875/9793"
                << QStringList{"1;" + inv + "5875/5875/9793;" + gst + "875/875/1458;P1" + p,
                               "2;P2" + p + ";P3" + p + ";P4" + p, "3;P5" + p + empties};
            *row("one line, dual tax, foreign currency")
                << b << true << "USD" << std::vector<InvoiceLine>{line(1, "Audit", 1, 100, "A", "C")}
                << QStringList{"1:Audit:400000:A:C:100000/50000/83333:10000/5000/8333"}
                << "13100/6550/10916;1750/875/1458;1350/675/1125;13100/6550/10916"
                << QStringList{"1;" + inv + "13100/6550/10916;" + gst + "1750/875/1458;" + pst + "1350/675/1125",
                               "2;Audit,400000,C,10000/5000/8333" + empties};
            // With two taxes the receivable and both taxes fill the main record, so lines start in
            // the second one and four lines need three records. Code N makes the second tax zero,
            // yet its slot is still written.
            std::vector<InvoiceLine> four;
            QStringList fourSi;
            for (int i = 1; i <= 4; ++i) {
                four.push_back(line(i, QStringLiteral("Q%1").arg(i), 1, 10, "A", "N"));
                fourSi << QStringLiteral("%1:Q%1:400000:A:N:10000/10000/16667:1000/1000/1667").arg(i);
            }
            *row("four lines, dual tax")
                << b << true << "GBP" << four << fourSi
                << "4700/4700/7835;700/700/1167;0/0/0;4700/4700/7835"
                << QStringList{"1;" + inv + "4700/4700/7835;" + gst + "700/700/1167;" + pst + "0/0/0",
                               "2;Q1" + p + ";Q2" + p + ";Q3" + p, "3;Q4" + p + empties};
            *row("text line")
                << b << false << "GBP"
                << std::vector<InvoiceLine>{line(1, "Widget", 1, 10, "A"), line(2, "Note text", 0, 0, "N")}
                << QStringList{"1:Widget:400000:A::10000/10000/16667:1000/1000/1667", "2:Note text:0:N::0/0/0:0/0/0"}
                << "1175/1175/1959;175/175/292;0/0/0;1175/1175/1959"
                << QStringList{"1;" + inv + "1175/1175/1959;" + gst + "175/175/292;Widget,400000,C,1000/1000/1667",
                               "2;Note text,400000,C,0/0/0" + empties};
        }
    }
    void postsNewInvoice()
    {
        QFETCH(QString, backend);
        QFETCH(bool, dualTax);
        QFETCH(QString, currency);
        QFETCH(std::vector<InvoiceLine>, lines);
        QFETCH(QStringList, si);
        QFETCH(QString, st);
        QFETCH(QStringList, rt);
        LEDGER_DB(t, backend);
        const Invoicing::PostedInvoice posted = Invoicing::postInvoice(
            t->db(), settings(dualTax), draft(QStringLiteral("I000000041"), currency, lines));
        // The seed leaves the counters at 120 and 340, so the first posting draws the next value
        // of each.
        QCOMPARE(posted.invoiceBase, qint64(121));
        QCOMPARE(posted.entryBase, qint64(341));
        QVERIFY(posted.documentNumberAdvanced);
        QCOMPARE(posted.customerIdentity, 57.0);

        QCOMPARE(siRows(t->db()), si);
        QCOMPARE(stTotals(t->db()), st);
        QCOMPARE(rtRows(t->db()), rt);
        // The first figure of st is the invoice total in the invoice currency. The total handed
        // back to the caller has to agree with the one stored in the header.
        QCOMPARE(num(posted.invoiceTotal), st.section(QLatin1Char('/'), 0, 0));

        // Numbers and the header fields of every record.
        engine::Table sit(t->db(), core + QStringLiteral("SI"));
        sit.open();
        int n = 0;
        for (sit.first(); !sit.eof(); sit.next()) {
            // Line numbers run on without gaps from 121 x 100: 12101, 12102 and so on. The rows
            // also have to come in that order.
            QCOMPARE(sit.fieldByName(QStringLiteral("Transaction")).asFloat(), double(12100 + ++n));
            QCOMPARE(sit.fieldByName(QStringLiteral("Invoice")).asString(), QStringLiteral("I000000041"));
        }
        engine::Table stt(t->db(), core + QStringLiteral("ST"));
        stt.open();
        QCOMPARE(stt.fieldByName(QStringLiteral("Transaction")).asFloat(), 12101.0);
        QCOMPARE(stt.fieldByName(QStringLiteral("Date")).asFloat(), 154863.0);
        QCOMPARE(stt.fieldByName(QStringLiteral("Date Shipped")).asFloat(), 154863.0);
        QCOMPARE(stt.fieldByName(QStringLiteral("Posted")).asString(), QStringLiteral("Y"));
        QCOMPARE(stt.fieldByName(QStringLiteral("Void Posted")).asString(), QStringLiteral("N"));
        QCOMPARE(stt.fieldByName(QStringLiteral("Customer Number")).asString(), customer);
        QCOMPARE(stt.fieldByName(QStringLiteral("Currency")).asString(), currency);
        QCOMPARE(stt.fieldByName(QStringLiteral("Terms")).asString(), QStringLiteral("30 DAYS"));
        const double r = stt.fieldByName(QStringLiteral("ThisRate")).asFloat();
        // Rates count units of a currency per euro, so the euro itself has 1.0. BaseRate below is
        // the rate of the home currency and stays 0.6 whatever the invoice is written in.
        QCOMPARE(r, currency == QLatin1String("USD") ? 1.2 : currency == QLatin1String("GBP") ? 0.6 : 1.0);
        QCOMPARE(stt.fieldByName(QStringLiteral("BaseRate")).asFloat(), 0.6);
        engine::Table rtt(t->db(), core + QStringLiteral("RT"));
        rtt.open();
        n = 0;
        for (rtt.first(); !rtt.eof(); rtt.next()) {
            QCOMPARE(rtt.fieldByName(QStringLiteral("Transaction")).asFloat(), double(34100 + ++n));
            QCOMPARE(rtt.fieldByName(QStringLiteral("Date")).asFloat(), 154863.0);
            // The invoice date plus 30, in line with the terms "30 DAYS" in the header.
            QCOMPARE(rtt.fieldByName(QStringLiteral("Due Date")).asFloat(), 154893.0);
            // Customer number and invoice number run together without a separator. Every record of
            // the entry carries this key, and hasPayment is asked with the same one.
            QCOMPARE(rtt.fieldByName(QStringLiteral("Customer/Invoice")).asString(), QStringLiteral("CUST01I000000041"));
            QCOMPARE(rtt.fieldByName(QStringLiteral("Reference")).asString(), QStringLiteral("I000000041"));
            QCOMPARE(rtt.fieldByName(QStringLiteral("Transaction Type")).asString(), QStringLiteral("I"));
            QCOMPARE(rtt.fieldByName(QStringLiteral("Void Posted")).asString(), QStringLiteral("S"));
            QCOMPARE(rtt.fieldByName(QStringLiteral("Posted or Freq")).asString(), QStringLiteral("N"));
            QCOMPARE(rtt.fieldByName(QStringLiteral("Currency")).asString(), currency);
            QCOMPARE(rtt.fieldByName(QStringLiteral("ThisRate")).asFloat(), r);
        }
        QCOMPARE(counterValues(t->db(), QStringLiteral("SF")), QList<double>{121});
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(counterValues(t->db(), QStringLiteral("RF")), (QList<double>{1, 341}));
        QCOMPARE(invoiceNumber(t->db()), QStringLiteral("000000042"));
    }

    // Amounts of the edit buffer are exact: a total that ends in half a
    // hundredth is stored rounded to the even neighbour, on the line, in the
    // income journal line and in the invoice total.
    void tiesRoundToEven_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("unitPrice");   // empty: the total is typed
        QTest::addColumn<QString>("total");
        QTest::addColumn<double>("hundredths");
        QTest::addColumn<double>("thousandths");   // the unit price kept
        for (const QString &b : backends) {
            // In hundredths, 12.345 is 1234.5 and goes down to 1234; 3 x 1.245 is 373.5 and goes
            // up to 374; 0.005 is 0.5 and goes to 0; 0.015 is 1.5 and goes to 2. Prices are given
            // as text because a double cannot hold such values exactly, and the tie would be lost.
            auto row = [&](const char *name) { return &QTest::newRow(qPrintable(b + QStringLiteral(": ") + QLatin1String(name))); };
            *row("12.345 typed") << b << 1.0 << QString() << "12.345" << 1234.0 << 12345.0;
            *row("3 x 1.245") << b << 3.0 << "1.245" << QString() << 374.0 << 1245.0;
            *row("0.005 typed") << b << 1.0 << QString() << "0.005" << 0.0 << 5.0;
            *row("an odd half goes up") << b << 1.0 << QString() << "0.015" << 2.0 << 15.0;
        }
    }
    void tiesRoundToEven()
    {
        QFETCH(QString, backend);
        QFETCH(double, quantity);
        QFETCH(QString, unitPrice);
        QFETCH(QString, total);
        QFETCH(double, hundredths);
        QFETCH(double, thousandths);
        LEDGER_DB(t, backend);
        // As the edit buffer fills a line: a typed total gives the unit
        // price; a price times the quantity gives the total.
        InvoiceLine l{1, QStringLiteral("Part"), quantity, QStringLiteral("N"), QString(), {}, {}};
        // An empty unitPrice column selects the typed total. Either way one amount is parsed and
        // the other derived from it, so both routes into the rounding are covered.
        if (unitPrice.isEmpty()) {
            l.totalCost = *engine::Currency::parse(total);
            l.unitCost = Invoicing::unitPriceOfTotal(l.totalCost, quantity);
        } else {
            l.unitCost = *engine::Currency::parse(unitPrice);
            l.totalCost = l.unitCost.times(quantity);
        }
        const Invoicing::PostedInvoice posted =
            Invoicing::postInvoice(t->db(), settings(false), draft(QStringLiteral("I000000041"), QStringLiteral("GBP"), {l}));
        // Code N is untaxed, so the line total is also the invoice total, and in GBP the base
        // amounts equal the plain ones. One expected value therefore serves all the checks that
        // follow.
        QCOMPARE(posted.invoiceTotal, hundredths);
        engine::Table si(t->db(), core + QStringLiteral("SI"));
        si.open();
        QCOMPARE(si.fieldByName(QStringLiteral("Total Income")).asFloat(), hundredths);
        QCOMPARE(si.fieldByName(QStringLiteral("Base Total Income")).asFloat(), hundredths);
        // Unit prices keep a third decimal: 12.345 is stored as 12345 thousandths although the
        // total beside it is rounded to 1234 hundredths.
        QCOMPARE(si.fieldByName(QStringLiteral("Unit Price")).asFloat(), thousandths);
        engine::Table st(t->db(), core + QStringLiteral("ST"));
        st.open();
        QCOMPARE(st.fieldByName(QStringLiteral("Invoice Total")).asFloat(), hundredths);
        QCOMPARE(st.fieldByName(QStringLiteral("Base Invoice Total")).asFloat(), hundredths);
        engine::Table rt(t->db(), core + QStringLiteral("RT"));
        rt.open();
        QCOMPARE(rt.fieldByName(QStringLiteral("Amount1")).asFloat(), hundredths);   // the receivable
        QCOMPARE(rt.fieldByName(QStringLiteral("Amount3")).asFloat(), hundredths);   // the income line
        QCOMPARE(rt.fieldByName(QStringLiteral("BaseAmount3")).asFloat(), hundredths);
        // Read back for editing, the line is the amount stored.
        const auto stored = Invoicing::storedLines(t->db(), core, posted.invoiceBase);
        QCOMPARE(int(stored.size()), 1);
        // fromCount takes ten-thousandths, so 1234 hundredths become the count 123400, or 12.34.
        // The typed 12.345 is not restored.
        QCOMPARE(stored[0].totalCost, engine::Currency::fromCount(qint64(hundredths) * 100));
    }

    // A number other than the proposed one leaves DocNums; the counters
    // still advance.
    void otherNumberLeavesDocumentNumber_data() { CompanyTestDb::addBackendRows(); }
    void otherNumberLeavesDocumentNumber()
    {
        QFETCH(QString, backend);
        LEDGER_DB(t, backend);
        const auto posted = Invoicing::postInvoice(t->db(), settings(false),
                                                   draft(QStringLiteral("X1"), QStringLiteral("GBP"),
                                                         {line(1, "Widget", 1, 10, "A")}));
        // X1 is not the proposed I000000041, so that number stays free for the next invoice, while
        // the sales counter still moves from 120 to 121.
        QVERIFY(!posted.documentNumberAdvanced);
        QCOMPARE(invoiceNumber(t->db()), QStringLiteral("000000041"));
        QCOMPARE(counterValues(t->db(), QStringLiteral("SF")), QList<double>{121});
    }

    // Saving an edited invoice keeps its numbers, replaces its lines and its
    // whole entry, and draws nothing.
    void editedInvoiceKeepsNumbers_data() { CompanyTestDb::addBackendRows(); }
    void editedInvoiceKeepsNumbers()
    {
        QFETCH(QString, backend);
        LEDGER_DB(t, backend);
        std::vector<InvoiceLine> five;
        for (int i = 1; i <= 5; ++i)
            five.push_back(line(i, QStringLiteral("P%1").arg(i), 1, 10, "A"));
        Invoicing::InvoiceDraft d = draft(QStringLiteral("I000000041"), QStringLiteral("USD"), five);
        Invoicing::postInvoice(t->db(), settings(false), d);
        // A second invoice that must stay untouched.
        Invoicing::postInvoice(t->db(), settings(false),
                               draft(QStringLiteral("I000000042"), QStringLiteral("GBP"), {line(1, "Other", 1, 5, "A")}));
        // SI rows are sorted before they are compared, so it does not matter where the rewritten
        // lines land among those of the other invoice. RT rows are compared in table order, so the
        // entry has to read back in its old place.
        QStringList siBefore = siRows(t->db());
        siBefore.sort();
        const QStringList rtBefore = rtRows(t->db());

        // Unchanged: the same rows again, though the currency's rate has moved.
        {
            engine::Table eu(t->db(), core + QStringLiteral("EU"));
            eu.open();
            QVERIFY(eu.locate(QStringLiteral("Code"), QStringLiteral("USD")));
            eu.edit();
            // Moves USD from 1.2 to 2.0. A save that looked the rate up again would store 500 euro
            // cents for a 10.00 line instead of 833, and the comparison below would fail.
            eu.fieldByName(QStringLiteral("Conversion Rate")).setValue(2.0);
            eu.post();
        }
        // Names the records to replace, 12101 for the invoice and 34101 for its entry, along with
        // the date, currency and rates of the first posting. Those rates, 1.2 and 0.6, are what
        // keeps the amounts unchanged.
        d.edited = Invoicing::EditedInvoice{12101, 154863, 34101, QStringLiteral("USD"), Ledger::Rates{1.2, 0.6}};
        d.date = QDate(2024, 1, 1);
        const auto again = Invoicing::postInvoice(t->db(), settings(false), d);
        QCOMPARE(again.invoiceBase, qint64(121));
        QCOMPARE(again.entryBase, qint64(341));
        QStringList siAfter = siRows(t->db());
        siAfter.sort();
        QCOMPARE(siAfter, siBefore);
        QCOMPARE(rtRows(t->db()), rtBefore);

        // Two lines fewer: the entry shrinks to two records, the other invoice stays.
        d.lines.resize(3);
        // Three lines fit into one slot of the main record and two of a single continuation. The
        // third record of the old entry has to disappear, or a removed line would stay in the
        // journal. SI is left with 3 + 1 rows.
        Invoicing::postInvoice(t->db(), settings(false), d);
        QCOMPARE(siRows(t->db()).size(), 4);
        const QStringList rt = rtRows(t->db());
        QCOMPARE(rt.size(), 3);   // main + 1 continuation, and the other invoice's main record
        QVERIFY(rt.last().contains(QLatin1String("I000000042")));
        // Only the two new invoices drew numbers, 121 and 122; the two saves of the edited one
        // drew none.
        QCOMPARE(counterValues(t->db(), QStringLiteral("SF")), QList<double>{122});
        QCOMPARE(counterValues(t->db(), QStringLiteral("RF")), (QList<double>{1, 342}));
        QCOMPARE(invoiceNumber(t->db()), QStringLiteral("000000043"));
    }

    // A failure at any point of the save leaves every table as it was: no
    // row, no counter or document number change.
    void failureLeavesNoTrace_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("dualTax");
        QTest::addColumn<int>("lineCount");
        for (const QString &b : backends) {
            // Step and index together pick the observer call that throws. Line index 2 in the next
            // row means the third line, as lines are counted from 0.
            QTest::newRow(qPrintable(b + ": after the counters")) << b << int(Invoicing::PostingStep::Numbers) << 0 << false << 5;
            QTest::newRow(qPrintable(b + ": after the third line")) << b << int(Invoicing::PostingStep::Line) << 2 << false << 5;
            QTest::newRow(qPrintable(b + ": after the header")) << b << int(Invoicing::PostingStep::Header) << 0 << false << 5;
            // Eight lines with a single tax need four RT records, holding 1 + 3 + 3 + 1 lines, so
            // this failure comes when part of the entry has already been written.
            QTest::newRow(qPrintable(b + ": third entry record")) << b << int(Invoicing::PostingStep::EntryRecord) << 3 << false << 8;
            QTest::newRow(qPrintable(b + ": before the commit")) << b << int(Invoicing::PostingStep::BeforeCommit) << 0 << true << 5;
            // Step -1 matches no posting step, so nothing is injected: posting has to refuse by
            // itself an invoice that has one tax and no lines.
            QTest::newRow(qPrintable(b + ": single tax without lines")) << b << -1 << 0 << false << 0;
        }
    }
    void failureLeavesNoTrace()
    {
        QFETCH(QString, backend);
        QFETCH(int, step);
        QFETCH(int, index);
        QFETCH(bool, dualTax);
        QFETCH(int, lineCount);
        LEDGER_DB(t, backend);
        const QStringList before = ledgerState(t->db());
        std::vector<InvoiceLine> lines;
        for (int i = 1; i <= lineCount; ++i)
            lines.push_back(line(i, QStringLiteral("P%1").arg(i), 1, 10, "A"));
        // Starts as true for the row that injects nothing. For the others it proves that the
        // chosen step was reached, since an unrelated exception thrown earlier would also satisfy
        // the check for std::exception.
        bool reached = step < 0;
        auto observer = [&](Invoicing::PostingStep s, int i) {
            if (int(s) == step && i == index) {
                reached = true;
                throw EDBISAMEngineError(engine::RecordLocked, QStringLiteral("injected"));
            }
        };
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 Invoicing::postInvoice(t->db(), settings(dualTax),
                                                        draft(QStringLiteral("I000000041"), QStringLiteral("GBP"), lines),
                                                        observer));
        QVERIFY(reached);
        // A transaction left open here would swallow the next save, which would then depend on
        // someone else to commit it.
        QVERIFY(!t->db().inTransaction());
        QCOMPARE(ledgerState(t->db()), before);
        // The same save then goes through.
        Invoicing::postInvoice(t->db(), settings(true),
                               draft(QStringLiteral("I000000041"), QStringLiteral("GBP"), lines));
        // The retry uses two taxes in every row because an invoice without lines is expected to
        // post that way. The number is 42 and not 43, as the failed attempt used none up.
        QCOMPARE(invoiceNumber(t->db()), QStringLiteral("000000042"));
    }

    // Deletion removes the lines, the header and the whole entry of one
    // invoice; a failed deletion leaves all of it.
    void deletesInvoice_data() { CompanyTestDb::addBackendRows(); }
    void deletesInvoice()
    {
        QFETCH(QString, backend);
        LEDGER_DB(t, backend);
        // Seven lines: a main record and two continuation records.
        std::vector<InvoiceLine> seven;
        for (int i = 1; i <= 7; ++i)
            seven.push_back(line(i, QStringLiteral("P%1").arg(i), 1, 10, "A"));
        Invoicing::postInvoice(t->db(), settings(false),
                               draft(QStringLiteral("I000000041"), QStringLiteral("GBP"), {line(1, "Keep", 1, 5, "A")}));
        Invoicing::postInvoice(t->db(), settings(false), draft(QStringLiteral("I000000042"), QStringLiteral("GBP"), seven));
        // One record for the invoice to keep and three for the seven lines, which are spread 1 + 3
        // + 3.
        QCOMPARE(rtRows(t->db()).size(), 4);
        // The second posting drew 122 and 342, so its invoice records start at 12201 and its entry
        // at 34201.
        const Invoicing::StoredInvoiceRef ref{QStringLiteral("I000000042"), customer, 12201, 154863, 34201};

        const QStringList before = ledgerState(t->db());
        QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError,
                                 Invoicing::deleteInvoice(t->db(), core, ref, [](Invoicing::PostingStep s, int) {
                                     // Throws at the last step, when the deletions have been made
                                     // but not committed, so all of them have to be undone.
                                     if (s == Invoicing::PostingStep::BeforeCommit)
                                         throw EDBISAMEngineError(engine::RecordLocked, QStringLiteral("injected"));
                                 }));
        QCOMPARE(ledgerState(t->db()), before);

        Invoicing::deleteInvoice(t->db(), core, ref);
        QCOMPARE(siRows(t->db()), QStringList{"1:Keep:400000:A::5000/5000/8333:500/500/833"});
        QCOMPARE(rtRows(t->db()).size(), 1);
        QVERIFY(rtRows(t->db()).first().contains(QLatin1String("I000000041")));
        QCOMPARE(dump(t->db(), core + QStringLiteral("ST")).size(), 1);
    }

    // Posted inside a caller's transaction, the invoice is the caller's to
    // keep or drop: posting neither commits nor ends that transaction, and
    // the caller's rollback takes the whole invoice with it.
    void callersRollbackDropsPosting_data() { CompanyTestDb::addBackendRows(); }
    void callersRollbackDropsPosting()
    {
        QFETCH(QString, backend);
        LEDGER_DB(t, backend);
        const QStringList before = ledgerState(t->db());
        t->db().startTransaction();
        Invoicing::postInvoice(t->db(), settings(false),
                               draft(QStringLiteral("I000000041"), QStringLiteral("GBP"), {line(1, "Widget", 1, 10, "A")}));
        QVERIFY(t->db().inTransaction());
        // Read through the same database object, the uncommitted line is visible. This proves that
        // there was something for the rollback to remove.
        QCOMPARE(siRows(t->db()).size(), 1);
        t->db().rollback();
        QCOMPARE(ledgerState(t->db()), before);
    }

    // A posting that fails inside a caller's transaction takes back only its
    // own writes: the caller's transaction stays open with the caller's
    // earlier change in it, and the caller may still commit that.
    void failedPostingLeavesCallersTransaction_data() { CompanyTestDb::addBackendRows(); }
    void failedPostingLeavesCallersTransaction()
    {
        QFETCH(QString, backend);
        LEDGER_DB(t, backend);
        const QStringList before = ledgerState(t->db());
        // Opens the table anew on each call, so it reads what the database holds now and not the
        // buffer of an older dataset. A result of -1 means that there is no USD row.
        auto usdRate = [&] {
            engine::Table eu(t->db(), core + QStringLiteral("EU"));
            eu.open();
            return eu.locate(QStringLiteral("Code"), QStringLiteral("USD"))
                ? eu.fieldByName(QStringLiteral("Conversion Rate")).asFloat() : -1.0;
        };
        const double oldRate = usdRate();
        t->db().startTransaction();
        {
            engine::Table eu(t->db(), core + QStringLiteral("EU"));
            eu.open();
            QVERIFY(eu.locate(QStringLiteral("Code"), QStringLiteral("USD")));
            eu.edit();
            eu.fieldByName(QStringLiteral("Conversion Rate")).setValue(oldRate + 1);
            eu.post();
        }
        QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError,
                                 Invoicing::postInvoice(t->db(), settings(false),
                                                        draft(QStringLiteral("I000000041"), QStringLiteral("GBP"),
                                                              {line(1, "Widget", 1, 10, "A"), line(2, "Gadget", 1, 5, "A")}),
                                                        [](Invoicing::PostingStep s, int) {
                                                            if (s == Invoicing::PostingStep::Header)
                                                                throw EDBISAMEngineError(engine::RecordLocked,
                                                                                         QStringLiteral("injected"));
                                                        }));
        QVERIFY(t->db().inTransaction());
        QCOMPARE(usdRate(), oldRate + 1);
        // The snapshot equals the old one although the rate has changed, so ledgerState does not
        // take in the rate. That is why usdRate checks it separately.
        QCOMPARE(ledgerState(t->db()), before);
        // The failed posting must leave the transaction usable: the commit has to succeed and keep
        // the new rate, without bringing back any row of the invoice.
        t->db().commit();
        QCOMPARE(usdRate(), oldRate + 1);
        QCOMPARE(ledgerState(t->db()), before);
    }

    // A payment ("P") under the invoice's key blocks deletion; credit and
    // debit entries do not.
    void paymentTest_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("paid");
        for (const QString &b : backends) {
            QTest::newRow(qPrintable(b + ": payment")) << b << "P" << true;
            QTest::newRow(qPrintable(b + ": credit")) << b << "C" << false;
            QTest::newRow(qPrintable(b + ": debit")) << b << "D" << false;
        }
    }
    void paymentTest()
    {
        QFETCH(QString, backend);
        QFETCH(QString, type);
        QFETCH(bool, paid);
        LEDGER_DB(t, backend);
        Invoicing::postInvoice(t->db(), settings(false),
                               draft(QStringLiteral("I000000041"), QStringLiteral("GBP"), {line(1, "W", 1, 5, "A")}));
        QVERIFY(!Invoicing::hasPayment(t->db(), core, QStringLiteral("CUST01I000000041")));
        // Stands for an entry made later by other means. Its number, 50001, lies outside the
        // invoice's own records from 34101 on; only the key ties it to the invoice.
        append(t->db(), core + QStringLiteral("RT"),
               {{QStringLiteral("Date"), 154870.0}, {QStringLiteral("Transaction"), 50001.0},
                {QStringLiteral("Customer/Invoice"), QStringLiteral("CUST01I000000041")},
                {QStringLiteral("Transaction Type"), type}});
        QCOMPARE(Invoicing::hasPayment(t->db(), core, QStringLiteral("CUST01I000000041")), paid);
        // A payment counts for its own invoice only, even when another invoice of the same
        // customer is asked about.
        QVERIFY(!Invoicing::hasPayment(t->db(), core, QStringLiteral("CUST01I000000042")));
    }

    // The stored lines come back as the edit buffer takes them.
    void loadsStoredLines_data() { CompanyTestDb::addBackendRows(); }
    void loadsStoredLines()
    {
        QFETCH(QString, backend);
        LEDGER_DB(t, backend);
        // Covers a priced line with two tax codes and a text line without price or second code. As
        // the invoice is in USD, equality also requires the amounts in the invoice currency, not
        // the base or euro ones.
        const std::vector<InvoiceLine> lines{line(1, "Consulting", 3, 12.5, "A", "C"), line(2, "Text", 0, 0, "N")};
        Invoicing::postInvoice(t->db(), settings(true), draft(QStringLiteral("I000000041"), QStringLiteral("USD"), lines));
        QCOMPARE(Invoicing::storedLines(t->db(), core, 121), lines);
        // Number 122 has not been drawn yet. An unknown invoice gives an empty list, not an error.
        QVERIFY(Invoicing::storedLines(t->db(), core, 122).empty());
    }

    // Two users posting at the same time (two processes) never draw the
    // same invoice or entry number, and the counters count every invoice.
    void concurrentPostersDrawDistinctNumbers_data() { CompanyTestDb::addBackendRows(); }
    void concurrentPostersDrawDistinctNumbers()
    {
        QFETCH(QString, backend);
        LEDGER_DB(t, backend);
        const int each = 15;
        QProcess a, b;
        // Both helpers are started before either is waited for, so that their postings can
        // overlap.
        for (QProcess *p : {&a, &b}) {
            p->setProgram(helperPath());
            p->setArguments({backend, t->location(), QStringLiteral("post"), QString::number(each)});
            p->start();
        }
        for (QProcess *p : {&a, &b}) {
            // The limit of two minutes ends a run in which the posters block each other for good.
            // If a helper fails, its error output becomes the test message.
            QVERIFY2(p->waitForFinished(120000), "helper did not finish");
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError().constData());
        }
        std::set<QString> invoiceBases, entryBases;
        for (QProcess *p : {&a, &b}) {
            // The helper prints one line per invoice: the invoice number, a space, then the entry
            // number. Output is read after the exit, so it is complete and the line count can be
            // checked.
            const QStringList out = QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(out.size(), each);
            for (const QString &l : out) {
                invoiceBases.insert(l.section(QLatin1Char(' '), 0, 0));
                entryBases.insert(l.section(QLatin1Char(' '), 1, 1));
            }
        }
        // A set drops duplicates, so 2 x 15 = 30 values remain only if no number was drawn twice,
        // within one process or across both.
        QCOMPARE(int(invoiceBases.size()), 2 * each);
        QCOMPARE(int(entryBases.size()), 2 * each);
        // 120 + 30 = 150. If one process overwrote the other's advance, the counter would end
        // lower.
        QCOMPARE(counterValues(t->db(), QStringLiteral("SF")), QList<double>{120.0 + 2 * each});
        QCOMPARE(counterValues(t->db(), QStringLiteral("RF")), (QList<double>{1, 340.0 + 2 * each}));
        QCOMPARE(dump(t->db(), core + QStringLiteral("ST")).size(), 2 * each);
        // Two RT records are expected for each invoice the helper posts, so 60 in all. A smaller
        // count would mean that part of an entry was lost.
        QCOMPARE(dump(t->db(), core + QStringLiteral("RT")).size(), 2 * each * 2);
    }

    // A process killed while posting (SIGKILL, between two RT records) leaves
    // the ledger as it was, as a fresh session sees it.
    void killedPosterLeavesLedger_data() { CompanyTestDb::addBackendRows(); }
    void killedPosterLeavesLedger()
    {
        QFETCH(QString, backend);
        LEDGER_DB(t, backend);
        Invoicing::postInvoice(t->db(), settings(false),
                               draft(QStringLiteral("I000000041"), QStringLiteral("GBP"), {line(1, "Keep", 1, 5, "A")}));
        const QStringList before = ledgerState(t->db());
        QProcess p;
        p.setProgram(helperPath());
        p.setArguments({backend, t->location(), QStringLiteral("pause")});
        p.start();
        QVERIFY(p.waitForStarted());
        QByteArray out;
        // Output can arrive in pieces, so it is gathered until the word appears. Testing the
        // process state ends the loop when the helper stops early, and the check after it then
        // reports the helper's error output.
        while (!out.contains("paused") && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            out += p.readAllStandardOutput();
        }
        QVERIFY2(out.contains("paused"), p.readAllStandardError().constData());
        ::kill(pid_t(p.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the helper runs no rollback or destructor, and undoing its
        // writes is left to the database. CrashExit confirms that the signal ended it and that it
        // had not finished by itself.
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        // A new session, as after a restart.
        engine::Session session(QStringLiteral("AfterKill"));
        // A separate session and database object are pointed at the same company, so the
        // comparison does not rest on anything the session of t holds in memory.
        t->pointSession(session);
        engine::Database db(session, QStringLiteral("AfterKillDB"));
        t->pointDatabase(db);
        QCOMPARE(ledgerState(db), before);
        // and the next save goes through with the numbers the killed one had drawn.
        const auto posted = Invoicing::postInvoice(db, settings(false),
                                                   draft(QStringLiteral("I000000042"), QStringLiteral("GBP"),
                                                         {line(1, "Next", 1, 5, "A")}));
        // The kept invoice took 121. The killed posting's counter advance was undone with its
        // rows, so 122 is given out again and no gap remains.
        QCOMPARE(posted.invoiceBase, qint64(122));
    }
};

VANTORELL_TEST(TestInvoicePosting)
#include "tst_InvoicePosting.moc"
