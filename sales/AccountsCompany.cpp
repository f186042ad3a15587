/*
 * Defines the tables an accounting company has beyond the ledger ones, creates them, and reads
 * back the company prefix and its cash and bank accounts. Table names are the prefix plus a
 * two-letter suffix, except PrintCon, whose fixed name lets a database be recognised before its
 * prefix is known. The usual path is isAccountingCompany, then accountingFileStub for the prefix,
 * then cashBankAccounts with it, and defaultAccount on the resulting list.
 */
#include "sales/AccountsCompany.h"

#include "core/CompanySchemaFields.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Table.h"

namespace AccountsCompany {

using namespace CompanySchema;
using namespace CompanySchema::build;
using enum engine::FieldType;

namespace {

// With the prefix "AB" the table is named "ABCA". The field names here must match those
// cashBankAccounts looks up.
CompanyTable cashBankAccountsTable(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("CA")), {}};
    add(t.definition, {{"Account No.", String, 14},
                       {"Description", String, 30},
                       {"Account Group", String, 1},
                       {"Currency", String, 3},
                       {"N/L Account", Float}});
    setPrimary(t.definition, primaryIndex("Account No."));
    return t;
}

// Amounts are in currency units, not hundredths.
CompanyTable cashBookTransactions(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("CT")), {}};
    add(t.definition, {{"Date", Float},
                       {"Transaction", Float},
                       {"Reference", String, 10},
                       {"Source Transaction", String, 12},
                       {"DebitOrCredit", String, 1},
                       {"Driver", String, 1},
                       {"Posted", Boolean},
                       {"Description", String, 40},
                       {"NLAccount", Float},
                       {"CBAccount", String, 14},
                       {"Currency", String, 3},
                       {"Total Amount", Float},
                       {"Total Amount Euro", Float},
                       {"Total Amount Base", Float},
                       {"Reconciled", Boolean},
                       {"Category", String, 1},
                       {"Transaction Type", Smallint},
                       {"Cleared", Boolean}});
    // Date and transaction number form the key together, so a row is identified by the pair and
    // not by the number alone.
    setPrimary(t.definition, primaryIndex("Date;Transaction"));
    t.definition.indexes.push_back(secondaryIndex("Source Transaction", "Source Transaction"));
    return t;
}

CompanyTable cashBookCounter(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("CF")), {}};
    add(t.definition, {{"Name", String, 3}, {"High Tran Number", Float}});
    // The seed row is built from the definition, so the fields have to be added first. The counter
    // starts at 0.
    t.seedRows = {seedRow(t.definition, {{"High Tran Number", 0.0}})};
    return t;
}

CompanyTable salesOrders(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("SH")), {}};
    add(t.definition, {{"ODate", Float},
                       {"Order No.", String, 10},
                       {"Customer", String, 6},
                       {"Currency", String, 3},
                       {"CstNetBase", Float},
                       {"CstNetEuro", Float}});
    t.definition.indexes.push_back(secondaryIndex("ODate", "ODate"));
    return t;
}

CompanyTable printCon(const QString &core)
{
    CompanyTable t{table(PrintConTable), {}};
    add(t.definition, {{"FileStub", String, 7}, {"Company Name", String, 30}});
    // This row is what accountingFileStub later reads to learn the prefix. FileStub is defined 7
    // characters wide, which bounds the prefix.
    t.seedRows = {seedRow(t.definition, {{"FileStub", core}})};
    return t;
}

}

std::vector<CompanyTable> accountingTables(const QString &core)
{
    std::vector<CompanyTable> tables;
    tables.push_back(cashBankAccountsTable(core));
    tables.push_back(cashBookTransactions(core));
    tables.push_back(cashBookCounter(core));
    tables.push_back(salesOrders(core));
    // PrintCon comes last because it marks the database: if creating an earlier table in a new
    // database fails, isAccountingCompany does not yet take it for a complete company.
    tables.push_back(printCon(core));
    return tables;
}

// The ledger tables are made first, then the accounting ones, whose last is the marker.
void createAccountingCompany(engine::Database &db, const QString &core)
{
    for (const CompanyTable &t : ledgerTables(core))
        createWithSeedRows(db, t);
    for (const CompanyTable &t : accountingTables(core))
        createWithSeedRows(db, t);
}

bool isAccountingCompany(engine::Database &db)
{
    const QStringList names = db.tableNames();
    return names.contains(PrintConTable, Qt::CaseInsensitive);
}

QString accountingFileStub(engine::Database &db)
{
    engine::Table table(db, PrintConTable);
    table.open();
    table.first();
    // The emptiness test comes before the field is read, as there is no row to read from
    // otherwise. The value is copied out before the table closes.
    const QString stub = table.isEmpty() ? QString() : table.fieldByName(QStringLiteral("FileStub")).asString();
    table.close();
    return stub;
}

std::vector<CashBankAccount> cashBankAccounts(engine::Database &db, const QString &core)
{
    std::vector<CashBankAccount> accounts;
    engine::Table table(db, core + QStringLiteral("CA"));
    table.open();
    for (table.first(); !table.eof(); table.next()) {
        // The values are given by position, so their order must stay that of CashBankAccount's
        // members: number, group, currency, ledger account.
        accounts.push_back({table.fieldByName(QStringLiteral("Account No.")).asString(),
                            table.fieldByName(QStringLiteral("Account Group")).asString(),
                            table.fieldByName(QStringLiteral("Currency")).asString(),
                            table.fieldByName(QStringLiteral("N/L Account")).asFloat()});
    }
    table.close();
    return accounts;
}

// Table order decides between several matches. With "Petty Cash" and then "Till", both in group
// "C" and "EUR", the answer is "Till". Group, currency and account number are compared exactly,
// letter case included.
QString defaultAccount(const std::vector<CashBankAccount> &accounts, const QString &group, const QString &currency)
{
    for (const CashBankAccount &a : accounts) {
        if (a.group == group && a.currency == currency && a.accountNo != PettyCash)
            return a.accountNo;
    }
    return {};
}

}
