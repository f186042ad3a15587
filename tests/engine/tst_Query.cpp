/*
 * Runs SQL through Query against small tables filled by each test and compares the rows, their
 * order and the error codes with values worked out by hand. A query is given its text and
 * parameters first; then open() yields rows to walk through, while execSQL() runs a statement and
 * leaves a row count. Writes made through a query are checked by reading the table itself, so that
 * the query's own view is not the only witness. Each body runs once for each backend row that its
 * _data twin adds.
 */
#include "engine/DataSource.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace engine;
using namespace testtables;

namespace {
// The rows are deliberately out of key order, so a sorted result cannot come from the order of
// insertion. Rows 7, 9 and 1 lack a name, a city and a score in turn, and "Bert" and "bert" differ
// only in case.
std::vector<Person> people6()
{
    return {{4, QStringLiteral("dora"), QStringLiteral("Oslo"), 3.5},  {2, QStringLiteral("Bert"), QStringLiteral("Rome"), 1.5},
            {7, QVariant(), QStringLiteral("Oslo"), 2.0},              {1, QStringLiteral("adam"), QStringLiteral("Rome"), QVariant()},
            {9, QStringLiteral("Carl"), QVariant(), 4.0},              {3, QStringLiteral("bert"), QStringLiteral("Oslo"), 3.0}};
}

// A ledger of amounts in hundredths with the debit or credit mark, as the
// statistics queries read it.
void addLedger(Database &db)
{
    TableDef d;
    d.name = QStringLiteral("CRMData1RT");
    // Date and Transaction are also SQL words, and one name contains spaces, which the running-sum
    // query has to cope with.
    d.fields = {fixture::field(QStringLiteral("Date"), FieldType::Float),
                fixture::field(QStringLiteral("Transaction"), FieldType::Float),
                fixture::field(QStringLiteral("Customer"), FieldType::String, 6),
                fixture::field(QStringLiteral("Debit or Credit1"), FieldType::String, 1),
                fixture::field(QStringLiteral("Amount1"), FieldType::Integer)};
    create(db, d);
    Table t(db, d.name);
    t.open();
    struct Entry { double date; double tx; const char *customer; const char *dc; int amount; };
    // Each entry tests one part of that query: 102 fails the mod 100 = 1 condition, 301 belongs to
    // another customer, and the small "d" of 401 counts only through Upper. The dates are out of
    // order, so the sums depend on ORDER BY.
    const Entry entries[] = {{150003, 201, "ACME", "D", 10000}, {150001, 101, "ACME", "D", 5000},
                             {150002, 102, "ACME", "C", 2500},  {150001, 301, "OTHER", "D", 999},
                             {150004, 401, "ACME", "d", 100}};
    for (const Entry &e : entries) {
        t.append();
        t.fieldByName(QStringLiteral("Date")).setAsFloat(e.date);
        t.fieldByName(QStringLiteral("Transaction")).setAsFloat(e.tx);
        t.fieldByName(QStringLiteral("Customer")).setAsString(QString::fromLatin1(e.customer));
        t.fieldByName(QStringLiteral("Debit or Credit1")).setAsString(QString::fromLatin1(e.dc));
        t.fieldByName(QStringLiteral("Amount1")).setAsInteger(e.amount);
        t.post();
    }
}
}

// Queries: SQL lines, parameters, results, live edits, statements, running
// sums and SELECT INTO the memory database.
class TestQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sqlLinesAreEditedByNumber_data() { EngineFixture::addBackendRows(); }
    void sqlLinesAreEditedByNumber()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), people6());
        Query q(fx->db());
        // The first line names a table that does not exist, so the open below succeeds only if
        // that line is really gone.
        q.setSql({QStringLiteral("Select * from Nowhere"), QStringLiteral("where ID > 2")});
        q.deleteLine(0);
        q.insertLine(0, QStringLiteral("Select * from People"));
        q.addLine(QStringLiteral("order by ID"));
        q.open();
        QCOMPARE(column(q, QStringLiteral("ID")), (QStringList{"3", "4", "7", "9"}));
        q.replaceLine(1, QStringLiteral("where ID < 3"));
        QVERIFY(!q.isActive());                   // changing the SQL closes the query
        QCOMPARE(q.lineCount(), 3);
        QCOMPARE(q.line(1), QStringLiteral("where ID < 3"));
        q.open();
        QCOMPARE(column(q, QStringLiteral("ID")), (QStringList{"1", "2"}));
        // With three lines the last is number 2, so 3 is out of range for a delete, and 5 lies
        // beyond the end for an insert.
        QCOMPARE(errorCode([&] { q.deleteLine(3); }), int(InvalidOperation));
        QCOMPARE(errorCode([&] { q.insertLine(5, QString()); }), int(InvalidOperation));
        q.clearSql();
        // An empty statement can be set without complaint; it is the open that refuses it.
        QCOMPARE(errorCode([&] { q.open(); }), int(InvalidSql));
    }

    void parametersAndDefaultOrder_data() { EngineFixture::addBackendRows(); }
    void parametersAndDefaultOrder()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), people6());
        Query q(fx->db());
        // The first line does not end in a space, so joining the lines has to keep People and
        // where apart.
        q.setSql({QStringLiteral("Select ID, Name, Score from People"),
                  QStringLiteral("where (City = :City) and (ID > :Min)")});
        // Parameter names match regardless of case: "city" and "MIN" fill :City and :Min.
        q.params().setValue(QStringLiteral("city"), QStringLiteral("Oslo"));
        q.params().setValue(QStringLiteral("MIN"), 3);
        q.open();
        // Without ORDER BY: the base table's primary-index order.
        QCOMPARE(column(q, QStringLiteral("ID")), (QStringList{"4", "7"}));
        QCOMPARE(q.fieldCount(), 3);
        // The type comes from the table's field, although the query picks only some of the
        // columns.
        QCOMPARE(q.field(2).dataType(), FieldType::Float);
        QCOMPARE(q.recordCount(), qint64(2));
        // The result was not requested live, so it is read-only and an edit is refused.
        QVERIFY(!q.canModify());
        QCOMPARE(errorCode([&] { q.edit(); }), int(ReadOnlyTable));
        q.close();
        q.params().setValue(QStringLiteral("City"), QVariant());   // NULL matches nothing
        q.open();
        // Row 9 has no city and an ID above 3, yet it must not be found: in SQL, NULL does not
        // equal NULL.
        QVERIFY(q.isEmpty());
    }

    void searchingAResult_data() { EngineFixture::addBackendRows(); }
    void searchingAResult()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), people6());
        Query q(fx->db());
        q.setSql({QStringLiteral("Select * from People order by Name")});
        q.open();
        LocateOptions nocase;
        nocase.caseInsensitive = true;
        // Both "Bert" (2) and "bert" (3) match without case. The search has to stop at the first
        // one in the result's order, which is 2.
        QVERIFY(q.locate(QStringLiteral("Name"), QStringLiteral("BERT"), nocase));
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 2);
        QVERIFY(!q.locate(QStringLiteral("Name"), QStringLiteral("zed")));
        // A search that finds nothing leaves the current record where it was.
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 2);
        const Bookmark b = q.bookmark();
        q.last();
        QVERIFY(q.gotoBookmark(b));
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 2);
        // Two result fields give a list, here the missing city and the score of row 9. The check
        // after it shows that lookup does not move the current record.
        QCOMPARE(q.lookup(QStringLiteral("ID"), 9, QStringLiteral("City;Score")), QVariant(QVariantList{QVariant(), 4.0}));
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 2);
        // Both bounds are included: 2.0 (7), 3.0 (3) and 3.5 (4) stay, while 1.5 and 4.0 drop out.
        // Row 1 has no score and fails the comparison.
        q.setFilter(QStringLiteral("(Score >= 2) and (Score <= 3.5)"));
        q.setFiltered(true);
        QCOMPARE(column(q, QStringLiteral("ID")), (QStringList{"7", "3", "4"}));   // still by name, NULL first
        QCOMPARE(q.recordCount(), qint64(3));
    }

    void statementsReportRowsAffected_data() { EngineFixture::addBackendRows(); }
    void statementsReportRowsAffected()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), people6());
        Query q(fx->db());
        q.setSql({QStringLiteral("Update People set Score = 0"), QStringLiteral("where City = :City")});
        q.params().setValue(QStringLiteral("City"), QStringLiteral("Oslo"));
        q.execSQL();
        // Rows 3, 4 and 7 are in Oslo.
        QCOMPARE(q.rowsAffected(), qint64(3));
        q.setSql({QStringLiteral("Delete from People where ID > 5")});
        q.execSQL();
        // Only 7 and 9 lie above 5.
        QCOMPARE(q.rowsAffected(), qint64(2));
        q.setSql({QStringLiteral("Insert into People (ID, Name) values (20, 'much too long a name')")});
        q.execSQL();
        QCOMPARE(q.rowsAffected(), qint64(1));
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        // Six rows, less two deleted, plus one inserted.
        QCOMPARE(t.recordCount(), qint64(5));
        QVERIFY(t.findKey({20}));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("much too lon"));   // cut to 12
        // Row 4 is in Oslo and began with 3.5, so 0 shows that the update reached the table.
        QVERIFY(t.findKey({4}));
        QCOMPARE(t.fieldByName(QStringLiteral("Score")).asFloat(), 0.0);
    }

    void insertedRowsGetAutoIncValues_data() { EngineFixture::addBackendRows(); }
    void insertedRowsGetAutoIncValues()
    {
        ENGINE_FIXTURE(fx);
        TableDef d;
        d.name = QStringLiteral("Events");
        d.fields = {fixture::field(QStringLiteral("EventID"), FieldType::AutoInc),
                    fixture::field(QStringLiteral("Note"), FieldType::String, 10)};
        // The counter starts at 13, so the next value drawn must be 14.
        d.lastAutoInc = 13;
        create(fx->db(), d);
        Query q(fx->db());
        q.setSql({QStringLiteral("Insert into Events (Note) values ('a')")});
        q.execSQL();
        // Running the same statement again without setting it anew must draw a new value, 15.
        q.execSQL();
        // A value given outright is kept and must also push the counter on. A PostgreSQL sequence
        // does not follow such inserts by itself.
        q.setSql({QStringLiteral("Insert into Events (EventID, Note) values (40, 'b')")});
        q.execSQL();
        Table t(fx->db(), QStringLiteral("Events"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("EventID")), (QStringList{"14", "15", "40"}));
        t.append();
        t.fieldByName(QStringLiteral("Note")).setAsString(QStringLiteral("c"));
        t.post();
        // The append through the table draws from the same counter as the SQL inserts: 41 comes
        // after 40, where a counter left at 15 would give 16.
        QCOMPARE(t.fieldByName(QStringLiteral("EventID")).asInteger(), 41);
    }

    void liveResultsPostToTheirTable_data() { EngineFixture::addBackendRows(); }
    void liveResultsPostToTheirTable()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), people6());
        Query q(fx->db());
        // Has to be set before the open, which decides whether the result can be edited. A plain
        // select from one table qualifies, even with a where clause.
        q.setRequestLive(true);
        q.setSql({QStringLiteral("Select * from People where City = 'Oslo'")});
        q.open();
        QVERIFY(q.canModify());
        QCOMPARE(column(q, QStringLiteral("ID")), (QStringList{"3", "4", "7"}));
        q.first();
        q.edit();
        q.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Bernadette Long"));
        q.post();
        // After the post the record shows what was stored, cut to 12 characters, not what was
        // typed.
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Bernadette L"));
        q.append();
        q.fieldByName(QStringLiteral("ID")).setAsInteger(12);
        // The new row has to meet the where clause itself to belong to the result; the query does
        // not fill in the city.
        q.fieldByName(QStringLiteral("City")).setAsString(QStringLiteral("Oslo"));
        q.post();
        QCOMPARE(column(q, QStringLiteral("ID")), (QStringList{"3", "4", "7", "12"}));
        QVERIFY(q.locate(QStringLiteral("ID"), 7));
        q.deleteRecord();
        // After a delete the following record becomes current: 12 moves into the place of 7.
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 12);
        QCOMPARE(q.recordCount(), qint64(3));

        Table t(fx->otherUser(), QStringLiteral("People"));
        t.open();
        // Rows 1, 2 and 9 lie outside the result and must be untouched, while 12 is new and 7 is
        // gone.
        QCOMPARE(column(t, QStringLiteral("ID")), (QStringList{"1", "2", "3", "4", "9", "12"}));
        QVERIFY(t.findKey({3}));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Bernadette L"));

        // A record edited through a table is locked for the live result too.
        fx->session().setLockRetryCount(1);
        fx->session().setLockWaitTime(10);
        // The other session's table still stands on record 3 from findKey, and that is also the
        // first record of the live result.
        t.edit();
        q.first();
        QCOMPARE(errorCode([&] { q.edit(); }), int(RecordLocked));
        t.cancel();

        // Joins and aggregates are never live.
        Query j(fx->db());
        j.setRequestLive(true);
        j.setSql({QStringLiteral("Select City, Count(*) as N from People group by City")});
        // A live result that cannot be given is no error: the query opens all the same, but
        // read-only.
        j.open();
        QVERIFY(!j.canModify());
        QCOMPARE(errorCode([&] { j.edit(); }), int(ReadOnlyTable));
    }

    void runningSums_data() { EngineFixture::addBackendRows(); }
    void runningSums()
    {
        ENGINE_FIXTURE(fx);
        addLedger(fx->db());
        Query q(fx->db());
        // Amounts marked D are added and others subtracted by dividing by -100, which also turns
        // hundredths into whole units. The text is broken up and spaced unevenly, and the parser
        // has to accept it as it is.
        q.setSql({QStringLiteral("Select"), QStringLiteral("History.\"Date\","),
                  QStringLiteral("Runsum(if(Upper(\"Debit or Credit1\") = 'D' then Amount1/100 else Amount1/-100)) as Balance,"),
                  QStringLiteral("History.\"Transaction\""), QStringLiteral("From CRMData1RT"), QStringLiteral("as History"),
                  QStringLiteral("where (Cast(Transaction as Integer) mod 100 = 1) and (Customer =:Customer)"),
                  QStringLiteral("Order by Date")});
        q.params().setValue(QStringLiteral("Customer"), QStringLiteral("ACME"));
        q.open();
        QCOMPARE(column(q, QStringLiteral("Transaction")), (QStringList{"101", "201", "401"}));
        QStringList balances;
        for (q.first(); !q.eof(); q.next())
            balances << QString::number(q.fieldByName(QStringLiteral("Balance")).asFloat());
        // In date order: 5000/100 = 50, then 10000/100 makes 150, then 100/100 makes 151.
        QCOMPARE(balances, (QStringList{"50", "150", "151"}));
    }

    void selectIntoMemory_data() { EngineFixture::addBackendRows(); }
    void selectIntoMemory()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), people6());
        Query q(fx->db());
        q.setSql({QStringLiteral("Select ID, Name, Score into \"memory\\Picked\" from People where Score > :Low order by Score")});
        q.params().setValue(QStringLiteral("Low"), 2);
        q.execSQL();
        // Scores 3.0, 3.5 and 4.0 qualify; row 7 with exactly 2.0 does not, as the comparison is
        // strict.
        QCOMPARE(q.rowsAffected(), qint64(3));
        Database &memory = fx->session().memoryDatabase();
        // Written as Picked and opened as picked: the case of a table name does not matter here.
        Table t(memory, QStringLiteral("picked"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("ID")), (QStringList{"3", "4", "9"}));
        // Closed so that the second run finds the table free to be replaced.
        t.close();
        // Again: the table is replaced, not added to.
        q.params().setValue(QStringLiteral("Low"), 3.5);
        q.execSQL();
        t.open();
        // Row 4 has exactly 3.5 and falls out. Had the rows been added to the old ones, 3 and 4
        // would still be here.
        QCOMPARE(column(t, QStringLiteral("ID")), QStringList{"9"});
        t.close();
        // Reading it back through SQL runs on the memory database.
        Query m(fx->db());
        m.setSql({QStringLiteral("Select Name from \"memory\\Picked\"")});
        m.open();
        QCOMPARE(column(m, QStringLiteral("Name")), QStringList{"Carl"});
        m.close();
        // Both m and t are closed by now, so nothing holds the table when it is deleted.
        t.deleteTable();
    }

    void parametersFromAMaster_data() { EngineFixture::addBackendRows(); }
    void parametersFromAMaster()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), people6());
        TableDef cities;
        cities.name = QStringLiteral("Cities");
        // The field bears the name of the parameter :City, which is how the detail query finds its
        // value.
        cities.fields = {fixture::field(QStringLiteral("City"), FieldType::String, 10)};
        create(fx->db(), cities);
        Table master(fx->db(), QStringLiteral("Cities"));
        master.open();
        for (const char *c : {"Rome", "Oslo"}) {
            master.append();
            master.fieldByName(QStringLiteral("City")).setAsString(QString::fromLatin1(c));
            master.post();
        }
        // Declared before the detail query, so the source and its table outlive the query that
        // points to them.
        DataSource source(&master);
        Query detail(fx->db());
        detail.setSql({QStringLiteral("Select ID from People where City = :City")});
        // No value is set by hand: on opening, the parameter takes the city of the master's
        // current record.
        detail.setParamsSource(&source);
        master.first();
        detail.open();
        QCOMPARE(column(detail, QStringLiteral("ID")), (QStringList{"1", "2"}));
        // Moving the master is enough: the test does not reopen the detail query, yet it must now
        // show the rows for Oslo instead of Rome.
        master.next();
        QCOMPARE(column(detail, QStringLiteral("ID")), (QStringList{"3", "4", "7"}));
    }
};

VANTORELL_TEST(TestQuery)
#include "tst_Query.moc"
