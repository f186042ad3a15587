#include "contacts/EventHistory.h"
#include "contacts/EventHistoryStats.h"
#include "core/CRMData.h"
#include "engine/Table.h"
#include "tests/contacts/ActivityFixture.h"
#include "tests/support/MdiHost.h"
#include "tests/support/TestMain.h"
#include "core/MoneyText.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QTest>

using namespace ContactsTest;
using namespace ActivityTest;

namespace {

using Host = MdiHost<TEventHistory>;

// Amounts show in the program's one money format.
QString money(double units, const QString &symbol)
{
    return moneyText(units, symbol);
}

// ACME (57): three ledger records (two sales of 200.00 and 400.00 on days
// 1000 and 1029, a payment of 100.00 on day 1010; reference amounts twice
// as large), an opening balance of 50.00 (reference 60.00) and seven
// activities. BRAVO (90): one sale and no activities. CHARLIE (95): notes only.
void prepare(CRMDataFixture &fx)
{
    addUser(fx, 7, QStringLiteral("Ann Lee"));
    fx.insert(Customers, {{"Customer", QStringLiteral("ACME")}, {"Company", QStringLiteral("Acme Ltd")},
                          {"Status", 57.0}, {"BaseBalance", 5000.0}, {"EuroBalance", 6000.0}});
    addCustomer(fx, QStringLiteral("BRAVO"), QStringLiteral("Bravo plc"), 90);
    addCustomer(fx, QStringLiteral("CHARLIE"), QStringLiteral("Charlie Co"), 95);
    int n = 0;
    auto ledger = [&](const char *customer, double day, const char *side, double base) {
        ++n;
        fx.insert(Transactions, {{"Date", day}, {"Transaction", double(n * 100 + 1)},
                                 {"Customer", QString::fromLatin1(customer)},
                                 {"Debit or Credit1", QString::fromLatin1(side)}, {"Amount1", base},
                                 {"BaseAmount1", base}, {"EurAmount1", base * 2}});
        // A second line of the same transaction is not a main record.
        fx.insert(Transactions, {{"Date", day}, {"Transaction", double(n * 100 + 2)},
                                 {"Customer", QString::fromLatin1(customer)},
                                 {"Debit or Credit1", QStringLiteral("D")}, {"BaseAmount1", 99999.0}});
    };
    ledger("ACME", 1000, "D", 20000);
    ledger("ACME", 1010, "C", 10000);
    ledger("ACME", 1029, "D", 40000);
    ledger("BRAVO", 1005, "D", 12300);

    auto activity = [&fx](int customer, int type, int status, const QDate &date, double value = 0,
                          double reference = 0, int probability = 0) {
        addActivity(fx, {{"CustomerID", customer}, {"EventType", type}, {"Status", status}, {"Date", date},
                         {"Value", value}, {"EValue", reference}, {"Probability", probability}});
    };
    activity(57, 0, 9, QDate(2026, 1, 1));
    activity(57, 1, 0, QDate(2026, 1, 16), 100, 125, 50);
    activity(57, 2, 3, QDate(2026, 2, 15), 200, 250, 25);
    activity(57, 3, 6, QDate(2026, 1, 20));
    activity(57, 4, 6, QDate(2026, 1, 25));
    activity(57, 0, 7, QDate(2026, 2, 1));
    activity(57, 1, 6, QDate(2026, 2, 10));
    activity(95, 3, 9, QDate(2026, 3, 1));
    activity(95, 3, 9, QDate(2026, 3, 2));
}

}

class TestEventHistoryStats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("home");
        QTest::newRow("sqlite home") << QStringLiteral("sqlite") << true;
        QTest::newRow("sqlite reference") << QStringLiteral("sqlite") << false;
        QTest::newRow("postgres home") << QStringLiteral("postgres") << true;
        QTest::newRow("postgres reference") << QStringLiteral("postgres") << false;
    }
    // The figures of a prepared customer against the same figures worked
    // out by hand, in the home or the reference currency.
    void figures()
    {
        QFETCH(bool, home);
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(prepare(*fx));
        TolvaVars::ShowSalesValues = true;
        TolvaVars::UseHomeCurrency = home;
        Host host(QSize(1000, 700));
        host.w->PageControl1->setCurrentIndex(TEventHistory::Statistics);
        TEventHistoryStats *s = host.w->Stats;
        const QString symbol = home ? QStringLiteral("$") : QString(QChar(0x20AC));
        const double k = home ? 1 : 2;   // reference amounts are twice the home ones
        QCOMPARE(s->OpeningBalance->text(), money(home ? 50 : 60, symbol));
        QCOMPARE(s->CurrentBalance->text(), money((200 - 100 + 400) * k, symbol));
        QCOMPARE(s->TotalSales->text(), money(600 * k, symbol));
        QCOMPARE(s->NumberOfSales->text(), QStringLiteral("2"));
        QCOMPARE(s->AverageInvoice->text(), money(300 * k, symbol));
        // 300 over days 1000 to 1029 (30 days, both counted) times 30.
        QCOMPARE(s->AveragePerMonth->text(), money(300 * k, symbol));

        QCOMPARE(s->NoOfContacts->text(), QStringLiteral("5"));
        QCOMPARE(s->ByPhone->text(), QStringLiteral("2"));
        QCOMPARE(s->ByEmail->text(), QStringLiteral("2"));
        QCOMPARE(s->Meetings->text(), QStringLiteral("1"));
        QCOMPARE(s->FirstContact->text(), QLocale().toString(QDate(2026, 1, 1), QLocale::ShortFormat));
        QCOMPARE(s->LastContact->text(), QLocale().toString(QDate(2026, 2, 15), QLocale::ShortFormat));
        QCOMPARE(s->ContactInterval->text(), QStringLiteral("9 Days"));   // 45 days over 5 contacts
        QCOMPARE(s->NoOfOpportunities->text(), QStringLiteral("2"));
        // 100 x 50% + 200 x 25%, or 125 x 50% + 250 x 25%.
        QCOMPARE(s->ProbableValue->text(), QLocale().toString(home ? 100.0 : 125.0, 'f', 2));
        QCOMPARE(s->Converted->text(), QStringLiteral("3"));
        QCOMPARE(s->LostToCompetitor->text(), QStringLiteral("1"));
        QCOMPARE(s->WinRate->text(), QStringLiteral("75%"));
    }

    void followsCustomer_data() { CompanyTestDb::addBackendRows(); }
    // Moving to other customers while the tab is shown: one sale gives N/A,
    // no activities blank figures, notes only no interval to divide; coming
    // back shows the average per month worked out as at opening.
    void followsCustomer()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(prepare(*fx));
        TolvaVars::ShowSalesValues = true;
        Host host(QSize(1000, 700));
        host.w->PageControl1->setCurrentIndex(TEventHistory::Statistics);
        TEventHistoryStats *s = host.w->Stats;
        const QString opened = s->AveragePerMonth->text();
        QCOMPARE(opened, money(300, QStringLiteral("$")));

        host.click(RecordButtonBar::Next);   // BRAVO
        QCOMPARE(s->NumberOfSales->text(), QStringLiteral("1"));
        QCOMPARE(s->AveragePerMonth->text(), QStringLiteral("N/A"));
        QCOMPARE(s->NoOfContacts->text(), QString());
        QCOMPARE(s->ContactInterval->text(), QString());
        QCOMPARE(s->WinRate->text(), QString());

        host.click(RecordButtonBar::Next);   // CHARLIE
        QCOMPARE(s->NumberOfSales->text(), QString());
        QCOMPARE(s->NoOfContacts->text(), QStringLiteral("0"));
        QCOMPARE(s->ContactInterval->text(), QStringLiteral("N/A"));
        QCOMPARE(s->WinRate->text(), QStringLiteral("0%"));

        host.click(RecordButtonBar::First);
        QCOMPARE(s->AveragePerMonth->text(), opened);
        QCOMPARE(s->WinRate->text(), QStringLiteral("75%"));
    }

    // Without the right to see sales values: no financial group and no
    // probable value; the other groups move to the left.
    void withoutSalesValues()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        CRMDATA_GUARD(prepare(*fx));
        TolvaVars::ShowSalesValues = false;
        Host host(QSize(1000, 700));
        host.w->PageControl1->setCurrentIndex(TEventHistory::Statistics);
        TEventHistoryStats *s = host.w->Stats;
        QVERIFY(!s->Financial->isVisible());
        QVERIFY(!s->ProbableValue->isVisible());
        QCOMPARE(s->ContactsGroup->x(), 5);
        QCOMPARE(s->OpportunitiesGroup->x(), 226);
        QCOMPARE(s->WinRate->text(), QStringLiteral("75%"));
    }
};

VANTORELL_TEST(TestEventHistoryStats)
#include "tst_EventHistoryStats.moc"
