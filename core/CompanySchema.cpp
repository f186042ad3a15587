/*
 * Creates a company's tables with their first rows, and adds indexes that existing tables lack.
 * Both jobs work from the definitions that ledgerTables and crmTables return. Each table is
 * created in a transaction of its own, so a failure partway leaves the earlier tables in place and
 * a repeated run passes over them. Missing indexes are added in one transaction for all tables.
 */
#include "core/CompanySchema.h"

#include "engine/Database.h"
#include "engine/Table.h"

#include <algorithm>

namespace CompanySchema {

std::vector<CompanyTable> companyTables(const QString &stub, const QString &core, const CompanyDetails &company)
{
    // The ledger tables come first, and this order is also the order of creation.
    std::vector<CompanyTable> tables = ledgerTables(core);
    std::vector<CompanyTable> crm = crmTables(stub, company);
    tables.insert(tables.end(), std::make_move_iterator(crm.begin()), std::make_move_iterator(crm.end()));
    return tables;
}

QString mailDomain(const QString &address)
{
    const qsizetype at = address.indexOf(u'@');
    // Without an @ the whole text counts as the domain: "x@firm" and "firm" both give "firm".
    return at < 0 ? address : address.mid(at + 1);
}

void createWithSeedRows(engine::Database &db, const CompanyTable &entry)
{
    engine::Table table(db, entry.definition.name);
    // An existing table keeps its rows and gets no seed rows. Creation and seeding share one
    // transaction so that a table is not left behind half seeded.
    if (table.exists())
        return;
    engine::TransactionGuard transaction(db, true);
    table.definition() = entry.definition;
    table.createTable();
    if (!entry.seedRows.empty()) {
        table.open();
        for (const SeedRow &row : entry.seedRows) {
            table.append();
            for (const auto &[field, value] : row.values)
                table.fieldByName(field).setValue(value);
            table.post();
        }
        table.close();
    }
    transaction.commit();
}

void addMissingIndexes(engine::Database &db, const std::vector<CompanyTable> &tables)
{
    // An index is there when the table has one of its name or one on the
    // same fields.
    const auto has = [](const engine::TableInfo &info, const engine::IndexDef &wanted) {
        return info.index(wanted.name) != nullptr
               || std::any_of(info.indexes.begin(), info.indexes.end(), [&](const engine::IndexDef &x) {
                      // The field lists are compared as whole strings, so the same fields in
                      // another order count as a different index.
                      return x.fields.compare(wanted.fields, Qt::CaseInsensitive) == 0;
                  });
    };
    std::vector<std::pair<QString, engine::IndexDef>> missing;
    for (const CompanyTable &entry : tables) {
        // A table that does not exist is passed over; createWithSeedRows gives it its indexes from
        // the definition.
        const std::optional<engine::StoredTable> stored = db.findTable(entry.definition.name);
        if (!stored)
            continue;
        for (const engine::IndexDef &index : entry.definition.indexes)
            if (!index.primary && !has(stored->info, index))
                missing.emplace_back(entry.definition.name, index);
    }
    // Collecting first means that no transaction is started when nothing is missing.
    if (missing.empty())
        return;
    engine::TransactionGuard transaction(db, true);
    for (const auto &[table, index] : missing)
        engine::Table(db, table).addIndex(index);
    transaction.commit();
}

void addMissingIndexes(engine::Database &db, const QString &core)
{
    addMissingIndexes(db, ledgerTables(core));
}

void addMissingCrmIndexes(engine::Database &db, const QString &stub)
{
    // Only table names and indexes are read from these definitions, so empty company details are
    // enough.
    addMissingIndexes(db, crmTables(stub, {}));
}

void createCompanyTables(engine::Database &db, const QString &stub, const QString &core,
                         const CompanyDetails &company, const std::function<void(int gauge)> &progress)
{
    int gauge = 0;
    for (const CompanyTable &entry : companyTables(stub, core, company)) {
        createWithSeedRows(db, entry);
        // The gauge also advances for a table that already existed. Steps of 1 and then 3 report 1
        // and 4.
        gauge += entry.gaugeSteps;
        if (progress)
            progress(gauge);
    }
}

}
