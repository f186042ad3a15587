// The data format of a database: a new database is marked with the current
// format, one written before formats were marked (Currency as doubles) is
// converted in place when opened, one of a newer format is refused.
#include "engine/CatalogFormat.h"
#include "engine/CatalogStore.h"
#include "engine/Connection.h"
#include "engine/Currency.h"
#include "engine/Dialect.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "engine/TableSchema.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <algorithm>

using namespace engine;
using namespace testtables;

namespace {

// "Ledger": Code String 6 (primary), Amount Currency, Budget Currency,
// Count Integer. Laid out as the engine wrote it before Currency was exact:
// the catalog without a format row, the money columns binary doubles.
void writeFormat1(Connection &c, const QList<std::tuple<QString, QVariant, QVariant>> &rows)
{
    TableDef d;
    d.name = QStringLiteral("Ledger");
    d.fields = {fixture::field(QStringLiteral("Code"), FieldType::String, 6),
                fixture::field(QStringLiteral("Amount"), FieldType::Currency),
                fixture::field(QStringLiteral("Budget"), FieldType::Currency),
                fixture::field(QStringLiteral("Count"), FieldType::Integer)};
    d.indexes = {fixture::primary(QStringLiteral("Code")), fixture::index(QStringLiteral("ByAmount"), QStringLiteral("Amount"))};
    catalog::ensure(c);
    StoredTable t = schema::createTable(c, d);
    const bool pg = c.kind() == BackendKind::Postgres;
    c.exec(QStringLiteral("DROP TABLE \"ledger\""));
    c.exec(QStringLiteral("CREATE TABLE \"ledger\" (%1, \"code\" %2, \"amount\" %3, \"budget\" %3, \"count\" %4)")
               .arg(dialect::recordIdColumn(c.kind()),
                    pg ? QStringLiteral("varchar(6)") : QStringLiteral("VARCHAR(6)"),
                    pg ? QStringLiteral("double precision") : QStringLiteral("CURRENCY DOUBLE"),
                    pg ? QStringLiteral("integer") : QStringLiteral("INTEGER")));
    schema::recreateIndexes(c, t);
    for (const auto &[code, amount, budget] : rows)
        c.exec(QStringLiteral("INSERT INTO \"ledger\" (\"code\", \"amount\", \"budget\", \"count\") VALUES ($1, $2, $3, 1)"),
               {code, amount, budget});
    if (!pg)   // a row deleted at the end: its number is not used again
        c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 40 WHERE name = 'ledger'"));
}

Currency money(const char *text) { return *Currency::parse(QString::fromLatin1(text)); }

const QStringList oldNames{QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("émile"),
                           QStringLiteral("Zed"), QStringLiteral("Émile2"), QStringLiteral("_x")};

// "Names": Code Integer (primary), Name String 20 with an index "ByName" and
// a case-blind one "ByNameNoCase"; marked format 2 and laid out as the engine
// wrote it before texts compared by character codes: on PostgreSQL the text
// column under a language's collation (a server whose default is en-US), the
// case-blind index on the back end's own lower() on both.
void writeOldTextLayout(Connection &c)
{
    TableDef d;
    d.name = QStringLiteral("Names");
    d.fields = {fixture::field(QStringLiteral("Code"), FieldType::Integer),
                fixture::field(QStringLiteral("Name"), FieldType::String, 20)};
    d.indexes = {fixture::primary(QStringLiteral("Code")), fixture::index(QStringLiteral("ByName"), QStringLiteral("Name")),
                 fixture::index(QStringLiteral("ByNameNoCase"), QStringLiteral("Name"), false, true)};
    StoredTable t = schema::createTable(c, d);
    const bool pg = c.kind() == BackendKind::Postgres;
    c.exec(QStringLiteral("DROP TABLE \"names\""));
    c.exec(QStringLiteral("CREATE TABLE \"names\" (%1, \"code\" %2, \"name\" %3)")
               .arg(dialect::recordIdColumn(c.kind()), pg ? QStringLiteral("integer") : QStringLiteral("INTEGER"),
                    pg ? QStringLiteral("varchar(20) COLLATE \"en-US-x-icu\"") : QStringLiteral("VARCHAR(20)")));
    const QString order = pg ? QStringLiteral(" ASC NULLS FIRST") : QStringLiteral(" ASC");
    const QString recordId = pg ? QStringLiteral(", \"recordid\"") + order : QString();
    c.exec(QStringLiteral("CREATE UNIQUE INDEX \"%1\" ON \"names\" (\"code\"%2)").arg(t.indexNames[0], order));
    c.exec(QStringLiteral("CREATE INDEX \"%1\" ON \"names\" (\"name\"%2%3)").arg(t.indexNames[1], order, recordId));
    c.exec(QStringLiteral("CREATE INDEX \"%1\" ON \"names\" (lower(\"name\")%2%3)").arg(t.indexNames[2], order, recordId));
    for (int i = 0; i < oldNames.size(); ++i)
        c.exec(QStringLiteral("INSERT INTO \"names\" (\"code\", \"name\") VALUES ($1, $2)"), {i + 1, oldNames[i]});
    c.exec(QStringLiteral("UPDATE \"vantorell$format\" SET \"version\" = 2"));
}

// The names in character-code order, and folded to lower case first.
QStringList byCodes(QStringList names, bool caseBlind)
{
    std::sort(names.begin(), names.end(), [caseBlind](const QString &a, const QString &b) {
        return caseBlind ? a.toLower() < b.toLower() : a < b;
    });
    return names;
}

}

class TestCatalogFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newDatabaseIsMarked_data() { EngineFixture::addBackendRows(); }
    void newDatabaseIsMarked()
    {
        ENGINE_FIXTURE(fx);
        fx->db().open();
        const auto raw = fx->rawConnection();
        QCOMPARE(catalog::storedFormat(*raw), catalog::CurrentFormat);
        QVERIFY(!fx->db().tableNames().contains(catalog::formatTableName(), Qt::CaseInsensitive));
    }

    // Amounts stored as doubles become exact counts, in one step at the
    // first open; rows, their numbers, NULLs and indexes are kept.
    void convertsFormat1_data() { EngineFixture::addBackendRows(); }
    void convertsFormat1()
    {
        QFETCH(QString, backend);
        QString why;
        auto fx = EngineFixture::create(backend, &why);
        if (!fx && why.startsWith(QLatin1String("skip: ")))
            QSKIP(qPrintable(why.mid(6)));
        QVERIFY2(fx, qPrintable(why));
        {
            const auto raw = fx->rawConnection();
            // Laid out afresh before the engine marks the database.
            raw->exec(QStringLiteral("DROP TABLE IF EXISTS \"vantorell$format\""));
            writeFormat1(*raw, {{QStringLiteral("A"), 12.345, 0.1},
                                {QStringLiteral("B"), 3 * 1.245, QVariant()},
                                {QStringLiteral("C"), -0.005, 1234567.8901}});
            QCOMPARE(catalog::storedFormat(*raw), 1);
        }
        fx->db().close();
        fx->db().open();
        Table t(fx->db(), QStringLiteral("Ledger"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("Amount")),
                 (QStringList{QStringLiteral("12.345"), QStringLiteral("3.735"), QStringLiteral("-0.005")}));
        QCOMPARE(column(t, QStringLiteral("Budget")), (QStringList{QStringLiteral("0.1"), QString(), QStringLiteral("1234567.8901")}));
        QCOMPARE(column(t, QStringLiteral("Count")), (QStringList{"1", "1", "1"}));
        t.first();
        QCOMPARE(t.fieldByName(QStringLiteral("Amount")).asCurrency(), money("12.345"));
        // The indexes are there again and serve.
        t.setIndexName(QStringLiteral("ByAmount"));
        QCOMPARE(column(t, QStringLiteral("Code")), (QStringList{"C", "B", "A"}));
        QVERIFY(t.findKey({QStringLiteral("3.735")}));
        t.setIndexName(QString());
        QVERIFY(t.findKey({QStringLiteral("C")}));
        // Rows added now continue the numbering; SQL sums exact amounts.
        t.append();
        t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("D"));
        t.fieldByName(QStringLiteral("Amount")).setAsString(QStringLiteral("0.0001"));
        t.post();
        QCOMPARE(errorCode([&] {
                     t.append();
                     t.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("A"));
                     t.post();
                 }),
                 int(KeyViolation));
        t.cancel();
        Query q(fx->db());
        q.setSql({QStringLiteral("Select Sum(Amount) from Ledger")});
        q.open();
        QCOMPARE(q.field(0).asCurrency(), money("16.0751"));
        const auto raw = fx->rawConnection();
        QCOMPARE(catalog::storedFormat(*raw), catalog::CurrentFormat);
        auto r = raw->select(QStringLiteral("SELECT \"amount\", \"recordid\" FROM \"ledger\" WHERE \"code\" = 'B'"));
        QVERIFY(r->next());
        QCOMPARE(r->value(0).typeId(), int(QMetaType::LongLong));
        QCOMPARE(r->value(0).toLongLong(), qint64(37350));
        QCOMPARE(r->value(1).toLongLong(), qint64(2));
        if (raw->kind() == BackendKind::Sqlite) {
            auto d = raw->select(QStringLiteral("SELECT MAX(\"recordid\") FROM \"ledger\""));
            QVERIFY(d->next());
            QCOMPARE(d->value(0).toLongLong(), qint64(41));
        }
        // A second open finds nothing to do.
        fx->db().close();
        fx->db().open();
        Table again(fx->db(), QStringLiteral("Ledger"));
        again.open();
        QCOMPARE(column(again, QStringLiteral("Amount")).first(), QStringLiteral("12.345"));
    }

    // A database whose texts and case-blind indexes have the old layout:
    // opening it rebuilds them, so a table's index order, a query's ORDER BY
    // and the program's own comparison of texts agree; case-blind keys fold
    // accented letters.
    void convertsOldTextOrder_data() { EngineFixture::addBackendRows(); }
    void convertsOldTextOrder()
    {
        ENGINE_FIXTURE(fx);
        fx->db().open();
        fx->db().close();
        {
            const auto raw = fx->rawConnection();
            writeOldTextLayout(*raw);
            QCOMPARE(catalog::storedFormat(*raw), 2);
        }
        fx->db().open();
        Table t(fx->db(), QStringLiteral("Names"));
        t.setIndexName(QStringLiteral("ByName"));
        t.open();
        QCOMPARE(column(t, QStringLiteral("Name")), byCodes(oldNames, false));
        Query q(fx->db());
        q.setSql({QStringLiteral("SELECT Name FROM Names ORDER BY Name")});
        q.open();
        QCOMPARE(column(q, QStringLiteral("Name")), byCodes(oldNames, false));
        t.setIndexName(QStringLiteral("ByNameNoCase"));
        QCOMPARE(column(t, QStringLiteral("Name")), byCodes(oldNames, true));
        QVERIFY(t.findKey({QStringLiteral("ÉMILE")}));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("émile"));
        t.setIndexName(QString());
        QVERIFY(t.findKey({5}));
        QCOMPARE(t.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Émile2"));

        // The physical indexes are the ones a new table gets.
        const auto raw = fx->rawConnection();
        QCOMPARE(catalog::storedFormat(*raw), catalog::CurrentFormat);
        const bool pg = raw->kind() == BackendKind::Postgres;
        auto r = raw->select(pg ? QStringLiteral("SELECT indexdef FROM pg_indexes WHERE tablename = 'names' "
                                                 "AND schemaname = current_schema()")
                                : QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'names' "
                                                 "AND sql IS NOT NULL"));
        QStringList definitions;
        while (r->next())
            definitions << r->value(0).toString();
        QCOMPARE(definitions.size(), pg ? 4 : 3);   // PostgreSQL: the row number's key too
        const QString fold = pg ? QStringLiteral("und-x-icu") : QStringLiteral("vt_lower(");
        QCOMPARE(definitions.filter(QStringLiteral("lower(")).size(), 1);
        QCOMPARE(definitions.filter(fold).size(), 1);
        if (pg) {
            auto collation = raw->select(QStringLiteral("SELECT collation_name FROM information_schema.columns "
                                                        "WHERE table_schema = current_schema() AND table_name = 'names' "
                                                        "AND column_name = 'name'"));
            QVERIFY(collation->next());
            QCOMPARE(collation->value(0).toString(), QStringLiteral("C"));
        }
    }

    // A database of a format this program does not know is not touched.
    void refusesNewerFormat_data() { EngineFixture::addBackendRows(); }
    void refusesNewerFormat()
    {
        ENGINE_FIXTURE(fx);
        fx->db().open();
        fx->db().close();
        {
            const auto raw = fx->rawConnection();
            raw->exec(QStringLiteral("UPDATE \"vantorell$format\" SET \"version\" = $1"), {qint64(catalog::CurrentFormat + 1)});
        }
        try {
            fx->db().open();
            QFAIL("a database of a newer format was opened");
        } catch (const EDBISAMEngineError &e) {
            QCOMPARE(e.ErrorCode, int(InvalidOperation));
            QVERIFY2(e.Message.contains(QStringLiteral("newer version of the program")), qPrintable(e.Message));
        }
        const auto raw = fx->rawConnection();
        QCOMPARE(catalog::storedFormat(*raw), catalog::CurrentFormat + 1);
    }
};

VANTORELL_TEST(TestCatalogFormat)
#include "tst_CatalogFormat.moc"
