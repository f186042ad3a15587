/*
 * Drives the Table and Dataset editing calls against small tables and checks the rows, states and
 * error codes that result. A test creates its table through the fixture, edits it with one Table,
 * and in several cases reads the outcome through a second Table opened for fx->otherUser(), so
 * that what was stored is compared rather than what the first Table still holds. Calls expected to
 * fail go through TestState, which turns the raised error into a code. Auto-increment expectations
 * start from the counter that notes() sets, so the order and number of posts within a test matter.
 */
#include "engine/DataSource.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace engine;
using namespace testtables;

namespace {
// "Notes": NoteID AutoInc (last value 50), Code String 4 (upper case,
// required), Title String 8, Body Memo, Picture BLOB, Kind Smallint
// (default 3); a unique index on Code.
TableDef notes()
{
    // Expected NoteID values in the tests are literal numbers that follow from this definition;
    // changing the counter, the field sizes or the default means changing them too.
    TableDef d;
    d.name = QStringLiteral("Notes");
    d.fields = {fixture::field(QStringLiteral("NoteID"), FieldType::AutoInc),
                fixture::field(QStringLiteral("Code"), FieldType::String, 4),
                fixture::field(QStringLiteral("Title"), FieldType::String, 8),
                fixture::field(QStringLiteral("Body"), FieldType::Memo),
                fixture::field(QStringLiteral("Picture"), FieldType::Blob),
                fixture::field(QStringLiteral("Kind"), FieldType::Smallint)};
    // These settings go by position in the list above: 1 is Code and 5 is Kind. A field inserted
    // before either one shifts them onto the wrong field without a compile error.
    d.fields[1].required = true;
    d.fields[1].upperCase = true;
    d.fields[5].defaultValue = 3;
    // The unique index on Code is what makes a second row with the same code fail in Post with
    // KeyViolation. Callers of addNote therefore need a different code for each row they keep.
    d.indexes = {fixture::primary(QStringLiteral("RecordID;NoteID")),
                 fixture::index(QStringLiteral("ByCode"), QStringLiteral("Code"), true)};
    // The counter holds the last value used, not the next one, so the first row posted without a
    // NoteID gets 51.
    d.lastAutoInc = 50;
    return d;
}

// Appends one row and returns the NoteID it was given. Title defaults to an invalid QVariant,
// which leaves the field NULL. An error raised by Post passes straight to the caller, with the
// table still in Insert state.
int addNote(Table &t, const QString &code, const QVariant &title = QVariant())
{
    t.append();
    t.fieldByName(QStringLiteral("Code")).setValue(code);
    t.fieldByName(QStringLiteral("Title")).setValue(title);
    t.post();
    // NoteID is read only after Post, when the row has its number; the posted row is still the
    // current one, so no search is needed.
    return t.fieldByName(QStringLiteral("NoteID")).asInteger();
}
}

// Editing rows: states, what Post stores, auto-increment, events,
// calculated and lookup fields, memo and BLOB streams.
class TestEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the slot with the _data suffix first and then runs the test of the same name
    // once for each row it added.
    void statesAreObservable_data() { EngineFixture::addBackendRows(); }
    void statesAreObservable()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), notes());
        Table t(fx->db(), QStringLiteral("Notes"));
        DataSource source(&t);
        // The spy is attached before the table is opened, so the change from Inactive to Browse is
        // the first of the signals counted at the end.
        QSignalSpy states(&source, &DataSource::stateChanged);
        QCOMPARE(t.state(), DatasetState::Inactive);
        t.open();
        QCOMPARE(t.state(), DatasetState::Browse);
        // Assigning to a field in Browse state raises an error and leaves the state as it was, so
        // it adds nothing to the signal count.
        QCOMPARE(TestState(t, [&] { t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("X")); }),
                 int(InvalidOperation));   // not in edit mode
        t.edit();                          // on an empty table Edit inserts
        QCOMPARE(t.state(), DatasetState::Insert);
        QCOMPARE(t.fieldByName(QStringLiteral("Kind")).asInteger(), 3);   // default value
        // Cancelling the insert drops the pending row, and the table is as empty as before.
        t.cancel();
        QVERIFY(t.isEmpty());
        addNote(t, QStringLiteral("a1"), QStringLiteral("first"));
        QCOMPARE(t.state(), DatasetState::Browse);
        t.edit();
        QCOMPARE(t.state(), DatasetState::Edit);
        t.fieldByName(QStringLiteral("Title")).setAsString(QStringLiteral("changed"));
        // Setting a field marks the row modified but is no change of state. Cancel then brings
        // back the stored title, "first".
        QVERIFY(t.isModified());
        t.cancel();
        QCOMPARE(t.fieldByName(QStringLiteral("Title")).asString(), QStringLiteral("first"));
        t.close();
        QCOMPARE(t.state(), DatasetState::Inactive);
        // Two signals come from open and close, and two from each of the three edits: the
        // cancelled insert, the row added by addNote and the cancelled edit, so 2 + 3 * 2 = 8.
        QCOMPARE(states.count(), 8);   // open, insert, browse, insert, browse, edit, browse, close
    }

    // Crosses six input cases with the two backends, giving twelve rows. The backend column is
    // declared here because the rows carry further columns of their own.
    void postStoresWhatTheFieldsAllow_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("code");
        // Titles travel as QVariant so that a row can tell NULL, an invalid QVariant, from text. A
        // QString column would not show that difference in a comparison.
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QString>("storedCode");
        QTest::addColumn<QVariant>("storedTitle");
        for (const char *b : {"sqlite", "postgres"}) {
            const QString be = QString::fromLatin1(b);
            // Starts a row named like "sqlite: cut to size" with its backend already filled in.
            // The caller streams the other four values in column order: code, title, storedCode,
            // storedTitle.
            auto row = [&](const char *n) -> QTestData & { return QTest::newRow(qPrintable(be + QStringLiteral(": ") + QLatin1String(n))) << be; };
            row("as given") << "AB" << QVariant(QStringLiteral("Hello")) << "AB" << QVariant(QStringLiteral("Hello"));
            // Code holds 4 characters and Title 8, so "ABCDEF" becomes "ABCD" and the 13
            // characters of "Much too long" become "Much too". Too long a text is cut, not
            // refused.
            row("cut to size") << "ABCDEF" << QVariant(QStringLiteral("Much too long")) << "ABCD" << QVariant(QStringLiteral("Much too"));
            // Only Code is declared upper case; the same text in Title keeps its lower case
            // letters.
            row("upper case") << "xy" << QVariant(QStringLiteral("xy")) << "XY" << QVariant(QStringLiteral("xy"));
            row("empty text is null") << "Q" << QVariant(QString()) << "Q" << QVariant();
            // Blanks count as content, unlike the empty text above: two spaces come back as two
            // spaces and the field is not NULL.
            row("blanks kept") << "Q" << QVariant(QStringLiteral("  ")) << "Q" << QVariant(QStringLiteral("  "));
            // The title has nine characters and loses only the last. The eight that stay take 16
            // bytes in UTF-8, so a limit counted in bytes would have kept just four of them.
            // Upper-casing has to cover letters outside ASCII as well: "ë" becomes "Ë".
            row("unicode cut by characters") << "Zoë" << QVariant(QStringLiteral("ÅÄÖåäöÉéx")) << "ZOË" << QVariant(QStringLiteral("ÅÄÖåäöÉé"));
        }
    }
    void postStoresWhatTheFieldsAllow()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(QString, code);
        QFETCH(QVariant, title);
        QFETCH(QString, storedCode);
        QFETCH(QVariant, storedTitle);
        create(fx->db(), notes());
        Table t(fx->db(), QStringLiteral("Notes"));
        t.open();
        addNote(t, code, title);
        // Read back by the other user, so the values come from the database and not from the edit
        // buffer of t. The lower case name also shows that table names are found regardless of
        // case.
        Table u(fx->otherUser(), QStringLiteral("notes"));
        u.open();
        QCOMPARE(u.fieldByName(QStringLiteral("Code")).asString(), storedCode);
        // An invalid storedTitle stands for NULL. The text comparison alone could not prove this,
        // since a NULL field and an empty string both read as "".
        QCOMPARE(u.fieldByName(QStringLiteral("Title")).isNull(), !storedTitle.isValid());
        QCOMPARE(u.fieldByName(QStringLiteral("Title")).asString(), storedTitle.toString());
    }

    void requiredAndUniqueAreChecked_data() { EngineFixture::addBackendRows(); }
    void requiredAndUniqueAreChecked()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), notes());
        Table t(fx->db(), QStringLiteral("Notes"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("Title")).setAsString(QStringLiteral("no code"));
        // A refused Post leaves the row open for editing, so the same row can be completed and
        // posted further down without another Append.
        QCOMPARE(TestState(t, [&] { t.post(); }), int(RequiredFieldMissing));
        QCOMPARE(t.state(), DatasetState::Insert);      // still editing, nothing stored
        t.fieldByName(QStringLiteral("Code")).setAsString(QString());   // empty is null
        // The first Post and this one both fail on the missing Code, before a number is taken on
        // either backend; K1 therefore still gets 51.
        QCOMPARE(TestState(t, [&] { t.post(); }), int(RequiredFieldMissing));
        t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("K1"));
        t.post();
        t.append();
        t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("k1"));   // upper case: the same key
        // The comparison with K1 uses the stored upper case form, so "k1" collides although it was
        // typed differently.
        QCOMPARE(TestState(t, [&] { t.post(); }), int(KeyViolation));
        QCOMPARE(t.state(), DatasetState::Insert);
        // Correcting the code is enough to save the pending row. K1 has 51; on the server the
        // refused "k1" took 52 and K2 gets 53, elsewhere K2 gets 52.
        t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("K2"));
        t.post();
        QCOMPARE(t.recordCount(), qint64(2));
        // The failed posts used no auto-increment value; on a server the
        // one drawn for the key violation is used up (never handed out again).
        QCOMPARE(t.fieldByName(QStringLiteral("NoteID")).asInteger(), fx->backend() == QLatin1String("postgres") ? 53 : 52);
    }

    void autoIncContinuesAndNeverReuses_data() { EngineFixture::addBackendRows(); }
    void autoIncContinuesAndNeverReuses()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), notes());
        {
            Table t(fx->db(), QStringLiteral("Notes"));
            t.open();
            QCOMPARE(addNote(t, QStringLiteral("A")), 51);
            QCOMPARE(addNote(t, QStringLiteral("B")), 52);
            // The last row in primary order is B with 52. Deleting it separates a real counter
            // from one worked out as highest stored value plus one, which would hand out 52 again.
            t.last();
            t.deleteRecord();                         // the highest value goes
        }
        // Another session, the table opened anew: the counter goes on.
        Table u(fx->otherUser(), QStringLiteral("NOTES"));
        // 53 shows that the counter is kept with the table in the database and not in the session
        // or the Table object that used it.
        u.open();
        QCOMPARE(addNote(u, QStringLiteral("C")), 53);
        u.close();
        Table t(fx->db(), QStringLiteral("Notes"));
        // Emptying the table removes the rows but not the counter: the next row gets 54, not 1 or
        // 51. The other user's table is closed first, and this one is not opened until afterwards.
        t.emptyTable();
        t.open();
        QCOMPARE(addNote(t, QStringLiteral("D")), 54);
        // An explicit value is kept and moves the counter past it.
        t.append();
        t.fieldByName(QStringLiteral("NoteID")).setAsInteger(80);
        t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("E"));
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("NoteID")).asInteger(), 80);
        // The counter jumped from 54 to 80 with the explicit value, so the next row gets 81 and
        // the numbers between stay unused.
        QCOMPARE(addNote(t, QStringLiteral("F")), 81);
        QCOMPARE(t.lastAutoIncValue(), qint64(81));
    }

    // Two users appending to one table in turn, each with the table open
    // all along: every row gets a value of its own, in the order posted,
    // also after one user's transaction is rolled back (on a folder database
    // its values come back; on a server they are used up).
    void twoUsersAppendingTakeDistinctValues_data() { EngineFixture::addBackendRows(); }
    // Both tables stay open throughout, so a Table that remembered the last value it saw would
    // soon repeat one of the other user's numbers.
    void twoUsersAppendingTakeDistinctValues()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), notes());
        const bool server = fx->backend() == QLatin1String("postgres");
        Table mine(fx->db(), QStringLiteral("Notes"));
        Table theirs(fx->otherUser(), QStringLiteral("Notes"));
        mine.open();
        theirs.open();
        QList<int> taken;
        int n = 0;
        // The running number n keeps the codes unique over the whole test, N1 to N14 at most,
        // which also fits the 4 characters of Code. It is not set back when taken is cleared.
        const auto add = [&](Table &t) { taken << addNote(t, QStringLiteral("N%1").arg(++n)); };
        // The turns are uneven on purpose of coverage: each user appends both after itself and
        // after the other, and the numbers must still run on without a gap.
        for (Table *t : {&mine, &mine, &theirs, &mine, &theirs, &theirs, &mine})
            add(*t);
        QCOMPARE(taken, QList<int>({51, 52, 53, 54, 55, 56, 57}));

        // The two rows take 58 and 59 before the rollback. Their numbers are not added to taken,
        // because addNote is called directly here.
        fx->db().startTransaction();
        addNote(mine, QStringLiteral("R1"));
        addNote(mine, QStringLiteral("R2"));
        fx->db().rollback();
        taken.clear();
        for (Table *t : {&mine, &theirs, &mine})
            add(*t);
        // A server goes on with 60 because 58 and 59 are spent; the folder database restores the
        // counter along with the rows and gives 58 again.
        QCOMPARE(taken, server ? QList<int>({60, 61, 62}) : QList<int>({58, 59, 60}));

        // On a server both users' transactions run at once.
        if (server) {
            fx->db().startTransaction();
            fx->otherUser().startTransaction();
            taken.clear();
            for (Table *t : {&mine, &theirs, &theirs, &mine})
                add(*t);
            // The commits come in the opposite order to the starts. The numbers were drawn at each
            // Post, so the order of commits has no effect on them.
            fx->otherUser().commit();
            fx->db().commit();
            QCOMPARE(taken, QList<int>({63, 64, 65, 66}));
        }
        Table check(fx->db(), QStringLiteral("Notes"));
        check.open();
        QSet<int> stored;
        for (check.first(); !check.eof(); check.next())
            stored.insert(check.fieldByName(QStringLiteral("NoteID")).asInteger());
        // A set drops duplicates, so equal sizes mean that no NoteID was stored twice.
        QCOMPARE(int(stored.size()), int(check.recordCount()));
        // The set has at least ten entries by now, so max_element returns an element that can be
        // dereferenced. The highest is 66 on a server and 60 otherwise.
        QCOMPARE(check.lastAutoIncValue(), qint64(*std::max_element(stored.begin(), stored.end())));
    }

    // A row written after another user added a field goes through a
    // statement of the new structure: the new field is stored, rows that
    // leave it out are written as before.
    void appendAfterAFieldIsAdded_data() { EngineFixture::addBackendRows(); }
    void appendAfterAFieldIsAdded()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), notes());
        Table t(fx->db(), QStringLiteral("Notes"));
        t.open();
        QCOMPARE(addNote(t, QStringLiteral("A"), QStringLiteral("first")), 51);
        t.close();
        // t is closed while the other user changes the structure. Opening it again gives it the
        // new field list, in which Extra can be found by name.
        Table(fx->otherUser(), QStringLiteral("Notes")).addField(fixture::field(QStringLiteral("Extra"), FieldType::String, 6));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("Code")).setValue(QStringLiteral("B"));
        t.fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("second"));
        t.fieldByName(QStringLiteral("Extra")).setValue(QStringLiteral("more"));
        t.post();
        // addNote knows nothing of Extra and leaves it unset, so this row must store NULL there
        // and not "more" from the row before.
        QCOMPARE(addNote(t, QStringLiteral("C"), QStringLiteral("third")), 53);
        t.close();

        Table check(fx->otherUser(), QStringLiteral("Notes"));
        check.setIndexName(QStringLiteral("ByCode"));
        check.open();
        QStringList seen;
        // Each row becomes one line of text with "-" for a NULL Extra, so that a single comparison
        // covers numbers, order and contents. Row A, written before the field existed, reads as
        // NULL too.
        for (check.first(); !check.eof(); check.next())
            seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(check.fieldByName(QStringLiteral("NoteID")).asString(),
                             check.fieldByName(QStringLiteral("Code")).asString(),
                             check.fieldByName(QStringLiteral("Title")).asString(),
                             check.fieldByName(QStringLiteral("Extra")).isNull()
                                 ? QStringLiteral("-")
                                 : check.fieldByName(QStringLiteral("Extra")).asString());
        QCOMPARE(seen, QStringList({QStringLiteral("51 A first -"), QStringLiteral("52 B second more"),
                                    QStringLiteral("53 C third -")}));
    }

    void deleteMovesToTheNextRow_data() { EngineFixture::addBackendRows(); }
    void deleteMovesToTheNextRow()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "a", {}}, {2, "b", {}}, {3, "c", {}}, {4, "d", {}}});
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        // Opening stands on the first row, so one step leads to the row with ID 2.
        t.next();
        t.deleteRecord();                             // 2 goes, 3 is current
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 3);
        QVERIFY(!t.eof());
        t.last();
        t.deleteRecord();                             // the last goes: back to 3, EOF
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 3);
        QVERIFY(t.eof());
        // "First, then delete until empty" empties the table.
        t.first();
        // Rows 1 and 3 are left, so two deletions are enough. The guard ends the loop after a few
        // rounds if a deletion fails to empty the table, and the check below then fails instead of
        // the test hanging.
        int guard = 0;
        while (!t.isEmpty() && ++guard < 10)
            t.deleteRecord();
        QVERIFY(t.isEmpty() && t.bof() && t.eof());
        // With no current row there is nothing to delete, which is an error and not a silent
        // no-op.
        QCOMPARE(TestState(t, [&] { t.deleteRecord(); }), int(InvalidOperation));
        QCOMPARE(t.recordCount(), qint64(0));
    }

    void eventsRunAndMayAbort_data() { EngineFixture::addBackendRows(); }
    void eventsRunAndMayAbort()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), notes());
        Table t(fx->db(), QStringLiteral("Notes"));
        QStringList log;
        // The handlers capture this flag by reference, so changing it later switches them between
        // refusing and allowing without assigning them again.
        bool refuse = true;
        t.onNewRecord = [&](Dataset &d) {
            log << QStringLiteral("new");
            d.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("NEW"));
        };
        t.beforePost = [&](Dataset &d) {
            // The entry is written before the handler may throw, so a refused attempt leaves a
            // trace in the log while its "after" event does not.
            log << QStringLiteral("before post ") + d.fieldByName(QStringLiteral("Code")).asString();
            if (refuse)
                throw EDBISAMEngineError(InvalidOperation, QStringLiteral("refused"));
        };
        t.afterPost = [&](Dataset &d) { log << QStringLiteral("after post %1").arg(d.fieldByName(QStringLiteral("NoteID")).asInteger()); };
        t.beforeDelete = [&](Dataset &) {
            log << QStringLiteral("before delete");
            if (refuse)
                throw EDBISAMEngineError(InvalidOperation, QStringLiteral("refused"));
        };
        t.afterDelete = [&](Dataset &) { log << QStringLiteral("after delete"); };
        t.open();
        t.append();
        QVERIFY(!t.isModified());   // what the new-record event filled in is no change
        QCOMPARE(TestState(t, [&] { t.post(); }), int(InvalidOperation));
        QCOMPARE(t.state(), DatasetState::Insert);
        refuse = false;
        // The same pending row is posted again with no new Append, which is why "new" appears once
        // in the log and "before post NEW" twice. The refused attempt used no number: the row gets
        // 51.
        t.post();
        refuse = true;
        // The error from the handler stops the deletion before the row is touched, so the count
        // stays at 1.
        QCOMPARE(TestState(t, [&] { t.deleteRecord(); }), int(InvalidOperation));
        QCOMPARE(t.recordCount(), qint64(1));
        refuse = false;
        t.deleteRecord();
        QCOMPARE(log, (QStringList{"new", "before post NEW", "before post NEW", "after post 51", "before delete",
                                   "before delete", "after delete"}));
        // A new record refused by its event leaves the table browsing.
        t.onNewRecord = [](Dataset &) { throw EDBISAMEngineError(InvalidOperation, QStringLiteral("no more")); };
        QCOMPARE(TestState(t, [&] { t.append(); }), int(InvalidOperation));
        QCOMPARE(t.state(), DatasetState::Browse);
    }

    void calculatedAndLookupFields_data() { EngineFixture::addBackendRows(); }
    void calculatedAndLookupFields()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), {{1, "Ann", "Oslo", 2.5}, {2, "Bob", "Rome", 4.0}, {3, "Cy", "Nice", {}}});
        // The lookup source lives in another session: a city table of its own.
        TableDef cities;
        cities.name = QStringLiteral("Cities");
        cities.fields = {fixture::field(QStringLiteral("Town"), FieldType::String, 10),
                         fixture::field(QStringLiteral("Country"), FieldType::String, 10)};
        create(fx->otherUser(), cities);
        Table cityTable(fx->otherUser(), QStringLiteral("Cities"));
        cityTable.open();
        // Nice is left out on purpose of the third person's row: a lookup that finds no match has
        // to give NULL.
        for (auto [town, country] : {std::pair{"Oslo", "Norway"}, std::pair{"Rome", "Italy"}}) {
            cityTable.append();
            cityTable.fieldByName(QStringLiteral("Town")).setAsString(QString::fromLatin1(town));
            cityTable.fieldByName(QStringLiteral("Country")).setAsString(QString::fromLatin1(country));
            cityTable.post();
        }
        // Puts the city table on Rome, a known position that the lookups for the rows of t must
        // leave unchanged.
        cityTable.last();

        Table t(fx->db(), QStringLiteral("People"));
        FieldDef doubled = fixture::field(QStringLiteral("Double Score"), FieldType::Float);
        t.addCalculatedField(doubled);
        // The spec names, in order, the source table, the field of t to look up, the field it is
        // matched with and the field to return. It holds a pointer, so cityTable has to outlive
        // its use by t; being declared earlier, it is destroyed later.
        t.addLookupField(fixture::field(QStringLiteral("Country"), FieldType::String, 10),
                         LookupSpec{&cityTable, QStringLiteral("City"), QStringLiteral("Town"), QStringLiteral("Country")});
        // A NULL Score leaves the result unset, so the third row shows an empty text and not 0.
        // The field is found although its name is written in lower case here.
        t.onCalcFields = [](Dataset &d) {
            Field &s = d.fieldByName(QStringLiteral("Score"));
            if (!s.isNull())
                d.fieldByName(QStringLiteral("double score")).setAsFloat(s.asFloat() * 2);
        };
        t.open();
        // The six fields of People plus one calculated and one lookup field.
        QCOMPARE(t.fieldCount(), 8);
        QVERIFY(t.fieldByName(QStringLiteral("Country")).isCalculated());
        QCOMPARE(column(t, QStringLiteral("Double Score")), (QStringList{"5", "8", ""}));
        QCOMPARE(column(t, QStringLiteral("Country")), (QStringList{"Norway", "Italy", ""}));
        QCOMPARE(cityTable.fieldByName(QStringLiteral("Town")).asString(), QStringLiteral("Rome"));   // not moved
        // Recalculated for a posted row.
        t.first();
        // Both derived fields depend on what is changed here: Score 10 must give 20, and the move
        // from Oslo to Rome must turn Norway into Italy.
        t.edit();
        t.fieldByName(QStringLiteral("Score")).setAsFloat(10);
        t.fieldByName(QStringLiteral("City")).setAsString(QStringLiteral("Rome"));
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("Double Score")).asFloat(), 20.0);
        QCOMPARE(t.fieldByName(QStringLiteral("Country")).asString(), QStringLiteral("Italy"));
        // The text hook of a field.
        t.fieldByName(QStringLiteral("Name")).onGetText = [](const Field &f) { return QStringLiteral("<%1>").arg(f.asString()); };
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).displayText(), QStringLiteral("<Ann>"));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Ann"));
    }

    void memoAndBlobStreams_data() { EngineFixture::addBackendRows(); }
    void memoAndBlobStreams()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), notes());
        Table t(fx->db(), QStringLiteral("Notes"));
        t.open();
        QByteArray picture;
        // The pattern runs through all 256 byte values, zero included, so content cut at a zero
        // byte or treated as text would not compare equal. At 70000 bytes it is also longer than a
        // 16-bit length can express.
        for (int i = 0; i < 70000; ++i)
            picture.append(char(i * 7));
        // Mixes CR LF with a bare LF and has characters outside ASCII, so any change of line ends
        // or encoding on the way shows up.
        const QString body = QStringLiteral("Line one\r\nLine two — ünïcode\n").repeated(500);
        t.append();
        t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("M"));
        QBuffer in(&picture);
        // The buffer reads from picture without a copy and must be open before the field can load
        // from it.
        in.open(QIODevice::ReadOnly);
        t.fieldByName(QStringLiteral("Picture")).loadFromStream(in);
        t.fieldByName(QStringLiteral("Body")).setAsString(body);
        t.post();

        Table u(fx->otherUser(), QStringLiteral("Notes"));
        u.open();
        QByteArray out;
        QBuffer sink(&out);
        sink.open(QIODevice::WriteOnly);
        u.fieldByName(QStringLiteral("Picture")).saveToStream(sink);
        QCOMPARE(out, picture);
        QCOMPARE(u.fieldByName(QStringLiteral("Body")).asString(), body);
        // The bytes of a memo are its text in UTF-8, so both ways of reading agree.
        QCOMPARE(u.fieldByName(QStringLiteral("Body")).asBytes(), body.toUtf8());
        // Replacing the content.
        u.edit();
        u.fieldByName(QStringLiteral("Picture")).setAsBytes(QByteArray("tiny"));
        // Empty bytes store NULL in a memo, just as empty text does in a string field.
        u.fieldByName(QStringLiteral("Body")).setAsBytes(QByteArray());
        u.post();
        // t was opened before the other user posted, so its row is read again before the new
        // contents are checked.
        t.refresh();
        QCOMPARE(t.fieldByName(QStringLiteral("Picture")).asBytes(), QByteArray("tiny"));
        QVERIFY(t.fieldByName(QStringLiteral("Body")).isNull());
    }

    void typedValuesRoundTrip_data() { EngineFixture::addBackendRows(); }
    void typedValuesRoundTrip()
    {
        ENGINE_FIXTURE(fx);
        TableDef d;
        d.name = QStringLiteral("Typed");
        d.fields = {fixture::field(QStringLiteral("S"), FieldType::Smallint), fixture::field(QStringLiteral("I"), FieldType::Integer),
                    fixture::field(QStringLiteral("B"), FieldType::Boolean), fixture::field(QStringLiteral("F"), FieldType::Float),
                    fixture::field(QStringLiteral("C"), FieldType::Currency), fixture::field(QStringLiteral("D"), FieldType::Date),
                    fixture::field(QStringLiteral("T"), FieldType::Time), fixture::field(QStringLiteral("DT"), FieldType::DateTime)};
        create(fx->db(), d);
        Table t(fx->db(), QStringLiteral("Typed"));
        t.open();
        t.append();
        // The lowest value a 16-bit integer holds, given as text to test the conversion along with
        // the range.
        t.fieldByName(QStringLiteral("S")).setAsString(QStringLiteral("-32768"));
        t.fieldByName(QStringLiteral("I")).setAsFloat(41.6);                 // rounded
        t.fieldByName(QStringLiteral("B")).setAsString(QStringLiteral("True"));
        t.fieldByName(QStringLiteral("F")).setAsString(QStringLiteral("1e-3"));
        t.fieldByName(QStringLiteral("C")).setAsFloat(1234.5678);
        t.fieldByName(QStringLiteral("D")).setAsDate(QDate(1600, 1, 1));
        t.fieldByName(QStringLiteral("T")).setAsTime(QTime(23, 59, 58, 120));
        t.fieldByName(QStringLiteral("DT")).setAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(7, 5, 0)));
        // 40000 is above the Smallint limit of 32767, and "12abc" below is only partly a number.
        // Both are refused outright, and the values set earlier, -32768 and 42, are still the ones
        // posted.
        QCOMPARE(TestState(t, [&] { t.fieldByName(QStringLiteral("S")).setAsInteger(40000); }), int(InvalidOperation));
        QCOMPARE(TestState(t, [&] { t.fieldByName(QStringLiteral("I")).setAsString(QStringLiteral("12abc")); }), int(InvalidOperation));
        t.post();
        Table u(fx->otherUser(), QStringLiteral("Typed"));
        u.open();
        QCOMPARE(u.fieldByName(QStringLiteral("S")).asInteger(), -32768);
        QCOMPARE(u.fieldByName(QStringLiteral("I")).asInteger(), 42);
        QCOMPARE(u.fieldByName(QStringLiteral("B")).asBoolean(), true);
        QCOMPARE(u.fieldByName(QStringLiteral("F")).asFloat(), 0.001);
        QCOMPARE(u.fieldByName(QStringLiteral("C")).asFloat(), 1234.5678);
        QCOMPARE(u.fieldByName(QStringLiteral("D")).asDate(), QDate(1600, 1, 1));
        QCOMPARE(u.fieldByName(QStringLiteral("T")).asTime(), QTime(23, 59, 58, 120));
        QCOMPARE(u.fieldByName(QStringLiteral("DT")).asDateTime(), QDateTime(QDate(2024, 2, 29), QTime(7, 5, 0)));
        // The value has to be a real QDate; text that merely converts to the right date would pass
        // the check through asDate.
        QCOMPARE(u.fieldByName(QStringLiteral("D")).value().metaType().id(), int(QMetaType::QDate));
        // A Boolean never set reads false; other NULLs read as zero or empty.
        u.append();
        // The table has no required fields and no index, so a row with nothing set can be posted.
        u.post();
        QVERIFY(u.fieldByName(QStringLiteral("B")).isNull());
        QCOMPARE(u.fieldByName(QStringLiteral("B")).asBoolean(), false);
        QCOMPARE(u.fieldByName(QStringLiteral("I")).asInteger(), 0);
        QVERIFY(!u.fieldByName(QStringLiteral("D")).asDate().isValid());
    }

private:
    // Hands the callable to errorCode and returns the code as an int, ready to compare with
    // int(InvalidOperation) and the like. It stands outside the slots section, so Qt Test does not
    // take it for a test.
    static int TestState(Table &, const std::function<void()> &f) { return errorCode(f); }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after it, at the end of this file.
VANTORELL_TEST(TestEditing)
#include "tst_Editing.moc"
