/*
 * Checks the translation of dataset filters, partly by running the resulting conditions on the
 * fixture's tables and partly by inspecting the translated text, parameters and errors alone.
 * initTestCase() opens the fixture once and all data rows share it; they only read, so their order
 * doesn't matter. In keepsRows() a filter goes through translateFilter() with the table's catalog
 * entry, is embedded in a SELECT and yields one column, whose values are joined by ';' and
 * compared. The remaining tests need no database, because makeTable() supplies the entry.
 */
#include "engine/EngineError.h"
#include "engine/Currency.h"
#include "engine/SqlTranslate.h"
#include "tests/sql/SqlFixture.h"
#include "tests/support/TestMain.h"

#include <QDate>
#include <QTest>

// Dataset filters as the program writes them, applied for real on both back
// ends: the rows a filter keeps, in the table's natural order.
class TestFilterTranslate : public QObject
{
    Q_OBJECT

    SqlFixture fixture;

private Q_SLOTS:
    void initTestCase() { fixture.open(); }

    // Each entry becomes two rows, one for each back end, with the same expected text. The column
    // named identifies the kept records, in natural order; an empty text means that no record is
    // kept.
    void keepsRows_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        const QString mail = QStringLiteral("MailBox");
        const QString rt = QStringLiteral("CRMData3RT");
        const QString ev = QStringLiteral("CRMData3EV");
        BACKEND_ROWS("folder", << mail << "SUI" << "Folder = 'Inbox'" << "Hello;Header only;Bob's");
        BACKEND_ROWS("no partial match with '*'", << mail << "SUI" << "Folder = 'Inbox*'" << "Starred");
        BACKEND_ROWS("doubled quote", << mail << "SUI" << "Folder = 'A''s folder'" << "Quote");
        BACKEND_ROWS("values keep letter case, names do not", << mail << "SUI" << "folder = 'inbox'" << "Lower");
        BACKEND_ROWS("bracketed name", << mail << "SUI" << "[Folder] = 'Sent Items'" << "Sent");
        BACKEND_ROWS("quoted name", << mail << "SUI" << "\"Folder\" = 'Sent Items'" << "Sent");
        BACKEND_ROWS("Boolean true", << mail << "SUI" << "Delete = True" << "Header only");
        // Only "Header only" has Delete set to true. "Bob's" has false and the others NULL, and
        // both count as not true, whereas plain SQL would drop the NULL rows.
        BACKEND_ROWS("Boolean never set is not true", << mail << "SUI" << "Delete <> True"
                     << "Hello;Bob's;Sent;Quote;Starred;Lower;Umlaut");
        BACKEND_ROWS("narrowed filter of the mail window", << mail << "SUI" << "(Folder = 'Inbox') and (Delete <> True)"
                     << "Hello;Bob's");
        BACKEND_ROWS("not", << mail << "SUI" << "not (Read = True)" << "Header only;Bob's;Quote");
        BACKEND_ROWS("Boolean against 1", << mail << "SUI" << "Retrrieved = 0" << "Header only");
        BACKEND_ROWS("or", << mail << "SUI" << "(Folder = 'Sent Items') or (Owner = 'bob@x.com')" << "Bob's;Sent");
        // Two rows drop out: "Header only" because its 3 is not below 3, and "Sent" because its
        // PopIndex is NULL.
        BACKEND_ROWS("missing number fails every comparison", << mail << "SUI" << "PopIndex < 3"
                     << "Hello;Bob's;Quote;Starred;Lower;Umlaut");
        // Both ends of the range belong to it. 10501 comes before 10201 because its date, 150015,
        // is earlier than 150020, although it was inserted later.
        BACKEND_ROWS("ledger day range", << rt << "Transaction" << "(Date >= 150010) and (Date <= 150020)"
                     << "10101;10102;10501;10201");
        BACKEND_ROWS("real literal against a real field", << rt << "Transaction" << "Amount1 > 4500.5"
                     << "10101;10102;10501");
        // No invoice text is "4": INV004 isn't read as a number, and the comparison must end
        // without an error on PostgreSQL, which doesn't compare text with integers by itself.
        BACKEND_ROWS("number against a text field", << rt << "Transaction" << "Invoice = 4" << QString());
        BACKEND_ROWS("resource", << ev << "EventID" << "ResourceID = 2" << "16;18");
        // Event 17 has status 9 and event 19 has none, so both are left out.
        BACKEND_ROWS("funnel stages", << ev << "EventID" << "Status < 8" << "14;15;16;18;20");
        BACKEND_ROWS("date text against a date field", << ev << "EventID" << "Date >= '2024-03-10'" << "15;16;18");
        // Events 14 and 19 lie exactly on the two limits, which shows that both are included.
        BACKEND_ROWS("date range with between", << ev << "EventID" << "Date between '2024-03-01' and '2024-03-05'"
                     << "14;19");
        BACKEND_ROWS("in list", << ev << "EventID" << "EventType in (1, 2)" << "15;16");
    }
    void keepsRows()
    {
        QFETCH(int, backend);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        // This declares db and leaves the test on a skip or failure, so db is not null below.
        USE_BACKEND(db, fixture, backend);
        const engine::TableInfo *info = db->table(table);
        QVERIFY(info);
        // The filter's parameters follow one of the statement's own.
        const engine::TranslatedFilter f = engine::translateFilter(filter, *info, db->kind(), 2);
        // The parentheses keep a filter with "or" together. Without them "x <> $1 AND a OR b"
        // would let b alone keep a row, past the first condition.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 <> $1 AND (%4) ORDER BY \"recordid\"")
                                .arg(engine::sqlName(column), engine::sqlName(table), engine::sqlName(column), f.sql);
        QVariantList params{QVariant(QStringLiteral("-"))};
        // The first parameter is a value that no fixture row holds, so it excludes nothing. It
        // must match the column's kind: PostgreSQL would refuse to compare a numeric column with
        // the text "-".
        if (column == QLatin1String("Transaction") || column == QLatin1String("EventID"))
            params = {QVariant(-1)};
        // The filter's values are appended after the first one, so that their positions agree with
        // $2 and up.
        params += f.params;
        QStringList rows;
        QVERIFY2(db->query(sql, params, &rows), qPrintable(db->lastError() + QStringLiteral("\n  in: ") + sql));
        // Natural order of the tables with a primary index.
        if (table == QLatin1String("CRMData3RT")) {
            // The SELECT returns rows by recordid, but the ledger's natural order is Date, then
            // Transaction. All transactions are read in that order and those the filter kept are
            // picked out, turning 10101, 10102, 10201, 10501 into 10101, 10102, 10501, 10201.
            QStringList sorted;
            QVERIFY(db->query(QStringLiteral("SELECT \"transaction\" FROM \"crmdata3rt\" ORDER BY \"date\", \"transaction\""),
                              {}, &sorted));
            QStringList ordered;
            for (const QString &r : sorted)
                if (rows.contains(r))
                    ordered << r;
            rows = ordered;
        }
        QCOMPARE(rows.join(u';'), expected);
    }

    // The field decides a parameter's type, not the way the literal is written: the quoted date
    // becomes a QDate, and the bare 7 becomes text because Description is a String.
    void bindsLiteralsAsTheFieldsKind()
    {
        const engine::TableInfo ev = makeTable(QStringLiteral("EV"), {"ResourceID:Integer", "Date:Date", "Value:Currency",
                                                                      "Description:String:30"});
        const engine::TranslatedFilter f = engine::translateFilter(
            QStringLiteral("(ResourceID = 5) and (Date >= '2024-03-10') and (Value > 2) and (Description <> 7)"), ev,
            engine::BackendKind::Postgres, 4);
        QCOMPARE(f.params.size(), 4);
        QCOMPARE(f.params[0].typeId(), int(QMetaType::LongLong));
        QCOMPARE(f.params[0].toLongLong(), 5);
        QCOMPARE(f.params[1].toDate(), QDate(2024, 3, 10));
        // an amount, exact: compared as the stored count
        QVERIFY(f.params[2].metaType() == QMetaType::fromType<engine::Currency>());
        // The amount 2 is counted in ten-thousandths, hence 20000. The type is checked first
        // because value() would return a default amount for an unrelated type.
        QCOMPARE(f.params[2].value<engine::Currency>().count(), qint64(20000));
        QCOMPARE(f.params[3], QVariant(QStringLiteral("7")));
        // Starting at 4, four literals take $4 to $7. The check after it makes sure that the date
        // is passed as a parameter and not also written into the SQL.
        for (const char *n : {"$4", "$5", "$6", "$7"})
            QVERIFY2(f.sql.contains(QLatin1String(n)), qPrintable(f.sql));
        QVERIFY2(!f.sql.contains(QLatin1String("2024")), qPrintable(f.sql));
    }

    // A filter of blanks gives an empty condition, so a caller has to leave out its WHERE part;
    // "AND ()" would not be valid SQL.
    void blankFilterHasNoCondition()
    {
        const engine::TableInfo t = makeTable(QStringLiteral("T"), {"A:Integer"});
        const engine::TranslatedFilter f = engine::translateFilter(QStringLiteral("  "), t, engine::BackendKind::Sqlite);
        QVERIFY(f.sql.isEmpty());
        QVERIFY(f.params.isEmpty());
    }

    // The messages are fragments looked for inside the full text, so wording around them may
    // change without breaking a row.
    void invalidFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown field") << "Colour = 'Red'" << "Unknown column 'Colour'";
        QTest::newRow("missing value") << "Folder = " << "Expected a value";
        QTest::newRow("unterminated string") << "Folder = 'Inbox" << "Unterminated string";
        QTest::newRow("parameter") << "Folder = :F" << "cannot hold parameters";
        QTest::newRow("aggregate") << "Count(*) > 1" << "COUNT is not allowed";
        QTest::newRow("trailing text") << "Folder = 'a' 'b'" << "Unexpected text after the end of the filter";
        QTest::newRow("other table") << "Other.Folder = 'a'" << "Unknown table or alias 'Other'";
    }
    void invalidFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, message);
        const engine::TableInfo mail = makeTable(QStringLiteral("MailBox"), {"Folder:String:50"});
        try {
            engine::translateFilter(filter, mail, engine::BackendKind::Sqlite);
            // Reached only when the translation returned normally, which means that the invalid
            // filter was accepted.
            QFAIL("no error raised");
        } catch (const EDBISAMEngineError &e) {
            // All these mistakes share one error code, so the message is what tells the rows
            // apart.
            QCOMPARE(e.ErrorCode, int(engine::InvalidSql));
            QVERIFY2(e.Message.contains(message), qPrintable(e.Message));
        }
    }
};

VANTORELL_TEST(TestFilterTranslate)
#include "tst_FilterTranslate.moc"
