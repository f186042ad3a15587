/*
 * Checks drawing, reading and storing of ledger counters, and looking up conversion rates, on real
 * tables in a temporary folder. LedgerFolder creates the counter and currency tables from the
 * company schema; a test fills them, calls the Ledger functions through its own table objects, and
 * reads the result back through another table object, so that it sees what was stored and not what
 * a cursor holds. The tests also cover rollback and a row locked by a second session.
 */
#include "sales/LedgerCounters.h"
#include "sales/LedgerRateLookup.h"
#include "tests/support/TestMain.h"

#include "core/CompanySchema.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString ledgerCore = QStringLiteral("LGR");

// The counter and currency tables of a company (as company creation defines
// them, with their seed rows) in a fresh SQLite folder database.
class LedgerFolder
{
public:
    // The session comes first, as the database is built on it, and the database gets its folder
    // before a table is created in it.
    LedgerFolder()
    {
        // Every folder gets a session name of its own: LedgerTest1, LedgerTest2 and so on.
        static int count = 0;
        ++count;
        m_session = std::make_unique<engine::Session>(QStringLiteral("LedgerTest%1").arg(count));
        // With no retries a locked row is reported at once, which the test with another user's
        // lock relies on.
        m_session->setLockRetryCount(0);
        m_db = std::make_unique<engine::Database>(*m_session, QStringLiteral("LedgerDB"));
        m_db->setDirectory(m_dir.path());
        // The schema lists more tables than are wanted here, so it is filtered by name to the two
        // counter tables and the currency table.
        const QStringList needed{ledgerCore + QStringLiteral("SF"), ledgerCore + QStringLiteral("RF"),
                                 ledgerCore + QStringLiteral("EU")};
        for (const CompanySchema::CompanyTable &t : CompanySchema::ledgerTables(ledgerCore)) {
            if (needed.contains(t.definition.name))
                create(t);
        }
    }

    engine::Database &db() { return *m_db; }
    QString path() const { return m_dir.path(); }

    // Appends rows with the given High Tran Number values.
    void addCounterRows(const QString &suffix, const QList<double> &values)
    {
        engine::Table t(db(), ledgerCore + suffix);
        t.open();
        for (double v : values) {
            t.append();
            t.fieldByName(QStringLiteral("Name")).setValue(suffix);
            t.fieldByName(QStringLiteral("High Tran Number")).setValue(v);
            t.post();
        }
    }

    // Opens its own table object for each call and gives the values in table order, which is the
    // order the expected lists use.
    QList<double> counterValues(const QString &suffix)
    {
        QList<double> values;
        engine::Table t(db(), ledgerCore + suffix);
        t.open();
        for (t.first(); !t.eof(); t.next())
            values << t.fieldByName(QStringLiteral("High Tran Number")).asFloat();
        return values;
    }

private:
    // Creates one table from its schema definition and posts its seed rows one by one. The
    // definition has to be in place before createTable(), and the table must exist before it is
    // opened.
    void create(const CompanySchema::CompanyTable &entry)
    {
        engine::Table table(*m_db, entry.definition.name);
        table.definition() = entry.definition;
        table.createTable();
        table.open();
        for (const CompanySchema::SeedRow &row : entry.seedRows) {
            table.append();
            for (const auto &[field, value] : row.values)
                table.fieldByName(field).setValue(value);
            table.post();
        }
    }

    // Members are destroyed in reverse order: the database, then the session it refers to, and the
    // folder with the files last. Reordering them would remove the folder or the session while
    // still in use.
    QTemporaryDir m_dir;
    std::unique_ptr<engine::Session> m_session;
    std::unique_ptr<engine::Database> m_db;
};

}

class TestLedgerTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each draw reads the counter row, adds 1 and stores it; rows other than
    // the counter's stay as they were.
    void drawsCounters_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<double>>("before");
        QTest::addColumn<QList<qint64>>("drawn");
        QTest::addColumn<QList<double>>("after");
        QTest::newRow("sales counter, first row") << "SF" << Ledger::SalesCounterRow << QList<double>{41, 900}
                                                  << QList<qint64>{42, 43} << QList<double>{43, 900};
        QTest::newRow("receivables counter, second row") << "RF" << Ledger::ReceivablesCounterRow
                                                         << QList<double>{7, 500, 900}
                                                         << QList<qint64>{501, 502} << QList<double>{7, 502, 900};
        // The receivables counter is normally the second row. With a single row that row serves
        // instead, and no second one is added: 7 gives 8 and 9.
        QTest::newRow("receivables with a single row") << "RF" << Ledger::ReceivablesCounterRow << QList<double>{7}
                                                       << QList<qint64>{8, 9} << QList<double>{9};
        // The first draw on an empty table adds the counter row and returns 1; the second finds
        // that row and returns 2.
        QTest::newRow("empty sales table") << "SF" << Ledger::SalesCounterRow << QList<double>{}
                                           << QList<qint64>{1, 2} << QList<double>{2};
        QTest::newRow("empty receivables table") << "RF" << Ledger::ReceivablesCounterRow << QList<double>{}
                                                 << QList<qint64>{1, 2, 3} << QList<double>{3};
        // The stored value is taken as a whole number: 499.6 counts as 500, so the draw gives 501
        // and stores it without a fraction.
        QTest::newRow("stored value not whole") << "SF" << Ledger::SalesCounterRow << QList<double>{499.6}
                                                << QList<qint64>{501} << QList<double>{501};
    }
    void drawsCounters()
    {
        QFETCH(QString, suffix);
        QFETCH(int, row);
        QFETCH(QList<double>, before);
        QFETCH(QList<qint64>, drawn);
        QFETCH(QList<double>, after);
        LedgerFolder folder;
        folder.addCounterRows(suffix, before);
        engine::Table counters(folder.db(), ledgerCore + suffix);
        // The table is closed before each of these draws, so a later draw must find its
        // predecessor's value in the stored row.
        for (qint64 expected : drawn)
            QCOMPARE(Ledger::drawCounter(counters, row), expected);
        QVERIFY(!counters.isActive());   // opened for the call only
        QCOMPARE(folder.counterValues(suffix), after);
        // Reading gives the last number drawn and does not advance the counter.
        QCOMPARE(Ledger::readCounter(counters, row), drawn.last());
    }

    void drawsInvoiceAndEntryNumbersFromTheirTables()
    {
        LedgerFolder folder;
        folder.addCounterRows(QStringLiteral("SF"), {120});
        folder.addCounterRows(QStringLiteral("RF"), {1, 340});
        engine::Table sf(folder.db(), ledgerCore + QStringLiteral("SF"));
        engine::Table rf(folder.db(), ledgerCore + QStringLiteral("RF"));
        sf.open();   // an open table stays open, on its counter row
        QCOMPARE(Ledger::drawSalesNumber(sf), qint64(121));
        QCOMPARE(Ledger::drawReceivablesNumber(rf), qint64(341));
        QVERIFY(sf.isActive());
        QCOMPARE(sf.fieldByName(QStringLiteral("High Tran Number")).asFloat(), 121.0);
        // The receivables draw changes the second row and leaves the first at 1.
        QCOMPARE(folder.counterValues(QStringLiteral("RF")), (QList<double>{1, 341}));
    }

    // The payments window reads the counter once, numbers its records and
    // writes the last number back.
    void readsAndStoresCounters()
    {
        LedgerFolder folder;
        folder.addCounterRows(QStringLiteral("RF"), {0, 500});
        engine::Table rf(folder.db(), ledgerCore + QStringLiteral("RF"));
        qint64 counter = Ledger::readCounter(rf, Ledger::ReceivablesCounterRow);
        QCOMPARE(counter, qint64(500));
        // Three numbers, 501 to 503, are used up in memory; the table still holds 500 until
        // storeCounter() writes the last of them.
        counter += 3;
        Ledger::storeCounter(rf, Ledger::ReceivablesCounterRow, counter);
        QCOMPARE(folder.counterValues(QStringLiteral("RF")), (QList<double>{0, 503}));

        engine::Table empty(folder.db(), ledgerCore + QStringLiteral("SF"));
        QCOMPARE(Ledger::readCounter(empty, Ledger::SalesCounterRow), qint64(0));
        QVERIFY(folder.counterValues(QStringLiteral("SF")).isEmpty());   // reading adds no row
        // Storing into an empty table adds the counter row that reading did not.
        Ledger::storeCounter(empty, Ledger::SalesCounterRow, 77);
        QCOMPARE(folder.counterValues(QStringLiteral("SF")), (QList<double>{77}));
    }

    void rolledBackDrawLeavesTheCounter()
    {
        LedgerFolder folder;
        folder.addCounterRows(QStringLiteral("RF"), {0, 500});
        engine::Table rf(folder.db(), ledgerCore + QStringLiteral("RF"));
        {
            // The guard rolls back when it goes out of scope without commit(), so both draws are
            // undone together.
            engine::TransactionGuard transaction(folder.db());
            QCOMPARE(Ledger::drawReceivablesNumber(rf), qint64(501));
            QCOMPARE(Ledger::drawReceivablesNumber(rf), qint64(502));
        }   // not committed
        QCOMPARE(folder.counterValues(QStringLiteral("RF")), (QList<double>{0, 500}));
        engine::TransactionGuard transaction(folder.db());
        // 501 is handed out a second time, because the rolled-back draws left 500 in the table.
        // This time it is committed.
        QCOMPARE(Ledger::drawReceivablesNumber(rf), qint64(501));
        transaction.commit();
        QCOMPARE(folder.counterValues(QStringLiteral("RF")), (QList<double>{0, 501}));
    }

    void counterLockedByAnotherUserIsRefused()
    {
        LedgerFolder folder;
        folder.addCounterRows(QStringLiteral("SF"), {41});
        // A second session with its own database object on the same folder stands for the other
        // user; locks are held per session, so the same session would not do.
        engine::Session otherSession(QStringLiteral("LedgerOtherUser"));
        engine::Database otherDb(otherSession, QStringLiteral("LedgerDB"));
        otherDb.setDirectory(folder.path());
        engine::Table theirs(otherDb, ledgerCore + QStringLiteral("SF"));
        theirs.open();
        theirs.first();
        theirs.edit();   // holds the row's lock

        engine::Table sf(folder.db(), ledgerCore + QStringLiteral("SF"));
        try {
            Ledger::drawSalesNumber(sf);
            QFAIL("the draw went through a locked counter");
        } catch (const EDBISAMEngineError &e) {
            QCOMPARE(e.ErrorCode, int(engine::RecordLocked));
        }
        // Gives up the edit and its lock without writing, so the counter must still read 41.
        theirs.cancel();
        QCOMPARE(folder.counterValues(QStringLiteral("SF")), QList<double>{41});
        // Nothing of the refused draw stays behind: the next one goes through.
        QCOMPARE(Ledger::drawSalesNumber(sf), qint64(42));
    }

    // The two lookups differ on purpose: one says whether a rate was found, the other gives a rate
    // in every case and falls back to 1.
    void conversionRatesFromTheCurrencyTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("rate");
        QTest::newRow("reference") << "EUR" << true << 1.0;
        QTest::newRow("USD") << "USD" << true << 1.2;
        QTest::newRow("GBP") << "GBP" << true << 0.6;
        QTest::newRow("missing code") << "XYZ" << false << 1.0;
        QTest::newRow("empty code") << "" << false << 1.0;
        // A stored 0 counts as found, though the rate used is 1. A row whose rate was never set
        // counts as not found.
        QTest::newRow("row with rate 0") << "ZRO" << true << 1.0;
        QTest::newRow("row without rate") << "NUL" << false << 1.0;
    }
    void conversionRatesFromTheCurrencyTable()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        QFETCH(double, rate);
        LedgerFolder folder;
        engine::Table eu(folder.db(), ledgerCore + QStringLiteral("EU"));
        eu.open();
        eu.append();
        eu.fieldByName(QStringLiteral("Code")).setValue(QStringLiteral("ZRO"));
        eu.fieldByName(QStringLiteral("Conversion Rate")).setValue(0.0);
        eu.post();
        eu.append();
        // The rate field is left unset in this row, to tell a missing rate from the stored 0
        // above.
        eu.fieldByName(QStringLiteral("Code")).setValue(QStringLiteral("NUL"));
        eu.post();
        // Puts the cursor on a known row and notes its code, so that a lookup that moves the
        // cursor would show.
        eu.first();
        const QString before = eu.fieldByName(QStringLiteral("Code")).asString();

        QCOMPARE(Ledger::findConversionRate(eu, code).has_value(), found);
        QCOMPARE(Ledger::conversionRateOf(eu, code), rate);
        QCOMPARE(eu.fieldByName(QStringLiteral("Code")).asString(), before);   // the cursor stays
    }
};

VANTORELL_TEST(TestLedgerTables)
#include "tst_LedgerTables.moc"
