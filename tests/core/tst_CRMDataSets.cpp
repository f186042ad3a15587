/*
 * Opens the data module's datasets on a company freshly created in a fixture database and checks
 * what they present: fields, labels, visibility, defaults, cut texts, lookups and the appointment
 * statements. Each test creates the company first, inserts what it needs, and then opens the
 * company so that the datasets point at its tables. Values written through a dataset are checked
 * after closing and reopening it, so that they come from the database and not from the edit
 * buffer.
 */
#include "engine/Query.h"
#include "tests/core/CRMDataFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

// The data module's datasets on a company the program created: every table
// and query opens, the fields the module declares are there, and the
// appointment queries, field defaults and lookups behave as the windows
// expect.
namespace {

// The prefix of the test company's tables. Some tests write table names out in full, such as
// CRMData3RA, so a new value here means changing those as well.
const QString Stub = QStringLiteral("CRMData3");

// Lists names in field order, lookup fields included, so a caller can check position as well as
// presence. The dataset should be open, so that its fields exist.
QStringList fieldNames(engine::Dataset &d)
{
    QStringList out;
    for (int i = 0; i < d.fieldCount(); ++i)
        out << d.field(i).fieldName();
    return out;
}

QStringList visibleLabels(engine::Dataset &d, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names) {
        const engine::Field *f = d.findField(n);
        out << (!f ? QStringLiteral("<none>") : f->isVisible() ? f->displayLabel() : QStringLiteral("<hidden>"));
    }
    return out;
}

}

// The tests that add backend rows cover what depends on the database, such as statements and
// lookups; the others check settings of the module itself and run on SQLite alone.
class TestCRMDataSets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every dataset of the module opens on a newly created company, with its
    // parameters unset (no rows for the per-customer queries).
    void everyDatasetOpens_data() { CompanyTestDb::addBackendRows(); }
    void everyDatasetOpens()
    {
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // Opened with the creating flag, which names the access-flags table CRMData3UD. A plain
        // opening would leave it at UD, and AccessFlags is among the datasets opened below.
        CRMDATA_GUARD(fx->createCompany(Stub); fx->openCompany(Stub, true));
        // Tables and queries are held by their common base, so one loop can open both. The two
        // delete statements are left out because they return no rows; they are run by execSQL
        // further down.
        const std::pair<const char *, engine::Dataset *> datasets[] = {
            {"Company", dm.Company.get()},
            {"Staff", dm.Staff.get()},
            {"AccessFlags", dm.AccessFlags.get()},
            {"MailUsers", dm.MailUsers.get()},
            {"VpResources", dm.VpResources.get()},
            {"VpEvents", dm.VpEvents.get()},
            {"VpContacts", dm.VpContacts.get()},
            {"VpTasks", dm.VpTasks.get()},
            {"VpContactsQuery", dm.VpContactsQuery.get()},
            {"IMessage", dm.IMessage.get()},
            {"CampaignData", dm.CampaignData.get()},
            {"CustRecs", dm.CustRecs.get()},
            {"CustTrans", dm.CustTrans.get()},
            {"Events", dm.Events.get()},
            {"EventsQuery", dm.EventsQuery.get()},
            {"EventsContactsQry", dm.EventsContactsQry.get()},
            {"ContactStatsQry", dm.ContactStatsQry.get()},
            {"SalesHistoryQry", dm.SalesHistoryQry.get()},
            {"SalesStatsQry", dm.SalesStatsQry.get()},
            {"NeedApptsQuery", dm.NeedApptsQuery.get()},
            {"GetApptQuery", dm.GetApptQuery.get()},
            {"ApptSchedulesQuery", dm.ApptSchedulesQuery.get()},
        };
        for (const auto &[name, d] : datasets) {
            // An engine error is caught for each dataset, so that the failure names the one that
            // would not open along with the error's code and text. QFAIL then leaves the test, and
            // the datasets after it are not tried.
            try {
                d->open();
            } catch (const EDBISAMEngineError &e) {
                QFAIL(qPrintable(QStringLiteral("%1: engine error %2: %3").arg(QLatin1String(name)).arg(e.ErrorCode).arg(e.Message)));
            }
            QVERIFY2(d->isActive(), name);
        }
        // The seeded rows of the new company are there.
        QCOMPARE(dm.Staff->fieldByName(QStringLiteral("User")).asString(), QStringLiteral("KOBLIN"));
        QCOMPARE(dm.Company->fieldByName(QStringLiteral("FileStub")).asString(), Stub);
        QVERIFY(dm.AccessFlags->fieldByName(QStringLiteral("ShowMoney")).asBoolean());
        QVERIFY(dm.EventsQuery->isEmpty());
        QVERIFY(dm.SalesStatsQry->isEmpty());
        // The per-customer queries are read-only results, the contact queries live.
        QVERIFY(!dm.SalesHistoryQry->canModify());
        QVERIFY(dm.VpContactsQuery->canModify());
        QVERIFY(dm.EventsContactsQry->canModify());

        // The statements run.
        dm.DeleteApptQuery->params().setValue(QStringLiteral("ApptID"), QStringLiteral("none"));
        // No appointment has the ID none, so both statements run in full against the real tables
        // without removing anything, and the first must report 0 rows.
        dm.DeleteApptLinkQuery->params().setValue(QStringLiteral("ApptID"), QStringLiteral("none"));
        CRMDATA_GUARD(dm.DeleteApptQuery->execSQL(); dm.DeleteApptLinkQuery->execSQL());
        QCOMPARE(dm.DeleteApptQuery->rowsAffected(), 0);
    }

    // The fields each dataset presents beyond its table's, and the labels
    // and visibility of its declared fields.
    void declaredFields()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // Four datasets are opened plainly, while Events is opened with its controls disabled. The
        // checks on Events below therefore show that its lookups and field settings are applied in
        // that case too.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->openCompany(Stub);
            for (engine::Dataset *d : std::initializer_list<engine::Dataset *>{
                     dm.EventsQuery.get(), dm.SalesHistoryQry.get(), dm.CustRecs.get(), dm.CampaignData.get()})
                d->open();
            // A window may open a dataset with its controls disabled.
            dm.Events->disableControls();
            dm.Events->open();
            dm.Events->enableControls();
        });
        // Lookups follow the data fields; the table's EValue is not shown.
        QCOMPARE(fieldNames(*dm.Events).mid(dm.Events->fieldCount() - 3),
                 (QStringList{"Person", "Customer Code", "Customer Name"}));
        // Events hides EValue and shows Invoice under its own name. EventsQuery, checked next,
        // does the reverse: EValue is shown with the label Value and Invoice is hidden.
        QCOMPARE(visibleLabels(*dm.Events, {"Value", "EValue", "Invoice"}),
                 (QStringList{"Value", "<hidden>", "Invoice"}));
        QCOMPARE(visibleLabels(*dm.EventsQuery, {"EValue", "Invoice", "Contact", "Contact Type", "Category", "Owner"}),
                 (QStringList{"Value", "<hidden>", "Contact", "Contact Type", "Category", "Owner"}));
        // Different fields may share one label: Credit and ECredit both read Credit, and EBalance,
        // TLB, TEB and TBB all read Balance. Code that looks for a column must go by field name,
        // as the label does not single one out.
        QCOMPARE(visibleLabels(*dm.SalesHistoryQry, {"Credit", "ECredit", "BDebit", "EBalance", "TLB", "TEB", "TBB",
                                                     "TranDate"}),
                 (QStringList{"Credit", "Credit", "Debit", "Balance", "Balance", "Balance", "Balance", "TranDate"}));
        // On the customers table the E fields keep their own names as labels, unlike ECredit and
        // EBalance in the sales history.
        QCOMPARE(visibleLabels(*dm.CustRecs, {"Balance", "EBalance", "Limit", "ELimit"}),
                 (QStringList{"Balance", "EBalance", "Limit", "ELimit"}));
        QCOMPARE(dm.CampaignData->fieldByName(QStringLiteral("Duration")).dataType(), engine::FieldType::Integer);

        // Reopened, the settings hold.
        CRMDATA_GUARD(dm.EventsQuery->close(); dm.EventsQuery->open());
        // Closing and opening could build the fields anew and lose label and visibility, so both
        // are read a second time.
        QCOMPARE(visibleLabels(*dm.EventsQuery, {"EValue", "Invoice"}), (QStringList{"Value", "<hidden>"}));
    }

    // A new mail-settings row allows relaying and SMTP authentication.
    void mailUserDefaults()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        engine::Table &mu = *fx->dm->MailUsers;
        // The row is appended but not posted yet, so the two checks that follow read the defaults
        // as a user would first see them.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->openCompany(Stub);
            mu.open();
            mu.append();
        });
        QVERIFY(mu.fieldByName(QStringLiteral("AllowRelay")).asBoolean());
        QVERIFY(mu.fieldByName(QStringLiteral("SMTPAuth")).asBoolean());
        // One default is overridden and the other left. After the reopening the row must be found
        // again with locate, since opening does not keep the position; the stored row then has
        // AllowRelay true and SMTPAuth false.
        CRMDATA_GUARD({
            mu.fieldByName(QStringLiteral("UserName")).setValue(QStringLiteral("ann@tolva.example"));
            mu.fieldByName(QStringLiteral("SMTPAuth")).setValue(false);   // the user's choice stands
            mu.post();
            mu.close();
            mu.open();
            QVERIFY(mu.locate(QStringLiteral("UserName"), QStringLiteral("ann@tolva.example")));
        });
        QVERIFY(mu.fieldByName(QStringLiteral("AllowRelay")).asBoolean());
        QVERIFY(!mu.fieldByName(QStringLiteral("SMTPAuth")).asBoolean());
        // The seeded row was written by the schema, not through the dataset.
        CRMDATA_GUARD(QVERIFY(mu.locate(QStringLiteral("UserName"), QStringLiteral("KOBLIN"))));
        // False here shows that the default is given when a row is appended through the dataset.
        // Rows written straight to the table do not get it.
        QVERIFY(!mu.fieldByName(QStringLiteral("AllowRelay")).asBoolean());
    }

    // A text longer than the table keeps is cut to the stored size when
    // posted (customer names: 30 characters stored), not refused.
    void longTextIsCut()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        const QString name = QStringLiteral("Tolva Harbour Trading Company Limited");   // 37 characters
        // The dataset is closed and opened after posting so that the name compared is the stored
        // one, not the 37 characters still in the buffer.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->openCompany(Stub);
            dm.CustRecs->open();
            dm.CustRecs->append();
            dm.CustRecs->fieldByName(QStringLiteral("Customer")).setValue(QStringLiteral("TOLVA"));
            dm.CustRecs->fieldByName(QStringLiteral("Name")).setValue(name);
            dm.CustRecs->post();
            dm.CustRecs->close();
            dm.CustRecs->open();
        });
        // The 30 characters kept end with the space after Company, so the comparison also requires
        // that this trailing space survives storing and reading.
        QCOMPARE(dm.CustRecs->fieldByName(QStringLiteral("Name")).asString(), name.left(30));
    }

    // One schedule's appointments in a date range; one appointment and its
    // schedules, editable; deleting an appointment and its links.
    void appointmentQueries_data() { CompanyTestDb::addBackendRows(); }
    void appointmentQueries()
    {
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // Each appointment tests one condition for schedule ANN from 1 to 10 March. A1 and A2 lie
        // wholly inside. A3 ends on the first day but starts before it, A4 starts on the last day
        // but ends after it, and A5 belongs to BOB only.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            struct Appt { const char *id; QDate start; QDate end; const char *schedules; };
            const Appt appts[] = {
                {"A1", QDate(2024, 3, 4), QDate(2024, 3, 4), "ANN,BOB"},
                {"A2", QDate(2024, 3, 8), QDate(2024, 3, 9), "ANN"},
                {"A3", QDate(2024, 2, 28), QDate(2024, 3, 1), "ANN"},   // starts before the range
                {"A4", QDate(2024, 3, 10), QDate(2024, 3, 12), "ANN"},  // ends after it
                {"A5", QDate(2024, 3, 5), QDate(2024, 3, 5), "BOB"},
            };
            for (const Appt &a : appts) {
                // The description repeats the ID, so the list collected from the query tells which
                // appointments were found.
                fx->insert(QStringLiteral("GroupAppt"), {{"ApptID", a.id}, {"StartDate", a.start}, {"EndDate", a.end},
                                                         {"Description", QString::fromLatin1(a.id)}});
                // ANN,BOB gives two link rows for A1. The names are stored in lower case while the
                // query is asked for ANN, so the match must not depend on case.
                for (const QString &s : QString::fromLatin1(a.schedules).split(u','))
                    fx->insert(QStringLiteral("GroupLink"), {{"SchedName", s.toLower()}, {"ApptID", a.id}});
            }
            fx->openCompany(Stub);
        });

        engine::Query &need = *dm.NeedApptsQuery;
        need.params().setValue(QStringLiteral("SchedName"), QStringLiteral("ANN"));
        need.params().setValue(QStringLiteral("D1"), QDate(2024, 3, 1));
        need.params().setValue(QStringLiteral("D2"), QDate(2024, 3, 10));
        QStringList found;
        CRMDATA_GUARD({
            need.open();
            for (need.first(); !need.eof(); need.next())
                found << need.fieldByName(QStringLiteral("Description")).asString();
        });
        // The query's order is not part of the test, so the names are sorted before they are
        // compared.
        found.sort();
        QCOMPARE(found, (QStringList{"A1", "A2"}));

        // Live: the appointment is changed through the query.
        engine::Query &get = *dm.GetApptQuery;
        get.params().setValue(QStringLiteral("ApptID"), QStringLiteral("A2"));
        // The change is posted through the query's own result, which works only if the query is
        // live. Its effect is checked at the end through NeedApptsQuery, a different query on the
        // same appointments.
        CRMDATA_GUARD({
            get.open();
            get.edit();
            get.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("moved"));
            get.post();
            get.close();
        });
        engine::Query &schedules = *dm.ApptSchedulesQuery;
        schedules.params().setValue(QStringLiteral("ApptID"), QStringLiteral("A1"));
        CRMDATA_GUARD(schedules.open());
        // A1 was linked to ann and bob, hence two rows.
        QCOMPARE(schedules.recordCount(), 2);

        // An appointment and its links are removed by separate statements, so both need the ID
        // set. Running just one would leave links without an appointment, or an appointment that
        // no schedule shows.
        dm.DeleteApptQuery->params().setValue(QStringLiteral("ApptID"), QStringLiteral("A1"));
        dm.DeleteApptLinkQuery->params().setValue(QStringLiteral("ApptID"), QStringLiteral("A1"));
        CRMDATA_GUARD(dm.DeleteApptQuery->execSQL(); dm.DeleteApptLinkQuery->execSQL());
        QCOMPARE(dm.DeleteApptQuery->rowsAffected(), 1);
        QCOMPARE(dm.DeleteApptLinkQuery->rowsAffected(), 2);

        // An open query keeps its earlier result, so it is closed and opened to run again with the
        // parameters it still has. A1 is gone and A2 now carries its new description, which leaves
        // the single entry moved.
        CRMDATA_GUARD({
            need.close();
            need.open();
            found.clear();
            for (need.first(); !need.eof(); need.next())
                found << need.fieldByName(QStringLiteral("Description")).asString();
        });
        QCOMPARE(found, QStringList{QStringLiteral("moved")});
    }

    // Person, Customer Code and Customer Name of an activity come from the
    // resources and the ledger customers while those are open.
    void eventLookups_data() { CompanyTestDb::addBackendRows(); }
    void eventLookups()
    {
        CRMDATA_FIXTURE(fx);
        TCRMDataModule &dm = *fx->dm;
        // Reads the three lookup fields from the current row of Events at the moment of the call,
        // so the same lambda serves before and after the lookup tables are opened.
        auto shown = [&dm] {
            return QStringList{dm.Events->fieldByName(QStringLiteral("Person")).asString(),
                               dm.Events->fieldByName(QStringLiteral("Customer Code")).asString(),
                               dm.Events->fieldByName(QStringLiteral("Customer Name")).asString()};
        };
        // The event refers to its customer by number: CustomerID 30 matches the Status 30.0 of
        // BETA, not its code. ACME with 29 stands beside it, so a lookup that merely took the
        // first customer would give the wrong name.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            fx->insert(QStringLiteral("CRMData3RA"), {{"Customer", "ACME"}, {"Company", "Acme Ltd"}, {"Status", 29.0}});
            fx->insert(QStringLiteral("CRMData3RA"), {{"Customer", "BETA"}, {"Company", "Beta plc"}, {"Status", 30.0}});
            fx->insert(QStringLiteral("CRMData3EV"), {{"CustomerID", 30}, {"ResourceID", 1}});
            fx->openCompany(Stub);
            dm.Events->open();
        });
        // The resources and the customers are still closed, so the lookups give empty texts and
        // raise no error.
        QCOMPARE(shown(), (QStringList{"", "", ""}));
        // The refresh comes last, once both tables are open, so that the lookup values of the
        // current event are worked out again from them.
        CRMDATA_GUARD(dm.VpResources->open(); dm.CustRecs->open(); dm.Events->refresh());
        QCOMPARE(shown(), (QStringList{"KOBLIN", "BETA", "Beta plc"}));
        // The lookup found BETA without moving CustRecs, which still stands on ACME. Otherwise
        // showing an activity would change the customer a window has selected.
        QCOMPARE(dm.CustRecs->fieldByName(QStringLiteral("Customer")).asString(), QStringLiteral("ACME"));
    }
};

VANTORELL_TEST(TestCRMDataSets)
#include "tst_CRMDataSets.moc"
