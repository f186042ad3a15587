#include "core/CompanyRegistry.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "engine/postgres/ServerCatalog.h"
#include "sales/BorvaneLinkSetup.h"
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

// Makes a company's tables in a server database, as the test superuser.
void makeCompanyTables(const QString &serverDatabase)
{
    engine::Session session(uniqueName(QStringLiteral("Maker")));
    session.setSessionType(engine::SessionType::Remote);
    session.setRemoteSettings(TestServer::settings());
    engine::Database db(session, QStringLiteral("Maker"));
    db.setRemoteDatabase(serverDatabase);
    InvoiceLedger::createTables(db);
}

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
            makeCompanyTables(company.name);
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

    // Looking at a server database (the company lists, the accounts link's
    // search for accounting companies) leaves it as it was: nothing is made
    // in another path's schema, not even the engine's own tables.
    void lookingAtADatabaseMakesNothingInIt()
    {
        try {
            ServerCompanyName plain;
            engine::ServerAdmin(TestServer::settings())
                .addDatabase(plain.name, QString(), QStringLiteral("\\shared\\") + plain.name);
            auto raw = engine::openServerDatabase(TestServer::settings(), plain.name);
            raw->exec(QStringLiteral("CREATE TABLE company (n integer)"));   // by hand, not by the program
            engine::Session session(uniqueName(QStringLiteral("Looker")));
            session.setSessionType(engine::SessionType::Remote);
            session.setRemoteSettings(TestServer::settings());
            ScriptedDialogs dialogs;
            CompanyRegistry::CompanyList list;
            list.databases << plain.name;
            CompanyRegistry::keepCompanyDatabases(session, list);
            QVERIFY(list.databases.isEmpty());
            QVERIFY(!CompanyRegistry::isCompanyDatabase(session, plain.name));
            for (const BorvaneLinkSetup::Candidate &c : BorvaneLinkSetup::scanCandidates(session, QString()))
                QVERIFY(c.location != plain.name);
            QCOMPARE(raw->tableNames(), QStringList{QStringLiteral("company")});
        } catch (const EDBISAMEngineError &e) {
            QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e.ErrorCode).arg(e.Message)));
        }
    }

    // A role that may read the server's catalog but no company in it: the
    // list names the company it cannot read, but not a server database that
    // holds no company (a prefix for new companies, added with `add`), which
    // it leaves out like any other database without a company.
    void onlyCompaniesNamedAsUnreadable()
    {
        try {
            LoginRole reader(QStringLiteral("reader"));
            {
                auto su = superuser();
                const QString who = engine::quoteIdentifier(reader.name);
                su->exec(QStringLiteral("GRANT USAGE ON SCHEMA vantorell_catalog TO %1").arg(who));
                su->exec(QStringLiteral("GRANT SELECT ON vantorell_catalog.databases, vantorell_catalog.paths TO %1")
                             .arg(who));
            }
            ServerCompanyName company;
            ServerCompanyName prefix;
            {
                engine::ServerAdmin admin(TestServer::settings());
                admin.addDatabase(company.name, QString(), QStringLiteral("\\shared\\") + company.name);
                admin.addDatabase(prefix.name, QStringLiteral("prefix"), QStringLiteral("\\shared\\") + prefix.name);
            }
            makeCompanyTables(company.name);
            {
                // opened once, as company creation does: the engine's own tables are there, no company
                engine::Session session(uniqueName(QStringLiteral("Maker")));
                session.setSessionType(engine::SessionType::Remote);
                session.setRemoteSettings(TestServer::settings());
                engine::Database other(session, QStringLiteral("Prefix"));
                other.setRemoteDatabase(prefix.name);
                QVERIFY(other.tableNames().isEmpty());
            }
            UserSession theirs(reader, company.name);
            QVERIFY(engine::serverDatabaseNames(reader.settings()).contains(prefix.name));
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk)
                .text(QStringLiteral("These company databases could not be read and are not listed:\r%1\r"
                                     "Please check with your System Administrator")
                          .arg(company.name));
            CompanyRegistry::CompanyList list;
            list.databases << prefix.name << company.name;
            CompanyRegistry::keepCompanyDatabases(theirs.session, list);
            QVERIFY(list.databases.isEmpty());
        } catch (const EDBISAMEngineError &e) {
            QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e.ErrorCode).arg(e.Message)));
        }
    }
};

VANTORELL_TEST(TestSharedServerCompany)
#include "tst_SharedServerCompany.moc"
