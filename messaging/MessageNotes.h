#pragma once
#include <QString>

namespace engine {
class Database;
}

// Message notes: short texts one user leaves for another user, or for every
// user, of the same company, as rows of the company's message-note table
// (MessageID, FromID, ToID, TimeSent, Message). The background alerts show
// a user the notes addressed to him or her and delete each once read.
namespace MessageNotes {

// The recipient that addresses every user (the sender included); exactly
// this text, in this case.
inline QString allUsers() { return QStringLiteral("All Users"); }
// The longest text a note holds.
constexpr int MaxLength = 255;

// The resource number of the first user, in the resources table's order,
// whose full name (Description) equals the name without regard to case; -1
// when no user has it.
int findUser(engine::Database &db, const QString &resourcesTable, const QString &name);

// Writes a note from the sender: to every user when the recipient is
// allUsers(), else to the user findUser() finds. All rows are written in one
// transaction, each with the time it was written. Returns the number of notes
// written: 0 when the recipient is no user (nothing is written then).
int send(engine::Database &db, const QString &resourcesTable, const QString &notesTable, int fromID,
         const QString &recipient, const QString &text);

}
