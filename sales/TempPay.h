#pragma once
#include "sales/TenderRules.h"

#include "engine/FieldDefs.h"

#include <vector>

namespace engine {
class Database;
class Table;
}

// The tender working table "TempPay": the tenders of the payment being
// entered, one row per confirmed tender, read in the order they were
// appended. It lies in the current folder on the default local session, one
// table per user, so that users running the program from one shared folder
// never post each other's tenders. Amount is exact (a Currency field), Base
// Amount a Float (unrounded).
namespace TempPay {

inline const QString TableName = QStringLiteral("TempPay");

// The tender table of a user: TableName followed by "_" and the log-on ID
// (letters and digits as they are, any other character as "_" and its
// hexadecimal code); TableName alone for no user.
QString tableNameFor(const QString &user);
// The logged-on user's (TolvaVars::LogonUserID).
QString ownTableName();

// PDate, PType, Currency, Amount, Base Amount, Account, Card Number,
// Card Type, Card Expiry, Authorisation; no index beyond the row order.
engine::TableDef definition();

// Empties the table when it exists, else creates it; then opens it. A table
// of another layout (an older version's) is made again.
void prepare(engine::Table &table);

void append(engine::Table &table, const Tender::TenderRow &row);
// The row the table stands on.
Tender::TenderRow current(const engine::Table &table);
// Every row in append order (the cursor ends past the last row).
std::vector<Tender::TenderRow> readAll(engine::Table &table);

}
