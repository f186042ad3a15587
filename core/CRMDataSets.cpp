// The data module's tables, queries and data source: where each lives, its
// calculated and lookup fields, its handlers and the display settings of its
// declared fields.
#include "core/CRMData.h"

#include "core/CRMDataSql.h"
#include "core/CompanyTables.h"
#include "engine/CloseAtEnd.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"

using engine::FieldDef;
using engine::FieldType;

namespace {

// Datasets find their session and database by these names, so they must equal the names the
// module's constructor gives to its sessions and databases. A change on one side alone breaks the
// binding.
const QString MainSession = QStringLiteral("CRMSession");
const QString MainDatabase = QStringLiteral("CRMDB");
const QString LedgerSession = QStringLiteral("QZSession");
const QString LedgerDatabase = QStringLiteral("QZ2DB");

// Until a company is opened the per-company tables carry no prefix: names
// that no company database holds.
const QString NoCompany;

// Describes a field that is added to a dataset in code. The size is the length of a text field;
// the number and date fields below leave it at 0.
FieldDef field(const char *name, FieldType type, int size = 0)
{
    FieldDef def;
    def.name = QString::fromLatin1(name);
    def.type = type;
    def.size = size;
    return def;
}

// Binds a new table or query to its session and database by name, which is why no session or
// database object has to be passed in.
template<class D>
std::unique_ptr<D> dataset(const QString &session, const QString &database)
{
    auto d = std::make_unique<D>();
    d->setSessionName(session);
    d->setDatabaseName(database);
    return d;
}

// The ledger flag picks session and database as a pair, so a dataset cannot end up with the
// session of one side and the database of the other.
std::unique_ptr<engine::Table> table(const QString &name, bool ledger = false)
{
    auto t = dataset<engine::Table>(ledger ? LedgerSession : MainSession, ledger ? LedgerDatabase : MainDatabase);
    t->setTableName(name);
    return t;
}

// The two flags are positional: a live query on the main side is written "false, true", a ledger
// query just "true".
std::unique_ptr<engine::Query> query(const QStringList &lines, bool ledger = false, bool live = false)
{
    auto q = dataset<engine::Query>(ledger ? LedgerSession : MainSession, ledger ? LedgerDatabase : MainDatabase);
    q->setSql(lines);
    q->setRequestLive(live);
    return q;
}

void label(engine::Dataset &d, const char *fieldName, const char *text)
{
    // A field that the open dataset lacks is passed over, so a table with fewer columns can still
    // be opened.
    if (engine::Field *f = d.findField(QString::fromLatin1(fieldName)))
        f->setDisplayLabel(QString::fromLatin1(text));
}

// A field the table has but the dataset does not present.
void hide(engine::Dataset &d, const char *fieldName)
{
    if (engine::Field *f = d.findField(QString::fromLatin1(fieldName)))
        f->setVisible(false);
}

}

// Runs setUp once each time the dataset opens. The fields are looked up by name in the open
// dataset, so the settings are applied then and not when the dataset is made.
void TCRMDataModule::SetUpFieldsOnOpen(engine::Dataset &dataset, std::function<void(engine::Dataset &)> setUp)
{
    // A data source of the module's own hears the dataset open before any
    // window's does, and leaves the dataset's event hooks to the windows.
    // Opened while its controls are disabled, the dataset tells its sources
    // only when they are enabled again: "the record changed".
    auto source = std::make_unique<engine::DataSource>(&dataset);
    // The flag is shared because apply is copied into both connections below. With a plain bool
    // each copy would keep its own, and one opening could run setUp twice.
    auto applied = std::make_shared<bool>(false);   // once per opening
    // Traced through: opening finds the flag false, runs setUp and sets it; further signals while
    // open do nothing; closing clears it, so the next opening runs setUp again. The flag is set
    // after setUp, so a set-up that throws is not counted as done.
    auto apply = [&dataset, applied, setUp = std::move(setUp)] {
        if (!dataset.isActive())
            *applied = false;
        else if (!*applied) {
            setUp(dataset);
            *applied = true;
        }
    };
    QObject::connect(source.get(), &engine::DataSource::stateChanged, source.get(), apply);
    // A signal that names a field concerns that field alone and is ignored; one without a field
    // may be the first news of an opening made while controls were disabled.
    QObject::connect(source.get(), &engine::DataSource::dataChanged, source.get(), [apply](engine::Field *f) {
        if (!f)
            apply();
    });
    // The source is kept for the life of the datasets, and its connections end with it. Since
    // apply holds a reference to the dataset, the source has to be destroyed before the dataset.
    m_fieldSetUps.push_back(std::move(source));
}

// Makes every dataset without opening any. Order matters where one dataset takes a raw pointer to
// another: VpResources and CustRecs must exist before the lookup fields of Events and EventsQuery,
// and DataSource1 before the queries that take parameters from it.
void TCRMDataModule::CreateDatasets()
{
    using namespace CompanyTables;
    const QString &stub = NoCompany;
    const QString &core = NoCompany;

    Company = table(Fixed::Company);
    Staff = table(Fixed::Staff);
    AccessFlags = table(tableName(stub, Suffix::AccessFlags));
    MailUsers = table(tableName(stub, Suffix::MailUsers));
    // The handlers capture this module, so the datasets must not outlive it; DestroyDatasets in
    // the destructor sees to that.
    MailUsers->onNewRecord = [this](engine::Dataset &d) { MailUsersNewRecord(d); };

    VpResources = table(tableName(stub, Suffix::Resources));
    VpEvents = table(tableName(stub, Suffix::PlannerEvents));
    VpContacts = table(tableName(stub, Suffix::Contacts));
    VpTasks = table(tableName(stub, Suffix::Tasks));
    VpContactsQuery = query(CRMDataSql::contactsQuery(stub), false, true);
    IMessage = table(tableName(stub, Suffix::MessageNotes));

    CampaignData = table(tableName(stub, Suffix::Campaigns));
    CampaignData->addCalculatedField(field("Duration", FieldType::Integer));
    CampaignData->onCalcFields = [this](engine::Dataset &d) { CampaignDataCalcFields(d); };

    // Ledger side first: the activities look customers up in CustRecs.
    CustRecs = table(tableName(core, Suffix::LedgerCustomers), true);
    // These four are filled by CustRecsCalcFields, which divides stored hundredths by 100: a
    // BaseBalance of 12345 becomes a Balance of 123.45.
    for (const char *name : {"Balance", "EBalance", "Limit", "ELimit"})
        CustRecs->addCalculatedField(field(name, FieldType::Float));
    CustRecs->onCalcFields = [this](engine::Dataset &d) { CustRecsCalcFields(d); };
    CustTrans = table(tableName(core, Suffix::LedgerTransactions), true);
    CustTrans->setIndexFieldNames(QStringLiteral("Customer"));
    DataSource1 = std::make_unique<engine::DataSource>(CustRecs.get());

    Events = table(tableName(stub, Suffix::Events));
    Events->addLookupField(field("Person", FieldType::String, 40),
                           {VpResources.get(), QStringLiteral("ResourceID"), QStringLiteral("ResourceID"),
                            QStringLiteral("Description")});
    // Here the paired key fields have different names, CustomerID and Status, unlike the
    // ResourceID pair above. Code and name are two lookups over the same pair.
    Events->addLookupField(field("Customer Code", FieldType::String, 6),
                           {CustRecs.get(), QStringLiteral("CustomerID"), QStringLiteral("Status"),
                            QStringLiteral("Customer")});
    Events->addLookupField(field("Customer Name", FieldType::String, 40),
                           {CustRecs.get(), QStringLiteral("CustomerID"), QStringLiteral("Status"),
                            QStringLiteral("Company")});
    SetUpFieldsOnOpen(*Events, [](engine::Dataset &d) { hide(d, "EValue"); });

    EventsQuery = query(CRMDataSql::eventsQuery(stub));
    EventsQuery->addCalculatedField(field("Contact", FieldType::String, 50));
    EventsQuery->addCalculatedField(field("Contact Type", FieldType::String, 12));
    EventsQuery->addCalculatedField(field("Category", FieldType::String, 15));
    // Owner is a lookup, while Contact is calculated: EventsQueryCalcFields joins first and last
    // name and falls back to "Unknown", which needs code.
    EventsQuery->addLookupField(field("Owner", FieldType::String, 50),
                                {VpResources.get(), QStringLiteral("ResourceID"), QStringLiteral("ResourceID"),
                                 QStringLiteral("Description")});
    EventsQuery->onCalcFields = [this](engine::Dataset &d) { EventsQueryCalcFields(d); };
    SetUpFieldsOnOpen(*EventsQuery, [this](engine::Dataset &d) {
        label(d, "EValue", "Value");
        hide(d, "Invoice");
        // The text hook belongs to the field and not to the dataset, so it is attached in the
        // set-up at each opening.
        if (engine::Field *f = d.findField(QStringLiteral("Followup")))
            f->onGetText = [this](const engine::Field &sender) { return EventsQueryFollowupGetText(sender); };
    });

    EventsContactsQry = query(CRMDataSql::eventsContacts(stub), false, true);
    ContactStatsQry = query(CRMDataSql::contactStats(stub));
    // The query's parameter follows the current row of CustRecs through DataSource1.
    ContactStatsQry->setParamsSource(DataSource1.get());

    SalesHistoryQry = query(CRMDataSql::salesHistory(core), true);
    // SalesHistoryQryCalcFields adds the customer's opening balance to the row's running balance:
    // with a Beginning Balance of 12000 hundredths and a Balance of 30, TLB is 150. While CustRecs
    // is closed the opening balances count as 0.
    for (const char *name : {"TLB", "TEB", "TBB"})
        SalesHistoryQry->addCalculatedField(field(name, FieldType::Currency));
    SalesHistoryQry->addCalculatedField(field("TranDate", FieldType::Date));
    SalesHistoryQry->onCalcFields = [this](engine::Dataset &d) { SalesHistoryQryCalcFields(d); };
    SalesHistoryQry->setParamsSource(DataSource1.get());
    SetUpFieldsOnOpen(*SalesHistoryQry, [](engine::Dataset &d) {
        // Columns of different currencies get the same caption, so code has to tell them apart by
        // field name and not by label.
        for (const char *name : {"ECredit", "BCredit"})
            label(d, name, "Credit");
        for (const char *name : {"EDebit", "BDebit"})
            label(d, name, "Debit");
        for (const char *name : {"EBalance", "BBalance", "TLB", "TEB", "TBB"})
            label(d, name, "Balance");
    });

    SalesStatsQry = query(CRMDataSql::salesStats(core), true);
    SalesStatsQry->setParamsSource(DataSource1.get());

    QZ2Link = table(Fixed::BorvaneLink);

    // The SQL of these five takes no company prefix, and RepointCompany leaves them as they are.
    NeedApptsQuery = query(CRMDataSql::needAppts());
    GetApptQuery = query(CRMDataSql::getAppt(), false, true);
    ApptSchedulesQuery = query(CRMDataSql::apptSchedules(), false, true);
    DeleteApptQuery = query(CRMDataSql::deleteAppt());
    DeleteApptLinkQuery = query(CRMDataSql::deleteApptLink());
}

// Takes the datasets down in an order that keeps every pointer between them valid, before the
// destructor removes databases and sessions. A new dataset has to be added to one of the lists
// here to keep that order.
void TCRMDataModule::DestroyDatasets()
{
    // Queries and the data sources first, then the tables they read.
    m_fieldSetUps.clear();
    // The lists hold addresses because a unique_ptr cannot be copied into an initialiser list;
    // queries and tables need separate loops as their types differ.
    for (auto *q : {&VpContactsQuery, &EventsQuery, &EventsContactsQry, &ContactStatsQry, &SalesHistoryQry,
                    &SalesStatsQry, &NeedApptsQuery, &GetApptQuery, &ApptSchedulesQuery, &DeleteApptQuery,
                    &DeleteApptLinkQuery})
        q->reset();
    // Comes after the queries that draw parameters from it and before CustRecs, which it points
    // at.
    DataSource1.reset();
    // Events looks up VpResources and CustRecs.
    for (auto *t : {&Events, &Company, &Staff, &AccessFlags, &MailUsers, &VpResources, &VpEvents, &VpContacts,
                    &VpTasks, &IMessage, &CampaignData, &QZ2Link, &CustRecs, &CustTrans})
        t->reset();
}

BorvaneLinkRow TCRMDataModule::ReadLinkRow()
{
    engine::Table &t = *QZ2Link;
    // Declared before the opening so that the table is closed on every way out, including the
    // exception for an empty table.
    const engine::CloseAtEnd closeLink(t);
    t.open();
    BorvaneLinkRow r;
    t.first();
    if (t.isEmpty())
        engine::raise(engine::InvalidOperation, QStringLiteral("The accounts link holds no row"));
    // These read the current row, so they are used only after the check for an empty table.
    auto text = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name)).asString(); };
    auto number = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name)).asInteger(); };
    auto flag = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name)).asBoolean(); };
    r.SessionType = number("SessionType");
    r.RemoteHost = text("RemoteHost");
    r.RemoteAddress = text("RemoteAddress");
    r.RemoteUser = text("RemoteUser");
    r.RemotePassword = text("RemotePassword");
    // The stored port replaces the struct's default of 12005.
    r.RemotePort = number("RemotePort");
    r.RemoteEncryption = flag("RemoteEncryption");
    r.RemoteEncryptionPassword = text("RemoteEncryptionPassword");
    r.RemoteCompression = flag("RemoteCompression");
    r.RemoteCompressionFactor = number("RemoteCompressionFactor");
    r.RemoteDatabase = text("RemoteDatabase");
    r.Filecore = text("Filecore");
    r.SysPath = text("SysPath");
    // The values are copied into the result, so the caller can use them after the table has
    // closed.
    return r;
}
