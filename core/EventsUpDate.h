#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace engine {
class Query;
class Table;
}

// What the activity logger reads of a mail message: the sender's address,
// the addresses of the To list in order, the subject and the date-time.
struct MailMessageInfo {
    QString sender;
    QStringList to;
    QString subject;
    QDateTime dateTime;
};

// The activity logger: the one object through which other parts of the
// program record activities (dialled calls, sent and received mail, sale
// invoices, payments). A caller creates it, calls one operation per item and
// frees it. Every operation opens the activities table (CurrentFileStub + "EV"
// at creation), appends or deletes one row, posts and closes it again.
// Database errors are not caught: they reach the caller.
class TEventsUpDate : public QObject
{
    Q_OBJECT

public:
    explicit TEventsUpDate(QObject *owner = nullptr);
    ~TEventsUpDate() override;

    // Appends a phone-call activity (type 0, stage 9) for the contact; an
    // unknown contact (or 0, a number typed by hand) gets customer identity 0.
    void LogPhoneCall(int contactId, const QString &number);
    // Appends one mail activity (type 1, stage 9) per matching contact: the
    // sender's for a received message, each To address's for a sent one.
    // Leaves the contact query on its mail where clause.
    void LogMailMessage(const MailMessageInfo &msg, bool received);
    // Appends a sale activity (type 4, stage 6) for a non-zero total (amounts
    // in hundredths); a zero total deletes the first activity of the invoice.
    void LogSaleInvoice(const QString &invoiceNo, const QString &currencyCode, double customerId,
                        double total, double tax1, double tax2);
    // Appends a payment activity (type 5, stage 8); amount in currency units,
    // zero logs a reversal.
    void LogPayment(double customerId, double amount);

    // "Events": the activities table; "allContacts": the contact query whose
    // calculated CustomerID is the contact's customer identity.
    std::unique_ptr<engine::Table> Events;
    std::unique_ptr<engine::Query> allContacts;

private:
    void allContactsCalcFields();
    void appendMailEvent(const QString &prefix, const MailMessageInfo &msg);
};

// The logger while a caller uses it.
extern TEventsUpDate *EventsUpDate;

// Activity type texts (EventType 0..6): in the activity windows ("Phone Call",
// "Mail/E-Mail", ...; 0..5 offered) and in the history ("Phone", "Mail", ...).
// Any other value gives an empty text.
QString EventTypeText(int eventType);
QString EventTypeHistoryText(int eventType);
// Sales stage texts (Status 0..9) and their picture index in the activity
// windows' image list; other values give "" and -1.
QString SalesStageText(int status);
int SalesStageImageIndex(int status);
// The activity type lists as the activity windows offer them (positions = value).
QStringList EventTypeTexts();
QStringList SalesStageTexts();
