#pragma once
#include <QString>

namespace engine {

// True while anyone (this process included) has the folder's database open.
// The database file is only locked and released, never opened as a
// database, so asking leaves it byte for byte as it was. False when the
// folder holds no database.
bool folderInUse(const QString &folder);

}
