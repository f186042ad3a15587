/*
 * Opens a company's ledger tables on demand for code that writes payments. Each accessor passes
 * its own slot, table suffix and index to one helper, which opens the table on the first call and
 * returns the same one afterwards. A reference obtained here lasts until closeAll() empties the
 * slots and replaces the rates object; after that it must be fetched again.
 */
#include "sales/PaymentTables.h"

#include "core/CompanyTables.h"
#include "engine/Table.h"

namespace Payments {

namespace Suffix = CompanyTables::Suffix;

PaymentTables::PaymentTables(engine::Database &db, const QString &core)
    : m_db(db), m_core(core), m_rates(std::make_unique<CurrencyRates>(db, core))
{
}

PaymentTables::~PaymentTables() = default;

engine::Table &PaymentTables::table(std::unique_ptr<engine::Table> &slot, const QString &suffix, const QString &index)
{
    if (!slot) {
        auto t = std::make_unique<engine::Table>(m_db, m_core + suffix);
        if (!index.isEmpty())
            t->setIndexFieldNames(index);
        t->open();
        // The slot is filled only after open() has succeeded: if that throws, the slot stays empty
        // and the next call tries again.
        slot = std::move(t);
    }
    return *slot;
}

engine::Table &PaymentTables::rt()
{
    return table(m_rt, Suffix::LedgerTransactions, QStringLiteral("Date;Transaction"));
}

engine::Table &PaymentTables::st()
{
    return table(m_st, Suffix::InvoiceHeaders, QStringLiteral("Invoice"));
}

engine::Table &PaymentTables::rf()
{
    return table(m_rf, Suffix::TransactionCounters, QString());
}

engine::Table &PaymentTables::ca()
{
    return table(m_ca, Suffix::CashAccounts, QString());
}

engine::Table &PaymentTables::ct()
{
    return table(m_ct, Suffix::CashTransactions, QString());
}

engine::Table &PaymentTables::ctBySource()
{
    return table(m_ctSource, Suffix::CashTransactions, QStringLiteral("Source Transaction"));
}

engine::Table &PaymentTables::cf()
{
    return table(m_cf, Suffix::CashCounter, QString());
}

void PaymentTables::forgetRates()
{
    m_rates->forget();
}

void PaymentTables::closeAll()
{
    for (auto *slot : {&m_rt, &m_st, &m_rf, &m_ca, &m_ct, &m_ctSource, &m_cf})
        slot->reset();
    m_rates = std::make_unique<CurrencyRates>(m_db, m_core);
}

}
