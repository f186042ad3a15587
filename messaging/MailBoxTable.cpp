/*
 * Describes the table MailBox and creates it in a database that lacks it. mailBoxDefinition builds
 * the whole definition in memory, fields first and then indexes, without touching a database;
 * createMailBoxIfMissing hands that definition to a table object and has it created. The field and
 * index names set here are the ones that queries, filters and sort choices use as plain text, so
 * renaming one means changing those too.
 */
#include "messaging/MailBoxTable.h"

#include "engine/Database.h"
#include "engine/Table.h"

namespace mailbox {

using engine::FieldType;

engine::TableDef mailBoxDefinition()
{
    engine::TableDef def;
    def.name = TableName;
    def.description = QStringLiteral("Stored mail of every user");
    const auto field = [&](const char *name, FieldType type, int size = 0) {
        engine::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        def.fields.push_back(f);
    };
    // The large values last, so that reading the small ones of a row never
    // walks past a stored message.
    field("DocNum", FieldType::AutoInc);
    field("Folder", FieldType::String, FolderSize);
    field("Owner", FieldType::String, 100);
    field("Sent", FieldType::DateTime);
    field("Received", FieldType::DateTime);
    field("Size", FieldType::Integer);
    field("Account", FieldType::String, 100);
    field("Attachment", FieldType::Boolean);
    field("Read", FieldType::Boolean);
    // The spelling belongs to the stored column: countUserFolder selects it by exactly this name.
    field("Retrrieved", FieldType::Boolean);
    field("PopIndex", FieldType::Integer);
    field("FMI", FieldType::String, SortKeySize);
    field("TOI", FieldType::String, SortKeySize);
    field("SUI", FieldType::String, SortKeySize);
    field("ATI", FieldType::Boolean);
    field("PRI", FieldType::Smallint);
    field("Delete", FieldType::Boolean);
    field("Body", FieldType::Memo);
    field("Message", FieldType::Blob);

    engine::IndexDef primary;
    primary.fields = QStringLiteral("DocNum");
    primary.primary = true;
    primary.unique = true;
    def.indexes.push_back(primary);
    const struct { const char *pair; const char *field; bool text; } sorts[] = {
        {"FO", "FMI", true}, {"TO", "TOI", true}, {"SU", "SUI", true}, {"PR", "PRI", false},
        {"AT", "ATI", false}, {"RE", "Received", false}, {"SE", "Sent", false},
    };
    // Seven pairs in two directions make the fourteen sort indexes: {"FO", "FMI"} gives FOU
    // ascending and FOD descending. sortIndexOf puts its names together the same way, so both
    // lists change together.
    for (const auto &s : sorts) {
        for (const bool down : {false, true}) {
            engine::IndexDef index;
            index.name = QString::fromLatin1(s.pair) + (down ? QLatin1Char('D') : QLatin1Char('U'));
            index.fields = QString::fromLatin1(s.field);
            index.descending = down;
            index.caseInsensitive = s.text;   // sorted as a reader expects, "b" after "A"
            def.indexes.push_back(index);
        }
    }
    // A user's rows of a folder, in row order: the views and their counts
    // are served by it whatever the size of the mailbox.
    engine::IndexDef folderOwner;
    folderOwner.name = QStringLiteral("FolderOwner");
    folderOwner.fields = QStringLiteral("Folder;Owner;DocNum");
    folderOwner.caseInsensitive = true;
    def.indexes.push_back(folderOwner);
    return def;
}

bool createMailBoxIfMissing(engine::Database &db)
{
    // A table that exists is left as it is, whatever its fields; false means only that nothing was
    // made, not that something failed.
    if (db.tableExists(TableName))
        return false;
    engine::Table table(db, TableName);
    table.definition() = mailBoxDefinition();
    table.createTable();
    return true;
}

}
