// Pointing the data module's datasets and SQL lines at a company.
#include "core/CRMData.h"

#include "core/CRMDataSql.h"
#include "core/CompanySchema.h"
#include "core/Logging.h"
#include "core/CompanyTables.h"
#include "engine/Database.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "engine/Table.h"

namespace {

void rename(engine::Table &table, const QString &name)
{
    table.close();
    table.setTableName(name);
}

// Replaces one line by number: the line is deleted and the new text inserted
// in its place, so the query keeps its number of lines. Changing the SQL
// closes the query.
void replaceLine(engine::Query &query, int line, const QString &text)
{
    query.close();
    if (line < query.lineCount())
        query.deleteLine(line);
    while (query.lineCount() < line)   // a window left fewer lines than the layout has
        query.addLine(QString());
    query.insertLine(line, text);
}

}

void TCRMDataModule::RepointCompany(const QString &stub, const QString &core, bool creating)
{
    using namespace CompanyTables;
    using CRMDataSql::fromLine;
    using CRMDataSql::selectAllLine;

    // 1-3: the ledger side.
    rename(*CustRecs, tableName(core, Suffix::LedgerCustomers));
    rename(*CustTrans, tableName(core, Suffix::LedgerTransactions));
    replaceLine(*SalesHistoryQry, CRMDataSql::SalesHistoryFromLine,
                fromLine(tableName(core, Suffix::LedgerTransactions)));
    replaceLine(*SalesStatsQry, CRMDataSql::SalesStatsFromLine,
                fromLine(tableName(core, Suffix::LedgerTransactions)));

    // 4: the rights, when creating; Open Company leaves them to log-on.
    if (creating)
        SetAccessFlagsTable(stub);

    // 5-8: users' mail, campaigns, message notes and activities.
    rename(*MailUsers, tableName(stub, Suffix::MailUsers));
    rename(*CampaignData, tableName(stub, Suffix::Campaigns));
    rename(*IMessage, tableName(stub, Suffix::MessageNotes));
    rename(*Events, tableName(stub, Suffix::Events));
    replaceLine(*EventsQuery, CRMDataSql::SelectAllLine, selectAllLine(tableName(stub, Suffix::Events)));
    replaceLine(*EventsContactsQry, CRMDataSql::SelectAllLine, selectAllLine(tableName(stub, Suffix::Contacts)));
    replaceLine(*ContactStatsQry, CRMDataSql::ContactStatsFromLine, fromLine(tableName(stub, Suffix::Events)));

    // 9-10: the planner's tables and the contact list.
    rename(*VpResources, tableName(stub, Suffix::Resources));
    rename(*VpEvents, tableName(stub, Suffix::PlannerEvents));
    rename(*VpContacts, tableName(stub, Suffix::Contacts));
    rename(*VpTasks, tableName(stub, Suffix::Tasks));
    replaceLine(*VpContactsQuery, CRMDataSql::SelectAllLine, selectAllLine(tableName(stub, Suffix::Contacts)));

    // A company made by an older version gets the ledger and CRM indexes it lacks,
    // now that this module's datasets are closed. Failing that (another user
    // has such a table open), the company opens as it is and a later opening
    // tries again.
    const bool accountsPlaced = !QZ2DB->directory().isEmpty() || !QZ2DB->remoteDatabase().isEmpty();
    if (!creating && accountsPlaced) {
        try {
            CompanySchema::addMissingIndexes(*QZ2DB, core);
        } catch (...) {
            engine::logCaughtFailure(lcCore(), "Adding the missing ledger indexes");
        }
    }
    const bool companyPlaced = !CRMDB->directory().isEmpty() || !CRMDB->remoteDatabase().isEmpty();
    if (!creating && companyPlaced) {
        try {
            CompanySchema::addMissingCrmIndexes(*CRMDB, stub);
        } catch (...) {
            engine::logCaughtFailure(lcCore(), "Adding the missing CRM indexes");
        }
    }
}

void TCRMDataModule::SetAccessFlagsTable(const QString &stub)
{
    rename(*AccessFlags, CompanyTables::tableName(stub, CompanyTables::Suffix::AccessFlags));
}
