// The CRM tables of a company: users and their rights, contacts, activities,
// the planner, tasks, campaigns, message notes and the company's own details.
#include "core/CompanySchemaFields.h"

namespace CompanySchema {

using namespace build;
using enum engine::FieldType;

namespace {

// The seeded user: log-on name and password "KOBLIN", resource number 1.
const char *const SeedUser = "KOBLIN";

// Builds the log-on table. setPrimary overwrites the index that table() put at the front of the
// list, so User becomes the unique key in place of the row number. With case ignored, "Ann" and
// "ANN" cannot both be added.
CompanyTable staff()
{
    CompanyTable t{table(QStringLiteral("Staff")), {}};
    add(t.definition, {{"User", String, 40}, {"Password", String, 10}, {"Access", Smallint}, {"DOB", Date}});
    // No two users may differ only in letter case.
    setPrimary(t.definition, primaryIndex("User", true));
    // The same constant fills both fields, so a longer seeded name would have to fit the 10
    // characters of Password as well as the 40 of User. DOB is not named here and stays null.
    t.seedRows = {seedRow(t.definition, {{"User", SeedUser}, {"Password", SeedUser}, {"Access", 1}})};
    return t;
}

// Builds one Boolean column per right, keyed by resource number. The seed row is derived from the
// finished field list, so a right added to the list below gets both its column and its true value
// in the seeded row.
CompanyTable accessFlags(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("UD")), {}};
    t.definition.description = QStringLiteral("Access Control Table");
    add(t.definition, {{"ResourceID", Integer}});
    // The order of this list becomes the column order, after ResourceID. Its 28 names make a table
    // of 29 fields.
    for (const char *right : {"Backup", "Restore", "Delete", "Diary", "Todo", "Campaign", "Forecast", "Funnel",
                              "Company", "Personnel", "Customer", "Contact", "History", "Event", "Notes",
                              "Invoice", "Payment", "Phone", "Email", "Chat", "InstMess", "Network", "Link",
                              "Import", "Currency", "Tax", "EmailAccount", "ShowMoney"})
        add(t.definition, QString::fromLatin1(right), Boolean);
    // The seeded user holds every right: every field after the first is true.
    SeedRow row = seedRow(t.definition, {{"ResourceID", 1}});
    // Starts at 1 because field 0, ResourceID, already has its value in the row. With 29 fields, i
    // runs from 1 to 28. The loop does not look at the type, so a field added after ResourceID
    // that is not a right would also be seeded with true.
    for (std::size_t i = 1; i < t.definition.fields.size(); ++i)
        row.values.emplace_back(t.definition.fields[i].name, true);
    t.seedRows = {row};
    return t;
}

// Keeps the row-number primary index from table() and has no seed rows, so a new company starts
// without campaigns. Some field names contain spaces and must be written exactly so wherever they
// are used.
CompanyTable campaigns(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("MC")), {}};
    add(t.definition, {
        {"Campaign", String, 40},
        {"Manager", String, 40},
        {"Objective", Memo},
        {"Category", String, 30},
        {"Start Date", Date},
        {"End Date", Date},
        {"Description", Memo},
        {"Budget", Currency},
        {"EBudget", Currency},
        {"Documents", Memo},
        {"Results", Memo},
        {"Steps", Memo},   // the planned steps as a timeline item stream
    });
    return t;
}

// The one table here that uses the creation details. Its row also records the stub, which must be
// the same one that names the other tables, since later code can find them only by that prefix;
// crmTables passes one stub to both.
CompanyTable company(const QString &stub, const CompanyDetails &details)
{
    CompanyTable t{table(QStringLiteral("Company")), {}};
    t.definition.description = QStringLiteral("Company details");
    // FileStub holds 10 characters. "CRMData" takes 7 of them, which leaves room for numbers up to
    // 999.
    add(t.definition, {
        {"CoName", String, 100},
        {"Address1", String, 100},
        {"Address2", String, 100},
        {"Address3", String, 100},
        {"Address4", String, 100},
        {"Phone", String, 20},
        {"Fax", String, 20},
        {"VatNum", String, 20},        // sales-tax registration number
        {"eMailStub", String, 100},    // the mail domain
        {"eMailFull", String, 100},    // the company's mail address
        {"CommsServer", String, 100},  // host of the company mail server; empty = none
        {"FileStub", String, 10},      // table-name prefix of the per-company tables
    });
    // Address4 and CommsServer are left out and stay null. The mail domain is worked out here
    // once, so code that later changes eMailFull has to set eMailStub again. seedRow copies field
    // names without checking them against the definition, so a misspelt name goes unnoticed while
    // the list is built.
    t.seedRows = {seedRow(t.definition, {
        {"CoName", details.name},
        {"Address1", details.address1},
        {"Address2", details.address2},
        {"Address3", details.address3},
        {"Phone", details.phone},
        {"Fax", details.fax},
        {"VatNum", details.taxNumber},
        {"eMailFull", details.email},
        {"eMailStub", mailDomain(details.email)},
        {"FileStub", stub},
    })};
    return t;
}

// Builds the contact table in column order: 15 named fields, then the numbered groups with
// Category and Email between them, 41 in all.
CompanyTable contacts(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("CO")), {}};
    t.definition.lastAutoInc = 28;   // the first contact gets 29
    add(t.definition, {
        {"ContactID", AutoInc},
        {"ResourceID", Integer},       // owner; 0 for a customer's own row
        {"FirstName", String, 50},
        {"LastName", String, 50},
        {"BirthDate", Date},
        {"Anniversary", Date},
        {"Title", String, 50},
        {"Company", String, 50},
        {"Job_Position", String, 30},
        {"Address", String, 100},
        {"City", String, 50},
        {"State", String, 25},
        {"Zip", String, 10},
        {"Country", String, 25},
        {"Note", String, 255},
    });
    // Both bounds are included, so this adds Phone1 to Phone5. The next call adds a matching
    // PhoneType1 to PhoneType5, and the two are paired by their number.
    addNumbered(t.definition, "Phone", 1, 5, String, 25);
    addNumbered(t.definition, "PhoneType", 1, 5, Integer);
    add(t.definition, {{"Category", Integer}, {"Email", String, 100}});
    addNumbered(t.definition, "Custom", 1, 4, String, 100);
    // Unlike the groups above, this one counts from 0, so 0 to 9 gives ten fields.
    addNumbered(t.definition, "UserField", 0, 9, String, 100);
    setPrimary(t.definition, primaryIndex("RecordID;ContactID"));
    // The contact lists show contacts in name order and jump to a letter:
    // both are index seeks, whatever the number of contacts.
    t.definition.indexes.push_back(secondaryIndex("Name", "LastName;FirstName", true));
    return t;
}

// Builds the activity table, whose secondary indexes each serve a different way of looking up or
// sorting the same rows.
CompanyTable activities(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("EV")), {}};
    t.definition.description = QStringLiteral("General  Events");
    t.definition.lastAutoInc = 13;   // the first activity gets 14
    add(t.definition, {
        {"EventID", AutoInc},
        {"CustomerID", Integer},
        {"ContactID", Integer},
        {"ResourceID", Integer},
        {"EventType", Integer},
        {"Date", Date},
        {"Time", Time},
        {"Description", String, 30},
        {"Product", String, 15},
        {"Followup", Memo},
        {"Probability", Smallint},
        {"Value", Currency},
        {"EValue", Currency},
        {"Status", Smallint},
        {"Referrer", String, 50},
        {"Sales Person", Integer},
        {"Note", Memo},
        {"Invoice", String, 10},
    });
    // The key begins with the row number, so activities that share a Date do not collide.
    setPrimary(t.definition, primaryIndex("RecordID;Date"));
    // This must be a reference: with a plain auto the indexes would go into a copy and never reach
    // the definition.
    auto &indexes = t.definition.indexes;
    indexes.push_back(secondaryIndex("Time", "Time"));
    // An index name need not match its field: ContactType sorts by EventType, and Owner below
    // sorts by ResourceID.
    indexes.push_back(secondaryIndex("ContactType", "EventType"));
    indexes.push_back(secondaryIndex("Contact", "ContactID"));
    indexes.push_back(secondaryIndex("Customer", "CustomerID"));
    indexes.push_back(secondaryIndex("Owner", "ResourceID"));
    // Gives date order, then time within a day, and so on through the list. It cannot serve a
    // search by time or contact alone, because Date comes first; the single-field indexes above do
    // that.
    indexes.push_back(secondaryIndex("AllSorts", "Date;Time;EventType;ContactID;ResourceID"));
    return t;
}

// Takes no stub because the table name is fixed. The appointment's own ID replaces the row number
// as the unique key, so a second row with the same ApptID is refused.
CompanyTable appointments()
{
    CompanyTable t{table(QStringLiteral("GroupAppt")), {}};
    t.definition.userVersion = 0;
    add(t.definition, {
        {"ApptID", String, 25, true},
        {"StartDate", Date},
        {"StartTime", Time},
        {"EndDate", Date},
        {"EndTime", Time},
        {"Description", Memo},
        {"AlarmEnabled", Boolean},
        {"AlarmAdvance", Float},
        {"Private", Boolean},
        {"Category", Smallint},
        {"Priority", Smallint},
    });
    setPrimary(t.definition, primaryIndex("ApptID", false, FullCompression));
    // The diary reads a range of days by start date (DiaryStore).
    t.definition.indexes.push_back(secondaryIndex("StartDate", "StartDate"));
    return t;
}

// Created under the lower-case name; the rest of the program says GroupLink.
CompanyTable appointmentLinks()
{
    // Each row puts one appointment in one schedule: an appointment shared by three users has
    // three rows here and one in GroupAppt. The pair is the unique key, so the same link cannot be
    // stored twice.
    CompanyTable t{table(QStringLiteral("grouplink")), {}};
    t.definition.userVersion = 0;
    add(t.definition, {
        {"SchedName", String, 30, true, true},   // the schedule: a user ID, stored upper case
        {"ApptID", String, 25, true},
    });
    setPrimary(t.definition, primaryIndex("SchedName;ApptID", true));
    // The primary key sorts by schedule first, so finding the schedules that hold a given
    // appointment needs an index of its own.
    t.definition.indexes.push_back(secondaryIndex("idxApptID", "ApptID", true));
    t.definition.indexes.push_back(secondaryIndex("idxSchedName", "SchedName", true));
    return t;
}

// EventID is a plain Integer here, not AutoInc as in the activity table, so the engine assigns
// nothing and the code that adds an event must supply the number.
CompanyTable plannerEvents(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("VE")), {}};
    add(t.definition, {
        {"EventID", Integer},
        {"StartTime", DateTime},
        {"EndTime", DateTime},
        {"ResourceID", Integer},
        {"Description", String, 255},
        {"Notes", String, 255},
        {"Category", Integer},
        {"AllDayEvent", Boolean},
        {"DingPath", String, 255},
        {"Alarmset", Boolean},
        {"AlarmAdvance", Integer},
        {"AlarmAdvanceType", Integer},
        {"Snoozetime", DateTime},
        {"RepeatCode", Integer},
        {"RepeatRangeend", DateTime},
        {"CustomInterval", Integer},
    });
    addNumbered(t.definition, "UserField", 0, 9, String, 100);
    setPrimary(t.definition, primaryIndex("RecordID;EventID"));
    return t;
}

// The seed row must be the first one added and lastAutoInc must stay unset, because the access,
// counter and mail rows all name resource 1 as a fixed number.
CompanyTable resources(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("VR")), {}};
    add(t.definition, {
        {"ResourceID", AutoInc},
        {"Description", String, 255},   // the user's full name
        {"Notes", String, 255},
        {"ImageIndex", Integer},
        {"ResourceActive", Boolean},
    });
    // UserField0 .. UserField2 hold job title, department and manager.
    addNumbered(t.definition, "UserField", 0, 9, String, 100);
    t.seedRows = {seedRow(t.definition, {{"Description", SeedUser}})};   // gets ResourceID 1
    return t;
}

CompanyTable identifierCounters()
{
    CompanyTable t{table(QStringLiteral("RecordIDs")), {}};
    add(t.definition, {{"ResourceID", Integer}, {"EventID", Integer}, {"TaskID", Integer}, {"ContactID", Integer}});
    // The other three counters are not set, so a reader finds null in them, not 0, until something
    // writes a value.
    t.seedRows = {seedRow(t.definition, {{"ResourceID", 1}})};
    return t;
}

CompanyTable tasks(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("TK")), {}};
    t.definition.lastAutoInc = 6;   // the first task gets 7
    add(t.definition, {
        {"TaskID", AutoInc},
        {"ResourceID", Integer},
        {"Complete", Boolean},
        {"Description", String, 255},
        {"Details", String, 255},
        {"CreatedOn", DateTime},
        {"Priority", Integer},
        {"Category", Integer},
        {"CompletedOn", DateTime},
        {"DueDate", DateTime},
    });
    // Adds UserField0 to UserField9, the same ten names that the contact, planner and resource
    // tables have.
    addNumbered(t.definition, "UserField", 0, 9, String, 100);
    setPrimary(t.definition, primaryIndex("RecordID;TaskID"));
    return t;
}

CompanyTable mailUsers(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("MU")), {}};
    t.definition.description = QStringLiteral("POP Users");
    add(t.definition, {
        {"ResourceID", Integer},
        {"UserName", String, 100, true},   // the user's mail address
        {"Password", String, 30},
        {"POPServer", String, 100},
        {"POPPort", Integer},
        {"POPUserName", String, 100},
        {"POPPassword", String, 100},
        {"SMTPServer", String, 100},
        {"SMTPPort", Integer},
        {"SMTPUserName", String, 100},
        {"SMTPPassword", String, 100},
        {"AllowRelay", Boolean},
        {"SMTPAuth", Boolean},
        {"ReplyAdd", String, 100},          // reply-to address
    });
    // UserName is a required field, so the row has to set it. Port 110 is the standard POP3 port.
    // The server names, the SMTP fields and both Booleans stay null, so a reader must cope with
    // null there as well as with false.
    t.seedRows = {seedRow(t.definition, {{"ResourceID", 1}, {"UserName", SeedUser}, {"Password", SeedUser},
                                         {"POPPort", 110}, {"POPUserName", SeedUser},
                                         {"POPPassword", SeedUser}})};
    return t;
}

// Sender and receiver are held as resource numbers, and the text is limited to 255 characters. The
// primary index stays on the row number.
CompanyTable messageNotes(const QString &stub)
{
    CompanyTable t{table(stub + QStringLiteral("IM")), {}};
    t.definition.lastAutoInc = 50;   // the first note gets 51
    add(t.definition, {
        {"MessageID", AutoInc},
        {"FromID", Integer},   // sender's resource number
        {"ToID", Integer},     // receiver's resource number
        {"TimeSent", DateTime},
        {"Message", String, 255},
    });
    return t;
}

}

// Only builds the descriptions; no database is touched. Each of these 14 tables keeps the default
// gauge step of 1. The ledger tables take 12 steps (nine of 1 and one of 3), and 12 + 14 gives the
// GaugeMaximum of 26, so adding a table here means raising that constant too.
std::vector<CompanyTable> crmTables(const QString &stub, const CompanyDetails &details)
{
    std::vector<CompanyTable> tables;
    tables.push_back(staff());
    tables.push_back(accessFlags(stub));
    tables.push_back(campaigns(stub));
    tables.push_back(company(stub, details));
    tables.push_back(contacts(stub));
    tables.push_back(activities(stub));
    tables.push_back(appointments());
    tables.push_back(appointmentLinks());
    tables.push_back(plannerEvents(stub));
    // Comes after the access table, whose seed row already names resource 1. That works because
    // the number is written as a constant and not looked up in this table.
    tables.push_back(resources(stub));
    tables.push_back(identifierCounters());
    tables.push_back(tasks(stub));
    tables.push_back(mailUsers(stub));
    tables.push_back(messageNotes(stub));
    return tables;
}

}
