#include "engine/Connection.h"
#include "engine/Currency.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <algorithm>

using namespace engine;
using namespace testtables;

// A query result held open part-way, as a window keeps one, while the session
// and other users go on working; and results longer than many pages.
class TestHeldQueries : public QObject
{
    Q_OBJECT

private:
    // People 1..n (named "p<ID>"), written below the engine in one statement.
    static void addNumbered(EngineFixture &fx, int n)
    {
        create(fx.db(), people());
        const auto raw = fx.rawConnection();
        raw->exec(QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < %1) "
                                 "INSERT INTO \"people\" (\"id\", \"name\", \"score\") SELECT n, 'p' || n, 1 FROM g")
                      .arg(n));
    }

    static Query *openIds(Database &db, const QString &where = QString())
    {
        auto *q = new Query(db);
        q->setSql({QStringLiteral("SELECT ID, Name FROM People %1 ORDER BY ID").arg(where)});
        q->open();
        return q;
    }

    static void moveTo(Query &q, int id)
    {
        while (!q.eof() && q.fieldByName(QStringLiteral("ID")).asInteger() < id)
            q.next();
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), id);
    }

    // The IDs from the current row on to the end; fails on one out of order or repeated.
    static QList<int> restOf(Query &q)
    {
        QList<int> ids;
        for (; !q.eof(); q.next()) {
            const int id = q.fieldByName(QStringLiteral("ID")).asInteger();
            if (!ids.isEmpty() && id <= ids.last())
                qWarning("ID %d after %d", id, ids.last());
            ids << id;
        }
        return ids;
    }

    // A table with a field of every type, keyed by N.
    static TableDef kinds()
    {
        using fixture::field;
        TableDef d;
        d.name = QStringLiteral("Kinds");
        d.fields = {field(QStringLiteral("N"), FieldType::Integer),      field(QStringLiteral("Small"), FieldType::Smallint),
                    field(QStringLiteral("Text"), FieldType::String, 20), field(QStringLiteral("Amount"), FieldType::Currency),
                    field(QStringLiteral("Ratio"), FieldType::Float),     field(QStringLiteral("Day"), FieldType::Date),
                    field(QStringLiteral("At"), FieldType::Time),         field(QStringLiteral("Stamp"), FieldType::DateTime),
                    field(QStringLiteral("Flag"), FieldType::Boolean),    field(QStringLiteral("Note"), FieldType::Memo),
                    field(QStringLiteral("Data"), FieldType::Blob)};
        d.indexes = {fixture::primary(QStringLiteral("N"))};
        return d;
    }

    // Data rows: each statement on each back end.
    static void addStatementRows(std::initializer_list<const char *> statements)
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        for (const char *backend : {"sqlite", "postgres"})
            for (const char *sql : statements)
                QTest::addRow("%s, %s", backend, sql) << QString::fromLatin1(backend) << QString::fromLatin1(sql);
    }

    static QList<int> range(int from, int to)
    {
        QList<int> ids;
        for (int i = from; i <= to; ++i)
            ids << i;
        return ids;
    }

private Q_SLOTS:
    // Another user commits while the query is held part-way past its first
    // page: tables and queries opened now see it; the held query goes on in
    // order, every row once. On the server it goes on with the rows as they
    // stood when it opened; a folder database goes on from the latest commit.
    void otherUserCommitsWhileHeld_data() { EngineFixture::addBackendRows(); }
    void otherUserCommitsWhileHeld()
    {
        ENGINE_FIXTURE(fx);
        addNumbered(*fx, 3000);
        std::unique_ptr<Query> q(openIds(fx->db()));
        moveTo(*q, 100);

        Table theirs(fx->otherUser(), QStringLiteral("People"));
        theirs.open();
        for (int id : {50, 60, 2500}) {   // two behind the held row, one ahead
            QVERIFY(theirs.locate(QStringLiteral("ID"), id));
            theirs.deleteRecord();
        }
        QVERIFY(theirs.locate(QStringLiteral("ID"), 2000));
        theirs.edit();
        theirs.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("theirs"));
        theirs.post();
        for (int id : {5000, 0}) {   // one ahead, one behind
            theirs.append();
            theirs.fieldByName(QStringLiteral("ID")).setAsInteger(id);
            theirs.post();
        }

        std::unique_ptr<Query> fresh(openIds(fx->db(), QStringLiteral("WHERE ID >= 2000")));
        QCOMPARE(fresh->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("theirs"));
        QCOMPARE(restOf(*fresh).size(), 1001);   // 2000..3000 without 2500, and 5000
        Table mine(fx->db(), QStringLiteral("People"));
        mine.open();
        QVERIFY(!mine.locate(QStringLiteral("ID"), 2500));
        QVERIFY(mine.locate(QStringLiteral("ID"), 5000));

        const QList<int> rest = restOf(*q);
        for (qsizetype i = 1; i < rest.size(); ++i)
            QVERIFY2(rest[i] > rest[i - 1], "out of order or repeated");
        if (backend == QLatin1String("postgres")) {
            QCOMPARE(rest, range(100, 3000));
            QVERIFY(q->locate(QStringLiteral("ID"), 2000));
            QCOMPARE(q->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("p2000"));
        } else {
            // From the latest commit, and nothing skipped or repeated for the
            // rows that came and went behind the held one.
            QCOMPARE(rest, range(100, 2499) + range(2501, 3000) + QList<int>{5000});
        }
    }

    // Rows another user adds behind the held row are not given again, and the
    // walk goes on from the row after the held page.
    void rowsAddedBehindAreNotRepeated_data() { EngineFixture::addBackendRows(); }
    void rowsAddedBehindAreNotRepeated()
    {
        ENGINE_FIXTURE(fx);
        addNumbered(*fx, 1000);
        std::unique_ptr<Query> q(openIds(fx->db()));
        moveTo(*q, 100);
        Table theirs(fx->otherUser(), QStringLiteral("People"));
        theirs.open();
        for (int id : {-1, -2, -3}) {
            theirs.append();
            theirs.fieldByName(QStringLiteral("ID")).setAsInteger(id);
            theirs.post();
        }
        QCOMPARE(restOf(*q), range(100, 1000));
    }

    // The session itself edits, posts, locks and runs other queries while a
    // query is held part-way; the held query then goes on to its end.
    void sessionWorksWhileHeld_data() { EngineFixture::addBackendRows(); }
    void sessionWorksWhileHeld()
    {
        ENGINE_FIXTURE(fx);
        addNumbered(*fx, 3000);
        std::unique_ptr<Query> q(openIds(fx->db()));
        moveTo(*q, 70);
        std::unique_ptr<Query> second(openIds(fx->db(), QStringLiteral("WHERE ID > 2990")));
        moveTo(*second, 2995);

        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        QVERIFY(t.locate(QStringLiteral("ID"), 10));
        t.edit();   // locks the record for this session
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("mine"));
        Table theirs(fx->otherUser(), QStringLiteral("People"));
        theirs.open();
        QVERIFY(theirs.locate(QStringLiteral("ID"), 10));
        fx->otherUser().session().setLockRetryCount(0);
        QCOMPARE(errorCode([&] { theirs.edit(); }), int(RecordLocked));
        t.post();
        t.append();
        t.fieldByName(QStringLiteral("ID")).setAsInteger(4000);
        t.post();
        {
            TransactionGuard guard(fx->db());
            t.append();
            t.fieldByName(QStringLiteral("ID")).setAsInteger(4001);
            t.post();
            std::unique_ptr<Query> inside(openIds(fx->db(), QStringLiteral("WHERE ID >= 4000")));
            QCOMPARE(restOf(*inside), (QList<int>{4000, 4001}));
            guard.commit();
        }
        std::unique_ptr<Query> count(openIds(fx->db(), QStringLiteral("WHERE Name = 'mine'")));
        QCOMPARE(restOf(*count), QList<int>{10});

        QCOMPARE(restOf(*second), (QList<int>{2995, 2996, 2997, 2998, 2999, 3000}));
        const QList<int> rest = restOf(*q);
        QCOMPARE(rest, range(70, 3000));   // the session's own writes came after it opened
    }

    // A result longer than several pages walked to its end and back: every
    // row once, in order; a result the SQL limits comes whole.
    void walksManyPages_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (const char *backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s, all", backend) << QString::fromLatin1(backend) << QString() << 1 << 6000;
            QTest::addRow("%s, within the first page", backend)
                << QString::fromLatin1(backend) << QStringLiteral("WHERE ID <= 10") << 1 << 10;
            QTest::addRow("%s, the first page exactly", backend)
                << QString::fromLatin1(backend) << QStringLiteral("WHERE ID <= 64") << 1 << 64;
            QTest::addRow("%s, two pages exactly", backend)
                << QString::fromLatin1(backend) << QStringLiteral("WHERE ID <= 576") << 1 << 576;
        }
    }
    void walksManyPages()
    {
        QFETCH(QString, where);
        QFETCH(int, from);
        QFETCH(int, to);
        ENGINE_FIXTURE(fx);
        addNumbered(*fx, 6000);
        Query q(fx->db());
        q.setSql({QStringLiteral("SELECT ID, Name FROM People %1 ORDER BY ID").arg(where)});
        q.open();
        QCOMPARE(restOf(q), range(from, to));
        QVERIFY(q.eof());
        QList<int> back;
        for (q.last(); !q.bof(); q.prior())
            back.prepend(q.fieldByName(QStringLiteral("ID")).asInteger());
        QCOMPARE(back, range(from, to));
        QCOMPARE(q.recordCount(), qint64(to - from + 1));
        // Read part-way and opened again: from the start.
        q.close();
        q.open();
        moveTo(q, std::min(to, 700));
        q.close();
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), from);
        QCOMPARE(q.recordCount(), qint64(to - from + 1));
    }

    // A result in an order that needs a sort, with equal and NULL leading
    // keys falling across page ends, walked to its end and back: every row
    // once, in the query's order (NULL the smallest, ties by the primary
    // index); another user's row added ahead mid-walk shows once where it belongs.
    void walksSortedOrdersOverPages_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("order");
        for (const char *backend : {"sqlite", "postgres"})
            for (const char *order : {"Score, ID", "Name DESC", "Score DESC, Name", "City, Name DESC"})
                QTest::addRow("%s, %s", backend, order) << QString::fromLatin1(backend) << QString::fromLatin1(order);
    }
    void walksSortedOrdersOverPages()
    {
        QFETCH(QString, order);
        constexpr int rows = 6000;
        ENGINE_FIXTURE(fx);
        addNumbered(*fx, rows);
        fx->rawConnection()->exec(QStringLiteral(
            "UPDATE \"people\" SET \"score\" = \"id\" % 7, "
            "\"city\" = CASE WHEN \"id\" % 3 = 0 THEN NULL ELSE 'c' || CAST(\"id\" % 5 AS TEXT) END, "
            "\"name\" = CASE WHEN \"id\" % 10 = 0 THEN NULL ELSE \"name\" END"));
        auto valueOf = [](int id, const QString &field) -> QVariant {
            if (field == QLatin1String("ID"))
                return id;
            if (field == QLatin1String("Score"))
                return id % 7;
            if (field == QLatin1String("City"))
                return id % 3 == 0 ? QVariant() : QVariant(QStringLiteral("c%1").arg(id % 5));
            return id % 10 == 0 ? QVariant() : QVariant(QStringLiteral("p%1").arg(id));
        };
        auto compare = [](const QVariant &a, const QVariant &b) {
            if (!a.isValid() || !b.isValid())
                return int(a.isValid()) - int(b.isValid());   // NULL is the smallest
            if (a.typeId() == QMetaType::QString)
                return a.toString().compare(b.toString());
            return a.toInt() < b.toInt() ? -1 : a.toInt() > b.toInt() ? 1 : 0;
        };
        const QStringList terms = order.split(QStringLiteral(", "));
        auto before = [&](int x, int y) {
            for (const QString &term : terms) {
                const bool descending = term.endsWith(QLatin1String(" DESC"));
                const QString field = term.section(u' ', 0, 0);
                const int c = compare(valueOf(x, field), valueOf(y, field));
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return x < y;   // the primary index
        };
        QList<int> expected = range(1, rows);
        std::sort(expected.begin(), expected.end(), before);

        Query q(fx->db());
        q.setSql({QStringLiteral("SELECT ID, Name, City, Score FROM People ORDER BY %1").arg(order)});
        q.open();
        QList<int> walked;
        for (; !q.eof() && walked.size() < 100; q.next())   // into the second page
            walked << q.fieldByName(QStringLiteral("ID")).asInteger();
        // Another user adds a row (no name, the highest score and city).
        Table theirs(fx->otherUser(), QStringLiteral("People"));
        theirs.open();
        theirs.append();
        theirs.fieldByName(QStringLiteral("ID")).setAsInteger(rows + 1);
        theirs.fieldByName(QStringLiteral("Score")).setAsFloat(100);
        theirs.fieldByName(QStringLiteral("City")).setAsString(QStringLiteral("zz"));
        theirs.post();
        for (; !q.eof(); q.next())
            walked << q.fieldByName(QStringLiteral("ID")).asInteger();
        // A folder database goes on from the latest commit: the row shows at
        // the end, but in "Score DESC, Name", where it comes first, behind
        // the rows walked. The server goes on from the result as it opened.
        if (backend == QLatin1String("sqlite") && order != QLatin1String("Score DESC, Name"))
            expected << rows + 1;
        QCOMPARE(walked, expected);
        QList<int> back;
        for (q.last(); !q.bof(); q.prior())
            back.prepend(q.fieldByName(QStringLiteral("ID")).asInteger());
        QCOMPARE(back, expected);
    }

    // Values of every type, and NULLs, read the same when the walk comes
    // back to their row from far past it, in a result held whole and one
    // read in pages.
    void valuesReadBackWhenWalkedBack_data() { EngineFixture::addBackendRows(); }
    void valuesReadBackWhenWalkedBack()
    {
        ENGINE_FIXTURE(fx);
        const TableDef d = kinds();
        create(fx->db(), d);
        Table t(fx->db(), d.name);
        t.open();
        const QVariantList full{7, 12, QStringLiteral("Émile ✓"), QVariant::fromValue(*Currency::fromUnits(-12)),
                                2.5, QDate(2026, 12, 13), QTime(9, 30, 15), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                                true, QStringLiteral("a longer note\non two lines"), QByteArray("\0\1\2", 3)};
        for (int n = 1; n <= 200; ++n) {
            t.append();
            t.fieldByName(QStringLiteral("N")).setAsInteger(n);
            if (n == 7) {
                for (int i = 1; i < int(d.fields.size()); ++i)
                    t.field(i).setValue(full.at(i));
            } else if (n == 8) {
                t.fieldByName(QStringLiteral("Flag")).setAsBoolean(false);
                t.fieldByName(QStringLiteral("Ratio")).setAsFloat(0);
            }
            t.post();
        }
        for (const char *order : {"N", "Text DESC, N"}) {   // by the primary index; sorted
            Query q(fx->db());
            q.setSql({QStringLiteral("SELECT * FROM Kinds ORDER BY %1").arg(QLatin1String(order))});
            q.open();
            q.last();
            QVERIFY(q.locate(QStringLiteral("N"), 7));
            for (int i = 0; i < int(d.fields.size()); ++i)
                QCOMPARE(q.field(i).value(), i == 0 ? QVariant(7) : full.at(i));
            QVERIFY(q.locate(QStringLiteral("N"), 8));
            QCOMPARE(q.fieldByName(QStringLiteral("Flag")).value(), QVariant(false));
            QCOMPARE(q.fieldByName(QStringLiteral("Ratio")).value(), QVariant(0.0));
            for (const char *empty : {"Small", "Text", "Amount", "Day", "At", "Stamp", "Note", "Data"})
                QVERIFY2(q.fieldByName(QLatin1String(empty)).isNull(), empty);
        }
    }

    // Values of every type read as the walk first reaches their row, in the
    // first page and in pages after it: texts beyond ASCII, an empty text
    // (not NULL), amounts, dates, times, bytes, and NULLs; the same when the
    // walk comes back to them from its end.
    void valuesReadAsTheWalkReachesThem_data()
    {
        addStatementRows({"SELECT * FROM Kinds ORDER BY N", "SELECT * FROM Kinds ORDER BY Small DESC, N",
                          "SELECT DISTINCT * FROM Kinds ORDER BY N"});
    }
    void valuesReadAsTheWalkReachesThem()
    {
        QFETCH(QString, sql);
        ENGINE_FIXTURE(fx);
        const TableDef d = kinds();
        create(fx->db(), d);
        const QVariantList full{0, -7, QStringLiteral("Émile ✓ 𝄞"), QVariant::fromValue(*Currency::parse(QStringLiteral("-1234.5678"))),
                                -2.5e-3, QDate(1899, 12, 30), QTime(23, 59, 59), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                                true, QStringLiteral("Zeilen\nmit Ümlauten"), QByteArray("\0\xff\1", 3)};
        // Rows with every value in the first page, the second and the third.
        const QList<int> fullRows{7, 300, 650};
        Table t(fx->db(), d.name);
        t.open();
        {
            TransactionGuard guard(fx->db());
            for (int n = 1; n <= 700; ++n) {
                t.append();
                t.fieldByName(QStringLiteral("N")).setAsInteger(n);
                if (fullRows.contains(n)) {
                    for (int i = 1; i < int(d.fields.size()); ++i)
                        t.field(i).setValue(full.at(i));
                } else if (n == 8) {
                    t.fieldByName(QStringLiteral("Flag")).setAsBoolean(false);
                    t.fieldByName(QStringLiteral("Amount")).setAsCurrency(Currency());
                }
                t.post();
            }
            guard.commit();
        }
        // An empty text, as another program may write one.
        fx->rawConnection()->exec(QStringLiteral("UPDATE \"kinds\" SET \"text\" = '' WHERE \"n\" = 8"));
        auto check = [&](Query &q) {
            const int n = q.fieldByName(QStringLiteral("N")).asInteger();
            if (fullRows.contains(n)) {
                for (int i = 1; i < int(d.fields.size()); ++i)
                    QCOMPARE(q.field(i).value(), full.at(i));
            } else if (n == 8) {
                QCOMPARE(q.fieldByName(QStringLiteral("Text")).value(), QVariant(QStringLiteral("")));
                QVERIFY(!q.fieldByName(QStringLiteral("Text")).isNull());
                QCOMPARE(q.fieldByName(QStringLiteral("Flag")).value(), QVariant(false));
                QCOMPARE(q.fieldByName(QStringLiteral("Amount")).value(), QVariant::fromValue(Currency()));
                QVERIFY(q.fieldByName(QStringLiteral("Note")).isNull());
            } else {
                for (int i = 1; i < int(d.fields.size()); ++i)
                    QVERIFY2(q.field(i).isNull(), qPrintable(q.field(i).fieldName()));
            }
        };
        Query q(fx->db());
        q.setSql({sql});
        q.open();
        QList<int> seen;
        for (; !q.eof(); q.next()) {
            check(q);
            if (QTest::currentTestFailed())
                return;
            seen << q.fieldByName(QStringLiteral("N")).asInteger();
        }
        QCOMPARE(seen.size(), 700);
        for (q.last(); !q.bof(); q.prior()) {
            check(q);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A long result walked to its end and moved back far, and sought by
    // bookmarks taken far in: the rows and their values as walked.
    void movesBackFromFarIn_data()
    {
        addStatementRows({"SELECT ID, Name FROM People ORDER BY ID", "SELECT ID, Name FROM People ORDER BY Name DESC, ID",
                          "SELECT ID, Name FROM People GROUP BY ID, Name ORDER BY ID"});
    }
    void movesBackFromFarIn()
    {
        QFETCH(QString, sql);
        ENGINE_FIXTURE(fx);
        constexpr int rows = 6000;
        addNumbered(*fx, rows);
        Query q(fx->db());
        q.setSql({sql});
        q.open();
        QList<int> order;
        for (; !q.eof(); q.next()) {
            order << q.fieldByName(QStringLiteral("ID")).asInteger();
            if (order.size() == 5500)
                break;
        }
        const Bookmark far = q.bookmark();
        const int farId = order.last();
        for (q.next(); !q.eof(); q.next())
            order << q.fieldByName(QStringLiteral("ID")).asInteger();
        QCOMPARE(order.size(), rows);
        auto at = [&](int index) {
            const int id = q.fieldByName(QStringLiteral("ID")).asInteger();
            QCOMPARE(id, order.at(index));
            QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("p%1").arg(id));
        };
        // Prior after Next ran off the end, and after Last.
        q.prior();
        at(rows - 2);
        q.last();
        q.prior();
        at(rows - 2);
        QCOMPARE(q.moveBy(-5000), -5000);
        at(rows - 5002);
        QCOMPARE(q.moveBy(4500), 4500);
        at(rows - 502);
        q.first();
        QVERIFY(q.gotoBookmark(far));
        at(5499);
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), farId);
        QCOMPARE(q.moveBy(-rows), -5499);
        QVERIFY(q.bof());
        at(0);
        QCOMPARE(q.moveBy(rows), rows - 1);
        QVERIFY(q.eof());
        at(rows - 1);
    }

    // A live result edited and a row deleted after a long walk: the rows
    // read on after them, and what the table holds, agree.
    void liveEditAndDeleteAfterALongWalk_data() { EngineFixture::addBackendRows(); }
    void liveEditAndDeleteAfterALongWalk()
    {
        ENGINE_FIXTURE(fx);
        addNumbered(*fx, 3000);
        Query q(fx->db());
        q.setRequestLive(true);
        q.setSql({QStringLiteral("SELECT ID, Name FROM People ORDER BY ID")});
        q.open();
        moveTo(q, 2500);
        q.edit();
        q.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Ödön"));
        q.post();
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Ödön"));
        q.next();
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 2501);
        q.deleteRecord();
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 2502);
        QCOMPARE(q.moveBy(-1), -1);   // over the row deleted
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 2500);
        QCOMPARE(q.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Ödön"));
        QCOMPARE(restOf(q), QList<int>{2500} + range(2502, 3000));
        Table theirs(fx->otherUser(), QStringLiteral("People"));
        theirs.open();
        QVERIFY(theirs.locate(QStringLiteral("ID"), 2500));
        QCOMPARE(theirs.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Ödön"));
        QVERIFY(!theirs.locate(QStringLiteral("ID"), 2501));
    }

    // A folder database's result that has given as many rows as its LIMIT is
    // at its end: it does not run its statement again to learn so, and
    // another user changing the table after the last row was read changes
    // nothing for it (the server reads such a result whole at once).
    void limitedResultEndsWithItsRows_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("limit");
        for (int limit : {1, 3, 5000})
            QTest::addRow("sqlite, limit %d", limit) << QStringLiteral("sqlite") << limit;
    }
    void limitedResultEndsWithItsRows()
    {
        QFETCH(int, limit);
        ENGINE_FIXTURE(fx);
        addNumbered(*fx, 6000);
        auto rows = fx->db().connection().selectRepeated(
            QStringLiteral("SELECT \"id\" FROM \"people\" WHERE \"id\" >= $1 ORDER BY \"id\" LIMIT %1").arg(limit), {10});
        QList<int> ids;
        while (int(ids.size()) < limit && rows->next())
            ids << rows->value(0).toInt();
        QCOMPARE(ids, range(10, 10 + limit - 1));
        fx->rawConnection()->exec(QStringLiteral("DROP TABLE \"people\""));
        QVERIFY(!rows->next());
    }

    // Inside the session's transaction a query sees the transaction's own
    // writes, and what is left of it stays readable after the transaction
    // ends, after a savepoint it was opened in is rolled back, after a
    // failed post, and after the session changes the table it reads.
    void queryInsideTransaction_data() { EngineFixture::addBackendRows(); }
    void queryInsideTransaction()
    {
        ENGINE_FIXTURE(fx);
        addNumbered(*fx, 2000);
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        fx->db().startTransaction();
        for (int id = 2001; id <= 2100; ++id) {
            t.append();
            t.fieldByName(QStringLiteral("ID")).setAsInteger(id);
            t.post();
        }
        std::unique_ptr<Query> q(openIds(fx->db(), QStringLiteral("WHERE ID > 1900")));
        moveTo(*q, 1910);
        std::unique_ptr<Query> inner;
        {
            TransactionGuard savepoint(fx->db(), true);
            t.append();
            t.fieldByName(QStringLiteral("ID")).setAsInteger(3000);
            t.post();
            inner.reset(openIds(fx->db(), QStringLiteral("WHERE ID > 1000")));
            moveTo(*inner, 1005);
            // Not committed: the savepoint and the row 3000 are rolled back.
        }
        // A failed post inside the transaction leaves it usable.
        t.append();
        t.fieldByName(QStringLiteral("ID")).setAsInteger(5);
        QCOMPARE(errorCode([&] { t.post(); }), int(KeyViolation));
        t.cancel();
        q->next();
        QCOMPARE(q->fieldByName(QStringLiteral("ID")).asInteger(), 1911);
        // The table the results read is given an index in the transaction,
        // beside one result held and one read to its end.
        std::unique_ptr<Query> done(openIds(fx->db(), QStringLiteral("WHERE ID <= 3")));
        QCOMPARE(restOf(*done), range(1, 3));
        t.addIndex(fixture::index(QStringLiteral("ByScore"), QStringLiteral("Score")));
        fx->db().commit();

        QList<int> rest = restOf(*q);
        QCOMPARE(rest, range(1911, 2100));
        rest = restOf(*inner);
        QCOMPARE(rest.mid(0, 1096), range(1005, 2100));   // 3000 may show: it was there when read
        QVERIFY(rest.size() <= 1097);
        std::unique_ptr<Query> after(openIds(fx->db(), QStringLiteral("WHERE ID > 2095")));
        QCOMPARE(restOf(*after), range(2096, 2100));
    }
};

VANTORELL_TEST(TestHeldQueries)
#include "tst_HeldQueries.moc"
