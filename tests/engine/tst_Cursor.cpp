/*
 * Checks how a Table moves over its rows, on both back ends. Most tests fill the People table from
 * one small set of rows, open it under some index, range or filter, and compare the IDs or names
 * read forwards and backwards with lists worked out by hand. Larger sets make the cursor cross
 * page boundaries, where equal and NULL keys could cause gaps or repeats. Many checks concern what
 * stays put: a failed search, a refused index or a refresh must leave the cursor on its row. The
 * last tests cover a detail following its master, a second session's changes, and the signals a
 * DataSource sends.
 */
#include "engine/DataSource.h"
#include "engine/EngineError.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace engine;
using namespace testtables;

namespace {
const QString kName = QStringLiteral("Name");
const QString kId = QStringLiteral("ID");

// The values are ID, Name and City. The rows are out of order on purpose, so insertion order
// matches no index. "Bert" and "bert" differ only in case, 7 has no name and 9 has no city.
// filtersWithTheirSwitch changes rows by their position here, so reordering them breaks it.
std::vector<Person> sampleRows()
{
    return {{4, QStringLiteral("dora"), QStringLiteral("Oslo")},   {2, QStringLiteral("Bert"), QStringLiteral("Rome")},
            {7, QVariant(), QStringLiteral("Oslo")},               {1, QStringLiteral("adam"), QStringLiteral("Rome")},
            {9, QStringLiteral("Carl"), QVariant()},               {3, QStringLiteral("bert"), QStringLiteral("Oslo")}};
}
}

// Moving through tables: order of the active index, BOF/EOF, paging,
// searching, ranges, bookmarks, filters and refresh.
class TestCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bofAndEofAsTheDesktopEngineHasThem_data() { EngineFixture::addBackendRows(); }
    void bofAndEofAsTheDesktopEngineHasThem()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), people());
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        // With no rows the cursor is at both ends at once, and moving either way must change
        // nothing.
        QVERIFY(t.bof() && t.eof() && t.isEmpty());
        t.next();
        t.prior();
        QVERIFY(t.bof() && t.eof());
        // Closed before the rows are added, so the next open starts afresh on the first of them.
        t.close();

        addPeople(fx->db(), {{1, QStringLiteral("a"), {}}, {2, QStringLiteral("b"), {}}, {3, QStringLiteral("c"), {}}});
        t.open();
        QVERIFY(t.bof() && !t.eof());
        QCOMPARE(t.fieldByName(kId).asInteger(), 1);
        // BOF is already set after opening. The failed move must leave both the flag and the row
        // as they were.
        t.prior();                                   // on the first row: stays, BOF
        QVERIFY(t.bof());
        QCOMPARE(t.fieldByName(kId).asInteger(), 1);
        t.next();
        QVERIFY(!t.bof() && !t.eof());
        t.next();
        QCOMPARE(t.fieldByName(kId).asInteger(), 3);
        QVERIFY(!t.eof());                           // on the last row, not yet past it
        // Reaching the last row does not set EOF. Only the attempt to go beyond it does, which is
        // what lets a loop on eof() visit the last row.
        t.next();
        QVERIFY(t.eof());
        QCOMPARE(t.fieldByName(kId).asInteger(), 3); // Next on the last row stays there
        // The cursor never left row 3, so one step back gives row 2 and clears EOF.
        t.prior();
        QVERIFY(!t.eof() && !t.bof());
        QCOMPARE(t.fieldByName(kId).asInteger(), 2);
        // Unlike next() arriving on the last row, last() sets EOF at once.
        t.last();
        QVERIFY(t.eof() && !t.bof());
        QCOMPARE(t.fieldByName(kId).asInteger(), 3);
        t.first();
        QVERIFY(t.bof() && !t.eof());
        // The result is the number of rows really moved: from row 1 only two steps are possible,
        // to row 3, and running out of rows sets EOF.
        QCOMPARE(t.moveBy(5), 2);
        QVERIFY(t.eof());
        // Backward moves are counted as negative, and the step from EOF starts at row 3, giving
        // row 2.
        QCOMPARE(t.moveBy(-1), -1);
        QCOMPARE(t.fieldByName(kId).asInteger(), 2);
    }

    void rowsComeInTheActiveIndexOrder_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("indexName");
        QTest::addColumn<QString>("indexFields");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        for (const char *b : {"sqlite", "postgres"}) {
            const QString be = QString::fromLatin1(b);
            // With neither an index name nor index fields the table opens in primary key order.
            QTest::newRow(qPrintable(be + QStringLiteral(": primary"))) << be << QString() << QString() << kId
                << QStringList{"1", "2", "3", "4", "7", "9"};
            // Without case, NULL first, equal keys in insertion order.
            QTest::newRow(qPrintable(be + QStringLiteral(": by name without case"))) << be << QStringLiteral("byname")
                << QString() << kName << QStringList{"", "adam", "Bert", "bert", "Carl", "dora"};
            // City first, then Name, both with case and NULL first: 9 has no city, 7 is Oslo
            // without a name, then bert (3) and dora (4). In Rome "Bert" (2) comes before "adam"
            // (1) because capitals sort first.
            QTest::newRow(qPrintable(be + QStringLiteral(": compound"))) << be << QStringLiteral("ByCityName") << QString()
                << kId << QStringList{"9", "7", "3", "4", "2", "1"};
            // The fields are given in lower case and still match. The order must be the same as
            // with ByCityName.
            QTest::newRow(qPrintable(be + QStringLiteral(": index by its fields"))) << be << QString()
                << QStringLiteral("city;name") << kId << QStringList{"9", "7", "3", "4", "2", "1"};
            // Fields of no index: ordered all the same, with case.
            QTest::newRow(qPrintable(be + QStringLiteral(": fields of no index"))) << be << QString() << QStringLiteral("Name;City")
                << kName << QStringList{"", "Bert", "Carl", "adam", "bert", "dora"};
        }
    }
    void rowsComeInTheActiveIndexOrder()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(QString, indexName);
        QFETCH(QString, indexFields);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        addPeople(fx->db(), sampleRows());
        // Opened in lower case while other tests write "People", so table names are matched
        // without case.
        Table t(fx->db(), QStringLiteral("people"));
        // Only the setting the data row provides is applied, so the index name and the index
        // fields are each tested alone.
        if (!indexName.isEmpty())
            t.setIndexName(indexName);
        if (!indexFields.isEmpty())
            t.setIndexFieldNames(indexFields);
        t.open();
        QCOMPARE(column(t, field), expected);
        // columnBackwards walks from the end but returns its list in forward order, so one
        // expected list serves both directions. Fetching towards the start has its own chances to
        // skip or repeat rows.
        QCOMPARE(columnBackwards(t, field), expected);
        QCOMPARE(t.recordCount(), qint64(expected.size()));
    }

    void descendingIndexPutsNullsLast_data() { EngineFixture::addBackendRows(); }
    void descendingIndexPutsNullsLast()
    {
        ENGINE_FIXTURE(fx);
        std::vector<Person> rows;
        // IDs 1 to 7 take these in turn. 2.0 belongs to both 1 and 4, and the search at the end
        // relies on that. IDs 2 and 6 have no score.
        const QVariant scores[] = {2.0, QVariant(), 5.5, 2.0, -1.0, QVariant(), 7.25};
        for (int i = 0; i < 7; ++i)
            rows.push_back({i + 1, QStringLiteral("p%1").arg(i), QVariant(), scores[i]});
        // Scores here start at 8 * 0.5 = 4, so no further row gets 2.0. Every ID divisible by 3
        // has no score, which makes a long run of NULLs at the end.
        for (int i = 8; i <= 300; ++i)   // enough rows for several pages
            rows.push_back({i, QStringLiteral("q%1").arg(i), QVariant(), i % 3 == 0 ? QVariant() : QVariant(i * 0.5)});
        addPeople(fx->db(), rows);
        // The index is added to a table that already holds the rows and becomes active before the
        // table is opened.
        IndexDef down = fixture::index(QStringLiteral("ScoreDown"), QStringLiteral("Score"));
        down.descending = true;
        Table t(fx->db(), QStringLiteral("People"));
        t.addIndex(down);
        t.setIndexName(QStringLiteral("ScoreDown"));
        t.open();
        const QStringList ids = column(t, kId);
        QCOMPARE(ids.size(), 300);
        QCOMPARE(columnBackwards(t, kId), ids);
        // Larger scores first, equal ones by row number, NULLs at the end.
        double previous = 1e9;
        // Set at the first NULL. Any score found after that means the NULLs are not all at the
        // end.
        bool seenNull = false;
        for (t.first(); !t.eof(); t.next()) {
            Field &s = t.fieldByName(QStringLiteral("Score"));
            if (s.isNull()) {
                seenNull = true;
                continue;
            }
            QVERIFY2(!seenNull, "a score after the NULLs");
            QVERIFY(s.asFloat() <= previous);
            previous = s.asFloat();
        }
        // Makes sure the loop really met NULLs, as otherwise the check on their place would pass
        // without testing anything.
        QVERIFY(seenNull);
        // The search lands on the first of the equal scores. Ties go by ascending row number even
        // though the index descends, so ID 1 comes first and the next row is ID 4.
        QVERIFY(t.findKey({2.0}));
        QCOMPARE(t.fieldByName(kId).asInteger(), 1);
        t.next();
        QCOMPARE(t.fieldByName(kId).asInteger(), 4);
    }

    void switchingTheIndexKeepsTheRow_data() { EngineFixture::addBackendRows(); }
    void switchingTheIndexKeepsTheRow()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), sampleRows());
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        QVERIFY(t.locate(kId, 3));
        // By name the order is 7, 1, 2, 3, 9, 4. The cursor stays on row 3 and takes its new
        // neighbours, so next() gives Carl, ID 9.
        t.setIndexName(QStringLiteral("ByName"));
        QCOMPARE(t.fieldByName(kId).asInteger(), 3);
        t.next();
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("Carl"));
        // An empty name goes back to the primary key. The cursor stays on 9, and the row before it
        // is now 7.
        t.setIndexName(QString());
        QCOMPARE(t.fieldByName(kId).asInteger(), 9);
        t.prior();
        QCOMPARE(t.fieldByName(kId).asInteger(), 7);
        // The helper asks for an index that does not exist. After the refusal the old index and
        // the current row must both be unchanged, as the next two checks show.
        QCOMPARE(TestTablesError(t), int(InvalidOperation));
        QCOMPARE(t.indexName(), QString());
        QCOMPARE(t.fieldByName(kId).asInteger(), 7);
    }

    void pagesJoinWithoutGapsOrRepeats_data() { EngineFixture::addBackendRows(); }
    void pagesJoinWithoutGapsOrRepeats()
    {
        ENGINE_FIXTURE(fx);
        // More rows than several pages, many with equal and NULL keys.
        std::vector<Person> rows;
        // Every seventh row has no name and the rest share 13 names, so runs of equal keys are
        // dozens of rows long. The name alone can't tell where a page ended, so the cursor needs
        // the row number as well.
        for (int i = 1; i <= 640; ++i)
            rows.push_back({i, i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("n%1").arg(i % 13)), QVariant()});
        addPeople(fx->db(), rows);
        Table t(fx->db(), QStringLiteral("People"));
        t.setIndexName(QStringLiteral("ByName"));
        t.open();
        const QStringList ids = column(t, kId);
        QCOMPARE(ids.size(), 640);
        // A row skipped and another repeated would still give 640 in all. Counting the distinct
        // IDs shows it.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 640);
        QCOMPARE(columnBackwards(t, kId), ids);
        // The order is the index's: names without case, then row number.
        QStringList sorted = ids;
        // Builds the expected order apart from the engine. A NULL name becomes an empty string,
        // which sorts before "n0", and the ID settles ties because the rows were added in ID
        // order.
        auto key = [](const QString &id) {
            const int i = id.toInt();
            return std::make_pair(i % 7 == 0 ? QString() : QStringLiteral("n%1").arg(i % 13), i);
        };
        std::sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) { return key(a) < key(b); });
        QCOMPARE(ids, sorted);
        // Walking back and forth in the middle of a page boundary.
        t.first();
        // Going back 90 rows and forward 90 again must end on the same row, even if pages have to
        // be fetched again on the way.
        t.moveBy(120);
        const QString here = t.fieldByName(kId).asString();
        t.moveBy(-90);
        t.moveBy(90);
        QCOMPARE(t.fieldByName(kId).asString(), here);
        QCOMPARE(t.recordCount(), qint64(640));
    }

    void locateFindsTheFirstMatchOrStays_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<bool>("nocase");
        QTest::addColumn<bool>("partial");
        // Zero can mark a miss because no sample row has that ID.
        QTest::addColumn<int>("expectedId");   // 0: not found
        for (const char *b : {"sqlite", "postgres"}) {
            const QString be = QString::fromLatin1(b);
            // Starts a data row named after the back end and fills its first column, so each call
            // below goes on with the field list.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(be + QStringLiteral(": ") + QLatin1String(name))) << be; };
            row("exact") << kName << QVariant(QStringLiteral("Carl")) << false << false << 9;
            row("exact misses other case") << kName << QVariant(QStringLiteral("carl")) << false << false << 0;
            row("without case") << kName << QVariant(QStringLiteral("CARL")) << true << false << 9;
            // "First" means first in the active order, here the primary key. Oslo has IDs 3, 4 and
            // 7, so the answer is 3 although 4 was inserted earlier.
            row("first in order") << QStringLiteral("City") << QVariant(QStringLiteral("Oslo")) << false << false << 3;
            // With case, "Ber" is the beginning of "Bert" only. Without case, in the next row,
            // "bert" (3) fits as well and the lower ID still wins.
            row("partial") << kName << QVariant(QStringLiteral("Ber")) << false << true << 2;
            row("partial without case") << kName << QVariant(QStringLiteral("BER")) << true << true << 2;
            // For several fields the values come as a list in the order of the field names.
            row("two fields") << QStringLiteral("City;Name") << QVariant(QVariantList{QStringLiteral("Oslo"), QStringLiteral("dora")})
                              << false << false << 4;
            // An invalid QVariant looks for NULL and finds row 7, the one without a name.
            row("null") << kName << QVariant() << false << false << 7;
            row("number as text") << kId << QVariant(QStringLiteral("4")) << false << false << 4;
            row("miss") << kName << QVariant(QStringLiteral("Zed")) << true << true << 0;
        }
    }
    void locateFindsTheFirstMatchOrStays()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(bool, nocase);
        QFETCH(bool, partial);
        QFETCH(int, expectedId);
        addPeople(fx->db(), sampleRows());
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        // Starts on ID 9 with EOF set. A hit has to search rows before the cursor, and a miss
        // shows up as the same row with the flag still on.
        t.last();
        LocateOptions o;
        o.caseInsensitive = nocase;
        o.partialKey = partial;
        QCOMPARE(t.locate(fields, values, o), expectedId != 0);
        QCOMPARE(t.fieldByName(kId).asInteger(), expectedId != 0 ? expectedId : 9);
        // A hit clears EOF even when the row found is 9, where the cursor already was. That tells
        // a real hit from no movement.
        QCOMPARE(t.eof(), expectedId == 0);   // a miss keeps even the position flags
    }

    void findKeyOnTheActiveIndex_data() { EngineFixture::addBackendRows(); }
    void findKeyOnTheActiveIndex()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), sampleRows());
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        QVERIFY(t.findKey({4}));
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("dora"));
        // No row has ID 5. A failed findKey stays on the row found before.
        QVERIFY(!t.findKey({5}));
        QCOMPARE(t.fieldByName(kId).asInteger(), 4);
        t.setIndexName(QStringLiteral("ByName"));
        QVERIFY(t.findKey({QStringLiteral("BERT")}));   // case-blind index: first of Bert, bert
        QCOMPARE(t.fieldByName(kId).asInteger(), 2);
        // The nearest key on it is folded as the index folds its names.
        t.findNearest({QStringLiteral("C")});
        QCOMPARE(t.fieldByName(kId).asInteger(), 9);
        t.findNearest({QStringLiteral("b")});
        QCOMPARE(t.fieldByName(kId).asInteger(), 2);
        // "E" comes after dora. With no key at or above it, the cursor rests on the last row.
        t.findNearest({QStringLiteral("E")});               // past the end: the last row
        QCOMPARE(t.fieldByName(kId).asInteger(), 4);
        t.setIndexName(QStringLiteral("ByCityName"));
        QVERIFY(t.findKey({QStringLiteral("Rome")}));    // a partial key; "Bert" before "adam" with case
        QCOMPARE(t.fieldByName(kId).asInteger(), 2);
        // Values for all the index fields pick out one row, where the city alone gave the first of
        // several.
        QVERIFY(t.findKey({QStringLiteral("Oslo"), QStringLiteral("dora")}));
        QCOMPARE(t.fieldByName(kId).asInteger(), 4);
        QVERIFY(!t.findKey({QStringLiteral("oslo"), QStringLiteral("dora")}));   // this index has case
        // No city begins with P, so the nearest is the first row after Oslo: Rome with "Bert", ID
        // 2.
        t.findNearest({QStringLiteral("P")});
        QCOMPARE(t.fieldByName(kId).asInteger(), 2);
        t.findNearest({QStringLiteral("Z")});              // past the end: the last row
        QCOMPARE(t.fieldByName(kId).asInteger(), 1);
        // The index has two fields. A third value is refused with an error and not ignored.
        QCOMPARE(TestTablesError([&] { t.findKey({1, 2, 3}); }), int(InvalidOperation));
    }

    void rangesAndMasterDetail_data() { EngineFixture::addBackendRows(); }
    void rangesAndMasterDetail()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), sampleRows());
        Table t(fx->db(), QStringLiteral("People"));
        t.setIndexName(QStringLiteral("ByCityName"));
        t.open();
        // Bounds may name only the leading field. Every Oslo row is then inside, including 7,
        // which has no name.
        t.setRange({QStringLiteral("Oslo")}, {QStringLiteral("Oslo")});
        QCOMPARE(column(t, kId), (QStringList{"7", "3", "4"}));
        QCOMPARE(t.recordCount(), qint64(3));
        // Compared as whole keys and with case. From (Oslo, c) on, "bert" is too low and "dora" is
        // in. Up to (Rome, C), "Bert" is in and "adam" is out, since lower case sorts after
        // capitals.
        t.setRange({QStringLiteral("Oslo"), QStringLiteral("c")}, {QStringLiteral("Rome"), QStringLiteral("C")});
        QCOMPARE(column(t, kId), (QStringList{"4", "2"}));
        // The row with ID 1 exists but lies outside the range, so locate must not find it.
        QVERIFY(!t.locate(kId, 1));                        // outside the range
        t.cancelRange();
        QCOMPARE(t.recordCount(), qint64(6));

        // A detail follows its master's current row.
        TableDef cities;
        // The table has no index, and the checks below expect its rows in the order added: Rome,
        // Oslo, Paris.
        cities.name = QStringLiteral("Cities");
        cities.fields = {fixture::field(QStringLiteral("City"), FieldType::String, 10)};
        create(fx->db(), cities);
        Table master(fx->db(), QStringLiteral("Cities"));
        master.open();
        for (const char *c : {"Rome", "Oslo", "Paris"}) {
            master.append();
            master.fieldByName(QStringLiteral("City")).setAsString(QString::fromLatin1(c));
            master.post();
        }
        DataSource source(&master);
        Table detail(fx->db(), QStringLiteral("People"));
        detail.setIndexName(QStringLiteral("ByCityName"));
        // Links the City of the master to the first field of the detail's index. The detail then
        // behaves as if a range were set on the master's current city.
        detail.setMasterSource(&source, QStringLiteral("City"));
        detail.open();
        // After the appends the master stands on Paris. Each move of the master must refill the
        // detail with no call on the detail itself.
        master.first();
        QCOMPARE(column(detail, kId), (QStringList{"2", "1"}));
        master.next();
        QCOMPARE(column(detail, kId), (QStringList{"7", "3", "4"}));
        // Nobody lives in Paris, so the detail is empty and does not keep the Oslo rows.
        master.next();
        QVERIFY(detail.isEmpty());
        // Closing the master must leave the detail empty. Falling back to all the people would
        // show rows that belong to no master.
        master.close();
        QVERIFY(detail.isEmpty());
    }

    void bookmarksReturnToTheRow_data() { EngineFixture::addBackendRows(); }
    void bookmarksReturnToTheRow()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), sampleRows());
        Table t(fx->db(), QStringLiteral("People"));
        t.setIndexName(QStringLiteral("ByName"));
        t.open();
        // Three steps along the names (none, adam, Bert, bert) lead to ID 3, in the middle of the
        // table with rows on both sides.
        t.moveBy(3);
        const Bookmark b = t.bookmark();
        const QString name = t.fieldByName(kName).asString();
        t.last();
        QVERIFY(t.gotoBookmark(b));
        QCOMPARE(t.fieldByName(kName).asString(), name);
        t.next();
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("Carl"));   // the neighbours follow
        QVERIFY(t.gotoBookmark(b));
        // Removes the row the bookmark points to. Returning to it must then fail and leave the
        // cursor at the end, where last() put it.
        t.deleteRecord();
        t.last();
        QVERIFY(!t.gotoBookmark(b));
        QVERIFY(t.eof());
        // A bookmark that was never taken from a row is refused in the same way, without an error.
        QVERIFY(!t.gotoBookmark(Bookmark()));
    }

    void filtersWithTheirSwitch_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expectedIds");
        for (const char *b : {"sqlite", "postgres"}) {
            const QString be = QString::fromLatin1(b);
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(be + QStringLiteral(": ") + QLatin1String(name))) << be; };
            row("number") << QStringLiteral("ID = 4") << QStringList{"4"};
            row("text") << QStringLiteral("City = 'Oslo'") << QStringList{"3", "4", "7"};
            // Both limits belong to the range: 1.5 is ID 2 and 3.0 is ID 3, while 3.5 on ID 4 is
            // out. Rows without a score don't match.
            row("range") << QStringLiteral("(Score >= 1.5) and (Score <= 3)") << QStringList{"2", "3"};
            row("true") << QStringLiteral("Active = True") << QStringList{"1"};
            // A Boolean never set counts as false.
            row("not true") << QStringLiteral("Active <> True") << QStringList{"2", "3", "4", "7", "9"};
            // Only ID 2 is really set to false; the other four were never set. In plain SQL a
            // comparison with NULL is not true and would drop them, so the filter has to treat
            // NULL as false.
            row("false") << QStringLiteral("Active = False") << QStringList{"2", "3", "4", "7", "9"};
        }
    }
    void filtersWithTheirSwitch()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(QString, filter);
        QFETCH(QStringList, expectedIds);
        std::vector<Person> rows = sampleRows();
        // The positions follow sampleRows: 0 is ID 4, 1 is ID 2, 3 is ID 1 and 5 is ID 3.
        rows[3].active = true;    // 1
        rows[1].active = false;   // 2
        rows[1].score = 1.5;
        rows[5].score = 3.0;
        rows[0].score = 3.5;
        addPeople(fx->db(), rows);
        Table t(fx->db(), QStringLiteral("People"));
        t.setFilter(filter);
        t.open();
        QCOMPARE(t.recordCount(), qint64(6));              // set but not switched on
        // Switching the filter on takes effect on the open table, without closing it.
        t.setFiltered(true);
        QCOMPARE(column(t, kId), expectedIds);
        QCOMPARE(columnBackwards(t, kId), expectedIds);
        QCOMPARE(t.recordCount(), qint64(expectedIds.size()));
        t.setIndexName(QStringLiteral("ByName"));           // the filter stays with another order
        QCOMPARE(t.recordCount(), qint64(expectedIds.size()));
        // Switching it off brings all six rows back although the filter text is still set.
        t.setFiltered(false);
        QCOMPARE(t.recordCount(), qint64(6));
    }

    void badFilterIsRefused_data() { EngineFixture::addBackendRows(); }
    void badFilterIsRefused()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), sampleRows());
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        // Setting the text of a filter that is switched off raises nothing, even with an unknown
        // field. The error comes only when the filter is switched on.
        t.setFilter(QStringLiteral("Nope = 1"));
        QCOMPARE(TestTablesError([&] { t.setFiltered(true); }), int(InvalidSql));
    }

    void refreshKeepsFilterOrderAndRow_data() { EngineFixture::addBackendRows(); }
    void refreshKeepsFilterOrderAndRow()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), sampleRows());
        Table t(fx->db(), QStringLiteral("People"));
        t.setIndexName(QStringLiteral("ByName"));
        t.setFilter(QStringLiteral("City = 'Oslo'"));
        t.setFiltered(true);
        t.open();
        QVERIFY(t.locate(kId, 3));
        // Another user changes and adds rows.
        Table other(fx->otherUser(), QStringLiteral("People"));
        other.open();
        QVERIFY(other.locate(kId, 3));
        other.edit();
        other.fieldByName(kName).setAsString(QStringLiteral("Bertha"));
        other.post();
        other.append();
        other.fieldByName(kId).setAsInteger(11);
        other.fieldByName(kName).setAsString(QStringLiteral("Anna"));
        other.fieldByName(QStringLiteral("City")).setAsString(QStringLiteral("Oslo"));
        other.post();
        // Row 3 now has another key in the active index, so the cursor must find it again by its
        // identity and not by its old name.
        t.refresh();
        QCOMPARE(t.fieldByName(kId).asInteger(), 3);
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("Bertha"));
        // The new row 11 passes the filter and falls into its place: no name (7), Anna (11),
        // Bertha (3), dora (4).
        QCOMPARE(column(t, kId), (QStringList{"7", "11", "3", "4"}));
    }

    void controlsHearNothingWhileDisabled_data() { EngineFixture::addBackendRows(); }
    void controlsHearNothingWhileDisabled()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), sampleRows());
        Table t(fx->db(), QStringLiteral("People"));
        DataSource source(&t);
        QSignalSpy changes(&source, &DataSource::dataChanged);
        t.open();
        QVERIFY(changes.count() > 0);
        // Opening also sends signals. Clearing them lets the counts below start from zero.
        changes.clear();
        t.next();
        QCOMPARE(changes.count(), 1);
        // The signal for a move carries a null Field, since no single field was changed.
        QCOMPARE(changes.at(0).at(0).value<Field *>(), nullptr);
        // Calls to disableControls nest. After two of them the first enableControls stays silent,
        // and only the second lets signals through again.
        t.disableControls();
        t.disableControls();
        t.next();
        t.last();
        t.enableControls();
        QCOMPARE(changes.count(), 1);
        t.enableControls();
        // The two moves made while disabled are reported as one signal, so a listener refreshes
        // once.
        QCOMPARE(changes.count(), 2);
        QVERIFY(!t.controlsDisabled());
    }

private:
    // Gives the error code of whatever the callable raises. The overload below takes a Table and
    // tries to activate an index it doesn't have; a lambda can't bind to Table &, so the two don't
    // clash.
    static int TestTablesError(const std::function<void()> &f) { return errorCode(f); }
    static int TestTablesError(Table &t)
    {
        return errorCode([&] { t.setIndexName(QStringLiteral("NoSuchIndex")); });
    }
};

VANTORELL_TEST(TestCursor)
#include "tst_Cursor.moc"
