#pragma once
#include <QLatin1String>
#include <QString>
#include <QStringList>

// How the tables of a company are named. Most tables carry a company prefix so
// that several companies can share one folder or server:
//  - CRM tables: the company's stub (`CurrentFileStub`, the `Company` table's
//    `FileStub`) + suffix;
//  - ledger-format tables: the accounts core (`AccountsFileCore`, the link's
//    `Filecore`, or the stub when there is no link) + suffix;
// with nothing between prefix and suffix. A few tables have fixed names.
// Windows that open tables of their own name them through these functions.
namespace CompanyTables {

// Suffixes of the CRM tables (after the stub).
namespace Suffix {
inline constexpr QLatin1String AccessFlags("UD");      // the users' 28 rights
inline constexpr QLatin1String MailUsers("MU");        // the users' mail settings
inline constexpr QLatin1String Campaigns("MC");
inline constexpr QLatin1String MessageNotes("IM");
inline constexpr QLatin1String Events("EV");           // activities
inline constexpr QLatin1String Contacts("CO");
inline constexpr QLatin1String Resources("VR");        // the users as planner resources
inline constexpr QLatin1String PlannerEvents("VE");
inline constexpr QLatin1String Tasks("TK");

// Suffixes of the ledger-format tables (after the core; VAT and EU also
// after the stub, for the company's own tax and currency tables).
inline constexpr QLatin1String TaxCodes("VAT");
inline constexpr QLatin1String Currencies("EU");
inline constexpr QLatin1String LedgerCustomers("RA");
inline constexpr QLatin1String LedgerTransactions("RT");
inline constexpr QLatin1String TransactionCounters("RF");
inline constexpr QLatin1String SalesCounters("SF");
inline constexpr QLatin1String InvoiceLines("SI");
inline constexpr QLatin1String InvoiceHeaders("ST");

// Only in a linked accounting company.
inline constexpr QLatin1String CashAccounts("CA");
inline constexpr QLatin1String CashTransactions("CT");
inline constexpr QLatin1String CashCounter("CF");
inline constexpr QLatin1String SalesOrders("SH");
}

// Tables with fixed names, one of each per company database.
namespace Fixed {
inline constexpr QLatin1String Company("Company");
inline constexpr QLatin1String Staff("Staff");
inline constexpr QLatin1String DocNums("DocNums");
inline constexpr QLatin1String Dunning("Dunning");
inline constexpr QLatin1String GroupAppt("GroupAppt");
inline constexpr QLatin1String GroupLink("GroupLink");
inline constexpr QLatin1String RecordIDs("RecordIDs");
inline constexpr QLatin1String BorvaneLink("BorvaneLink");   // only once an accounts link exists
inline constexpr QLatin1String MailBox("MailBox");           // in the start-up folder, for all companies
}

// prefix + suffix.
QString tableName(const QString &prefix, QLatin1String suffix);

// A CRM table of the open company: CurrentFileStub + suffix.
QString StubTable(QLatin1String suffix);
// A ledger-format table of the open company: AccountsFileCore + suffix.
QString CoreTable(QLatin1String suffix);

// Whether a database whose tables are `tableNames` is a company database:
// it holds a table `Company` (letter case ignored).
bool isCompanyDatabase(const QStringList &tableNames);

}
