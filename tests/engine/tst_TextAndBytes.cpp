/*
 * Runs the same text, byte and date checks on several back ends and expects one answer from all.
 * The text tests also run on "postgres-icu", for which TEXT_FIXTURE makes a database with a
 * linguistic collation and points the engine at it before the engine fixture is created. Expected
 * orders are worked out in C++ from sampleNames by byCodes() and byFoldedCase(), so they do not
 * depend on any database's sorting. The memo and date tests mostly close and reopen a table before
 * reading, to see what was stored and not what was just set.
 */
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTest>
#include <libpq-fe.h>

using namespace engine;
using namespace testtables;

namespace {

const QString kName = QStringLiteral("Name");

// A PostgreSQL database whose default collation is ICU en-US (where "a" < "B"
// < "b" and "_" sorts before letters, unlike character codes), made the
// server database of the engine for the test's length through
// VANTORELL_PG_DATABASE. Skips when the server cannot make one.
class IcuServerDatabase
{
public:
    // The process id in the name keeps test runs on one server apart. If the database cannot be
    // made, the environment stays untouched, made() stays false and error() holds the server's
    // message.
    IcuServerDatabase()
    {
        m_name = QStringLiteral("vantorell_icu_%1").arg(QCoreApplication::applicationPid()).toUtf8();
        // PostgreSQL lets a new database differ in locale from its template only when that
        // template is template0.
        if (!command("CREATE DATABASE " + m_name + " LOCALE_PROVIDER icu ICU_LOCALE 'en-US' TEMPLATE template0"))
            return;
        // qgetenv gives an empty value both for a variable that is unset and for one that is
        // empty, so whether it was set is remembered separately.
        m_wasSet = qEnvironmentVariableIsSet("VANTORELL_PG_DATABASE");
        m_saved = qgetenv("VANTORELL_PG_DATABASE");
        qputenv("VANTORELL_PG_DATABASE", m_name);
        m_made = true;
    }
    // Puts the environment back as it was and drops the database, but only if the constructor got
    // that far. FORCE ends connections still open to it, which would otherwise make the server
    // refuse the drop.
    ~IcuServerDatabase()
    {
        if (!m_made)
            return;
        if (m_wasSet)
            qputenv("VANTORELL_PG_DATABASE", m_saved);
        else
            qunsetenv("VANTORELL_PG_DATABASE");
        command("DROP DATABASE IF EXISTS " + m_name + " WITH (FORCE)");
    }
    bool made() const { return m_made; }
    QString error() const { return m_error; }

private:
    // Runs one statement on a connection of its own and keeps the message if it fails. It connects
    // to the "postgres" database because a database cannot be dropped over a connection to itself.
    bool command(const QByteArray &sql)
    {
        // These arrays own the text that the pointers in values refer to, so they must live until
        // the connection is made. libpq treats an empty host or port as not given and uses its
        // default.
        const QByteArray host = qgetenv("VANTORELL_PG_HOST"), port = qgetenv("VANTORELL_PG_PORT"),
                         user = qEnvironmentVariableIsSet("VANTORELL_PG_USER") ? qgetenv("VANTORELL_PG_USER") : "postgres";
        const char *keys[] = {"host", "port", "user", "dbname", nullptr};
        const char *values[] = {host.constData(), port.constData(), user.constData(), "postgres", nullptr};
        PGconn *c = PQconnectdbParams(keys, values, 0);
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult *r = PQexec(c, sql.constData());
            // CREATE and DROP DATABASE return no rows, so success is PGRES_COMMAND_OK and not
            // PGRES_TUPLES_OK.
            ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            // The message belongs to the result or the connection, so it is copied before PQclear
            // or PQfinish frees it.
            if (!ok)
                m_error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
        } else {
            m_error = QString::fromUtf8(PQerrorMessage(c));
        }
        // A failed connection attempt also leaves an object to be freed, so this runs on both
        // paths.
        PQfinish(c);
        return ok;
    }

    QByteArray m_name;
    QByteArray m_saved;
    bool m_wasSet = false;
    bool m_made = false;
    QString m_error;
};

void addBackendRowsWithIcu()
{
    EngineFixture::addBackendRows();
    QTest::newRow("postgres-icu") << QStringLiteral("postgres-icu");
}

// Both indexes cover Name, so a test can read the same rows in two orders by choosing ByName or
// NoCase. There is no primary index, and a test that needs one replaces the list.
TableDef names()
{
    TableDef def;
    def.name = QStringLiteral("Names");
    def.fields = {fixture::field(kName, FieldType::String, 20), fixture::field(QStringLiteral("Note"), FieldType::Memo)};
    def.indexes = {fixture::index(QStringLiteral("ByName"), kName),
                   fixture::index(QStringLiteral("NoCase"), kName, false, true)};
    return def;
}

// A refused post leaves through the exception, and the local Table goes with it, so a caller can
// expect the error and carry on with the database.
void addNames(Database &db, const QStringList &values)
{
    Table t(db, QStringLiteral("Names"));
    t.open();
    for (const QString &v : values) {
        t.append();
        t.fieldByName(kName).setAsString(v);
        t.post();
    }
}

QStringList queryColumn(Database &db, const QString &sql)
{
    Query q(db);
    q.setSql({sql});
    q.open();
    return column(q, kName);
}

// QString's < compares UTF-16 code units and knows no locale. The samples come out as B, Zed, _x,
// a, a b, ab, b, Ärger, émile: capitals before "_" (95), "_" before small letters, accented
// letters last.
QStringList byCodes(QStringList values)
{
    std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) { return a < b; });
    return values;
}

// The sort is stable because "b" and "B" are equal once folded. They keep the order of the list,
// "b" first, which is also the order in which the rows are added. The result is _x, a, a b, ab, b,
// B, Zed, Ärger, émile.
QStringList byFoldedCase(QStringList values)
{
    std::stable_sort(values.begin(), values.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return values;
}

// Picked so that character codes and a linguistic collation disagree: both cases of one letter, an
// underscore, a space inside a word, and accented first letters.
const QStringList sampleNames{QStringLiteral("b"),     QStringLiteral("_x"), QStringLiteral("B"),
                              QStringLiteral("Zed"),   QStringLiteral("a"),  QStringLiteral("émile"),
                              QStringLiteral("Ärger"), QStringLiteral("a b"), QStringLiteral("ab")};

}

// A macro, because QSKIP and QFAIL return from the function they stand in and so must stand in the
// test itself. icu_ is declared before fx, so the engine fixture is destroyed before the database
// under it is dropped. The fixture is asked for plain "postgres", as only the environment variable
// tells the two apart.
#define TEXT_FIXTURE(fx)                                                                 \
    QFETCH(QString, backend);                                                            \
    std::unique_ptr<IcuServerDatabase> icu_;                                             \
    if (backend == QLatin1String("postgres-icu")) {                                      \
        if (qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT"))                            \
            QSKIP("VANTORELL_PG_PORT is not set (no test PostgreSQL server)");           \
        icu_ = std::make_unique<IcuServerDatabase>();                                    \
        if (!icu_->made())                                                               \
            QSKIP(qPrintable(QStringLiteral("no ICU database: ") + icu_->error()));      \
    }                                                                                    \
    std::unique_ptr<EngineFixture> fx;                                                   \
    {                                                                                    \
        QString why_;                                                                    \
        fx = EngineFixture::create(icu_ ? QStringLiteral("postgres") : backend, &why_);  \
        if (!fx && why_.startsWith(QLatin1String("skip: ")))                             \
            QSKIP(qPrintable(why_.mid(6)));                                              \
        if (!fx)                                                                         \
            QFAIL(qPrintable(why_));                                                     \
    }

// Text order and case-blind keys the same on every back end, whatever the
// server's locale; memo and BLOB fields that keep any bytes; dates given as
// day numbers.
class TestTextAndBytes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void indexOrderAndOrderByAgreeByCharacterCodes_data() { addBackendRowsWithIcu(); }
    void indexOrderAndOrderByAgreeByCharacterCodes()
    {
        TEXT_FIXTURE(fx);
        create(fx->db(), names());
        addNames(fx->db(), sampleNames);

        Table t(fx->db(), QStringLiteral("Names"));
        t.setIndexName(QStringLiteral("ByName"));
        t.open();
        const QStringList tableOrder = column(t, kName);
        QCOMPARE(tableOrder, byCodes(sampleNames));
        // The table's index and the query's ORDER BY are two ways to an order; they must agree
        // with each other and with the order worked out in C++.
        QCOMPARE(queryColumn(fx->db(), QStringLiteral("Select Name From Names Order by Name")), tableOrder);
        QCOMPARE(columnBackwards(t, kName), tableOrder);

        // Searches that page by key land where the order says.
        QVERIFY(t.findKey({QStringLiteral("_x")}));
        t.next();
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("a"));
        // No row is "Zz", so the search stops at the next greater key. "Zed" is smaller, since "e"
        // comes before "z", and after the capitals comes "_x".
        t.findNearest({QStringLiteral("Zz")});
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("_x"));
        // Both ends belong to the range. "ab" stays out because a space (32) sorts before "b"
        // (98), which puts "ab" after "a b".
        t.setRange({QStringLiteral("B")}, {QStringLiteral("a b")});
        QCOMPARE(column(t, kName), (QStringList{"B", "Zed", "_x", "a", "a b"}));
    }

    void caseBlindIndexFoldsEveryLetter_data() { addBackendRowsWithIcu(); }
    void caseBlindIndexFoldsEveryLetter()
    {
        TEXT_FIXTURE(fx);
        create(fx->db(), names());
        addNames(fx->db(), sampleNames);

        Table t(fx->db(), QStringLiteral("Names"));
        t.setIndexName(QStringLiteral("NoCase"));
        t.open();
        const QStringList tableOrder = column(t, kName);
        QCOMPARE(tableOrder, byFoldedCase(sampleNames));
        // A query over the same key gives the same order.
        QCOMPARE(queryColumn(fx->db(), QStringLiteral("Select Name From Names Order by Lower(Name)")), tableOrder);

        // The accented letters must fold as well; folding only A to Z would miss both of these
        // keys.
        QVERIFY(t.findKey({QStringLiteral("ÉMILE")}));
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("émile"));
        QVERIFY(t.findKey({QStringLiteral("ärger")}));
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("Ärger"));
        t.first();
        // The first flag makes locate ignore case, the second lets the value match just the
        // beginning. "Émile" is found with the first flag and not without it; "äR" needs both to
        // reach "Ärger".
        QVERIFY(t.locate(kName, QStringLiteral("Émile"), {true, false}));
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("émile"));
        QVERIFY(!t.locate(kName, QStringLiteral("Émile"), {false, false}));
        QVERIFY(t.locate(kName, QStringLiteral("äR"), {true, true}));
        QCOMPARE(t.fieldByName(kName).asString(), QStringLiteral("Ärger"));
        // SQLite's built-in upper() changes ASCII letters only and would find nothing here, so the
        // engine's SQL has to fold "é" itself.
        QCOMPARE(queryColumn(fx->db(), QStringLiteral("Select Name From Names Where Upper(Name) = 'ÉMILE'")),
                 QStringList{QStringLiteral("émile")});
    }

    void uniqueCaseBlindKeyRefusesAnotherCase_data() { addBackendRowsWithIcu(); }
    void uniqueCaseBlindKeyRefusesAnotherCase()
    {
        TEXT_FIXTURE(fx);
        TableDef def = names();
        // One case-blind primary index takes the place of both secondary ones, so Name must now be
        // unique when case is ignored.
        def.indexes = {fixture::primary(kName, true)};
        create(fx->db(), def);
        addNames(fx->db(), {QStringLiteral("Émile")});
        QCOMPARE(errorCode([&] { addNames(fx->db(), {QStringLiteral("émile")}); }), int(KeyViolation));
        addNames(fx->db(), {QStringLiteral("Emile")});   // another letter, not another case
        Table t(fx->db(), QStringLiteral("Names"));
        t.open();
        // Folded, the keys are "emile" and "émile", and "e" (101) comes before "é" (233), so the
        // row added second is read first.
        QCOMPARE(column(t, kName), (QStringList{"Emile", "Émile"}));
        // A query without ORDER BY reads the table in its primary index's order.
        QCOMPARE(queryColumn(fx->db(), QStringLiteral("Select * From Names")), (QStringList{"Emile", "Émile"}));
    }

    void memoAndBlobKeepAnyBytes_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("bytes");
        // "\xA3" is kept apart from "12" because the escape would swallow those digits. The NUL
        // case gives its length, 4, because a QByteArray made from a plain string stops at the
        // first NUL.
        const QList<QPair<const char *, QByteArray>> cases{
            {"euro sign in Windows-1252", QByteArray("price \x80 5")},
            {"pound sign in Windows-1252", QByteArray("\xA3") + "12"},
            {"carriage returns", QByteArray("line 1\r\nline 2\r")},
            {"escape", QByteArray("\x1B[1mbold\x1B[0m")},
            {"NUL inside", QByteArray("a\0b\0", 4)},
            {"UTF-8 text", QByteArray("Émile \xE2\x82\xAC")},
            {"every byte", [] {
                 // Every value from 0 to 255 once. The counter is an int because an 8-bit one
                 // could never reach 256 and the loop would not end.
                 QByteArray all;
                 for (int i = 0; i < 256; ++i)
                     all += char(i);
                 return all;
             }()},
        };
        for (const char *backend : {"sqlite", "postgres"})
            for (const auto &c : cases)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(backend), QLatin1String(c.first))))
                    << QString::fromLatin1(backend) << c.second;
    }
    void memoAndBlobKeepAnyBytes()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(QByteArray, bytes);
        TableDef def;
        def.name = QStringLiteral("Mail");
        def.fields = {fixture::field(QStringLiteral("ID"), FieldType::Integer),
                      fixture::field(QStringLiteral("Body"), FieldType::Memo),
                      fixture::field(QStringLiteral("Raw"), FieldType::Blob)};
        def.indexes = {fixture::primary(QStringLiteral("ID"))};
        create(fx->db(), def);
        {
            // This table is gone at the end of the block, so the reads further down go through a
            // fresh one and see what the database kept.
            Table t(fx->db(), QStringLiteral("Mail"));
            t.open();
            t.append();
            t.fieldByName(QStringLiteral("ID")).setAsInteger(1);
            t.fieldByName(QStringLiteral("Body")).setAsBytes(bytes);
            // Raw is filled through a stream and Body directly, so both ways in are covered. The
            // buffer reads from bytes itself and is opened read-only, which leaves the expected
            // value unchanged.
            QBuffer in(&bytes);
            in.open(QIODevice::ReadOnly);
            t.fieldByName(QStringLiteral("Raw")).loadFromStream(in);
            t.post();
            QCOMPARE(t.fieldByName(QStringLiteral("Body")).asBytes(), bytes);
        }
        Table t(fx->db(), QStringLiteral("Mail"));
        t.open();
        QCOMPARE(t.fieldByName(QStringLiteral("Body")).asBytes(), bytes);
        QCOMPARE(t.fieldByName(QStringLiteral("Raw")).asBytes(), bytes);
        QByteArray saved;
        QBuffer out(&saved);
        out.open(QIODevice::WriteOnly);
        t.fieldByName(QStringLiteral("Body")).saveToStream(out);
        QCOMPARE(saved, bytes);

        // Editing another field keeps the memo's bytes; a query reads them too.
        t.edit();
        // This changes the primary key of the row while Body and Raw are left alone, so the update
        // must find the row by its old key.
        t.fieldByName(QStringLiteral("ID")).setAsInteger(2);
        t.post();
        Query q(fx->db());
        q.setSql({QStringLiteral("Select Body, Raw From Mail")});
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("Body")).asBytes(), bytes);
        QCOMPARE(q.fieldByName(QStringLiteral("Raw")).asBytes(), bytes);
    }

    void memoBytesReadAsWindows1252Text_data() { EngineFixture::addBackendRows(); }
    void memoBytesReadAsWindows1252Text()
    {
        ENGINE_FIXTURE(fx);
        TableDef def;
        def.name = QStringLiteral("Notes");
        def.fields = {fixture::field(QStringLiteral("Body"), FieldType::Memo)};
        create(fx->db(), def);
        Table t(fx->db(), QStringLiteral("Notes"));
        t.open();
        t.append();
        // In Windows-1252 these bytes are € (0x80), £ (0xA3) and é (0xE9). Together they are not
        // valid UTF-8, so reading them as UTF-8 could not give the expected text.
        t.fieldByName(QStringLiteral("Body")).setAsBytes(QByteArray("\x80\xA3 caf\xE9"));
        t.post();
        t.close();
        t.open();
        QCOMPARE(t.fieldByName(QStringLiteral("Body")).asString(), QStringLiteral("€£ café"));
        // Text set as text is UTF-8 underneath.
        t.edit();
        t.fieldByName(QStringLiteral("Body")).setAsString(QStringLiteral("€"));
        t.post();
        t.close();
        t.open();
        // The euro sign is three bytes in UTF-8, not the single 0x80 that the first memo held for
        // the same character.
        QCOMPARE(t.fieldByName(QStringLiteral("Body")).asBytes(), QByteArray("\xE2\x82\xAC"));
    }

    void dateDefaultOfDayZero_data() { EngineFixture::addBackendRows(); }
    void dateDefaultOfDayZero()
    {
        ENGINE_FIXTURE(fx);
        TableDef def;
        def.name = QStringLiteral("Dated");
        // "When" is a reserved word in SQL, so the table works only if field names are quoted in
        // the statements sent.
        def.fields = {fixture::field(QStringLiteral("ID"), FieldType::Integer),
                      fixture::field(QStringLiteral("When"), FieldType::Date),
                      fixture::field(QStringLiteral("Stamp"), FieldType::DateTime)};
        // Defaults are given as text holding a day number. Day 0 is 30 December 1899; 1.5 is one
        // day later plus half a day, so 31 December at 12:00.
        def.fields[1].defaultValue = QStringLiteral("0");
        def.fields[2].defaultValue = QStringLiteral("1.5");
        create(fx->db(), def);
        Table t(fx->db(), QStringLiteral("Dated"));
        t.open();
        t.append();
        // The default is already in the new row before it is posted; the check after reopening
        // shows that it was stored too.
        QCOMPARE(t.fieldByName(QStringLiteral("When")).asDate(), QDate(1899, 12, 30));
        t.fieldByName(QStringLiteral("ID")).setAsInteger(1);
        t.post();
        t.close();
        t.open();
        QCOMPARE(t.fieldByName(QStringLiteral("When")).asDate(), QDate(1899, 12, 30));
        QCOMPARE(t.fieldByName(QStringLiteral("Stamp")).asDateTime(), QDateTime(QDate(1899, 12, 31), QTime(12, 0)));
        t.edit();
        // A day number is accepted as text in an edit as well: 45000 days after day 0 is 15 March
        // 2023.
        t.fieldByName(QStringLiteral("When")).setAsString(QStringLiteral("45000"));
        QCOMPARE(t.fieldByName(QStringLiteral("When")).asDate(), QDate(2023, 3, 15));
        // The whole text must be a number; the leading 12 is not enough. cancel() then drops the
        // edit, the 45000 included.
        QCOMPARE(errorCode([&] { t.fieldByName(QStringLiteral("When")).setAsString(QStringLiteral("12abc")); }),
                 int(InvalidOperation));
        t.cancel();
    }
};

VANTORELL_TEST(TestTextAndBytes)
#include "tst_TextAndBytes.moc"
