/*
 * Checks the arithmetic that places a key between two others, and then the table functions that
 * estimate a count and jump to a share of the rows. The tables are filled with evenly spaced keys,
 * so the row expected at a fraction can be worked out by hand. Jumps are allowed to miss by a few
 * rows, as they go by the key's value and do not count rows; the two ends are told apart by bof
 * and eof.
 */
#include "engine/KeyInterpolation.h"
#include "engine/Table.h"
#include "engine/WriteScope.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace engine;
using namespace testtables;

namespace {

// n people: ID 1..n, Name "Name 000001".., City "C" + i % 3.
void fill(Database &db, int n)
{
    // The six digits with leading zeros make the order of the names the same as that of the IDs,
    // so one expected ID serves both orders. Each City gets a third of the rows, for example 100
    // of 300.
    create(db, people());
    std::vector<Person> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({i, QStringLiteral("Name %1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("C%1").arg(i % 3)});
    addPeople(db, rows);
}

}

// Approximate places for a scroll bar over a large table: a count that stops
// early, and a row found by its share of the leading key.
class TestSeek : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysInterpolate_data()
    {
        QTest::addColumn<QVariant>("from");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QVariant>("key");
        // A quarter of the way from 10 to 110 is 10 + 25.
        QTest::newRow("integers") << QVariant(10) << QVariant(110) << 0.25 << QVariant(qint64(35));
        QTest::newRow("descending") << QVariant(110.0) << QVariant(10.0) << 0.5 << QVariant(60.0);
        // The two dates are 30 days apart, and half of that is 15 days on from the first.
        QTest::newRow("dates") << QVariant(QDate(2024, 1, 1)) << QVariant(QDate(2024, 1, 31)) << 0.5
                               << QVariant(QDate(2024, 1, 16));
        // The digits after the common beginning are placed like a fraction, about halfway between
        // .000001 and .100000. The key found is shorter than the real ones but sorts right before
        // "Name 050000", which is enough to seek by.
        QTest::newRow("digit texts") << QVariant(QStringLiteral("Name 000001")) << QVariant(QStringLiteral("Name 100000"))
                                     << 0.5 << QVariant(QStringLiteral("Name 0500"));
        QTest::newRow("letters") << QVariant(QStringLiteral("adam")) << QVariant(QStringLiteral("zoe")) << 0.0
                                 << QVariant(QStringLiteral("adam"));
    }
    void keysInterpolate()
    {
        QFETCH(QVariant, from);
        QFETCH(QVariant, to);
        QFETCH(double, fraction);
        QFETCH(QVariant, key);
        const QVariant got = keyAtFraction(from, to, fraction);
        // Compared as texts, so the number type of the result does not matter.
        QCOMPARE(got.toString(), key.toString());
        // And back: the key found lies at the fraction asked for.
        QVERIFY(qAbs(keyFraction(from, to, got) - fraction) < 0.02);
    }

    void keysThatCannotBePlaced()
    {
        QVERIFY(!keyAtFraction(QVariant(), QVariant(5), 0.5).isValid());
        // Fractions run from 0 to 1, so -1 can mean that there is no place to give.
        QCOMPARE(keyFraction(QByteArray("a"), QByteArray("b"), QByteArray("a")), -1.0);
    }

    void countIsExactUpToItsLimitThenEstimated_data() { EngineFixture::addBackendRows(); }
    void countIsExactUpToItsLimitThenEstimated()
    {
        ENGINE_FIXTURE(fx);
        fill(fx->db(), 300);
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        QCOMPARE(t.estimatedRecordCount(1000), 300);
        // A limit equal to the number of rows still gives the exact count.
        QCOMPARE(t.estimatedRecordCount(300), 300);
        // Above the limit: the span of row numbers, never below the limit.
        QCOMPARE(t.estimatedRecordCount(100), 300);
        t.setFilter(QStringLiteral("City = 'C1'"));
        t.setFiltered(true);
        QCOMPARE(t.estimatedRecordCount(1000), 100);
        // Past the limit a filtered count is an estimate, so the test asks only that it lies above
        // the limit.
        QVERIFY(t.estimatedRecordCount(50) > 50);
        t.setRange({QVariant(10)}, {QVariant(12)});
        QCOMPARE(t.estimatedRecordCount(50), 1);   // of 10, 11 and 12 only 10 is in C1
    }

    void rowAtAFractionIsFoundByKey_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("indexName");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("id");
        for (const char *b : {"sqlite", "postgres"}) {
            const QString backend = QLatin1String(b);
            QTest::newRow(qPrintable(backend + QStringLiteral(": numbers, middle"))) << backend << QString() << 0.5 << 500;
            // A tenth of the way from 1 to 1000 is 1 + 99.9, hence 101.
            QTest::newRow(qPrintable(backend + QStringLiteral(": numbers, a tenth"))) << backend << QString() << 0.1 << 101;
            QTest::newRow(qPrintable(backend + QStringLiteral(": texts without case")))
                << backend << QStringLiteral("ByName") << 0.5 << 500;
            QTest::newRow(qPrintable(backend + QStringLiteral(": the end"))) << backend << QString() << 1.0 << 1000;
            QTest::newRow(qPrintable(backend + QStringLiteral(": the start"))) << backend << QString() << 0.0 << 1;
        }
    }
    void rowAtAFractionIsFoundByKey()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(QString, indexName);
        QFETCH(double, fraction);
        QFETCH(int, id);
        fill(fx->db(), 1000);
        Table t(fx->db(), QStringLiteral("People"));
        t.setIndexName(indexName);
        t.open();
        int scrolls = 0;
        // Attached after open, so that only the jump is counted.
        t.afterScroll = [&](Dataset &) { ++scrolls; };
        t.moveToFraction(fraction);
        // Within a few rows of the place: the keys are spread evenly.
        QVERIFY2(qAbs(t.fieldByName(QStringLiteral("ID")).asInteger() - id) <= 2,
                 qPrintable(t.fieldByName(QStringLiteral("ID")).asString()));
        QCOMPARE(scrolls, 1);
        QCOMPARE(t.bof(), fraction == 0.0);
        // At the very end eof is already set although the cursor stands on the last row, whose ID
        // was read above.
        QCOMPARE(t.eof(), fraction == 1.0);
        QVERIFY(qAbs(t.currentFraction() - fraction) < 0.01);
        // The cursor walks on from there as from any row.
        t.next();
        // The jump may land two rows early, so the bound leaves room for that; at the end there is
        // no row to step to.
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger() > id - 3, true);
    }

    void fractionKeepsFilterAndRange_data() { EngineFixture::addBackendRows(); }
    void fractionKeepsFilterAndRange()
    {
        ENGINE_FIXTURE(fx);
        fill(fx->db(), 1000);
        Table t(fx->db(), QStringLiteral("People"));
        t.open();
        t.setRange({QVariant(200)}, {QVariant(400)});
        t.setFilter(QStringLiteral("City = 'C2'"));
        t.setFiltered(true);
        t.moveToFraction(0.5);
        const int id = t.fieldByName(QStringLiteral("ID")).asInteger();
        // The middle of 200 to 400 is 300, which is in C0. The jump has to settle on a neighbour
        // in C2, such as 299 or 302.
        QVERIFY2(id >= 295 && id <= 305 && id % 3 == 2, qPrintable(QString::number(id)));
        // So close to the end, a jump that ignored the range would land far beyond 400.
        t.moveToFraction(0.99);
        QVERIFY(t.fieldByName(QStringLiteral("ID")).asInteger() <= 400);
    }
};

VANTORELL_TEST(TestSeek)
#include "tst_Seek.moc"
