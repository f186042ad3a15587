#pragma once
#include "core/CompanySchema.h"

#include <QString>
#include <vector>

namespace engine {
class Database;
}

// A Borvane accounting company as this program sees it: a database marked by
// a `PrintCon` table, whose ledger-format tables (core + RA, RT, RF, SF, SI,
// ST, EU, VAT, and DocNums, Dunning) have the formats of a CRM company's own
// copies, plus the tables only an accounting company has: core + CA (cash and
// bank accounts), CT (cash-book transactions), CF (cash-book counter) and SH
// (sales orders). Only the fields this program reads and writes are defined.
namespace AccountsCompany {

// The marker table and its prefix field.
inline const QString PrintConTable = QStringLiteral("PrintCon");

// core + CA, CT, CF, SH, then PrintCon (its row names `core`), in that order.
std::vector<CompanySchema::CompanyTable> accountingTables(const QString &core);

// Makes `db` an accounting company with the prefix `core`: every ledger-format
// table and every table of accountingTables(core) that it does not hold yet,
// each with its seed rows (a cash-book counter row at 0, the PrintCon row).
// Engine errors propagate; a table made before a failure stays.
void createAccountingCompany(engine::Database &db, const QString &core);

// True when `db` holds a table "PrintCon" (names compared without regard to case).
bool isAccountingCompany(engine::Database &db);

// `FileStub` of the first PrintCon row: the company's table prefix. Empty when
// the table has no row; raises the engine error when there is no table.
QString accountingFileStub(engine::Database &db);

// One cash or bank account (core + CA), as the tender and payment windows use it.
struct CashBankAccount {
    QString accountNo;    // Account No.
    QString group;        // Account Group: "C" cash, "B" bank
    QString currency;     // Currency
    double nlAccount = 0; // N/L Account: the ledger account the cash book posts to

    bool isCash() const { return group == QLatin1String("C"); }
    friend bool operator==(const CashBankAccount &, const CashBankAccount &) = default;
};

// Every account of core + CA in table order.
std::vector<CashBankAccount> cashBankAccounts(engine::Database &db, const QString &core);

// The account that a tender in `currency` goes to unless the user picks
// another: the first of `accounts` in the group ("C" or "B") whose currency is
// `currency` and which is not the petty-cash account; empty when none.
QString defaultAccount(const std::vector<CashBankAccount> &accounts, const QString &group, const QString &currency);

// The account number the petty cash is kept under; never proposed for a tender.
inline const QString PettyCash = QStringLiteral("Petty Cash");

}
