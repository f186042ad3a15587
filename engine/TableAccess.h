#pragma once
#include <QString>

// What the user of a database may do with one of its tables, asked before a
// window offers the work rather than learnt from a failed write.
namespace engine {

class Database;

// Whether rows may be added to the table `tableName` of db (TableMissing
// when there is no such table). A folder database may be written when its
// file is: a file marked read-only (no write permission for anyone) counts as
// read-only for every user, the superuser too, as a read-only file attribute
// does. On a server database the user's role needs INSERT on the table. The
// memory database is always writable.
bool mayAppendRows(Database &db, const QString &tableName);

}
