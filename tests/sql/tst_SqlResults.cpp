/*
 * Translates portable SQL for one back end, runs the result on the fixture's tables and compares
 * the rows as a single text, with '|' between values and ';' between rows. Most tests are tables
 * of cases: a _data function calls columns() and adds rows, and its partner hands each row to
 * check(), which goes through run(). The fixture is shared by all tests and opened once, so the
 * cases that change rows work inside a transaction that is rolled back. The forecast test stands
 * apart: it carries the rows of one translated query into a second database and queries them
 * there.
 */
#include "engine/EngineError.h"
#include "engine/SqlTranslate.h"
#include "tests/sql/SqlFixture.h"
#include "tests/support/TestMain.h"

#include <QDate>
#include <QTest>

// Portable SQL run for real on both back ends: each row gives the program's
// SQL, its parameters and the rows it must return.
class TestSqlResults : public QObject
{
    Q_OBJECT

    SqlFixture fixture;

    // Call this first in a _data function, since values are streamed into a row in the order of
    // these columns. The cases below write only sql, params and expected; the backend value in
    // front of them comes from BACKEND_ROWS.
    static void columns()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("expected");
    }

    // Returns the joined rows when *ok is true. When it is false, the same string holds the
    // database's error and the translated SQL, so a caller must look at *ok before comparing.
    static QString run(SqlTestDb &db, const QString &portable, const QVariantList &params, bool *ok)
    {
        engine::TranslateOptions options;
        options.backend = db.kind();
        options.lookup = db.lookup();
        const engine::TranslatedSql t = engine::translateSql(portable, options);
        QVariantList bound;
        // Values are bound in the order of paramNames, not in the order the case lists them. With
        // params {"C", "BETA"} the name C is found at 0 and the value taken from 1; a name listed
        // twice gets the same value twice. A name that isn't found binds an empty QVariant. The
        // search looks at values as well as names, so no value may equal the name of a parameter
        // that comes after it.
        for (const QString &name : t.paramNames) {
            const qsizetype i = params.indexOf(QVariant(name));
            bound << (i >= 0 && i + 1 < params.size() ? params[i + 1] : QVariant());
        }
        QStringList rows;
        *ok = db.query(t.sql, bound, &rows);
        // The translated text goes into the message because the case itself shows only the
        // portable SQL, which is not what the database was given.
        if (!*ok)
            return db.lastError() + QStringLiteral("\n  in: ") + t.sql;
        return rows.join(u';');
    }

    void check()
    {
        QFETCH(int, backend);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        USE_BACKEND(db, fixture, backend);
        bool ok = false;
        const QString got = run(*db, sql, params, &ok);
        // Tested before the comparison so that a failed query reports its error text rather than a
        // mismatch of rows.
        QVERIFY2(ok, qPrintable(got));
        QCOMPARE(got, expected);
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test function, so every case finds the tables open.
    void initTestCase() { fixture.open(); }

    // Parameters are given as name, value, name, value ...
    void selectsRows_data()
    {
        columns();
        const QVariantList none;
        // Without ORDER BY the rows still have a fixed order: by Date, then Transaction. So 10501
        // (150015) comes before 10201 (150020), and the two rows of 150010 come as 10101, 10102.
        // Many expected texts below rely on this order.
        BACKEND_ROWS("natural order is the primary index's",
                     << QStringLiteral("Select Transaction, Date from CRMData3RT")
                     << none << QStringLiteral("10301|150005;10101|150010;10102|150010;10501|150015;10201|150020;"
                                               "10601|150025;10401|150030"));
        // Rows with the same Customer fall back to the natural order, which stays ascending
        // although the sort key goes down: ACME begins with 10301, the row with the earliest date.
        BACKEND_ROWS("order by descending then the primary index",
                     << QStringLiteral("Select Customer, Transaction from CRMData3RT Order by Customer Descending")
                     << none << QStringLiteral("BETA|10501;BETA|10601;ACME|10301;ACME|10101;ACME|10102;ACME|10201;ACME|10401"));
        BACKEND_ROWS("parameter repeated",
                     << QStringLiteral("Select Transaction from CRMData3RT where (Customer = :C) or (Invoice = :C)")
                     << QVariantList{"C", "BETA"} << QStringLiteral("10501;10601"));
        BACKEND_ROWS("parameter written =:Name",
                     << QStringLiteral("Select Transaction from CRMData3RT where Customer =:Customer and Status = 1")
                     << QVariantList{"Customer", "BETA"} << QStringLiteral("10601"));
        BACKEND_ROWS("colon inside a string is no parameter",
                     << QStringLiteral("Select Count(*) from CRMData3RT where Description1 = ':C'")
                     << none << QStringLiteral("0"));
        // No row matches, and joining no rows gives an empty string, which QString() equals.
        BACKEND_ROWS("text compares with letter case",
                     << QStringLiteral("Select Transaction from CRMData3RT where Description1 = 'payment'")
                     << none << QString());
        BACKEND_ROWS("Upper compares without letter case",
                     << QStringLiteral("Select Transaction from CRMData3RT where Upper(Description1) = 'PAYMENT'")
                     << none << QStringLiteral("10201"));
        BACKEND_ROWS("Upper of a non-ASCII letter",
                     << QStringLiteral("Select Upper(Folder) from MailBox where SUI = 'Umlaut'")
                     << none << QStringLiteral("MÜLLER"));
        // Capitals have lower codes than small letters, so "inbox" comes after "Sent Items"
        // instead of beside "Inbox". The next case rests on the same rule: Müller, Sent Items and
        // inbox lie above 'M', which gives 3.
        BACKEND_ROWS("texts order by character codes",
                     << QStringLiteral("Select Distinct Folder from MailBox Order by Folder")
                     << none << QStringLiteral("A's folder;Inbox;Inbox*;Müller;Sent Items;inbox"));
        BACKEND_ROWS("text range by character codes",
                     << QStringLiteral("Select Count(*) from MailBox where Folder > 'M'")
                     << none << QStringLiteral("3"));
        BACKEND_ROWS("like with letter case",
                     << QStringLiteral("Select SUI from MailBox where (SUI like 'H%') or (SUI like '_ob%') "
                                       "or (SUI like 'h%')")
                     << none << QStringLiteral("Hello;Header only;Bob's"));
        // The pattern keeps letter case, so "inbox" does not match 'Inbox%' and is counted with
        // A's folder, Müller and Sent Items. Ignoring case would give 3.
        BACKEND_ROWS("not like",
                     << QStringLiteral("Select Count(*) from MailBox where Folder not like 'Inbox%'")
                     << none << QStringLiteral("4"));
        // Only 10201 holds a stored false; the other four rows have no value. Plain SQL makes NULL
        // <> True neither true nor false and would return 10201 alone, so the translation has to
        // count a missing Boolean as false here.
        BACKEND_ROWS("Boolean never set is not true",
                     << QStringLiteral("Select Transaction from CRMData3RT where T2Posted <> True")
                     << none << QStringLiteral("10301;10102;10501;10201;10601"));
        BACKEND_ROWS("Boolean never set equals false",
                     << QStringLiteral("Select Transaction from CRMData3RT where T2Posted = False")
                     << none << QStringLiteral("10301;10102;10501;10201;10601"));
        BACKEND_ROWS("Boolean field as a condition",
                     << QStringLiteral("Select Transaction from CRMData3RT where T2Posted")
                     << none << QStringLiteral("10101;10401"));
        // NOT of NULL is NULL in plain SQL, which would drop 10301 and 10102. They must stay, as
        // in the two comparisons with True and False above.
        BACKEND_ROWS("NOT of a Boolean never set",
                     << QStringLiteral("Select Transaction from CRMData3RT where not T2Posted and Customer = 'ACME'")
                     << none << QStringLiteral("10301;10102;10201"));
        // A comparison with the word Null tests for a missing value, although standard SQL never
        // finds = NULL true. 10201 is absent because its false is stored: missing and false are
        // equal when compared with a Boolean but differ here.
        BACKEND_ROWS("= Null finds the never set",
                     << QStringLiteral("Select Transaction from CRMData3RT where T2Posted = Null")
                     << none << QStringLiteral("10301;10102;10501;10601"));
        BACKEND_ROWS("<> Null on memos",
                     << QStringLiteral("Select EventID from CRMData3EV where (CustomerID = 29) and "
                                       "((Followup <> Null) or (Note <> Null))")
                     << none << QStringLiteral("15;16"));
        // Delete is a keyword of SQL and a column name here, so it has to be recognised by its
        // place in the statement. The values come out as 1 and 0 on either back end.
        BACKEND_ROWS("Boolean column read as stored",
                     << QStringLiteral("Select Delete from MailBox where SUI = 'Header only' or SUI = 'Bob''s'")
                     << none << QStringLiteral("1;0"));
        BACKEND_ROWS("field named Delete in a condition",
                     << QStringLiteral("Select SUI from MailBox where Delete = True")
                     << none << QStringLiteral("Header only"));
        // NULL sorts as if it were below every value: event 19 is last going down and, in the next
        // case, first going up. The back ends must agree on this whatever their own default is.
        BACKEND_ROWS("descending puts NULL last",
                     << QStringLiteral("Select EventID, Status from CRMData3EV where CustomerID = 29 "
                                       "Order by [Status] Descending")
                     << none << QStringLiteral("17|9;18|7;15|6;16|3;14|1;19|NULL"));
        BACKEND_ROWS("ascending puts NULL first",
                     << QStringLiteral("Select EventID from CRMData3EV where CustomerID = 29 Order by [Status] Ascending")
                     << none << QStringLiteral("19;14;16;15;18;17"));
        // Events 14 to 18 have types 0, 1, 2, 3, 0 and event 19 has none. The range drops 17 and
        // 19; the statuses 6 and 7 then drop 15 and 18, which leaves 14 and 16.
        BACKEND_ROWS("between and in",
                     << QStringLiteral("Select EventID from CRMData3EV where (CustomerID = 29) and "
                                       "(EventType between 0 and 2) and not ([Status] in (6, 7))")
                     << none << QStringLiteral("14;16"));
        // The repeated 9 neither fails nor returns a row twice.
        BACKEND_ROWS("in with blanked categories",
                     << QStringLiteral("Select EventID from CRMData3EV where [EventType] in (0,9,1,9,9)")
                     << none << QStringLiteral("14;15;18;20"));
        // One bound is an ISO text in the SQL and the other a QDate parameter; both have to
        // compare with the column as dates.
        BACKEND_ROWS("date literal and date parameter",
                     << QStringLiteral("Select EventID from CRMData3EV where (Date >= '2024-03-05') and (Date <= :To)")
                     << QVariantList{"To", QDate(2024, 3, 20)} << QStringLiteral("15;16;19"));
        BACKEND_ROWS("dates read as ISO text",
                     << QStringLiteral("Select Date, Time from CRMData3EV where EventID = 14")
                     << none << QStringLiteral("2024-03-01|09:30:00"));
        // Each of these names would break the statement if it reached the database without quotes.
        // The totals are 10 * 3 and 2.5 * 4, and a whole result is written without decimals: 30
        // and 10.
        BACKEND_ROWS("quoted and bracketed names with blanks, '/' and '.'",
                     << QStringLiteral("Select \"Order No.\", [Customer/Invoice], [Unit Price]*Qty as Total "
                                       "from \"Order Lines\" where [Order No.] <> :No")
                     << QVariantList{"No", "none"} << QStringLiteral("SO-1|ACMEINV001|30;SO-2|ACMEINV002|10"));
        BACKEND_ROWS("names match without letter case",
                     << QStringLiteral("select CUSTOMER, [debit or credit1] from crmdata3rt T where t.TRANSACTION = 10201")
                     << none << QStringLiteral("ACME|c"));
        // The same sign adds numbers and joins texts, so the choice depends on the type of the
        // operands, which the translator can learn only through the table lookup.
        BACKEND_ROWS("text + text joins texts",
                     << QStringLiteral("Select Customer + '/' + Invoice as K from CRMData3RT where Transaction = 10101")
                     << none << QStringLiteral("ACME/INV001"));
        // ACME's rows come in natural order, and only the fourth, 10201, has the letter, stored as
        // a small c. Its amount of 3000 gives 30; the others take the ELSE value.
        BACKEND_ROWS("IF gives a conditional value",
                     << QStringLiteral("Select IF(Upper(\"Debit or Credit1\") = 'C' THEN Amount1/100 ELSE 0) as Credit "
                                       "from CRMData3RT where Customer = 'ACME'")
                     << none << QStringLiteral("0;0;0;30;0"));
        BACKEND_ROWS("count distinct",
                     << QStringLiteral("Select Count(Distinct Customer), Count(Invoice), Count(*) from CRMData3RT")
                     << none << QStringLiteral("2|7|7"));
        // Customer 29 has six events, but 185 / 37 is 5: the event without a probability is left
        // out of the average instead of counting as zero.
        BACKEND_ROWS("average of integers is real",
                     << QStringLiteral("Select Avg(Probability), Sum(Probability) from CRMData3EV where CustomerID = 29")
                     << none << QStringLiteral("37|185"));
        // A query of aggregates alone returns one row even when nothing matches. Count is 0 there
        // and the other aggregates are NULL, not 0.
        BACKEND_ROWS("aggregates of nothing",
                     << QStringLiteral("Select Count(*), Sum(Amount1), Avg(Amount1), Max(Date) from CRMData3RT "
                                       "where Customer = 'NONE'")
                     << none << QStringLiteral("0|NULL|NULL|NULL"));
        BACKEND_ROWS("select * keeps table order and natural rows",
                     << QStringLiteral("Select * from \"Order Lines\"")
                     << none << QStringLiteral("SO-1|ACMEINV001|10|3;SO-2|ACMEINV002|2.5|4"));
        // The star gives the columns of GroupLink and then those of GroupAppt, so ApptID appears
        // twice in each row (A1|A1). Changing the order of the tables in FROM would change the
        // expected text.
        BACKEND_ROWS("implicit join of the diary batch",
                     << QStringLiteral("Select * From GroupLink, GroupAppt\n  Where (SchedName = :SchedName)\n"
                                       "    And (GroupLink.ApptID = GroupAppt.ApptID)\n"
                                       "    And ((StartDate >= :D1) and (EndDate <= :D2))")
                     << QVariantList{"SchedName", "ANN", "D1", QDate(2024, 3, 4), "D2", QDate(2024, 3, 10)}
                     << QStringLiteral("ANN|A1|A1|2024-03-04|09:00:00|2024-03-04|10:00:00|Review|1|15|0|1|2;"
                                       "ANN|A3|A3|2024-03-06|13:00:00|2024-03-06|14:00:00|Lunch|0|0|1|0|1"));
        BACKEND_ROWS("distinct of the schedules",
                     << QStringLiteral("Select Distinct(SchedName) From GroupLink")
                     << none << QStringLiteral("ANN;BOB"));
        BACKEND_ROWS("order by output position",
                     << QStringLiteral("Select ApptID, Category from GroupAppt Order by 2 Desc")
                     << none << QStringLiteral("A2|2;A1|1;A3|0"));
        // The alias stands for an expression: A1 has priority 2 and so rank 8, which puts it
        // first.
        BACKEND_ROWS("order by alias",
                     << QStringLiteral("Select ApptID, 10 - Priority as Rank from GroupAppt Order by Rank")
                     << none << QStringLiteral("A1|8;A3|9;A2|10"));
        BACKEND_ROWS("counting query of the mail window",
                     << QStringLiteral("Select Read, Retrrieved from MailBox where (Folder ='Inbox') and "
                                       "(Owner = 'ann@x.com')")
                     << none << QStringLiteral("1|1;0|0"));
        // The sort line names only Customer, so the four ACME rows keep their natural order by
        // date, and 10501 comes last although its date is earlier than that of 10401.
        BACKEND_ROWS("invoice browser with its sort line",
                     << QStringLiteral("Select *\nfrom CRMData3RT\nas RTran\nwhere (RTran.\"Status\" = 0) and "
                                       "(RTran.\"Void Posted\"='S') and (RTran.\"Transaction Type\" = 'I')\n"
                                       "Order by RTran.\"Customer\"")
                     << none << QStringLiteral(
                            "150005|10301|ACME|ACMEINV002|INV002|0|I|S|Invoice INV002|D|2500|GBP|5000|3000|NULL;"
                            "150010|10101|ACME|ACMEINV001|INV001|0|I|S|Invoice INV001|D|10000|GBP|20000|12000|1;"
                            "150010|10102|ACME|ACMEINV001|INV001|0|I|S|Freight INV001|D|5000|GBP|10000|6000|NULL;"
                            "150030|10401|ACME|ACMEINV003|INV003|0|I|S|Invoice INV003|D|4000|GBP|8000|4800|1;"
                            "150015|10501|BETA|BETAINV004|INV004|0|I|S|Invoice INV004|D|7000|EUR|14000|7000|NULL"));
        BACKEND_ROWS("invoice lines between two numbers",
                     << QStringLiteral("Select Transaction\nFrom CRMData3RT\nas SDetail\nwhere\n"
                                       "SDetail.\"Transaction\" > :Index1 and\nSDetail.\"Transaction\" < :Index2")
                     << QVariantList{"Index1", 10100, "Index2", 10200} << QStringLiteral("10101;10102"));
        BACKEND_ROWS("sort line as the history window writes it",
                     << QStringLiteral("Select EventID from CRMData3EV\nwhere (CustomerID =:CustCo)\n"
                                       "Order by [Date] Descending")
                     << QVariantList{"CustCo", 29} << QStringLiteral("18;16;15;19;14;17"));
    }
    void selectsRows() { check(); }

    void arithmeticAsTheOriginalEngine_data()
    {
        columns();
        const QVariantList none;
        // A fraction is cut off, not rounded and not taken down to the next lower integer: 2.7
        // gives 2, and a value such as -2.7 gives -2, where a floor would give -3. NULL stays
        // NULL.
        BACKEND_ROWS("Cast as Integer truncates toward zero",
                     << QStringLiteral("Select Name, Cast(N as Integer) from Nums")
                     << none << QStringLiteral("a|2;b|-2;c|0;d|7;e|NULL"));
        // The cast has to give a real number, because + between texts would join them: the
        // expected 13 is 12 + 1, not "121".
        BACKEND_ROWS("Cast of a text",
                     << QStringLiteral("Select Cast(T as Integer) + 1 from Nums where Name in ('a', 'd')")
                     << none << QStringLiteral("13;4"));
        BACKEND_ROWS("Trunc keeps the sign",
                     << QStringLiteral("Select Trunc(N), Trunc(N/2) from Nums where N <> Null")
                     << none << QStringLiteral("2|1;-2|-1;0|0;7|3"));
        // The row for b gives -3, where a modulus that follows the divisor's sign would give 1. In
        // the second column the cast comes first, so d is 7 mod 2 = 1.
        BACKEND_ROWS("mod keeps the dividend's sign",
                     << QStringLiteral("Select I mod 4, Cast(N as Integer) mod 2 from Nums where I <> Null")
                     << none << QStringLiteral("3|0;-3|0;0|0;2|1"));
        // Two integers must not divide as integers, even as literals: 7/2 is 3.5, not 3.
        BACKEND_ROWS("division is real division",
                     << QStringLiteral("Select I/2, N/2, 7/2 from Nums where Name = 'a'")
                     << none << QStringLiteral("3.5|1.35|3.5"));
        // A zero divisor must not make the statement fail: the row still comes back, with NULL for
        // both the quotient and the remainder.
        BACKEND_ROWS("division by zero gives NULL",
                     << QStringLiteral("Select N/I, I mod I from Nums where Name = 'c'")
                     << none << QStringLiteral("NULL|NULL"));
        BACKEND_ROWS("amounts in hundredths",
                     << QStringLiteral("Select Amount1/100, Amount1/-100 from CRMData3RT where Transaction = 10301")
                     << none << QStringLiteral("25|-25"));
        BACKEND_ROWS("decimal literals",
                     << QStringLiteral("Select N * 1.5, 0.25 + I from Nums where Name = 'd'")
                     << none << QStringLiteral("10.5|2.25"));
        // The remainder by 100 picks the first line of each invoice: 10301 leaves 1 and is kept,
        // 10102 leaves 2 and is dropped.
        BACKEND_ROWS("main records only",
                     << QStringLiteral("Select Transaction from CRMData3RT where (Cast(Transaction as Integer) mod 100 = 1)"
                                       " and (Customer =:Customer)")
                     << QVariantList{"Customer", "ACME"} << QStringLiteral("10301;10101;10201;10401"));
    }
    void arithmeticAsTheOriginalEngine() { check(); }

    void groupsAndRunningSums_data()
    {
        columns();
        const QVariantList none;
        // ACME's description comes from 10301, its first row by date. Taking the least value
        // instead would give "Freight INV001", so a Min around the loose column is no substitute.
        BACKEND_ROWS("non-aggregated column from the group's first row",
                     << QStringLiteral("Select Customer, Description1, Count(*) as N from CRMData3RT Group by Customer")
                     << none << QStringLiteral("ACME|Invoice INV002|5;BETA|Invoice INV004|2"));
        // Without GROUP BY all matching rows form one group, and its first row, 10301, supplies
        // the customer. The count is 6 because 10601 has status 1.
        BACKEND_ROWS("non-aggregated column without GROUP BY",
                     << QStringLiteral("Select Count(*), Customer from CRMData3RT where Status = 0")
                     << none << QStringLiteral("6|ACME"));
        // An empty group has no first row, so the loose column is NULL while the count is 0; the
        // result is one row, not none.
        BACKEND_ROWS("aggregate of no rows with a loose column",
                     << QStringLiteral("Select Count(*), Customer from CRMData3RT where Status = 9")
                     << none << QStringLiteral("0|NULL"));
        // HAVING sees the alias as the finished sum: ACME has 25 + 100 + 50 + 30 + 40 = 245 and
        // passes, BETA has 70 + 10 = 80 and does not.
        BACKEND_ROWS("HAVING on an alias",
                     << QStringLiteral("Select Customer, Sum(Amount1/100) as Total from CRMData3RT Group by Customer "
                                       "having Total > 200")
                     << none << QStringLiteral("ACME|245"));
        BACKEND_ROWS("groups come in grouping order",
                     << QStringLiteral("Select EventType, Count(*) from CRMData3EV Group by EventType")
                     << none << QStringLiteral("NULL|1;0|3;1|1;2|1;3|1"));
        // A Boolean never set equals false, so it groups with false.
        BACKEND_ROWS("group by a Boolean",
                     << QStringLiteral("Select T2Posted, Count(*) from CRMData3RT Group by T2Posted")
                     << none << QStringLiteral("0|5;1|2"));
        // The three ACME rows without a true value form a single group of false, so sorting down
        // by T2Posted puts them after the two true ones and leaves no separate group for the
        // missing values.
        BACKEND_ROWS("group by a text and a Boolean",
                     << QStringLiteral("Select Customer, T2Posted, Count(*) as N from CRMData3RT"
                                       " Group by Customer, T2Posted Order by Customer, T2Posted Descending")
                     << none << QStringLiteral("ACME|1|2;ACME|0|3;BETA|0|2"));
        // The alias has to stand for its whole expression in GROUP BY. 150010/7 is 21430 and
        // 150015/7 is about 21430.7, so both dates fall in week 21430, which has three rows.
        BACKEND_ROWS("group by an alias",
                     << QStringLiteral("Select Trunc(Date/7) as Wks, Count(*) as N from CRMData3RT Group by Wks")
                     << none << QStringLiteral("21429|1;21430|3;21431|1;21432|2"));
        // The sum follows the order of the output, not of the table: 40, then + 30, + 100, + 50
        // and + 25. The two rows of 150010 keep their natural order, so 170 comes before 220.
        BACKEND_ROWS("running sum in output order",
                     << QStringLiteral("Select Date, Runsum(Amount1/100) as Total from CRMData3RT where Customer = 'ACME'"
                                       " Order by Date Descending")
                     << none << QStringLiteral("150030|40;150020|70;150010|170;150010|220;150005|245"));
        BACKEND_ROWS("running sum without ORDER BY follows the natural order",
                     << QStringLiteral("Select Transaction, Runsum(Amount1) from CRMData3RT where Customer = 'BETA'")
                     << none << QStringLiteral("10501|7000;10601|8000"));
        // Event 19 has no type, so it repeats the total reached so far, 6, instead of turning it
        // into NULL.
        BACKEND_ROWS("running sum of integers skips NULL",
                     << QStringLiteral("Select EventID, Runsum(EventType) as R from CRMData3EV where CustomerID = 29 "
                                       "Order by EventID")
                     << none << QStringLiteral("14|0;15|1;16|3;17|6;18|6;19|6"));
        // With groups, each step adds a whole group's sum after the groups are sorted: BETA 80,
        // then 80 + 245 = 325 for ACME.
        BACKEND_ROWS("running sum over groups",
                     << QStringLiteral("Select Customer, Sum(Amount1/100) as S, Runsum(Amount1/100) as R from CRMData3RT"
                                       " Group by Customer Order by Customer Descending")
                     << none << QStringLiteral("BETA|80|80;ACME|245|325"));
        // Both rows have the same date. The default frame of a standard window sum takes in all
        // rows with an equal key and would give 150;150, so the sum needs an order that separates
        // them.
        BACKEND_ROWS("running sum with equal sort keys runs row by row",
                     << QStringLiteral("Select Runsum(Amount1/100) from CRMData3RT where Date = 150010 Order by Date")
                     << none << QStringLiteral("100;150"));
        // A column outside the GROUP BY list comes from the group's first
        // row in natural order (Day, then Shift; NULL first going up, last
        // going down), whatever the group's least or greatest values are.
        BACKEND_ROWS("loose columns from the first row",
                     << QStringLiteral("Select Till, Note, Amount, Day, Sum(Amount) from Takings Group by Till")
                     << none << QStringLiteral("T1|m|5|10|15;T2|n|4|NULL|14;T3|p|8|NULL|10"));
        BACKEND_ROWS("loose columns from the first row going down",
                     << QStringLiteral("Select Till, Note, Amount, Day from TakingsDown Group by Till")
                     << none << QStringLiteral("T1|z|7|20;T2|z|9|30;T3|q|2|NULL"));
        // T2 and T3 each have a row without a day. It comes first, so NULL is the group's Day and
        // also passes into the expression W; Min(Day) would skip it and give 5 for T2.
        BACKEND_ROWS("loose leading key: a missing day comes first",
                     << QStringLiteral("Select Till, Day, Trunc(Day/7) as W, Count(*) from Takings Group by Till")
                     << none << QStringLiteral("T1|10|1|3;T2|NULL|NULL|3;T3|NULL|NULL|2"));
        BACKEND_ROWS("loose leading key going down: a missing day comes last",
                     << QStringLiteral("Select Till, Day, Count(*) from TakingsDown Group by Till")
                     << none << QStringLiteral("T1|20|3;T2|30|3;T3|NULL|2"));
        // A missing day does not satisfy <> 10, unlike a missing Boolean compared with True. T3
        // has no other days and disappears, and T2 is left with the days 5 and 30.
        BACKEND_ROWS("loose leading key where the condition leaves no day missing",
                     << QStringLiteral("Select Till, Day, Count(*) from Takings where Day <> 10 Group by Till")
                     << none << QStringLiteral("T1|20|1;T2|5|2"));
        // Here a row without a day can pass through its amount. T2's has amount 4 and stays, so
        // its Day is NULL; T3 keeps one of its two such rows.
        BACKEND_ROWS("loose leading key where another condition may leave days missing",
                     << QStringLiteral("Select Till, Day, Count(*) from Takings where (Day > 6) or (Amount < 5)"
                                       " Group by Till")
                     << none << QStringLiteral("T1|10|3;T2|NULL|3;T3|NULL|1"));
        // HAVING and ORDER BY use the same first-row value as the select list. T1 passes with day
        // 10 and T3 with its count of 2; T2 has no day and three rows, so it fails. T3's NULL
        // sorts first.
        BACKEND_ROWS("loose leading key in ORDER BY and HAVING",
                     << QStringLiteral("Select Till, Count(*) as N from Takings Group by Till"
                                       " having (Day > 0) or (Count(*) = 2) Order by Day")
                     << none << QStringLiteral("T3|2;T1|3"));
        BACKEND_ROWS("grouped by the first key: the next key leads",
                     << QStringLiteral("Select Day, Shift, Count(*) from Takings Group by Day")
                     << none << QStringLiteral("NULL|1|3;5|1|1;10|1|2;20|1|1;30|1|1"));
        // The expected values of Tally follow the order in which its rows were inserted: group 1
        // starts with m, although a and z also belong to it.
        BACKEND_ROWS("loose columns from the first row in insertion order",
                     << QStringLiteral("Select G, V, Count(*) from Tally Group by G")
                     << none << QStringLiteral("1|m|3;2|NULL|2;3|q|1"));
        // SQLite can take a bare column from the row that holds the Min or Max, so an aggregate in
        // the same query must not pull V away from the first row: it stays m beside a and z.
        BACKEND_ROWS("loose columns from the first row in insertion order beside a Min",
                     << QStringLiteral("Select G, V, Min(V), Max(V) from Tally Group by G")
                     << none << QStringLiteral("1|m|a|z;2|NULL|b|b;3|q|q|q"));
        // The condition works before the first row is chosen, so group 1 now starts with a. The
        // missing V of group 2 fails <> 'm', which leaves one row, and HAVING drops that group.
        BACKEND_ROWS("loose column from the first row in insertion order, filtered",
                     << QStringLiteral("Select G, V from Tally where V <> 'm' Group by G having Count(*) > 1")
                     << none << QStringLiteral("1|a"));
        // Indx is the last digit of the number: 10301 - 10300 = 1 is kept, while 10102 gives 2 and
        // is dropped by HAVING. The groups come in order of Transaction, not of Date, which the
        // second pass of the forecast test depends on.
        BACKEND_ROWS("forecast first pass",
                     << QStringLiteral("Select\nDate,\nTransaction,\nTrunc(Transaction/10)*10 as SeqNo,\n"
                                       "Transaction-Trunc(Transaction/10)*10 as Indx,\nTrunc(Date/7) as Wks,\n"
                                       "Sum(BaseAmount1/100) as Sales\nfrom CRMData3RT\n"
                                       "where (([Transaction Type] = 'I') and ([Date] >= :From) and ([Date] <= :To))\n"
                                       "Group by Transaction\nhaving Indx = 1")
                     << QVariantList{"From", 150000, "To", 150030}
                     << QStringLiteral("150010|10101|10100|1|21430|200;150005|10301|10300|1|21429|50;"
                                       "150030|10401|10400|1|21432|80;150015|10501|10500|1|21430|140;"
                                       "150025|10601|10600|1|21432|20"));
    }
    void groupsAndRunningSums() { check(); }

    // The forecast's two passes: the first runs on the company's database and
    // fills a memory table; the second groups that table by week, taking each
    // week's date from its first row (not its smallest date).
    void forecastThroughMemory_data()
    {
        QTest::addColumn<int>("backend");
        // Nothing follows the name because backend is the only column; the statements are fixed in
        // the test itself.
        BACKEND_ROWS("forecast", );
    }
    void forecastThroughMemory()
    {
        QFETCH(int, backend);
        USE_BACKEND(db, fixture, backend);
        engine::TranslateOptions company;
        company.backend = db->kind();
        company.lookup = db->lookup();
        const engine::TranslatedSql first = engine::translateSql(
            QStringLiteral("Select Date, Transaction, Transaction-Trunc(Transaction/10)*10 as Indx, Trunc(Date/7) as Wks,"
                           " Sum(BaseAmount1/100) as Sales into \"memory\\firstpass\" from CRMData3RT"
                           " where ([Transaction Type] = 'I') Group by Transaction having Indx = 1"),
            company);
        QCOMPARE(first.intoMemoryTable, QStringLiteral("firstpass"));
        // The query writes to a memory table but reads only company tables, so its SQL can run on
        // the company's back end. The target is reported apart from the SQL, and filling it is
        // left to the caller.
        QVERIFY(!first.readsMemory);
        QStringList rows;
        QVERIFY2(db->query(first.sql, {}, &rows), qPrintable(db->lastError()));

        // The memory tables live in an SQLite database of their own, whichever back end the
        // company's data is on.
        std::unique_ptr<SqlTestDb> memory = SqlTestDb::sqlite();
        engine::TableInfo firstpass;
        firstpass.logicalName = first.intoMemoryTable;
        firstpass.physicalName = engine::physicalName(first.intoMemoryTable);
        // The new table takes its columns from the first query's result, so its fields match the
        // values of each row below in number and order.
        firstpass.fields = first.columnDefs;
        QVERIFY2(memory->createTable(firstpass), qPrintable(memory->lastError()));
        for (const QString &row : rows) {
            QVariantList values;
            // The rows arrive as text, so the word NULL is turned back into a missing value and
            // the rest go in as strings. Splitting at '|' works because the five columns hold
            // numbers only. The insertion order matters too: it decides which row is the first of
            // its week.
            for (const QString &v : row.split(u'|'))
                values << (v == QLatin1String("NULL") ? QVariant() : QVariant(v));
            QVERIFY2(memory->insert(firstpass.logicalName, values), qPrintable(memory->lastError()));
        }

        engine::TranslateOptions both = company;
        // The company's lookup stays in place, and this second one lets the translator find the
        // fields of tables named with the memory prefix. The table therefore has to exist before
        // the second translation.
        both.memoryLookup = memory->lookup();
        const engine::TranslatedSql second = engine::translateSql(
            QStringLiteral("Select Date, Wks, Sum(Sales) as Total into \"memory\\Secondpass\" from \"memory\\firstpass\""
                           " Group by Wks"),
            both);
        QVERIFY(second.readsMemory);
        QCOMPARE(second.intoMemoryTable, QStringLiteral("Secondpass"));
        // Run on the memory database, not on db, because that is where firstpass was created.
        QVERIFY2(memory->query(second.sql, {}, &rows), qPrintable(memory->lastError() + QStringLiteral("\n  in: ") + second.sql));
        // Week 21432 holds 10401 (150030, 80) and 10601 (150025, 20). The first pass delivered
        // 10401 first, so the date is 150030 and not the smaller 150025, with a total of 100. Week
        // 21430 adds 200 and 140.
        QCOMPARE(rows.join(u';'), QStringLiteral("150005|21429|50;150010|21430|340;150030|21432|100"));
    }

    void changesRows_data()
    {
        columns();
        // Added after the shared columns, so each case gives it last. It is a query that reads the
        // table back once the statement in sql has run.
        QTest::addColumn<QString>("check");
        // Both limits apply to values that come through parameters: carol is stored as CAROL, and
        // the identifier is cut to its first 25 characters, which drops the word overflow without
        // an error.
        BACKEND_ROWS("insert stores upper case and cuts texts",
                     << QStringLiteral("Insert into GroupLink (SchedName, ApptID) values (:S, :A)")
                     << QVariantList{"S", "carol", "A", "A1-0123456789-0123456789-overflow"}
                     << QStringLiteral("CAROL|A1-0123456789-0123456789-")
                     << QStringLiteral("Select SchedName, ApptID from GroupLink where SchedName = 'CAROL'"));
        // Read <> True also has to cover rows where Read was never set, in an UPDATE as in a
        // SELECT. The Hello row is already read, so it keeps its text while the other two change.
        BACKEND_ROWS("update with a parameter and a condition on a Boolean",
                     << QStringLiteral("Update MailBox set SUI = :S, Read = True where (Folder = 'Inbox') and (Read <> True)")
                     << QVariantList{"S", "Seen"}
                     << QStringLiteral("Inbox|Hello|1;Inbox|Seen|1;Inbox|Seen|1")
                     << QStringLiteral("Select Folder, SUI, Read from MailBox where Folder = 'Inbox'"));
        BACKEND_ROWS("delete the links of one appointment",
                     << QStringLiteral("Delete From GroupLink\n  Where ApptID = :ApptID")
                     << QVariantList{"ApptID", "A1"} << QStringLiteral("A2;A3;A3")
                     << QStringLiteral("Select ApptID from GroupLink Order by ApptID"));
        BACKEND_ROWS("delete the rows marked for deletion",
                     << QStringLiteral("Delete from MailBox where Delete = True") << QVariantList{}
                     << QStringLiteral("7") << QStringLiteral("Select Count(*) from MailBox"));
        // Without a column list the values go to the fields in table order. The last text is cut
        // to ten characters, "many chara".
        BACKEND_ROWS("insert with all fields in table order",
                     << QStringLiteral("Insert into Nums values ('f', 1.25, 3, :T)") << QVariantList{"T", "many characters"}
                     << QStringLiteral("f|1.25|3|many chara") << QStringLiteral("Select * from Nums where Name = 'f'"));
    }
    void changesRows()
    {
        QFETCH(int, backend);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        // This local string hides the member function check() for the rest of the function, which
        // calls run() directly instead.
        QFETCH(QString, check);
        USE_BACKEND(db, fixture, backend);
        // The change and the query that reads it back share one transaction, so the rows are
        // visible to that query and gone after the rollback. Without this, later cases would start
        // from altered tables.
        QVERIFY2(db->exec(QStringLiteral("BEGIN"), {}), qPrintable(db->lastError()));
        bool ok = false;
        QString got = run(*db, sql, params, &ok);
        if (ok)
            got = run(*db, check, {}, &ok);
        // Rolled back before the result is judged, because a failing QVERIFY2 returns at once and
        // would leave the transaction open for the next case. The error text is already in got by
        // then.
        QVERIFY2(db->exec(QStringLiteral("ROLLBACK"), {}), qPrintable(db->lastError()));
        QVERIFY2(ok, qPrintable(got));
        QCOMPARE(got, expected);
    }
};

VANTORELL_TEST(TestSqlResults)
#include "tst_SqlResults.moc"
