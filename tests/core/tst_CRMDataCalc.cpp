/*
 * Checks the figures the CRM data module derives from stored rows: labels of activities, running
 * balances, sales and activity statistics, amounts in currency units and campaign durations. Each
 * test creates a company in a new database, inserts raw rows through the fixture's session, opens
 * the company and then the datasets under test. Results are mostly flattened to one string by
 * rows() and compared with a hand-worked text. EventsQuery is given its customer as a parameter,
 * while the history and statistics queries take theirs from the current row of CustRecs, which the
 * tests open first.
 */
#include "engine/Query.h"
#include "tests/core/CRMDataFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

// The data module's calculated fields and the figures of its per-customer
// history and statistics queries.
namespace {

// Table names are the company stub plus a suffix, so these four constants must change together.
// The contacts and campaign tables are named in the tests by adding CO or MC to Stub.
const QString Stub = QStringLiteral("CRMData3");
const QString Customers = QStringLiteral("CRMData3RA");
const QString Ledger = QStringLiteral("CRMData3RT");
const QString Activities = QStringLiteral("CRMData3EV");

// One ledger record of a customer: day number, transaction, side, and the
// amount in hundredths in the transaction (Amount1), reference (EurAmount1)
// and home (BaseAmount1) currencies.
void post(CRMDataFixture &fx, const char *customer, double day, double transaction, const char *side, double amount,
          double eurAmount, double baseAmount)
{
    // The day is stored as a plain number and the amounts as hundredths, so 10000 here is expected
    // back as 100.00. The three amounts of a record usually differ in the tests, so that a query
    // summing the wrong currency column gives a visibly wrong figure.
    fx.insert(Ledger, {{"Date", day}, {"Transaction", transaction}, {"Customer", customer},
                       {"Debit or Credit1", side}, {"Amount1", amount}, {"EurAmount1", eurAmount},
                       {"BaseAmount1", baseAmount}});
}

// The rows of an open dataset, fields joined by '|', rows by ';'; floats
// with two decimals, "-" for an empty number or date.
QString rows(engine::Dataset &d, const QStringList &fields)
{
    QStringList out;
    // The walk leaves the dataset at its end, so a caller that needs a current record afterwards
    // must move to one. A dataset without records gives an empty string.
    for (d.first(); !d.eof(); d.next()) {
        QStringList row;
        for (const QString &name : fields) {
            const engine::Field &f = d.fieldByName(name);
            // An empty string field falls through to the last branch and shows as nothing, as in
            // "Ann Smith||". An empty number shows as "-", which keeps it apart from a calculated
            // 0.00.
            if (f.isNull() && f.dataType() != engine::FieldType::String)
                row << QStringLiteral("-");
            else if (f.dataType() == engine::FieldType::Float || f.dataType() == engine::FieldType::Currency)
                row << QString::number(f.asFloat(), 'f', 2);
            else
                row << f.asString();
        }
        out << row.join(u'|');
    }
    return out.join(u';');
}

}

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so the two
// names must stay paired. Every run builds its own fixture, and no rows carry over from one case
// to the next.
class TestCRMDataCalc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Contact, Contact Type and Category of each activity.
    void eventsQuery_data()
    {
        QTest::addColumn<QVariant>("contactID");
        QTest::addColumn<QVariant>("eventType");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QString>("expected");
        // The number is the ID that the contacts table itself gives to the first row inserted, as
        // the test never sets one. The second contact gets 30, which the last data row uses, so
        // the order of the two inserts matters.
        const QVariant ann = 29;   // the first contact of a new company
        const QVariant none;
        QTest::newRow("phone, new lead") << ann << QVariant(0) << QVariant(0) << "Ann Smith|Phone|New Lead";
        QTest::newRow("mail, first contact") << ann << QVariant(1) << QVariant(1) << "Ann Smith|Mail|First Contact";
        QTest::newRow("meeting") << ann << QVariant(2) << QVariant(2) << "Ann Smith|Meeting|First Meeting";
        QTest::newRow("note, quotation") << ann << QVariant(3) << QVariant(3) << "Ann Smith|Note|Quotation";
        QTest::newRow("sale, evaluating") << ann << QVariant(4) << QVariant(4) << "Ann Smith|Sale|Evaluating";
        QTest::newRow("payment, agreed") << ann << QVariant(5) << QVariant(5) << "Ann Smith|Payment|Sale Agreed";
        QTest::newRow("other, sale") << ann << QVariant(6) << QVariant(6) << "Ann Smith|Other|Sale";
        // Types 0 to 6 have a label and stages 0 to 9 have one; anything outside gives an empty
        // text rather than an error. Type 7 with stage 7 therefore yields "Ann Smith||Lost".
        QTest::newRow("type 7, lost") << ann << QVariant(7) << QVariant(7) << "Ann Smith||Lost";
        QTest::newRow("payment stage") << ann << QVariant(0) << QVariant(8) << "Ann Smith|Phone|Payment";
        QTest::newRow("follow-up") << ann << QVariant(0) << QVariant(9) << "Ann Smith|Phone|Follow-up";
        QTest::newRow("stage 10") << ann << QVariant(12) << QVariant(10) << "Ann Smith||";
        QTest::newRow("negative") << ann << QVariant(-1) << QVariant(-1) << "Ann Smith||";
        // An unset type or stage must stay blank and not be read as 0, which would show Phone and
        // New Lead.
        QTest::newRow("type and stage not set") << ann << none << none << "Ann Smith||";
        QTest::newRow("contact gone") << QVariant(4711) << QVariant(0) << QVariant(0) << "Unknown|Phone|New Lead";
        QTest::newRow("no contact") << none << QVariant(1) << QVariant(0) << "Unknown|Mail|New Lead";
        // This contact has only a company name. First and last name are joined with a space
        // between them, so two empty names leave a single space, not "Unknown", which is kept for
        // a contact that isn't found.
        QTest::newRow("contact without names") << QVariant(30) << QVariant(0) << QVariant(0) << " |Phone|New Lead";
    }
    void eventsQuery()
    {
        QFETCH(QVariant, contactID);
        QFETCH(QVariant, eventType);
        QFETCH(QVariant, status);
        QFETCH(QString, expected);
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // The guard turns an engine error into a test failure, and its braces form a scope:
        // whatever is needed after it, such as dm, has to be declared before. The activity of
        // customer 8 would add a second row after a ';' if the query ignored its parameter.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Stub + QStringLiteral("CO"), {{"FirstName", "Ann"}, {"LastName", "Smith"}});
            fx->insert(Stub + QStringLiteral("CO"), {{"Company", "Acme"}});
            fx->insert(Activities, {{"CustomerID", 7}, {"ContactID", contactID}, {"EventType", eventType},
                                    {"Status", status}});
            fx->insert(Activities, {{"CustomerID", 8}, {"ContactID", 29}});   // another customer's
            fx->openCompany(Stub);
            dm.EventsQuery->params().setValue(QStringLiteral("CustCo"), 7);
            dm.EventsQuery->open();
        });
        QCOMPARE(rows(*dm.EventsQuery, {"Contact", "Contact Type", "Category"}), expected);
        QVERIFY2(!dm.VpContacts->isActive(), "the contacts table is closed again after each row");
    }

    // A contacts table that a window holds open stays open and keeps its
    // current row while the activities find their contacts in it.
    void eventsQueryLeavesOpenContacts()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // The window's position is imitated by last(), which puts the contacts table on Bob (30),
        // while the first activity needs Ann (29). The lookup thus has to find a record other than
        // the current one in a table it did not open.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Stub + QStringLiteral("CO"), {{"FirstName", "Ann"}, {"LastName", "Smith"}});
            fx->insert(Stub + QStringLiteral("CO"), {{"FirstName", "Bob"}, {"LastName", "Jones"}});
            fx->insert(Activities, {{"CustomerID", 7}, {"ContactID", 29}});
            fx->insert(Activities, {{"CustomerID", 7}, {"ContactID", 30}});
            fx->openCompany(Stub);
            dm.VpContacts->open();
            dm.VpContacts->last();
            dm.EventsQuery->params().setValue(QStringLiteral("CustCo"), 7);
            dm.EventsQuery->open();
        });
        QCOMPARE(rows(*dm.EventsQuery, {"Contact"}), QStringLiteral("Ann Smith;Bob Jones"));
        QVERIFY(dm.VpContacts->isActive());
        QCOMPARE(dm.VpContacts->fieldByName(QStringLiteral("FirstName")).asString(), QStringLiteral("Bob"));
    }

    // The follow-up memo shows its whole text; Owner is the user's name.
    void eventsQueryFollowupAndOwner()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        const QString memo = QStringLiteral("Call back on Monday\r\nask for the price list\r\n\r\nthen quote");
        // No resource row is inserted here, so ID 1 refers to a user that setting up the company
        // provides. VpResources is opened explicitly before the query, unlike the contacts table
        // in eventsQuery, which the test leaves closed.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Activities, {{"CustomerID", 7}, {"ResourceID", 1}, {"Followup", memo}});
            fx->openCompany(Stub);
            dm.VpResources->open();
            dm.EventsQuery->params().setValue(QStringLiteral("CustCo"), 7);
            dm.EventsQuery->open();
        });
        // The text is read with displayText(), the form a grid shows, and not asString(). The line
        // breaks and the blank line in the memo must come through unchanged.
        QCOMPARE(dm.EventsQuery->fieldByName(QStringLiteral("Followup")).displayText(), memo);
        QCOMPARE(dm.EventsQuery->fieldByName(QStringLiteral("Owner")).asString(), QStringLiteral("KOBLIN"));
    }

    // The sales history: date order, the continuation records left out, and
    // running balances that start from the customer's opening balances.
    void salesHistory_data() { CompanyTestDb::addBackendRows(); }
    void salesHistory()
    {
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // The payment is inserted before the earlier invoice, so insertion order cannot pass for
        // date order, and its side is a lower-case "c" that must still count as credit. Customer
        // ZETA's record must not appear at all.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Customers, {{"Customer", "ACME"}, {"Status", 7.0}, {"Beginning Balance", 12345.0},
                                   {"EuroBalance", 2000.0}, {"BaseBalance", 1000.0}});
            fx->insert(Customers, {{"Customer", "ZETA"}, {"Status", 8.0}});
            // 1 January 2024 is day 154863.
            post(*fx, "ACME", 154873, 10201, "c", 4000, 3000, 6000);   // payment, posted first, dated later
            post(*fx, "ACME", 154863, 10101, "D", 10000, 8000, 12000);  // invoice
            post(*fx, "ACME", 154863, 10102, "D", 99900, 99900, 99900); // continuation record
            post(*fx, "ZETA", 154864, 10301, "D", 50000, 50000, 50000);
            fx->openCompany(Stub);
            dm.CustRecs->open();
            dm.SalesHistoryQry->open();
        });
        // Balance starts at zero, TLB at the opening 123.45: the invoice gives 100.00 and 223.45,
        // the payment of 40.00 then 60.00 and 183.45. The other pairs work alike: TEB runs 20.00 +
        // 80.00 = 100.00, then 70.00, and TBB runs 10.00 + 120.00 = 130.00, then 70.00. Counting
        // transaction 10102 would add 999.00.
        QCOMPARE(rows(*dm.SalesHistoryQry, {"TranDate", "Credit", "Debit", "Balance", "TLB", "EBalance", "TEB",
                                            "BBalance", "TBB", "Transaction"}),
                 QStringLiteral("2024-01-01|0.00|100.00|100.00|223.45|80.00|100.00|120.00|130.00|10101.00;"
                                "2024-01-11|40.00|0.00|60.00|183.45|50.00|70.00|60.00|70.00|10201.00"));
    }

    // A customer whose opening balances were never set starts from zero.
    void salesHistoryWithoutOpeningBalance()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // Day 109571 lies 45292 days before 154863, 1 January 2024, which makes it 30 December
        // 1899. It must come out as that date and not as an empty one. With no opening balances,
        // all four balances equal the single amount, 1250 hundredths or 12.50.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Customers, {{"Customer", "ACME"}, {"Status", 7.0}});
            post(*fx, "ACME", 109571, 10101, "D", 1250, 1250, 1250);
            fx->openCompany(Stub);
            dm.CustRecs->open();
            dm.SalesHistoryQry->open();
        });
        QCOMPARE(rows(*dm.SalesHistoryQry, {"TranDate", "Balance", "TLB", "TEB", "TBB"}),
                 QStringLiteral("1899-12-30|12.50|12.50|12.50|12.50"));
    }

    // Sales statistics of a customer trading in a foreign currency: the home
    // figures (Balance, SalesTotal) add only home amounts, the reference
    // figures only reference amounts.
    void salesStats_data() { CompanyTestDb::addBackendRows(); }
    void salesStats()
    {
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Customers, {{"Customer", "USCO"}, {"Status", 7.0}, {"Currency", "USD"}});
            post(*fx, "USCO", 154863, 10101, "D", 12000, 10000, 6000);
            post(*fx, "USCO", 154880, 10201, "D", 24000, 20000, 12000);
            post(*fx, "USCO", 154890, 10301, "C", 6000, 5000, 3000);
            post(*fx, "USCO", 154890, 10302, "D", 9900, 9900, 9900);   // continuation record
            fx->openCompany(Stub);
            dm.CustRecs->open();
            dm.SalesStatsQry->open();
        });
        // Home sales are 60.00 + 120.00 = 180.00, on average 90.00, and the credit of 30.00 leaves
        // a balance of 150.00. In the reference currency it is 300.00, 150.00 and 250.00. The
        // credit counts neither as a sale nor in the averages, yet its day 154890 is the LastDay.
        // Amount1 would have given 360.00.
        QCOMPARE(rows(*dm.SalesStatsQry, {"SalesTrans", "SalesTotal", "AverageSale", "Balance", "ESalesTotal",
                                          "EAverageSale", "EBalance", "FirstDay", "LastDay", "Customer"}),
                 QStringLiteral("2|180.00|90.00|150.00|300.00|150.00|250.00|154863.00|154890.00|USCO"));
    }

    // Activity statistics of one customer identity.
    void contactStats_data() { CompanyTestDb::addBackendRows(); }
    void contactStats()
    {
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // Value and EValue are in whole currency units here, unlike the hundredths of the ledger.
        // The list covers types 0 to 4 with different stages, so each counter has rows to include
        // and rows to leave out.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Customers, {{"Customer", "ACME"}, {"Status", 7.0}});
            struct Activity { int type; int status; double value; double evalue; int probability; QDate date; };
            const Activity list[] = {
                {0, 0, 1000, 800, 50, QDate(2024, 3, 5)},    // open: 500 / 400
                {0, 4, 200, 100, 10, QDate(2024, 1, 2)},     // open: 20 / 10
                {1, 5, 9000, 9000, 90, QDate(2024, 2, 1)},   // agreed: not open
                {2, 6, 0, 0, 0, QDate(2024, 4, 1)},          // won
                {3, 7, 0, 0, 0, QDate(2023, 12, 31)},        // a note, lost
                {4, 8, 0, 0, 0, QDate(2024, 4, 2)},
            };
            for (const Activity &a : list)
                fx->insert(Activities, {{"CustomerID", 7}, {"EventType", a.type}, {"Status", a.status},
                                        {"Value", a.value}, {"EValue", a.evalue}, {"Probability", a.probability},
                                        {"Date", a.date}});
            fx->insert(Activities, {{"CustomerID", 8}, {"EventType", 0}, {"Status", 0}});
            fx->openCompany(Stub);
            dm.CustRecs->open();
            dm.ContactStatsQry->open();
        });
        // AllContacts counts the two calls, the mail and the meeting, not types 3 and 4, though
        // those two supply the first and last dates. Only stages 0 and 4 count as opportunities
        // here: 1000 at 50% plus 200 at 10% gives 520.00, and 400 + 10 gives 410.00. The agreed
        // activity would add 8100.00.
        QCOMPARE(rows(*dm.ContactStatsQry, {"CustomerID", "FirstDate", "LastDate", "AllContacts", "PhoneContacts",
                                            "MailContacts", "Meetings", "Opportunities", "Probable", "EProbable",
                                            "Won", "Lost"}),
                 QStringLiteral("7|2023-12-31|2024-04-02|4|2|1|1|2|520.00|410.00|1|1"));
    }

    // Moving the customer table re-runs an open statistics query for the
    // customer now current; a customer without records gives no row.
    void statisticsFollowCustomer_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Crosses both back ends with the three queries, making six rows. The test body does not
        // fetch the backend column, as the choice of database is left to CRMDATA_FIXTURE.
        for (const char *backend : {"sqlite", "postgres"}) {
            auto row = [backend](const char *query, const char *field, const char *expected) {
                QTest::addRow("%s %s", backend, query) << QString::fromLatin1(backend) << QString::fromLatin1(query)
                                                       << QString::fromLatin1(field) << QString::fromLatin1(expected);
            };
            // ACME's history has two records, 30.00 and then 30.00 - 20.00 = 10.00, joined by ';'.
            // CARL has none, so nothing follows the colon. The credit does not lower the
            // SalesTotal of 30.00.
            row("SalesHistoryQry", "Balance", "ACME:30.00;10.00 BETA:70.00 CARL:");
            row("SalesStatsQry", "SalesTotal", "ACME:30.00 BETA:70.00 CARL:");
            row("ContactStatsQry", "AllContacts", "ACME:2 BETA:1 CARL:");
        }
    }
    void statisticsFollowCustomer()
    {
        QFETCH(QString, query);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Customers, {{"Customer", "ACME"}, {"Status", 7.0}});
            fx->insert(Customers, {{"Customer", "BETA"}, {"Status", 8.0}});
            fx->insert(Customers, {{"Customer", "CARL"}, {"Status", 9.0}});
            post(*fx, "ACME", 154863, 10101, "D", 3000, 3000, 3000);
            post(*fx, "ACME", 154864, 10201, "C", 2000, 2000, 2000);
            post(*fx, "BETA", 154865, 10301, "D", 7000, 7000, 7000);
            for (int id : {7, 7, 8})
                fx->insert(Activities, {{"CustomerID", id}, {"EventType", 0}});
            fx->openCompany(Stub);
        });
        // Any name other than the first two selects ContactStatsQry, so a further query in the
        // data needs its own branch here.
        engine::Query *q = query == QLatin1String("SalesHistoryQry") ? dm.SalesHistoryQry.get()
                           : query == QLatin1String("SalesStatsQry") ? dm.SalesStatsQry.get()
                                                                     : dm.ContactStatsQry.get();
        QStringList seen;
        // The query is opened once and never reopened by the test, so each new result has to come
        // from moving CustRecs. Calling rows() inside the loop moves only the query's cursor, not
        // the customer's.
        CRMDATA_GUARD({
            dm.CustRecs->open();
            q->open();
            for (dm.CustRecs->first(); !dm.CustRecs->eof(); dm.CustRecs->next())
                seen << dm.CustRecs->fieldByName(QStringLiteral("Customer")).asString() + u':' + rows(*q, {field});
        });
        QCOMPARE(seen.join(u' '), expected);
    }

    // Balances and limits are kept in hundredths and shown in currency units.
    void custRecs_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("opening balance 12345") << QVariant(12345.0) << 123.45;
        QTest::newRow("negative") << QVariant(-5.0) << -0.05;
        // A balance that was never stored reads as 0.0.
        QTest::newRow("not set") << QVariant() << 0.0;
    }
    void custRecs()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, shown);
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // The stored value goes into BaseBalance and EuroLimit, while the other two fields get
        // fixed amounts. Mixing up balance with limit, or home with reference currency, therefore
        // shows in the comparisons: 2 must become 0.02 and 100000 must become 1000.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Customers, {{"Customer", "ACME"}, {"BaseBalance", stored}, {"EuroBalance", 2.0},
                                   {"BaseLimit", 100000.0}, {"EuroLimit", stored}});
            fx->openCompany(Stub);
            dm.CustRecs->open();
        });
        QCOMPARE(dm.CustRecs->fieldByName(QStringLiteral("Balance")).asFloat(), shown);
        QCOMPARE(dm.CustRecs->fieldByName(QStringLiteral("EBalance")).asFloat(), 0.02);
        QCOMPARE(dm.CustRecs->fieldByName(QStringLiteral("Limit")).asFloat(), 1000.0);
        QCOMPARE(dm.CustRecs->fieldByName(QStringLiteral("ELimit")).asFloat(), shown);

        // Recalculated after an edit is posted.
        CRMDATA_GUARD({
            dm.CustRecs->edit();
            dm.CustRecs->fieldByName(QStringLiteral("BaseBalance")).setValue(250.0);
            dm.CustRecs->post();
        });
        QCOMPARE(dm.CustRecs->fieldByName(QStringLiteral("Balance")).asFloat(), 2.5);
    }

    // A campaign's duration in days from its start to its end date.
    void campaignDuration_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QVariant>("duration");
        // The end day itself is not counted: 1 to 31 January is 30, and a campaign that starts and
        // ends on one day lasts 0. From 28 February to 1 March 2024 it is 2 because of the 29th.
        QTest::newRow("January") << QDate(2024, 1, 1) << QDate(2024, 1, 31) << QVariant(30);
        QTest::newRow("one day") << QDate(2024, 2, 28) << QDate(2024, 2, 28) << QVariant(0);
        QTest::newRow("over leap day") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << QVariant(2);
        QTest::newRow("ends before it starts") << QDate(2024, 3, 10) << QDate(2024, 3, 5) << QVariant(-5);
        // With either date missing the duration is empty, not 0, as 0 already means a campaign of
        // one day.
        QTest::newRow("no end date") << QDate(2024, 3, 10) << QDate() << QVariant();
        QTest::newRow("no start date") << QDate() << QDate(2024, 3, 10) << QVariant();
    }
    void campaignDuration()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QVariant, duration);
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // An invalid QDate stands for a missing date in the data rows and is replaced by an empty
        // QVariant, so that the column is left without a value.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(Stub + QStringLiteral("MC"), {{"Campaign", "Spring"},
                                                              {"Start Date", start.isValid() ? QVariant(start) : QVariant()},
                                                              {"End Date", end.isValid() ? QVariant(end) : QVariant()}});
            fx->openCompany(Stub);
            dm.CampaignData->open();
        });
        // The comparison uses value() because a numeric getter could not tell an empty duration
        // from 0.
        QCOMPARE(dm.CampaignData->fieldByName(QStringLiteral("Duration")).value(), duration);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included after its
// definition.
VANTORELL_TEST(TestCRMDataCalc)
#include "tst_CRMDataCalc.moc"
