/*
 * Checks how query results and tables are read in pages, by comparing them with a plain in-memory
 * model. addItems puts the same rows into a database table and a std::map; expectedIds filters and
 * sorts the map into the list of IDs a query should give, and the tests hold walks, searches,
 * counts and edits made through the engine against that list. Tests about cost run their work
 * inside statementsOf, then hand the recorded SELECTs to planOf and match the plans against
 * patterns. When a test changes rows, the map or the filter given to expectedIds has to follow.
 */
#include "engine/Connection.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "engine/sqlite/SqliteConnection.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <map>
#include <optional>

using namespace engine;
using namespace testtables;

namespace {

// "Items": ID (primary), Name (NULL in every seventh row, else "Na" or "nA"
// and a number, many names repeated), Grp 0..4; an index on Name.
struct Item {
    int id;
    QVariant name;
    int grp;
};

// Several tests rely on this size. The moves of 650 to 900 rows need a result that long (960 rows
// remain without Grp 3), and estimatedCounts writes out 1100 and 220, which follow from 1200 rows
// less 100 deleted ones.
constexpr int itemCount = 1200;

// Derives the name from the ID alone, so a test can work out a row's name without reading it. ID
// 50 gives "Na050"; ID 99 is divisible by 3 and 99 % 97 is 2, so it gives "nA002"; ID 147 is
// divisible by 7 and gives NULL. Names that are not NULL come again every 291 IDs (3 * 97), which
// supplies the ties that the order tests need.
QVariant nameOf(int id)
{
    if (id % 7 == 0)
        return QVariant();
    return QStringLiteral("%1%2").arg(id % 3 ? QStringLiteral("Na") : QStringLiteral("nA")).arg(id % 97, 3, 10, QLatin1Char('0'));
}

// Creates the table and posts the rows through the engine's own Table, entering each one in the
// map as well. The map iterates by ascending ID, and expectedIds depends on that to break ties.
void addItems(Database &db, std::map<int, Item> &items)
{
    TableDef d;
    d.name = QStringLiteral("Items");
    d.fields = {fixture::field(QStringLiteral("ID"), FieldType::Integer), fixture::field(QStringLiteral("Name"), FieldType::String, 20),
                fixture::field(QStringLiteral("Grp"), FieldType::Integer)};
    d.indexes = {fixture::primary(QStringLiteral("ID")), fixture::index(QStringLiteral("ByName"), QStringLiteral("Name"))};
    create(db, d);
    Table t(db, d.name);
    t.open();
    // One transaction spans all the inserts and is committed once after the loop, before any test
    // opens its query.
    TransactionGuard guard(db);
    for (int id = 1; id <= itemCount; ++id) {
        const Item item{id, nameOf(id), id % 5};
        t.append();
        t.fieldByName(QStringLiteral("ID")).setAsInteger(id);
        // An invalid QVariant from nameOf stands for NULL here, and compareNames reads it the same
        // way.
        t.fieldByName(QStringLiteral("Name")).setValue(item.name);
        t.fieldByName(QStringLiteral("Grp")).setAsInteger(item.grp);
        t.post();
        items[id] = item;
    }
    guard.commit();
}

// NULL first, then by character codes.
int compareNames(const QVariant &a, const QVariant &b)
{
    // With one side NULL the difference is -1 or 1, so a NULL a and a valid b give 0 - 1 = -1 and
    // NULL sorts first. Two NULLs give 0 and count as a tie.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    // By character codes 'N' comes before 'n', so every "Na" name precedes every "nA" name
    // whatever the number: "Na096" < "nA000".
    return a.toString().compare(b.toString(), Qt::CaseSensitive);
}

// The IDs of the items an ORDER BY ... would give, ties by ID (the primary index).
enum class Order { Name, NameDesc, GrpThenNameDesc, Grp, Id };

// Builds the list a query should return without asking the engine. An empty where keeps all rows;
// otherwise it plays the part of the SQL condition, so the two must say the same.
QStringList expectedIds(const std::map<int, Item> &items, Order order, const std::function<bool(const Item &)> &where = {})
{
    std::vector<Item> rows;
    for (const auto &[id, item] : items)
        if (!where || where(item))
            rows.push_back(item);
    // The sort has to be stable: rows arrive by ascending ID and equal ones keep that order. This
    // holds for the descending orders too, where only the names are reversed, so two rows named
    // "nA050" with IDs 729 and 1020 stay 729 before 1020.
    std::stable_sort(rows.begin(), rows.end(), [order](const Item &a, const Item &b) {
        switch (order) {
        case Order::Name:
            return compareNames(a.name, b.name) < 0;
        case Order::NameDesc:
            // Swapping the sign also moves the NULL names from the start to the end.
            return compareNames(a.name, b.name) > 0;
        case Order::GrpThenNameDesc:
            return a.grp != b.grp ? a.grp < b.grp : compareNames(a.name, b.name) > 0;
        case Order::Grp:
            return a.grp < b.grp;
        case Order::Id:
            return a.id < b.id;
        }
        return false;
    });
    QStringList ids;
    for (const Item &i : rows)
        ids << QString::number(i.id);
    return ids;
}

// Gives the SQL text for the same order that expectedIds computes. The two switches must be
// changed together, or a test compares a result with the wrong list.
QString orderBy(Order order)
{
    switch (order) {
    case Order::Name:
        return QStringLiteral("order by Name");
    case Order::NameDesc:
        return QStringLiteral("order by Name desc");
    case Order::GrpThenNameDesc:
        return QStringLiteral("order by Grp, Name desc");
    case Order::Grp:
        return QStringLiteral("order by Grp");
    case Order::Id:
        return QStringLiteral("order by ID");
    }
    return {};
}

QString currentId(Query &q) { return q.fieldByName(QStringLiteral("ID")).asString(); }

// Every statement the engine sends through the database's connection while work runs.
QList<QPair<QString, QVariantList>> statementsOf(Connection &c, const std::function<void()> &work)
{
    // The observer holds a reference to this local list, so it must be taken off the connection
    // before the function returns or throws; a statement sent later would otherwise write to a
    // list that is gone.
    QList<QPair<QString, QVariantList>> seen;
    auto observe = [&seen](const QString &sql, const QVariantList &params) { seen.append({sql, params}); };
    auto *pg = dynamic_cast<PgConnection *>(&c);
    auto *lite = dynamic_cast<sqlite::SqliteConnection *>(&c);
    // The connection has to be one of these two classes, as the SQLite pointer is used whenever
    // the Postgres cast gives null.
    pg ? pg->setStatementObserver(observe) : lite->setStatementObserver(observe);
    // Sets the observer to null instead of restoring an earlier one, so calls on the same
    // connection must not be nested.
    auto stop = [&] { pg ? pg->setStatementObserver(nullptr) : lite->setStatementObserver(nullptr); };
    try {
        work();
    } catch (...) {
        // An exception from work takes this path, so the observer is removed before the error
        // travels on to the test.
        stop();
        throw;
    }
    stop();
    return seen;
}

// The back end's plan of a statement as one text.
QString planOf(Connection &c, const QString &sql, const QVariantList &params)
{
    // Both forms of EXPLAIN plan the statement without running it. Postgres returns its plan as
    // one text column, one line a row; SQLite returns four columns, of which the last, index 3,
    // holds the readable detail. The recorded parameters are passed along because the statement
    // still contains their placeholders.
    const bool pg = c.kind() == BackendKind::Postgres;
    auto plan = c.select((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, params);
    QString text;
    while (plan->next())
        text += plan->value(pg ? 0 : 3).toString() + u'\n';
    return text;
}

}

// Live query results read by key: Last, Prior, MoveBy and searches cost what
// the screen needs, whatever the size of the result, and a held result
// follows other users' changes without skipping or doubling a row.
class TestQueryPaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot named like a test with _data added before that test and runs the test
    // once for each row it adds. The other tests here are paired with theirs in the same way.
    void walksBothWaysInItsOrder_data() { EngineFixture::addBackendRows(); }
    void walksBothWaysInItsOrder()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        auto notGrp3 = [](const Item &i) { return i.grp != 3; };
        for (Order order : {Order::Name, Order::NameDesc, Order::GrpThenNameDesc, Order::Grp}) {
            // 960 of the 1200 rows remain without Grp 3, so the indexes below run from 0 to 959.
            const QStringList expected = expectedIds(items, order, notGrp3);
            Query q(fx->db());
            q.setRequestLive(true);
            q.setSql({QStringLiteral("Select ID, Name, Grp from Items where Grp <> 3"), orderBy(order)});
            q.open();
            QCOMPARE(q.recordCount(), qint64(expected.size()));
            q.last();
            QCOMPARE(currentId(q), expected.last());
            QVERIFY(q.eof() && !q.bof());
            // A step past the end must leave the last row current: the prior() that follows has to
            // land on index 958, not on 959 again.
            q.next();
            QVERIFY(q.eof());
            q.prior();
            QCOMPARE(currentId(q), expected.at(expected.size() - 2));
            // Far beyond the rows kept around the current one, and back.
            QCOMPARE(q.moveBy(-900), -900);
            // From 958 back by 900 is index 58; the move of 650 then leads to 708, written below
            // as size - 2 - 250.
            QCOMPARE(currentId(q), expected.at(expected.size() - 2 - 900));
            QCOMPARE(q.moveBy(650), 650);
            QCOMPARE(currentId(q), expected.at(expected.size() - 2 - 250));
            // Only 708 rows lie before the current one, so the move stops at the first row and
            // returns the distance really covered, -708, instead of the -5000 asked for.
            QCOMPARE(q.moveBy(-5000), -int(expected.size() - 2 - 250));
            QVERIFY(q.bof());
            QCOMPARE(currentId(q), expected.first());
            // Two complete walks, one in each direction, compare every row with the model, so a
            // row lost or doubled where two pages meet would show.
            QCOMPARE(column(q, QStringLiteral("ID")), expected);
            QCOMPARE(columnBackwards(q, QStringLiteral("ID")), expected);
        }
        // A filter applies to the result's columns by their labels.
        Query q(fx->db());
        q.setRequestLive(true);
        q.setSql({QStringLiteral("Select ID, Name as Label, Grp from Items order by Name")});
        // The filter names the column Label, which exists only in the select list and not in the
        // table. NULL names fail the comparison, while "nA" names all pass it, since 'n' sorts
        // after 'N'.
        q.setFilter(QStringLiteral("(Grp = 1) and (Label >= 'Na050')"));
        q.setFiltered(true);
        q.open();
        const QStringList expected = expectedIds(items, Order::Name, [](const Item &i) {
            return i.grp == 1 && i.name.isValid() && i.name.toString() >= QLatin1String("Na050");
        });
        QCOMPARE(columnBackwards(q, QStringLiteral("ID")), expected);
        QCOMPARE(q.recordCount(), qint64(expected.size()));
    }

    void locateSearchesInTheStatement_data() { EngineFixture::addBackendRows(); }
    void locateSearchesInTheStatement()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        // Searches must give the first match in this order, not the lowest ID. NULL names come
        // last in it, and ties go by ID.
        const QStringList order = expectedIds(items, Order::NameDesc, [](const Item &i) { return i.grp != 3; });
        struct Case {
            const char *what;
            QString fields;
            QVariant values;
            bool nocase;
            bool partial;
            std::function<bool(const Item &)> match;   // empty: no row matches
        };
        const auto name = [](const Item &i) { return i.name.toString(); };
        // The case-blind search for "na050" shows why the order matters. Both "Na050" and "nA050"
        // match, and in descending order "nA050" comes first. Of its rows, ID 147 has a NULL name
        // instead and 438 has Grp 3, which leaves 729 and 1020, so 729 is expected.
        const std::vector<Case> cases = {
            {"exact", QStringLiteral("Name"), QStringLiteral("Na050"), false, false,
             [&](const Item &i) { return name(i) == QLatin1String("Na050"); }},
            {"exact, other case missing", QStringLiteral("Name"), QStringLiteral("na050"), false, false, {}},
            {"case-blind", QStringLiteral("Name"), QStringLiteral("na050"), true, false,
             [&](const Item &i) { return name(i).compare(QLatin1String("na050"), Qt::CaseInsensitive) == 0; }},
            {"partial", QStringLiteral("Name"), QStringLiteral("nA01"), false, true,
             [&](const Item &i) { return name(i).startsWith(QLatin1String("nA01")); }},
            {"partial, case-blind", QStringLiteral("Name"), QStringLiteral("NA02"), true, true,
             [&](const Item &i) { return name(i).startsWith(QLatin1String("NA02"), Qt::CaseInsensitive); }},
            {"NULL", QStringLiteral("Name"), QVariant(), false, false, [](const Item &i) { return !i.name.isValid(); }},
            {"two fields", QStringLiteral("Grp;Name"), QVariantList{4, QStringLiteral("Na010")}, false, false,
             [&](const Item &i) { return i.grp == 4 && name(i) == QLatin1String("Na010"); }},
            {"outside the result", QStringLiteral("Grp"), 3, false, false, {}},
            {"not found", QStringLiteral("Name"), QStringLiteral("zz"), true, true, {}},
        };
        Query q(fx->db());
        q.setRequestLive(true);
        q.setSql({QStringLiteral("Select ID, Name, Grp from Items where Grp <> 3 order by Name desc")});
        q.open();
        for (const Case &c : cases) {
            // Each search starts 17 rows before the end, among the NULL names. The matches for the
            // other values lie earlier in the order, so a search that only looked forward from the
            // current row would miss them.
            q.last();
            q.moveBy(-17);
            const QString before = currentId(q);
            // Stays empty when no row matches, which then means three things at once: locate
            // returns false, the current row does not change, and lookup gives an invalid
            // QVariant.
            std::optional<QString> want;
            for (const QString &id : order)
                if (c.match && c.match(items.at(id.toInt()))) {
                    want = id;
                    break;
                }
            LocateOptions o;
            o.caseInsensitive = c.nocase;
            o.partialKey = c.partial;
            QVERIFY2(q.locate(c.fields, c.values, o) == want.has_value(), c.what);
            QVERIFY2(currentId(q) == want.value_or(before), c.what);
            if (want) {
                // The rows around it are its neighbours in the order.
                const qsizetype at = order.indexOf(*want);
                q.next();
                QVERIFY2(at + 1 == order.size() ? q.eof() : currentId(q) == order.at(at + 1), c.what);
                // The step forward has to be undone as well, so two rows back from at + 1 gives at
                // - 1, the row before the match.
                q.moveBy(-2);
                QVERIFY2(at == 0 ? q.bof() : currentId(q) == order.at(at - 1), c.what);
            }
            // lookup takes no LocateOptions, so its answer is compared only for the cases that
            // search exactly and with case.
            const QVariant looked = q.lookup(c.fields, c.values, QStringLiteral("ID"));
            if (!c.nocase && !c.partial)
                QVERIFY2(looked == (want ? QVariant(want->toInt()) : QVariant()), c.what);
        }
        const Bookmark b = q.bookmark();
        // Moves away first, so that gotoBookmark has to bring the row back; comparing the recordId
        // shows that it is the same record.
        q.first();
        QVERIFY(q.gotoBookmark(b));
        QCOMPARE(q.bookmark().recordId, b.recordId);
    }

    // Another user adds and deletes rows before and after the current one
    // while the result is held: the walk goes on from the current row in the
    // latest state, no row skipped or shown twice.
    void aHeldResultFollowsOtherUsers_data() { EngineFixture::addBackendRows(); }
    void aHeldResultFollowsOtherUsers()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        Query q(fx->db());
        q.setRequestLive(true);
        q.setSql({QStringLiteral("Select ID, Name, Grp from Items order by Name")});
        q.open();
        const QStringList before = expectedIds(items, Order::Name);
        QCOMPARE(q.moveBy(600), 600);
        const QString here = currentId(q);
        QCOMPARE(here, before.at(600));

        // This query runs on the second user's database object, so the held query q is not told of
        // the changes through its own calls.
        Query other(fx->otherUser());
        other.setSql({QStringLiteral("Delete from Items where (ID > 900) or (ID < 40)")});
        other.execSQL();
        // Mirrors the delete in the map. ID 900 itself is skipped because the statement deletes
        // only IDs above 900.
        for (int id = 900; id <= itemCount; ++id)
            if (id != 900)
                items.erase(id);
        for (int id = 1; id < 40; ++id)
            items.erase(id);
        other.setSql({QStringLiteral("Insert into Items (ID, Name, Grp) values (:ID, :Name, 0)")});
        // The new IDs lie above all the old ones, so no key collides, and among equal names the
        // new rows sort after the old. The names are spread over the whole order, with some NULL,
        // so rows appear both before and after the current one.
        for (int id = 2000; id < 2100; ++id) {
            other.params().setValue(QStringLiteral("ID"), id);
            other.params().setValue(QStringLiteral("Name"), nameOf(id + 1));
            other.execSQL();
            items[id] = Item{id, nameOf(id + 1), 0};
        }
        const QStringList after = expectedIds(items, Order::Name);
        const qsizetype at = after.indexOf(here);
        // indexOf gives -1 if the current row was among those deleted, and the rest of the test
        // needs it to have survived; above 0 it also has rows before it.
        QVERIFY(at > 0);
        QStringList forward{here};
        for (q.next(); !q.eof(); q.next())
            forward << currentId(q);
        // Rows already held may still show as they were read; beyond them the
        // walk reads the latest state. Every row kept throughout comes once,
        // in order; every row shown is one that was, or is, in the result.
        const QStringList rest = after.mid(at);
        QStringList kept;
        for (const QString &id : forward) {
            QVERIFY2(forward.count(id) == 1, qPrintable(id));
            // A row deleted by the other user may still appear if it was already held, so
            // membership in the old list is enough here. A row found in neither list would be
            // wrong.
            QVERIFY2(rest.contains(id) || before.contains(id), qPrintable(id));
            if (rest.contains(id) && before.contains(id))
                kept << id;
        }
        // The rows from the current one on that exist both before and after the changes. Comparing
        // the two lists shows that none is missing and that their order is right.
        QStringList throughout;
        for (const QString &id : rest)
            if (before.contains(id))
                throughout << id;
        QCOMPARE(kept, throughout);
        QStringList back;
        // Going to the end and walking back has to show the latest state exactly, with no
        // allowance for rows held earlier. prior() on the first row sets bof, so the first row is
        // still added before the loop ends.
        for (q.last(); !q.bof(); q.prior())
            back.prepend(currentId(q));
        QCOMPARE(back, after);
        QCOMPARE(q.recordCount(), qint64(after.size()));
    }

    void liveEditsAfterALongMove_data() { EngineFixture::addBackendRows(); }
    void liveEditsAfterALongMove()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        auto notGrp3 = [](const Item &i) { return i.grp != 3; };
        Query q(fx->db());
        q.setRequestLive(true);
        q.setSql({QStringLiteral("Select * from Items where Grp <> 3 order by Name")});
        q.open();
        q.last();
        // From index 959 this leads to index 259, past the 137 NULL names of this result, so the
        // edited row has a name that is about to change.
        QCOMPARE(q.moveBy(-700), -700);
        const int edited = currentId(q).toInt();
        q.edit();
        // "A000" sorts after NULL and before every "Na" name, which moves the row from index 259
        // to 137: behind the 137 NULL names at 0 to 136 and ahead of the first "Na000".
        q.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("A000"));
        q.post();
        items[edited].name = QStringLiteral("A000");
        // The row stays current, in its new place in the order.
        QCOMPARE(currentId(q).toInt(), edited);
        QStringList order = expectedIds(items, Order::Name, notGrp3);
        qsizetype at = order.indexOf(QString::number(edited));
        q.next();
        QCOMPARE(currentId(q), order.at(at + 1));
        // The first prior() returns to the edited row from the one after it, the second reaches
        // the last of the NULL names.
        q.prior();
        q.prior();
        QCOMPARE(currentId(q), order.at(at - 1));

        // Deleting makes the next row current; the last row's predecessor when it was the last.
        QCOMPARE(q.moveBy(500), 500);
        const QString gone = currentId(q);
        at = order.indexOf(gone);
        q.deleteRecord();
        items.erase(gone.toInt());
        // order was built before the delete, so the row that followed the deleted one is still
        // found at at + 1.
        QCOMPARE(currentId(q), order.at(at + 1));
        q.last();
        const QString lastGone = currentId(q);
        q.deleteRecord();
        // Both deletes are entered in the map before the list is built again, so order.last() is
        // the row that preceded the deleted last one.
        items.erase(lastGone.toInt());
        order = expectedIds(items, Order::Name, notGrp3);
        QCOMPARE(currentId(q), order.last());
        QVERIFY(q.eof());
        QCOMPARE(q.recordCount(), qint64(order.size()));

        // A row posted outside the query's conditions stays current as written.
        q.append();
        q.fieldByName(QStringLiteral("ID")).setAsInteger(5000);
        q.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("B"));
        // The query asks for Grp <> 3, so this row can be current right after the post but must
        // not be part of the result. It is left out of items for that reason, and the complete
        // walk below does not show it.
        q.fieldByName(QStringLiteral("Grp")).setAsInteger(3);
        q.post();
        QCOMPARE(currentId(q), QStringLiteral("5000"));
        QCOMPARE(column(q, QStringLiteral("ID")), order);

        // Reading through the other user's connection shows that the edit and the delete reached
        // the database and not just the rows held by q.
        Table t(fx->otherUser(), QStringLiteral("Items"));
        t.open();
        QVERIFY(t.findKey({edited}));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("A000"));
        QVERIFY(!t.findKey({gone.toInt()}));
    }

    // The pages of a result, its searches and a table's range each start with
    // an index seek: no back end reads a whole table or sorts it for them.
    void pagesAndRangesSeekTheIndex_data() { EngineFixture::addBackendRows(); }
    void pagesAndRangesSeekTheIndex()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        Connection &c = fx->db().connection();
        Query q(fx->db());
        q.setRequestLive(true);
        q.setSql({QStringLiteral("Select ID, Name from Items where Grp <> 3 order by Name")});
        Table t(fx->db(), QStringLiteral("Items"));
        t.setIndexName(QStringLiteral("ByName"));
        // The planner settings and the EXPLAIN statements come after this recording, so they
        // neither change the measured work nor end up in the list.
        const auto statements = statementsOf(c, [&] {
            q.open();
            q.moveBy(300);
            q.last();
            q.moveBy(-300);
            q.locate(QStringLiteral("Name"), QStringLiteral("Na040"));
            q.moveBy(-100);
            t.open();
            t.setRange({QStringLiteral("Na010")}, {QStringLiteral("Na010")});
            t.last();
        });
        const bool pg = c.kind() == BackendKind::Postgres;
        // On a small table Postgres may prefer a scan or a sort even where an index would serve.
        // With both discouraged, one that still appears in a plan means that the statement's form
        // left the planner no other way. The settings belong to the session, so they are made on
        // the connection that runs EXPLAIN.
        if (pg) {
            c.exec(QStringLiteral("SET enable_seqscan = off"));
            c.exec(QStringLiteral("SET enable_sort = off"));
        }
        // (Sorting rows of equal leading keys, as the rows come, is no full sort.)
        const QRegularExpression fullSort(QStringLiteral("(?<!Incremental )Sort  \\(|TEMP B-TREE FOR ORDER BY"));
        // Finding the index in the plan is not enough, since it could be read from its start. The
        // pattern asks for a condition on name: SQLite writes a seek as SEARCH with (name>?) or
        // the like, and a read through the whole index as SCAN.
        const QRegularExpression seek(pg ? QStringLiteral("Index Cond: .*name") : QStringLiteral("SEARCH .*USING INDEX .*\\(name[<>=]"));
        int keyed = 0;
        int ranged = 0;
        for (const auto &[sql, params] : statements) {
            // Leaves out statements on other tables and the counts, which have to go through all
            // the rows they count.
            if (!sql.startsWith(QLatin1String("SELECT")) || !sql.contains(QLatin1String("\"items\"")) || sql.contains(QLatin1String("COUNT(")))
                continue;
            const QString plan = planOf(c, sql, params);
            QVERIFY2(!plan.contains(QLatin1String("Seq Scan")) && !fullSort.match(plan).hasMatch(), qPrintable(sql + u'\n' + plan));
            // A comparison on "vkey$0" marks a statement that starts from a known key, for a page
            // in either direction or a search.
            const bool seeks = sql.contains(QLatin1String("\"vkey$0\" >")) || sql.contains(QLatin1String("\"vkey$0\" <"));
            // (A range held to one value is written as an equality.)
            const bool range = sql.startsWith(QLatin1String("SELECT \"recordid\""))
                               && (sql.contains(QLatin1String("\"name\" >=")) || sql.contains(QLatin1String("\"name\" =")));
            if (seeks || range) {
                QVERIFY2(seek.match(plan).hasMatch(), qPrintable(sql + u'\n' + plan));
                keyed += seeks;
                ranged += range;
            }
        }
        // Without these minimums the loop would also pass if no statement matched the text
        // patterns above, for example after the engine's SQL changed its form.
        QVERIFY(keyed >= 4);
        QVERIFY(ranged >= 1);
        if (pg) {
            c.exec(QStringLiteral("RESET enable_seqscan"));
            c.exec(QStringLiteral("RESET enable_sort"));
        }
    }

    // A result ordered by its table's primary field (which the table's own
    // order repeats) is read in the index's order: walked to its end page by
    // page, no statement sorts, and every row comes once, in order.
    void primaryOrderIsTheIndexOrder_data() { EngineFixture::addBackendRows(); }
    void primaryOrderIsTheIndexOrder()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        Connection &c = fx->db().connection();
        QStringList ids;
        // The same walk is made with a result that is not live and with a live one, as each may
        // send different statements.
        for (bool live : {false, true}) {
            Query q(fx->db());
            q.setRequestLive(live);
            q.setSql({QStringLiteral("Select ID, Name from Items order by ID")});
            ids.clear();
            const auto statements = statementsOf(c, [&] {
                for (q.open(); !q.eof(); q.next())
                    ids << q.fieldByName(QStringLiteral("ID")).asString();
            });
            QCOMPARE(ids, expectedIds(items, Order::Id, [](const Item &) { return true; }));
            const bool pg = c.kind() == BackendKind::Postgres;
            if (pg) {
                c.exec(QStringLiteral("SET enable_seqscan = off"));
                c.exec(QStringLiteral("SET enable_sort = off"));
            }
            // Stricter than the pattern in pagesAndRangesSeekTheIndex: any temporary B-tree of
            // SQLite is refused, even one that sorts only the last part of the order, since the
            // primary field alone settles the order.
            const QRegularExpression sorts(QStringLiteral("(?<!Incremental )Sort  \\(|TEMP B-TREE"));
            int read = 0;
            for (const auto &[sql, params] : statements) {
                if (!sql.startsWith(QLatin1String("SELECT")) || !sql.contains(QLatin1String("\"items\"")) || sql.contains(QLatin1String("COUNT(")))
                    continue;
                ++read;
                const QString plan = planOf(c, sql, params);
                QVERIFY2(!sorts.match(plan).hasMatch(), qPrintable(sql + u'\n' + plan));
            }
            // Makes sure that at least one SELECT was really examined.
            QVERIFY(read > 0);
            if (pg) {
                c.exec(QStringLiteral("RESET enable_seqscan"));
                c.exec(QStringLiteral("RESET enable_sort"));
            }
        }
    }

    // A table's search for the start of a text (a pick list's type-ahead)
    // seeks the index to the text: a code at the end of a large table is
    // found by one seek, not by reading every row before it.
    void startOfATextIsSoughtInTheIndex_data() { EngineFixture::addBackendRows(); }
    void startOfATextIsSoughtInTheIndex()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        {
            // The block ends the life of this Table before the searches open their own; the index
            // is built over rows that already exist.
            Table t(fx->db(), QStringLiteral("Items"));
            IndexDef folded;
            folded.name = QStringLiteral("ByFoldedName");
            folded.fields = QStringLiteral("Name");
            folded.caseInsensitive = true;
            t.addIndex(folded);
        }
        Connection &c = fx->db().connection();
        const bool pg = c.kind() == BackendKind::Postgres;
        struct Case {
            const char *what;
            QString index;
            QString prefix;
            bool nocase;
        };
        // Each kind of index is searched both with and without case, so the search also has to
        // work where the index's order does not match the way of comparing.
        const std::vector<Case> cases = {
            {"with case", QStringLiteral("ByName"), QStringLiteral("nA01"), false},
            {"without case", QStringLiteral("ByName"), QStringLiteral("NA02"), true},
            {"folded index, without case", QStringLiteral("ByFoldedName"), QStringLiteral("nA03"), true},
            {"folded index, with case", QStringLiteral("ByFoldedName"), QStringLiteral("nA04"), false},
            {"none", QStringLiteral("ByName"), QStringLiteral("Nb"), true},
        };
        if (pg)
            c.exec(QStringLiteral("SET enable_seqscan = off"));
        // The check macros return from the test when they fail, so the setting is put back by a
        // scope guard, which runs on that path too.
        const auto reset = qScopeGuard([&] {
            if (pg)
                c.exec(QStringLiteral("RESET enable_seqscan"));
        });
        const QRegularExpression seek(pg ? QStringLiteral("Index Cond: ") : QStringLiteral("SEARCH .*USING (COVERING )?INDEX"));
        for (const Case &k : cases) {
            // The first row in the index's order (a folded index orders by
            // the folded name, then by row) whose name starts with the prefix.
            const bool byFolded = k.index == QLatin1String("ByFoldedName");
            // NULL names are left out because no prefix matches them.
            std::vector<Item> order;
            for (const auto &[id, item] : items)
                if (item.name.isValid())
                    order.push_back(item);
            // In the folded order "Na040" and "nA040" are equal and go by ID. For the prefix
            // "nA04" with case, IDs 40 and 137 are both "Na040" and come first but do not match,
            // so the expected row is ID 234.
            std::stable_sort(order.begin(), order.end(), [byFolded](const Item &a, const Item &b) {
                const QString x = a.name.toString();
                const QString y = b.name.toString();
                return byFolded ? x.toLower() < y.toLower() : x < y;
            });
            QString want;
            for (const Item &i : order)
                if (i.name.toString().startsWith(k.prefix, k.nocase ? Qt::CaseInsensitive : Qt::CaseSensitive)) {
                    want = QString::number(i.id);
                    break;
                }
            Table t(fx->db(), QStringLiteral("Items"));
            t.setIndexName(k.index);
            t.open();
            LocateOptions o;
            o.partialKey = true;
            o.caseInsensitive = k.nocase;
            bool found = false;
            // Only the search is recorded; what open() reads beforehand does not count towards the
            // single statement allowed.
            const auto statements = statementsOf(c, [&] { found = t.locate(QStringLiteral("Name"), k.prefix, o); });
            QVERIFY2(found == !want.isEmpty(), k.what);
            if (found)
                QVERIFY2(t.fieldByName(QStringLiteral("ID")).asString() == want, k.what);
            // Exactly one statement may read the table, for a prefix that is not found as well: no
            // second query to make sure, and no reading on in pages.
            int searches = 0;
            for (const auto &[sql, params] : statements) {
                if (!sql.startsWith(QLatin1String("SELECT")) || !sql.contains(QLatin1String("\"items\"")))
                    continue;
                const QString plan = planOf(c, sql, params);
                QVERIFY2(seek.match(plan).hasMatch(), qPrintable(QLatin1String(k.what) + u'\n' + sql + u'\n' + plan));
                ++searches;
            }
            QVERIFY2(searches == 1, k.what);
        }
    }

    // A result read by key is counted exactly up to the limit asked, beyond
    // it estimated by the span of its table's row numbers (never below its
    // rows), and places in it are sought by key; any other result is counted.
    void estimatedCounts_data() { EngineFixture::addBackendRows(); }
    void estimatedCounts()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        {
            Query del(fx->db());
            // Takes out 100 rows and leaves a gap in the middle of the numbers. The span still
            // covers 1200 numbers while 1100 rows exist, so an estimate can differ from the count.
            // The map is not changed; the order list further down leaves the gap out by its
            // filter.
            del.setSql({QStringLiteral("DELETE FROM Items WHERE ID > 500 AND ID <= 600")});
            del.execSQL();
        }
        const qint64 all = 1100;
        const qint64 grp3 = 220;                 // ID % 5 == 3
        // A marker that no real count can equal. It tells the loop to check a range instead of one
        // value.
        const qint64 estimated = -1;             // more than the limit and the rows there are, no more than were ever numbered
        struct Case {
            const char *sql;
            bool live;
            qint64 limit;
            qint64 rows;       // what a count says
            qint64 estimate;   // what the estimate says, or estimated
        };
        // Limits of 219 and 220 test the boundary for a result of 220 rows: a limit equal to the
        // size still has to give the exact count, one less may give an estimate. The grouped query
        // has five rows and a limit of 2, and must still be counted exactly.
        const Case cases[] = {
            {"Select ID, Name from Items order by Name", false, 100, all, estimated},
            {"Select ID, Name from Items order by Name", false, 5000, all, all},
            {"Select ID from Items where Grp = 3", false, 219, grp3, estimated},
            {"Select ID from Items where Grp = 3", false, 220, grp3, grp3},
            {"Select Grp, Count(*) from Items group by Grp", false, 2, 5, 5},
            {"Select ID, Name from Items order by Name", true, 5000, all, all},
            {"Select ID, Name from Items order by Name", true, 100, all, estimated},
            {"Select ID from Items where Grp = 3", true, 219, grp3, estimated},
            {"Select ID from Items where Grp = 3", true, 220, grp3, grp3},
            {"Select Grp, Count(*) from Items group by Grp", true, 2, 5, 5},
        };
        for (const Case &k : cases) {
            Query q(fx->db());
            q.setRequestLive(k.live);
            q.setSql({QString::fromLatin1(k.sql)});
            q.open();
            const qint64 estimate = q.estimatedRecordCount(k.limit);
            if (k.estimate == estimated)
                QVERIFY2(estimate > k.limit && estimate >= k.rows && estimate <= itemCount, qPrintable(QString::number(estimate)));
            else
                QCOMPARE(estimate, k.estimate);
            QCOMPARE(q.recordCount(), k.rows);
            // Read by key: live over one table, without grouping.
            QCOMPARE(q.seeksByFraction(), k.live && k.rows != 5);
            QCOMPARE(q.estimatesRecordCount(), k.rows != 5);
            // Once read whole, a result read as it comes counts what it holds.
            if (!k.live) {
                q.last();
                // A limit of 0 would otherwise permit an estimate, so the exact number shows that
                // the rows already held are counted.
                QCOMPARE(q.estimatedRecordCount(0), k.rows);
            }
        }

        // A place part of the way through, sought by key: a row near it.
        Query q(fx->db());
        q.setRequestLive(true);
        q.setSql({QStringLiteral("Select ID, Name from Items order by ID")});
        q.open();
        const QStringList order = expectedIds(items, Order::Id, [](const Item &i) { return i.id <= 500 || i.id > 600; });
        for (double fraction : {0.25, 0.5, 0.75}) {
            q.moveToFraction(fraction);
            const qsizetype at = order.indexOf(currentId(q));
            QVERIFY(at >= 0);
            // The position is allowed to be off by a tenth of the result. With 1100 rows the last
            // index is 1099, so for 0.5 any index from 440 to 659 passes.
            QVERIFY2(std::abs(double(at) / double(order.size() - 1) - fraction) < 0.1, qPrintable(QString::number(at)));
            QVERIFY(std::abs(q.currentFraction() - fraction) < 0.1);
        }
        // Unlike the places between, the two ends have to be met exactly.
        q.moveToFraction(1.0);
        QCOMPARE(currentId(q), order.last());
        q.moveToFraction(0.0);
        QCOMPARE(currentId(q), order.first());
    }

    // The first row from a value on, in a result ordered by that field: one
    // search for a live result, a walk for another; ties give the first of
    // them in the result's order; none: false, at the end.
    void locatesAtOrAfterAValue_data() { EngineFixture::addBackendRows(); }
    void locatesAtOrAfterAValue()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        auto notGrp3 = [](const Item &i) { return i.grp != 3; };
        const QStringList expected = expectedIds(items, Order::Grp, notGrp3);
        // Finds the expected row by going through the model in order. As Grp 3 is not in the
        // result, asking for 3 gives the first row of Grp 4, which is ID 4; asking for 2 gives ID
        // 2, and for 0 ID 5.
        const auto firstOf = [&](int grp) {
            for (const QString &id : expected)
                if (items.at(id.toInt()).grp >= grp)
                    return id;
            return QString();
        };
        for (bool live : {true, false}) {
            Query q(fx->db());
            q.setRequestLive(live);
            q.setSql({QStringLiteral("Select ID, Name, Grp from Items where Grp <> 3"), orderBy(Order::Grp)});
            q.open();
            int scrolled = 0;
            q.afterScroll = [&scrolled](Dataset &) { ++scrolled; };
            // The values go up and down on purpose: 0 after 3 lies before the current row, so the
            // search may not simply go on from where it stands.
            for (int grp : {2, 3, 0, 4}) {
                QVERIFY(q.locateAtOrAfter(QStringLiteral("Grp"), grp));
                QCOMPARE(currentId(q), firstOf(grp));
                QVERIFY(!q.eof());
                // One more step shows that the result can be walked on from the row found, and not
                // only that this row was shown.
                q.next();
                QCOMPARE(currentId(q), expected.at(expected.indexOf(firstOf(grp)) + 1));
            }
            QVERIFY(scrolled > 0);
            // The highest Grp is 4, so nothing is at or after 5.
            QVERIFY(!q.locateAtOrAfter(QStringLiteral("Grp"), 5));
            QVERIFY(q.eof());
        }
    }

    // A table walked within a range that holds the index's first column to
    // one value (a customer's ledger rows) pages by seeking on that value
    // and the next column: no page reads the range again from its start.
    void rangePagesSeekPastTheHeldColumn_data() { EngineFixture::addBackendRows(); }
    void rangePagesSeekPastTheHeldColumn()
    {
        ENGINE_FIXTURE(fx);
        TableDef d;
        d.name = QStringLiteral("Ledger");
        d.fields = {fixture::field(QStringLiteral("ID"), FieldType::Integer),
                    fixture::field(QStringLiteral("Cust"), FieldType::String, 10),
                    fixture::field(QStringLiteral("Inv"), FieldType::String, 10)};
        d.indexes = {fixture::primary(QStringLiteral("ID")), fixture::index(QStringLiteral("ByCustInv"), QStringLiteral("Cust;Inv"))};
        create(fx->db(), d);
        {
            Table t(fx->db(), d.name);
            t.open();
            TransactionGuard guard(fx->db());
            for (int id = 1; id <= 3000; ++id) {
                t.append();
                t.fieldByName(QStringLiteral("ID")).setAsInteger(id);
                t.fieldByName(QStringLiteral("Cust")).setAsString(QStringLiteral("C%1").arg(id % 3));
                // The text falls as the ID rises: ID 2 gives "I03998" and ID 2999 gives "I01001".
                // The index order is thus the reverse of the primary order, and a walk by the
                // wrong index would be noticed. Padding to five digits makes the order as text
                // equal to the order as numbers.
                t.fieldByName(QStringLiteral("Inv")).setAsString(QStringLiteral("I%1").arg(4000 - id, 5, 10, QLatin1Char('0')));
                t.post();
            }
            guard.commit();
        }
        Connection &c = fx->db().connection();
        Table t(fx->db(), d.name);
        t.setIndexName(QStringLiteral("ByCustInv"));
        QStringList seen;
        const auto statements = statementsOf(c, [&] {
            t.open();
            // Both ends are the same customer. IDs with a remainder of 2 belong to "C2", from 2 to
            // 2999, which makes 1000 rows.
            t.setRange({QStringLiteral("C2")}, {QStringLiteral("C2")});
            for (t.first(); !t.eof(); t.next())
                seen << t.fieldByName(QStringLiteral("Inv")).asString();
        });
        QCOMPARE(seen.size(), 1000);
        QStringList sorted = seen;
        sorted.sort();
        QCOMPARE(seen, sorted);
        // Sorting alone would not reveal a row read twice at a page boundary; the set does, as the
        // 1000 texts all differ.
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 1000);
        const bool pg = c.kind() == BackendKind::Postgres;
        if (pg) {
            c.exec(QStringLiteral("SET enable_seqscan = off"));
            c.exec(QStringLiteral("SET enable_sort = off"));
        }
        // Both columns must be part of the seek. With cust alone the index would be used too, but
        // each page would pass over all the earlier rows of that customer. SQLite's plan writes >
        // for >= as well, hence the different sign in its pattern.
        const QRegularExpression seek(pg ? QStringLiteral("Index Cond: .*cust.*=.*inv.*>=")
                                         : QStringLiteral("SEARCH .*USING INDEX .*\\(cust=\\? AND inv>\\?\\)"));
        int pages = 0;
        for (const auto &[sql, params] : statements) {
            // Picks the statements that continue from a known "inv" value; the first read of the
            // range has no such value to start from.
            if (!sql.startsWith(QLatin1String("SELECT")) || !sql.contains(QLatin1String("\"ledger\""))
                || !sql.contains(QLatin1String("\"inv\" >=")))
                continue;
            const QString plan = planOf(c, sql, params);
            QVERIFY2(seek.match(plan).hasMatch(), qPrintable(sql + u'\n' + plan));
            ++pages;
        }
        // At least two continued pages are needed, or the walk would not have tested paging at
        // all.
        QVERIFY(pages >= 2);
        if (pg) {
            c.exec(QStringLiteral("RESET enable_seqscan"));
            c.exec(QStringLiteral("RESET enable_sort"));
        }
    }

    // Results that are not live (here DISTINCT) are read as far as the caller
    // moves and kept; Last and searches still find their rows.
    void resultsReadWhole_data() { EngineFixture::addBackendRows(); }
    void resultsReadWhole()
    {
        ENGINE_FIXTURE(fx);
        std::map<int, Item> items;
        addItems(fx->db(), items);
        Query q(fx->db());
        // The names are unique and never NULL here, so their order has no ties and the expected
        // list can be sorted by text alone.
        q.setSql({QStringLiteral("Select distinct Name from Items where Name is not null order by Name desc")});
        q.open();
        QStringList names;
        for (const auto &[id, item] : items)
            if (item.name.isValid() && !names.contains(item.name.toString()))
                names << item.name.toString();
        std::sort(names.begin(), names.end(), std::greater<QString>());
        q.last();
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), names.last());
        const auto partial = std::find_if(names.begin(), names.end(), [](const QString &n) { return n.startsWith(QLatin1String("nA00")); });
        QVERIFY(partial != names.end());
        // Runs after last(), so the match lies before the current row. In descending order the
        // first name that starts with "nA00" is "nA009".
        QVERIFY(q.locate(QStringLiteral("Name"), QStringLiteral("nA00"), LocateOptions{false, true}));
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), *partial);
        QCOMPARE(q.recordCount(), qint64(names.size()));
        QCOMPARE(column(q, QStringLiteral("Name")), names);
    }
};

// The moc file is included after this because the class with Q_OBJECT is defined in a source file
// and not in a header; the code generated for it needs the full class definition above.
VANTORELL_TEST(TestQueryPaging)
#include "tst_QueryPaging.moc"
