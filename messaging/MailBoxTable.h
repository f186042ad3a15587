#pragma once
#include "engine/FieldDefs.h"

namespace engine {
class Database;
}

// The table MailBox that holds every stored message of every user of an
// installation. It lies in the start-up directory and comes with the
// installation: the set-up and run commands (tools/mailbox) make it when it
// is missing, the program itself never does.
namespace mailbox {

inline const QString TableName = QStringLiteral("MailBox");
inline constexpr int FolderSize = 30;     // a longer folder name cannot be stored
inline constexpr int SortKeySize = 50;    // FMI, TOI, SUI

// Its fields and its fourteen sort indexes (FOU/FOD on FMI, TOU/TOD on TOI,
// SUU/SUD on SUI, PRU/PRD on PRI, ATU/ATD on ATI, REU/RED on Received,
// SEU/SED on Sent); the primary index is DocNum. One more index,
// FolderOwner, serves the views of a user's folder (Folder, Owner, DocNum,
// without regard to case).
engine::TableDef mailBoxDefinition();

// Makes the table in db when it is missing; true when it was made.
bool createMailBoxIfMissing(engine::Database &db);

}
