/*
 * Runs SQL text through translateSql and checks the returned TranslatedSql or the raised error; no
 * statement is executed against a database here. Two small catalogs, one of company tables and one
 * of memory tables, are filled once before the first test and are only read afterwards. The
 * options helper wraps them in lookup callbacks, so every name the translator resolves comes from
 * these definitions, and changing a field list there changes the expected labels, positions and
 * types. Functions ending in _data supply rows that Qt Test feeds one at a time to the function of
 * the same name.
 */
#include "engine/EngineError.h"
#include "engine/SqlTranslate.h"
#include "tests/sql/SqlTestDb.h"
#include "tests/support/TestMain.h"

#include <QTest>

using engine::BackendKind;
using engine::StatementKind;

// What translateSql tells the engine besides the SQL text: labels, parameters,
// the live base table, the memory database's part, result column types, and
// InvalidSql for text it cannot understand.
class TestSqlTranslate : public QObject
{
    Q_OBJECT

    std::vector<engine::TableInfo> tables;
    // Kept apart from the company tables so that a test can tell which lookup answered: firstpass
    // exists only here, CRMData3RT only in the other list.
    std::vector<engine::TableInfo> memory;

    // The callbacks capture this and return pointers into the two vectors, so the options must not
    // outlive the test object and neither vector may grow while a translation is using them.
    engine::TranslateOptions options(BackendKind backend = BackendKind::Sqlite, bool withMemory = true) const
    {
        engine::TranslateOptions o;
        o.backend = backend;
        o.lookup = [this](const QString &name) { return find(tables, name); };
        // Without this callback the memory lookup stays unset, which is the case the row "memory
        // table through the main lookup" needs.
        if (withMemory)
            o.memoryLookup = [this](const QString &name) { return find(memory, name); };
        return o;
    }
    // Names match without regard to case and the first match wins. A null result is how a missing
    // table is reported, and the "unknown table" row relies on it to get its message.
    static const engine::TableInfo *find(const std::vector<engine::TableInfo> &list, const QString &name)
    {
        for (const engine::TableInfo &t : list)
            if (t.logicalName.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test function, so the vectors have their final
    // contents before any lookup can hand out a pointer into them.
    void initTestCase()
    {
        // Fields are given as name, type and, for strings, a size; the last argument lists the key
        // columns. Date leads the key here, which decides whether a grouped query has to number
        // its rows.
        tables.push_back(makeTable(QStringLiteral("CRMData3RT"),
                                   {"Date:Float", "Transaction:Float", "Customer:String:6", "Amount1:Float",
                                    "Debit or Credit1:String:1", "T2Posted:Boolean"},
                                   QStringLiteral("Date;Transaction")));
        // The key starts with RecordID, a column absent from the field list, so key order is the
        // order of row numbers. The grouping test uses this for its "rows in insertion order"
        // case.
        tables.push_back(makeTable(QStringLiteral("CRMData3EV"),
                                   {"EventID:AutoInc", "CustomerID:Integer", "Date:Date", "Value:Currency", "Note:Memo"},
                                   QStringLiteral("RecordID;Date")));
        tables.push_back(makeTable(QStringLiteral("GroupAppt"), {"ApptID:String:25", "StartDate:Date", "Private:Boolean"},
                                   QStringLiteral("ApptID")));
        // The lower-case name is deliberate input: queries write GroupLink or GROUPLINK, and the
        // base table must come back spelled as it is here.
        tables.push_back(makeTable(QStringLiteral("grouplink"), {"SchedName:String:30", "ApptID:String:25"}));
        memory.push_back(makeTable(QStringLiteral("firstpass"), {"Date:Float", "Week:Integer", "Sales:Float"}));
    }

    void columnLabels_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("labels");
        // ApptID occurs in both tables. The first keeps its name and the second becomes ApptID_1,
        // while the columns follow the order of the tables in FROM and of the fields within each
        // table.
        QTest::newRow("star over two tables numbers the repeated name")
            << "Select * From GroupLink, GroupAppt" << "SchedName,ApptID,ApptID_1,StartDate,Private";
        QTest::newRow("table.* picks one table") << "Select GroupAppt.*, SchedName From GroupLink, GroupAppt"
                                                  << "ApptID,StartDate,Private,SchedName";
        // The labels take the spelling of the table definition, so customer gives Customer and
        // [DEBIT OR CREDIT1] gives Debit or Credit1. The qualifier HISTORY also has to match the
        // alias history.
        QTest::newRow("field names as created, whatever the spelling")
            << "select customer, HISTORY.\"date\", [DEBIT OR CREDIT1] from crmdata3rt history"
            << "Customer,Date,Debit or Credit1";
        QTest::newRow("alias, implicit alias, quoted alias")
            << "Select Amount1/100 as Credit, Amount1 Net, Amount1 as \"Net Amount\" from CRMData3RT"
            << "Credit,Net,Net Amount";
        // The line break and three blanks after the parenthesis shrink to one space instead of
        // vanishing, so the label is Sum( Amount1 / 100 ) with its inner blanks.
        QTest::newRow("expression text with blanks folded")
            << "Select Sum(\n   Amount1 / 100 ), Count(*) from CRMData3RT" << "Sum( Amount1 / 100 ),Count(*)";
        QTest::newRow("distinct column") << "Select Distinct(SchedName) From GroupLink" << "SchedName";
        // RecordID is not among the fields of GroupAppt, yet it can be selected by name and is
        // labelled like an ordinary column.
        QTest::newRow("hidden row number by name") << "Select RecordID, ApptID from GroupAppt" << "RecordID,ApptID";
    }
    void columnLabels()
    {
        QFETCH(QString, sql);
        QFETCH(QString, labels);
        const engine::TranslatedSql t = engine::translateSql(sql, options());
        QCOMPARE(t.columnLabels.join(u','), labels);
        // Callers can index labels and definitions together, so the two lists must have equal
        // length.
        QCOMPARE(t.columnDefs.size(), size_t(t.columnLabels.size()));
    }

    // The text holds five colon names, but only three are parameters: :Comment sits in a line
    // comment and ':x' in a string literal.
    void parametersInOrderOfAppearance()
    {
        const engine::TranslatedSql t = engine::translateSql(
            QStringLiteral("Select Customer from CRMData3RT -- :Comment\n"
                           "where (Customer = :Customer) and (Date >= :D1) and (':x' <> :customer)"),
            options(BackendKind::Postgres));
        // A repeated name is not merged: Customer and customer each get an entry in the spelling
        // used, so the caller supplies one value per occurrence.
        QCOMPARE(t.paramNames, (QStringList{"Customer", "D1", "customer"}));
        for (const char *n : {"$1", "$2", "$3"})
            QVERIFY2(t.sql.contains(QLatin1String(n)), qPrintable(t.sql));
        // A fourth placeholder would mean that the comment or the literal had been counted,
        // shifting the values bound after it.
        QVERIFY2(!t.sql.contains(QLatin1String("$4")), qPrintable(t.sql));
        QVERIFY2(t.sql.contains(QLatin1String("':x'")), qPrintable(t.sql));
    }

    void liveResults_data()
    {
        QTest::addColumn<QString>("sql");
        // Enum values travel as int, so the data table and the failure output need only a built-in
        // type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("baseTable");
        QTest::addColumn<int>("recordIdColumn");
        // The record number is appended after the visible columns and its index counts from zero:
        // GroupAppt has three fields at 0 to 2, so it lands at 3. With a single selected column,
        // as in the next row, it lands at 1.
        QTest::newRow("one table") << "Select * From GroupAppt\n  Where ApptID = :ApptID" << int(StatementKind::Select)
                                   << "GroupAppt" << 3;
        QTest::newRow("one table by another spelling") << "Select ApptID from GROUPLINK" << int(StatementKind::Select)
                                                       << "grouplink" << 1;
        // From here to "into memory" a result row no longer stands for one stored row of one
        // table, or goes elsewhere, so there is neither a base table nor a record number column.
        QTest::newRow("grouped") << "Select Customer from CRMData3RT Group by Customer" << int(StatementKind::Select)
                                 << "" << -1;
        QTest::newRow("aggregate") << "Select Count(*) from GroupAppt" << int(StatementKind::Select) << "" << -1;
        QTest::newRow("running sum") << "Select Runsum(Amount1) from CRMData3RT" << int(StatementKind::Select) << ""
                                     << -1;
        QTest::newRow("join") << "Select * From GroupLink, GroupAppt" << int(StatementKind::Select) << "" << -1;
        QTest::newRow("distinct") << "Select Distinct SchedName From GroupLink" << int(StatementKind::Select) << ""
                                  << -1;
        QTest::newRow("into memory") << "Select Date into \"memory\\x\" from CRMData3RT" << int(StatementKind::Select)
                                     << "" << -1;
        // Statements that change data still name their table, but they return no rows, so the
        // record number column stays at -1.
        QTest::newRow("delete") << "Delete From GroupLink Where ApptID = :ApptID" << int(StatementKind::Delete)
                                << "grouplink" << -1;
        // The closing semicolon must be accepted and not taken for text after the statement.
        QTest::newRow("insert") << "insert into GroupLink values ('A', 'B');" << int(StatementKind::Insert)
                                << "grouplink" << -1;
        QTest::newRow("update") << "Update GroupAppt set Private = False" << int(StatementKind::Update) << "GroupAppt"
                                << -1;
    }
    void liveResults()
    {
        QFETCH(QString, sql);
        QFETCH(int, kind);
        QFETCH(QString, baseTable);
        QFETCH(int, recordIdColumn);
        engine::TranslateOptions o = options();
        o.wantRecordIds = true;
        const engine::TranslatedSql t = engine::translateSql(sql, o);
        QCOMPARE(int(t.kind), kind);
        QCOMPARE(t.baseTable, baseTable);
        QCOMPARE(t.recordIdColumn, recordIdColumn);
        // The record number has to be the last item before FROM; anywhere else it would shift the
        // columns that the labels describe.
        if (recordIdColumn >= 0)
            QVERIFY2(t.sql.contains(QLatin1String(".\"recordid\" FROM")), qPrintable(t.sql));
        // The same statement without the request must report no such column, even where the result
        // could be live.
        o.wantRecordIds = false;
        QCOMPARE(engine::translateSql(sql, o).recordIdColumn, -1);
    }

    void memoryDatabase_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("withMemoryLookup");
        QTest::addColumn<QString>("into");
        QTest::addColumn<bool>("readsMemory");
        // Writing into memory does not count as reading from it: the source is a company table, so
        // readsMemory stays false.
        QTest::newRow("into memory from the company")
            << "Select Date, Amount1 into \"memory\\firstpass\" from CRMData3RT" << true << "firstpass" << false;
        QTest::newRow("memory to memory") << "Select Date, Week, Sum(Sales) as Total\ninto \"memory\\Secondpass\"\n"
                                             "from \"memory\\firstpass\"\nGroup by Week"
                                          << true << "Secondpass" << true;
        // With no memory lookup set, the name after the Memory prefix is resolved by the main
        // lookup, and the query still counts as reading memory.
        QTest::newRow("memory table through the main lookup") << "Select * from \"Memory\\CRMData3RT\"" << false << ""
                                                              << true;
    }
    void memoryDatabase()
    {
        QFETCH(QString, sql);
        QFETCH(bool, withMemoryLookup);
        QFETCH(QString, into);
        QFETCH(bool, readsMemory);
        const engine::TranslatedSql t = engine::translateSql(sql, options(BackendKind::Postgres, withMemoryLookup));
        QCOMPARE(t.intoMemoryTable, into);
        QCOMPARE(t.readsMemory, readsMemory);
        // The prefix and the INTO clause are reported through fields of the result and must be
        // gone from the SQL. This check works because no table or column in these rows contains
        // either word.
        QVERIFY2(!t.sql.contains(QLatin1String("memory"), Qt::CaseInsensitive), qPrintable(t.sql));
        QVERIFY2(!t.sql.contains(QLatin1String("INTO"), Qt::CaseInsensitive), qPrintable(t.sql));
        // The memory database is SQLite's whatever the company's back end is.
        QCOMPARE(t.sql.contains(QLatin1String("NULLS FIRST")), !readsMemory);
    }

    // Rows are numbered in a subquery only when a loose column needs a row
    // other than the one holding its group's least or greatest key: the
    // forecast's history query over a whole ledger is grouped in one pass.
    void rowsNumberedOnlyWhenNeeded_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("numbered");
        // Every query is translated for both back ends, and the suffix keeps the row names
        // distinct.
        for (const BackendKind backend : {BackendKind::Sqlite, BackendKind::Postgres}) {
            const QString on = backend == BackendKind::Sqlite ? QStringLiteral("@sqlite") : QStringLiteral("@postgres");
            // Date is loose, being neither grouped nor aggregated, but it leads the key, so the
            // group's least key already supplies it. The HAVING clause keeps transactions ending
            // in 1: 10101 - 1010*10 = 1.
            QTest::newRow(qPrintable(QStringLiteral("ledger history") + on))
                << int(backend)
                << "Select Date, Sum(Amount1/100) as Sales from CRMData3RT where (Date >= :From) and (Date <= :To)"
                   " Group by Transaction having Transaction-Trunc(Transaction/10)*10 = 1"
                << false;
            // Customer is not part of the key Date;Transaction, so its value must come from a
            // particular row of the group, and that row has to be found by numbering.
            QTest::newRow(qPrintable(QStringLiteral("a column that is not the leading key") + on))
                << int(backend) << "Select Customer, Count(*) from CRMData3RT Group by Transaction" << true;
            // SQLite takes it from the row of the least row number.
            QTest::newRow(qPrintable(QStringLiteral("rows in insertion order") + on))
                << int(backend) << "Select CustomerID, Value, Count(*) from CRMData3EV Group by CustomerID"
                << (backend == BackendKind::Postgres);
        }
    }
    void rowsNumberedOnlyWhenNeeded()
    {
        QFETCH(int, backend);
        QFETCH(QString, sql);
        QFETCH(bool, numbered);
        const engine::TranslatedSql t = engine::translateSql(sql, options(BackendKind(backend)));
        // Comparing with the flag checks both directions: a missing ROW_NUMBER fails where one is
        // needed, and a needless one fails elsewhere.
        QVERIFY2(t.sql.contains(QLatin1String("ROW_NUMBER")) == numbered, qPrintable(t.sql));
    }

    // Covers how a type is derived for plain columns, functions, arithmetic, casts, IF and
    // aggregates, in the order of the select list.
    void resultColumnTypes()
    {
        const engine::TranslatedSql t = engine::translateSql(
            QStringLiteral("Select Customer, Upper(Customer), Date, Count(*), Amount1/100, Cast(Amount1 as Integer),"
                           " IF(T2Posted THEN 1 ELSE 0), T2Posted, Max(Date), Sum(Amount1), Customer + 'x'"
                           " from CRMData3RT group by Customer"),
            options());
        // Type and size are folded into one text per column, so a single comparison catches a
        // wrong type, a wrong size and a wrong number of columns.
        QStringList got;
        for (const engine::FieldDef &f : t.columnDefs)
            got << QStringLiteral("%1/%2").arg(int(f.type)).arg(f.size);
        using engine::FieldType;
        auto def = [](FieldType type, int size = 0) { return QStringLiteral("%1/%2").arg(int(type)).arg(size); };
        // Upper keeps the size of its argument, 6, while joining a string with + yields a Memo of
        // size 0. Count and an IF over whole numbers give Integer, and Amount1/100 stays Float.
        QCOMPARE(got, (QStringList{def(FieldType::String, 6), def(FieldType::String, 6), def(FieldType::Float),
                                   def(FieldType::Integer), def(FieldType::Float), def(FieldType::Integer),
                                   def(FieldType::Integer), def(FieldType::Boolean), def(FieldType::Float),
                                   def(FieldType::Float), def(FieldType::Memo)}));
        // Aggregates keep the type of their argument here, Currency for Sum and Date for Max,
        // while the AutoInc column EventID is reported as a plain Integer.
        const engine::TranslatedSql ev = engine::translateSql(
            QStringLiteral("Select Sum(Value), Max(Date), EventID from CRMData3EV group by EventID"), options());
        QCOMPARE(int(ev.columnDefs[0].type), int(FieldType::Currency));
        QCOMPARE(int(ev.columnDefs[1].type), int(FieldType::Date));
        QCOMPARE(int(ev.columnDefs[2].type), int(FieldType::Integer));
    }

    void invalidSql_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "  \n" << "Empty SQL statement";
        QTest::newRow("not a statement") << "Drop table GroupAppt" << "Expected SELECT";
        QTest::newRow("unknown table") << "Select * from Nowhere" << "Table 'Nowhere' does not exist";
        QTest::newRow("unknown column") << "Select Customer\nfrom CRMData3RT where Colour = 1"
                                        << "Unknown column 'Colour' at line 2, column 23";
        QTest::newRow("unknown qualifier") << "Select X.Customer from CRMData3RT" << "Unknown table or alias 'X'";
        QTest::newRow("column of another table") << "Select GroupAppt.Customer from CRMData3RT, GroupAppt"
                                                 << "Unknown column 'Customer'";
        QTest::newRow("unknown function") << "Select Colour(Customer) from CRMData3RT" << "Unknown function";
        QTest::newRow("unterminated string") << "Select * from CRMData3RT where Customer = 'A" << "Unterminated string";
        QTest::newRow("missing FROM") << "Select Customer where Customer = 'A'" << "Expected FROM";
        QTest::newRow("JOIN syntax") << "Select * from GroupLink join GroupAppt on x = y" << "Joins are written";
        QTest::newRow("aggregate in WHERE") << "Select * from CRMData3RT where Sum(Amount1) > 1" << "SUM is not allowed";
        QTest::newRow("Runsum in WHERE") << "Select * from CRMData3RT where Runsum(Amount1) > 1" << "RUNSUM is not allowed";
        QTest::newRow("nested aggregate") << "Select Sum(Count(*)) from CRMData3RT" << "cannot hold another aggregate";
        // The alias R must be traced back to its Runsum expression, since the ORDER BY clause
        // itself names no function.
        QTest::newRow("Runsum in ORDER BY") << "Select Runsum(Amount1) as R from CRMData3RT order by R"
                                            << "Runsum cannot be used in ORDER BY";
        QTest::newRow("HAVING without grouping") << "Select * from CRMData3RT having Amount1 > 1" << "HAVING needs";
        // Positions in ORDER BY refer to the select list, which has one column here, so 2 is out
        // of range.
        QTest::newRow("order by a missing position") << "Select Customer from CRMData3RT order by 2"
                                                     << "output column 2";
        QTest::newRow("INTO a real table") << "Select Customer into Other from CRMData3RT" << "INTO needs a table";
        QTest::newRow("memory and company tables together")
            << "Select * from CRMData3RT, \"memory\\firstpass\"" << "memory database and of another database";
        QTest::newRow("same table twice without alias") << "Select * from GroupAppt, GroupAppt" << "named twice";
        QTest::newRow("insert with too few values") << "Insert into GroupLink (SchedName, ApptID) values ('A')"
                                                    << "Fewer values than columns";
        QTest::newRow("insert into a missing column") << "Insert into GroupLink (Colour) values ('A')"
                                                      << "Unknown column 'Colour'";
        QTest::newRow("text after the statement") << "Select * from GroupAppt where ApptID = 'A' 'B'"
                                                  << "Unexpected text after the end";
        QTest::newRow("keyword as a value") << "Select * from GroupAppt where ApptID = from" << "Expected a value";
        QTest::newRow("unsupported cast") << "Select Cast(ApptID as Blob) from GroupAppt" << "Unsupported type in CAST";
        QTest::newRow("distinct ordered by another column")
            << "Select Distinct SchedName from GroupLink order by ApptID" << "must name an output column";
        // Nesting has to end in an ordinary InvalidSql error before the recursion can exhaust the
        // stack. It must also be reported ahead of the missing closing parentheses.
        QTest::newRow("nesting without end") << QStringLiteral("Select * from GroupAppt where ") + QString(5000, u'(')
                                                 << "nested too deeply";
        // The blank after each minus matters: two adjacent minus signs would start a comment and
        // hide the rest of the text.
        QTest::newRow("minus signs without end") << QStringLiteral("Select ") + QStringLiteral("- ").repeated(5000) + QStringLiteral("1 from GroupAppt")
                                                 << "nested too deeply";
        QTest::newRow("IF without ELSE") << "Select IF(Private THEN 1) from GroupAppt" << "Expected ELSE";
    }
    void invalidSql()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        try {
            engine::translateSql(sql, options());
            // QFAIL records the failure and leaves the function, so a statement that is wrongly
            // accepted cannot pass silently.
            QFAIL("no error raised");
        } catch (const EDBISAMEngineError &e) {
            QCOMPARE(e.ErrorCode, int(engine::InvalidSql));
            // Only a telling part of the message is compared, which leaves the wording around it
            // free to change.
            QVERIFY2(e.Message.contains(message), qPrintable(e.Message));
        }
    }
};

VANTORELL_TEST(TestSqlTranslate)
#include "tst_SqlTranslate.moc"
