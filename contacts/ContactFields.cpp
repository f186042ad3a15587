/*
 * Turns the fields of a contact row into what is shown or dialled, and fixes the meaning of the
 * stored category and phone type numbers. Those numbers are positions in the name lists, which the
 * default types and icon groups also rely on, so the lists have to change together with them. The
 * row functions read the dataset's current row without moving it; contactsByName hands out a
 * separate table for callers that need to move or edit.
 */
#include "contacts/ContactFields.h"

#include "core/CRMData.h"
#include "engine/Table.h"

namespace ContactFields {

namespace {

QString text(engine::Dataset &d, const QString &name)
{
    return d.fieldByName(name).asString().trimmed();
}

}

// The position is the value stored in the row: a new name belongs at the end, as inserting one
// would relabel existing contacts. The contacts window also builds its filter on these numbers.
QStringList categoryNames()
{
    return {QStringLiteral("Business"), QStringLiteral("Clients"), QStringLiteral("Family"),
            QStringLiteral("Other"), QStringLiteral("Personal")};
}

QStringList phoneTypeNames()
{
    return {QStringLiteral("Assistant"), QStringLiteral("Callback"), QStringLiteral("Car"),
            QStringLiteral("Company"),   QStringLiteral("Home"),     QStringLiteral("Home Fax"),
            QStringLiteral("ISDN"),      QStringLiteral("Mobile"),   QStringLiteral("Other"),
            QStringLiteral("Other Fax"), QStringLiteral("Pager"),    QStringLiteral("Primary"),
            QStringLiteral("Radio"),     QStringLiteral("Telex"),    QStringLiteral("TTY/TDD"),
            QStringLiteral("Work"),      QStringLiteral("Work Fax")};
}

QString phoneTypeName(int type)
{
    // value() gives an empty string for an index outside the list, such as -1 or 17; cardLines
    // relies on this to show the number alone.
    return phoneTypeNames().value(type);
}

int defaultPhoneType(int phone)
{
    // Indexes into phoneTypeNames: phone 3 takes types[2], which is 16, "Work Fax". A phone
    // outside 1 to 5 gets 0.
    static constexpr int types[] = {15, 4, 16, 7, 0};
    return phone >= 1 && phone <= 5 ? types[phone - 1] : 0;
}

int phoneTypeIcon(int type)
{
    // The groups cover 0 to 16 once each. Type 7, Mobile, gives 1 and type 16, Work Fax, gives 2;
    // a type added to the names gives -1 until it is placed here.
    switch (type) {
    case 1: case 3: case 6: case 11: case 14: case 15:
        return 0;
    case 2: case 7: case 10: case 12:
        return 1;
    case 5: case 9: case 13: case 16:
        return 2;
    case 4:
        return 3;
    case 0: case 8:
        return 4;
    default:
        return -1;
    }
}

QString dialable(const QString &number)
{
    QString out;
    for (const QChar c : number)
        if ((c >= u'0' && c <= u'9') || c == u'*' || c == u'#')
            out += c;
    return out;
}

QString displayName(engine::Dataset &contact)
{
    return contact.fieldByName(QStringLiteral("LastName")).asString() + QStringLiteral(", ")
           + contact.fieldByName(QStringLiteral("FirstName")).asString();
}

QStringList cardLines(engine::Dataset &contact)
{
    // The name line is there even when both names are empty, because the contacts window takes the
    // first line as the contact's name.
    QStringList lines{displayName(contact)};
    const auto add = [&lines](const QString &line) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    };
    add(text(contact, QStringLiteral("Company")));
    add(text(contact, QStringLiteral("Address")));
    // simplified closes the gaps that empty parts leave: city "Paris", no state and zip "75001"
    // join with two spaces between them and come out as "Paris 75001". With all three empty, add
    // drops the line.
    add(QStringList{text(contact, QStringLiteral("City")), text(contact, QStringLiteral("State")),
                    text(contact, QStringLiteral("Zip"))}
            .join(u' ')
            .simplified());
    add(text(contact, QStringLiteral("Country")));
    for (int n = 1; n <= 5; ++n) {
        const QString number = text(contact, QStringLiteral("Phone%1").arg(n));
        if (number.isEmpty())
            continue;
        const engine::Field &type = contact.fieldByName(QStringLiteral("PhoneType%1").arg(n));
        // A null type is kept apart from 0, which would label the number "Assistant".
        const QString name = type.isNull() ? QString() : phoneTypeName(type.asInteger());
        lines << (name.isEmpty() ? number : name + QStringLiteral(": ") + number);
    }
    add(text(contact, QStringLiteral("Email")));
    return lines;
}

std::unique_ptr<engine::Table> contactsByName()
{
    // The data module must hold its VpContacts by now. The new table is returned closed, and the
    // caller owns it and opens it.
    const engine::Table &like = *CRMDataModule->VpContacts;
    auto table = std::make_unique<engine::Table>();
    table->setSessionName(like.sessionName());
    if (!like.databaseName().isEmpty())
        table->setDatabaseName(like.databaseName());
    else
        table->setDatabase(like.database());
    table->setTableName(like.tableName());
    // By the fields rather than the index's name: a company whose contacts
    // lack the name index (another user had the table open when it was
    // added) still lists them, in plain order.
    table->setIndexFieldNames(NameFields);
    return table;
}

}
