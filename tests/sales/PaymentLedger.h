/*
 * Builds a small receivables ledger, supplies settings and tenders for payments against it, and
 * turns the resulting rows into text that tests can compare. The build step comes first, because
 * the record helpers only append to tables that already exist. The linked flag decides which
 * company's tables are used, so one test must pass the same flag, or the prefix derived from it,
 * to every helper. No helper keeps state between calls: each reader and writer opens its own table
 * on the database it is given.
 */
#pragma once
// A company's ledger for payment tests, on one back end: the company's own
// tables under "TST" and, for a linked company, the accounting company's
// tables under "BVX" with its cash and bank accounts; the customer CUST01
// (identity 57); the receivables counter rows 1 and 500; invoices and other
// ledger records written as the invoice window and the accounting product
// leave them. Home currency GBP at 0.6 per euro, the euro the reference.
// Header only: shared by the tests, the helper process and the benchmark.
#include "core/CompanySchema.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "sales/LedgerMoney.h"
#include "sales/PaymentPosting.h"
#include "tests/support/AccountingCompany.h"

#include <QDate>
#include <QStringList>

namespace PaymentLedger {

// The prefix of the company's own tables: with the suffix RT it names the table TSTRT.
inline const QString stub = QStringLiteral("TST");
inline const QString customer = QStringLiteral("CUST01");

// Gives the prefix of the tables that hold the ledger: the accounting company's when linked,
// otherwise the company's own. A wrong flag makes a reader look at the other set of tables.
inline QString coreOf(bool linked)
{
    return linked ? AccountingCompany::core : stub;
}

// Writes one record per call. Fields are found by name, so the order of the pairs is free, and
// nothing is stored until the post at the end.
inline void append(engine::Database &db, const QString &table, const std::vector<std::pair<QString, QVariant>> &values)
{
    engine::Table t(db, table);
    t.open();
    t.append();
    for (const auto &[field, value] : values)
        t.fieldByName(field).setValue(value);
    t.post();
}

// The company's own tables are created in both cases, but the customer and the counter rows go
// only into the tables of the chosen prefix.
inline void build(engine::Database &db, bool linked, const QString &customerCurrency = QStringLiteral("EUR"),
                  double beginningBalance = 0)
{
    CompanySchema::createCompanyTables(db, stub, stub, CompanySchema::CompanyDetails{});
    // Must come before the appends below, which for a linked company write to the tables made
    // here.
    if (linked)
        AccountingCompany::build(db);
    const QString core = coreOf(linked);
    append(db, core + QStringLiteral("RA"), {{QStringLiteral("Customer"), customer},
                                             {QStringLiteral("Company"), QStringLiteral("Acme Ltd")},
                                             {QStringLiteral("Name"), QStringLiteral("Acme Ltd")},
                                             {QStringLiteral("Address"), QStringLiteral("1 High Street")},
                                             {QStringLiteral("City"), QStringLiteral("Leeds")},
                                             {QStringLiteral("Country"), QStringLiteral("England")},
                                             {QStringLiteral("Due Days"), 30.0},
                                             {QStringLiteral("Status"), 57.0},
                                             {QStringLiteral("Beginning Balance"), beginningBalance},
                                             {QStringLiteral("Currency"), customerCurrency}});
    // Two separate rows, not one row updated: the first holds 1 and the second 500. A snapshot
    // lists both, so a change to either shows.
    append(db, core + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 1.0}});
    append(db, core + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 500.0}});
}

// Units of the currency per euro. Any code other than USD and GBP counts as the euro, at 1.0, so a
// test in a further currency needs its rate added here.
inline double rateOf(const QString &currency)
{
    return currency == QLatin1String("USD") ? 1.2 : currency == QLatin1String("GBP") ? 0.6 : 1.0;
}

// A main ledger record of the customer (amount in hundredths of `currency`).
inline void addRecord(engine::Database &db, const QString &core, const QString &invoice, const QString &type,
                      double amount, const QString &currency, double transaction, double date,
                      const QString &reference = QString(), const QString &posted = QStringLiteral("N"),
                      const QString &who = customer)
{
    // Amounts are converted through the euro and rounded to whole hundredths: 1000 in USD is 1000
    // / 1.2 = 833 in euro and 500 in base, the base being worked out from the unrounded euro
    // value. The dates are day numbers, so adding 30 gives a due date thirty days later. The
    // customer and invoice number are joined without a separator.
    append(db, core + QStringLiteral("RT"),
           {{QStringLiteral("Date"), date},
            {QStringLiteral("Transaction"), transaction},
            {QStringLiteral("Customer"), who},
            {QStringLiteral("Customer/Invoice"), who + invoice},
            {QStringLiteral("Invoice"), invoice},
            {QStringLiteral("Status"), 0.0},
            {QStringLiteral("Transaction Type"), type},
            {QStringLiteral("Due Date"), date + 30},
            {QStringLiteral("Reference"), reference},
            {QStringLiteral("Void Posted"), QStringLiteral("S")},
            {QStringLiteral("Posted or Freq"), posted},
            {QStringLiteral("Amount1"), amount},
            {QStringLiteral("EurAmount1"), Ledger::round(amount / rateOf(currency))},
            {QStringLiteral("BaseAmount1"), Ledger::round(amount / rateOf(currency) * 0.6)},
            {QStringLiteral("Currency"), currency}});
}

// An invoice: its header (nothing received yet) and its receivable record.
inline void addInvoice(engine::Database &db, const QString &core, const QString &invoice, double amount,
                       const QString &currency, double transaction, double date, const QString &who = customer)
{
    const double euro = Ledger::round(amount / rateOf(currency));
    // GBP is the home currency, so its amount is taken over unchanged. Other currencies go through
    // the rounded euro amount: 12000 in USD gives 10000 in euro and 6000 in base.
    const double base = currency == QLatin1String("GBP") ? amount : Ledger::round(euro * 0.6);
    // The whole total stands in the AR amounts and the cash amounts are zero, so in each of the
    // three currencies AR and cash together make up the invoice total.
    append(db, core + QStringLiteral("ST"), {{QStringLiteral("Transaction"), transaction},
                                             {QStringLiteral("Invoice"), invoice},
                                             {QStringLiteral("Customer Number"), who},
                                             {QStringLiteral("Currency"), currency},
                                             {QStringLiteral("Date"), date},
                                             {QStringLiteral("Invoice Total"), amount},
                                             {QStringLiteral("Euro Invoice Total"), euro},
                                             {QStringLiteral("Base Invoice Total"), base},
                                             {QStringLiteral("DR Amount AR"), amount},
                                             {QStringLiteral("DR Amount AR Euro"), euro},
                                             {QStringLiteral("DR Amount AR Base"), base},
                                             {QStringLiteral("DR Amount Cash"), 0.0},
                                             {QStringLiteral("DR Amount Cash Euro"), 0.0},
                                             {QStringLiteral("DR Amount Cash Base"), 0.0}});
    // The receivable shares the header's transaction number, date and customer, and uses the
    // invoice number as its reference too. The posted mark is spelled out only because the
    // customer argument comes after it.
    addRecord(db, core, invoice, QStringLiteral("I"), amount, currency, transaction, date, invoice, QStringLiteral("N"),
              who);
}

// The flag must be the one the ledger was built with, since it picks both the table prefix and
// whether the accounts link is on.
inline Payments::PaymentSettings settings(bool linked)
{
    Payments::PaymentSettings s;
    s.core = coreOf(linked);
    s.accountsLink = linked;
    s.referenceCurrency = QStringLiteral("EUR");
    s.homeCurrency = QStringLiteral("GBP");
    // The same 0.6 stands in rateOf for GBP and in the base amounts of addRecord and addInvoice.
    // Change them together, or the seeded records and the payments will be converted at different
    // rates.
    s.currencyRate = 0.6;
    // The two clearing accounts are filled in for an unlinked company as well.
    s.clearing.uncleared = QStringLiteral("1290");
    s.clearing.postdated = QStringLiteral("1295");
    return s;
}

// The amount must be text that Currency::parse accepts, because its result is used at once without
// a check. The base amount is read as a plain double, and text that is not a number gives 0.
// Without a date the tender is dated on the day of the call.
inline Tender::TenderRow tender(int type, const char *amount, const char *base, const QString &currency,
                                const QString &account, const QDate &date = QDate::currentDate())
{
    Tender::TenderRow t;
    t.date = date;
    t.type = type;
    t.currency = currency;
    t.amount = *engine::Currency::parse(QString::fromLatin1(amount));
    t.baseAmount = QByteArray(base).toDouble();
    t.account = account;
    return t;
}

// Prints without decimals or exponent, rounding to the nearest whole number: 499.6 becomes 500.
// Differences smaller than that do not show in the compared rows.
inline QString num(double v)
{
    return QString::number(v, 'f', 0);
}

// The ledger's rows as text, for comparing with rows worked out by hand.
// RT: Transaction;Date-offset;Type;Reference;Invoice;Currency;Posted; then
// per journal line description,account,mark,amount/base/euro.
inline QStringList rtRows(engine::Database &db, const QString &core, double dayZero = 0)
{
    // Dates are printed relative to dayZero, so expected rows need not depend on the day of the
    // run: day 45292 with dayZero 45290 prints as 2. With the default of 0 the day number itself
    // appears.
    engine::Table rt(db, core + QStringLiteral("RT"));
    rt.open();
    QStringList rows;
    for (rt.first(); !rt.eof(); rt.next()) {
        // Both helpers read whichever row the table stands on, so they follow the loop without
        // being given a row.
        auto f = [&](const QString &name) { return rt.fieldByName(name).asString(); };
        auto n = [&](const QString &name) { return num(rt.fieldByName(name).asFloat()); };
        QStringList parts{n(QStringLiteral("Transaction")),
                          num(rt.fieldByName(QStringLiteral("Date")).asFloat() - dayZero),
                          f(QStringLiteral("Transaction Type")),
                          f(QStringLiteral("Reference")),
                          f(QStringLiteral("Customer/Invoice")),
                          f(QStringLiteral("Currency")),
                          f(QStringLiteral("Posted or Freq"))};
        // Invoice records stop after the seven common parts. Every other type gets three journal
        // lines, also when some are unused, so its row always has ten parts. A non-invoice record
        // of 1000 in USD from addRecord shows 1000/500/833 in its first line.
        if (f(QStringLiteral("Transaction Type")) != QLatin1String("I")) {
            for (int k = 1; k <= 3; ++k) {
                const QString i = QString::number(k);
                parts << QStringList{f(QStringLiteral("Description") + i), n(QStringLiteral("GL Account") + i),
                                     f(QStringLiteral("Debit or Credit") + i),
                                     n(QStringLiteral("Amount") + i) + QLatin1Char('/') + n(QStringLiteral("BaseAmount") + i)
                                         + QLatin1Char('/') + n(QStringLiteral("EurAmount") + i)}
                             .join(QLatin1Char(','));
            }
        }
        rows << parts.join(QLatin1Char(';'));
    }
    return rows;
}

// ST: Invoice;cash account;method;cash amount/base/euro;balance amount/base/euro.
inline QStringList stRows(engine::Database &db, const QString &core)
{
    // An untouched invoice of 12000 in USD ends in 0/0/0;12000/6000/10000: nothing in cash, the
    // full total in the balance.
    engine::Table st(db, core + QStringLiteral("ST"));
    st.open();
    QStringList rows;
    for (st.first(); !st.eof(); st.next()) {
        auto n = [&](const char *name) { return num(st.fieldByName(QString::fromLatin1(name)).asFloat()); };
        rows << QStringList{st.fieldByName(QStringLiteral("Invoice")).asString(), n("DR Cash Account"),
                            st.fieldByName(QStringLiteral("Payment Method")).asString(),
                            n("DR Amount Cash") + QLatin1Char('/') + n("DR Amount Cash Base") + QLatin1Char('/')
                                + n("DR Amount Cash Euro"),
                            n("DR Amount AR") + QLatin1Char('/') + n("DR Amount AR Base") + QLatin1Char('/')
                                + n("DR Amount AR Euro")}
                    .join(QLatin1Char(';'));
    }
    return rows;
}

// CT: Transaction;Source;mark;NL;CB account;currency;totals;reconciled;category;type;cleared.
inline QStringList ctRows(engine::Database &db)
{
    // This table is read under the accounting company's prefix, so the database must have been
    // built as linked.
    engine::Table ct(db, AccountingCompany::core + QStringLiteral("CT"));
    ct.open();
    QStringList rows;
    for (ct.first(); !ct.eof(); ct.next()) {
        auto f = [&](const char *name) { return ct.fieldByName(QString::fromLatin1(name)).asString(); };
        // Totals keep two decimals here, unlike the whole numbers in the RT and ST rows, so
        // expected texts must be written accordingly.
        auto money = [&](const char *name) {
            return QString::number(ct.fieldByName(QString::fromLatin1(name)).asFloat(), 'f', 2);
        };
        // The null test comes before the value is read, which keeps a mark that was never set
        // apart from one set to false.
        const engine::Field &cleared = ct.fieldByName(QStringLiteral("Cleared"));
        rows << QStringList{num(ct.fieldByName(QStringLiteral("Transaction")).asFloat()), f("Source Transaction"),
                            f("DebitOrCredit"), num(ct.fieldByName(QStringLiteral("NLAccount")).asFloat()),
                            f("CBAccount"), f("Currency"),
                            money("Total Amount") + QLatin1Char('/') + money("Total Amount Base") + QLatin1Char('/')
                                + money("Total Amount Euro"),
                            ct.fieldByName(QStringLiteral("Reconciled")).asBoolean() ? QStringLiteral("R") : QStringLiteral("-"),
                            f("Category"), QString::number(ct.fieldByName(QStringLiteral("Transaction Type")).asInteger()),
                            cleared.isNull() ? QStringLiteral("null") : cleared.asBoolean() ? QStringLiteral("cleared")
                                                                                            : QStringLiteral("uncleared")}
                    .join(QLatin1Char(';'));
    }
    return rows;
}

// Returns the counter of each row in table order, so that tables with several counter rows can be
// checked row by row. An empty table gives an empty list.
inline QList<double> counters(engine::Database &db, const QString &table)
{
    engine::Table t(db, table);
    t.open();
    QList<double> values;
    for (t.first(); !t.eof(); t.next())
        values << t.fieldByName(QStringLiteral("High Tran Number")).asFloat();
    return values;
}

// Everything a payment may change, as one text.
inline QString snapshot(engine::Database &db, bool linked)
{
    // Taken before and after an operation, two equal texts show that these tables read the same.
    // The parts are joined in a fixed order, ledger records, invoice headers, then counters, so a
    // difference points to its table.
    const QString core = coreOf(linked);
    QStringList all = rtRows(db, core) + stRows(db, core);
    for (double v : counters(db, core + QStringLiteral("RF")))
        all << num(v);
    // The build creates the accounting company's tables only when linked, so the cash records and
    // their counters are read only then.
    if (linked) {
        all += ctRows(db);
        for (double v : counters(db, core + QStringLiteral("CF")))
            all << num(v);
    }
    return all.join(QLatin1Char('\n'));
}

}
