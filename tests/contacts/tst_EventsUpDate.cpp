/*
 * Checks the logger that turns phone calls, mail messages, invoices and payments into activity
 * records. A test adds the contacts and customers it needs, calls the logger inside a guard, then
 * reads the whole Events table back with activities and compares the records by position. This
 * works because the records are read by EventID, in the order the calls were made. The last test
 * covers the functions that turn type and stage numbers into texts and image numbers.
 */
#include "core/EventsUpDate.h"
#include "engine/Query.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace ContactsTest;

namespace {

// One activity record as read back from the table, detached from it, so it can be compared after
// the table is closed.
struct Activity {
    // Kept as QVariant because a null must be told from a stored 0: an invoice leaves the contact
    // null, while a call to a typed number stores 0. toInt() would give 0 for both.
    QVariant customerId, contactId, resourceId, eventType, status, probability, value;
    QString description, invoice, note;
    QDate date;
    QTime time;
};

// The activities in the order they were written.
QList<Activity> activities(CRMDataFixture &fx)
{
    QList<Activity> list;
    engine::Table t(fx.db(), Events);
    t.setIndexFieldNames(QStringLiteral("EventID"));
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        auto v = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name)).value(); };
        auto s = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name)).asString(); };
        // The members are filled by position, so this order must match the declaration of
        // Activity. Several neighbours share a type, and the compiler would accept a swap of two
        // of them.
        list << Activity{v("CustomerID"), v("ContactID"), v("ResourceID"), v("EventType"), v("Status"),
                         v("Probability"), v("Value"), s("Description"), s("Invoice"), s("Note"),
                         t.fieldByName(QStringLiteral("Date")).asDate(), t.fieldByName(QStringLiteral("Time")).asTime()};
    }
    t.close();
    return list;
}

}

// The tests share no data: each one starts from a new fixture and counts just the records it
// caused.
class TestEventsUpDate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phoneCalls_data()
    {
        CompanyTestDb::addBackendRows();
    }
    // A call to a customer's contact carries the customer's identity; an
    // unknown contact and a number typed by hand (contact 0) carry 0.
    void phoneCalls()
    {
        CONTACTS_FIXTURE(fx);
        int ann = 0;
        CRMDATA_GUARD(ann = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd")));
        // Both customers have the contact's company name. ZED is added first on purpose, so a
        // lookup that took the first record inserted would find 300 instead of 57.
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("ZED"), QStringLiteral("Acme Ltd"), 300));
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57));
        const QTime before = QTime::currentTime();
        CRMDATA_GUARD({
            TEventsUpDate logger;
            logger.LogPhoneCall(ann, QStringLiteral("01234567890123456789"));
            logger.LogPhoneCall(0, QStringLiteral("555 1234"));
            logger.LogPhoneCall(9999, QStringLiteral("555 9999"));
        });
        const QList<Activity> a = activities(*fx);
        QCOMPARE(a.size(), 3);
        // The first customer in code order with the contact's company.
        QCOMPARE(a[0].customerId.toInt(), 57);
        QCOMPARE(a[0].contactId.toInt(), ann);
        // The user is not an argument of the call; the logger fills in 7 by itself.
        QCOMPARE(a[0].resourceId.toInt(), 7);
        QCOMPARE(a[0].eventType.toInt(), 0);
        QCOMPARE(a[0].status.toInt(), 9);
        // The text is cut to 30 characters. "Phone call on " takes 14 of them, which leaves 16 of
        // the 20 digits.
        QCOMPARE(a[0].description, QStringLiteral("Phone call on 0123456789012345"));
        QCOMPARE(a[0].date, QDate::currentDate());
        // One second of slack, in case the stored time has lost its fraction of a second and reads
        // slightly earlier than the time taken before the call.
        QVERIFY(a[0].time >= before.addSecs(-1));
        QCOMPARE(a[1].customerId.toInt(), 0);
        QCOMPARE(a[1].contactId.toInt(), 0);
        QCOMPARE(a[1].description, QStringLiteral("Phone call on 555 1234"));
        QCOMPARE(a[2].customerId.toInt(), 0);
        // The unknown identity is stored as it was given; just the customer falls back to 0.
        QCOMPARE(a[2].contactId.toInt(), 9999);
        // Nothing stays open between calls.
        QVERIFY(!CRMDataModule->CustRecs->isActive());
    }

    void mailMessages_data()
    {
        CompanyTestDb::addBackendRows();
    }
    // A received message is matched by its sender and a sent one by its recipients. Addresses that
    // belong to no contact are passed over without a record, so the three messages here give one,
    // two and no activities.
    void mailMessages()
    {
        CONTACTS_FIXTURE(fx);
        int ann = 0, bob = 0, twin = 0;
        CRMDATA_GUARD({
            ann = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"),
                             QStringLiteral("ann@acme.example"));
            twin = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Twin"), QStringLiteral("Other Co"),
                              QStringLiteral("ann@acme.example"));
            bob = addContact(*fx, QStringLiteral("Bob"), QStringLiteral("Ray"), QStringLiteral("Bolt plc"),
                             QStringLiteral("bob@bolt.example"));
            addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57);
            addCustomer(*fx, QStringLiteral("BOLT"), QStringLiteral("Bolt plc"), 61);
        });
        // The second contact with Ann's address exists to show that it is not picked. Its identity
        // is not compared anywhere.
        Q_UNUSED(twin);
        const QDateTime when(QDate(2024, 3, 5), QTime(14, 30, 15));
        MailMessageInfo received{QStringLiteral("ann@acme.example"), {QStringLiteral("me@here.example")},
                                 QStringLiteral("Quarterly figures for the board meeting"), when};
        // The unknown address stands between the two known ones, so the test also shows that a
        // miss does not end the search through the remaining recipients.
        MailMessageInfo sent{QStringLiteral("me@here.example"),
                             {QStringLiteral("bob@bolt.example"), QStringLiteral("nobody@nowhere.example"),
                              QStringLiteral("ann@acme.example")},
                             QStringLiteral("Re: order"), when};
        MailMessageInfo stranger{QStringLiteral("spam@nowhere.example"), {QStringLiteral("me@here.example")},
                                 QStringLiteral("Offer"), when};
        CRMDATA_GUARD({
            TEventsUpDate logger;
            logger.LogMailMessage(received, true);
            logger.LogMailMessage(sent, false);
            logger.LogMailMessage(stranger, true);
            // The mail where clause stays in place.
            QCOMPARE(logger.allContacts->line(1), QStringLiteral("where Email =:Contact"));
        });
        const QList<Activity> a = activities(*fx);
        QCOMPARE(a.size(), 3);
        // One activity for the first of the two contacts with the address;
        // the subject cut so that the description fills 30 characters.
        QCOMPARE(a[0].contactId.toInt(), ann);
        QCOMPARE(a[0].customerId.toInt(), 57);
        QCOMPARE(a[0].eventType.toInt(), 1);
        QCOMPARE(a[0].status.toInt(), 9);
        QCOMPARE(a[0].resourceId.toInt(), 7);
        // "RCVD: " takes 6 characters, so 24 of the subject remain and it breaks off inside "the".
        QCOMPARE(a[0].description, QStringLiteral("RCVD: Quarterly figures for th"));
        QCOMPARE(a[0].description.size(), 30);
        // Date and time are those of the message, unlike a phone call, which is stamped with the
        // current time.
        QCOMPARE(a[0].date, when.date());
        QCOMPARE(a[0].time, when.time());
        // Sent: one per matching To address, in order, each with its own
        // contact and customer.
        QCOMPARE(a[1].contactId.toInt(), bob);
        QCOMPARE(a[1].customerId.toInt(), 61);
        QCOMPARE(a[1].description, QStringLiteral("SENT: Re: order"));
        QCOMPARE(a[2].contactId.toInt(), ann);
        QCOMPARE(a[2].customerId.toInt(), 57);
    }

    void saleInvoices_data()
    {
        CompanyTestDb::addBackendRows();
    }
    // Amounts are passed in hundredths and the customer number as a double. A total other than
    // zero adds an activity, even for an invoice that already has one. A total of zero stands for
    // a deleted invoice and removes one activity of that number.
    void saleInvoices()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD({
            TEventsUpDate logger;
            logger.LogSaleInvoice(QStringLiteral("I000000041"), QStringLiteral("USD"), 56.6, 11750, 1500, 250);
            logger.LogSaleInvoice(QStringLiteral("I000000042"), QStringLiteral("GBP"), 57, 0, 0, 0);
            logger.LogSaleInvoice(QStringLiteral("I000000043"), QStringLiteral("GBP"), 57, 2000, 0, 0);
            logger.LogSaleInvoice(QStringLiteral("I000000043"), QStringLiteral("GBP"), 57, 3000, 0, 0);
        });
        QList<Activity> a = activities(*fx);
        // A zero total never creates an activity.
        QCOMPARE(a.size(), 3);
        // 56.6 was passed, so the customer number is rounded to the nearest whole number and not
        // cut to 56.
        QCOMPARE(a[0].customerId.toInt(), 57);
        QVERIFY(!a[0].contactId.isValid());
        QCOMPARE(a[0].eventType.toInt(), 4);
        QCOMPARE(a[0].status.toInt(), 6);
        QCOMPARE(a[0].probability.toInt(), 100);
        // The total of 11750 hundredths is stored as 117.50 in whole units.
        QCOMPARE(a[0].value.toDouble(), 117.5);
        QCOMPARE(a[0].invoice, QStringLiteral("I000000041"));
        QCOMPARE(a[0].description, QStringLiteral("Sale - Invoice No.: I000000041"));
        // The tax is the sum of the last two amounts, 1500 + 250 = 1750, and the net amount is
        // what remains of the total: 11750 - 1750 = 10000. Lines end in carriage return and line
        // feed.
        QCOMPARE(a[0].note, QStringLiteral("Net Amount : 100.00\r\nTax Amount : 17.50\r\nTotal Value: 117.50\r\n"
                                           "Invoice currency = USD\r\n"));
        // Deleting an invoice removes exactly one of its activities.
        CRMDATA_GUARD({
            TEventsUpDate logger;
            logger.LogSaleInvoice(QStringLiteral("I000000043"), QStringLiteral("GBP"), 57, 0, 0, 0);
            logger.LogSaleInvoice(QStringLiteral("I000000099"), QStringLiteral("GBP"), 57, 0, 0, 0);
        });
        a = activities(*fx);
        QCOMPARE(a.size(), 2);
        QCOMPARE(a[0].invoice, QStringLiteral("I000000041"));
        QCOMPARE(a[1].invoice, QStringLiteral("I000000043"));
    }

    void payments_data()
    {
        CompanyTestDb::addBackendRows();
    }
    // Unlike an invoice, a payment is given in whole units and stored unchanged. An amount of zero
    // still writes a record, described as a reversal.
    void payments()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD({
            TEventsUpDate logger;
            logger.LogPayment(61, 250.75);
            logger.LogPayment(61, 0);
        });
        const QList<Activity> a = activities(*fx);
        QCOMPARE(a.size(), 2);
        QCOMPARE(a[0].customerId.toInt(), 61);
        QVERIFY(!a[0].contactId.isValid());
        QCOMPARE(a[0].eventType.toInt(), 5);
        QCOMPARE(a[0].status.toInt(), 8);
        QCOMPARE(a[0].description, QStringLiteral("Customer Payment"));
        QCOMPARE(a[0].value.toDouble(), 250.75);
        QCOMPARE(a[1].description, QStringLiteral("Payment Reversal"));
        QCOMPARE(a[1].value.toDouble(), 0.0);
    }

    // A database error reaches the caller.
    void errorsReachTheCaller()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        // With the table gone, the logger's insert has to fail. The logger itself is created
        // outside the check, so the exception must come from LogPayment and not from the
        // constructor.
        CRMDATA_GUARD(engine::Table(fx->db(), Events).deleteTable());
        TEventsUpDate logger;
        QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError, logger.LogPayment(1, 1));
    }

    // The same number is used as a type and as a stage, so one row tests all four functions. The
    // ranges differ: the type text ends at 5, the history text at 6 and the stage at 9.
    void typeAndStageTexts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<int>("image");
        QTest::newRow("0") << 0 << "Phone Call" << "Phone" << "New Lead" << 6;
        QTest::newRow("1") << 1 << "Mail/E-Mail" << "Mail" << "First Contact" << 6;
        QTest::newRow("4") << 4 << "Sale" << "Sale" << "Evaluating" << 6;
        QTest::newRow("5") << 5 << "Payment" << "Payment" << "Sale Agreed" << 7;
        QTest::newRow("6") << 6 << "" << "Other" << "Sale" << 7;
        QTest::newRow("7") << 7 << "" << "" << "Lost" << 8;
        QTest::newRow("8") << 8 << "" << "" << "Payment" << 9;
        QTest::newRow("9") << 9 << "" << "" << "Follow-up" << 9;
        // Just past the last stage, and below zero in the next row: the texts are empty and the
        // image number is -1.
        QTest::newRow("10") << 10 << "" << "" << "" << -1;
        QTest::newRow("-1") << -1 << "" << "" << "" << -1;
    }
    void typeAndStageTexts()
    {
        QFETCH(int, value);
        QFETCH(QString, type);
        QFETCH(QString, history);
        QFETCH(QString, stage);
        QFETCH(int, image);
        QCOMPARE(EventTypeText(value), type);
        QCOMPARE(EventTypeHistoryText(value), history);
        QCOMPARE(SalesStageText(value), stage);
        QCOMPARE(SalesStageImageIndex(value), image);
    }
};

VANTORELL_TEST(TestEventsUpDate)
#include "tst_EventsUpDate.moc"
