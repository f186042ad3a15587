#include "core/CompanyRegistry.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"
#include "sales/InvoicePosting.h"
#include "sales/PaymentPosting.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/sales/PaymentLedger.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>

namespace {

QString uniqueName(const QString &stem)
{
    return QStringLiteral("%1_%2_%3")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->bounded(1000000));
}

std::unique_ptr<engine::PgConnection> superuser()
{
    return engine::PgConnection::open(TestServer::settings(), engine::pg::serverDatabaseName());
}

// A login role of its own on the test server (no superuser), dropped at the end.
struct LoginRole {
    QString name;
    explicit LoginRole(const QString &stem) : name(uniqueName(stem))
    {
        superuser()->exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(engine::quoteIdentifier(name)));
    }
    ~LoginRole()
    {
        try {
            auto s = superuser();
            s->exec(QStringLiteral("DROP OWNED BY %1").arg(engine::quoteIdentifier(name)));
            s->exec(QStringLiteral("DROP ROLE %1").arg(engine::quoteIdentifier(name)));
        } catch (const EDBISAMEngineError &e) {
            qWarning("leaving role %s behind: %s", qPrintable(name), qPrintable(e.Message));
        }
    }
    engine::RemoteSettings settings() const
    {
        engine::RemoteSettings s = TestServer::settings();
        s.user = name;
        return s;
    }
};

// A session of one user, with the program's main database on a server database.
struct UserSession {
    engine::Session session;
    engine::Database db;
    UserSession(const LoginRole &role, const QString &serverDatabase)
        : session(uniqueName(QStringLiteral("Shared"))), db(session, QStringLiteral("CRMDB"))
    {
        session.setSessionType(engine::SessionType::Remote);
        session.setRemoteSettings(role.settings());
        db.setRemoteDatabase(serverDatabase);
    }
};

// The server database of a company, removed with its tables at the end.
struct ServerCompanyName {
    QString name = uniqueName(QStringLiteral("Shared"));
    ~ServerCompanyName()
    {
        try {
            engine::ServerAdmin(TestServer::settings()).removeDatabase(name, true);
        } catch (const EDBISAMEngineError &e) {
            qWarning("leaving server database %s behind: %s", qPrintable(name), qPrintable(e.Message));
        }
    }
};

QStringList paymentRecords(engine::Database &db)
{
    engine::Table rt(db, InvoiceLedger::core + QStringLiteral("RT"));
    rt.open();
    QStringList records;
    for (rt.first(); !rt.eof(); rt.next())
        if (rt.fieldByName(QStringLiteral("Transaction Type")).asString() == QLatin1String("P"))
            records << rt.fieldByName(QStringLiteral("Invoice")).asString();
    return records;
}

}

// A company made on the server by one user is the firm's: another user, who
// may not administer the server, lists it, posts invoices and payments in
// it; a user the program's use was not granted is told the list could not
// be read.
class TestSharedServerCompany : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!TestServer::configured())
            QSKIP(qPrintable(TestServer::skipReason()));
    }

    void secondUserWorksInTheCompany()
    {
        try {
            LoginRole creator(QStringLiteral("creator"));
            LoginRole clerk(QStringLiteral("clerk"));
            {
                engine::ServerAdmin admin(TestServer::settings());
                admin.grantAdministration(creator.name);
                admin.grantUse(clerk.name);
            }
            bool refused = false;
            try {
                engine::ServerAdmin notAdmin(clerk.settings());
            } catch (const EDBISAMEngineError &e) {
                refused = e.ErrorCode == engine::AdminRefused;
            }
            QVERIFY(refused);

            // The creator adds the server database and makes the company's tables in it.
            ServerCompanyName company;
            engine::ServerAdmin(creator.settings())
                .addDatabase(company.name, QStringLiteral("shared"), QStringLiteral("\\shared\\") + company.name);
            {
                UserSession mine(creator, company.name);
                InvoiceLedger::createTables(mine.db);
                InvoiceLedger::seed(mine.db);
            }

            // The clerk finds it in the company list, without any box.
            UserSession theirs(clerk, company.name);
            QVERIFY(engine::serverDatabaseNames(clerk.settings()).contains(company.name));
            {
                ScriptedDialogs dialogs;
                CompanyRegistry::CompanyList list;
                list.databases << company.name;
                CompanyRegistry::keepCompanyDatabases(theirs.session, list);
                QCOMPARE(list.databases, QStringList{company.name});
            }

            // ... posts an invoice and a payment against it.
            const Invoicing::PostedInvoice posted = Invoicing::postInvoice(
                theirs.db, InvoiceLedger::settings(false),
                InvoiceLedger::draft(QStringLiteral("I000000041"), QStringLiteral("GBP"),
                                     {InvoiceLedger::line(1, QStringLiteral("Widget"), 2, 10, QStringLiteral("A"))}));
            QVERIFY(posted.documentNumberAdvanced);
            const Payments::PostedPayment paid = Payments::postPayment(
                theirs.db, PaymentLedger::settings(false), InvoiceLedger::customer,
                {{QStringLiteral("I000000041"), 23.5, QStringLiteral("GBP")}},
                {PaymentLedger::tender(Tender::Cash, "10", "16.6667", QStringLiteral("GBP"), QString())},
                QDate::currentDate());
            QCOMPARE(paid.transactions.size(), size_t(1));

            // The creator sees the clerk's work.
            UserSession again(creator, company.name);
            QCOMPARE(paymentRecords(again.db), QStringList{QStringLiteral("I000000041")});
            engine::Table st(again.db, InvoiceLedger::core + QStringLiteral("ST"));
            st.open();
            QCOMPARE(st.recordCount(), 1);
            QCOMPARE(st.fieldByName(QStringLiteral("Invoice")).asString(), QStringLiteral("I000000041"));
        } catch (const EDBISAMEngineError &e) {
            QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e.ErrorCode).arg(e.Message)));
        }
    }

    void listUnreadableByAnOutsiderSaysSo()
    {
        try {
            LoginRole outsider(QStringLiteral("outsider"));
            ServerCompanyName company;
            engine::ServerAdmin(TestServer::settings())
                .addDatabase(company.name, QStringLiteral("shared"), QStringLiteral("\\shared\\") + company.name);
            {
                engine::Session session(uniqueName(QStringLiteral("Maker")));
                session.setSessionType(engine::SessionType::Remote);
                session.setRemoteSettings(TestServer::settings());
                engine::Database db(session, QStringLiteral("Maker"));
                db.setRemoteDatabase(company.name);
                InvoiceLedger::createTables(db);
            }
            UserSession theirs(outsider, company.name);
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk)
                .text(QStringLiteral("These company databases could not be read and are not listed:\r%1\r"
                                     "Please check with your System Administrator")
                          .arg(company.name));
            CompanyRegistry::CompanyList list;
            list.databases << company.name;
            CompanyRegistry::keepCompanyDatabases(theirs.session, list);
            QVERIFY(list.databases.isEmpty());
        } catch (const EDBISAMEngineError &e) {
            QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e.ErrorCode).arg(e.Message)));
        }
    }
};

VANTORELL_TEST(TestSharedServerCompany)
#include "tst_SharedServerCompany.moc"
