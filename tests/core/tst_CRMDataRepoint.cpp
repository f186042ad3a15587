/*
 * Checks which table names and SQL lines the CRM data module holds after it is pointed at a
 * company, and that rows are then read from the right tables. The usual path is to copy the
 * queries' SQL, create a company in a fixture database, insert a few telling rows, open the
 * company and compare names, lines and rows with what the stub and the accounts core call for. The
 * SQL has to be copied before the company is opened, because opening rewrites lines in place. The
 * tests of naming alone call RepointCompany on a bare module and need no database.
 */
#include "engine/FieldDefs.h"
#include "engine/Query.h"
#include "tests/core/CRMDataFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <map>
#include <vector>

// Pointing the data module's datasets and SQL lines at a company: CRM tables
// by the company's stub, ledger tables by the accounts core.
namespace {

using Queries = std::vector<std::pair<const char *, engine::Query *>>;

// Pairs each query with a label for failure messages and map keys. The pointers are borrowed from
// the module, so the list must not outlive it. A query added here needs an entry in replacedLines
// too, or compareRepointed passes over it.
Queries queriesOf(TCRMDataModule &dm)
{
    return {{"SalesHistoryQry", dm.SalesHistoryQry.get()}, {"SalesStatsQry", dm.SalesStatsQry.get()},
            {"ContactStatsQry", dm.ContactStatsQry.get()}, {"EventsQuery", dm.EventsQuery.get()},
            {"EventsContactsQry", dm.EventsContactsQry.get()}, {"VpContactsQuery", dm.VpContactsQuery.get()}};
}

// The SQL of every query whose lines depend on the company.
std::map<QString, QStringList> sqlOf(TCRMDataModule &dm)
{
    // The line lists are stored by value under the query's name, so the map is a snapshot: a later
    // re-pointing changes the queries but not a map taken earlier.
    std::map<QString, QStringList> out;
    for (const auto &[name, q] : queriesOf(dm))
        out[QLatin1String(name)] = q->sql();
    return out;
}

// "dataset=table" for every per-company table of the module.
QStringList tableNames(TCRMDataModule &dm)
{
    // The order matters, since withoutLink compares the whole list position by position. A table
    // added here must be added at the same place there.
    const std::pair<const char *, engine::Table *> tables[] = {
        {"CustRecs", dm.CustRecs.get()},       {"CustTrans", dm.CustTrans.get()},
        {"AccessFlags", dm.AccessFlags.get()}, {"MailUsers", dm.MailUsers.get()},
        {"CampaignData", dm.CampaignData.get()}, {"IMessage", dm.IMessage.get()},
        {"Events", dm.Events.get()},           {"VpResources", dm.VpResources.get()},
        {"VpEvents", dm.VpEvents.get()},       {"VpContacts", dm.VpContacts.get()},
        {"VpTasks", dm.VpTasks.get()}};
    QStringList out;
    for (const auto &[name, t] : tables)
        out << QLatin1String(name) + u'=' + t->tableName();
    return out;
}

// The lines that re-pointing replaces, as they read after pointing at
// stub and core.
std::map<QString, std::pair<int, QString>> replacedLines(const QString &stub, const QString &core)
{
    // Puts the table name in double quotes as the SQL has it: CRMData3 and RT become "CRMData3RT",
    // quotes included.
    const auto q = [](const QString &table) { return u'"' + table + u'"'; };
    return {{QStringLiteral("SalesHistoryQry"), {15, QStringLiteral("From ") + q(core + QStringLiteral("RT"))}},
            {QStringLiteral("SalesStatsQry"), {11, QStringLiteral("From ") + q(core + QStringLiteral("RT"))}},
            {QStringLiteral("ContactStatsQry"), {13, QStringLiteral("From ") + q(stub + QStringLiteral("EV"))}},
            {QStringLiteral("EventsQuery"), {0, QStringLiteral("Select * from ") + q(stub + QStringLiteral("EV"))}},
            {QStringLiteral("EventsContactsQry"), {0, QStringLiteral("Select * from ") + q(stub + QStringLiteral("CO"))}},
            {QStringLiteral("VpContactsQuery"), {0, QStringLiteral("Select * from ") + q(stub + QStringLiteral("CO"))}}};
}

// Compares each query's lines with the lines it had before: the same number,
// the replaced line as expected, every other line untouched.
void compareRepointed(const std::map<QString, QStringList> &before, const std::map<QString, QStringList> &after,
                      const QString &stub, const QString &core)
{
    // The expected lines drive the loop, and at() throws if a snapshot lacks one of the names, so
    // a query missing from queriesOf cannot pass unnoticed.
    for (const auto &[name, expected] : replacedLines(stub, core)) {
        const QStringList &b = before.at(name);
        const QStringList &a = after.at(name);
        // The sizes are compared first because the loop below uses one index for both lists; with
        // a longer new list, b.at(i) would run past the end. A failed QVERIFY2 leaves this
        // function, not the test that called it, though the test is still recorded as failed.
        QVERIFY2(a.size() == b.size(), qPrintable(name + QStringLiteral(": number of lines changed")));
        for (int i = 0; i < a.size(); ++i) {
            // For SalesStatsQry the text from replacedLines is wanted at i = 11, and the earlier
            // text at every other index. A line inserted instead of replaced would already have
            // failed the size check.
            const QString want = i == expected.first ? expected.second : b.at(i);
            QVERIFY2(a.at(i) == want, qPrintable(QStringLiteral("%1 line %2: %3").arg(name).arg(i).arg(a.at(i))));
        }
    }
}

// Builds the definition of the table that holds the accounts link. withLink creates it in the
// company's own database and fills one row, setting only the fields its kind of connection needs.
engine::TableDef linkTableDefinition()
{
    engine::TableDef def;
    def.name = QStringLiteral("BorvaneLink");
    // Appends to def by reference, so the fields stand in the table in the order of the calls
    // below. The size matters for the String fields; the others leave it at 0.
    auto add = [&def](const char *name, engine::FieldType type, int size = 0) {
        engine::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        def.fields.push_back(f);
    };
    using enum engine::FieldType;
    // withLink stores 1 here together with address, user, port and database for a server, and 0
    // together with SysPath for a local database.
    add("SessionType", Smallint);
    add("RemoteHost", String, 255);
    add("RemoteAddress", String, 15);
    add("RemoteUser", String, 30);
    add("RemotePassword", String, 30);
    add("RemotePort", Integer);
    add("RemoteEncryption", Boolean);
    add("RemoteEncryptionPassword", String, 30);
    add("RemoteCompression", Boolean);
    add("RemoteCompressionFactor", Integer);
    add("RemoteDatabase", String, 255);
    // The prefix of the ledger tables in the linked database: with DATA6 the customers are read
    // from DATA6RA.
    add("Filecore", String, 50);
    add("SysPath", String, 255);
    return def;
}

// Opens the table and leaves it open on its first row. Callers rely on both: a later query can
// follow the current customer, and the rows prove which table the name reached.
QString firstCustomer(engine::Table &customers)
{
    customers.open();
    customers.first();
    const QString code = customers.fieldByName(QStringLiteral("Customer")).asString();
    return code;
}

}

// Each test builds its own module or fixture, so no company or SQL text carries over from one to
// the next. Qt Test runs a slot once for each row its _data partner adds, and here such rows
// mostly choose the database backend.
class TestCRMDataRepoint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutLink_data() { CompanyTestDb::addBackendRows(); }
    void withoutLink()
    {
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // Taken before openCompany, so it holds the lines as the module sets them up itself;
        // afterwards there would be nothing to compare with.
        const auto before = sqlOf(dm);
        CRMDATA_GUARD(fx->createCompany(QStringLiteral("CRMData3")));
        CRMDATA_GUARD(fx->insert(QStringLiteral("CRMData3RA"), {{"Customer", "ACME"}, {"Status", 7.0}}));
        CRMDATA_GUARD(fx->insert(QStringLiteral("CRMData3EV"), {{"CustomerID", 7}, {"Description", "Call"}}));
        CRMDATA_GUARD(fx->openCompany(QStringLiteral("CRMData3")));

        // AccessFlags is the exception in this list: opening a company leaves it at the bare UD,
        // while the other names get the stub as prefix.
        QCOMPARE(tableNames(dm),
                 (QStringList{"CustRecs=CRMData3RA", "CustTrans=CRMData3RT", "AccessFlags=UD", "MailUsers=CRMData3MU",
                              "CampaignData=CRMData3MC", "IMessage=CRMData3IM", "Events=CRMData3EV",
                              "VpResources=CRMData3VR", "VpEvents=CRMData3VE", "VpContacts=CRMData3CO",
                              "VpTasks=CRMData3TK"}));
        // Without a link the ledger tables belong to the company itself, so stub and core are the
        // same.
        compareRepointed(before, sqlOf(dm), QStringLiteral("CRMData3"), QStringLiteral("CRMData3"));
        QCOMPARE(dm.SalesHistoryQry->line(15), QStringLiteral("From \"CRMData3RT\""));

        // The names reach the company's rows.
        CRMDATA_GUARD(QCOMPARE(firstCustomer(*dm.CustRecs), QStringLiteral("ACME")));
        // The parameter must be set before the query opens, since its where line compares
        // CustomerID with CustCo. The value 7 is the CustomerID of the event inserted above.
        CRMDATA_GUARD(dm.EventsQuery->params().setValue(QStringLiteral("CustCo"), 7); dm.EventsQuery->open());
        QCOMPARE(dm.EventsQuery->recordCount(), 1);
        QCOMPARE(dm.EventsQuery->fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("Call"));
    }

    // Create Company names the access-flags table; Open Company leaves it to
    // the rights pass at log-on.
    void accessFlags_data()
    {
        QTest::addColumn<bool>("creating");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open company") << false << QStringLiteral("UD");
        QTest::newRow("create company") << true << QStringLiteral("CRMData3UD");
    }
    // Uses a bare module without a fixture: setting the names touches no company, so none has to
    // exist.
    void accessFlags()
    {
        QFETCH(bool, creating);
        QFETCH(QString, expected);
        TCRMDataModule dm;
        dm.RepointCompany(QStringLiteral("CRMData3"), QStringLiteral("CRMData3"), creating);
        QCOMPARE(dm.AccessFlags->tableName(), expected);
        // The new name replaces the old one whole. From UD as well as from CRMData3UD the result
        // is CRMData8UD, with nothing left of the earlier prefix.
        dm.SetAccessFlagsTable(QStringLiteral("CRMData8"));
        QCOMPARE(dm.AccessFlags->tableName(), QStringLiteral("CRMData8UD"));
    }

    // With an accounts link the ledger tables come from the linked company
    // (its own database, prefix Filecore); CRM tables keep the company's stub.
    void withLink_data() { CompanyTestDb::addBackendRows(); }
    void withLink()
    {
        CRMDATA_FIXTURE(fx);
        QFETCH(QString, backend);
        QString why;
        // A second database on the same backend as the fixture's. create gives null on failure and
        // the reason in why, so the check has to come before accounts is used. The pointer is held
        // to the end of the test because the last reads come from this database.
        std::unique_ptr<CompanyTestDb> accounts = CompanyTestDb::create(backend, &why);
        QVERIFY2(accounts, qPrintable(why));
        TCRMDataModule &dm = *fx->dm;
        const auto before = sqlOf(dm);
        // Both companies have a customer, OWN in the company's own table and LINKED in the
        // accounts database, so the name read later shows which table was used. The link row must
        // be in place before openLinkedCompany, as opening takes the database and the prefix from
        // it.
        CRMDATA_GUARD({
            fx->createCompany(QStringLiteral("CRMData5"));
            fx->insert(QStringLiteral("CRMData5RA"), {{"Customer", "OWN"}, {"Status", 1.0}});
            CompanySchema::createCompanyTables(accounts->db(), QStringLiteral("DATA6"), QStringLiteral("DATA6"), {});
            CRMDataFixture::insert(accounts->db(), QStringLiteral("DATA6RA"), {{"Customer", "LINKED"}, {"Status", 1.0}});
            CRMDataFixture::insert(accounts->db(), QStringLiteral("DATA6RT"),
                                   {{"Date", 154863.0}, {"Transaction", 10101.0}, {"Customer", "LINKED"},
                                    {"Debit or Credit1", "D"}, {"Amount1", 5000.0}, {"BaseAmount1", 5000.0},
                                    {"EurAmount1", 5000.0}});
            engine::Table link(fx->db(), QStringLiteral("BorvaneLink"));
            link.definition() = linkTableDefinition();
            link.createTable();
            const engine::RemoteSettings server = CompanyTestDb::serverSettings();
            if (accounts->isServer())
                CRMDataFixture::insert(fx->db(), QStringLiteral("BorvaneLink"),
                                       {{"SessionType", 1}, {"RemoteAddress", server.address},
                                        {"RemoteUser", server.user}, {"RemotePort", server.port},
                                        {"RemoteDatabase", accounts->location()}, {"Filecore", "DATA6"}});
            else
                CRMDataFixture::insert(fx->db(), QStringLiteral("BorvaneLink"),
                                       {{"SessionType", 0}, {"SysPath", accounts->location()}, {"Filecore", "DATA6"}});
            fx->openLinkedCompany(QStringLiteral("CRMData5"));
        });

        // The core is shared program state, filled from the Filecore field of the link row while
        // the company opens.
        QCOMPARE(TolvaVars::AccountsFileCore, QStringLiteral("DATA6"));
        const QStringList names = tableNames(dm);
        QVERIFY(names.contains(QStringLiteral("CustRecs=DATA6RA")));
        QVERIFY(names.contains(QStringLiteral("CustTrans=DATA6RT")));
        QVERIFY(names.contains(QStringLiteral("Events=CRMData5EV")));
        QVERIFY(names.contains(QStringLiteral("VpContacts=CRMData5CO")));
        // Stub and core differ here, unlike in the other tests that open companies, so a query
        // given the wrong one of the two fails this comparison.
        compareRepointed(before, sqlOf(dm), QStringLiteral("CRMData5"), QStringLiteral("DATA6"));

        // Customers and their history are read from the linked company.
        CRMDATA_GUARD(QCOMPARE(firstCustomer(*dm.CustRecs), QStringLiteral("LINKED")));
        // No parameter is set by hand. CustRecs is open on LINKED after firstCustomer, and the
        // single ledger row inserted above belongs to that customer.
        CRMDATA_GUARD(dm.SalesHistoryQry->open());
        QCOMPARE(dm.SalesHistoryQry->recordCount(), 1);
        // The ledger keeps amounts in hundredths: the debit of 5000.0 comes out of the query as
        // 50.0.
        QCOMPARE(dm.SalesHistoryQry->fieldByName(QStringLiteral("Balance")).asFloat(), 50.0);
    }

    // A second company replaces the lines of the first: each query keeps its
    // number of lines and reads the second company's tables.
    void secondCompany_data() { CompanyTestDb::addBackendRows(); }
    void secondCompany()
    {
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        const auto before = sqlOf(dm);
        // The companies share customer ACME with Status 7 but differ in what can be counted:
        // CRMData3 has one event, CRMData4 has two and a ledger row as well. Equal data would not
        // show whether a query still reads the first company.
        CRMDATA_GUARD({
            fx->createCompany(QStringLiteral("CRMData3"));
            fx->createCompany(QStringLiteral("CRMData4"));
            for (const char *stub : {"CRMData3", "CRMData4"}) {
                const QString s = QLatin1String(stub);
                fx->insert(s + QStringLiteral("RA"), {{"Customer", "ACME"}, {"Status", 7.0}});
                fx->insert(s + QStringLiteral("EV"), {{"CustomerID", 7}, {"EventType", 0}, {"Description", s}});
            }
            fx->insert(QStringLiteral("CRMData4EV"), {{"CustomerID", 7}, {"EventType", 1}});
            fx->insert(QStringLiteral("CRMData4RT"), {{"Date", 154863.0}, {"Transaction", 10101.0},
                                                     {"Customer", "ACME"}, {"Debit or Credit1", "D"},
                                                     {"BaseAmount1", 2500.0}});
            fx->openCompany(QStringLiteral("CRMData3"));
            dm.CustRecs->open();
            dm.ContactStatsQry->open();
        });
        QCOMPARE(dm.ContactStatsQry->fieldByName(QStringLiteral("AllContacts")).asInteger(), 1);

        CRMDATA_GUARD(fx->openCompany(QStringLiteral("CRMData4")));
        // Both were opened on CRMData3. Left open, they would go on showing its rows under the
        // second company's name.
        QVERIFY2(!dm.CustRecs->isActive() && !dm.ContactStatsQry->isActive(), "a company change closes the datasets");
        // The snapshot dates from before the first company, so this also proves that the second
        // opening replaced CRMData3's line and did not add one beside it.
        compareRepointed(before, sqlOf(dm), QStringLiteral("CRMData4"), QStringLiteral("CRMData4"));

        CRMDATA_GUARD({
            dm.CustRecs->open();
            dm.ContactStatsQry->open();
            dm.SalesStatsQry->open();
        });
        // Two events, of EventType 0 and 1, against the one that CRMData3 gave above; a result of
        // 1 would mean the old table was still read.
        QCOMPARE(dm.ContactStatsQry->fieldByName(QStringLiteral("AllContacts")).asInteger(), 2);
        // The ledger row's BaseAmount1 of 2500.0 in hundredths gives 25.0.
        QCOMPARE(dm.SalesStatsQry->fieldByName(QStringLiteral("SalesTotal")).asFloat(), 25.0);
    }

    // Opening a company made before a table had one of its indexes (the
    // invoice lines by transaction, the contacts by name) gives the table the
    // index; creating one leaves the tables to creation.
    void openingOlderCompanyAddsIndex_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("index");
        // Two backends with two tables each make four rows. The backend has to be written out here
        // because each row also carries a table and the index expected on it.
        for (const char *backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s lines", backend) << QString::fromLatin1(backend) << QStringLiteral("CRMData3SI")
                                               << QStringLiteral("Transaction");
            QTest::addRow("%s contacts", backend) << QString::fromLatin1(backend) << QStringLiteral("CRMData3CO")
                                                  << QStringLiteral("Name");
        }
    }
    void openingOlderCompanyAddsIndex()
    {
        QFETCH(QString, table);
        QFETCH(QString, index);
        CRMDATA_FIXTURE(fx);
        // Asks the database again at each call, so the same check serves before and after the
        // openings. A null pointer means the table has no index of that name.
        const auto hasIndex = [&] { return fx->db().table(table).info.index(index) != nullptr; };
        // Makes the older company by creating a current one and rebuilding a single table. The
        // present definition is looked up by name and cut to its first index, which relies on the
        // primary index standing first in the list. The definition has to be assigned before
        // createTable, which builds from it.
        CRMDATA_GUARD({
            const QString stub = QStringLiteral("CRMData3");
            fx->createCompany(stub);
            engine::Table older(fx->db(), table);
            engine::TableDef definition;
            for (const CompanySchema::CompanyTable &entry :
                 CompanySchema::companyTables(stub, stub, CompanySchema::CompanyDetails()))
                if (entry.definition.name == table)
                    definition = entry.definition;
            definition.indexes.resize(1);   // the primary index only
            older.deleteTable();
            older.definition() = definition;
            older.createTable();
        });
        // Confirms the starting point: if the rebuilt table still had the index, the last check
        // would pass without opening having done anything.
        QVERIFY(!hasIndex());
        // The second argument marks the opening as part of creating a company, and in that case
        // the missing index is left alone.
        CRMDATA_GUARD(fx->openCompany(QStringLiteral("CRMData3"), true));
        QVERIFY(!hasIndex());
        CRMDATA_GUARD(fx->openCompany(QStringLiteral("CRMData3")));
        QVERIFY(hasIndex());
    }

    // Lines a window added after the replaced line stay as they are.
    void windowLinesKept()
    {
        TCRMDataModule dm;
        dm.RepointCompany(QStringLiteral("CRMData3"), QStringLiteral("CRMData3"), false);
        engine::Query &q = *dm.EventsQuery;
        q.addLine(QStringLiteral("and (ContactID =:CustContact)"));
        q.addLine(QStringLiteral("Order by Date"));
        dm.RepointCompany(QStringLiteral("CRMData9"), QStringLiteral("DATA2"), false);
        QCOMPARE(q.sql(), (QStringList{"Select * from \"CRMData9EV\"", "where (CustomerID =:CustCo)",
                                       "and (ContactID =:CustContact)", "Order by Date"}));
        // A contact list that a window emptied still gets its line 0.
        dm.VpContactsQuery->clearSql();
        dm.RepointCompany(QStringLiteral("CRMData9"), QStringLiteral("DATA2"), false);
        QCOMPARE(dm.VpContactsQuery->sql(), QStringList{QStringLiteral("Select * from \"CRMData9CO\"")});
    }

    // Open datasets are closed before they are re-pointed (a table cannot be
    // renamed while open), the access-flags table included.
    void closesOpenDatasets()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // Declared outside the guarded block because the loop after it goes through the same
        // datasets again.
        std::vector<engine::Dataset *> open;
        // The company is opened as if just created, so that AccessFlags is named CRMData3UD and
        // can be opened. The list mixes tables and queries on purpose, since both kinds must be
        // closed before their names or lines change.
        CRMDATA_GUARD({
            fx->createCompany(QStringLiteral("CRMData3"));
            fx->createCompany(QStringLiteral("CRMData4"));
            fx->openCompany(QStringLiteral("CRMData3"), true);
            open = {dm.AccessFlags.get(), dm.VpContacts.get(), dm.Events.get(), dm.CustRecs.get(),
                    dm.CustTrans.get(), dm.EventsQuery.get(), dm.SalesStatsQry.get(), dm.VpContactsQuery.get()};
            for (engine::Dataset *d : open)
                d->open();
            dm.RepointCompany(QStringLiteral("CRMData4"), QStringLiteral("CRMData4"), true);
        });
        for (engine::Dataset *d : open)
            QVERIFY(!d->isActive());
        QCOMPARE(dm.AccessFlags->tableName(), QStringLiteral("CRMData4UD"));

        // The rights pass names the table while it is open from an earlier log-on.
        CRMDATA_GUARD(dm.AccessFlags->open(); dm.SetAccessFlagsTable(QStringLiteral("CRMData3")));
        QVERIFY(!dm.AccessFlags->isActive());
        // Opening again shows that the new name leads to a real table, the one created with
        // CRMData3.
        CRMDATA_GUARD(dm.AccessFlags->open());
        QCOMPARE(dm.AccessFlags->tableName(), QStringLiteral("CRMData3UD"));
    }
};

// The .moc include below is needed because a Q_OBJECT class is declared in a .cpp file; without it
// the class's meta-object code is missing at link time.
VANTORELL_TEST(TestCRMDataRepoint)
#include "tst_CRMDataRepoint.moc"
