// The data module's calculated fields and field handlers.
#include "core/CRMData.h"

#include "engine/CloseAtEnd.h"
#include "engine/Dataset.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <cmath>

namespace {

const QString Unknown = QStringLiteral("Unknown");

// Names by index; a value outside the list, or none, gives an empty text.
QString nameOf(const engine::Field &f, std::initializer_list<const char *> names)
{
    if (f.isNull())
        return QString();
    const int i = f.asInteger();
    if (i < 0 || i >= int(names.size()))
        return QString();
    return QString::fromLatin1(names.begin()[i]);
}

// Ledger day numbers count from 1 January 1600: day 109571 is 30 December 1899.
QDate ledgerDate(double dayNumber)
{
    const qint64 day = qint64(std::nearbyint(dayNumber));
    return QDate(1899, 12, 30).addDays(day - 109571);
}

// Stored hundredths as currency units.
double units(const engine::Field &f)
{
    return f.asFloat() / 100;
}

}

void TCRMDataModule::CampaignDataCalcFields(engine::Dataset &DataSet)
{
    const QDate start = DataSet.fieldByName(QStringLiteral("Start Date")).asDate();
    const QDate end = DataSet.fieldByName(QStringLiteral("End Date")).asDate();
    // A campaign without both dates has no duration.
    DataSet.fieldByName(QStringLiteral("Duration"))
        .setValue(start.isValid() && end.isValid() ? QVariant(int(start.daysTo(end))) : QVariant());
}

void TCRMDataModule::EventsQueryCalcFields(engine::Dataset &DataSet)
{
    // The contact's name, searched in the contacts table for every row. A
    // contacts table that a window has open keeps its place: the search does
    // not move it, and it stays open.
    const QVariant contactID = DataSet.fieldByName(QStringLiteral("ContactID")).value();
    QString contact = Unknown;
    if (contactID.isValid()) {
        engine::Table &contacts = *VpContacts;
        const engine::CloseAtEnd closeContacts(contacts, engine::CloseAtEnd::AsFound);
        if (!contacts.isActive())
            contacts.open();
        const QVariant names =
            contacts.lookup(QStringLiteral("ContactID"), contactID, QStringLiteral("FirstName;LastName"));
        if (names.isValid()) {
            const QVariantList l = names.toList();
            contact = l.value(0).toString() + u' ' + l.value(1).toString();
        }
    }
    DataSet.fieldByName(QStringLiteral("Contact")).setValue(contact);
    DataSet.fieldByName(QStringLiteral("Contact Type"))
        .setValue(nameOf(DataSet.fieldByName(QStringLiteral("EventType")),
                         {"Phone", "Mail", "Meeting", "Note", "Sale", "Payment", "Other"}));
    DataSet.fieldByName(QStringLiteral("Category"))
        .setValue(nameOf(DataSet.fieldByName(QStringLiteral("Status")),
                         {"New Lead", "First Contact", "First Meeting", "Quotation", "Evaluating", "Sale Agreed",
                          "Sale", "Lost", "Payment", "Follow-up"}));
}

QString TCRMDataModule::EventsQueryFollowupGetText(const engine::Field &Sender) const
{
    return Sender.asString();   // the whole memo, every line of it
}

void TCRMDataModule::SalesHistoryQryCalcFields(engine::Dataset &DataSet)
{
    const engine::Field &date = DataSet.fieldByName(QStringLiteral("Date"));
    DataSet.fieldByName(QStringLiteral("TranDate"))
        .setValue(date.isNull() ? QVariant() : QVariant(ledgerDate(date.asFloat())));

    // The running balances start from the customer's opening balances.
    double opening = 0, euroOpening = 0, baseOpening = 0;
    engine::Table &customer = *CustRecs;
    if (customer.isActive()) {
        opening = units(customer.fieldByName(QStringLiteral("Beginning Balance")));
        euroOpening = units(customer.fieldByName(QStringLiteral("EuroBalance")));
        baseOpening = units(customer.fieldByName(QStringLiteral("BaseBalance")));
    }
    auto total = [&DataSet](const char *target, const char *balance, double start) {
        DataSet.fieldByName(QString::fromLatin1(target))
            .setValue(DataSet.fieldByName(QString::fromLatin1(balance)).asFloat() + start);
    };
    total("TLB", "Balance", opening);
    total("TEB", "EBalance", euroOpening);
    total("TBB", "BBalance", baseOpening);
}

void TCRMDataModule::CustRecsCalcFields(engine::Dataset &DataSet)
{
    auto set = [&DataSet](const char *target, const char *hundredths) {
        DataSet.fieldByName(QString::fromLatin1(target))
            .setValue(units(DataSet.fieldByName(QString::fromLatin1(hundredths))));
    };
    set("Balance", "BaseBalance");
    set("EBalance", "EuroBalance");
    set("Limit", "BaseLimit");
    set("ELimit", "EuroLimit");
}

void TCRMDataModule::MailUsersNewRecord(engine::Dataset &DataSet)
{
    DataSet.fieldByName(QStringLiteral("AllowRelay")).setValue(true);
    DataSet.fieldByName(QStringLiteral("SMTPAuth")).setValue(true);
}
