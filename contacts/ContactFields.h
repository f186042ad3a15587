#pragma once
#include <QString>
#include <QStringList>
#include <memory>

namespace engine {
class Dataset;
class Table;
}

// What the contacts window, the contact dialog and the phone dialler share
// about a row of the company's contacts table (stub + "CO").
namespace ContactFields {

// Categories by value: 0 Business, 1 Clients, 2 Family, 3 Other, 4 Personal.
QStringList categoryNames();
// The phone types by value (0 .. 16): Assistant, Callback, Car, Company,
// Home, Home Fax, ISDN, Mobile, Other, Other Fax, Pager, Primary, Radio,
// Telex, TTY/TDD, Work, Work Fax. Another value gives "".
QStringList phoneTypeNames();
QString phoneTypeName(int type);
// The types a new contact's five phones start with: Work, Home, Work Fax,
// Mobile, Assistant.
int defaultPhoneType(int phone);   // phone 1 .. 5
// The dialler's picture for a phone type: 0 voice, 1 mobile and radio, 2 fax
// and telex, 3 home, 4 assistant and other; -1 for any other value.
int phoneTypeIcon(int type);

// The characters of a phone number that can be dialled ("0" to "9", "*",
// "#"), in their order.
QString dialable(const QString &number);

// "LastName, FirstName" of the dataset's current row.
QString displayName(engine::Dataset &contact);
// The contact's card: its name, then one line each for the company, the
// address lines, the phones that are set ("Work: 555 1234") and the e-mail,
// leaving out what is empty.
QStringList cardLines(engine::Dataset &contact);

// A table of its own on the open company's contacts (the data module's
// VpContacts names session, database and table), in name order.
std::unique_ptr<engine::Table> contactsByName();

// The fields of the name index the lists read through (case-blind).
inline const QString NameFields = QStringLiteral("LastName;FirstName");

}
