#include "engine/Connection.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "engine/postgres/PgConnection.h"
#include "engine/sqlite/SqliteConnection.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <map>

using namespace engine;
using namespace testtables;

namespace {

// People 1..rows in `groups` groups by Score (ID % groups), written below the
// engine in one statement.
constexpr int groups = 6000;   // past the first pages of 64, 512 and 4,096 rows
constexpr int rows = 3 * groups;

void addGrouped(Database &db, Connection &raw, int from, int to)
{
    if (!db.tableExists(QStringLiteral("People")))
        create(db, people());
    raw.exec(QStringLiteral("WITH RECURSIVE g(n) AS (SELECT %1 UNION ALL SELECT n + 1 FROM g WHERE n < %2) "
                            "INSERT INTO \"people\" (\"id\", \"name\", \"score\") SELECT n, 'p' || n, n % %3 FROM g")
                 .arg(from)
                 .arg(to)
                 .arg(groups));
}

// Score -> (sum of IDs, rows) of the people from..to.
std::map<int, std::pair<qint64, int>> groupsOf(int from, int to)
{
    std::map<int, std::pair<qint64, int>> g;
    for (int id = from; id <= to; ++id) {
        auto &[sum, count] = g[id % groups];
        sum += id;
        ++count;
    }
    return g;
}

// Every run of a statement the engine asks of the connection while work runs
// (a page read by running the statement again counts as a run).
QStringList runsOf(Connection &c, const std::function<void()> &work)
{
    QStringList seen;
    auto observe = [&seen](const QString &sql, const QVariantList &) { seen << sql; };
    auto *pg = dynamic_cast<PgConnection *>(&c);
    auto *lite = dynamic_cast<sqlite::SqliteConnection *>(&c);
    pg ? pg->setStatementObserver(observe) : lite->setStatementObserver(observe);
    struct Stop {
        PgConnection *pg;
        sqlite::SqliteConnection *lite;
        ~Stop() { pg ? pg->setStatementObserver(nullptr) : lite->setStatementObserver(nullptr); }
    } stop{pg, lite};
    work();
    return seen;
}

int runsNaming(const QStringList &runs, const QString &marker)
{
    int n = 0;
    for (const QString &sql : runs)
        n += sql.contains(marker, Qt::CaseInsensitive) && sql.contains(QLatin1String("\"people\""));
    return n;
}

const QString groupSql = QStringLiteral("SELECT Score, SUM(ID) AS Total, COUNT(*) AS N FROM People GROUP BY Score ORDER BY Score");

}

// Results that cannot be read on by key (grouping, aggregates, DISTINCT) are
// produced by one run of their statement and read forward from it in pages:
// every row once, in order, as the database stood when the result opened,
// while the session and other users go on reading and writing.
class TestGroupedResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readToTheEndFromOneRun_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("memory");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("marker");
        const QString distinct = QStringLiteral("SELECT DISTINCT Score FROM People ORDER BY Score");
        for (const char *backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s, grouped", backend) << QString::fromLatin1(backend) << false << groupSql << "GROUP BY";
            QTest::addRow("%s, distinct", backend) << QString::fromLatin1(backend) << false << distinct << "DISTINCT";
        }
        QTest::addRow("memory, grouped") << QStringLiteral("sqlite") << true << groupSql << "GROUP BY";
        QTest::addRow("memory, distinct") << QStringLiteral("sqlite") << true << distinct << "DISTINCT";
    }
    void readToTheEndFromOneRun()
    {
        QFETCH(bool, memory);
        QFETCH(QString, sql);
        QFETCH(QString, marker);
        ENGINE_FIXTURE(fx);
        Database &db = memory ? fx->session().memoryDatabase() : fx->db();
        std::unique_ptr<Connection> raw = memory ? nullptr : fx->rawConnection();
        struct Drop {
            Database &db;
            bool memory;
            ~Drop()
            {
                if (memory && db.tableExists(QStringLiteral("People")))
                    Table(db, QStringLiteral("People")).deleteTable();
            }
        } drop{db, memory};
        if (memory)
            create(db, people());
        addGrouped(db, raw ? *raw : db.connection(), 1, rows);
        const auto expected = groupsOf(1, rows);
        const bool totals = sql.contains(QLatin1String("SUM"));

        Query q(db);
        q.setSql({sql});
        int walked = 0;
        const QStringList runs = runsOf(db.connection(), [&] {
            q.open();
            auto it = expected.begin();
            for (; !q.eof(); q.next(), ++it, ++walked) {
                QVERIFY2(it != expected.end(), "more rows than groups");
                QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), it->first);
                if (totals) {
                    QCOMPARE(q.fieldByName(QStringLiteral("Total")).asFloat(), double(it->second.first));
                    QCOMPARE(q.fieldByName(QStringLiteral("N")).asInteger(), it->second.second);
                }
            }
        });
        QCOMPARE(walked, groups);
        QCOMPARE(runsNaming(runs, marker), 1);
        // Walked back from the end over every page: the rows as read.
        int back = groups;
        for (q.last(); !q.bof(); q.prior())
            QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), --back);
        QCOMPARE(back, 0);
    }

    // Another user writes and commits while the result is held part-way (a
    // folder database in WAL mode lets a writer in beside the reader); the
    // session goes on reading the latest commit and writing; the held result
    // goes on to its end as it stood when it opened.
    void othersWriteWhileAResultIsHeld_data() { EngineFixture::addBackendRows(); }
    void othersWriteWhileAResultIsHeld()
    {
        ENGINE_FIXTURE(fx);
        const auto raw = fx->rawConnection();
        addGrouped(fx->db(), *raw, 1, rows);
        const auto before = groupsOf(1, rows);
        Query q(fx->db());
        q.setSql({groupSql});
        q.open();
        for (int i = 0; i < 100; ++i)
            q.next();
        QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), 100);

        // Another connection adds a row to every group and a new group.
        addGrouped(fx->db(), *raw, rows + 1, rows + groups);
        raw->exec(QStringLiteral("INSERT INTO \"people\" (\"id\", \"score\") VALUES (100000, %1)").arg(groups + 1));
        // Another user of the engine commits a row; so does the session.
        Table theirs(fx->otherUser(), QStringLiteral("People"));
        theirs.open();
        theirs.append();
        theirs.fieldByName(QStringLiteral("ID")).setAsInteger(100001);
        theirs.fieldByName(QStringLiteral("Score")).setAsFloat(5);
        theirs.post();
        Table mine(fx->db(), QStringLiteral("People"));
        mine.open();
        {
            TransactionGuard guard(fx->db());
            mine.append();
            mine.fieldByName(QStringLiteral("ID")).setAsInteger(100002);
            mine.fieldByName(QStringLiteral("Score")).setAsFloat(5);
            mine.post();
            guard.commit();
        }
        // What the session reads now is the latest commit.
        QVERIFY(mine.locate(QStringLiteral("ID"), 100001));
        QVERIFY(mine.locate(QStringLiteral("ID"), rows + groups));
        Query now(fx->db());
        now.setSql({QStringLiteral("SELECT COUNT(*) AS N FROM People")});
        now.open();
        QCOMPARE(now.fieldByName(QStringLiteral("N")).asInteger(), rows + groups + 3);

        // The held result: every group as it was, and no new one.
        auto it = before.find(100);
        int walked = 100;
        for (; !q.eof(); q.next(), ++it, ++walked) {
            QVERIFY2(it != before.end(), "a group that came after the result opened");
            QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), it->first);
            QCOMPARE(q.fieldByName(QStringLiteral("Total")).asFloat(), double(it->second.first));
        }
        QCOMPARE(walked, groups);

        // Opened again, it shows the writes.
        q.close();
        q.open();
        QVERIFY(q.locate(QStringLiteral("Score"), 5));
        QCOMPARE(q.fieldByName(QStringLiteral("N")).asInteger(), 3 + 1 + 2);
        q.last();
        QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), groups + 1);
    }

    // Moving anywhere in such a result: the last row, back from it, a
    // search, a bookmark and the count, before and after a walk.
    void movesAnywhere_data() { EngineFixture::addBackendRows(); }
    void movesAnywhere()
    {
        ENGINE_FIXTURE(fx);
        addGrouped(fx->db(), *fx->rawConnection(), 1, rows);
        const auto expected = groupsOf(1, rows);
        Query q(fx->db());
        q.setSql({groupSql});
        q.open();
        QCOMPARE(q.recordCount(), qint64(groups));
        q.last();
        QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), groups - 1);
        QCOMPARE(q.moveBy(-4500), -4500);
        QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), groups - 1 - 4500);
        const Bookmark mark = q.bookmark();
        QVERIFY(q.locate(QStringLiteral("Score"), 4321));
        QCOMPARE(q.fieldByName(QStringLiteral("Total")).asFloat(), double(expected.at(4321).first));
        QVERIFY(!q.locate(QStringLiteral("Score"), groups + 7));
        QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), 4321);
        QVERIFY(q.gotoBookmark(mark));
        QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), groups - 1 - 4500);
        q.first();
        QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), 0);
        QCOMPARE(q.recordCount(), qint64(groups));

        // A search first, far into a result not read yet.
        Query searched(fx->db());
        searched.setSql({groupSql});
        searched.open();
        QVERIFY(searched.locate(QStringLiteral("Score"), 5999));
        QCOMPARE(searched.fieldByName(QStringLiteral("N")).asInteger(), expected.at(5999).second);
        searched.next();
        QVERIFY(searched.eof());
    }

    // A grouped result copied into the memory database: every row once.
    void copiedIntoMemory_data() { EngineFixture::addBackendRows(); }
    void copiedIntoMemory()
    {
        ENGINE_FIXTURE(fx);
        addGrouped(fx->db(), *fx->rawConnection(), 1, rows);
        Database &memory = fx->session().memoryDatabase();
        struct Drop {
            Database &db;
            ~Drop()
            {
                if (db.tableExists(QStringLiteral("GroupCopy")))
                    Table(db, QStringLiteral("GroupCopy")).deleteTable();
            }
        } drop{memory};
        Query into(fx->db());
        into.setSql({QStringLiteral("SELECT Score, SUM(ID) AS Total INTO \"memory\\GroupCopy\" FROM People GROUP BY Score")});
        QStringList runs = runsOf(fx->db().connection(), [&] { into.execSQL(); });
        QCOMPARE(runsNaming(runs, QStringLiteral("GROUP BY")), 1);
        QCOMPARE(into.rowsAffected(), qint64(groups));
        Query check(memory);
        check.setSql({QStringLiteral("SELECT COUNT(*) AS N, COUNT(DISTINCT Score) AS D, SUM(Total) AS T FROM \"memory\\GroupCopy\"")});
        check.open();
        QCOMPARE(check.fieldByName(QStringLiteral("N")).asInteger(), groups);
        QCOMPARE(check.fieldByName(QStringLiteral("D")).asInteger(), groups);
        QCOMPARE(check.fieldByName(QStringLiteral("T")).asFloat(), double(qint64(rows) * (rows + 1) / 2));
    }

    // A folder database can be taken exclusively while one of its own
    // results is held part-way; the result goes on to its end.
    void takenExclusivelyWhileHeld()
    {
        std::unique_ptr<EngineFixture> fx;
        {
            QString why;
            fx = EngineFixture::create(QStringLiteral("sqlite"), &why);
            QVERIFY2(fx, qPrintable(why));
        }
        addGrouped(fx->db(), *fx->rawConnection(), 1, rows);
        Query q(fx->db());
        q.setSql({groupSql});
        q.open();
        for (int i = 0; i < 1000; ++i)
            q.next();
        fx->db().takeExclusive();
        const QString wal = QDir(fx->locationArguments().at(1)).filePath(QStringLiteral("vantorell.db-wal"));
        QVERIFY(!QFileInfo::exists(wal));
        int walked = 1000;
        for (; !q.eof(); q.next())
            QCOMPARE(q.fieldByName(QStringLiteral("Score")).asInteger(), walked++);
        QCOMPARE(walked, groups);
        fx->db().releaseExclusive();
    }
};

VANTORELL_TEST(TestGroupedResults)
#include "tst_GroupedResults.moc"
