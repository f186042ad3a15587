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
// appended. It lies in the current folder on the default local session; the
// amounts are exact (Currency fields).
namespace TempPay {

inline const QString TableName = QStringLiteral("TempPay");

// PDate, PType, Currency, Amount, Base Amount, Account, Card Number,
// Card Type, Card Expiry, Authorisation; no index beyond the row order.
engine::TableDef definition();

// Empties the table when it exists, else creates it; then opens it.
void prepare(engine::Table &table);

void append(engine::Table &table, const Tender::TenderRow &row);
// The row the table stands on.
Tender::TenderRow current(const engine::Table &table);
// Every row in append order (the cursor ends past the last row).
std::vector<Tender::TenderRow> readAll(engine::Table &table);

}
