#pragma once
#include <QString>
#include <functional>

namespace engine {
class Database;
class Dataset;
class Table;
}
namespace mime {
class MailMessage;
}

// The views of MailBox the mail windows work with: a user's rows of one
// folder, the values derived from each row's headers, and the counts of a
// folder. Folder names and addresses reach the database as bound values
// (filter literals are bound by the engine, quotes doubled), so a quote in a
// name or an address changes nothing.
namespace mailbox {

// A text as a filter literal: in single quotes, each quote doubled.
QString filterLiteral(const QString &text);
// The filter of a user's rows of a folder: the folder's name and the owner
// without regard to case (so that the index FolderOwner serves it).
QString userFolderFilter(const QString &folder, const QString &owner);
// Filters an open or closed view to the folder and the owner (switched on).
void showUserFolder(engine::Dataset &view, const QString &folder, const QString &owner);

// The derived values (calculated fields) of a browsing view: To, From,
// Subject, CC, Organisation (100 characters each) from the header section
// of the row's Message, and Priority (30) from PRI. Declared before the view
// opens; heldMessage, when it gives a message, stands for the row's own
// (a row being completed by a fetch).
void addDerivedFields(engine::Dataset &view, std::function<const mime::MailMessage *()> heldMessage = {});

// PRI as text: 0 "Highest" .. 4 "Lowest"; empty for any other value.
QString priorityText(int pri);
// The size text of the mail window's status bar.
QString sizeText(qint64 size);
// The sort index of a grid column ("From", "To", "Subject", "PRI", "ATI",
// "Received", "Sent"); empty for a column without one ("Account").
QString sortIndexOf(const QString &column, bool descending);
// A sort key as stored: cut to 50 characters.
QString sortKey(const QString &text);

// What every writer that stores a message into a row sets from it: Owner,
// Read false, the sort keys FMI (the sender's text), TOI, SUI, ATI and PRI.
void setStoredMessageFields(engine::Dataset &row, const mime::MailMessage &message, const QString &owner);

// A user's rows of a folder: all of them, the header-only ones and the
// unread ones among the whole ones.
struct FolderCounts {
    int total = 0;
    int unretrieved = 0;
    int unread = 0;
};
FolderCounts countUserFolder(engine::Database &startupDb, const QString &folder, const QString &owner);

// The number of a user's rows of a folder, counted in the index.
qint64 countUserRows(engine::Database &startupDb, const QString &folder, const QString &owner);

// Moves every row filed under one folder name (without regard to case) to another (a renamed folder
// takes its messages with it); the number of rows moved.
qint64 refileFolder(engine::Database &startupDb, const QString &from, const QString &to);

}
