/*
 * Sends values through a connection to the server and checks both the value and the QVariant type
 * that come back. The tests on stored values share one helper, which makes a one-column table,
 * binds the value as a parameter and reads it again; others select computed expressions or look at
 * prepared statements, row counts, generated ids and column types. The data functions hold the
 * cases and the test functions of the same name run once per row. Tables outlive the test that
 * made them, so a test drops its table before making it anew.
 */
#include "engine/Catalog.h"
#include "engine/postgres/PgConnection.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <cmath>
#include <limits>

using engine::Connection;
using engine::FieldType;

// Values through the server: parameters bound with their types, results
// converted to the types the engine's interface promises.
class TestPgValues : public QObject
{
    Q_OBJECT

    std::unique_ptr<testserver::ScratchDatabase> m_db;
    // One session serves all tests, so statements it has prepared can still be in place when a
    // later table of the same name has other columns.
    std::unique_ptr<Connection> m_conn;

    // Stores `value` in a fresh one-column table of `columnType` and reads it back.
    QVariant storeAndRead(const QString &columnType, const QVariant &value)
    {
        // The table is made anew for each call because the column type changes from one data row
        // to the next.
        m_conn->exec(QStringLiteral("DROP TABLE IF EXISTS rt"));
        m_conn->exec(QStringLiteral("CREATE TABLE rt (v %1)").arg(columnType));
        m_conn->exec(QStringLiteral("INSERT INTO rt (v) VALUES ($1)"), {value});
        auto rows = m_conn->select(QStringLiteral("SELECT v FROM rt"));
        // The marker is a valid string, so a missing row cannot pass for a NULL, which is read as
        // an invalid QVariant.
        if (!rows->next())
            return QStringLiteral("<no row>");
        return rows->value(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        SKIP_WITHOUT_SERVER();
        ENGINE_GUARD(m_db = std::make_unique<testserver::ScratchDatabase>(QStringLiteral("values"));
                     m_conn = m_db->open());
    }
    void cleanupTestCase()
    {
        m_conn.reset();
        m_db.reset();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("columnType");
        QTest::addColumn<QVariant>("value");
        // Holds the byte values 0 to 255 once each; the zero byte at the front would show up any
        // handling that stops at a terminator.
        QByteArray allBytes;
        for (int i = 0; i < 256; ++i)
            allBytes += char(i);
        const qint64 minInt64 = std::numeric_limits<qint64>::min();
        QTest::newRow("bigint min") << "bigint" << QVariant(minInt64);
        QTest::newRow("bigint max") << "bigint" << QVariant(std::numeric_limits<qint64>::max());
        // The expected value is a qint64 although the column has 32 bits: integer columns of every
        // width tested here come back as qint64. The minimum is written as a subtraction because
        // 2147483648 does not fit an int.
        QTest::newRow("integer") << "integer" << QVariant(qint64(-2147483647 - 1));
        QTest::newRow("smallint") << "smallint" << QVariant(qint64(32767));
        QTest::newRow("double fraction") << "double precision" << QVariant(0.1);
        // The smallest positive double and, in the next row, the largest finite one: a conversion
        // through text with too few digits or too narrow a range would lose them.
        QTest::newRow("double smallest") << "double precision" << QVariant(5e-324);
        QTest::newRow("double largest") << "double precision" << QVariant(1.7976931348623157e308);
        QTest::newRow("double infinity") << "double precision" << QVariant(-std::numeric_limits<double>::infinity());
        QTest::newRow("boolean true") << "boolean" << QVariant(true);
        QTest::newRow("boolean false") << "boolean" << QVariant(false);
        QTest::newRow("text empty is not null") << "text" << QVariant(QString(""));
        // The emoji lies outside the 16-bit range, so it is two units in a QString and four bytes
        // in UTF-8.
        QTest::newRow("text unicode") << "text" << QVariant(QStringLiteral("Ærøskøbing – 東京 😀 Ω"));
        // Quotes, a semicolon, a comment start and a placeholder would change the statement if the
        // text were pasted into it; as a bound value they are plain characters.
        QTest::newRow("text quotes and escapes") << "text" << QVariant(QStringLiteral("O'Brien \\ \"x\"; --$1"));
        // Three characters to the server, but four UTF-16 units in the QString and nine bytes in
        // UTF-8 (4 + 2 + 3), so only a limit counted in characters lets the text in.
        QTest::newRow("varchar counts characters") << "varchar(3)" << QVariant(QStringLiteral("😀é東"));
        QTest::newRow("bytea every byte") << "bytea" << QVariant(allBytes);
        QTest::newRow("bytea empty is not null") << "bytea" << QVariant(QByteArray(""));
        QTest::newRow("date leap day") << "date" << QVariant(QDate(2024, 2, 29));
        QTest::newRow("date first year") << "date" << QVariant(QDate(1, 1, 1));
        // QDate has no year 0 and counts -1 as 1 BC, so -44 is 44 BC; the server marks such years
        // with BC instead of a minus sign.
        QTest::newRow("date before Christ") << "date" << QVariant(QDate(-44, 3, 15));
        QTest::newRow("date last") << "date" << QVariant(QDate(9999, 12, 31));
        QTest::newRow("time last millisecond") << "time" << QVariant(QTime(23, 59, 59, 999));
        QTest::newRow("time midnight") << "time" << QVariant(QTime(0, 0));
        QTest::newRow("timestamp local") << "timestamp" << QVariant(QDateTime(QDate(2024, 3, 10), QTime(2, 30, 0, 123)));
        // QDateTime equality compares the moment, not the clock fields, so what is read back must
        // still mean 23:00 UTC although the column keeps no zone.
        QTest::newRow("timestamp given in UTC") << "timestamp"
                                                << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 0), Qt::UTC));
    }
    void roundTrip()
    {
        QFETCH(QString, columnType);
        QFETCH(QVariant, value);
        // The type is compared on its own because QVariant equality converts between number types:
        // an int 5 and a qint64 5 count as equal.
        ENGINE_GUARD(
            const QVariant got = storeAndRead(columnType, value);
            QCOMPARE(got.typeId(), value.typeId());
            QCOMPARE(got, value));
    }

    void nullBindsNull_data()
    {
        QTest::addColumn<QString>("columnType");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("invalid into integer") << "integer" << QVariant();
        QTest::newRow("invalid into text") << "text" << QVariant();
        QTest::newRow("invalid into bytea") << "bytea" << QVariant();
        QTest::newRow("invalid into boolean") << "boolean" << QVariant();
        QTest::newRow("invalid into timestamp") << "timestamp" << QVariant();
        QTest::newRow("nullptr") << "date" << QVariant::fromValue(nullptr);
        // Here the QVariant itself is valid and only the date inside it is not, so a check of the
        // QVariant alone would not find the null; the same goes for the next two rows.
        QTest::newRow("invalid date") << "date" << QVariant(QDate());
        QTest::newRow("invalid time") << "time" << QVariant(QTime());
        QTest::newRow("invalid date and time") << "timestamp" << QVariant(QDateTime());
    }
    void nullBindsNull()
    {
        QFETCH(QString, columnType);
        QFETCH(QVariant, value);
        // The invalid QVariant shows how NULL is read; counting on the server, in the table the
        // helper left behind, shows that NULL is what was stored.
        ENGINE_GUARD(
            QVERIFY(!storeAndRead(columnType, value).isValid());
            auto rows = m_conn->select(QStringLiteral("SELECT count(*) FROM rt WHERE v IS NULL"));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0), QVariant(qint64(1))));
    }

    // Texts are bound without a type: the server reads them as the column's type.
    void textMeetsOtherTypes_data()
    {
        QTest::addColumn<QString>("columnType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer") << "integer" << "42" << QVariant(qint64(42));
        QTest::newRow("date") << "date" << "2024-01-02" << QVariant(QDate(2024, 1, 2));
        QTest::newRow("boolean") << "boolean" << "true" << QVariant(true);
        QTest::newRow("double") << "double precision" << "2.5" << QVariant(2.5);
    }
    void textMeetsOtherTypes()
    {
        QFETCH(QString, columnType);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The text becomes a QVariant holding a string, goes into the typed column and must come
        // back as that column's type: "42" in an integer column is read as the number 42.
        ENGINE_GUARD(QCOMPARE(storeAndRead(columnType, text), expected));
    }

    void computedResultTypes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("count") << "SELECT count(*) FROM generate_series(1, 3)" << QVariant(qint64(3));
        // PostgreSQL sums bigints as numeric. A whole numeric that fits 64 bits is expected as
        // qint64: 1 + 2 + 3 + 4 gives 10, not 10.0.
        QTest::newRow("sum of bigints is numeric")
            << "SELECT sum(x::bigint) FROM generate_series(1, 4) x" << QVariant(qint64(10));
        QTest::newRow("average") << "SELECT avg(x) FROM generate_series(1, 2) x" << QVariant(1.5);
        // This is 2 to the power 64, one more than even an unsigned 64-bit integer holds, so a
        // double is expected; a power of two is exact in it.
        QTest::newRow("numeric beyond 64 bits") << "SELECT 18446744073709551616::numeric" << QVariant(18446744073709551616.0);
        QTest::newRow("real") << "SELECT 0.25::real" << QVariant(0.25);
        // Noon at two hours ahead of UTC is 10:00 UTC.
        QTest::newRow("timestamp with zone")
            << "SELECT '2024-06-01 12:00:00+02'::timestamptz"
            << QVariant(QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC));
        // An offset with seconds, as local mean times had: midnight at 5:17:32 behind UTC is
        // 05:17:32 UTC.
        QTest::newRow("timestamp with odd zone")
            << "SELECT '1900-01-01 00:00:00-05:17:32'::timestamptz"
            << QVariant(QDateTime(QDate(1900, 1, 1), QTime(5, 17, 32), Qt::UTC));
        // QTime holds milliseconds, and the rest is dropped, not rounded: .345678 gives 345, where
        // rounding would give 346.
        QTest::newRow("microseconds cut") << "SELECT '10:11:12.345678'::time" << QVariant(QTime(10, 11, 12, 345));
        // The server accepts 24:00:00 as a time, but QTime ends at 23:59:59.999, so the value is
        // held at that last millisecond instead of becoming an invalid time, which would look like
        // NULL.
        QTest::newRow("end of day") << "SELECT '24:00:00'::time" << QVariant(QTime(23, 59, 59, 999));
        QTest::newRow("name type") << "SELECT 'abc'::name" << QVariant(QStringLiteral("abc"));
    }
    void computedResultTypes()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        ENGINE_GUARD(
            auto rows = m_conn->select(sql);
            QVERIFY(rows->next());
            const QVariant got = rows->value(0);
            QCOMPARE(got.typeId(), expected.typeId());
            QCOMPARE(got, expected));
    }

    void notANumberRoundTrips()
    {
        // NaN is not equal to itself, so it cannot be a row of the round-trip test. A NULL or the
        // missing-row marker would turn into 0 here and fail the check.
        ENGINE_GUARD(QVERIFY(std::isnan(storeAndRead(QStringLiteral("double precision"),
                                                     std::numeric_limits<double>::quiet_NaN()).toDouble())));
    }

    void placeholderMayRepeat()
    {
        // One argument feeds both uses of its number: 21 + 21 gives 42 and "ab" appears on both
        // sides of the dash. The cast gives the null third argument a type, and it comes back as
        // an invalid QVariant.
        ENGINE_GUARD(
            auto rows = m_conn->select(QStringLiteral("SELECT $1 + $1, $2 || '-' || $2, $3::text"),
                                       {qint64(21), QStringLiteral("ab"), QVariant()});
            QVERIFY(rows->next());
            QCOMPARE(rows->columnCount(), 3);
            QCOMPARE(rows->value(0), QVariant(qint64(42)));
            QCOMPARE(rows->value(1), QVariant(QStringLiteral("ab-ab")));
            QVERIFY(!rows->value(2).isValid());
            QVERIFY(!rows->next()));
    }

    // Statements run often are prepared once; they must keep working when
    // their table is altered, dropped and made again, or given other types.
    void reusedStatementsSurviveTableChanges()
    {
        // The insert text stays the same throughout, so a statement kept from the first five runs
        // meets an added column, then a new table with the columns swapped and a wider type for a,
        // then a string where a number was bound. Dropping the table removes rows 0 to 5, so only
        // 6 and 7 are left to read.
        ENGINE_GUARD(
            m_conn->exec(QStringLiteral("DROP TABLE IF EXISTS reuse"));
            m_conn->exec(QStringLiteral("CREATE TABLE reuse (a integer, b text)"));
            const QString insert = QStringLiteral("INSERT INTO reuse (a, b) VALUES ($1, $2)");
            for (int i = 0; i < 5; ++i)
                QCOMPARE(m_conn->exec(insert, {qint64(i), QStringLiteral("x")}), qint64(1));
            m_conn->exec(QStringLiteral("ALTER TABLE reuse ADD COLUMN c integer DEFAULT 7"));
            m_conn->exec(insert, {qint64(5), QStringLiteral("y")});
            m_conn->exec(QStringLiteral("DROP TABLE reuse"));
            m_conn->exec(QStringLiteral("CREATE TABLE reuse (b text, a bigint)"));
            m_conn->exec(insert, {qint64(6), QStringLiteral("z")});
            m_conn->exec(insert, {QStringLiteral("7"), QStringLiteral("w")});   // other parameter types
            auto rows = m_conn->select(QStringLiteral("SELECT a, b FROM reuse ORDER BY a"));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0), QVariant(qint64(6)));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0), QVariant(qint64(7)));
            QCOMPARE(rows->value(1), QVariant(QStringLiteral("w")));
            QVERIFY(!rows->next()));
    }

    // Another session changes the column types under a prepared statement:
    // outside a transaction the statement still runs.
    void reusedStatementsFollowOtherSessionsChanges()
    {
        // The other session remakes the table, so this connection does not see the change among
        // its own statements. The first three rows go with the old table, and the texts "13" and
        // "14" are read as integers, which gives 27. In a transaction PostgreSQL rejects
        // everything after the first error, so the failed insert cannot simply be repeated there;
        // only row 7 is in the final table.
        ENGINE_GUARD(
            auto other = m_db->open();
            m_conn->exec(QStringLiteral("DROP TABLE IF EXISTS moved"));
            m_conn->exec(QStringLiteral("CREATE TABLE moved (a integer, b text)"));
            const QString insert = QStringLiteral("INSERT INTO moved (a, b) VALUES ($1, $2)");
            for (int i = 0; i < 3; ++i)
                m_conn->exec(insert, {qint64(i), QStringLiteral("1%1").arg(i)});
            other->exec(QStringLiteral("DROP TABLE moved"));
            other->exec(QStringLiteral("CREATE TABLE moved (a integer, b integer)"));
            m_conn->exec(insert, {qint64(3), QStringLiteral("13")});
            m_conn->exec(insert, {qint64(4), QStringLiteral("14")});
            auto rows = other->select(QStringLiteral("SELECT sum(b) FROM moved"));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0), QVariant(qint64(27)));
            // Inside a transaction the stale statement fails once; the next
            // transaction prepares it afresh.
            m_conn->exec(insert, {qint64(5), QStringLiteral("15")});
            other->exec(QStringLiteral("DROP TABLE moved"));
            other->exec(QStringLiteral("CREATE TABLE moved (a integer, b date)"));
            m_conn->begin();
            VERIFY_ENGINE_ERROR(engine::InvalidSql, m_conn->exec(insert, {qint64(6), QStringLiteral("2024-05-06")}));
            m_conn->rollback();
            m_conn->begin();
            m_conn->exec(insert, {qint64(7), QStringLiteral("2024-05-07")});
            m_conn->commit();
            rows = other->select(QStringLiteral("SELECT b FROM moved"));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0), QVariant(QDate(2024, 5, 7))));
    }

    void changedRowCounts()
    {
        // Of the values 1 to 10, four are above 6 (7, 8, 9, 10) and become 8 to 11; then 1 and 2
        // are the two below 3. A statement that matches nothing reports 0 and is not an error.
        ENGINE_GUARD(
            m_conn->exec(QStringLiteral("DROP TABLE IF EXISTS counted"));
            m_conn->exec(QStringLiteral("CREATE TABLE counted AS SELECT x FROM generate_series(1, 10) x"));
            QCOMPARE(m_conn->exec(QStringLiteral("UPDATE counted SET x = x + 1 WHERE x > $1"), {qint64(6)}), qint64(4));
            QCOMPARE(m_conn->exec(QStringLiteral("DELETE FROM counted WHERE x < $1"), {qint64(3)}), qint64(2));
            QCOMPARE(m_conn->exec(QStringLiteral("DELETE FROM counted WHERE false")), qint64(0)));
    }

    // The id comes from this session's own inserts, whatever another session adds.
    void lastInsertIdIsThisSessions()
    {
        // The space and quotes in the name test the quoting: the SQL gets the quoted form,
        // lastInsertId the bare name. All sessions draw from one sequence, so a takes 1, b and c
        // take 2 and 3 in the other session, and d takes 4, yet each session is told only its own
        // latest number.
        ENGINE_GUARD(
            const QString table = QStringLiteral("order \"lines\" 2024");
            const QString q = engine::quoteIdentifier(table);
            m_conn->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(q));
            m_conn->exec(QStringLiteral("CREATE TABLE %1 (recordid bigint GENERATED BY DEFAULT AS IDENTITY "
                                        "PRIMARY KEY, v text)").arg(q));
            auto other = m_db->open();
            const QString insert = QStringLiteral("INSERT INTO %1 (v) VALUES ($1)").arg(q);
            m_conn->exec(insert, {QStringLiteral("a")});
            QCOMPARE(m_conn->lastInsertId(table, QStringLiteral("recordid")), qint64(1));
            other->exec(insert, {QStringLiteral("b")});
            other->exec(insert, {QStringLiteral("c")});
            QCOMPARE(m_conn->lastInsertId(table, QStringLiteral("recordid")), qint64(1));
            QCOMPARE(other->lastInsertId(table, QStringLiteral("recordid")), qint64(3));
            m_conn->exec(insert, {QStringLiteral("d")});
            QCOMPARE(m_conn->lastInsertId(table, QStringLiteral("recordid")), qint64(4)));
        // A plain column has no sequence behind it, so there is no id to report and the call must
        // raise an error instead of returning a number.
        VERIFY_ENGINE_ERROR(engine::InvalidOperation, m_conn->lastInsertId(QStringLiteral("rt"), QStringLiteral("v")));
    }

    void columnTypes_data()
    {
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("stored");
        QTest::newRow("String") << FieldType::String << 20 << "character varying(20)";
        // Size 0 means no limit for a String, which makes it text; the other types are tried with
        // size 0 only.
        QTest::newRow("String without size") << FieldType::String << 0 << "text";
        QTest::newRow("Smallint") << FieldType::Smallint << 0 << "smallint";
        QTest::newRow("Integer") << FieldType::Integer << 0 << "integer";
        QTest::newRow("AutoInc") << FieldType::AutoInc << 0 << "integer";
        QTest::newRow("Boolean") << FieldType::Boolean << 0 << "boolean";
        QTest::newRow("Float") << FieldType::Float << 0 << "double precision";
        QTest::newRow("Currency") << FieldType::Currency << 0 << "bigint";
        QTest::newRow("Date") << FieldType::Date << 0 << "date";
        QTest::newRow("Time") << FieldType::Time << 0 << "time without time zone";
        QTest::newRow("DateTime") << FieldType::DateTime << 0 << "timestamp without time zone";
        QTest::newRow("Memo") << FieldType::Memo << 0 << "text";
        QTest::newRow("Blob") << FieldType::Blob << 0 << "bytea";
    }
    void columnTypes()
    {
        QFETCH(FieldType, type);
        QFETCH(int, size);
        QFETCH(QString, stored);
        // The server is asked how it stored the column, instead of comparing the text that
        // columnType returns. format_type writes the full type name and takes the length from
        // atttypmod, so a short spelling such as varchar(20) would still be reported as character
        // varying(20).
        ENGINE_GUARD(
            m_conn->exec(QStringLiteral("DROP TABLE IF EXISTS typed"));
            m_conn->exec(QStringLiteral("CREATE TABLE typed (v %1)").arg(m_conn->columnType(type, size)));
            auto rows = m_conn->select(QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                                      "WHERE attrelid = 'typed'::regclass AND attname = 'v'"));
            QVERIFY(rows->next());
            QCOMPARE(rows->value(0).toString(), stored));
    }
};

VANTORELL_TEST(TestPgValues)
#include "tst_PgValues.moc"
