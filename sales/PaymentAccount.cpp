/*
 * Builds a customer's open-item account from the ledger records. loadAccount first folds the main
 * records into one item per invoice and lists the payments, then totals the balances in one
 * currency, moves credits into a pool and spends that pool on the remaining items from the front
 * of the list. CurrencyRates serves the conversions and remembers the codes it has looked up. Item
 * amounts are in currency units, whereas the pool is in hundredths.
 */
#include "sales/PaymentAccount.h"
#include "sales/LedgerFlags.h"
#include "sales/LedgerMoney.h"
#include "sales/LedgerNumbers.h"
#include "sales/LedgerRates.h"

#include "core/CompanyTables.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <cmath>

namespace Payments {

namespace Suffix = CompanyTables::Suffix;

CurrencyRates::CurrencyRates(engine::Database &db, const QString &core)
    : m_table(std::make_unique<engine::Table>(db, core + Suffix::Currencies))
{
    m_table->setFieldNames({QStringLiteral("Code"), QStringLiteral("Symbol"), QStringLiteral("Conversion Rate")});
}

// Destroying the table through its unique_ptr requires the complete engine::Table type, which is
// included here.
CurrencyRates::~CurrencyRates() = default;

// The result refers into m_entries, which a later lookup may change, so rateOf and find copy out
// what they need.
const CurrencyRates::Entry &CurrencyRates::entry(const QString &code)
{
    auto it = m_entries.constFind(code);
    if (it != m_entries.constEnd())
        return *it;
    Entry e;
    // The table is opened at the first code that is not yet remembered, not on construction.
    if (!m_table->isActive())
        m_table->open();
    if (m_table->findKey({code})) {
        e.found = true;
        e.symbol = m_table->fieldByName(QStringLiteral("Symbol")).asString();
        const engine::Field &rate = m_table->fieldByName(QStringLiteral("Conversion Rate"));
        e.rate = rate.isNull() ? 1.0 : Ledger::conversionRateOrOne(rate.asFloat());
    }
    // Codes without a row are remembered as well, so the table is not searched for them again.
    return *m_entries.insert(code, e);
}

double CurrencyRates::rateOf(const QString &code)
{
    return entry(code).rate;
}

double CurrencyRates::convert(const QString &from, const QString &to, long double x)
{
    const long double f = rateOf(from);
    const long double t = rateOf(to);
    // Divides by the source rate to reach the reference currency, multiplies by the target rate
    // and rounds to two decimals. With rates 2 and 3, 10 becomes 15. Equal currencies take the
    // same path, so their amounts are rounded too.
    return Ledger::round(x / f * t * 100) / 100.0;
}

bool CurrencyRates::find(const QString &code, QString *symbol, double *rate)
{
    const Entry &e = entry(code);
    if (!e.found)
        return false;
    if (symbol)
        *symbol = e.symbol;
    if (rate)
        *rate = e.rate;
    return true;
}

namespace {

double hundredthsOf(double units)
{
    return Ledger::round(static_cast<long double>(units) * 100);
}

}

CustomerAccount loadAccount(engine::Database &db, const QString &core, const CustomerRow &customer,
                            CurrencyRates &rates)
{
    CustomerAccount account;
    account.customerCurrency = customer.currency;
    std::vector<OpenItem> &items = account.items;

    // The opening balance is stored in hundredths. One that rounds to 0 creates no item.
    const bool opening = Ledger::round(customer.beginningBalance) != 0;
    if (opening)
        items.push_back({OpeningBalanceDue, OpeningBalanceInvoice, 0, customer.beginningBalance / 100,
                         customer.currency});

    // The customer's records only, in Customer/Invoice order.
    engine::Table rt(db, core + Suffix::LedgerTransactions);
    rt.setFieldNames({QStringLiteral("Date"), QStringLiteral("Transaction"), QStringLiteral("Customer"),
                      QStringLiteral("Customer/Invoice"), QStringLiteral("Invoice"),
                      QStringLiteral("Transaction Type"), QStringLiteral("Due Date"), QStringLiteral("Reference"),
                      QStringLiteral("Amount1"), QStringLiteral("Currency")});
    rt.setIndexFieldNames(QStringLiteral("Customer;Customer/Invoice"));
    // The range fixes only the first index field, leaving the records ordered by Customer/Invoice.
    rt.setRange({customer.code}, {customer.code});
    rt.open();
    // Holds positions rather than pointers, because items can reallocate as it grows.
    QHash<QString, size_t> itemOf;   // invoice -> its item
    if (opening)
        itemOf.insert(OpeningBalanceInvoice, 0);
    for (rt.first(); !rt.eof(); rt.next()) {
        const double transaction = rt.fieldByName(QStringLiteral("Transaction")).asFloat();
        const QString type = rt.fieldByName(QStringLiteral("Transaction Type")).asString();
        if (!Ledger::isMainRecord(transaction) || type == Ledger::TypeExcluded)
            continue;
        const double m = rt.fieldByName(QStringLiteral("Amount1")).asFloat() / 100;
        const QString cur = rt.fieldByName(QStringLiteral("Currency")).asString();
        const QString invoice = rt.fieldByName(QStringLiteral("Invoice")).asString();
        const double add = type == Ledger::TypeInvoice ? m : 0;
        // A debit is a negative reduction: it raises the balance below through a - l but leaves
        // invAmount alone.
        const double less = type == Ledger::TypeDebit ? -m
                            : (type == Ledger::TypePayment || type == Ledger::TypeCredit) ? m
                                                                                            : 0;
        // Each invoice has one item: found by its number, not by a walk of the items.
        const auto found = itemOf.constFind(invoice);
        const bool matched = found != itemOf.constEnd();
        if (matched) {
            OpenItem &item = items[found.value()];
            double a = add;
            double l = less;
            // The item keeps the currency of the record that created it, and later records are
            // converted into that currency.
            if (cur != item.currency) {
                a = rates.convert(cur, item.currency, a);
                l = rates.convert(cur, item.currency, l);
            }
            item.invAmount += a;
            item.balance = item.balance + a - l;
        }
        if (!matched) {
            OpenItem item{int(Ledger::round(rt.fieldByName(QStringLiteral("Due Date")).asFloat())), invoice, 0, 0, cur};
            if (type == Ledger::TypeInvoice) {
                item.invAmount = m;
                item.balance = m;
            } else if (type == Ledger::TypeDebit) {
                item.balance = m;
            } else {
                item.balance = -m;
            }
            // The size before push_back is the index the new item is about to get.
            itemOf.insert(invoice, items.size());
            items.push_back(item);
        }
        // Payments are listed in their own currency and amount, whether or not they matched an
        // existing item.
        if (type == Ledger::TypePayment)
            account.paid.push_back({int(Ledger::round(rt.fieldByName(QStringLiteral("Date")).asFloat())), invoice, m,
                                    rt.fieldByName(QStringLiteral("Reference")).asString(), cur,
                                    qint64(Ledger::round(transaction))});
    }
    rt.close();

    // The balance, in the customer's currency when there is an opening
    // balance, else in the currency of the last item; paid items and
    // credits leave the list, credits into the pool (hundredths of c).
    QString c = opening ? customer.currency : QString();
    bool chosen = opening;
    double pool = 0;
    std::vector<bool> settled(items.size(), false);
    // Walks backwards so that, without an opening balance, the last item sets the currency before
    // anything is converted. Testing i before decrementing keeps the unsigned index from wrapping.
    for (auto i = items.size(); i-- > 0;) {
        OpenItem &item = items[i];
        if (!chosen) {
            c = item.currency;
            chosen = true;
        }
        // Credits and paid items are included here, so the total is already net and spending the
        // pool later does not change it.
        account.balance += rates.convert(item.currency, c, item.balance);
        const double h = hundredthsOf(item.balance);
        // Comparing rounded hundredths lets a tiny floating-point remainder count as paid. A
        // balance of -25.00 gives h = -2500 and adds 2500 to the pool; a zero balance adds
        // nothing.
        if (h <= 0) {
            pool += rates.convert(item.currency, c, std::fabs(h));
            settled[i] = true;
        }
    }
    // The settled items leave in one pass, the others keeping their order.
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (!settled[i])
            items[kept++] = std::move(items[i]);
    items.resize(kept);

    // Credits go to the oldest balances, each in its own currency; the items
    // they pay in full leave together.
    account.creditsApplied = pool > 0;
    size_t paidInFull = 0;
    // With a pool of 2500 and balances of 10.00 and 40.00 in one currency, the first item is paid
    // in full, leaving 1500, and the second drops to 25.00 and ends the loop.
    while (pool > 0 && paidInFull < items.size()) {
        OpenItem &item = items[paidInFull];
        // The pool is kept in c, so it is converted into the item's currency for the comparison,
        // and the amount used is converted back before it is subtracted.
        const double poolHere = item.currency == c ? pool : rates.convert(c, item.currency, pool);
        if (hundredthsOf(item.balance) > poolHere) {
            item.balance -= poolHere / 100;
            pool = 0;
        } else {
            const double used = item.currency == c ? hundredthsOf(item.balance)
                                                   : rates.convert(item.currency, c, hundredthsOf(item.balance));
            pool -= used;
            ++paidInFull;
        }
    }
    // Paid items form an unbroken run at the front, because the loop stops at the first one it
    // cannot cover.
    items.erase(items.begin(), items.begin() + std::ptrdiff_t(paidInFull));
    account.balanceCurrency = c;
    // Stays false when the customer has neither an opening balance nor any items, in which case
    // the currency is empty.
    account.hasBalanceCurrency = chosen;
    return account;
}

}
