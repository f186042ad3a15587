#pragma once
#include <QString>

// The data format of a database: how the engine lays out the values it
// stores. A database carries its format in the engine table
// `vantorell$format` (one row); a database whose catalog has tables but no
// such row was written before formats were marked and has format 1.
//
//   1  Currency columns hold binary doubles of currency units.
//   2  Currency columns hold exact 64-bit counts of ten-thousandths.
//   3  Text columns compare by character codes (PostgreSQL: COLLATE "C") and
//      case-blind indexes are on the engine's own folding of every letter.
//
// Opening a database brings an older format up to date in place, inside one
// transaction (all or nothing, other users of the database waiting); a
// database of a newer format than this program knows is refused.
namespace engine {

class Connection;

namespace catalog {

inline constexpr int CurrentFormat = 3;

QString formatTableName();

// Marks a new database, converts an older one, refuses a newer one
// (InvalidOperation, saying which format it holds). Runs after ensure().
void ensureFormat(Connection &c);

// The format the database holds now (1 when unmarked).
int storedFormat(Connection &c);

}
}
