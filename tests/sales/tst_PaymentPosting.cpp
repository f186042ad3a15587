/*
 * Runs customer payments through posting, editing, deletion and reversal on a test company, with
 * rows for SQLite and PostgreSQL, and checks what they leave in the ledger. A test builds the
 * company, adds invoices with known transactions, calls the Payments functions and compares
 * payment records, invoice headers, cash-book rows and counters as joined text lines. A PaymentRef
 * describes a payment as the user saw it and leads to the later edit, deletion or reversal.
 * Observers that throw, second sessions and a helper process check that a refused, failed or
 * killed write leaves the tables unchanged.
 */
#include "sales/LedgerDates.h"
#include "sales/PaymentAccount.h"
#include "sales/PaymentPosting.h"
#include "sales/PaymentTables.h"
#include "tests/sales/PaymentLedger.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestMain.h"

#include "engine/Table.h"

#include <QProcess>
#include <QTest>

#include <cmath>
#include <csignal>

using namespace PaymentLedger;
using Payments::PaymentStep;

namespace {

const QString EUR = QStringLiteral("EUR");
const QString USD = QStringLiteral("USD");

// Today as the ledger's day number. Record dates are given relative to it, so the expected ages
// and offsets do not depend on the day the tests run.
double today()
{
    return Ledger::dayNumber(QDate::currentDate());
}

// A type of its own, so that a test expecting the injected failure is not satisfied by some other
// error from the write.
struct Failure : std::runtime_error {
    Failure() : std::runtime_error("injected failure") {}
};

// An observer that fails the write at one point.
Payments::PaymentObserver failAt(PaymentStep step, int index)
{
    // Step and index are captured by value because the observer outlives this call. It throws at
    // the one matching point and lets the others pass.
    return [step, index](PaymentStep s, int i) {
        if (s == step && i == index)
            throw Failure();
    };
}

// Gives one open item as invoice;amount;balance;currency, for example INV1;100.00;60.00;EUR. Two
// fixed decimals keep tiny floating-point differences out of the comparison.
QString itemText(const Payments::OpenItem &i)
{
    return QStringLiteral("%1;%2;%3;%4")
        .arg(i.invoice, QString::number(i.invAmount, 'f', 2), QString::number(i.balance, 'f', 2), i.currency);
}

QString paidText(const Payments::PaidItem &p)
{
    return QStringLiteral("%1;%2;%3;%4").arg(p.invoice, QString::number(p.amount, 'f', 2), p.method, p.currency);
}

// Takes amounts in hundredths, as addEurInvoices does, and gives them in units as the user selects
// them: 3000 becomes INV1 with 30.00. Both helpers must be given the same list, since the invoice
// numbers come from the position in it.
std::vector<Payments::SelectedInvoice> eurInvoices(const QList<double> &amounts)
{
    std::vector<Payments::SelectedInvoice> chosen;
    for (int i = 0; i < amounts.size(); ++i)
        chosen.push_back({QStringLiteral("INV%1").arg(i + 1), amounts[i] / 100, EUR});
    return chosen;
}

// Stores INV1, INV2 and so on with transactions 10001, 10101 and so on, each a main record of its
// own number and well below the 501 that the first payment draws.
void addEurInvoices(engine::Database &db, const QString &core, const QList<double> &amounts)
{
    for (int i = 0; i < amounts.size(); ++i)
        addInvoice(db, core, QStringLiteral("INV%1").arg(i + 1), amounts[i], EUR, 10001 + 100 * i, today() - 40);
}

// The ledger of the edit, delete and reversal tests: INV1 of 100.00 (in
// `currency`) with a cash payment of 40.00 EUR recorded (Transaction 50101,
// dated today).
Payments::PaymentRef payFortyEuro(engine::Database &db, bool linked, const QString &currency)
{
    // The invoice is worth 100.00 EUR in either currency: with USD at 1.2 it is stored as 12000
    // hundredths and selected as 120.00.
    addInvoice(db, coreOf(linked), QStringLiteral("INV1"), 10000 * rateOf(currency), currency, 10101, today() - 40);
    Payments::postPayment(db, settings(linked), customer, {{QStringLiteral("INV1"), 100 * rateOf(currency), currency}},
                          {tender(Tender::Cash, "40", "40", EUR, QStringLiteral("CASH-EUR"))}, QDate::currentDate());
    // This is the payment as the list would show it. The later calls compare it with the stored
    // record, so the amount and date matter as well as the transaction.
    return {today(), 50101, QStringLiteral("INV1"), 40, EUR, customer};
}

// Sets the posted flag on the payment's record directly, without running a posting. From then on
// paymentState() gives Posted, or Reversed once a reversal has been written.
void markPosted(engine::Database &db, const QString &core, double transaction)
{
    engine::Table rt(db, core + QStringLiteral("RT"));
    rt.open();
    QVERIFY(rt.locate(QStringLiteral("Transaction"), transaction));
    rt.edit();
    rt.fieldByName(QStringLiteral("Posted or Freq")).setValue(QStringLiteral("Y"));
    rt.post();
}

// The helper program is looked for beside the test program, so both have to be built into the same
// directory.
QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sales_payment_helper");
}

// Starts the helper process on the fixture's database and waits until it
// says `word`; gives what it said.
QByteArray startHelper(QProcess &p, CompanyTestDb &t, const QStringList &what, const char *word)
{
    // The arguments are the backend, the location of the database and then the command with its
    // own arguments.
    p.setProgram(helperPath());
    p.setArguments(QStringList{t.backend(), t.location()} + what);
    p.start();
    QByteArray out;
    // The loop also ends when the process stops or could not start, so the caller has to check
    // that the word is in the result. What has been read is gone from the pipe, hence a caller
    // that wants the whole output appends later reads to it.
    while (!out.contains(word) && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    return out;
}

}

class TestPaymentPosting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A customer with an opening balance, invoices in three currencies (one
    // missing from the currency table), payments, a credit note, an excluded
    // record and a continuation record: the open items, the balance and the
    // payments list, worked out by hand.
    void openItems_data() { CompanyTestDb::addBackendRows(); }
    void openItems()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        // The opening balance is in hundredths as well: 12345 is 123.45 EUR.
        build(db, false, EUR, 12345);
        const QString core = stub;
        const double d = today();
        addRecord(db, core, QStringLiteral("INV1"), QStringLiteral("I"), 10000, EUR, 10101, d - 40);
        addRecord(db, core, QStringLiteral("INV1"), QStringLiteral("I"), 99999, EUR, 10102, d - 40);   // continuation
        // 100.00 less 40.00 leaves 60.00 due on INV1. The continuation record above has to stay
        // out of it, or its 999.99 would be added.
        addRecord(db, core, QStringLiteral("INV1"), QStringLiteral("P"), 4000, EUR, 20101, d - 20, QStringLiteral("Cash"));
        addRecord(db, core, QStringLiteral("INV2"), QStringLiteral("I"), 12000, USD, 10201, d - 10);
        // An excluded record moves no balance, so INV2 stays due in full at 120.00 USD.
        addRecord(db, core, QStringLiteral("INV2"), QStringLiteral("Q"), 5000, USD, 20201, d - 5);
        // A currency the table does not hold converts at rate 1: 60.00 USD is 50.00 of it.
        addRecord(db, core, QStringLiteral("INV3"), QStringLiteral("I"), 12000, QStringLiteral("XXX"), 10301, d - 10);
        addRecord(db, core, QStringLiteral("INV3"), QStringLiteral("P"), 6000, USD, 20301, d - 5, QStringLiteral("CCrd"));
        // INV4 is paid in full. It drops out of the open items, but its payment still belongs in
        // the payments list.
        addRecord(db, core, QStringLiteral("INV4"), QStringLiteral("I"), 2000, EUR, 10401, d - 10);
        addRecord(db, core, QStringLiteral("INV4"), QStringLiteral("P"), 2000, EUR, 20401, d - 5, QStringLiteral("Cheq"));
        // A credit of 18.00 GBP (30.00 EUR) for no invoice.
        addRecord(db, core, QStringLiteral("CRN1"), QStringLiteral("C"), 1800, QStringLiteral("GBP"), 20501, d - 5);
        // Another customer's invoice is not read.
        addInvoice(db, core, QStringLiteral("INV9"), 7700, EUR, 10901, d - 10, QStringLiteral("OTHER"));

        Payments::CurrencyRates rates(db, core);
        const Payments::CustomerAccount a = Payments::loadAccount(db, core, {customer, EUR, 12345}, rates);
        QStringList items;
        for (const auto &i : a.items)
            items << itemText(i);
        // The credit (30.00) comes off the opening balance first.
        QCOMPARE(items, (QStringList{QStringLiteral("Balance;0.00;93.45;EUR"), QStringLiteral("INV1;100.00;60.00;EUR"),
                                     QStringLiteral("INV2;120.00;120.00;USD"), QStringLiteral("INV3;120.00;70.00;XXX")}));
        // The opening balance is an item of its own and comes first: 123.45 less the credit of
        // 30.00 leaves 93.45.
        QVERIFY(a.items.front().isOpeningBalance());
        // The invoice is dated 40 days back and due 10 days back, so the due date is the invoice
        // date plus 30 days.
        QCOMPARE(a.items[1].dueDate, int(d - 10));
        QVERIFY(a.creditsApplied);
        QCOMPARE(a.balanceCurrency, EUR);
        // 123.45 + 60 + 100 (120 USD) + 70 - 30
        QCOMPARE(QString::number(a.balance, 'f', 2), QStringLiteral("323.45"));
        // The payments list holds the three P records, each in the currency it was paid in; the
        // credit note and the excluded record do not appear.
        QStringList paid;
        for (const auto &p : a.paid)
            paid << paidText(p);
        QCOMPARE(paid, (QStringList{QStringLiteral("INV1;40.00;Cash;EUR"), QStringLiteral("INV3;60.00;CCrd;USD"),
                                    QStringLiteral("INV4;20.00;Cheq;EUR")}));
        QCOMPARE(a.paid.front().transaction, qint64(20101));
        QCOMPARE(a.paid.front().payDate, int(d - 20));
    }

    // The credits are converted into the currency of the item they pay off:
    // 30.00 EUR of credit takes 36.00 off an invoice of 120.00 USD.
    void creditsInTheItemsCurrency_data() { CompanyTestDb::addBackendRows(); }
    void creditsInTheItemsCurrency()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, false);
        addRecord(db, stub, QStringLiteral("A001"), QStringLiteral("I"), 12000, USD, 10101, today() - 10);
        addRecord(db, stub, QStringLiteral("C001"), QStringLiteral("C"), 3000, EUR, 10201, today() - 5);
        Payments::CurrencyRates rates(db, stub);
        // With an opening balance of 0 there is no balance item, so the credit goes straight to
        // the invoice.
        const Payments::CustomerAccount a = Payments::loadAccount(db, stub, {customer, EUR, 0}, rates);
        QCOMPARE(a.items.size(), size_t(1));
        QCOMPARE(itemText(a.items[0]), QStringLiteral("A001;120.00;84.00;USD"));
        QCOMPARE(a.balanceCurrency, EUR);
        // The account balance is in EUR whatever the items are in: 120.00 USD is 100.00, less
        // 30.00 of credit.
        QCOMPARE(QString::number(a.balance, 'f', 2), QStringLiteral("70.00"));
    }

    // A payment of 100.00 EUR over two invoices of 30.00 and 50.00: the
    // payment records, the invoice headers, the counters and, with an
    // accounts link, the cash-book pairs, by tender type and clearing.
    void paymentOverTwoInvoices_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("clears");
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("gl1");        // RT GL Account1 and the credit's NLAccount
        QTest::addColumn<QString>("nl");         // the account's N/L Account
        QTest::addColumn<QString>("debitTail");  // reconciled;category;type;cleared of the debit
        for (const char *backend : {"sqlite", "postgres"}) {
            // Starts a row with its name and the backend already filled in and returns it, so that
            // the lines below stream the remaining columns in the order declared above.
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s %s", backend, name) << QString::fromLatin1(backend); };
            row("cash, no link") << false << int(Tender::Cash) << false << 0 << QString() << "0" << "0" << QString();
            // The first three parts of the debit tail go with the account in these rows: R;C;3 for
            // CASH-EUR and -;B;1 for BANK-EUR. The cleared part varies from row to row.
            row("cash") << true << int(Tender::Cash) << false << 0 << "CASH-EUR" << "0" << "1200" << "R;C;3;cleared";
            // With clearing on, the credit side goes to a clearing account, 1290 for cheques and
            // 1295 for credit cards, where the rows without it have 0.
            row("cheque, clearing") << true << int(Tender::Cheque) << true << 0 << "CASH-EUR" << "1290" << "1200"
                                    << "R;C;3;uncleared";
            row("credit card, clearing, postdated") << true << int(Tender::CreditCard) << true << 5 << "BANK-EUR"
                                                    << "1295" << "1250" << "-;B;1;null";
            row("debit card") << true << int(Tender::DebitCard) << false << 0 << "BANK-EUR" << "0" << "1250"
                              << "-;B;1;cleared";
        }
    }
    void paymentOverTwoInvoices()
    {
        QFETCH(bool, linked);
        QFETCH(int, type);
        QFETCH(bool, clears);
        QFETCH(int, daysAhead);
        QFETCH(QString, account);
        QFETCH(QString, gl1);
        QFETCH(QString, nl);
        QFETCH(QString, debitTail);
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, linked);
        const QString core = coreOf(linked);
        addEurInvoices(db, core, {3000, 5000});
        Payments::PaymentSettings s = settings(linked);
        // The clearing flags are indexed by tender type, so this switches clearing for the tender
        // of this row and no other.
        s.clearing.flags[size_t(type)] = clears;
        // The tender's own date may lie ahead, while the posting date passed below stays today.
        // The records carry the tender's date.
        const QDate payDay = QDate::currentDate().addDays(daysAhead);

        const auto posted = Payments::postPayment(db, s, customer, eurInvoices({3000, 5000}),
                                                  {tender(type, "100", "100", EUR, account, payDay)},
                                                  QDate::currentDate());

        const QString method = Payments::methodText(type);
        const QString off = QString::number(daysAhead);
        // Builds the line expected from rtRows(): transaction, days from today, type, method,
        // customer and invoice key, currency, posted flag, then three entry lines. The first line
        // is the credit, the second is empty and the third is the debit. Money reads
        // amount/base/euro in hundredths: 30.00 EUR is 3000/1800/3000 at the base rate 0.6.
        auto record = [&](const char *trans, const char *inv, const char *money) {
            const QString line = QStringLiteral("Payment - Inv: ") + QLatin1String(inv);
            return QStringList{QLatin1String(trans), off, QStringLiteral("P"), method,
                               QStringLiteral("CUST01") + QLatin1String(inv), EUR, QStringLiteral("N"),
                               line + QLatin1Char(',') + gl1 + QStringLiteral(",C,") + QLatin1String(money),
                               QStringLiteral(",0,,0/0/0"),
                               line + QLatin1Char(',') + nl + QStringLiteral(",D,") + QLatin1String(money)}
                .join(QLatin1Char(';'));
        };
        // Without a link GL Account1 is not written (it reads 0).
        QCOMPARE(rtRows(db, core, today()).mid(2),
                 (QStringList{record("50101", "INV1", "3000/1800/3000"), record("50201", "INV2", "5000/3000/5000")}));
        // An invoice header reads invoice;N/L account;method;paid;still due. Both invoices are
        // covered in full, so nothing is due.
        QCOMPARE(stRows(db, core), (QStringList{QStringLiteral("INV1;%1;%2;3000/1800/3000;0/0/0").arg(nl, method),
                                                QStringLiteral("INV2;%1;%2;5000/3000/5000;0/0/0").arg(nl, method)}));
        // The receivables counter is the second row. It moved from 500 to 502, one number per
        // payment record, and the first row is untouched.
        QCOMPARE(counters(db, core + QStringLiteral("RF")), (QList<double>{1, 502}));
        QCOMPARE(posted.transactions, (std::vector<qint64>{50101, 50201}));
        // The tender of 100.00 covers 30.00 and 50.00; the 20.00 left over is reported back and
        // not recorded against an invoice.
        QCOMPARE(posted.remaining.size(), size_t(1));
        QCOMPARE(posted.remaining[0].baseAmount, 20.0);

        // Without an accounts link no cash book is written, and its table must not even have been
        // created.
        if (!linked) {
            QVERIFY(!db.tableExists(AccountingCompany::core + QStringLiteral("CT")));
            return;
        }
        // Builds the two cash-book lines expected for one payment. For n = 1 and m = 501 they are
        // transactions 101 and 102 with sources S5011 and S5012: a debit to the tender's account
        // and a credit to the other side, which names no account.
        auto pair = [&](const char *n, const char *m, const char *money) {
            return QStringList{
                QStringLiteral("%1;S%2;D;%3;%4;EUR;%5;%6").arg(QLatin1String(n) + QStringLiteral("01"), QLatin1String(m) + QLatin1Char('1'), nl, account, QLatin1String(money), debitTail),
                QStringLiteral("%1;S%2;C;%3;;EUR;%4;R;O;0;cleared").arg(QLatin1String(n) + QStringLiteral("02"), QLatin1String(m) + QLatin1Char('2'), gl1, QLatin1String(money))};
        };
        QCOMPARE(ctRows(db), pair("1", "501", "30.00/18.00/30.00") + pair("2", "502", "50.00/30.00/50.00"));
        // One cash-book number is drawn per pair, not per line.
        QCOMPARE(counters(db, core + QStringLiteral("CF")), (QList<double>{2}));
    }

    // How tenders are shared out over the invoices chosen, in order.
    void allocation_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QList<double>>("invoices");
        QTest::addColumn<QStringList>("tenders");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("remaining");
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            // Two tenders for one invoice make two payment records, since a record holds a single
            // tender.
            QTest::addRow("%s two tenders for one invoice", backend)
                << b << QList<double>{10000} << QStringList{"60", "40"} << QStringList{"INV1:6000", "INV1:4000"}
                << QStringList{};
            QTest::addRow("%s one tender for two invoices", backend)
                << b << QList<double>{3000, 5000} << QStringList{"100"} << QStringList{"INV1:3000", "INV2:5000"}
                << QStringList{"20"};
            // A tender that matches the balance exactly is used up with it, and the next invoice
            // starts on the next tender without an empty record in between.
            QTest::addRow("%s tender equal to the first balance", backend)
                << b << QList<double>{3000, 5000} << QStringList{"30", "50"}
                << QStringList{"INV1:3000", "INV2:5000"} << QStringList{};
            // The 10.00 of the second tender pays part of INV2; INV3 gets no record because no
            // money is left.
            QTest::addRow("%s tenders run out", backend)
                << b << QList<double>{3000, 5000, 7000} << QStringList{"30", "10"}
                << QStringList{"INV1:3000", "INV2:1000"} << QStringList{};
        }
    }
    void allocation()
    {
        QFETCH(QList<double>, invoices);
        QFETCH(QStringList, tenders);
        QFETCH(QStringList, records);
        QFETCH(QStringList, remaining);
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, false);
        addEurInvoices(db, stub, invoices);
        std::vector<Tender::TenderRow> rows;
        for (const QString &a : tenders)
            rows.push_back(tender(Tender::Cash, qPrintable(a), qPrintable(a), EUR, QString()));
        const auto posted = Payments::postPayment(db, settings(false), customer, eurInvoices(invoices), rows,
                                                  QDate::currentDate());
        QStringList written;
        engine::Table rt(db, stub + QStringLiteral("RT"));
        rt.open();
        for (rt.first(); !rt.eof(); rt.next()) {
            // The invoices sit in the same table, so only the records of type P are collected.
            if (rt.fieldByName(QStringLiteral("Transaction Type")).asString() == QLatin1String("P"))
                written << rt.fieldByName(QStringLiteral("Invoice")).asString() + QLatin1Char(':')
                               + num(rt.fieldByName(QStringLiteral("Amount1")).asFloat());
        }
        QCOMPARE(written, records);
        QStringList left;
        for (const auto &r : posted.remaining)
            left << QString::number(r.baseAmount);
        QCOMPARE(left, remaining);
        // Each record took one number from the counter, which started at 500.
        QCOMPARE(counters(db, stub + QStringLiteral("RF")).value(1), 500.0 + records.size());
    }

    // A tender in another currency than the reference, typed as the exact
    // balance: its Base Amount (8.3333) is a fraction of a cent above what is
    // due in whole hundredths (8.33). It pays the invoice, is used up, and
    // writes nothing against the next invoice.
    void exactTenderIsUsedUp_data() { CompanyTestDb::addBackendRows(); }
    void exactTenderIsUsedUp()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, false);
        // 10.00 USD at 1.2 is 8.3333 EUR, which the ledger holds as 833 hundredths.
        addInvoice(db, stub, QStringLiteral("INV1"), 1000, USD, 10101, today() - 40);
        addInvoice(db, stub, QStringLiteral("INV2"), 500, USD, 10201, today() - 40);
        const auto posted = Payments::postPayment(
            db, settings(false), customer, {{QStringLiteral("INV1"), 10, USD}, {QStringLiteral("INV2"), 5, USD}},
            {tender(Tender::Cash, "10", "8.3333", USD, QString())}, QDate::currentDate());
        // A single transaction shows that the leftover 0.0033 EUR did not become a record against
        // INV2.
        QCOMPARE(posted.transactions, (std::vector<qint64>{50101}));
        // The fraction is not reported as money left on the tender either.
        QVERIFY(posted.remaining.empty());
        QCOMPARE(rtRows(db, stub, today()).last(),
                 QStringLiteral("50101;0;P;Cash;CUST01INV1;USD;N;Payment - Inv: INV1,0,C,1000/500/833;,0,,0/0/0;"
                                "Payment - Inv: INV1,0,D,1000/500/833"));
        QCOMPARE(stRows(db, stub).value(0), QStringLiteral("INV1;0;Cash;1000/500/833;0/0/0"));
        // INV2 is untouched: nothing paid, no method, and 5.00 USD still due, which is 2.50 in the
        // base currency and 4.17 EUR.
        QCOMPARE(stRows(db, stub).value(1), QStringLiteral("INV2;0;;0/0/0;500/250/417"));
    }

    // Pounds paid into a pound cash account (home currency pounds at 0.6 per
    // euro): each cash-book pair carries what the tender is worth, unrounded,
    // so that it is the pounds paid again, never a fraction of a penny more.
    void cashBookCarriesTheTendersWorth_data()
    {
        // The amounts are kept as text so that they reach the tender exactly as typed; the loops
        // below turn them into numbers where they calculate.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("invoices");   // pounds
        QTest::addColumn<QStringList>("tenders");    // pounds, as typed
        QTest::addColumn<QStringList>("pairs");      // pounds each cash-book pair carries
        QTest::addColumn<QString>("kept");           // pounds the last tender keeps
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            QTest::addRow("%s tender equal to the invoice", backend)
                << b << QStringList{"30.25"} << QStringList{"30.25"} << QStringList{"30.25"} << "0";
            QTest::addRow("%s one card over two invoices", backend)
                << b << QStringList{"30.25", "69.75"} << QStringList{"100"} << QStringList{"30.25", "69.75"} << "0";
            QTest::addRow("%s tender beyond the invoice", backend)
                << b << QStringList{"30.25"} << QStringList{"100"} << QStringList{"30.25"} << "69.75";
        }
    }
    void cashBookCarriesTheTendersWorth()
    {
        QFETCH(QStringList, invoices);
        QFETCH(QStringList, tenders);
        QFETCH(QStringList, pairs);
        QFETCH(QString, kept);
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        const QString GBP = QStringLiteral("GBP");
        std::vector<Payments::SelectedInvoice> chosen;
        for (int i = 0; i < invoices.size(); ++i) {
            const QString number = QStringLiteral("INV%1").arg(i + 1);
            // The product is rounded because the ledger stores whole hundredths, and a decimal
            // times 100 need not come out whole in binary.
            addInvoice(db, core, number, Ledger::round(invoices[i].toDouble() * 100), GBP, 10001 + 100 * i, today() - 40);
            chosen.push_back({number, invoices[i].toDouble(), GBP});
        }
        // As the tendering dialog confirms them.
        Tender::TenderBook book(1000, rateOf(GBP));
        std::vector<Tender::TenderRow> rows;
        for (const QString &amount : tenders) {
            // The second amount is passed as 0 here; the row that confirm() returns is the one
            // that gets posted, so the worth in euros is the book's own unrounded figure.
            Tender::TenderRow typed = tender(Tender::Cash, qPrintable(amount), "0", GBP, QStringLiteral("CASH-GBP"));
            rows.push_back(book.confirm(typed));
        }
        const auto posted = Payments::postPayment(db, settings(true), customer, chosen, rows, QDate::currentDate());

        engine::Table ct(db, AccountingCompany::core + QStringLiteral("CT"));
        ct.open();
        int k = 0;
        // The cash book holds two records per payment, so record k belongs to pair k / 2. A record
        // beyond the expected pairs reads as 0 pounds and fails the comparison.
        for (ct.first(); !ct.eof(); ct.next()) {
            const double pounds = pairs.value(k / 2).toDouble();
            // k moves on here, after the pair has been chosen, so that it ends as the number of
            // records seen.
            const QString where = QStringLiteral("cash-book record %1").arg(k++);
            const double base = ct.fieldByName(QStringLiteral("Total Amount Base")).asFloat();
            const double euro = ct.fieldByName(QStringLiteral("Total Amount Euro")).asFloat();
            QVERIFY2(std::fabs(base - pounds) < 1e-9, qPrintable(where + QStringLiteral(": %1").arg(base, 0, 'g', 17)));
            // 30.25 pounds are 50.41666... euros. Rounded to 50.42 and turned back at 0.6 they
            // would be 30.252 pounds, the fraction of a penny too much that this tolerance would
            // catch.
            QVERIFY2(std::fabs(euro - pounds / 0.6) < 1e-9, qPrintable(where + QStringLiteral(": %1").arg(euro, 0, 'g', 17)));
            QCOMPARE(ct.fieldByName(QStringLiteral("Total Amount")).asFloat(), pounds);
        }
        // Without this count an empty cash book would pass, as the loop would have compared
        // nothing.
        QCOMPARE(k, int(pairs.size() * 2));
        // Each record in whole hundredths: the pounds paid.
        QStringList amounts;
        // Skips the invoices, then takes the first entry line of each payment and from it the part
        // after the third comma, which is amount/base/euro.
        for (const QString &row : rtRows(db, core).mid(invoices.size()))
            amounts << row.section(QLatin1Char(';'), 7, 7).section(QLatin1Char(','), 3);
        QStringList expected;
        // Pounds are both the payment's currency and the home currency, so the first two figures
        // agree. For 30.25 the line is 3025/3025/5042.
        for (const QString &p : pairs)
            expected << QStringLiteral("%1/%1/%2")
                            .arg(num(Ledger::round(p.toDouble() * 100)), num(Ledger::round(p.toDouble() / 0.6 * 100)));
        QCOMPARE(amounts, expected);
        // The leftover is reported in euros, so it is turned back into pounds before it is
        // compared; no leftover counts as 0.
        const double left = posted.remaining.empty() ? 0 : posted.remaining.front().baseAmount * 0.6;
        QVERIFY2(std::fabs(left - kept.toDouble()) < 1e-9, qPrintable(QString::number(left, 'g', 17)));
    }

    // Editing a cash payment of 40.00 into a cheque of 50.00 rewrites the
    // record in place and moves 10.00 more from the balance to the cash.
    void editIntoAnotherTender_data() { CompanyTestDb::addBackendRows(); }
    void editIntoAnotherTender()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, false);
        const Payments::PaymentRef ref = payFortyEuro(db, false, EUR);
        QCOMPARE(Payments::paymentState(db, stub, ref), Payments::PaymentState::Unposted);
        const auto written = Payments::editPayment(db, settings(false), ref,
                                                   {tender(Tender::Cheque, "50", "50", EUR, QString())},
                                                   QDate::currentDate());
        // One tender replaces one tender, so the record keeps its transaction and no new number is
        // drawn; the counter below still stands at 501.
        QCOMPARE(written, (std::vector<qint64>{50101}));
        QCOMPARE(rtRows(db, stub, today()).last(),
                 QStringLiteral("50101;0;P;Cheq;CUST01INV1;EUR;N;Payment - Inv: INV1,0,C,5000/3000/5000;,0,,0/0/0;"
                                "Payment - Inv: INV1,0,D,5000/3000/5000"));
        // The invoice had 60.00 due. The edit gives back the old 40.00 and takes 50.00, which
        // leaves 50.00, and the header now names the new method.
        QCOMPARE(stRows(db, stub), QStringList{QStringLiteral("INV1;0;Cheq;5000/3000/5000;5000/3000/5000")});
        QCOMPARE(counters(db, stub + QStringLiteral("RF")), (QList<double>{1, 501}));
    }

    // Editing into two tenders of 30.00 and 20.00 keeps the first in the old
    // record and adds a record with the next number; with a link the old
    // cash-book pair is replaced and a pair is added.
    void editIntoTwoTenders_data() { CompanyTestDb::addBackendRows(); }
    void editIntoTwoTenders()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        const Payments::PaymentRef ref = payFortyEuro(db, true, EUR);
        // Makes sure that the first payment left a cash-book pair, as the replacement checked
        // below would mean little without one.
        QCOMPARE(ctRows(db).size(), qsizetype(2));
        const auto written = Payments::editPayment(
            db, settings(true), ref,
            {tender(Tender::Cash, "30", "30", EUR, QStringLiteral("CASH-EUR")),
             tender(Tender::EFT, "20", "20", EUR, QStringLiteral("BANK-EUR"))},
            QDate::currentDate());
        // The first tender stays in record 501 and the second draws 502.
        QCOMPARE(written, (std::vector<qint64>{50101, 50201}));
        const QStringList rt = rtRows(db, core, today());
        QCOMPARE(rt.mid(1), (QStringList{
                                QStringLiteral("50101;0;P;Cash;CUST01INV1;EUR;N;Payment - Inv: INV1,0,C,3000/1800/3000;"
                                               ",0,,0/0/0;Payment - Inv: INV1,1200,D,3000/1800/3000"),
                                QStringLiteral("50201;0;P;EFT;CUST01INV1;EUR;N;Payment - Inv: INV1,0,C,2000/1200/2000;"
                                               ",0,,0/0/0;Payment - Inv: INV1,1250,D,2000/1200/2000")}));
        // Paid and due cover both tenders together, while the method and N/L account are those of
        // the last one, EFT on 1250.
        QCOMPARE(stRows(db, core), QStringList{QStringLiteral("INV1;1250;EFT;5000/3000/5000;5000/3000/5000")});
        // The old pair 101 and 102 is gone rather than rewritten: its replacement is numbered 201
        // and 202, and the added pair 301 and 302. The source still leads back to the payment,
        // S5011 for record 501.
        QCOMPARE(ctRows(db), (QStringList{QStringLiteral("201;S5011;D;1200;CASH-EUR;EUR;30.00/18.00/30.00;R;C;3;cleared"),
                                          QStringLiteral("202;S5012;C;0;;EUR;30.00/18.00/30.00;R;O;0;cleared"),
                                          QStringLiteral("301;S5021;D;1250;BANK-EUR;EUR;20.00/12.00/20.00;-;B;1;cleared"),
                                          QStringLiteral("302;S5022;C;0;;EUR;20.00/12.00/20.00;R;O;0;cleared")}));
        QCOMPARE(counters(db, core + QStringLiteral("RF")), (QList<double>{1, 502}));
        // One pair for the original payment and two for the edit make three numbers; the number of
        // the removed pair is not used again.
        QCOMPARE(counters(db, core + QStringLiteral("CF")), (QList<double>{3}));
    }

    // Deleting an unposted payment of 40.00 gives it back to the invoice and
    // removes its cash-book pair.
    void deleteGivesTheAmountBack_data() { CompanyTestDb::addBackendRows(); }
    void deleteGivesTheAmountBack()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        const Payments::PaymentRef ref = payFortyEuro(db, true, EUR);
        Payments::deletePayment(db, settings(true), ref);
        // The one record left is the invoice.
        QCOMPARE(rtRows(db, core).size(), qsizetype(1));
        // Paid goes back to 0 and the full 100.00 is due. The account and method of the deleted
        // payment stay in the header.
        QCOMPARE(stRows(db, core), QStringList{QStringLiteral("INV1;1200;Cash;0/0/0;10000/6000/10000")});
        QVERIFY(ctRows(db).isEmpty());
        // The same reference now finds no record, so a further change could tell that the payment
        // is gone.
        QCOMPARE(Payments::paymentState(db, core, ref), Payments::PaymentState::Missing);
    }

    // Reversing a posted payment writes a debit entry with the lines turned
    // the other way and gives the amount back to the invoice, converted into
    // the invoice's currency (40.00 EUR is 48.00 on a USD invoice).
    void reversal_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        for (const char *backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s euro invoice", backend) << QString::fromLatin1(backend) << EUR
                                                      << "INV1;1200;Cash;4000/2400/4000;6000/3600/6000"
                                                      << "INV1;1200;Cash;0/0/0;10000/6000/10000";
            // The header is kept in the invoice's currency first: 40.00 EUR is 48.00 USD, so 4800
            // is paid and 7200 of 12000 is due. The base and euro figures are the same as for the
            // euro invoice.
            QTest::addRow("%s dollar invoice", backend) << QString::fromLatin1(backend) << USD
                                                        << "INV1;1200;Cash;4800/2400/4000;7200/3600/6000"
                                                        << "INV1;1200;Cash;0/0/0;12000/6000/10000";
        }
    }
    void reversal()
    {
        QFETCH(QString, currency);
        QFETCH(QString, before);
        QFETCH(QString, after);
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        Payments::PaymentRef ref = payFortyEuro(db, true, currency);
        QCOMPARE(stRows(db, core), QStringList{before});
        // Puts the payment into the state in which it is reversed; before this it was unposted and
        // could be edited or deleted.
        markPosted(db, core, 50101);
        QCOMPARE(Payments::paymentState(db, core, ref), Payments::PaymentState::Posted);

        const QString reason = QStringLiteral("Cheque bounced");
        // The reversal is a record of its own with the next number, and the reason is the text of
        // its lines.
        QCOMPARE(Payments::reversePayment(db, settings(true), ref, reason), qint64(50201));
        const QStringList rt = rtRows(db, core, today());
        QCOMPARE(rt.size(), qsizetype(3));
        QVERIFY(rt[1].startsWith(QStringLiteral("50101;0;P;Cash;CUST01INV1;EUR;Y;")));   // stays as it was
        // What was credited is now debited and the other way round. The record stays in the
        // payment's own currency, so it reads 4000/2400/4000 even when the invoice is in dollars.
        QCOMPARE(rt[2], QStringLiteral("50201;0;D;%1;CUST01INV1;EUR;N;%2,0,D,4000/2400/4000;%2,0,C,0/0/0;"
                                       "%2,1200,C,4000/2400/4000")
                            .arg(Payments::DebitNoteText, reason));
        QCOMPARE(stRows(db, core), QStringList{after});
        // The cash-book pair of the payment is removed and the reversal does not write one of its
        // own.
        QVERIFY(ctRows(db).isEmpty());
        QCOMPARE(counters(db, core + QStringLiteral("RF")), (QList<double>{1, 502}));

        // The invoice is due again: the debit adds to its balance.
        Payments::CurrencyRates rates(db, core);
        const auto a = Payments::loadAccount(db, core, {customer, EUR, 0}, rates);
        QCOMPARE(a.items.size(), size_t(1));
        // The payment takes 40.00 EUR off and the debit adds it again, so the full 100.00 EUR or
        // 120.00 USD is open.
        QCOMPARE(QString::number(a.items[0].balance, 'f', 2), QString::number(100 * rateOf(currency), 'f', 2));
    }

    // Another user changes or posts a payment after this user chose it from
    // the list: editing or deleting it as the list showed it is refused and
    // writes nothing; chosen afresh, the change keeps the invoice right.
    void paymentChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("posted");   // the other user posts it, else edits it to 70.00
        for (const char *backend : {"sqlite", "postgres"}) {
            for (const char *op : {"delete", "edit"}) {
                QTest::addRow("%s %s after another edit", backend, op)
                    << QString::fromLatin1(backend) << QString::fromLatin1(op) << false;
                QTest::addRow("%s %s after posting", backend, op)
                    << QString::fromLatin1(backend) << QString::fromLatin1(op) << true;
            }
        }
    }
    void paymentChangedMeanwhile()
    {
        QFETCH(QString, operation);
        QFETCH(bool, posted);
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        const Payments::PaymentRef chosen = payFortyEuro(db, true, EUR);
        {
            // The other session lives in this block alone, so its work is finished and its tables
            // are closed before this user makes the change.
            OtherUserSession other(*t, QStringLiteral("OtherUser"));
            engine::Database &otherDb = *other.db;
            if (posted)
                markPosted(otherDb, core, 50101);
            else
                Payments::editPayment(otherDb, settings(true), chosen,
                                      {tender(Tender::Cash, "70", "70", EUR, QStringLiteral("CASH-EUR"))},
                                      QDate::currentDate());
        }
        // The reference is a parameter so that the same change can be tried first with the
        // outdated payment and then with the current one.
        const auto change = [&](const Payments::PaymentRef &ref) {
            if (operation == QLatin1String("delete"))
                Payments::deletePayment(db, settings(true), ref);
            else
                Payments::editPayment(db, settings(true), ref,
                                      {tender(Tender::Cash, "10", "10", EUR, QStringLiteral("CASH-EUR"))},
                                      QDate::currentDate());
        };
        const QString before = snapshot(db, true);
        try {
            change(chosen);
            QFAIL("the change was not refused");
        } catch (const Payments::PaymentRefused &refused) {
            // The reason is checked as well as the type, since PaymentRefused also stands for a
            // payment that was already reversed.
            QCOMPARE(refused.reason(), Payments::PaymentRefused::Changed);
        }
        QCOMPARE(snapshot(db, true), before);
        // The refusal has to end its transaction too. One left open would take in the next write
        // and hold its locks.
        QVERIFY(!db.inTransaction());
        // The second attempt below is for the edited payment; one that the other user posted ends
        // with the refusal.
        if (posted)
            return;
        // Chosen again as the list now shows it (70.00), the change goes
        // through: the invoice is due 100.00 after a deletion, 90.00 after
        // the edit to 10.00.
        Payments::PaymentRef now = chosen;
        // The other edit kept the transaction and changed the amount, so this one field brings the
        // reference up to date.
        now.amount = 70;
        change(now);
        QCOMPARE(stRows(db, core), QStringList{operation == QLatin1String("delete")
                                                   ? QStringLiteral("INV1;1200;Cash;0/0/0;10000/6000/10000")
                                                   : QStringLiteral("INV1;1200;Cash;1000/600/1000;9000/5400/9000")});
    }

    // A posted payment reversed by another user is refused a second
    // reversal, which writes nothing: the invoice stays due 100.00, not
    // 140.00.
    void secondReversalRefused_data() { CompanyTestDb::addBackendRows(); }
    void secondReversalRefused()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        const Payments::PaymentRef ref = payFortyEuro(db, true, EUR);
        // A reversal is meant for posted payments, so the flag is set before the other user
        // reverses this one.
        markPosted(db, core, 50101);
        {
            OtherUserSession other(*t, QStringLiteral("OtherUser"));
            engine::Database &otherDb = *other.db;
            Payments::reversePayment(otherDb, settings(true), ref, QStringLiteral("Entered twice"));
        }
        // The record itself still carries its posted flag; the state comes out as Reversed because
        // of the other user's debit entry.
        QCOMPARE(Payments::paymentState(db, core, ref), Payments::PaymentState::Reversed);
        const QString before = snapshot(db, true);
        try {
            Payments::reversePayment(db, settings(true), ref, QStringLiteral("Entered twice"));
            QFAIL("the second reversal was not refused");
        } catch (const Payments::PaymentRefused &refused) {
            QCOMPARE(refused.reason(), Payments::PaymentRefused::AlreadyReversed);
        }
        QCOMPARE(snapshot(db, true), before);
        // A second reversal that went through would show as 14000 due here.
        QCOMPARE(stRows(db, core), QStringList{QStringLiteral("INV1;1200;Cash;0/0/0;10000/6000/10000")});

        // A second payment just like the first, posted too, may still be
        // reversed once: then both have their reversal.
        Payments::postPayment(db, settings(true), customer, {{QStringLiteral("INV1"), 100, EUR}},
                              {tender(Tender::Cash, "40", "40", EUR, QStringLiteral("CASH-EUR"))}, QDate::currentDate());
        // Payment 501 and its reversal 502 used up their numbers, so the like payment is 503.
        markPosted(db, core, 50301);
        Payments::PaymentRef twin = ref;
        twin.transaction = 50301;
        // The two payments differ in nothing but their number. There is one reversal so far and it
        // counts for the first, so the second is still open to its own.
        QCOMPARE(Payments::paymentState(db, core, twin), Payments::PaymentState::Posted);
        QCOMPARE(Payments::reversePayment(db, settings(true), twin, QStringLiteral("Entered twice")), qint64(50401));
        QCOMPARE(Payments::paymentState(db, core, ref), Payments::PaymentState::Reversed);
        // Two payments and two reversals: a third one finds nothing left to match and is refused.
        QVERIFY_THROWS_EXCEPTION(Payments::PaymentRefused,
                                 Payments::reversePayment(db, settings(true), twin, QStringLiteral("Again")));
        QCOMPARE(stRows(db, core), QStringList{QStringLiteral("INV1;1200;Cash;0/0/0;10000/6000/10000")});
    }

    // Two users reverse the same posted payment at once (this process and a
    // helper process): one reversal is written, the other is refused.
    void reversalsAtOnce_data() { CompanyTestDb::addBackendRows(); }
    void reversalsAtOnce()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        const Payments::PaymentRef ref = payFortyEuro(db, true, EUR);
        markPosted(db, core, 50101);

        QProcess p;
        // The helper is given the payment date, so that both processes refer to the same payment.
        // It reports ready and then waits for a line on its input.
        QByteArray out =
            startHelper(p, *t, {QStringLiteral("reverse"), QString::number(ref.payDate, 'f', 0)}, "ready");
        QVERIFY2(out.contains("ready"), p.readAllStandardError().constData());
        OtherUserSession waiting(*t, QStringLiteral("Waiting"));
        waiting.session.setLockRetryCount(100);   // waits for the other user rather than giving up
        engine::Database &mineDb = *waiting.db;
        // Opening the database before the signal keeps the setup out of the race, so that both
        // reversals start close together.
        mineDb.open();
        p.write("go\n");
        p.waitForBytesWritten(1000);
        bool mine = true;
        try {
            // Either side may come first, so both outcomes are accepted here, and a refusal must
            // be for the reason that the payment is already reversed.
            Payments::reversePayment(mineDb, settings(true), ref, QStringLiteral("Mine"));
        } catch (const Payments::PaymentRefused &refused) {
            QCOMPARE(refused.reason(), Payments::PaymentRefused::AlreadyReversed);
            mine = false;
        }
        // The helper has to be finished before its last output is read and the tables are counted.
        QVERIFY(p.waitForFinished(30000));
        out += p.readAllStandardOutput();
        // The helper must report the opposite of this process: refused if this reversal was
        // written, reversed if it was not.
        QVERIFY2(out.contains(mine ? "refused" : "reversed"), (out + p.readAllStandardError()).constData());
        QStringList debits;
        for (const QString &row : rtRows(db, core))
            if (row.section(QLatin1Char(';'), 2, 2) == QLatin1String("D"))
                debits << row;
        // Field 2 of a row is the record type, and one D record means that one reversal was
        // written, whoever wrote it.
        QCOMPARE(debits.size(), qsizetype(1));
        QCOMPARE(stRows(db, core), QStringList{QStringLiteral("INV1;1200;Cash;0/0/0;10000/6000/10000")});
    }

    // A payment whose Status is not 0 is neither changed nor removed.
    void lockedPaymentStays_data() { CompanyTestDb::addBackendRows(); }
    void lockedPaymentStays()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, false);
        const Payments::PaymentRef ref = payFortyEuro(db, false, EUR);
        {
            engine::Table rt(db, stub + QStringLiteral("RT"));
            rt.open();
            QVERIFY(rt.locate(QStringLiteral("Transaction"), 50101.0));
            rt.edit();
            // The payment is still unposted; the Status value alone makes it locked.
            rt.fieldByName(QStringLiteral("Status")).setValue(2.0);
            rt.post();
        }
        QCOMPARE(Payments::paymentState(db, stub, ref), Payments::PaymentState::Locked);
        const QString before = snapshot(db, false);
        // Neither call throws for a locked payment. They return without writing, unlike the
        // refusal of a changed or reversed one, so the snapshot is what shows the result.
        Payments::deletePayment(db, settings(false), ref);
        Payments::editPayment(db, settings(false), ref, {tender(Tender::Cash, "10", "10", EUR, QString())},
                              QDate::currentDate());
        QCOMPARE(snapshot(db, false), before);
    }

    // A failure at any point of a save, edit, deletion or reversal leaves
    // every ledger table as it was (counters included); the same write then
    // goes through.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("index");
        // The points at which each operation is made to fail. An observer that never meets its
        // point throws nothing and the test fails, so a plan may name just those points that its
        // operation really passes.
        const std::pair<const char *, std::vector<std::pair<PaymentStep, int>>> plans[] = {
            {"post", {{PaymentStep::Started, 0}, {PaymentStep::Record, 1}, {PaymentStep::CashBook, 1},
                      {PaymentStep::Header, 1}, {PaymentStep::Record, 2}, {PaymentStep::BeforeCommit, 0}}},
            {"edit", {{PaymentStep::Record, 1}, {PaymentStep::Removed, 2}, {PaymentStep::CashBook, 1},
                      {PaymentStep::Record, 2}, {PaymentStep::BeforeCommit, 0}}},
            {"delete", {{PaymentStep::Removed, 1}, {PaymentStep::Header, 1}, {PaymentStep::Removed, 0}}},
            {"reverse", {{PaymentStep::Removed, 2}, {PaymentStep::Record, 1}, {PaymentStep::Header, 1},
                         {PaymentStep::BeforeCommit, 0}}},
        };
        for (const char *backend : {"sqlite", "postgres"}) {
            for (const auto &[op, steps] : plans) {
                // The name holds the step as a number, so a failing row can be found in the plans
                // from the test output.
                for (const auto &[step, index] : steps)
                    QTest::addRow("%s %s at %d.%d", backend, op, int(step), index)
                        << QString::fromLatin1(backend) << QString::fromLatin1(op) << int(step) << index;
            }
        }
    }
    void failureLeavesNothing()
    {
        QFETCH(QString, operation);
        QFETCH(int, step);
        QFETCH(int, index);
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        const Payments::PaymentSettings s = settings(true);
        // Holds the chosen operation with the observer left open, so that the same write can be
        // run once with a failure and once without.
        std::function<void(const Payments::PaymentObserver &)> run;
        if (operation == QLatin1String("post")) {
            addEurInvoices(db, core, {3000, 5000});
            run = [&](const Payments::PaymentObserver &o) {
                Payments::postPayment(db, s, customer, eurInvoices({3000, 5000}),
                                      {tender(Tender::Cash, "100", "100", EUR, QStringLiteral("CASH-EUR"))},
                                      QDate::currentDate(), o);
            };
        } else {
            // The payment to be changed is made before the snapshot is taken, so it is part of the
            // state that must survive.
            const Payments::PaymentRef ref = payFortyEuro(db, true, EUR);
            if (operation == QLatin1String("edit")) {
                // The reference is copied into the function because it is local to this branch,
                // while run is called after the branch has ended. The rest lives as long as the
                // test.
                run = [&, ref](const Payments::PaymentObserver &o) {
                    Payments::editPayment(db, s, ref,
                                          {tender(Tender::Cash, "30", "30", EUR, QStringLiteral("CASH-EUR")),
                                           tender(Tender::Cash, "20", "20", EUR, QStringLiteral("CASH-EUR"))},
                                          QDate::currentDate(), o);
                };
            } else if (operation == QLatin1String("delete")) {
                run = [&, ref](const Payments::PaymentObserver &o) { Payments::deletePayment(db, s, ref, o); };
            } else {
                // A reversal needs a posted payment, so the flag is set here and not for the edit
                // or the deletion.
                markPosted(db, core, 50101);
                run = [&, ref](const Payments::PaymentObserver &o) {
                    Payments::reversePayment(db, s, ref, QStringLiteral("R"), o);
                };
            }
        }
        const QString before = snapshot(db, true);
        QVERIFY_THROWS_EXCEPTION(Failure, run(failAt(PaymentStep(step), index)));
        QCOMPARE(snapshot(db, true), before);
        QVERIFY(!db.inTransaction());
        // An empty observer lets the write through, which shows that the failed attempt left no
        // lock or half-finished state behind.
        run({});
        // Guards against an operation that does nothing, for which the comparison after the
        // failure would hold as well.
        QVERIFY(snapshot(db, true) != before);
    }

    // Payments saved one after another through tables kept open, as the
    // payments window saves them: each reads afresh what another user
    // changed meanwhile (a currency rate, the receivables counter), a failed
    // save leaves nothing and the same tables then save again.
    void keptTablesSeeOtherUsers_data() { CompanyTestDb::addBackendRows(); }
    void keptTablesSeeOtherUsers()
    {
        COMPANY_TEST_DB(t);
        engine::Database &db = t->db();
        build(db, true);
        const QString core = coreOf(true);
        addInvoice(db, core, QStringLiteral("INV1"), 12000, USD, 10101, today() - 40);
        addInvoice(db, core, QStringLiteral("INV2"), 12000, USD, 10201, today() - 40);
        addInvoice(db, core, QStringLiteral("INV3"), 3000, EUR, 10301, today() - 40);
        const Payments::PaymentSettings s = settings(true);
        // One set of tables serves all the payments below, so values read for an earlier payment
        // could still be in it when the next one is saved.
        Payments::PaymentTables tables(db, core);
        // The amount due is in the invoice's currency and the tender in euros, so the result
        // depends on the rate that is read for each call.
        auto pay = [&](const char *invoice, double due, const QString &currency, const char *euros,
                       const Payments::PaymentObserver &o = {}) {
            return Payments::postPayment(tables, s, customer, {{QString::fromLatin1(invoice), due, currency}},
                                         {tender(Tender::Cash, euros, euros, EUR, QStringLiteral("CASH-EUR"))},
                                         QDate::currentDate(), o);
        };
        QCOMPARE(pay("INV1", 120, USD, "100").transactions, std::vector<qint64>{50101});

        {
            OtherUserSession other(*t, QStringLiteral("OtherUser"));
            engine::Database &otherDb = *other.db;
            engine::Table eu(otherDb, core + QStringLiteral("EU"));
            eu.open();
            QVERIFY(eu.locate(QStringLiteral("Code"), USD));
            eu.edit();
            // USD goes from 1.2 to 1.5, so a payment that used the old rate would take 80.00 EUR
            // for 96.00 USD and not pay the invoice off.
            eu.fieldByName(QStringLiteral("Conversion Rate")).setValue(1.5);
            eu.post();
            engine::Table rf(otherDb, core + QStringLiteral("RF"));
            rf.open();
            // The table has two rows here and the receivables counter is the second, so the last
            // row is the one to change.
            rf.last();
            rf.edit();
            rf.fieldByName(QStringLiteral("High Tran Number")).setValue(700.0);
            rf.post();
        }
        // 120.00 USD is 80.00 EUR now: a tender of 80.00 pays it off.
        const Payments::PostedPayment second = pay("INV2", 120, USD, "80");
        // 701 follows the other user's 700. A counter remembered from the first payment would have
        // given 502.
        QCOMPARE(second.transactions, std::vector<qint64>{70101});
        QVERIFY(second.remaining.empty());

        const QString before = snapshot(db, true);
        // The failure comes at the invoice header, after the record was written and its number
        // drawn, so the counter has to go back as well.
        QVERIFY_THROWS_EXCEPTION(Failure, pay("INV3", 30, EUR, "30", failAt(PaymentStep::Header, 1)));
        QCOMPARE(snapshot(db, true), before);
        // The number 702 of the failed save is used after all, through the same tables.
        QCOMPARE(pay("INV3", 30, EUR, "30").transactions, std::vector<qint64>{70201});

        // INV2 is paid off in dollars, but at 1.5 the payment is worth 80.00 EUR while the invoice
        // was entered at 100.00. The difference stays in the other two columns: 12.00 in the base
        // currency and 20.00 EUR.
        QCOMPARE(stRows(db, core), (QStringList{QStringLiteral("INV1;1200;Cash;12000/6000/10000;0/0/0"),
                                                QStringLiteral("INV2;1200;Cash;12000/4800/8000;0/1200/2000"),
                                                QStringLiteral("INV3;1200;Cash;3000/1800/3000;0/0/0")}));
        QCOMPARE(counters(db, core + QStringLiteral("RF")), (QList<double>{1, 702}));
        // Three saved payments make three pairs, so the failed one did not use up a cash-book
        // number either.
        QCOMPARE(counters(db, core + QStringLiteral("CF")), (QList<double>{3}));
        QCOMPARE(ctRows(db).size(), qsizetype(6));

        // Tables of another ledger are refused before anything is written.
        Payments::PaymentTables elsewhere(db, stub);
        // The settings belong to the linked ledger and these tables to the other one. The mismatch
        // is an invalid_argument even with no invoices and no tenders.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Payments::postPayment(elsewhere, s, customer, {}, {},
                                                                              QDate::currentDate()));
    }

    // A process killed (SIGKILL) in the middle of a payment, between its two
    // records, leaves the ledger as it was, seen from a fresh connection;
    // the next payment takes the numbers the killed one had drawn.
    void killedPosterLeavesLedger_data() { CompanyTestDb::addBackendRows(); }
    void killedPosterLeavesLedger()
    {
        COMPANY_TEST_DB(t);
        build(t->db(), true);
        const QString core = coreOf(true);
        addEurInvoices(t->db(), core, {3000, 5000});
        // Taken before the helper starts, so it cannot contain anything of the payment that is
        // about to be cut off.
        const QString before = snapshot(t->db(), true);

        QProcess p;
        // The helper reports paused once it is in the middle of its payment and stays there, so
        // the kill does not depend on timing.
        const QByteArray out = startHelper(p, *t, {QStringLiteral("pause")}, "paused");
        QVERIFY2(out.contains("paused"), p.readAllStandardError().constData());
        ::kill(pid_t(p.processId()), SIGKILL);
        // The process must be gone, and its locks and connection with it, before the ledger is
        // looked at.
        QVERIFY(p.waitForFinished(10000));

        // A session opened after the kill cannot be showing data that an older connection had read
        // before.
        OtherUserSession fresh(*t, QStringLiteral("AfterKill"));
        engine::Database &db = *fresh.db;
        QCOMPARE(snapshot(db, true), before);
        const auto posted = Payments::postPayment(db, settings(true), customer, eurInvoices({3000, 5000}),
                                                  {tender(Tender::Cash, "80", "80", EUR, QStringLiteral("CASH-EUR"))},
                                                  QDate::currentDate());
        // 501 and 502 are handed out again, so the numbers drawn by the killed process went back
        // with the rest of its work.
        QCOMPARE(posted.transactions, (std::vector<qint64>{50101, 50201}));
        QCOMPARE(counters(db, core + QStringLiteral("CF")), (QList<double>{2}));
    }
};

VANTORELL_TEST(TestPaymentPosting)
#include "tst_PaymentPosting.moc"
