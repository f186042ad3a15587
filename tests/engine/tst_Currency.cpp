// Currency values: exact parsing and text, and Currency fields held and stored
// as counts of ten-thousandths on both back ends, in tables and in SQL.
#include "engine/Connection.h"
#include "engine/Currency.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace engine;
using namespace testtables;

namespace {

// For literals the tests themselves write. qFatal ends the program, so a mistyped amount stops the
// run with its text and the empty optional is not dereferenced.
Currency money(const char *text)
{
    const auto c = Currency::parse(QString::fromLatin1(text));
    if (!c)
        qFatal("not an amount: %s", text);
    return *c;
}

// "Amounts": Name String 10 (primary), Amount Currency, Rate Float.
void addAmounts(Database &db, const std::vector<std::pair<QString, QString>> &rows)
{
    TableDef d;
    d.name = QStringLiteral("Amounts");
    d.fields = {fixture::field(QStringLiteral("Name"), FieldType::String, 10),
                fixture::field(QStringLiteral("Amount"), FieldType::Currency),
                fixture::field(QStringLiteral("Rate"), FieldType::Float)};
    d.indexes = {fixture::primary(QStringLiteral("Name"))};
    create(db, d);
    Table t(db, d.name);
    t.open();
    // The rows go in one at a time through the field layer. The callers pass them in name order,
    // so the primary index on Name gives them back in the order listed.
    for (const auto &[name, amount] : rows) {
        t.append();
        t.fieldByName(QStringLiteral("Name")).setAsString(name);
        t.fieldByName(QStringLiteral("Amount")).setAsString(amount);   // as typed
        // Every row has the same Rate, so Sum(Amount * Rate) must be exactly half of Sum(Amount).
        // sqlReadsMoney relies on this.
        t.fieldByName(QStringLiteral("Rate")).setAsFloat(0.5);
        t.post();
    }
}

// Runs one SELECT and returns a single column as text, the first unless told otherwise. Counts
// come back as text too, such as "10".
QStringList queryColumn(Database &db, const QString &sql, int column = 0)
{
    Query q(db);
    q.setSql({sql});
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(column).asString();
    return out;
}

}

// Qt Test calls a slot once for each row its _data partner adds, so the tests that use
// addBackendRows repeat their whole body for each back end row.
class TestCurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Text is read exactly; past four decimals it rounds half to even.
    void parse_data()
    {
        // The count is the amount times 10000: 12 gives 120000 and -0.5 gives -5000.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("count");
        QTest::newRow("whole") << "12" << qint64(120000);
        QTest::newRow("three decimals") << "12.345" << qint64(123450);
        QTest::newRow("blanks and sign") << "  -0.5 " << qint64(-5000);
        QTest::newRow("leading point") << ".25" << qint64(2500);
        QTest::newRow("trailing point") << "7." << qint64(70000);
        QTest::newRow("plus") << "+1.0001" << qint64(10001);
        // 0.00005 is half a count, a tie between 0 and 1, and the even one is 0. The next row is
        // 1.5 counts, a tie between 1 and 2, and goes up to 2.
        QTest::newRow("half to even, down") << "0.00005" << qint64(0);
        QTest::newRow("half to even, up") << "0.00015" << qint64(2);
        // This is 0.50001 counts, just over the tie, so digits after the fifth decimal must still
        // affect the rounding.
        QTest::newRow("above half") << "0.000050001" << qint64(1);
        QTest::newRow("below half") << "2.00004999" << qint64(20000);
        // -2.5 counts is a tie between -3 and -2. The even one is -2, so the rule is the same
        // below zero.
        QTest::newRow("negative half") << "-0.00025" << qint64(-2);
        QTest::newRow("exponent") << "1.5e3" << qint64(15000000);
        // The exponent moves the point before rounding: 12345e-4 is 1.2345, which is 12345 counts.
        QTest::newRow("negative exponent") << "12345e-4" << qint64(12345);
        QTest::newRow("zero") << "-0" << qint64(0);
        // The count here is the largest qint64. A double has 53 bits of precision and could not
        // hold it exactly.
        QTest::newRow("largest") << "922337203685477.5807" << qint64(9223372036854775807LL);
        // Written as a subtraction because 9223372036854775808 without its sign does not fit in a
        // long long literal.
        QTest::newRow("smallest") << "-922337203685477.5808" << qint64(-9223372036854775807LL - 1);
        // 1234.56789 counts and more digits round to 1235. A fraction longer than the count can
        // hold is rounded and not refused.
        QTest::newRow("long fraction") << "0.1234567890123456789012345" << qint64(1235);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(qint64, count);
        const auto c = Currency::parse(text);
        // QVERIFY leaves the function on failure, so the optional is known to hold a value when
        // the next line reads it.
        QVERIFY(c.has_value());
        QCOMPARE(c->count(), count);
    }

    void parseRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "12abc";
        QTest::newRow("two points") << "1.2.3";
        // A comma is refused outright, not skipped as a thousands separator, so 1,000 can't be
        // read as either 1 or 1000.
        QTest::newRow("separator") << "1,000";
        QTest::newRow("symbol") << "$5";
        QTest::newRow("sign only") << "-";
        QTest::newRow("bare exponent") << "1e";
        // One count above the largest amount. Its negative is still valid, as the "smallest" row
        // of parse_data shows.
        QTest::newRow("too large") << "922337203685477.5808";
        QTest::newRow("far too large") << "1e300";
    }
    void parseRefuses()
    {
        QFETCH(QString, text);
        QVERIFY(!Currency::parse(text).has_value());
    }

    void text_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(30000) << "3";
        QTest::newRow("trailing zeros dropped") << qint64(123450) << "12.345";
        // The whole part is zero, so the minus sign can't come from it and must be kept
        // separately.
        QTest::newRow("small negative") << qint64(-1) << "-0.0001";
        QTest::newRow("zero") << qint64(0) << "0";
        // The count has no positive counterpart in qint64, so the text can't be made by negating
        // the count first.
        QTest::newRow("smallest") << qint64(-9223372036854775807LL - 1) << "-922337203685477.5808";
    }
    void text()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(Currency::fromCount(count).toString(), text);
        // The printed text must also parse back to the same count, so nothing is lost in a round
        // trip.
        QCOMPARE(Currency::parse(text)->count(), count);
    }

    // Binary values become the nearest ten-thousandth; the ledger's 80-bit
    // loads keep halves of a hundredth exact.
    void arithmetic()
    {
        QCOMPARE(Currency::fromDouble(3 * 1.245)->count(), qint64(37350));   // 3.7349999... in double
        // The double sum is slightly above 0.3, and rounding to the nearest count brings it back
        // to 3000.
        QCOMPARE(Currency::fromDouble(0.1 + 0.2)->count(), qint64(3000));
        // A double too large for the count gives an empty optional, as parse does for text that is
        // too large.
        QVERIFY(!Currency::fromDouble(1e300).has_value());
        // Multiplied as counts, 12450 * 3 is 37350, so no binary fraction comes into it.
        QCOMPARE(money("1.245").times(3), money("3.735"));
        QCOMPARE(money("0.1") + money("0.2"), money("0.3"));
        // scaled(n) gives the amount times ten to the power n as a long double. 12.345 becomes
        // 1234.5, whose half is exact in binary, so a caller that rounds afterwards sees a true
        // tie.
        QCOMPARE(money("12.345").scaled(2), 1234.5L);
        QCOMPARE(money("3.735").scaled(2), 373.5L);
        QCOMPARE(money("0.005").scaled(2), 0.5L);
        QCOMPARE(money("1.2345").scaled(3), 1234.5L);
        // A sum one count past the largest must throw and not wrap round to a negative amount.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Currency::fromCount(std::numeric_limits<qint64>::max()) + money("0.0001"));
        QVERIFY(money("-1") < money("0.0001"));
        // In a QVariant an amount reads as a number and as its text.
        const QVariant v = QVariant::fromValue(money("12.345"));
        QCOMPARE(v.toDouble(), 12.345);
        QCOMPARE(v.toString(), QStringLiteral("12.345"));
        // Equality goes by the amount and not by the text typed: 12.345 and 12.3450 are both
        // 123450 counts.
        QCOMPARE(v, QVariant::fromValue(money("12.3450")));
    }

    // A Currency field holds the exact amount typed, keeps it through a post
    // and a read on another session, and stores the count of ten-thousandths.
    void fieldStoresCount_data() { EngineFixture::addBackendRows(); }
    void fieldStoresCount()
    {
        ENGINE_FIXTURE(fx);
        // The rows cover an ordinary amount, the smallest step below zero and the largest count.
        addAmounts(fx->db(), {{QStringLiteral("a"), QStringLiteral("12.345")},
                              {QStringLiteral("b"), QStringLiteral("-0.0001")},
                              {QStringLiteral("c"), QStringLiteral("922337203685477.5807")}});
        Table t(fx->otherUser(), QStringLiteral("Amounts"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("Amount")),
                 (QStringList{QStringLiteral("12.345"), QStringLiteral("-0.0001"), QStringLiteral("922337203685477.5807")}));
        t.first();
        QCOMPARE(t.fieldByName(QStringLiteral("Amount")).asCurrency().count(), qint64(123450));
        // The variant carries a Currency and not a double, so code that passes value() along keeps
        // the exact amount.
        QVERIFY(t.fieldByName(QStringLiteral("Amount")).value().metaType() == QMetaType::fromType<Currency>());
        QCOMPARE(t.fieldByName(QStringLiteral("Amount")).asFloat(), 12.345);
        // Set as a double, as a whole number, as text that is no amount.
        t.edit();
        // A double is rounded to the nearest count on the way in, so 3.7349999... is held as
        // 3.735.
        t.fieldByName(QStringLiteral("Amount")).setAsFloat(3 * 1.245);
        QCOMPARE(t.fieldByName(QStringLiteral("Amount")).asString(), QStringLiteral("3.735"));
        t.fieldByName(QStringLiteral("Amount")).setAsInteger(7);
        QCOMPARE(t.fieldByName(QStringLiteral("Amount")).asCurrency(), money("7"));
        // The refusal comes from setting the field, before any post. A decimal comma is not
        // accepted as a point.
        QCOMPARE(errorCode([&] { t.fieldByName(QStringLiteral("Amount")).setAsString(QStringLiteral("7,5")); }),
                 int(InvalidOperation));
        // Drops the edits made above. The stored row "a" must still be 12.345 for the raw read and
        // the searches below.
        t.cancel();
        // On disk: the count, as an integer.
        {
            // Reads past the field layer. The names are quoted in lower case because Postgres
            // matches quoted names with case. The block releases the result before the connection,
            // since locals are destroyed in reverse order.
            const auto raw = fx->rawConnection();
            auto r = raw->select(QStringLiteral("SELECT \"amount\" FROM \"amounts\" WHERE \"name\" = 'a'"));
            QVERIFY(r->next());
            QCOMPARE(r->value(0).typeId(), int(QMetaType::LongLong));
            QCOMPARE(r->value(0).toLongLong(), qint64(123450));
        }
        // Keys, ranges and searches compare exact amounts.
        t.setIndexFieldNames(QStringLiteral("Amount"));
        // The order follows the counts: -1 for b, 123450 for a, then the largest for c.
        QCOMPARE(column(t, QStringLiteral("Name")), (QStringList{"b", "a", "c"}));
        // The search text is compared as an amount, so the extra zero in 12.3450 does not prevent
        // the match.
        QVERIFY(t.locate(QStringLiteral("Amount"), QStringLiteral("12.3450")));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("a"));
        // findKey searches the active order, so it depends on the index fields having been set to
        // Amount above.
        QVERIFY(t.findKey({QVariant::fromValue(money("-0.0001"))}));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("b"));
    }

    // SQL sees amounts in units; sums, extremes and differences of Currency
    // columns come back as exact Currency values; filters compare exactly.
    void sqlReadsMoney_data() { EngineFixture::addBackendRows(); }
    void sqlReadsMoney()
    {
        ENGINE_FIXTURE(fx);
        std::vector<std::pair<QString, QString>> rows;
        // Ten rows of 0.1 add up to exactly 1. With q the total is 100000000001.0001, which shows
        // both a lost tenth and a lost last digit.
        for (int i = 0; i < 10; ++i)
            rows.push_back({QStringLiteral("p%1").arg(i), QStringLiteral("0.1")});
        rows.push_back({QStringLiteral("q"), QStringLiteral("100000000000.0001")});
        addAmounts(fx->db(), rows);
        Query q(fx->db());
        q.setSql({QStringLiteral("Select Sum(Amount), Max(Amount) - Min(Amount), Avg(Amount), Sum(Amount * Rate),"
                                 " Sum(Amount) / 2, Count(Amount) from Amounts")});
        q.open();
        QCOMPARE(int(q.field(0).dataType()), int(FieldType::Currency));
        QCOMPARE(q.field(0).asCurrency(), money("100000000001.0001"));   // to the last digit
        QCOMPARE(int(q.field(1).dataType()), int(FieldType::Currency));
        // The largest less the smallest: 100000000000.0001 - 0.1 = 99999999999.9001.
        QCOMPARE(q.field(1).asCurrency(), money("99999999999.9001"));
        // An average and a product with a Float column come back as Float, so these are compared
        // within a thousandth and not to the last digit.
        auto near = [](double a, double b) { return std::fabs(a - b) < 1e-3; };
        QCOMPARE(int(q.field(2).dataType()), int(FieldType::Float));
        QVERIFY(near(q.field(2).asFloat(), 100000000001.0001 / 11));
        QCOMPARE(int(q.field(3).dataType()), int(FieldType::Float));
        QVERIFY(near(q.field(3).asFloat(), 50000000000.50005));
        QVERIFY(near(q.field(4).asFloat(), 50000000000.50005));
        QCOMPARE(q.field(5).asInteger(), 11);
        // Comparisons with numbers and parameters are in units.
        QCOMPARE(queryColumn(fx->db(), QStringLiteral("Select Name from Amounts where Amount > 1 order by Name")),
                 QStringList{QStringLiteral("q")});
        // Equality with a plain number must match all ten rows, so 0.1 in the SQL has to meet the
        // stored count of 1000 exactly.
        QCOMPARE(queryColumn(fx->db(), QStringLiteral("Select Count(*) from Amounts where Amount = 0.1")),
                 QStringList{QStringLiteral("10")});
        Query p(fx->db());
        p.setSql({QStringLiteral("Select Count(*) from Amounts where Amount between :Low and :High")});
        // One bound is a Currency and the other a double. BETWEEN includes its bounds, so the rows
        // of 0.1 count only if the double 0.1 compares equal to them.
        p.params().setValue(QStringLiteral("Low"), QVariant::fromValue(money("0.05")));
        p.params().setValue(QStringLiteral("High"), 0.1);
        p.open();
        QCOMPARE(p.field(0).asInteger(), 10);
        // A filter's literal is an exact amount.
        Table t(fx->db(), QStringLiteral("Amounts"));
        // The literal equals the amount in q. With >= only q passes, and with < below only the
        // other ten do, so an error of one count would move q to the wrong side.
        t.setFilter(QStringLiteral("Amount >= 100000000000.0001"));
        t.setFiltered(true);
        t.open();
        QCOMPARE(column(t, QStringLiteral("Name")), QStringList{QStringLiteral("q")});
        // Only the filter text changes while the table is closed. The switch stays on, so the
        // reopened table shows ten rows without another setFiltered.
        t.close();
        t.setFilter(QStringLiteral("Amount < 100000000000.0001"));
        t.open();
        QCOMPARE(t.recordCount(), 10);
    }

    // Statements store amounts exactly: numbers written in the SQL, values in
    // units, copies between Currency columns, and Currency into Float.
    void sqlWritesMoney_data() { EngineFixture::addBackendRows(); }
    void sqlWritesMoney()
    {
        ENGINE_FIXTURE(fx);
        addAmounts(fx->db(), {{QStringLiteral("a"), QStringLiteral("1.245")}});
        auto run = [&](const QString &sql) {
            Query q(fx->db());
            q.setSql({sql});
            q.execSQL();
        };
        run(QStringLiteral("Insert into Amounts (Name, Amount, Rate) values ('b', 12.345, 2)"));
        // 1.245 * 3 is 12450 * 3 = 37350 counts, stored as 3.735 with no rounding.
        run(QStringLiteral("Update Amounts set Amount = Amount * 3 where Name = 'a'"));
        // Swaps the two columns: b has Amount 12.345 and Rate 2, so c gets Amount 2 and Rate
        // 12.345. Both directions convert in units, otherwise Rate would show 123450.
        run(QStringLiteral("Insert into Amounts (Name, Amount, Rate) Select 'c', Rate, Amount from Amounts where Name = 'b'"));
        Query v(fx->db());
        v.setSql({QStringLiteral("Insert into Amounts (Name, Amount) values ('d', :V)")});
        v.params().setValue(QStringLiteral("V"), QVariant::fromValue(money("0.0003")));
        v.execSQL();
        Table t(fx->db(), QStringLiteral("Amounts"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("Amount")),
                 (QStringList{QStringLiteral("3.735"), QStringLiteral("12.345"), QStringLiteral("2"), QStringLiteral("0.0003")}));
        // Position 2 is row c in name order, the one whose Rate was copied from a Currency column.
        QCOMPARE(column(t, QStringLiteral("Rate")).at(2), QStringLiteral("12.345"));
    }

    // Amounts keep every digit when copied into the memory database, by a
    // query's INTO and by copying the table.
    void copiesKeepAmounts_data() { EngineFixture::addBackendRows(); }
    void copiesKeepAmounts()
    {
        ENGINE_FIXTURE(fx);
        // Near this size neighbouring doubles are 1/64 apart, so an amount that passed through a
        // double on the way would come back with other decimals.
        addAmounts(fx->db(), {{QStringLiteral("a"), QStringLiteral("92233720368547.7581")},
                              {QStringLiteral("b"), QStringLiteral("-0.0001")}});
        Query q(fx->db());
        // Name is the primary key, so each group holds one row and Total must equal Amount. The
        // "memory\" prefix sends the result to the session's memory database, where the table m
        // finds it.
        q.setSql({QStringLiteral("Select Name, Amount, Sum(Amount) as Total into \"memory\\MoneyCopy\" from Amounts"
                                 " group by Name, Amount")});
        q.execSQL();
        Database &memory = fx->session().memoryDatabase();
        Table m(memory, QStringLiteral("MoneyCopy"));
        m.open();
        QCOMPARE(column(m, QStringLiteral("Amount")), (QStringList{"92233720368547.7581", "-0.0001"}));
        QCOMPARE(column(m, QStringLiteral("Total")), (QStringList{"92233720368547.7581", "-0.0001"}));
        // The column made by INTO takes the type of the sum, so the copy stays a Currency and does
        // not turn into a Float.
        QCOMPARE(int(m.fieldByName(QStringLiteral("Total")).dataType()), int(FieldType::Currency));
        m.close();
        Table src(fx->db(), QStringLiteral("Amounts"));
        // The second way of copying works from the table itself, and src does not have to be
        // opened first.
        src.copyTable(memory, QStringLiteral("MoneyTable"));
        Table c(memory, QStringLiteral("MoneyTable"));
        c.open();
        QCOMPARE(column(c, QStringLiteral("Amount")), (QStringList{"92233720368547.7581", "-0.0001"}));
    }
};

VANTORELL_TEST(TestCurrency)
#include "tst_Currency.moc"
