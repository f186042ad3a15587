/*
 * Writes customer history: each logging method opens the events table, adds or removes a row and
 * closes it again through a guard. Calls and mail first run the shared contact query, whose
 * calculated field finds the customer by company text in the data module's customer table, so that
 * table must be open while the query runs. Sales and payments are given the customer directly. The
 * text functions at the end turn the stored type and stage numbers back into words and picture
 * numbers.
 */
#include "core/EventsUpDate.h"

#include "core/CRMData.h"
#include "core/CompanyTables.h"
#include "core/MoneyText.h"
#include "core/TolvaVars.h"
#include "engine/Catalog.h"
#include "engine/CloseAtEnd.h"
#include "engine/Query.h"
#include "engine/Table.h"

#include <QDate>
#include <QTime>
#include <cmath>

TEventsUpDate *EventsUpDate = nullptr;

namespace {

// These clauses take turns as the second line of the contact query's SQL. Their parameters have
// different names, Contacted and Contact, so the value must be set under the name used by the
// clause in place.
const QString ContactedClause = QStringLiteral("where ContactID =:Contacted");
const QString MailClause = QStringLiteral("where Email =:Contact");

// Event types and sales stages.
enum : int { PhoneCall = 0, MailEvent = 1, SaleEvent = 4, PaymentEvent = 5 };
// The values are stored in the events table and are also positions in the text lists below: type 4
// reads "Sale" in EventTypeTexts and stage 9 reads "Follow-up" in SalesStageTexts. Reordering
// either list would relabel existing rows.
enum : int { StageSale = 6, StagePayment = 8, StageFollowUp = 9 };

// Keeps the data module's customer table open while the contact query
// calculates customer identities; a table that was closed is closed again.
class CustomerTableOpen
{
public:
    CustomerTableOpen()
    {
        // Only a table found closed is opened and remembered, so a table already in use elsewhere
        // stays open when this object goes.
        if (CRMDataModule && CRMDataModule->CustRecs && !CRMDataModule->CustRecs->isActive()) {
            CRMDataModule->CustRecs->open();
            m_opened = true;
        }
    }
    ~CustomerTableOpen()
    {
        if (m_opened)
            CRMDataModule->CustRecs->close();
    }
    CustomerTableOpen(const CustomerTableOpen &) = delete;
    CustomerTableOpen &operator=(const CustomerTableOpen &) = delete;

private:
    bool m_opened = false;
};

engine::Field &f(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QString::fromLatin1(name));
}

int roundedIdentity(double customerId)
{
    return int(std::nearbyint(customerId));
}

QString amountText(double units)
{
    return moneyAmount(units);
}

}

TEventsUpDate::TEventsUpDate(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("EventsUpDate"));
    Events = std::make_unique<engine::Table>();
    Events->setSessionName(QStringLiteral("CRMSession"));
    Events->setDatabaseName(QStringLiteral("CRMDB"));
    Events->setTableName(CompanyTables::StubTable(CompanyTables::Suffix::Events));

    allContacts = std::make_unique<engine::Query>();
    allContacts->setSessionName(QStringLiteral("CRMSession"));
    allContacts->setDatabaseName(QStringLiteral("CRMDB"));
    // The where clause is kept as a line of its own so that LogMailMessage can replace it without
    // rebuilding the select.
    allContacts->setSql({QStringLiteral("Select * from ") + engine::quoteIdentifier(CompanyTables::StubTable(CompanyTables::Suffix::Contacts)),
                         ContactedClause});
    engine::FieldDef id;
    id.name = QStringLiteral("CustomerID");
    id.type = engine::FieldType::Integer;
    allContacts->addCalculatedField(id);
    // The handler captures this object, so the query must not outlive it; the destructor releases
    // the query explicitly.
    allContacts->onCalcFields = [this](engine::Dataset &) { allContactsCalcFields(); };
}

TEventsUpDate::~TEventsUpDate()
{
    allContacts.reset();
    Events.reset();
    // The global pointer is cleared only when it refers to this object, so destroying a second
    // instance leaves the pointer to the first intact.
    if (EventsUpDate == this)
        EventsUpDate = nullptr;
}

// Runs as the query's calculation handler. The identity is taken from the customer's Status
// column; without a data module, an open customer table or a matching company the result is 0.
void TEventsUpDate::allContactsCalcFields()
{
    // The customer of a contact: the first customer row (in code order) with
    // the contact's company text.
    QVariant status;
    engine::Table *customers = CRMDataModule ? CRMDataModule->CustRecs.get() : nullptr;
    if (customers && customers->isActive())
        status = customers->lookup(QStringLiteral("Company"), f(*allContacts, "Company").asString(),
                                   QStringLiteral("Status"));
    f(*allContacts, "CustomerID").setValue(status.isValid() ? roundedIdentity(status.toDouble()) : 0);
}

void TEventsUpDate::LogPhoneCall(int contactId, const QString &number)
{
    // Declared before the query's closing guard. Locals are destroyed in reverse order, so the
    // query closes first and the customer table stays open for as long as the query may calculate.
    CustomerTableOpen customers;
    allContacts->params().setValue(QStringLiteral("Contacted"), contactId);
    const engine::CloseAtEnd contactClosed(*allContacts);
    allContacts->open();
    // A contact that is not found does not stop the logging: the call is still recorded, under
    // customer 0 and with the contact number given.
    const int customerId = allContacts->isEmpty() ? 0 : f(*allContacts, "CustomerID").asInteger();

    const engine::CloseAtEnd eventsClosed(*Events);
    Events->open();
    Events->append();
    f(*Events, "CustomerID").setValue(customerId);
    f(*Events, "ContactID").setValue(contactId);
    f(*Events, "ResourceID").setValue(TolvaVars::UserResourceID);
    f(*Events, "EventType").setValue(int(PhoneCall));
    f(*Events, "Date").setValue(QDate::currentDate());
    f(*Events, "Time").setValue(QTime::currentTime());
    f(*Events, "Description").setValue(QStringLiteral("Phone call on ") + number);
    f(*Events, "Status").setValue(int(StageFollowUp));
    Events->post();
}

// Expects the contact query to be open on the contact concerned, since both identities are read
// from its current row. The date and time are the message's own, so mail logged later still
// appears under the day it carries.
void TEventsUpDate::appendMailEvent(const QString &prefix, const MailMessageInfo &msg)
{
    const engine::CloseAtEnd eventsClosed(*Events);
    Events->open();
    Events->append();
    f(*Events, "CustomerID").setValue(f(*allContacts, "CustomerID").asInteger());
    f(*Events, "ContactID").setValue(f(*allContacts, "ContactID").asInteger());
    f(*Events, "ResourceID").setValue(TolvaVars::UserResourceID);
    f(*Events, "EventType").setValue(int(MailEvent));
    f(*Events, "Date").setValue(msg.dateTime.date());
    f(*Events, "Time").setValue(msg.dateTime.time());
    f(*Events, "Description").setValue(prefix + msg.subject);
    f(*Events, "Status").setValue(int(StageFollowUp));
    Events->post();
}

void TEventsUpDate::LogMailMessage(const MailMessageInfo &msg, bool received)
{
    // Index 1 is the where line, so contacts are now looked up by e-mail address. This has to come
    // before the Contact parameter is set in the loop.
    allContacts->replaceLine(1, MailClause);
    CustomerTableOpen customers;
    // A received message is logged for its one sender, a sent one for each recipient: three
    // recipients of whom two are known contacts give two events.
    const QStringList addresses = received ? QStringList{msg.sender} : msg.to;
    const QString prefix = received ? QStringLiteral("RCVD: ") : QStringLiteral("SENT: ");
    for (const QString &address : addresses) {
        allContacts->params().setValue(QStringLiteral("Contact"), address);
        // Closes the query at the end of each pass, so the next address is looked up by a fresh
        // run instead of reading the previous result.
        const engine::CloseAtEnd contactClosed(*allContacts);
        allContacts->open();
        allContacts->first();
        // An address that matches no contact leaves no event, unlike a phone call. When several
        // contacts share an address, only the first row gets one.
        if (!allContacts->isEmpty())
            appendMailEvent(prefix, msg);
    }
}

void TEventsUpDate::LogSaleInvoice(const QString &invoiceNo, const QString &currencyCode, double customerId,
                                   double total, double tax1, double tax2)
{
    const engine::CloseAtEnd eventsClosed(*Events);
    Events->open();
    // The total decides the action: any amount other than 0 adds a sale event, while 0 removes the
    // event found under this invoice number.
    if (total != 0) {
        Events->append();
        f(*Events, "CustomerID").setValue(roundedIdentity(customerId));
        f(*Events, "ResourceID").setValue(TolvaVars::UserResourceID);
        f(*Events, "EventType").setValue(int(SaleEvent));
        f(*Events, "Date").setValue(QDate::currentDate());
        f(*Events, "Time").setValue(QTime::currentTime());
        f(*Events, "Description").setValue(QStringLiteral("Sale - Invoice No.: ") + invoiceNo);
        f(*Events, "Status").setValue(int(StageSale));
        f(*Events, "Probability").setValue(100);
        // The amounts come in hundredths. A total of 12100 with taxes of 2000 and 100 stores the
        // value 121 and notes 100 net, 21 tax and 121 in total.
        f(*Events, "Value").setValue(total / 100);
        f(*Events, "Invoice").setValue(invoiceNo);
        const QString crlf = QStringLiteral("\r\n");
        f(*Events, "Note").setValue(QStringLiteral("Net Amount : ") + amountText((total - tax1 - tax2) / 100) + crlf
                                    + QStringLiteral("Tax Amount : ") + amountText((tax1 + tax2) / 100) + crlf
                                    + QStringLiteral("Total Value: ") + amountText(total / 100) + crlf
                                    + QStringLiteral("Invoice currency = ") + currencyCode + crlf);
        Events->post();
    } else {
        Events->first();
        // At most one row is deleted per call, and an invoice without an event is passed over
        // silently.
        if (Events->locate(QStringLiteral("Invoice"), invoiceNo))
            Events->deleteRecord();
    }
}

// The amount is stored as given, in whole currency units, not in hundredths as for an invoice.
void TEventsUpDate::LogPayment(double customerId, double amount)
{
    const engine::CloseAtEnd eventsClosed(*Events);
    Events->open();
    Events->append();
    f(*Events, "CustomerID").setValue(roundedIdentity(customerId));
    f(*Events, "ResourceID").setValue(TolvaVars::UserResourceID);
    f(*Events, "EventType").setValue(int(PaymentEvent));
    f(*Events, "Date").setValue(QDate::currentDate());
    f(*Events, "Time").setValue(QTime::currentTime());
    // An amount of 0 is what marks a reversal, and the row is still added, so the history shows it
    // as an event of its own.
    f(*Events, "Description").setValue(amount != 0 ? QStringLiteral("Customer Payment")
                                                   : QStringLiteral("Payment Reversal"));
    f(*Events, "Status").setValue(int(StagePayment));
    f(*Events, "Value").setValue(amount);
    Events->post();
}

QStringList EventTypeTexts()
{
    return {QStringLiteral("Phone Call"), QStringLiteral("Mail/E-Mail"), QStringLiteral("Meeting"),
            QStringLiteral("Note"), QStringLiteral("Sale"), QStringLiteral("Payment")};
}

QString EventTypeText(int eventType)
{
    // QList's value() returns an empty string for an index outside the list, so an unknown or
    // negative type shows as blank instead of failing.
    return EventTypeTexts().value(eventType);
}

QString EventTypeHistoryText(int eventType)
{
    // This list has one entry more than EventTypeTexts: type 6 reads "Other" here but is blank in
    // EventTypeText. The list is static, so it is built once and not for every history row.
    static const QStringList texts{QStringLiteral("Phone"), QStringLiteral("Mail"), QStringLiteral("Meeting"),
                                   QStringLiteral("Note"), QStringLiteral("Sale"), QStringLiteral("Payment"),
                                   QStringLiteral("Other")};
    return texts.value(eventType);
}

QStringList SalesStageTexts()
{
    return {QStringLiteral("New Lead"), QStringLiteral("First Contact"), QStringLiteral("First Meeting"),
            QStringLiteral("Quotation"), QStringLiteral("Evaluating"), QStringLiteral("Sale Agreed"),
            QStringLiteral("Sale"), QStringLiteral("Lost"), QStringLiteral("Payment"), QStringLiteral("Follow-up")};
}

QString SalesStageText(int status)
{
    return SalesStageTexts().value(status);
}

int SalesStageImageIndex(int status)
{
    // The bounds match the ten stages of SalesStageTexts; -1 stands for no picture.
    if (status < 0 || status > 9)
        return -1;
    // The tests run upwards, so each needs only an upper limit: stages 0 to 4 give picture 6, 5
    // and 6 give 7, 7 ("Lost") gives 8, and 8 and 9 give 9. A new stage in the middle of the list
    // would shift these limits.
    if (status < 5)
        return 6;
    if (status < 7)
        return 7;
    return status == 7 ? 8 : 9;
}
