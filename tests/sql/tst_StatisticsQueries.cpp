/*
 * Builds three grouped statistics queries as lists of lines, translates them and runs them on each
 * back end of a shared fixture, comparing the rows as text. The builders hold only query text; run
 * joins the lines, translates them with the chosen database's own lookup and binds the parameter.
 * The fixture is opened once before the tests, which then only query it. Rows are joined by
 * semicolons and fields by bars, so one string states the values, the column order and the row
 * order.
 */
#include "engine/SqlTranslate.h"
#include "tests/sql/SqlFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

// The data module's three per-customer statistics queries, line by line as the
// data module holds them, on the fixture's small ledger and activity tables
// with hand-checked figures.
namespace {

// Upper makes a lower-case d count as a debit too. Callers choose the ELSE part because it decides
// the meaning: 0 shows an empty amount, NULL keeps the row out of an aggregate, and a negated
// amount turns the sum into a balance.
QString ifD(const QString &then, const QString &otherwise)
{
    return QStringLiteral("IF(Upper(\"Debit or Credit1\") = 'D' THEN %1 ELSE %2)").arg(then, otherwise);
}
QString ifC(const QString &then)
{
    return QStringLiteral("IF(Upper(\"Debit or Credit1\") = 'C' THEN %1 ELSE 0)").arg(then);
}

QStringList salesHistoryLines(const QString &core)
{
    QStringList l;
    l << QStringLiteral("Select") << QStringLiteral("History.\"Date\",") << QStringLiteral("History.\"Description1\",");
    // The same three columns are produced for each amount field; the prefix, empty, E or B, keeps
    // their labels apart.
    for (const char *amount : {"Amount1", "EurAmount1", "BaseAmount1"}) {
        const QString a = QLatin1String(amount);
        const QString prefix = a == QLatin1String("Amount1") ? QString() : a.left(1) == u'E' ? QStringLiteral("E") : QStringLiteral("B");
        l << ifC(a + QStringLiteral("/100")) + QStringLiteral(" as ") + prefix + QStringLiteral("Credit,");
        l << ifD(a + QStringLiteral("/100"), QStringLiteral("0")) + QStringLiteral(" as ") + prefix + QStringLiteral("Debit,");
        // Debits add and credits subtract, as dividing by -100 flips the sign while scaling.
        // ACME's balance of 125 followed by a payment of 30 gives 95.
        l << QStringLiteral("Runsum(") + ifD(a + QStringLiteral("/100"), a + QStringLiteral("/-100"))
                + QStringLiteral(") as ") + prefix + QStringLiteral("Balance,");
    }
    // Only transactions whose last two digits are 01 pass the mod test: 10101 leaves 1, while
    // 10102 leaves 2. Grouping by transaction gives one row for each, and the running sums follow
    // the ORDER BY.
    l << QStringLiteral("History.\"Customer\",") << QStringLiteral("History.\"Transaction\",")
      << QStringLiteral("History.\"Currency\"") << QStringLiteral("From ") + core + QStringLiteral("RT")
      << QStringLiteral("as History")
      << QStringLiteral("where (Cast(Transaction as Integer) mod 100 = 1)  and (Customer =:Customer)")
      << QStringLiteral("Group by Transaction") << QStringLiteral("Order by Date");
    return l;
}

// Unprefixed figures come from BaseAmount1 here, whereas in the history query they come from
// Amount1, so Balance matches the history's last BBalance: 270 for ACME.
QStringList salesStatsLines(const QString &core)
{
    // NULL for credits keeps them out of Count and Avg. With 0 instead, ACME's four entries would
    // give a count of 4 and an average of 330/4 = 82.5, not 3 and 110.
    return {QStringLiteral("Select"),
            QStringLiteral("Count(") + ifD(QStringLiteral("1"), QStringLiteral("NULL")) + QStringLiteral(") as SalesTrans,"),
            QStringLiteral("Sum(") + ifD(QStringLiteral("BaseAmount1/100"), QStringLiteral("NULL")) + QStringLiteral(") as SalesTotal,"),
            QStringLiteral("Avg(") + ifD(QStringLiteral("BaseAmount1/100"), QStringLiteral("NULL")) + QStringLiteral(") as AverageSale,"),
            QStringLiteral("Runsum(") + ifD(QStringLiteral("BaseAmount1/100"), QStringLiteral("BaseAmount1/-100")) + QStringLiteral(") as Balance,"),
            QStringLiteral("Sum(") + ifD(QStringLiteral("EurAmount1/100"), QStringLiteral("NULL")) + QStringLiteral(") as ESalesTotal,"),
            QStringLiteral("Avg(") + ifD(QStringLiteral("EurAmount1/100"), QStringLiteral("NULL")) + QStringLiteral(") as EAverageSale,"),
            QStringLiteral("Runsum(") + ifD(QStringLiteral("EurAmount1/100"), QStringLiteral("EurAmount1/-100")) + QStringLiteral(") as EBalance,"),
            QStringLiteral("MAX(\"Date\") as LastDay,"),
            QStringLiteral("MIN(\"Date\") as FirstDay,"),
            QStringLiteral("History.\"Customer\""),
            QStringLiteral("From ") + core + QStringLiteral("RT"),
            QStringLiteral("as History"),
            QStringLiteral("where (Cast(Transaction as Integer) mod 100 = 1) and (Customer =:Customer)"),
            QStringLiteral("Group by Customer")};
}

// The parameter is called Status but is compared with CustomerID; it has nothing to do with the
// Status column tested in the conditions.
QStringList contactStatsLines(const QString &stub)
{
    // A condition on a missing value is not true, so it falls to ELSE and adds 0. The text ends in
    // a comma, which is why the last column, Lost, is written out without this helper.
    auto count = [](const QString &cond, const QString &name) {
        return QStringLiteral("Sum(IF(%1 THEN 1 ELSE 0)) as %2,").arg(cond, name);
    };
    return {QStringLiteral("Select"),
            QStringLiteral("CustomerID,"),
            QStringLiteral("Min(\"Date\") as FirstDate,"),
            QStringLiteral("Max(\"Date\") as LastDate,"),
            count(QStringLiteral("\"EventType\" < 3"), QStringLiteral("AllContacts")),
            count(QStringLiteral("\"EventType\" = 0"), QStringLiteral("PhoneContacts")),
            count(QStringLiteral("\"EventType\" = 1"), QStringLiteral("MailContacts")),
            count(QStringLiteral("\"EventType\" = 2"), QStringLiteral("Meetings")),
            count(QStringLiteral("\"Status\" < 5"), QStringLiteral("Opportunities")),
            QStringLiteral("Sum(IF(\"Status\" < 5 THEN Value/100*Probability ELSE 0)) as Probable,"),
            QStringLiteral("Sum(IF(\"Status\" < 5 THEN EValue/100*Probability ELSE 0)) as EProbable,"),
            count(QStringLiteral("\"Status\" = 6"), QStringLiteral("Won")),
            QStringLiteral("Sum(IF(\"Status\" = 7 THEN 1 ELSE 0)) as Lost"),
            QStringLiteral("From ") + stub + QStringLiteral("EV"),
            QStringLiteral("where CustomerID =:Status"),
            QStringLiteral("Group by CustomerID")};
}

}

class TestStatisticsQueries : public QObject
{
    Q_OBJECT

    SqlFixture fixture;

    // Returns the result as text, or an error text holding the database message and the translated
    // SQL, so that a failed query shows up in the comparison itself.
    static QString run(SqlTestDb &db, const QStringList &lines, const QVariant &param, QStringList *labels = nullptr)
    {
        engine::TranslateOptions options;
        options.backend = db.kind();
        options.lookup = db.lookup();
        const engine::TranslatedSql t = engine::translateSql(lines.join(u'\n'), options);
        if (labels)
            *labels = t.columnLabels;
        QStringList rows;
        // The one value is bound to every parameter the translator reports. That suits these
        // queries, which have a single parameter, but not one that needs different values.
        if (!db.query(t.sql, QVariantList(t.paramNames.size(), param), &rows))
            return QStringLiteral("error: ") + db.lastError() + QStringLiteral("\n  in: ") + t.sql;
        // A query without rows gives an empty string, which compares equal to the QString() in the
        // "no such" rows.
        return rows.join(u';');
    }

private Q_SLOTS:
    void initTestCase() { fixture.open(); }

    void salesHistory_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("customer");
        // The rows below pass only customer and expected text; the backend column is filled by
        // BACKEND_ROWS.
        QTest::addColumn<QString>("expected");
        // ACME, in date order. The entry of day 150005 was posted last (transaction
        // 10301) but dated first: balances run in the order shown, so the first
        // row carries only its own 25.00 and the last row the account's total.
        // The continuation record 10102 is not a main record and stays out.
        BACKEND_ROWS("ACME", << QStringLiteral("ACME")
                             << QStringLiteral("150005|Invoice INV002|0|25|25|0|30|30|0|50|50|ACME|10301|GBP;"
                                               "150010|Invoice INV001|0|100|125|0|120|150|0|200|250|ACME|10101|GBP;"
                                               "150020|Payment|30|0|95|36|0|114|60|0|190|ACME|10201|GBP;"
                                               "150030|Invoice INV003|0|40|135|0|48|162|0|80|270|ACME|10401|GBP"));
        // Both entries are debits, so each balance just adds up: 70 + 10 = 80, and 140 + 20 = 160
        // in the base amounts. The void invoice is counted like the other.
        BACKEND_ROWS("BETA", << QStringLiteral("BETA")
                             << QStringLiteral("150015|Invoice INV004|0|70|70|0|70|70|0|140|140|BETA|10501|EUR;"
                                               "150025|Void invoice|0|10|80|0|10|80|0|20|160|BETA|10601|EUR"));
        BACKEND_ROWS("no such customer", << QStringLiteral("NONE") << QString());
    }
    void salesHistory()
    {
        QFETCH(int, backend);
        QFETCH(QString, customer);
        QFETCH(QString, expected);
        USE_BACKEND(db, fixture, backend);
        QStringList labels;
        QCOMPARE(run(*db, salesHistoryLines(QStringLiteral("CRMData3")), customer, &labels), expected);
        // Labels come from the translation and not from the rows, so they are checked even for the
        // customer without entries. Qualified columns such as History."Date" lose their qualifier.
        QCOMPARE(labels.join(u','), QStringLiteral("Date,Description1,Credit,Debit,Balance,ECredit,EDebit,EBalance,"
                                                   "BCredit,BDebit,BBalance,Customer,Transaction,Currency"));
    }

    void salesStats_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("expected");
        // ACME debits 50 + 200 + 80 (home) and 30 + 120 + 48 (reference), one credit of 60 / 36.
        BACKEND_ROWS("ACME", << QStringLiteral("ACME") << QStringLiteral("3|330|110|270|198|66|162|150030|150005|ACME"));
        // Two debits of 140 and 20 give a total of 160 and an average of 80; without credits the
        // balance equals the total. The last day stands before the first, as in the select list.
        BACKEND_ROWS("BETA", << QStringLiteral("BETA") << QStringLiteral("2|160|80|160|80|40|80|150025|150015|BETA"));
        // Grouping by Customer makes the result empty when nothing matches; an aggregate query
        // without grouping would return one row.
        BACKEND_ROWS("no ledger records", << QStringLiteral("NONE") << QString());
    }
    void salesStats()
    {
        QFETCH(int, backend);
        QFETCH(QString, customer);
        QFETCH(QString, expected);
        USE_BACKEND(db, fixture, backend);
        QCOMPARE(run(*db, salesStatsLines(QStringLiteral("CRMData3")), customer), expected);
    }

    void contactStats_data()
    {
        QTest::addColumn<int>("backend");
        // A QVariant column passes the customer number as a floating-point value, while the
        // expected text still shows it as 29.
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QString>("expected");
        // Customer 29: types 0, 1, 2, 3, 0 and one without type; stages 1, 6, 3, 9, 7
        // and one without stage. Probable: 1000/100*50 + 400/100*25 = 600,
        // reference 1200/100*50 + 480/100*25 = 720.
        BACKEND_ROWS("customer 29", << QVariant(29.0)
                                    << QStringLiteral("29|2024-02-15|2024-04-14|4|2|1|1|2|600|720|1|1"));
        // A single activity, so the first and last dates coincide. It counts as a phone contact
        // and an open opportunity, leaving the other counters at 0 and not blank.
        BACKEND_ROWS("customer 30", << QVariant(30.0) << QStringLiteral("30|2024-01-10|2024-01-10|1|1|0|0|1|720|800|0|0"));
        BACKEND_ROWS("no activities", << QVariant(31.0) << QString());
    }
    void contactStats()
    {
        QFETCH(int, backend);
        QFETCH(QVariant, status);
        QFETCH(QString, expected);
        USE_BACKEND(db, fixture, backend);
        QCOMPARE(run(*db, contactStatsLines(QStringLiteral("CRMData3")), status), expected);
    }
};

VANTORELL_TEST(TestStatisticsQueries)
#include "tst_StatisticsQueries.moc"
