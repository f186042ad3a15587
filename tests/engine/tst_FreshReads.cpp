#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace engine;
using namespace testtables;

// What a session reads while one of its queries is open part-way: the
// latest commit of every other user, and a write-ahead log that does not
// grow for as long as the query stays open.
class TestFreshReads : public QObject
{
    Q_OBJECT

private:
    static std::vector<Person> numbered(int from, int to)
    {
        std::vector<Person> rows;
        for (int i = from; i <= to; ++i)
            rows.push_back({i, QStringLiteral("p%1").arg(i), {}, 1.0});
        return rows;
    }

private Q_SLOTS:
    void openQueryDoesNotFreezeReads_data() { EngineFixture::addBackendRows(); }
    void openQueryDoesNotFreezeReads()
    {
        ENGINE_FIXTURE(fx);
        addPeople(fx->db(), numbered(1, 3000));
        Query q(fx->db());
        q.setSql({QStringLiteral("SELECT ID, Name FROM People ORDER BY ID")});
        q.open();
        for (int i = 0; i < 10; ++i)
            q.next();
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 11);

        Table mine(fx->db(), QStringLiteral("People"));
        mine.open();
        QVERIFY(mine.locate(QStringLiteral("ID"), 3));
        QCOMPARE(mine.fieldByName(QStringLiteral("Score")).asFloat(), 1.0);

        // Another user changes a row, adds one and raises a score.
        Table theirs(fx->otherUser(), QStringLiteral("People"));
        theirs.open();
        QVERIFY(theirs.locate(QStringLiteral("ID"), 2));
        theirs.edit();
        theirs.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("theirs"));
        theirs.post();
        theirs.append();
        theirs.fieldByName(QStringLiteral("ID")).setAsInteger(5000);
        theirs.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("new"));
        theirs.post();
        QVERIFY(theirs.locate(QStringLiteral("ID"), 3));
        theirs.edit();
        theirs.fieldByName(QStringLiteral("Score")).setAsFloat(10.0);
        theirs.post();

        // A table opened now sees all of it.
        Table fresh(fx->db(), QStringLiteral("People"));
        fresh.open();
        QCOMPARE(fresh.recordCount(), qint64(3001));
        QVERIFY(fresh.locate(QStringLiteral("ID"), 2));
        QCOMPARE(fresh.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("theirs"));
        QVERIFY(fresh.locate(QStringLiteral("ID"), 5000));
        // So does a query opened now.
        Query count(fx->db());
        count.setSql({QStringLiteral("SELECT COUNT(*) AS N FROM People WHERE Name = 'theirs'")});
        count.open();
        QCOMPARE(count.fieldByName(QStringLiteral("N")).asInteger(), 1);

        // Read-modify-write outside a transaction: edit() reads the committed
        // row, so the other user's raise is not lost.
        QVERIFY(mine.locate(QStringLiteral("ID"), 3));
        mine.edit();
        QCOMPARE(mine.fieldByName(QStringLiteral("Score")).asFloat(), 10.0);
        mine.fieldByName(QStringLiteral("Score")).setAsFloat(mine.fieldByName(QStringLiteral("Score")).asFloat() + 1);
        mine.post();
        Table check(fx->otherUser(), QStringLiteral("People"));
        check.open();
        QVERIFY(check.locate(QStringLiteral("ID"), 3));
        QCOMPARE(check.fieldByName(QStringLiteral("Score")).asFloat(), 11.0);

        // The query still goes on to its end in order, every row once.
        int last = 11;
        int seen = 11;
        while (q.next(), !q.eof()) {
            const int id = q.fieldByName(QStringLiteral("ID")).asInteger();
            QVERIFY2(id > last, qPrintable(QStringLiteral("%1 after %2").arg(id).arg(last)));
            last = id;
            ++seen;
        }
        QVERIFY(seen == 3000 || seen == 3001);
    }

    // While a window keeps a query open part-way and another user goes on
    // writing, the log is checkpointed and starts over instead of growing.
    void logStaysBoundedWhileAQueryIsOpen()
    {
        std::unique_ptr<EngineFixture> fx;
        {
            QString why;
            fx = EngineFixture::create(QStringLiteral("sqlite"), &why);
            QVERIFY2(fx, qPrintable(why));
        }
        TableDef notes;
        notes.name = QStringLiteral("Notes");
        notes.fields = {fixture::field(QStringLiteral("ID"), FieldType::Integer),
                        fixture::field(QStringLiteral("Text"), FieldType::String, 250)};
        notes.indexes = {fixture::primary(QStringLiteral("ID"))};
        create(fx->db(), notes);
        const QString filler = QString(240, QLatin1Char('x'));
        auto addRows = [&](Database &db, int from, int to) {
            Table t(db, QStringLiteral("Notes"));
            t.open();
            TransactionGuard guard(db);
            for (int i = from; i <= to; ++i) {
                t.append();
                t.fieldByName(QStringLiteral("ID")).setAsInteger(i);
                t.fieldByName(QStringLiteral("Text")).setAsString(filler + QString::number(i));
                t.post();
            }
            guard.commit();
        };
        addRows(fx->db(), 1, 5000);

        Query q(fx->db());
        q.setSql({QStringLiteral("SELECT ID FROM Notes ORDER BY ID")});
        q.open();
        q.next();
        QCOMPARE(q.fieldByName(QStringLiteral("ID")).asInteger(), 2);

        const QString wal = QDir(fx->locationArguments().at(1)).filePath(QStringLiteral("vantorell.db-wal"));
        std::vector<qint64> sizes;
        for (int batch = 0; batch < 3; ++batch) {
            addRows(fx->otherUser(), 10000 + batch * 20000, 10000 + batch * 20000 + 19999);
            sizes.push_back(QFileInfo(wal).size());
        }
        qInfo("log size after each batch of 20,000 rows: %lld, %lld, %lld bytes", sizes[0], sizes[1], sizes[2]);
        QVERIFY(sizes[0] > 1000000);
        QVERIFY2(sizes[2] <= sizes[0] + sizes[0] / 4, "the log grew while the query was open");

        int last = 2;
        while (q.next(), !q.eof()) {
            const int id = q.fieldByName(QStringLiteral("ID")).asInteger();
            QVERIFY(id > last);
            last = id;
        }
        QCOMPARE(last, 10000 + 3 * 20000 - 1);
    }
};

VANTORELL_TEST(TestFreshReads)
#include "tst_FreshReads.moc"
