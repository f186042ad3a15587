/*
 * Tests creating, changing, copying, renaming and deleting tables, and the catalog that keeps
 * their definitions, on both back ends. Each test gets a fresh database from ENGINE_FIXTURE,
 * creates its tables from a TableDef and then looks at rows, names, counters or error codes.
 * Several tests change a table through one session and look at it through another, to show that
 * the stored definition counts and not one remembered from before. Tables are closed before most
 * structure changes, because a table held open by one user cannot be altered by the other.
 */
#include "engine/Catalog.h"
#include "engine/Connection.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace engine;
using fixture::field;

namespace {
// The field names hold spaces, a slash, a full stop and a hyphen, so that every test using this
// definition also tests the quoting of names in SQL.
TableDef contactsDef(const QString &name)
{
    TableDef d;
    d.name = name;
    d.fields = {field(QStringLiteral("ContactID"), FieldType::AutoInc), field(QStringLiteral("LastName"), FieldType::String, 30),
                field(QStringLiteral("Debit or Credit1"), FieldType::String, 1),
                field(QStringLiteral("Customer/Invoice"), FieldType::String, 16),
                field(QStringLiteral("Order No."), FieldType::Integer), field(QStringLiteral("X-Ref"), FieldType::Float)};
    // RecordID is not among the fields above: the engine supplies it, and a definition that
    // declares a field of that name is refused.
    d.indexes = {fixture::primary(QStringLiteral("RecordID;ContactID")),
                 fixture::index(QStringLiteral("ByName"), QStringLiteral("LastName"), false, true)};
    d.description = QStringLiteral("Contacts");
    d.userVersion = 1;
    // The first row appended gets ContactID 29, the next 30. The numbers expected in the tests
    // below follow from this.
    d.lastAutoInc = 28;
    return d;
}

void create(Database &db, const TableDef &def)
{
    Table t(db, def.name);
    t.definition() = def;
    t.createTable();
}

// Posts the rows one by one in the given order, so ContactID rises along the list. The table is
// closed again when the function ends, which leaves it free for structure changes.
void appendNames(Database &db, const QString &table, const QStringList &names)
{
    Table t(db, table);
    t.open();
    for (const QString &n : names) {
        t.append();
        t.fieldByName(QStringLiteral("LastName")).setAsString(n);
        t.post();
    }
}

// The order is that of the index chosen on the table, so a test sets the index name before opening
// it. The cursor is left at the end.
QStringList namesInOrder(Table &t)
{
    QStringList names;
    for (t.first(); !t.eof(); t.next())
        names << t.fieldByName(QStringLiteral("LastName")).asString();
    return names;
}

// Gives 0 when the call succeeds, so a test expecting an error fails if none is raised.
int errorCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EDBISAMEngineError &e) {
        return e.ErrorCode;
    }
    return 0;
}
}

// Tables created at run time and the engine's catalog of them.
class TestCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs a test with the function of the same name ending in _data. The rows fill the
    // column "backend", which ENGINE_FIXTURE fetches.
    void definitionSurvivesReopening_data() { EngineFixture::addBackendRows(); }
    void definitionSurvivesReopening()
    {
        ENGINE_FIXTURE(fx);
        TableDef def;
        def.name = QStringLiteral("AllTypes");
        const FieldType types[] = {FieldType::String, FieldType::Smallint, FieldType::Integer, FieldType::AutoInc,
                                   FieldType::Boolean, FieldType::Float, FieldType::Currency, FieldType::Date,
                                   FieldType::Time, FieldType::DateTime, FieldType::Memo, FieldType::Blob};
        int n = 0;
        // Names the fields F1 to F12 in the order of the list, so F3 is the Integer, F5 the
        // Boolean, F7 the Currency and F8 the Date. Only the String gets a size.
        for (FieldType t : types)
            def.fields.push_back(field(QStringLiteral("F%1").arg(++n), t, t == FieldType::String ? 12 : 0));
        // The index in the vector is one less than the number in the name: fields[0] is F1,
        // fields[4] is F5 and fields[6] is F7.
        def.fields[0].required = true;
        def.fields[0].upperCase = true;
        def.fields[0].defaultValue = QStringLiteral("N/A");
        def.fields[4].defaultValue = true;
        def.fields[6].defaultValue = 1.25;
        def.indexes = {fixture::primary(QStringLiteral("F3")),
                       fixture::index(QStringLiteral("ByText"), QStringLiteral("F1;F8"), true, true)};
        def.indexes[1].compression = QStringLiteral("Full");
        def.description = QStringLiteral("Every type");
        def.userVersion = 3;
        def.lastAutoInc = 41;
        def.indexPageSize = 4096;
        def.blobBlockSize = 512;
        create(fx->db(), def);

        // Another session reads what the catalog stored.
        const StoredTable stored = fx->otherUser().table(QStringLiteral("alltypes"));
        const TableInfo &info = stored.info;
        QCOMPARE(info.logicalName, QStringLiteral("AllTypes"));
        // A failed QCOMPARE leaves the test function, so the loop below cannot run past the end of
        // a shorter list.
        QCOMPARE(int(info.fields.size()), int(def.fields.size()));
        for (size_t i = 0; i < def.fields.size(); ++i) {
            QCOMPARE(info.fields[i].name, def.fields[i].name);
            QCOMPARE(int(info.fields[i].type), int(def.fields[i].type));
            QCOMPARE(info.fields[i].size, def.fields[i].size);
            QCOMPARE(info.fields[i].required, def.fields[i].required);
            QCOMPARE(info.fields[i].upperCase, def.fields[i].upperCase);
        }
        // The defaults are compared after conversion, which leaves open the variant type in which
        // the catalog returns them.
        QCOMPARE(info.fields[0].defaultValue.toString(), QStringLiteral("N/A"));
        QCOMPARE(info.fields[4].defaultValue.toBool(), true);
        QCOMPARE(info.fields[6].defaultValue.toDouble(), 1.25);
        // A field without a default must come back with an invalid variant, not with zero or an
        // empty text, which would be defaults themselves.
        QVERIFY(!info.fields[1].defaultValue.isValid());
        QCOMPARE(int(info.indexes.size()), 2);
        // Checked first because the next line dereferences the pointer.
        QVERIFY(info.primaryIndex());
        QCOMPARE(info.primaryIndex()->fields, QStringLiteral("F3"));
        const IndexDef *byText = info.index(QStringLiteral("BYTEXT"));
        QVERIFY(byText);
        QVERIFY(byText->unique && byText->caseInsensitive);
        QCOMPARE(byText->fields, QStringLiteral("F1;F8"));
        QCOMPARE(info.description, QStringLiteral("Every type"));
        QCOMPARE(info.userVersion, 3);
        QCOMPARE(info.lastAutoInc, qint64(41));

        // The counter, description and version can be read from a table that has not been opened.
        Table t(fx->db(), QStringLiteral("ALLTYPES"));
        QCOMPARE(t.lastAutoIncValue(), qint64(41));
        QCOMPARE(t.description(), QStringLiteral("Every type"));
        QCOMPARE(t.userVersion(), 3);
    }

    void namesMatchWithoutCase_data() { EngineFixture::addBackendRows(); }
    void namesMatchWithoutCase()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), contactsDef(QStringLiteral("GroupLink")));
        QVERIFY(fx->db().tableExists(QStringLiteral("grouplink")));
        QVERIFY(fx->db().tableExists(QStringLiteral("GROUPLINK")));
        // Only case is ignored; a space makes it another name.
        QVERIFY(!fx->db().tableExists(QStringLiteral("Group Link")));
        // The list shows tables as created, and none of the engine's own.
        QCOMPARE(fx->db().tableNames(), QStringList{QStringLiteral("GroupLink")});

        Table t(fx->db(), QStringLiteral("grouplink"));
        t.open();
        t.append();
        // The fields are written here in another case than defined and read below through the
        // second session, so both directions of the name match are covered.
        t.fieldByName(QStringLiteral("debit or credit1")).setAsString(QStringLiteral("D"));
        t.fieldByName(QStringLiteral("CUSTOMER/INVOICE")).setAsString(QStringLiteral("C1/I9"));
        t.fieldByName(QStringLiteral("order no.")).setAsInteger(12);
        t.fieldByName(QStringLiteral("x-ref")).setAsFloat(0.5);
        t.post();
        t.close();

        Table u(fx->otherUser(), QStringLiteral("GroupLINK"));
        u.open();
        QCOMPARE(u.recordCount(), qint64(1));
        QCOMPARE(u.fieldByName(QStringLiteral("Debit or Credit1")).asString(), QStringLiteral("D"));
        QCOMPARE(u.fieldByName(QStringLiteral("Customer/Invoice")).asString(), QStringLiteral("C1/I9"));
        QCOMPARE(u.fieldByName(QStringLiteral("Order No.")).asInteger(), 12);
        QCOMPARE(u.fieldByName(QStringLiteral("X-REF")).asFloat(), 0.5);
        QCOMPARE(u.field(0).fieldName(), QStringLiteral("ContactID"));   // spelled as defined
        // An unknown name gives a null pointer from findField but an exception from fieldByName.
        QCOMPARE(u.findField(QStringLiteral("Missing")), nullptr);
        QCOMPARE(errorCode([&] { u.fieldByName(QStringLiteral("Missing")); }), int(InvalidOperation));
    }

    void invalidDefinitionsAreRefused_data()
    {
        // ENGINE_FIXTURE needs the column "backend" here too. The rows are built by hand because
        // each back end is crossed with eight faults, 16 rows in all.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("fault");
        // The position in this list is the case number in the test's switch, so the two have to be
        // kept in step, along with the loop's limit of 8.
        const char *faults[] = {"string without size", "field twice (other case)", "field named RecordID",
                                "index on unknown field", "second primary index", "unnamed secondary index",
                                "no fields", "the catalog's own name"};
        for (const char *b : {"sqlite", "postgres"})
            for (int i = 0; i < 8; ++i)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(b), QLatin1String(faults[i]))))
                    << QString::fromLatin1(b) << i;
    }
    void invalidDefinitionsAreRefused()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(int, fault);
        // The definition starts out valid, and each case then spoils one thing, so the refusal can
        // only come from that.
        TableDef d;
        d.name = QStringLiteral("Bad");
        d.fields = {field(QStringLiteral("A"), FieldType::Integer), field(QStringLiteral("B"), FieldType::String, 5)};
        switch (fault) {
        case 0: d.fields[1].size = 0; break;
        // Field names are compared without case, so "a" repeats "A".
        case 1: d.fields.push_back(field(QStringLiteral("a"), FieldType::Float)); break;
        case 2: d.fields.push_back(field(QStringLiteral("RecordID"), FieldType::Integer)); break;
        // The first part of the index is a known field and the second is not, so checking only the
        // first part would not be enough.
        case 3: d.indexes = {fixture::index(QStringLiteral("X"), QStringLiteral("A;Nope"))}; break;
        // Both indexes are sound alone; a table may have just one primary.
        case 4: d.indexes = {fixture::primary(QStringLiteral("A")), fixture::primary(QStringLiteral("B"))}; break;
        case 5: d.indexes = {fixture::index(QString(), QStringLiteral("A"))}; break;
        case 6: d.fields.clear(); break;
        case 7: d.name = QStringLiteral("Vantorell$Catalog"); break;
        }
        QCOMPARE(errorCode([&] { create(fx->db(), d); }), int(InvalidOperation));
        // A refused definition must leave nothing behind. For the catalog's own name this also
        // shows that tableExists does not report the engine's table.
        QVERIFY(!fx->db().tableExists(d.name));
        QVERIFY(fx->db().tableNames().isEmpty());
    }

    // Definitions are kept per database, and seen anew whenever any user
    // changes a table's structure, or a change of this user's is rolled back.
    void definitionsFollowOtherUsersChanges_data() { EngineFixture::addBackendRows(); }
    void definitionsFollowOtherUsersChanges()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), contactsDef(QStringLiteral("Shared")));
        Table mine(fx->db(), QStringLiteral("Shared"));
        // Opening once makes this session read the definition before the other user changes it;
        // otherwise the later open could not show that an outdated one is replaced.
        mine.open();
        mine.close();
        Table theirs(fx->otherUser(), QStringLiteral("Shared"));
        theirs.addField(field(QStringLiteral("Mobile"), FieldType::String, 15));
        mine.open();
        QVERIFY(mine.findField(QStringLiteral("Mobile")));
        mine.close();

        // Inside the transaction the session sees its own new field Fax. The rollback must remove
        // it from the remembered definition as well, while Mobile, added earlier by the other
        // user, stays.
        fx->db().startTransaction();
        mine.addField(field(QStringLiteral("Fax"), FieldType::String, 15));
        mine.open();
        QVERIFY(mine.findField(QStringLiteral("Fax")));
        mine.close();
        fx->db().rollback();
        mine.open();
        QVERIFY(!mine.findField(QStringLiteral("Fax")));
        QVERIFY(mine.findField(QStringLiteral("Mobile")));
        mine.close();

        // The Table object keeps the old name, so opening it finds nothing although the table
        // lives on as Moved.
        theirs.renameTable(QStringLiteral("Moved"));
        QCOMPARE(errorCode([&] { mine.open(); }), int(TableMissing));
        QVERIFY(fx->db().tableExists(QStringLiteral("Moved")));
    }

    // A table this user holds open costs no catalog read to open again, yet
    // its own structure changes are seen, and so is their rollback.
    void heldTableFollowsOwnChanges_data() { EngineFixture::addBackendRows(); }
    void heldTableFollowsOwnChanges()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), contactsDef(QStringLiteral("Held")));
        Table holder(fx->db(), QStringLiteral("Held"));
        // Stays open to the end of the test; this is what makes the table held.
        holder.open();
        Table mine(fx->db(), QStringLiteral("Held"));
        // The index does not exist yet. The name is only looked up on opening, so setting it now
        // is allowed.
        mine.setIndexName(QStringLiteral("ByRef"));
        const IndexDef byRef = fixture::index(QStringLiteral("ByRef"), QStringLiteral("Order No."));

        // The index is added through one Table object and used through another of the same
        // session, so the second must not work from an older definition.
        fx->db().startTransaction();
        holder.addIndex(byRef);
        mine.open();
        mine.close();
        fx->db().rollback();
        // With the index rolled back, the name ByRef leads nowhere and opening fails. A definition
        // left over from the transaction would let it through.
        QCOMPARE(errorCode([&] { mine.open(); }), int(InvalidOperation));

        // Added again outside a transaction, so this time it lasts.
        holder.addIndex(byRef);
        mine.open();
        mine.close();
        // Nobody else changes it while it is held.
        Table theirs(fx->otherUser(), QStringLiteral("Held"));
        QCOMPARE(errorCode([&] { theirs.addIndex(fixture::index(QStringLiteral("Other"), QStringLiteral("LastName"))); }),
                 int(TableInUse));
    }

    // Rows are written and read through statements made from the table's
    // definition as it is now: after another user replaced the table with one
    // of other fields in another order, and after this user renamed it.
    void statementsFollowTheDefinition_data() { EngineFixture::addBackendRows(); }
    void statementsFollowTheDefinition()
    {
        ENGINE_FIXTURE(fx);
        // Makes the same table and index with the two fields in the order given. Both are strings
        // of one size, so a value put in the wrong column would raise no error and only show when
        // read.
        auto twoFields = [](const QString &first, const QString &second) {
            TableDef d;
            d.name = QStringLiteral("Pairs");
            d.fields = {field(first, FieldType::String, 10), field(second, FieldType::String, 10)};
            d.indexes = {fixture::index(QStringLiteral("ByKey"), QStringLiteral("Key"))};
            return d;
        };
        // Opens, appends and looks the row up again in one go, so both the insert and the select
        // have to fit the present definition. A failed QCOMPARE in here only leaves the lambda;
        // the failure is recorded and the test goes on.
        auto write = [&](const QString &table, const QString &key, const QString &value) {
            Table t(fx->db(), table);
            t.setIndexName(QStringLiteral("ByKey"));
            t.open();
            t.append();
            t.fieldByName(QStringLiteral("Key")).setValue(key);
            t.fieldByName(QStringLiteral("Value")).setValue(value);
            t.post();
            QCOMPARE(t.lookup(QStringLiteral("Key"), key, QStringLiteral("Value")), QVariant(value));
        };
        create(fx->db(), twoFields(QStringLiteral("Key"), QStringLiteral("Value")));
        write(QStringLiteral("Pairs"), QStringLiteral("k1"), QStringLiteral("v1"));

        // The first write has made this session use statements for Key, Value. The other user now
        // puts a table with Value, Key in its place, and the second write must not use the old
        // order.
        Table theirs(fx->otherUser(), QStringLiteral("Pairs"));
        theirs.deleteTable();
        theirs.definition() = twoFields(QStringLiteral("Value"), QStringLiteral("Key"));
        theirs.createTable();
        write(QStringLiteral("Pairs"), QStringLiteral("k2"), QStringLiteral("v2"));
        // As stored, read without the engine's statements.
        auto stored = fx->otherUser().connection().select(QStringLiteral("SELECT \"value\", \"key\" FROM \"pairs\""));
        // One row is expected, since k1 went with the deleted table. Swapped texts here would mean
        // that the values were bound in the old order.
        QVERIFY(stored->next());
        QCOMPARE(stored->value(0).toString(), QStringLiteral("v2"));
        QCOMPARE(stored->value(1).toString(), QStringLiteral("k2"));
        QVERIFY(!stored->next());
        // Ends the read before the rename, as an unfinished SELECT can keep a lock on the table.
        stored.reset();

        Table(fx->db(), QStringLiteral("Pairs")).renameTable(QStringLiteral("Moved"));
        write(QStringLiteral("Moved"), QStringLiteral("k3"), QStringLiteral("v3"));
        Table moved(fx->otherUser(), QStringLiteral("Moved"));
        moved.setIndexName(QStringLiteral("ByKey"));
        moved.open();
        // k2 came along with the rename and k3 was added under the new name. In the order of
        // ByKey, k3 is last.
        QCOMPARE(moved.recordCount(), qint64(2));
        moved.last();
        QCOMPARE(moved.fieldByName(QStringLiteral("Value")).asString(), QStringLiteral("v3"));
    }

    void createDeleteAndExists_data() { EngineFixture::addBackendRows(); }
    void createDeleteAndExists()
    {
        ENGINE_FIXTURE(fx);
        Table t(fx->db(), QStringLiteral("CRMData1CO"));
        QVERIFY(!t.exists());
        QCOMPARE(errorCode([&] { t.open(); }), int(TableMissing));
        // The name in the definition does not count: the table is created under the name given to
        // the Table object.
        t.definition() = contactsDef(QStringLiteral("ignored"));
        t.createTable();
        QVERIFY(t.exists());
        QCOMPARE(errorCode([&] { t.createTable(); }), int(InvalidOperation));   // already there
        appendNames(fx->db(), QStringLiteral("crmdata1co"), {QStringLiteral("Lee")});
        t.deleteTable();
        QVERIFY(!t.exists());
        QVERIFY(fx->db().tableNames().isEmpty());
        // Deleting a table that is gone is an error, not a silent success.
        QCOMPARE(errorCode([&] { t.deleteTable(); }), int(TableMissing));
        // A new table of the same name starts empty, with its own counter.
        t.definition().lastAutoInc = 0;
        // The definition is still held by the object after the deletion, so only the counter had
        // to be changed before creating the table again.
        t.createTable();
        appendNames(fx->db(), QStringLiteral("CRMData1CO"), {QStringLiteral("Kim")});
        t.open();
        QCOMPARE(t.recordCount(), qint64(1));
        // Starting from 0, the first number is 1. A counter surviving from the deleted table would
        // have given 30, as Lee took 29.
        QCOMPARE(t.fieldByName(QStringLiteral("ContactID")).asInteger(), 1);
    }

    void emptyKeepsTheCounter_data() { EngineFixture::addBackendRows(); }
    void emptyKeepsTheCounter()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), contactsDef(QStringLiteral("Cont")));
        appendNames(fx->db(), QStringLiteral("Cont"), {QStringLiteral("A"), QStringLiteral("B")});
        Table t(fx->db(), QStringLiteral("Cont"));
        // Removes the rows but not the table, whose counter stands at 30 by now.
        t.emptyTable();
        t.open();
        QVERIFY(t.isEmpty());
        t.close();
        appendNames(fx->db(), QStringLiteral("Cont"), {QStringLiteral("C")});
        t.open();
        QCOMPARE(t.fieldByName(QStringLiteral("ContactID")).asInteger(), 31);   // 29, 30 were used
    }

    void renameKeepsRowsAndDefinition_data() { EngineFixture::addBackendRows(); }
    void renameKeepsRowsAndDefinition()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), contactsDef(QStringLiteral("Old Name")));
        create(fx->db(), contactsDef(QStringLiteral("Taken")));
        // Takes the numbers 29 and 30, which the counter check at the end relies on.
        appendNames(fx->db(), QStringLiteral("Old Name"), {QStringLiteral("Zed"), QStringLiteral("amy")});
        Table t(fx->db(), QStringLiteral("old name"));
        // The clash is found although the case differs, and the refused rename leaves the object
        // usable under its old name.
        QCOMPARE(errorCode([&] { t.renameTable(QStringLiteral("TAKEN")); }), int(InvalidOperation));
        t.renameTable(QStringLiteral("New/Name"));
        // The object follows the rename, so it can be opened below without being set up again.
        QCOMPARE(t.tableName(), QStringLiteral("New/Name"));
        QVERIFY(!fx->db().tableExists(QStringLiteral("Old Name")));
        QCOMPARE(fx->db().tableNames(), (QStringList{QStringLiteral("New/Name"), QStringLiteral("Taken")}));
        t.setIndexName(QStringLiteral("ByName"));
        t.open();
        // ByName ignores case, so amy comes before Zed; by character codes the capital Z would
        // come first.
        QCOMPARE(namesInOrder(t), (QStringList{QStringLiteral("amy"), QStringLiteral("Zed")}));
        QCOMPARE(t.lastAutoIncValue(), qint64(30));
    }

    void copyReplacesTheDestination_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("toMemory");
        QTest::newRow("sqlite to another database") << QStringLiteral("sqlite") << false;
        QTest::newRow("sqlite to memory") << QStringLiteral("sqlite") << true;
        QTest::newRow("postgres to another database") << QStringLiteral("postgres") << false;
        QTest::newRow("postgres to memory") << QStringLiteral("postgres") << true;
    }
    void copyReplacesTheDestination()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(bool, toMemory);
        create(fx->db(), contactsDef(QStringLiteral("Source")));
        // The three rows get 29, 30 and 31, in an order that differs from the alphabetical one so
        // that the two orders below can be told apart.
        appendNames(fx->db(), QStringLiteral("Source"), {QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("a")});

        // Declared before the session and the database that use the folder, so it is destroyed
        // after them and removed only once they are gone.
        QTemporaryDir other;
        Session s(QStringLiteral("CopyTarget"));
        Database folder(s, QStringLiteral("Target"));
        folder.setDirectory(other.path());
        // The memory database belongs to the session s, so it is held by reference and must not
        // outlive it.
        Database &dest = toMemory ? s.memoryDatabase() : folder;
        const QString destName = QStringLiteral("Copy of Source %1").arg(fx->backend());
        // A different table of that name is replaced.
        TableDef old;
        old.name = destName;
        old.fields = {field(QStringLiteral("Other"), FieldType::Integer)};
        create(dest, old);

        Table src(fx->db(), QStringLiteral("SOURCE"));
        src.copyTable(dest, destName);

        Table copy(dest, destName.toUpper());
        // The definition can be asked for fields before the table is opened. Other belonged to the
        // replaced table.
        QVERIFY(copy.findField(QStringLiteral("Other")) == nullptr);
        copy.open();
        QVERIFY(copy.findField(QStringLiteral("Customer/Invoice")));
        QCOMPARE(copy.recordCount(), qint64(3));
        // With no index chosen the rows come in primary order, here the order of appending.
        // Joining the name to the number shows that each row kept its own ContactID.
        QStringList byRow;
        for (copy.first(); !copy.eof(); copy.next())
            byRow << copy.fieldByName(QStringLiteral("LastName")).asString() + copy.fieldByName(QStringLiteral("ContactID")).asString();
        QCOMPARE(byRow, (QStringList{QStringLiteral("b29"), QStringLiteral("C30"), QStringLiteral("a31")}));
        copy.close();
        // The secondary index must have been copied too, and its name is matched without case.
        copy.setIndexName(QStringLiteral("byname"));
        copy.open();
        QCOMPARE(namesInOrder(copy), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C")}));
        // The counter comes along with the rows, so the next row in the copy would get 32.
        QCOMPARE(copy.lastAutoIncValue(), qint64(31));
        copy.close();
        Table(dest, destName).deleteTable();
    }

    void addIndexOrdersAndChecksUniqueness_data() { EngineFixture::addBackendRows(); }
    void addIndexOrdersAndChecksUniqueness()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), contactsDef(QStringLiteral("T")));
        appendNames(fx->db(), QStringLiteral("T"), {QStringLiteral("m"), QStringLiteral("K"), QStringLiteral("k")});
        Table t(fx->db(), QStringLiteral("T"));
        // Not unique: "K" and "k" are one key without case.
        QCOMPARE(errorCode([&] { t.addIndex(fixture::index(QStringLiteral("U"), QStringLiteral("LastName"), true, true)); }),
                 int(KeyViolation));
        // The refused index must not remain in the catalog.
        QVERIFY(!fx->db().table(QStringLiteral("T")).info.index(QStringLiteral("U")));
        // With case counted, "K" and "k" are two keys, so the same field can now be unique.
        t.addIndex(fixture::index(QStringLiteral("Exact"), QStringLiteral("LastName"), true, false));
        // ContactID would make a sound index; only the name, equal to Exact without case, is
        // refused.
        QCOMPARE(errorCode([&] { t.addIndex(fixture::index(QStringLiteral("EXACT"), QStringLiteral("ContactID"))); }),
                 int(InvalidOperation));
        t.setIndexName(QStringLiteral("Exact"));
        t.open();
        QCOMPARE(namesInOrder(t), (QStringList{QStringLiteral("K"), QStringLiteral("k"), QStringLiteral("m")}));
        // The unique index also guards later rows: a second "m" fails on post, not when the field
        // is set.
        t.append();
        t.fieldByName(QStringLiteral("LastName")).setAsString(QStringLiteral("m"));
        QCOMPARE(errorCode([&] { t.post(); }), int(KeyViolation));
        // The failed post leaves the new row pending, and cancel drops it before the rows are
        // counted.
        t.cancel();
        QCOMPARE(t.recordCount(), qint64(3));
    }

    void addFieldKeepsRows_data() { EngineFixture::addBackendRows(); }
    void addFieldKeepsRows()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), contactsDef(QStringLiteral("T")));
        appendNames(fx->db(), QStringLiteral("T"), {QStringLiteral("x"), QStringLiteral("y")});
        Table t(fx->db(), QStringLiteral("T"));
        t.addField(field(QStringLiteral("Mobile Phone"), FieldType::String, 15));
        t.open();
        // Six fields come from the definition, and the new one is put at the end, at position 6.
        QCOMPARE(t.fieldCount(), 7);
        QCOMPARE(t.field(6).fieldName(), QStringLiteral("Mobile Phone"));
        QCOMPARE(namesInOrder(t), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
        t.first();
        // Rows that were there before have null in the new field and keep their other values, such
        // as ContactID 29.
        QVERIFY(t.fieldByName(QStringLiteral("mobile phone")).isNull());
        QCOMPARE(t.fieldByName(QStringLiteral("ContactID")).asInteger(), 29);
        // An old row has to accept a value in the new field, not just rows appended later.
        t.edit();
        t.fieldByName(QStringLiteral("Mobile Phone")).setAsString(QStringLiteral("0777"));
        t.post();
        t.close();
        // A different type does not help: the name is already taken, whatever its case. The check
        // after it shows that the refusal left the stored value alone.
        QCOMPARE(errorCode([&] { t.addField(field(QStringLiteral("MOBILE PHONE"), FieldType::Integer)); }), int(InvalidOperation));
        t.open();
        QCOMPARE(t.fieldByName(QStringLiteral("Mobile Phone")).asString(), QStringLiteral("0777"));
    }

    void lastAutoIncReadAndWritten_data() { EngineFixture::addBackendRows(); }
    void lastAutoIncReadAndWritten()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), contactsDef(QStringLiteral("T")));
        Table t(fx->db(), QStringLiteral("T"));
        QCOMPARE(t.lastAutoIncValue(), qint64(28));
        // Sets the last number used, not the next one, so the following row gets 101.
        t.setLastAutoIncValue(100);
        appendNames(fx->db(), QStringLiteral("T"), {QStringLiteral("x")});
        // The row was appended through another Table object, so this one must read the counter
        // anew and not return the 100 it wrote itself.
        QCOMPARE(t.lastAutoIncValue(), qint64(101));
        t.open();
        QCOMPARE(t.fieldByName(QStringLiteral("ContactID")).asInteger(), 101);
    }
};

VANTORELL_TEST(TestCatalog)
#include "tst_Catalog.moc"
