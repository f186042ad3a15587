#pragma once
#include "sales/PaymentAccount.h"

#include <QString>
#include <memory>

namespace engine {
class Database;
class Table;
}

namespace Payments {

// The ledger tables payments write (RT by date and transaction, ST by
// invoice, the RF counters, and with an accounts link CA, CT and CF), each
// opened as it is first wanted and then kept open, so that a window saving
// one payment after another opens them once rather than for every payment.
// Every write reads what it changes afresh (a key search, or the row locked
// by an edit); only the currency rates are kept, and forgetRates() lets the
// next payment read them again. A failed write calls closeAll(): a table
// left part-way through an edit is never used again.
class PaymentTables
{
public:
    PaymentTables(engine::Database &db, const QString &core);
    ~PaymentTables();
    PaymentTables(const PaymentTables &) = delete;
    PaymentTables &operator=(const PaymentTables &) = delete;

    engine::Database &database() const { return m_db; }
    const QString &core() const { return m_core; }

    engine::Table &rt();           // index "Date;Transaction"
    engine::Table &st();           // index "Invoice"
    engine::Table &rf();
    engine::Table &ca();
    engine::Table &ct();
    engine::Table &ctBySource();   // CT by "Source Transaction"
    engine::Table &cf();
    CurrencyRates &rates() { return *m_rates; }

    // The rates are read again as they are next asked for.
    void forgetRates();
    // Closes every table (they open again when next wanted).
    void closeAll();

private:
    engine::Table &table(std::unique_ptr<engine::Table> &slot, const QString &suffix, const QString &index);

    engine::Database &m_db;
    QString m_core;
    std::unique_ptr<CurrencyRates> m_rates;
    std::unique_ptr<engine::Table> m_rt, m_st, m_rf, m_ca, m_ct, m_ctSource, m_cf;
};

}
