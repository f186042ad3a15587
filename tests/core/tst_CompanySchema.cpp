/*
 * Creates whole companies through CompanySchema on an SQLite and a PostgreSQL back end and
 * compares tables, fields, indexes, seed rows and counters with values written out here. Tests
 * that only read share one company per back end in m_pristine; some that write use m_shared, where
 * each keeps to its own tables; the rest build a scratch database. The macros fetch the "backend"
 * column of the current row, and skip the row if that back end is not configured. Engine calls are
 * mostly wrapped in GUARDED, so that an engine error fails one row and the run goes on.
 */
#include "core/CompanySchema.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>

using namespace engine;
using CompanySchema::CompanyDetails;

namespace {

// The company every test creates, unless it needs other details.
CompanyDetails sampleCompany()
{
    // No fourth address line and no communications server are set here, and seedRows expects
    // exactly those two columns of the Company row to be null. Changing a value here means
    // changing the expected rows of seedRows and caseBlindNames too.
    CompanyDetails d;
    d.name = QStringLiteral("Tolva Trading");
    d.address1 = QStringLiteral("1 Quay Street");
    d.address2 = QStringLiteral("Harbourside");
    d.address3 = QStringLiteral("Port Selm");
    d.phone = QStringLiteral("555 0100");
    d.fax = QStringLiteral("555 0101");
    d.taxNumber = QStringLiteral("GB 123 4567 89");
    d.email = QStringLiteral("sales@tolva.example");
    return d;
}

// Most tests pass this as both the stub and the core, so the two kinds of prefixed table look
// alike there; namesFollowStubAndCore uses two different texts to tell them apart.
const QString Stub = QStringLiteral("CRMData1");

// The creation order and gauge of company creation, as the design gives
// them: (name, prefix: "stub", "core" or "" for a fixed name, gauge after).
struct Step {
    const char *name;
    const char *prefix;
    int gauge;
};
// Tests index this array by table position, so its order and its 24 entries must match
// companyTables. The gauge equals the position up to DocNums at 9, then jumps to 12 for Dunning,
// the tenth table; from there it stays two ahead, so table 24 ends at 26.
const Step CreationOrder[] = {
    {"VAT", "core", 1},    {"EU", "core", 2},       {"RA", "core", 3},         {"RT", "core", 4},
    {"RF", "core", 5},     {"SI", "core", 6},       {"ST", "core", 7},         {"SF", "core", 8},
    {"DocNums", "", 9},    {"Dunning", "", 12},     {"Staff", "", 13},         {"UD", "stub", 14},
    {"MC", "stub", 15},    {"Company", "", 16},     {"CO", "stub", 17},        {"EV", "stub", 18},
    {"GroupAppt", "", 19}, {"grouplink", "", 20},   {"VE", "stub", 21},        {"VR", "stub", 22},
    {"RecordIDs", "", 23}, {"TK", "stub", 24},      {"MU", "stub", 25},        {"IM", "stub", 26},
};

// Builds the full name of a step. With the core DATA6 the step {"VAT", "core"} gives DATA6VAT,
// while a step with an empty prefix, such as Staff, keeps its bare name.
QString tableName(const Step &s, const QString &stub, const QString &core)
{
    // The wrapping in QLatin1String makes this a comparison of text; == on two const char pointers
    // would compare addresses.
    const QString prefix = QLatin1String(s.prefix) == QLatin1String("stub")   ? stub
                           : QLatin1String(s.prefix) == QLatin1String("core") ? core
                                                                              : QString();
    return prefix + QLatin1String(s.name);
}

// Gives bytes because QFAIL takes a const char pointer. The temporary array lives until the end of
// the statement that uses it, so constData() may be passed on directly, but must not be stored.
QByteArray describe(const EDBISAMEngineError &e)
{
    return QStringLiteral("engine error %1: %2").arg(e.ErrorCode).arg(e.Message).toUtf8();
}

// Ends the test when a database could not be had: skipped for a back end
// that is not configured ("skip: " reasons), failed otherwise.
#define SKIP_OR_FAIL(why)                                                                        \
    do {                                                                                         \
        if ((why).startsWith(QLatin1String("skip: ")))                                           \
            QSKIP(qPrintable((why).mid(6)));                                                     \
        QFAIL(qPrintable(why));                                                                  \
    } while (false)

// A fresh database of the row's back end, for a test of its own.
#define SCRATCH_DATABASE(var)                                                                    \
    std::unique_ptr<CompanyTestDb> var;                                                        \
    {                                                                                            \
        QFETCH(QString, backend);                                                                \
        QString why_;                                                                            \
        var = CompanyTestDb::create(backend, &why_);                                           \
        if (!var)                                                                                \
            SKIP_OR_FAIL(why_);                                                                  \
    }

// Runs statements, failing the test (not crashing it) on an engine error.
#define GUARDED(...)                                                                             \
    do {                                                                                         \
        try {                                                                                    \
            __VA_ARGS__;                                                                         \
        } catch (const EDBISAMEngineError &e_) {                                                 \
            QFAIL(describe(e_).constData());                                                     \
        }                                                                                        \
    } while (false)

// The texts are part of the expected values in tableShapes_data, such as "4:Status:Float", so
// renaming one here breaks those rows.
const char *typeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return "String";
    case FieldType::Smallint: return "Smallint";
    case FieldType::Integer: return "Integer";
    case FieldType::AutoInc: return "AutoInc";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Float: return "Float";
    case FieldType::Currency: return "Currency";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Memo: return "Memo";
    case FieldType::Blob: return "Blob";
    }
    // Reached only by a value that is none of the cases above; the text then matches no spot
    // check.
    return "?";
}

// "position:Name:Type[:size]" of a stored field (position from 1).
QString describeField(const TableInfo &info, int position)
{
    // Positions count from 1 and the vector from 0. at() throws std::out_of_range for a position
    // past the end, and also for 0, because -1 converted to size_t is a huge number.
    const FieldDef &f = info.fields.at(size_t(position - 1));
    // Passing name and type in one call fills %2 and %3 in a single pass, so a percent sign in a
    // field name could not be taken for a placeholder.
    QString s = QStringLiteral("%1:%2:%3").arg(position).arg(f.name, QLatin1String(typeName(f.type)));
    // Only strings get a fourth part: field 1 of the VAT table reads "1:Code:String:1", whereas a
    // Float field ends after its type.
    if (f.type == FieldType::String)
        s += u':' + QString::number(f.size);
    return s;
}

// Turns an index field list into a form that can be compared: "Date; Transaction" and
// "date;transaction" both give the list date, transaction. The order of the parts is kept, because
// an index on the same fields in another order is a different index.
QStringList keyFields(const QString &fields)
{
    QStringList out;
    for (const QString &part : fields.split(u';'))
        out << part.trimmed().toLower();
    return out;
}

// Adds one row and posts it; with no values the row is posted without setting a field, which the
// counter tests use. An engine error from post goes on to the caller, who has to end the
// unfinished row, as primaryKeysRefuseDuplicates does with cancel.
void appendRow(Table &t, const std::vector<std::pair<QString, QVariant>> &values)
{
    t.append();
    for (const auto &[field, value] : values)
        t.fieldByName(field).setValue(value);
    t.post();
}

}

// Qt Test runs a slot once for each row of the function with the same name plus _data. A failed or
// skipped row ends only that one run, so rows for a missing PostgreSQL server do not hold up the
// SQLite ones.
class TestCompanySchema : public QObject
{
    Q_OBJECT

    // Companies made on first use, one per back end: "pristine" ones that no
    // test changes, and "shared" ones where each test case writes only to a
    // table that no other case touches.
    std::map<QString, std::unique_ptr<CompanyTestDb>> m_pristine;
    std::map<QString, std::unique_ptr<CompanyTestDb>> m_shared;

    // Returns the company in slot, building it on the first call, or null with the reason in *why.
    // The slot is a reference into one of the maps, so the company stays there for later tests,
    // and the pointer returned is valid until cleanupTestCase clears the map. After a failure the
    // slot is empty again and the next call makes a new attempt.
    static Database *cachedCompany(std::unique_ptr<CompanyTestDb> &slot, const QString &backend, QString *why)
    {
        if (!slot) {
            slot = CompanyTestDb::create(backend, why);
            if (!slot)
                return nullptr;
            try {
                CompanySchema::createCompanyTables(slot->db(), Stub, Stub, sampleCompany());
            } catch (const EDBISAMEngineError &e) {
                *why = QString::fromUtf8(describe(e));
                // A company that got only some of its tables must not stay in the slot, or the
                // next test would take it for a complete one.
                slot.reset();
                return nullptr;
            }
        }
        return &slot->db();
    }

    // The column has to be called "backend", since SCRATCH_DATABASE and CACHED_COMPANY fetch it by
    // that name. Tests with more columns declare it themselves in their own _data function.
    static void addBackendRows()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }

// Declares var in the scope of the test, while the inner braces keep backend and why_ out of it. A
// failure leaves through QSKIP or QFAIL, which return from the function they stand in, so this
// belongs directly in a test slot; inside a lambda only the lambda would end.
#define CACHED_COMPANY(var, cache)                                                               \
    Database *var = nullptr;                                                                     \
    {                                                                                            \
        QFETCH(QString, backend);                                                                \
        QString why_;                                                                            \
        var = cachedCompany(cache[backend], backend, &why_);                                     \
        if (!var)                                                                                \
            SKIP_OR_FAIL(why_);                                                                  \
    }
// For tests that only read. A row added or changed here would show up in the record counts and
// seed values that other tests expect.
#define PRISTINE_COMPANY(var) CACHED_COMPANY(var, m_pristine)
// For tests that write. A new test using it must pick tables that no other test here touches,
// because rows and used-up counter values stay until the end of the run.
#define SHARED_COMPANY(var) CACHED_COMPANY(var, m_shared)

private Q_SLOTS:
    // Qt Test calls this slot once, after the last test. Letting the companies go earlier would
    // mean building 24 tables again for the next row that needs them.
    void cleanupTestCase()
    {
        m_pristine.clear();
        m_shared.clear();
    }

    // The domain is what follows the first @. With two of them the second stays in the result, and
    // an @ at the very end gives an empty domain. Only an address without any @ is returned whole.
    void mailDomain_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("domain");
        QTest::newRow("plain") << "sales@tolva.example" << "tolva.example";
        QTest::newRow("no at sign") << "postmaster" << "postmaster";
        QTest::newRow("first at sign") << "a@b@c.example" << "b@c.example";
        QTest::newRow("leading at") << "@tolva.example" << "tolva.example";
        QTest::newRow("trailing at") << "sales@" << "";
        QTest::newRow("empty") << "" << "";
    }
    void mailDomain()
    {
        QFETCH(QString, address);
        QFETCH(QString, domain);
        QCOMPARE(CompanySchema::mailDomain(address), domain);
    }

    // Ledger-format tables are named after the core, CRM tables after the
    // stub, the rest have fixed names.
    void namesFollowStubAndCore()
    {
        // The stub and the core differ here, so a table that takes the wrong one of the two gets a
        // wrong name. Empty company details are enough, as only the names are looked at.
        const auto tables = CompanySchema::companyTables(QStringLiteral("CRMData3"), QStringLiteral("DATA6"), {});
        // Must come before the loop: a failure returns at once, so a longer list cannot run past
        // the 24 entries of CreationOrder.
        QCOMPARE(int(tables.size()), 24);
        for (size_t i = 0; i < tables.size(); ++i)
            QCOMPARE(tables[i].definition.name,
                     tableName(CreationOrder[i], QStringLiteral("CRMData3"), QStringLiteral("DATA6")));
    }

    // Every table appears in its turn, and the gauge reaches 26.
    void createsTablesInOrder_data() { addBackendRows(); }
    void createsTablesInOrder()
    {
        SCRATCH_DATABASE(s);
        Database &db = s->db();
        QStringList seen;
        std::vector<std::pair<int, QStringList>> steps;   // gauge, tables new since the last step
        // The callback compares the tables now present with those seen before, so each step
        // records what appeared since the previous gauge call. It only collects, because a failed
        // QCOMPARE inside the lambda would return from the lambda and let the creation run on.
        GUARDED(CompanySchema::createCompanyTables(db, Stub, Stub, sampleCompany(), [&](int gauge) {
            QStringList added;
            for (const QString &name : db.tableNames())
                if (!seen.contains(name)) {
                    added << name;
                    seen << name;
                }
            steps.emplace_back(gauge, added);
        }));
        QCOMPARE(int(steps.size()), 24);
        for (size_t i = 0; i < steps.size(); ++i) {
            const QString expected = tableName(CreationOrder[i], Stub, Stub);
            // Exactly one new table is allowed per step. A gauge call made before its table exists
            // would record an empty list, and two tables made between calls would record both
            // names.
            QCOMPARE(steps[i].second, QStringList{expected});
            QCOMPARE(steps[i].first, CreationOrder[i].gauge);
        }
        QCOMPARE(steps.back().first, CompanySchema::GaugeMaximum);
        // Counting once more after the run shows that nothing was created after the last gauge
        // call.
        QCOMPARE(db.tableNames().size(), 24);
    }

    // What the design says of each table's shape: field count, spot checks of
    // fields ("position:Name:Type[:size]"), required and upper-case fields,
    // number of indexes and the table properties.
    void tableShapes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("fieldCount");
        QTest::addColumn<QStringList>("spotChecks");
        QTest::addColumn<QStringList>("required");
        QTest::addColumn<QStringList>("upperCase");
        QTest::addColumn<int>("indexCount");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("userVersion");
        QTest::addColumn<qint64>("lastAutoInc");
        struct Shape {
            const char *table;
            int fields;
            // A selection, not the full list of fields; storedAsDeclared compares every field.
            QStringList spots;
            // Must be written in field order, as it is compared with a list collected in that
            // order: SchedName stands before ApptID for grouplink.
            QStringList required;
            QStringList upper;
            // Includes the primary index, so 1 means that there is no other and the 7 of
            // CRMData1RT is the primary one plus six more.
            int indexes;
            const char *description;
            int userVersion;
            // The last number given out, not the next one: 28 for the contacts means that the
            // first contact gets 29.
            qint64 lastAutoInc;
        };
        const Shape shapes[] = {
            {"CRMData1VAT", 3, {"1:Code:String:1", "2:Description:String:30", "3:VAT Rate:String:3"}, {}, {}, 1,
             "VAT Rate Table", 1, 0},
            {"CRMData1EU", 5, {"2:Symbol:String:1", "3:Currency:String:30", "4:Conversion Rate:Float",
                               "5:Reverse Rate:Float"}, {}, {}, 1, "", 1, 0},
            {"CRMData1RA", 37, {"1:Customer:String:6", "4:Status:Float", "8:Zip Code:String:10",
                                "12:Shipping Address3:String:30", "25:FName:String:9", "33:Email:String:60",
                                "34:T1:Boolean", "37:ThisRate:Float"}, {}, {}, 2, "", 1, 0},
            {"CRMData1RT", 38, {"1:Date:Float", "4:Customer/Invoice:String:16", "14:Department1:String:4",
                                "17:Debit or Credit1:String:1", "22:Debit or Credit2:String:1", "28:Amount3:Float",
                                "29:Currency:String:3", "32:BaseAmount3:Float", "33:EurAmount1:Float",
                                "36:T2Posted:Boolean", "38:ThisRate:Float"}, {}, {}, 7, "", 1, 0},
            {"CRMData1RF", 11, {"2:High Tran Number:Float", "5:Cheque Number:String:7", "6:Company Name 1:String:30",
                                "11:High Invoice:String:10"}, {}, {}, 1, "", 0, 0},
            {"CRMData1SI", 15, {"3:Description:String:50", "4:VAT Code:String:1", "13:Serial:String:20",
                                "15:T2:String:1"}, {}, {}, 2, "", 1, 0},
            {"CRMData1ST", 43, {"3:Invoice:String:10", "8:A/R Link State:String:1", "13:FOB Point:String:8",
                                "20:CR Amount Tax2 Base:Float", "28:Expiration:String:5", "37:SONumber:String:10",
                                "41:T2Posted:Boolean", "43:ThisRate:Float"}, {}, {}, 2, "", 1, 0},
            {"CRMData1SF", 11, {"1:Name:String:3", "2:High Tran Number:Float", "10:Calculated:String:1"}, {}, {}, 1,
             "", 0, 0},
            {"DocNums", 4, {"1:Prefix:String:1", "2:Number:String:9", "3:Hitran:Float",
                            "4:Document Type:String:15"}, {}, {}, 1, "", 0, 0},
            {"Dunning", 4, {"1:Document:String:30", "2:Colour:Integer", "3:Message:Memo", "4:Lines:Smallint"}, {}, {},
             1, "", 1, 0},
            {"Staff", 4, {"1:User:String:40", "2:Password:String:10", "3:Access:Smallint", "4:DOB:Date"}, {}, {}, 1,
             "", 1, 0},
            {"CRMData1UD", 29, {"1:ResourceID:Integer", "2:Backup:Boolean", "15:Event:Boolean",
                                "22:InstMess:Boolean", "28:EmailAccount:Boolean", "29:ShowMoney:Boolean"}, {}, {}, 1,
             "Access Control Table", 1, 0},
            {"CRMData1MC", 12, {"1:Campaign:String:40", "3:Objective:Memo", "5:Start Date:Date", "8:Budget:Currency",
                                "9:EBudget:Currency", "12:Steps:Memo"}, {}, {}, 1, "", 1, 0},
            {"Company", 12, {"1:CoName:String:100", "5:Address4:String:100", "6:Phone:String:20",
                             "8:VatNum:String:20", "9:eMailStub:String:100", "10:eMailFull:String:100",
                             "11:CommsServer:String:100", "12:FileStub:String:10"}, {}, {}, 1, "Company details", 1,
             0},
            {"CRMData1CO", 41, {"1:ContactID:AutoInc", "2:ResourceID:Integer", "9:Job_Position:String:30",
                                "10:Address:String:100", "15:Note:String:255", "16:Phone1:String:25",
                                "20:Phone5:String:25", "21:PhoneType1:Integer", "25:PhoneType5:Integer",
                                "26:Category:Integer", "27:Email:String:100", "31:Custom4:String:100",
                                "32:UserField0:String:100", "41:UserField9:String:100"}, {}, {}, 2, "", 1, 28},
            {"CRMData1EV", 18, {"1:EventID:AutoInc", "6:Date:Date", "7:Time:Time", "9:Product:String:15",
                                "10:Followup:Memo", "11:Probability:Smallint", "12:Value:Currency",
                                "14:Status:Smallint", "16:Sales Person:Integer", "18:Invoice:String:10"}, {}, {}, 7,
             "General  Events", 1, 13},
            {"GroupAppt", 11, {"1:ApptID:String:25", "3:StartTime:Time", "6:Description:Memo",
                               "8:AlarmAdvance:Float", "10:Category:Smallint", "11:Priority:Smallint"},
             {"ApptID"}, {}, 2, "", 0, 0},
            {"grouplink", 2, {"1:SchedName:String:30", "2:ApptID:String:25"}, {"SchedName", "ApptID"},
             {"SchedName"}, 3, "", 0, 0},
            {"CRMData1VE", 26, {"1:EventID:Integer", "2:StartTime:DateTime", "5:Description:String:255",
                                "8:AllDayEvent:Boolean", "13:Snoozetime:DateTime", "15:RepeatRangeend:DateTime",
                                "16:CustomInterval:Integer", "17:UserField0:String:100",
                                "26:UserField9:String:100"}, {}, {}, 1, "", 1, 0},
            {"CRMData1VR", 15, {"1:ResourceID:AutoInc", "2:Description:String:255", "4:ImageIndex:Integer",
                                "5:ResourceActive:Boolean", "6:UserField0:String:100"}, {}, {}, 1, "", 1,
             1 /* preset 0, then the seeded user took 1 */},
            {"RecordIDs", 4, {"1:ResourceID:Integer", "2:EventID:Integer", "3:TaskID:Integer",
                              "4:ContactID:Integer"}, {}, {}, 1, "", 1, 0},
            {"CRMData1TK", 20, {"1:TaskID:AutoInc", "3:Complete:Boolean", "5:Details:String:255",
                                "6:CreatedOn:DateTime", "10:DueDate:DateTime", "11:UserField0:String:100",
                                "20:UserField9:String:100"}, {}, {}, 1, "", 1, 6},
            {"CRMData1MU", 14, {"2:UserName:String:100", "3:Password:String:30", "5:POPPort:Integer",
                                "12:AllowRelay:Boolean", "13:SMTPAuth:Boolean", "14:ReplyAdd:String:100"},
             {"UserName"}, {}, 1, "POP Users", 1, 0},
            {"CRMData1IM", 5, {"1:MessageID:AutoInc", "2:FromID:Integer", "3:ToID:Integer",
                               "4:TimeSent:DateTime", "5:Message:String:255"}, {}, {}, 1, "", 1, 50},
        };
        // Each table is checked on both back ends, 48 rows in all. A row name such as
        // "sqlite/Staff" can be given on the command line to run that case alone.
        for (const char *backend : {"sqlite", "postgres"})
            for (const Shape &s : shapes)
                QTest::addRow("%s/%s", backend, s.table)
                    << QString::fromLatin1(backend) << QString::fromLatin1(s.table) << s.fields << s.spots
                    << s.required << s.upper << s.indexes << QString::fromLatin1(s.description) << s.userVersion
                    << s.lastAutoInc;
    }
    void tableShapes()
    {
        // Stands first so that a row whose back end is not configured is skipped before anything
        // is opened.
        PRISTINE_COMPANY(db);
        QFETCH(QString, table);
        QFETCH(int, fieldCount);
        QFETCH(QStringList, spotChecks);
        QFETCH(QStringList, required);
        QFETCH(QStringList, upperCase);
        QFETCH(int, indexCount);
        QFETCH(QString, description);
        QFETCH(int, userVersion);
        QFETCH(qint64, lastAutoInc);

        Table t(*db, table);
        GUARDED(t.open());
        // Reached only after a successful open, since GUARDED returns from the test on an engine
        // error; the pointer is therefore not read for a table that could not be opened. The
        // reference is used while t is still in scope.
        const TableInfo &info = *t.tableInfo();
        QCOMPARE(info.logicalName, table);
        // Comes before the spot checks, so that a table with missing fields is reported by its
        // count instead of by the exception describeField would let out.
        QCOMPARE(int(info.fields.size()), fieldCount);
        for (const QString &spot : spotChecks) {
            // The number before the first colon picks the field, then the whole text is compared:
            // "3:VAT Rate:String:3" reads field 3 and checks its name, type and size in one go.
            const int position = spot.section(u':', 0, 0).toInt();
            QCOMPARE(describeField(info, position), spot);
        }
        QStringList storedRequired, storedUpper;
        for (const FieldDef &f : info.fields) {
            if (f.required)
                storedRequired << f.name;
            if (f.upperCase)
                storedUpper << f.name;
        }
        QCOMPARE(storedRequired, required);
        QCOMPARE(storedUpper, upperCase);
        QCOMPARE(int(info.indexes.size()), indexCount);
        // A failed QCOMPARE inside GUARDED still ends the test, because it returns from the
        // function and not merely from the try block.
        GUARDED(QCOMPARE(t.description(), description));
        GUARDED(QCOMPARE(t.userVersion(), userVersion));
        GUARDED(QCOMPARE(t.lastAutoIncValue(), lastAutoInc));
    }

    // The stored definition of every table is the declared one in full:
    // every field in order with its type, size and flags, every index.
    void storedAsDeclared_data() { addBackendRows(); }
    void storedAsDeclared()
    {
        PRISTINE_COMPANY(db);
        // The expected values come from companyTables itself, so this test proves that the engine
        // stores what is declared. It cannot notice a mistake in the declaration; that is left to
        // tests with written-out values, such as tableShapes and indexes.
        for (const auto &entry : CompanySchema::companyTables(Stub, Stub, sampleCompany())) {
            const TableDef &def = entry.definition;
            Table t(*db, def.name);
            GUARDED(t.open());
            const TableInfo &info = *t.tableInfo();
            // Equal sizes are established first, because the loop reads info.fields with the index
            // of the declared list.
            QCOMPARE(info.fields.size(), def.fields.size());
            for (size_t i = 0; i < def.fields.size(); ++i) {
                const FieldDef &want = def.fields[i];
                const FieldDef &got = info.fields[i];
                // Many fields are compared in one row, so the failure text has to say which one
                // differed, for example CRMData1VAT.Code.
                const QByteArray where = (def.name + u'.' + want.name).toUtf8();
                QVERIFY2(got.name == want.name, where.constData());
                QVERIFY2(got.type == want.type, where.constData());
                // The size counts for strings alone; for other types a different stored size is
                // accepted.
                QVERIFY2(got.type != FieldType::String || got.size == want.size, where.constData());
                QVERIFY2(got.required == want.required && got.upperCase == want.upperCase, where.constData());
            }
            QCOMPARE(info.indexes.size(), def.indexes.size());
            for (const IndexDef &want : def.indexes) {
                // The primary index is fetched through primaryIndex() and not by name, so its
                // stored name is not compared. The other indexes must be found under the name
                // declared.
                const IndexDef *got = want.primary ? info.primaryIndex() : info.index(want.name);
                const QByteArray where = (def.name + QStringLiteral(" index ") + want.name).toUtf8();
                // A missing index gives a null pointer; this check returns before the lines below
                // read through it.
                QVERIFY2(got, where.constData());
                QVERIFY2(keyFields(got->fields) == keyFields(want.fields), where.constData());
                QVERIFY2(got->unique == want.unique && got->caseInsensitive == want.caseInsensitive,
                         where.constData());
            }
        }
    }

    // Index keys and options as the design gives them ("" = the primary index).
    void indexes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<bool>("unique");
        QTest::addColumn<bool>("caseInsensitive");
        struct Key {
            const char *table;
            const char *index;
            const char *fields;
            bool unique;
            bool nocase;
        };
        // RecordID serves as a key without being one of the listed fields: CRMData1VAT has just
        // Code, Description and VAT Rate, yet its primary index is on RecordID. This is a
        // selection of the indexes; tableShapes checks how many each table has.
        const Key keys[] = {
            {"CRMData1VAT", "", "RecordID", true, false},
            {"CRMData1EU", "", "Code", true, false},
            {"CRMData1RA", "", "Customer", true, false},
            {"CRMData1RA", "Status", "Status", false, false},
            {"CRMData1RT", "", "Date;Transaction", true, false},
            {"CRMData1RT", "Customer/Invoice", "Customer/Invoice", false, false},
            {"CRMData1RT", "Customer", "Customer", false, false},
            {"CRMData1RT", "CustInvoice", "Customer;Customer/Invoice", false, false},
            {"CRMData1RT", "OpenByDate", "Status;Void Posted;Transaction Type;Date;Transaction", false, false},
            {"CRMData1RT", "OpenByCustomer", "Status;Void Posted;Transaction Type;Customer;Date;Transaction", false,
             false},
            {"CRMData1RT", "OpenByInvoice", "Status;Void Posted;Transaction Type;Invoice;Date;Transaction", false, false},
            {"CRMData1SI", "Transaction", "Transaction", false, false},
            {"CRMData1ST", "", "Date;Transaction", true, false},
            {"CRMData1ST", "Invoice", "Invoice", false, false},
            {"DocNums", "", "RecordID", true, false},
            {"Staff", "", "User", true, true},
            {"CRMData1CO", "", "RecordID;ContactID", true, false},
            {"CRMData1CO", "Name", "LastName;FirstName", false, true},
            {"CRMData1EV", "", "RecordID;Date", true, false},
            {"CRMData1EV", "Time", "Time", false, false},
            {"CRMData1EV", "ContactType", "EventType", false, false},
            {"CRMData1EV", "Contact", "ContactID", false, false},
            {"CRMData1EV", "Customer", "CustomerID", false, false},
            {"CRMData1EV", "Owner", "ResourceID", false, false},
            {"CRMData1EV", "AllSorts", "Date;Time;EventType;ContactID;ResourceID", false, false},
            {"GroupAppt", "", "ApptID", true, false},
            {"GroupAppt", "StartDate", "StartDate", false, false},
            {"grouplink", "", "SchedName;ApptID", true, true},
            {"grouplink", "idxApptID", "ApptID", false, true},
            {"grouplink", "idxSchedName", "SchedName", false, true},
            {"CRMData1VE", "", "RecordID;EventID", true, false},
            {"CRMData1TK", "", "RecordID;TaskID", true, false},
            {"CRMData1IM", "", "RecordID", true, false},
        };
        // The first character of an empty index name is the terminating zero, so such a row is
        // called "primary", as in "sqlite/Staff/primary".
        for (const char *backend : {"sqlite", "postgres"})
            for (const Key &k : keys)
                QTest::addRow("%s/%s/%s", backend, k.table, *k.index ? k.index : "primary")
                    << QString::fromLatin1(backend) << QString::fromLatin1(k.table) << QString::fromLatin1(k.index)
                    << QString::fromLatin1(k.fields) << k.unique << k.nocase;
    }
    void indexes()
    {
        PRISTINE_COMPANY(db);
        QFETCH(QString, table);
        QFETCH(QString, index);
        QFETCH(QString, fields);
        QFETCH(bool, unique);
        QFETCH(bool, caseInsensitive);
        Table t(*db, table);
        GUARDED(t.open());
        const TableInfo &info = *t.tableInfo();
        // Both lookups can give null, which the check below turns into a failure before x is used.
        const IndexDef *x = index.isEmpty() ? info.primaryIndex() : info.index(index);
        QVERIFY(x);
        QCOMPARE(keyFields(x->fields), keyFields(fields));
        QCOMPARE(x->unique, unique);
        QCOMPARE(x->caseInsensitive, caseInsensitive);
    }

    // Seed rows as the design lists them, read in the primary index's order;
    // a null expectation is an invalid QVariant.
    void seedRows_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QList<QVariantList>>("rows");
        const QVariant null;
        const QString euro(QChar(0x20AC)), pound(QChar(0x00A3));
        const QStringList vatFields{"Code", "Description", "VAT Rate"};
        // The rate is a string of three characters, so its leading zeros count: "050" must come
        // back as it is and not as 50.
        const QList<QVariantList> vatRows{
            {"A", "Tax Exempt", "000"},      {"B", "Zero Rated", "000"},     {"C", "Service Std.", "135"},
            {"D", "Goods Std.", "210"},      {"E", "Service Imp/Exp", "000"}, {"F", "Goods Imp/Exp", "000"},
            {"G", "Federal Tax", "050"},     {"H", "State Tax", "015"},      {"R", "Consumed Service", "135"},
            {"S", "Consumed Goods", "210"},
        };
        // In code order: EUR, GBP, USD.
        const QList<QVariantList> currencyRows{
            {"EUR", euro, "Euro", 1.0, 1.0},
            {"GBP", pound, "Pound Sterling", 0.6, 1.66667},
            {"USD", "$", "US Dollar", 1.2, 0.83333},
        };
        const QList<QVariantList> docRows{
            {"Q", "000000001", 0.0, "Sales Quotation"},
            {"I", "000000001", 0.0, "Sales Invoice"},
        };
        // Mostly the values of sampleCompany. The mail domain is derived from the full address,
        // and the last column is the stub passed at creation.
        const QList<QVariantList> companyRow{{"Tolva Trading", "1 Quay Street", "Harbourside", "Port Selm", null,
                                              "555 0100", "555 0101", "GB 123 4567 89", "tolva.example",
                                              "sales@tolva.example", null, "CRMData1"}};
        struct Seed {
            const char *table;
            QStringList fields;
            QList<QVariantList> rows;
        };
        // Lists 23 of the 24 tables; the missing one, UD, has its single row checked by
        // seededUserHoldsEveryRight. An entry without fields and rows asks only for a record count
        // of zero.
        const Seed seeds[] = {
            {"CRMData1VAT", vatFields, vatRows},
            {"CRMData1EU", {"Code", "Symbol", "Currency", "Conversion Rate", "Reverse Rate"}, currencyRows},
            {"DocNums", {"Prefix", "Number", "Hitran", "Document Type"}, docRows},
            {"Staff", {"User", "Password", "Access", "DOB"}, {{"KOBLIN", "KOBLIN", 1, null}}},
            {"CRMData1VR", {"ResourceID", "Description", "Notes", "ImageIndex"}, {{1, "KOBLIN", null, null}}},
            {"CRMData1MU",
             {"ResourceID", "UserName", "Password", "POPServer", "POPPort", "POPUserName", "POPPassword",
              "SMTPServer", "SMTPPort", "SMTPUserName", "SMTPPassword", "ReplyAdd"},
             {{1, "KOBLIN", "KOBLIN", null, 110, "KOBLIN", "KOBLIN", null, null, null, null, null}}},
            {"RecordIDs", {"ResourceID", "EventID", "TaskID", "ContactID"}, {{1, null, null, null}}},
            {"Company",
             {"CoName", "Address1", "Address2", "Address3", "Address4", "Phone", "Fax", "VatNum", "eMailStub",
              "eMailFull", "CommsServer", "FileStub"},
             companyRow},
            // No rows in the rest.
            {"CRMData1RA", {}, {}}, {"CRMData1RT", {}, {}}, {"CRMData1RF", {}, {}}, {"CRMData1SI", {}, {}},
            {"CRMData1ST", {}, {}}, {"CRMData1SF", {}, {}}, {"Dunning", {}, {}}, {"CRMData1MC", {}, {}},
            {"CRMData1CO", {}, {}}, {"CRMData1EV", {}, {}}, {"GroupAppt", {}, {}}, {"grouplink", {}, {}},
            {"CRMData1VE", {}, {}}, {"CRMData1TK", {}, {}}, {"CRMData1IM", {}, {}},
        };
        for (const char *backend : {"sqlite", "postgres"})
            for (const Seed &s : seeds)
                QTest::addRow("%s/%s", backend, s.table)
                    << QString::fromLatin1(backend) << QString::fromLatin1(s.table) << s.fields << s.rows;
    }
    void seedRows()
    {
        PRISTINE_COMPANY(db);
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QList<QVariantList>, rows);
        Table t(*db, table);
        GUARDED(t.open());
        // The count is checked first, since the loop below walks the expected rows only and would
        // not notice extra ones at the end.
        GUARDED(QCOMPARE(t.recordCount(), qint64(rows.size())));
        GUARDED(t.first());
        for (const QVariantList &row : rows) {
            QVERIFY(!t.eof());
            for (int i = 0; i < fields.size(); ++i) {
                // A field name that does not exist gives null here and a failure naming table and
                // field on the next line.
                const Field *field = t.findField(fields[i]);
                QVERIFY2(field, qPrintable(table + u'.' + fields[i]));
                const Field &f = *field;
                const QVariant &want = row[i];
                // Used for the failure text only; the comparisons below read the field itself.
                const QString got = f.isNull() ? QStringLiteral("null") : f.asString();
                const QByteArray where = (table + u'.' + fields[i] + QStringLiteral(" = ") + got).toUtf8();
                // The type of the expected QVariant picks the comparison: an invalid one wants
                // null, 1 is compared as an integer, 1.66667 as a double and anything else as
                // text. Doubles are compared exactly, so a rate must come back without any
                // rounding, and writing 1 in place of 1.0 in the table selects another comparison.
                if (!want.isValid())
                    QVERIFY2(f.isNull(), where.constData());
                else if (want.typeId() == QMetaType::Double)
                    QVERIFY2(!f.isNull() && f.asFloat() == want.toDouble(), where.constData());
                else if (want.typeId() == QMetaType::Int)
                    QVERIFY2(!f.isNull() && f.asInteger() == want.toInt(), where.constData());
                else
                    QVERIFY2(f.asString() == want.toString(), where.constData());
            }
            GUARDED(t.next());
        }
    }

    // The seeded user holds every one of the 28 rights.
    void seededUserHoldsEveryRight_data() { addBackendRows(); }
    void seededUserHoldsEveryRight()
    {
        PRISTINE_COMPANY(db);
        Table t(*db, Stub + QStringLiteral("UD"));
        GUARDED(t.open());
        GUARDED(QCOMPARE(t.recordCount(), qint64(1)));
        QCOMPARE(t.fieldCount(), 29);
        QCOMPARE(t.field(0).fieldName(), QStringLiteral("ResourceID"));
        // The same ResourceID that the seeded user has in the VR table, which ties the rights to
        // that user.
        QCOMPARE(t.field(0).asInteger(), 1);
        // Starts at 1 because field 0 is the ResourceID; the remaining 28 of the 29 fields are the
        // rights. A right that is null fails just like one that is false.
        for (int i = 1; i < t.fieldCount(); ++i) {
            const Field &f = t.field(i);
            QVERIFY2(f.dataType() == FieldType::Boolean && !f.isNull() && f.asBoolean(), qPrintable(f.fieldName()));
        }
    }

    // Table and field names reach the same table or field in every spelling
    // the program uses.
    void caseBlindNames_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");   // null: the field exists, no value checked
        struct Name {
            const char *table;
            const char *field;
            const char *value;
        };
        // The link table is created without rows, so its three entries can only check that the
        // field is found. The other entries also compare the value in the first row.
        const Name names[] = {
            {"GroupLink", "SchedName", nullptr},
            {"grouplink", "schedname", nullptr},
            {"GROUPLINK", "ApptID", nullptr},
            {"DocNums", "Document Type", "Sales Quotation"},
            {"Docnums", "document type", "Sales Quotation"},
            {"Company", "VatNum", "GB 123 4567 89"},
            {"company", "VATNum", "GB 123 4567 89"},
            {"Company", "eMailStub", "tolva.example"},
            {"Company", "EMailStub", "tolva.example"},
            {"Company", "EMailFull", "sales@tolva.example"},
            {"crmdata1vat", "vat rate", "000"},
            {"CRMDATA1VAT", "VAT RATE", "000"},
            {"staff", "user", "KOBLIN"},
        };
        for (const char *backend : {"sqlite", "postgres"})
            for (const Name &n : names)
                QTest::addRow("%s/%s.%s", backend, n.table, n.field)
                    << QString::fromLatin1(backend) << QString::fromLatin1(n.table) << QString::fromLatin1(n.field)
                    << (n.value ? QString::fromUtf8(n.value) : QString());
    }
    void caseBlindNames()
    {
        PRISTINE_COMPANY(db);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, value);
        Table t(*db, table);
        GUARDED(QVERIFY(t.exists()));
        GUARDED(t.open());
        // The field is looked up before the table moves to its first row; it then gives the value
        // of the row the table stands on.
        const Field *f = t.findField(field);
        QVERIFY(f);
        // Tests for null and not for empty, so that an entry could also expect an empty text.
        if (!value.isNull()) {
            GUARDED(t.first());
            QCOMPARE(f->asString(), value);
        }
    }

    // The first contact gets 29, the first activity 14, the first task 7, the
    // first message note 51, the first resource after the seeded user 2; the
    // next one follows on.
    void autoIncrementPresets_data() { addBackendRows(); }
    void autoIncrementPresets()
    {
        SHARED_COMPANY(db);   // its tables CO, EV, TK, IM and VR are written only here
        struct Counter {
            const char *suffix;
            const char *field;
            int first;
        };
        // The first numbers are one above the counters in tableShapes_data: 28, 13, 6 and 50 give
        // 29, 14, 7 and 51. For VR the preset is 0 and the seeded user has used 1, which leaves 2.
        const Counter counters[] = {
            {"CO", "ContactID", 29}, {"EV", "EventID", 14}, {"TK", "TaskID", 7}, {"IM", "MessageID", 51},
            {"VR", "ResourceID", 2},
        };
        for (const Counter &c : counters) {
            Table t(*db, Stub + QLatin1String(c.suffix));
            GUARDED(t.open());
            const Field *id = t.findField(QLatin1String(c.field));
            QVERIFY(id);
            // The first row shows where the counter starts, the second that it goes on by one. The
            // numbers are then used up, so another test adding rows to these tables in the shared
            // company would upset this one.
            for (int k = 0; k < 2; ++k) {
                // No field is set, so the number read on the next line can only come from the
                // engine.
                GUARDED(appendRow(t, {}));
                QCOMPARE(id->asInteger(), c.first + k);
            }
        }
    }

    // Primary keys refuse a second row with the same key, and only that:
    // each case writes a first row, a row with a different key (accepted),
    // then a duplicate (refused with a key violation). Each case has a table
    // of its own in the shared company.
    void primaryKeysRefuseDuplicates_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        // Empty when the seed rows already hold the row that is to be duplicated.
        QTest::addColumn<QVariantList>("first");
        QTest::addColumn<QVariantList>("different");
        QTest::addColumn<QVariantList>("duplicate");
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            // The seeded user is the first row here.
            QTest::addRow("%s/Staff user differing in case", backend)
                << b << "Staff" << QStringList{"User"} << QVariantList{} << QVariantList{"KOBLIN2"}
                << QVariantList{"koblin"};
            // The second row repeats the name under another code and is accepted; the third
            // repeats the code under another name and is refused. Only the key decides.
            QTest::addRow("%s/ledger customer code", backend)
                << b << "CRMData1RA" << QStringList{"Customer", "Name"} << QVariantList{"ACME", "Acme"}
                << QVariantList{"ACME2", "Acme"} << QVariantList{"ACME", "Other"};
            // USD is one of the seeded currencies, so no first row is written.
            QTest::addRow("%s/currency code", backend)
                << b << "CRMData1EU" << QStringList{"Code"} << QVariantList{} << QVariantList{"CHF"}
                << QVariantList{"USD"};
            // The second row has the same date with another transaction number, which shows that
            // the key is the pair and not the date alone.
            QTest::addRow("%s/ledger date and transaction", backend)
                << b << "CRMData1RT" << QStringList{"Date", "Transaction"} << QVariantList{150000.0, 101.0}
                << QVariantList{150000.0, 201.0} << QVariantList{150000.0, 101.0};
            // The primary index of this table ignores letter case in both parts, so the lower-case
            // pair counts as the pair written first.
            QTest::addRow("%s/appointment link differing in case", backend)
                << b << "GroupLink" << QStringList{"SchedName", "ApptID"} << QVariantList{"KOBLIN", "A1"}
                << QVariantList{"KOBLIN", "A2"} << QVariantList{"koblin", "a1"};
            QTest::addRow("%s/appointment id", backend)
                << b << "GroupAppt" << QStringList{"ApptID"} << QVariantList{"A1"} << QVariantList{"A2"}
                << QVariantList{"A1"};
        }
    }
    void primaryKeysRefuseDuplicates()
    {
        SHARED_COMPANY(db);
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QVariantList, first);
        QFETCH(QVariantList, different);
        QFETCH(QVariantList, duplicate);
        Table t(*db, table);
        GUARDED(t.open());
        // Pairs each value with the field at the same position. A row may hold fewer values than
        // there are fields, but not more.
        auto write = [&](const QVariantList &values) {
            std::vector<std::pair<QString, QVariant>> row;
            for (int i = 0; i < values.size(); ++i)
                row.emplace_back(fields[i], values[i]);
            appendRow(t, row);
        };
        if (!first.isEmpty())
            GUARDED(write(first));
        GUARDED(write(different));
        // Taken after both accepted rows, so the refused one must leave it as it is.
        const qint64 before = t.recordCount();
        // Stays 0 if the duplicate is accepted, and the comparison with KeyViolation then fails.
        // That write is deliberately outside GUARDED, which would turn the expected error into a
        // failure.
        int code = 0;
        try {
            write(duplicate);
        } catch (const EDBISAMEngineError &e) {
            code = e.ErrorCode;
        }
        QCOMPARE(code, int(KeyViolation));
        // The refused row is still being edited after the failed post. It is dropped first, then
        // the table is read again, so that the count covers stored rows only.
        GUARDED(t.cancel());
        GUARDED(t.refresh());
        QCOMPARE(t.recordCount(), before);
    }

    // A schedule name written in lower case is stored and found upper case.
    void scheduleNameStoredUpperCase_data() { addBackendRows(); }
    void scheduleNameStoredUpperCase()
    {
        // Needs a database of its own: primaryKeysRefuseDuplicates writes the same schedule name
        // and appointment id to this table in the shared company, and the second insert would be a
        // key violation.
        SCRATCH_DATABASE(s);
        GUARDED(CompanySchema::createCompanyTables(s->db(), Stub, Stub, sampleCompany()));
        Table t(s->db(), QStringLiteral("GroupLink"));
        GUARDED(t.open());
        GUARDED(appendRow(t, {{QStringLiteral("SchedName"), QStringLiteral("koblin")},
                              {QStringLiteral("ApptID"), QStringLiteral("A1")}}));
        // A second Table object reads the row back, so the value seen is the stored one and not
        // what the first object still holds from the insert.
        Table again(s->db(), QStringLiteral("grouplink"));
        GUARDED(again.open());
        // Finding the row does not by itself show how the name is spelled in it; the next line
        // compares the stored text.
        GUARDED(QVERIFY(again.locate(QStringLiteral("SchedName"), QStringLiteral("KOBLIN"))));
        GUARDED(QCOMPARE(again.fieldByName(QStringLiteral("SchedName")).asString(), QStringLiteral("KOBLIN")));
    }

    // A company mail address without "@" is its own mail domain.
    void mailDomainOfAddressWithoutAt_data() { addBackendRows(); }
    void mailDomainOfAddressWithoutAt()
    {
        SCRATCH_DATABASE(s);
        CompanyDetails details = sampleCompany();
        // The mailDomain test covers the function alone. Here the rule is followed into the
        // Company row, where the domain and the full address must come out equal.
        details.email = QStringLiteral("postmaster");
        GUARDED(CompanySchema::createCompanyTables(s->db(), Stub, Stub, details));
        Table t(s->db(), QStringLiteral("Company"));
        GUARDED(t.open());
        GUARDED(QCOMPARE(t.fieldByName(QStringLiteral("eMailStub")).asString(), QStringLiteral("postmaster")));
        GUARDED(QCOMPARE(t.fieldByName(QStringLiteral("eMailFull")).asString(), QStringLiteral("postmaster")));
    }

    // A second run makes only the missing tables: existing ones keep their
    // shape and rows and get no seed rows again.
    void secondRunLeavesExistingTables_data() { addBackendRows(); }
    void secondRunLeavesExistingTables()
    {
        SCRATCH_DATABASE(s);
        Database &db = s->db();
        // A table of a company name made beforehand, in another letter case and shape.
        Table own(db, QStringLiteral("crmdata1eu"));
        FieldDef only;
        only.name = QStringLiteral("Mine");
        only.type = FieldType::Integer;
        own.fieldDefs().push_back(only);
        GUARDED(own.createTable());
        GUARDED(own.open());
        GUARDED(appendRow(own, {{QStringLiteral("Mine"), 7}}));
        GUARDED(own.close());

        // The first full run meets crmdata1eu and has to take it for CRMData1EU, since table names
        // ignore letter case; the other 23 tables are made as usual.
        GUARDED(CompanySchema::createCompanyTables(db, Stub, Stub, sampleCompany()));
        {
            // Between the runs each table is changed in a way that leaves a trace: the rate of
            // code C goes from 135 to 999, Staff gets a second user, and two tables are deleted.
            // The block ends the life of these Table objects before the second run starts.
            Table vat(db, Stub + QStringLiteral("VAT"));
            GUARDED(vat.open());
            GUARDED(QVERIFY(vat.locate(QStringLiteral("Code"), QStringLiteral("C"))));
            GUARDED(vat.edit());
            GUARDED(vat.fieldByName(QStringLiteral("VAT Rate")).setValue(QStringLiteral("999")));
            GUARDED(vat.post());
            Table staff(db, QStringLiteral("Staff"));
            GUARDED(staff.open());
            GUARDED(appendRow(staff, {{QStringLiteral("User"), QStringLiteral("MARA")}}));
            Table notes(db, Stub + QStringLiteral("IM"));
            GUARDED(notes.open());
            // Uses up number 51 before the table is deleted. If the old counter survived the
            // deletion, the row added at the end of the test would get 52.
            GUARDED(appendRow(notes, {}));
            GUARDED(notes.close());
            GUARDED(notes.deleteTable());
            Table dunning(db, QStringLiteral("Dunning"));
            GUARDED(dunning.deleteTable());
        }

        // A different name makes a rewritten Company row visible; the name from the first run has
        // to remain.
        CompanyDetails other = sampleCompany();
        other.name = QStringLiteral("Someone Else");
        std::vector<int> gauge;
        GUARDED(CompanySchema::createCompanyTables(db, Stub, Stub, other, [&](int g) { gauge.push_back(g); }));
        // The gauge is called for each of the 24 tables although only the two deleted ones are
        // made again, so a progress display still reaches its maximum.
        QCOMPARE(int(gauge.size()), 24);
        QCOMPARE(gauge.back(), CompanySchema::GaugeMaximum);
        // A second currency table created beside crmdata1eu would make this 25 on a back end that
        // tells the two names apart.
        QCOMPARE(db.tableNames().size(), 24);

        Table eu(db, Stub + QStringLiteral("EU"));
        GUARDED(eu.open());
        // The regular currency table has five fields and three seeded rows; one field and one row
        // mean that the table made beforehand was left alone.
        QCOMPARE(eu.fieldCount(), 1);
        QCOMPARE(eu.recordCount(), qint64(1));
        Table vat(db, Stub + QStringLiteral("VAT"));
        GUARDED(vat.open());
        // Ten is the number of seeded rates; seeding again would have raised the count or failed.
        QCOMPARE(vat.recordCount(), qint64(10));
        GUARDED(QVERIFY(vat.locate(QStringLiteral("Code"), QStringLiteral("C"))));
        GUARDED(QCOMPARE(vat.fieldByName(QStringLiteral("VAT Rate")).asString(), QStringLiteral("999")));
        Table staff(db, QStringLiteral("Staff"));
        GUARDED(staff.open());
        // The seeded user and the one added between the runs.
        QCOMPARE(staff.recordCount(), qint64(2));
        Table company(db, QStringLiteral("Company"));
        GUARDED(company.open());
        QCOMPARE(company.recordCount(), qint64(1));
        GUARDED(QCOMPARE(company.fieldByName(QStringLiteral("CoName")).asString(), QStringLiteral("Tolva Trading")));
        // The deleted tables come back as new: empty, counters from their presets.
        Table dunning(db, QStringLiteral("Dunning"));
        GUARDED(dunning.open());
        QCOMPARE(dunning.recordCount(), qint64(0));
        Table notes(db, Stub + QStringLiteral("IM"));
        GUARDED(notes.open());
        QCOMPARE(notes.recordCount(), qint64(0));
        GUARDED(appendRow(notes, {}));
        GUARDED(QCOMPARE(notes.fieldByName(QStringLiteral("MessageID")).asInteger(), 51));
    }

    // A company made before some ledger indexes existed (its lines and
    // transactions without their secondary indexes, rows in them) gets them
    // all in one transaction, its rows kept: while another user has one of
    // the tables open none is added, and once they are there nothing changes.
    void olderCompanyGetsMissingIndexes_data() { addBackendRows(); }
    void olderCompanyGetsMissingIndexes()
    {
        SCRATCH_DATABASE(s);
        Database &db = s->db();
        GUARDED(CompanySchema::createCompanyTables(db, Stub, Stub, sampleCompany()));
        const QString lines = Stub + QStringLiteral("SI"), entries = Stub + QStringLiteral("RT");
        for (const CompanySchema::CompanyTable &entry : CompanySchema::ledgerTables(Stub)) {
            if (entry.definition.name != lines && entry.definition.name != entries)
                continue;
            TableDef older = entry.definition;
            // Keeps the first entry of the list, so this relies on both definitions naming their
            // primary index first.
            older.indexes.resize(1);   // the primary index only
            Table t(db, older.name);
            // The row is written while the secondary index is absent, so finding it through that
            // index later proves that rows already present were indexed. GUARDED is variadic,
            // which is why a series of statements with commas inside braces can be passed to it.
            GUARDED(t.deleteTable(); t.definition() = older; t.createTable(); t.open();
                    appendRow(t, {{QStringLiteral("Transaction"), 101.0}}));
        }
        // Asks the database for the definition at each call, so the same lambda serves before and
        // after the indexes are added.
        const auto indexCount = [&db](const QString &table) { return int(db.table(table).info.indexes.size()); };
        QCOMPARE(indexCount(lines), 1);
        QCOMPARE(indexCount(entries), 1);

        // Another user has the lines open: nothing is added, not even to the
        // transactions (which come first).
        {
            // A second session in this process plays the other user and is pointed at the same
            // database. The braces end its life, and with it the open table, before the run that
            // has to succeed.
            Session other(QStringLiteral("OlderCompanyOther"));
            s->pointSession(other);
            Database otherDb(other, QStringLiteral("OlderCompanyOtherDb"));
            s->pointDatabase(otherDb);
            Table held(otherDb, lines);
            GUARDED(held.open());
            // Without retries the attempt on the table in use is given up at once instead of being
            // repeated first.
            db.session().setLockRetryCount(0);
            try {
                CompanySchema::addMissingIndexes(db, Stub);
                // Reached only if no error was raised. QFAIL returns from the test and throws
                // nothing here, so the handler below does not swallow it.
                QFAIL("the index was added to a table another user has open");
            } catch (const EDBISAMEngineError &e) {
                QCOMPARE(e.ErrorCode, int(TableInUse));
            }
            // The transactions are handled before the lines, so a count of 1 here shows that a
            // failure at the second table leaves nothing behind in the first.
            QCOMPARE(indexCount(entries), 1);
            QCOMPARE(indexCount(lines), 1);
            // The failed call has to end its own transaction; one left open would still be running
            // when the next call starts.
            QVERIFY(!db.inTransaction());
        }

        GUARDED(CompanySchema::addMissingIndexes(db, Stub));
        // The transactions go from one index to seven and the lines from one to two, the same
        // counts that tableShapes expects of a new company.
        QCOMPARE(indexCount(entries), 7);
        QCOMPARE(indexCount(lines), 2);
        Table si(db, lines);
        // Chosen before opening, so that findKey searches the new index on Transaction and not the
        // primary one.
        si.setIndexName(QStringLiteral("Transaction"));
        GUARDED(si.open());
        GUARDED(QVERIFY(si.findKey({101.0})));
        QCOMPARE(si.recordCount(), qint64(1));
        GUARDED(si.close());

        // Every index there: a second run changes nothing, even while the
        // lines are open.
        GUARDED(si.open(); CompanySchema::addMissingIndexes(db, Stub));
        // A second index on the same field, or an error raised while si is open, would show up
        // here or in the line above.
        QCOMPARE(indexCount(lines), 2);
    }
};

VANTORELL_TEST(TestCompanySchema)
#include "tst_CompanySchema.moc"
