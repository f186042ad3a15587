/*
 * Stores the tenders of a payment as rows of a per-user working table and turns those rows back
 * into Tender::TenderRow values. A caller names the table with ownTableName(), runs prepare() to
 * get it empty and open, and then uses append(), current() and readAll() on the open table. The
 * field names tie definition(), append() and current() together, so a renamed or added field has
 * to be changed in all three.
 */
#include "sales/TempPay.h"

#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"

namespace TempPay {

using engine::FieldType;

namespace {

engine::FieldDef field(const char *name, FieldType type, int size = 0)
{
    engine::FieldDef def;
    def.name = QString::fromLatin1(name);
    def.type = type;
    def.size = size;
    return def;
}

QString text(const engine::Table &t, const char *name)
{
    return t.fieldByName(QString::fromLatin1(name)).asString();
}

}

// Only plain ASCII letters and digits pass unchanged, so accented letters are coded too. The
// underscore is also coded, as "_5f". A user "J-1" gets "TempPay_J_2d1".
QString tableNameFor(const QString &user)
{
    if (user.isEmpty())
        return TableName;
    QString name = TableName + u'_';
    for (const QChar c : user) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            name += c;
        else
            name += u'_' + QString::number(c.unicode(), 16);
    }
    return name;
}

QString ownTableName()
{
    return tableNameFor(TolvaVars::LogonUserID);
}

// Amount and Base Amount differ in type on purpose: the first holds an exact sum of money, the
// second the unrounded result of dividing by a rate.
engine::TableDef definition()
{
    engine::TableDef def;
    def.name = TableName;
    def.fields = {
        field("PDate", FieldType::Date),
        field("PType", FieldType::Smallint),
        field("Currency", FieldType::String, 3),
        field("Amount", FieldType::Currency),
        field("Base Amount", FieldType::Float),
        field("Account", FieldType::String, 14),
        field("Card Number", FieldType::String, 20),
        field("Card Type", FieldType::String, 10),
        field("Card Expiry", FieldType::String, 5),
        field("Authorisation", FieldType::String, 20),
    };
    return def;
}

// Discards whatever rows the table held, so it belongs at the start of a payment and not between
// tenders. Both paths end with the table open and empty.
void prepare(engine::Table &table)
{
    table.close();
    if (table.exists()) {
        table.open();
        // The type of this one field tells an old layout from the present one. A change to any
        // other field in definition() needs its own test here, or existing tables would keep their
        // old layout.
        const bool current = table.fieldByName(QStringLiteral("Base Amount")).dataType() == FieldType::Float;
        table.close();
        if (current) {
            table.emptyTable();
            table.open();
            return;
        }
        // The rows can go with the table, since they would have been emptied anyway.
        table.deleteTable();
    }
    table.definition() = definition();
    table.createTable();
    table.open();
}

void append(engine::Table &table, const Tender::TenderRow &row)
{
    table.append();
    table.fieldByName(QStringLiteral("PDate")).setValue(row.date);
    table.fieldByName(QStringLiteral("PType")).setValue(row.type);
    table.fieldByName(QStringLiteral("Currency")).setValue(row.currency);
    table.fieldByName(QStringLiteral("Amount")).setAsCurrency(row.amount);
    table.fieldByName(QStringLiteral("Base Amount")).setValue(row.baseAmount);
    table.fieldByName(QStringLiteral("Account")).setValue(row.account);
    table.fieldByName(QStringLiteral("Card Number")).setValue(row.cardNumber);
    table.fieldByName(QStringLiteral("Card Type")).setValue(row.cardType);
    table.fieldByName(QStringLiteral("Card Expiry")).setValue(row.cardExpiry);
    table.fieldByName(QStringLiteral("Authorisation")).setValue(row.authorisation);
    table.post();
}

// Reads without moving the cursor, so the table must be open and standing on a row.
Tender::TenderRow current(const engine::Table &table)
{
    Tender::TenderRow row;
    row.date = table.fieldByName(QStringLiteral("PDate")).asDate();
    row.type = table.fieldByName(QStringLiteral("PType")).asInteger();
    row.currency = text(table, "Currency");
    row.amount = table.fieldByName(QStringLiteral("Amount")).asCurrency();
    row.baseAmount = table.fieldByName(QStringLiteral("Base Amount")).asFloat();
    row.account = text(table, "Account");
    row.cardNumber = text(table, "Card Number");
    row.cardType = text(table, "Card Type");
    row.cardExpiry = text(table, "Card Expiry");
    row.authorisation = text(table, "Authorisation");
    return row;
}

// Moves the caller's cursor, so a caller that needs its place must find the row again afterwards.
// An empty table gives an empty vector.
std::vector<Tender::TenderRow> readAll(engine::Table &table)
{
    std::vector<Tender::TenderRow> rows;
    for (table.first(); !table.eof(); table.next())
        rows.push_back(current(table));
    return rows;
}

}
