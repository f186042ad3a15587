/*
 * Builds one set of tables and rows in an in-memory SQLite database and, where a server is
 * configured, in a PostgreSQL schema, so that a test can hold both to the same expectation. open()
 * has to run before db(): it creates each back end, passes it to fill() and drops a database that
 * could not be filled completely, keeping the error text. db() lends out a plain pointer, so the
 * fixture must outlive its users. The rows mix NULL with false, zero and differing letter case, so
 * changing one can shift the expected results of tests that read its table.
 */
#include "tests/sql/SqlFixture.h"

#include <QDate>
#include <QTime>

void SqlFixture::open()
{
    lite = SqlTestDb::sqlite();
    // A partly filled database is dropped, so db(0) returns nullptr with liteError in the reason
    // and no test runs against half the tables.
    if (!fill(*lite, &liteError))
        lite.reset();
    if (SqlTestDb::postgresConfigured()) {
        pg = SqlTestDb::postgres(&pgError);
        // pg is null when the connection or its schema failed; pgError then already holds that
        // message, and fill() has no database to work on.
        if (pg && !fill(*pg, &pgError))
            pg.reset();
    }
}

SqlTestDb *SqlFixture::db(int backend, QString *reason)
{
    // The reason is written even when a database is returned, so callers must judge by the
    // pointer. Any number other than 0 selects PostgreSQL.
    if (backend == 0) {
        *reason = QStringLiteral("SQLite fixture: ") + liteError;
        return lite.get();
    }
    *reason = QStringLiteral("PostgreSQL is configured but unusable: ") + pgError;
    return pg.get();
}

namespace {

QVariant d(int y, int m, int day) { return QDate(y, m, day); }
QVariant t(int h, int m) { return QTime(h, m); }
// A default-constructed QVariant has no type, and both back ends bind exactly that as SQL NULL. A
// 0 or false in a row is a stored value and compares differently.
const QVariant null;

}

bool SqlFixture::fill(SqlTestDb &db, QString *error)
{
    // Keeps the first failure: an error text already present is not replaced. Since the calls
    // below are guarded by "ok &&", no later statement runs after a failure either, so the message
    // names the cause and not a follow-on error.
    auto check = [&](bool ok) {
        if (!ok && error->isEmpty())
            *error = db.lastError();
        return ok;
    };
    bool ok = true;
    ok = ok && check(db.createTable(makeTable(
        QStringLiteral("CRMData3RT"),
        {"Date:Float", "Transaction:Float", "Customer:String:6", "Customer/Invoice:String:16", "Invoice:String:10",
         "Status:Float", "Transaction Type:String:1", "Void Posted:String:1", "Description1:String:30",
         "Debit or Credit1:String:1", "Amount1:Float", "Currency:String:3", "BaseAmount1:Float", "EurAmount1:Float",
         "T2Posted:Boolean"},
        QStringLiteral("Date;Transaction"))));
    // Sorted by Date, then Transaction, these rows read 10301, 10101, 10102, 10501, 10201, 10601,
    // 10401, which differs from the order they are inserted in. A test that forgets the ordering
    // therefore shows it.
    const QList<QVariantList> ledger = {
        {150010, 10101, "ACME", "ACMEINV001", "INV001", 0, "I", "S", "Invoice INV001", "D", 10000, "GBP", 20000, 12000, true},
        {150010, 10102, "ACME", "ACMEINV001", "INV001", 0, "I", "S", "Freight INV001", "D", 5000, "GBP", 10000, 6000, null},
        {150020, 10201, "ACME", "ACMEPAY", "", 0, "P", "S", "Payment", "c", 3000, "GBP", 6000, 3600, false},
        {150005, 10301, "ACME", "ACMEINV002", "INV002", 0, "I", "S", "Invoice INV002", "D", 2500, "GBP", 5000, 3000, null},
        {150030, 10401, "ACME", "ACMEINV003", "INV003", 0, "I", "S", "Invoice INV003", "D", 4000, "GBP", 8000, 4800, true},
        {150015, 10501, "BETA", "BETAINV004", "INV004", 0, "I", "S", "Invoice INV004", "D", 7000, "EUR", 14000, 7000, null},
        {150025, 10601, "BETA", "BETAINV005", "INV005", 1, "I", "N", "Void invoice", "D", 1000, "EUR", 2000, 1000, null},
    };
    for (const QVariantList &row : ledger)
        ok = ok && check(db.insert(QStringLiteral("CRMData3RT"), row));

    // RecordID in the primary index is the hidden column that createTable() adds, not one of the
    // fields listed here. It numbers rows as they are inserted, so this table's natural order
    // equals its insertion order.
    ok = ok && check(db.createTable(makeTable(
        QStringLiteral("CRMData3EV"),
        {"EventID:AutoInc", "CustomerID:Integer", "ContactID:Integer", "ResourceID:Integer", "EventType:Integer",
         "Date:Date", "Time:Time", "Description:String:30", "Followup:Memo", "Probability:Smallint",
         "Value:Currency", "EValue:Currency", "Status:Smallint", "Note:Memo"},
        QStringLiteral("RecordID;Date"))));
    // Value and EValue are given in whole units and scaled by insert(): 1000 is stored as 10000000
    // ten-thousandths. Event 19 leaves most fields NULL, so comparisons on them can be seen to
    // drop it.
    const QList<QVariantList> events = {
        {14, 29, 40, 1, 0, d(2024, 3, 1), t(9, 30), "Call about quote", null, 50, 1000, 1200, 1, null},
        {15, 29, 41, 1, 1, d(2024, 3, 10), t(11, 0), "Mail", "Follow up in May", 100, 2000, 2400, 6, null},
        {16, 29, 40, 2, 2, d(2024, 3, 20), t(14, 0), "Meeting", null, 25, 400, 480, 3, "Bring samples"},
        {17, 29, 40, 1, 3, d(2024, 2, 15), t(8, 0), "Note", null, 0, 0, 0, 9, null},
        {18, 29, 41, 2, 0, d(2024, 4, 14), t(16, 45), "Lost call", null, 10, 300, 360, 7, null},
        {19, 29, null, 1, null, d(2024, 3, 5), null, "Unclassified", null, null, null, null, null, null},
        {20, 30, 42, 1, 0, d(2024, 1, 10), t(10, 0), "Other customer", null, 80, 900, 1000, 2, null},
    };
    for (const QVariantList &row : events)
        ok = ok && check(db.insert(QStringLiteral("CRMData3EV"), row));

    ok = ok && check(db.createTable(makeTable(
        QStringLiteral("MailBox"),
        {"Folder:String:50", "Owner:String:100", "Read:Boolean", "Retrrieved:Boolean", "Delete:Boolean",
         "PopIndex:Integer", "SUI:String:50"})));
    // Delete holds true, false and NULL, which lets a test tell "not true" from "false". Inbox,
    // Inbox* and inbox differ only by a star or by case, so a pattern match or a case-blind
    // comparison would return extra rows.
    const QList<QVariantList> mail = {
        {"Inbox", "ann@x.com", true, true, null, 0, "Hello"},
        {"Inbox", "ann@x.com", false, false, true, 3, "Header only"},
        {"Inbox", "bob@x.com", false, true, false, 0, "Bob's"},
        {"Sent Items", "ann@x.com", true, true, null, null, "Sent"},
        {"A's folder", "ann@x.com", false, true, null, 0, "Quote"},
        {"Inbox*", "ann@x.com", true, true, false, 0, "Starred"},
        {"inbox", "ann@x.com", true, true, null, 0, "Lower"},
        {"Müller", "ann@x.com", true, true, null, 0, "Umlaut"},
    };
    for (const QVariantList &row : mail)
        ok = ok && check(db.insert(QStringLiteral("MailBox"), row));

    ok = ok && check(db.createTable(makeTable(
        QStringLiteral("GroupAppt"),
        {"ApptID:String:25", "StartDate:Date", "StartTime:Time", "EndDate:Date", "EndTime:Time", "Description:Memo",
         "AlarmEnabled:Boolean", "AlarmAdvance:Float", "Private:Boolean", "Category:Smallint", "Priority:Smallint"},
        QStringLiteral("ApptID"))));
    ok = ok && check(db.insert(QStringLiteral("GroupAppt"),
                               {"A3", d(2024, 3, 6), t(13, 0), d(2024, 3, 6), t(14, 0), "Lunch", false, 0, true, 0, 1}));
    ok = ok && check(db.insert(QStringLiteral("GroupAppt"),
                               {"A1", d(2024, 3, 4), t(9, 0), d(2024, 3, 4), t(10, 0), "Review", true, 15, false, 1, 2}));
    ok = ok && check(db.insert(QStringLiteral("GroupAppt"),
                               {"A2", d(2024, 3, 3), t(9, 0), d(2024, 3, 5), t(17, 0), "Fair", null, 0, null, 2, 0}));
    ok = ok && check(db.createTable(makeTable(QStringLiteral("grouplink"),
                                              {"SchedName:String:30:upper", "ApptID:String:25"},
                                              QStringLiteral("SchedName;ApptID"), true)));
    // The table was created as grouplink and is filled as GroupLink; this works because insert()
    // looks names up without regard to case. The links are stored out of SchedName, ApptID order,
    // which would begin with ANN, A1.
    const QList<QVariantList> links = {{"BOB", "A3"}, {"ANN", "A3"}, {"ANN", "A1"}, {"BOB", "A1"}, {"ANN", "A2"}};
    for (const QVariantList &row : links)
        ok = ok && check(db.insert(QStringLiteral("GroupLink"), row));

    ok = ok && check(db.createTable(makeTable(
        QStringLiteral("Order Lines"),
        {"Order No.:String:10", "Customer/Invoice:String:16", "Unit Price:Float", "Qty:Integer"},
        QStringLiteral("Order No."))));
    // SO-2 goes in before SO-1, so key order and insertion order are opposite. The price 10 is
    // passed as an integer to a Float field and is still read back as "10", because whole reals
    // lose their decimals.
    ok = ok && check(db.insert(QStringLiteral("Order Lines"), {"SO-2", "ACMEINV002", 2.5, 4}));
    ok = ok && check(db.insert(QStringLiteral("Order Lines"), {"SO-1", "ACMEINV001", 10, 3}));

    ok = ok && check(db.createTable(makeTable(QStringLiteral("Nums"),
                                              {"Name:String:10", "N:Float", "I:Integer", "T:String:10"},
                                              QStringLiteral("Name"))));
    // Negative values separate truncation from flooring: -2.7 gives -2 or -3, and -0.5 gives 0 or
    // -1. Row "b" holds a text that is no number, and row "e" has NULL in every field but the
    // name.
    const QList<QVariantList> nums = {
        {"a", 2.7, 7, "12"}, {"b", -2.7, -7, "x"}, {"c", -0.5, 0, null}, {"d", 7.0, 2, "3"}, {"e", null, null, null},
    };
    for (const QVariantList &row : nums)
        ok = ok && check(db.insert(QStringLiteral("Nums"), row));

    // The same takings in a table read by day and shift, and in one read
    // by day and shift going down.
    const QList<QVariantList> takings = {
        {"T1", 20, 1, 7, "z"},    {"T1", 10, 2, 3, "a"},    {"T1", 10, 1, 5, "m"},
        {"T2", 30, 1, 9, "z"},    {"T2", null, 3, 4, "n"},  {"T2", 5, 1, 1, "a"},
        {"T3", null, 2, 2, "q"},  {"T3", null, 1, 8, "p"},
    };
    for (const bool down : {false, true}) {
        engine::TableInfo t = makeTable(down ? QStringLiteral("TakingsDown") : QStringLiteral("Takings"),
                                        {"Till:String:4", "Day:Float", "Shift:Integer", "Amount:Float", "Note:String:10"},
                                        QStringLiteral("Day;Shift"));
        // makeTable() creates exactly one index when given primary fields, so indexes[0] exists
        // here. The direction has to be set before createTable(), which stores its own copy of the
        // entry.
        t.indexes[0].descending = down;
        ok = ok && check(db.createTable(t));
        for (const QVariantList &row : takings)
            ok = ok && check(db.insert(t.logicalName, row));
    }

    ok = ok && check(db.createTable(makeTable(QStringLiteral("Tally"), {"G:Integer", "V:String:4"})));
    // Without a primary index the rows read in insertion order, so group 1 gives m, a, z and not
    // a, m, z. Group 2 starts with NULL, which makes its first value differ from its first
    // non-NULL value, b.
    const QList<QVariantList> tally = {{1, "m"}, {1, "a"}, {2, null}, {1, "z"}, {2, "b"}, {3, "q"}};
    for (const QVariantList &row : tally)
        ok = ok && check(db.insert(QStringLiteral("Tally"), row));
    return ok;
}
