/*
 * Gives a table without a primary index its first one, and takes a table through a file and back,
 * also between back ends and when the save fails. forecast() supplies the definition and
 * addWeeks() the rows, whose Sales and Note follow from the week number, so a test can work out
 * what a row must hold. The order of the weeks tells which order is in force: as added while there
 * is no primary index, by key afterwards. The failing-save test sets a fault hook in HeldFiles
 * that is shared by later saves and must be taken off again.
 */
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/HeldFiles.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <cerrno>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace engine;
using namespace testtables;

namespace {

// "Forecast": Week Integer, Sales Currency, Note Memo, Seq AutoInc; no
// primary index of its own (ordered by the row number).
TableDef forecast()
{
    TableDef def;
    def.name = QStringLiteral("Forecast");
    def.fields = {fixture::field(QStringLiteral("Week"), FieldType::Integer),
                  fixture::field(QStringLiteral("Sales"), FieldType::Float),
                  fixture::field(QStringLiteral("Note"), FieldType::Memo),
                  fixture::field(QStringLiteral("Seq"), FieldType::AutoInc)};
    // This secondary index, the description and the user version are there to be looked for later:
    // the index must outlive a new primary index, and all three must come through a saved file.
    def.indexes = {fixture::index(QStringLiteral("BySales"), QStringLiteral("Sales"))};
    def.description = QStringLiteral("weekly sales forecast");
    def.userVersion = 3;
    return def;
}

// Appends one row per week, in the order given, through a Table of its own that is gone on return.
// Seq is left unset, so the engine numbers it.
void addWeeks(Database &db, const QList<int> &weeks)
{
    Table t(db, QStringLiteral("Forecast"));
    t.open();
    for (int w : weeks) {
        t.append();
        t.fieldByName(QStringLiteral("Week")).setAsInteger(w);
        // Week 2 gives 3.0 and week 6 gives 9.0, the values the tests look for.
        t.fieldByName(QStringLiteral("Sales")).setAsFloat(w * 1.5);
        // A lone 0x80 byte is not valid UTF-8, so a memo that passed through a text conversion on
        // its way would come back changed.
        t.fieldByName(QStringLiteral("Note")).setAsBytes(QByteArray("w\x80") + QByteArray::number(w));
        t.post();
    }
}

}

// Forecast tables: a primary index given to a table ordered by its row
// number, and a table saved to a file of its own and loaded back.
class TestTableFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void primaryIndexTakesTheRowNumbersPlace_data() { EngineFixture::addBackendRows(); }
    void primaryIndexTakesTheRowNumbersPlace()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), forecast());
        // The weeks are added out of order, so that row-number order (3, 1, 2) and key order (1,
        // 2, 3) can be told apart.
        addWeeks(fx->db(), {3, 1, 2});
        Table t(fx->db(), QStringLiteral("Forecast"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("Week")), (QStringList{"3", "1", "2"}));

        // The index is added while the table is open, and the open table must take up the new
        // order without being reopened.
        IndexDef byWeek = fixture::primary(QStringLiteral("Week"));
        t.addIndex(byWeek);
        QCOMPARE(column(t, QStringLiteral("Week")), (QStringList{"1", "2", "3"}));
        // The key now is the week, so 2 finds the row of week 2 with Sales 2 * 1.5 = 3.0, although
        // that row was added last.
        QVERIFY(t.findKey({2}));
        QCOMPARE(t.fieldByName(QStringLiteral("Sales")).asFloat(), 3.0);
        t.close();

        // It is the primary index from now on: kept, unique, and the order of queries.
        t.open();
        QCOMPARE(column(t, QStringLiteral("Week")), (QStringList{"1", "2", "3"}));
        // Week 2 exists already, so the post is refused. The new row stays pending after the
        // error, and cancel() below drops it before the table is used further.
        QCOMPARE(errorCode([&] {
                     t.append();
                     t.fieldByName(QStringLiteral("Week")).setAsInteger(2);
                     t.post();
                 }),
                 int(KeyViolation));
        t.cancel();
        Query q(fx->db());
        q.setSql({QStringLiteral("Select Week From Forecast")});
        q.open();
        QCOMPARE(column(q, QStringLiteral("Week")), (QStringList{"1", "2", "3"}));
        // A table with a primary index of its own still refuses a second one.
        QCOMPARE(errorCode([&] { t.addIndex(fixture::primary(QStringLiteral("Sales"))); }), int(InvalidOperation));
        QVERIFY(t.tableInfo()->index(QStringLiteral("BySales")));
    }

    void primaryIndexOverDuplicatesLeavesTheRowNumber_data() { EngineFixture::addBackendRows(); }
    void primaryIndexOverDuplicatesLeavesTheRowNumber()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), forecast());
        // Week 2 occurs twice, so no unique key can be built over Week.
        addWeeks(fx->db(), {2, 1, 2});
        Table t(fx->db(), QStringLiteral("Forecast"));
        QCOMPARE(errorCode([&] { t.addIndex(fixture::primary(QStringLiteral("Week"))); }), int(KeyViolation));
        t.open();
        // The order as added shows that the refused index left the table as it was, still ordered
        // by row number.
        QCOMPARE(column(t, QStringLiteral("Week")), (QStringList{"2", "1", "2"}));
        t.addIndex(fixture::index(QStringLiteral("ByWeek"), QStringLiteral("Week")));   // a secondary one is fine
    }

    // Pairs each back end with each, four rows in all: "backend" is where the table is saved from,
    // "loadInto" where it is loaded.
    void savedTableLoadsIntoEitherBackEnd_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("loadInto");
        for (const char *from : {"sqlite", "postgres"})
            for (const char *to : {"sqlite", "postgres"})
                QTest::newRow(qPrintable(QStringLiteral("%1 to %2").arg(QLatin1String(from), QLatin1String(to))))
                    << QString::fromLatin1(from) << QString::fromLatin1(to);
    }
    void savedTableLoadsIntoEitherBackEnd()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(QString, loadInto);
        QString why;
        std::unique_ptr<EngineFixture> other = EngineFixture::create(loadInto, &why);
        // A reason that begins with "skip: " means the back end cannot be tried here, and mid(6)
        // cuts off those six characters for the message. Any other reason fails the test.
        if (!other && why.startsWith(QLatin1String("skip: ")))
            QSKIP(qPrintable(why.mid(6)));
        QVERIFY2(other, qPrintable(why));

        create(fx->db(), forecast());
        addWeeks(fx->db(), {5, 4, 6});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("forecast.tbl"));
        QFile::remove(file);
        {
            // The block closes this file before the save, so the older contents are on file when
            // they get replaced.
            QFile old(file);   // an older file of that name is replaced
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older contents");
        }
        Table source(fx->db(), QStringLiteral("Forecast"));
        source.saveToFile(file);
        // Hidden files are listed as well, so a working file left behind by the save would show up
        // here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"forecast.tbl"});

        // Loaded under another name, replacing a table of that name.
        TableDef stale;
        // The table to be replaced has one field that the saved table lacks, so loading must
        // replace the definition and not just the rows.
        stale.name = QStringLiteral("Plan");
        stale.fields = {fixture::field(QStringLiteral("X"), FieldType::Integer)};
        create(other->db(), stale);
        Table loaded(other->db(), QStringLiteral("Plan"));
        loaded.loadFromFile(file);
        loaded.open();
        QCOMPARE(column(loaded, QStringLiteral("Week")), (QStringList{"5", "4", "6"}));
        QCOMPARE(column(loaded, QStringLiteral("Seq")), (QStringList{"1", "2", "3"}));
        loaded.last();
        // The last row is week 6. The literal is split because a hex escape takes in every hex
        // digit after it: "\x806" would be read as one character.
        QCOMPARE(loaded.fieldByName(QStringLiteral("Note")).asBytes(), QByteArray("w\x80") + "6");
        QCOMPARE(loaded.fieldByName(QStringLiteral("Sales")).asFloat(), 9.0);
        QVERIFY(loaded.tableInfo()->index(QStringLiteral("BySales")));
        QCOMPARE(loaded.description(), QStringLiteral("weekly sales forecast"));
        QCOMPARE(loaded.userVersion(), 3);
        // The counter travels with the table: the last number used is 3, so the row appended next
        // gets 4 instead of starting over.
        QCOMPARE(loaded.lastAutoIncValue(), qint64(3));
        loaded.append();
        loaded.fieldByName(QStringLiteral("Week")).setAsInteger(7);
        loaded.post();
        QCOMPARE(loaded.fieldByName(QStringLiteral("Seq")).asInteger(), 4);

        // An open table is not replaced under its users; a file that is no saved table is refused.
        QCOMPARE(errorCode([&] { loaded.loadFromFile(file); }), int(InvalidOperation));
        loaded.close();
        QFile junk(dir.filePath(QStringLiteral("junk.tbl")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a table");
        junk.close();
        QCOMPARE(errorCode([&] { loaded.loadFromFile(junk.fileName()); }), int(InvalidOperation));
        // Four rows, three loaded and one appended, show that the refused file did not empty or
        // replace the table.
        loaded.open();
        QCOMPARE(loaded.recordCount(), 4);
    }

    // A save that fails after its file was built (bringing it to the disk,
    // or putting it in place) leaves the older file as it was and nothing
    // of its own beside it.
    void failedSaveKeepsTheOlderFile_data()
    {
        // "step" is the name of the file operation that is made to fail.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("step");
        for (const char *backend : {"sqlite", "postgres"})
            for (const char *step : {"sync", "rename"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 fails").arg(QLatin1String(backend), QLatin1String(step))))
                    << QString::fromLatin1(backend) << QString::fromLatin1(step);
    }
    void failedSaveKeepsTheOlderFile()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(QString, step);
        create(fx->db(), forecast());
        addWeeks(fx->db(), {1, 2});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("forecast.tbl"));
        Table source(fx->db(), QStringLiteral("Forecast"));
        source.saveToFile(file);
        // Added after the first save, so the two files would differ: the older holds weeks 1 and
        // 2, a finished second save would hold 3 as well.
        addWeeks(fx->db(), {3});

        // A lambda without captures can still read a static variable. It is assigned separately
        // because a static is initialised only once, while this test runs once per data row.
        static QByteArray failing;
        failing = step.toLatin1();
        // Only the named step gets an I/O error; 0 lets the others go ahead. With "rename", the
        // sync before it succeeds.
        HeldFiles::setStepFault([](const char *s) { return failing == s ? EIO : 0; });
        // The code is kept in a variable so that the fault is taken off before anything is
        // compared: a failing QCOMPARE returns at once and would leave the fault set for later
        // tests.
        const int code = errorCode([&] { source.saveToFile(file); });
        HeldFiles::setStepFault(nullptr);
        QCOMPARE(code, int(InvalidOperation));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"forecast.tbl"});

        TableDef plan;
        plan.name = QStringLiteral("Plan");
        plan.fields = {fixture::field(QStringLiteral("X"), FieldType::Integer)};
        create(fx->db(), plan);
        Table loaded(fx->db(), QStringLiteral("Plan"));
        loaded.loadFromFile(file);
        loaded.open();
        // Weeks 1 and 2 without 3: the older file is not only still there but still loads in full.
        QCOMPARE(column(loaded, QStringLiteral("Week")), (QStringList{"1", "2"}));
    }
};

VANTORELL_TEST(TestTableFiles)
#include "tst_TableFiles.moc"
