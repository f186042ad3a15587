/*
 * Runs DatasetPipeline over a real database table, both through a complete report and by direct
 * calls. The report test puts two pipelines on one table, one for all records and one for the
 * current record, so they share a single cursor. The report is rendered to pages in memory and the
 * texts on them are compared. The second test covers a table without rows and one that has been
 * closed.
 */
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestMain.h"

#include "engine/Field.h"
#include "engine/Table.h"
#include "reports/Pipeline.h"

#include <QTest>

using namespace reports;
using engine::FieldType;

namespace {

// A size of 0, the default, is what the Price field passes, as it gives no length.
engine::FieldDef field(const QString &name, FieldType type, int size = 0)
{
    engine::FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// A table of priced items: "Bolt" 0.25, "Nut" 0.10, "Washer" 0.05.
std::unique_ptr<engine::Table> itemsTable(engine::Database &db, int rows)
{
    // The field definitions have to be set before createTable, and the table has to be open before
    // rows are appended.
    auto t = std::make_unique<engine::Table>(db, QStringLiteral("Items"));
    t->fieldDefs() = {field(QStringLiteral("Name"), FieldType::String, 20),
                      field(QStringLiteral("Price"), FieldType::Currency)};
    t->createTable();
    t->open();
    const QStringList names{QStringLiteral("Bolt"), QStringLiteral("Nut"), QStringLiteral("Washer")};
    const QStringList prices{QStringLiteral("0.25"), QStringLiteral("0.10"), QStringLiteral("0.05")};
    // rows may be 0 to 3, since names and prices hold three entries and at() must stay in range.
    // With 0 the table is open but empty.
    for (int i = 0; i < rows; ++i) {
        t->append();
        t->fieldByName(QStringLiteral("Name")).setValue(names.at(i));
        // The price goes in as text, so 0.10 does not pass through a double in this test before it
        // reaches the Currency field.
        t->fieldByName(QStringLiteral("Price")).setAsString(prices.at(i));
        t->post();
    }
    return t;
}

// Current takes its data from the report's own pipeline, Header, while Extra names that pipeline
// itself because it sits in the summary. Sum names none and is expected to total the rows of
// Items.
const QByteArray itemsLayout = R"(
report paper=50.8x101.6 margins=0,0,0,0 pipeline=Header
band pageheader height=24
  dbtext Current at=0,0,100,24 field=Name
band detail height=24 pipeline=Items
  dbtext Name at=0,0,100,24 field=Name
  dbtext Price at=100,0,92,24 field=Price format="#0.00"
band summary height=24
  dbcalc Sum at=100,0,92,24 field=Price format="#0.00"
  dbtext Extra at=0,0,100,24 pipeline=Header field=Shown
)";

}

class TestDatasetPipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A report over a table: the detail band walks every row from the
    // first, the header pipeline gives only the current row, Currency values
    // add up exactly, and the table's cursor is back where it was.
    void reportOverTable_data() { CompanyTestDb::addBackendRows(); }
    void reportOverTable()
    {
        COMPANY_TEST_DB(t);
        auto items = itemsTable(t->db(), 3);
        // The second of three rows is neither first nor last, so a cursor left at either end by
        // the detail band would show up in the checks on Current and on the table.
        items->first();
        items->next();   // "Nut" is current
        // Both pipelines get a plain pointer to the table, and the report gets their addresses.
        // The declaration order makes the report go first, then the pipelines, then the table.
        DatasetPipeline all(QStringLiteral("Items"), items.get(), DatasetPipeline::AllRecords);
        DatasetPipeline current(QStringLiteral("Header"), items.get(), DatasetPipeline::CurrentRecord);
        current.addField(QStringLiteral("Shown"), [] { return QStringLiteral("computed"); });
        auto report = parseLayout(itemsLayout);
        report->setPipeline(QStringLiteral("Items"), &all);
        report->setPipeline(QStringLiteral("Header"), &current);
        const auto pages = ReportTest::pagesOf(*report);
        QCOMPARE(pages.size(), size_t(1));
        const Page &p = pages[0];
        // Name is printed once per detail row, so its texts are gathered from the page's items in
        // drawing order.
        QStringList names;
        for (const DrawItem &i : p.items)
            if (i.component == QLatin1String("Name"))
                names << i.text;
        QCOMPARE(names, (QStringList{QStringLiteral("Bolt"), QStringLiteral("Nut"), QStringLiteral("Washer")}));
        QCOMPARE(p.textOf(QStringLiteral("Current")), QStringLiteral("Nut"));
        // 0.25 + 0.10 + 0.05 = 0.40, and the format keeps the last zero.
        QCOMPARE(p.textOf(QStringLiteral("Sum")), QStringLiteral("0.40"));
        QCOMPARE(p.textOf(QStringLiteral("Extra")), QStringLiteral("computed"));
        QCOMPARE(items->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Nut"));
    }

    // An empty or closed dataset gives no record, and fields read empty.
    void emptyAndClosed_data() { CompanyTestDb::addBackendRows(); }
    void emptyAndClosed()
    {
        COMPANY_TEST_DB(t);
        auto items = itemsTable(t->db(), 0);
        // Both ranges must end at once on an empty table: even CurrentRecord, which otherwise
        // gives one record, has none to give.
        for (auto range : {DatasetPipeline::AllRecords, DatasetPipeline::CurrentRecord}) {
            DatasetPipeline p(QStringLiteral("Items"), items.get(), range);
            p.open();
            p.first();
            QVERIFY(p.eof());
            QVERIFY(!p.value(QStringLiteral("Name")).isValid());
        }
        items->close();
        DatasetPipeline closed(QStringLiteral("Items"), items.get(), DatasetPipeline::CurrentRecord);
        // Opening a pipeline on a closed table must not throw. It is at its end straight away,
        // without a call to first().
        closed.open();
        QVERIFY(closed.eof());
        QCOMPARE(closed.text(QStringLiteral("Name")), QString());
    }
};

VANTORELL_TEST(TestDatasetPipeline)
#include "tst_DatasetPipeline.moc"
