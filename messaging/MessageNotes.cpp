/*
 * Stores short texts as table rows, one row for each receiving user. send() turns the recipient
 * into a list of user numbers, either by walking the resources table from first to last or by
 * asking findUser() for one name. An empty list ends the call before the notes table is opened.
 * Otherwise each number gets its own row, and the transaction is committed after the last row is
 * posted.
 */
#include "messaging/MessageNotes.h"

#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QDateTime>
#include <QList>

namespace MessageNotes {

int findUser(engine::Database &db, const QString &resourcesTable, const QString &name)
{
    engine::Table users(db, resourcesTable);
    users.open();
    engine::LocateOptions blind;
    blind.caseInsensitive = true;
    if (!users.locate(QStringLiteral("Description"), name, blind))
        return -1;
    return users.fieldByName(QStringLiteral("ResourceID")).asInteger();
}

int send(engine::Database &db, const QString &resourcesTable, const QString &notesTable, int fromID,
         const QString &recipient, const QString &text)
{
    engine::TransactionGuard transaction(db);
    QList<int> to;
    if (recipient == allUsers()) {
        engine::Table users(db, resourcesTable);
        users.open();
        for (users.first(); !users.eof(); users.next())
            to.append(users.fieldByName(QStringLiteral("ResourceID")).asInteger());
    } else {
        const int id = findUser(db, resourcesTable, recipient);
        // findUser() answers -1 for an unknown name, which leaves the list empty and makes send()
        // return 0.
        if (id >= 0)
            to.append(id);
    }
    if (to.isEmpty())
        return 0;
    engine::Table notes(db, notesTable);
    notes.open();
    for (int id : std::as_const(to)) {
        notes.append();
        notes.fieldByName(QStringLiteral("FromID")).setValue(fromID);
        notes.fieldByName(QStringLiteral("ToID")).setValue(id);
        notes.fieldByName(QStringLiteral("TimeSent")).setValue(QDateTime::currentDateTime());
        notes.fieldByName(QStringLiteral("Message")).setValue(text);
        notes.post();
    }
    notes.close();
    transaction.commit();
    return int(to.size());
}

}
