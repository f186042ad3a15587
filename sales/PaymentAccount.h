#pragma once
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace engine {
class Database;
class Table;
}

// A customer's account as the payments window shows it, without a window:
// the open items (the opening balance and one line per invoice with its
// balance still due, credits applied to the oldest balances), the payments
// recorded, and the customer's balance. Built from the customer's ledger
// records only (read through the "Customer;Customer/Invoice" index), never
// from a walk of the whole ledger.
namespace Payments {

// Rates of the ledger's currency table (core + EU, `Conversion Rate`: units
// per reference unit), read as they are asked for and kept for the life of
// the object. A code the table does not hold counts as rate 1, as it does
// everywhere in the ledger.
class CurrencyRates
{
public:
    CurrencyRates(engine::Database &db, const QString &core);
    ~CurrencyRates();
    CurrencyRates(const CurrencyRates &) = delete;
    CurrencyRates &operator=(const CurrencyRates &) = delete;

    double rateOf(const QString &code);
    // x in `from` expressed in `to`, rounded to hundredths: Round(x / f x t x 100) / 100.
    double convert(const QString &from, const QString &to, long double x);
    // The row of `code`, when the table has one: its symbol and rate.
    bool find(const QString &code, QString *symbol, double *rate);
    // Forgets the rates read so far: the next ask reads the table again.
    void forget() { m_entries.clear(); }

private:
    struct Entry {
        bool found = false;
        QString symbol;
        double rate = 1;
    };
    const Entry &entry(const QString &code);

    std::unique_ptr<engine::Table> m_table;
    QHash<QString, Entry> m_entries;
};

// The due date that marks the opening-balance item.
inline constexpr int OpeningBalanceDue = 100000;
inline const QString OpeningBalanceInvoice = QStringLiteral("Balance");

struct OpenItem {
    int dueDate = 0;        // ledger day number; OpeningBalanceDue for the opening balance
    QString invoice;
    double invAmount = 0;   // currency units
    double balance = 0;     // currency units, still due
    QString currency;

    bool isOpeningBalance() const { return dueDate == OpeningBalanceDue; }
};

struct PaidItem {
    int payDate = 0;        // ledger day number
    QString invoice;
    double amount = 0;      // currency units
    QString method;         // the record's Reference
    QString currency;
    qint64 transaction = 0;
};

struct CustomerRow {
    QString code;
    QString currency;
    double beginningBalance = 0;   // hundredths of the customer's currency
};

struct CustomerAccount {
    QString customerCurrency;
    std::vector<OpenItem> items;   // what is still due, oldest first
    std::vector<PaidItem> paid;    // in the order found
    double balance = 0;            // the customer's balance in balanceCurrency
    QString balanceCurrency;
    bool hasBalanceCurrency = false;   // false when there is neither opening balance nor item
    bool creditsApplied = false;   // credits were taken off the oldest balances
};

// Main records (Transaction mod 100 = 1) of the customer, leaving out type
// "Q": invoices and debits add to an invoice's balance, payments and credits
// take from it; an amount in another currency than the item's is converted
// into the item's. Items paid in full and credits are taken out, and the
// credits (converted into each item's currency) are applied to the
// remaining items from the first.
CustomerAccount loadAccount(engine::Database &db, const QString &core, const CustomerRow &customer,
                            CurrencyRates &rates);

}
