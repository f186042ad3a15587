#pragma once
#include "engine/FieldDefs.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

namespace engine {
class Database;
}

// The 24 tables of a company database, declared once as data: their fields,
// indexes, table properties and seed rows, in the order company creation
// makes them.
//
// Per-company CRM tables are named stub + suffix (stub = the company's
// `FileStub`, "CRMData" + n for companies the program creates); ledger-format
// tables are named core + suffix (core = the accounts link's `Filecore`, or
// the stub when there is none, as at creation). The fixed-name tables carry
// no prefix.
namespace CompanySchema {

// What the creation dialog gives for the company's one `Company` row.
struct CompanyDetails {
    QString name;        // CoName
    QString address1;
    QString address2;
    QString address3;
    QString phone;
    QString fax;
    QString taxNumber;   // VatNum
    QString email;       // eMailFull; eMailStub is taken from it
};

// One row written into a newly created table: field names with their values
// in the order they are set. Fields not named stay null (AutoInc fields are
// assigned by the engine).
struct SeedRow {
    QString table;
    std::vector<std::pair<QString, QVariant>> values;
};

struct CompanyTable {
    engine::TableDef definition;
    std::vector<SeedRow> seedRows;   // appended and posted in this order
    int gaugeSteps = 1;              // how far the creation gauge moves once the table is done
};

// The gauge of company creation runs from 0 to this value.
inline constexpr int GaugeMaximum = 26;

// The ten ledger-format tables (core + VAT, EU, RA, RT, RF, SI, ST, SF, then
// DocNums and Dunning), in creation order.
std::vector<CompanyTable> ledgerTables(const QString &core);

// The fourteen CRM tables (Staff, stub + UD, MC, Company, stub + CO, EV,
// GroupAppt, grouplink, stub + VE, VR, RecordIDs, stub + TK, MU, IM), in
// creation order; `company` fills the Company row.
std::vector<CompanyTable> crmTables(const QString &stub, const CompanyDetails &company);

// All 24 tables in creation order: the ledger-format tables, then the CRM ones.
std::vector<CompanyTable> companyTables(const QString &stub, const QString &core, const CompanyDetails &company);

// The mail domain kept in Company.eMailStub: the text after the first "@" of
// the address, or the whole address when it holds none.
QString mailDomain(const QString &address);

// Creates the table with its seed rows as one unit: a failure part-way leaves
// no table behind, so a later run makes it again with all its rows (a table
// that exists is never seeded). Inside a transaction of the caller's, the
// caller's rollback does the same.
void createWithSeedRows(engine::Database &db, const CompanyTable &entry);

// Creates every company table that `db` does not hold yet, in creation order,
// and writes its seed rows. A table that already exists is left as it is and
// gets no seed rows. After each table `progress` receives the gauge position
// (1 .. GaugeMaximum). Engine errors propagate as EDBISAMEngineError; tables
// made before a failure stay.
void createCompanyTables(engine::Database &db, const QString &stub, const QString &core,
                         const CompanyDetails &company,
                         const std::function<void(int gauge)> &progress = {});

// Gives the ledger tables under `core` that `db` holds the secondary indexes
// of their current definitions that they lack (a company made by an older
// version of the program), all in one transaction. Tables that do not exist
// are left alone; a company that has every index is only read. Raises as the
// engine does (TableInUse while another user has such a table open), and then
// nothing has changed.
void addMissingIndexes(engine::Database &db, const QString &core);
// The same for any list of tables (the CRM tables of a company under its stub).
void addMissingIndexes(engine::Database &db, const std::vector<CompanyTable> &tables);
// The same for the CRM tables of the company with the file stub `stub` (and
// the fixed-name ones: the diary's appointments are read by start date).
void addMissingCrmIndexes(engine::Database &db, const QString &stub);

}
