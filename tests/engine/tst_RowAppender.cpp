/*
 * Feeds the same difficult rows to a table by two routes, once through a dataset's append and post
 * and once through a RowAppender, then compares what was stored and which numbers were drawn. The
 * dataset's result is the reference, so a rule changed in one route alone makes the comparison
 * fail. One table definition and one set of rows serve the tests, which refer to fields by
 * position. Appenders that reserve numbers live in a block of their own that closes before the
 * commit or rollback. The last test reads such rows back through a RowReader, in step with a
 * dataset.
 */
#include "engine/BulkWrite.h"
#include "engine/Currency.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QSet>
#include <QTest>

using namespace engine;
using namespace testtables;

namespace {

// Number AutoInc (last value 40), Code String 5 (upper case), Name String 6,
// Note Memo, Born Date, Amount Currency, Score Float, Count Integer (default
// 7), Flag Boolean, At Time, Pic Blob; a unique index on Name.
TableDef awkward(const QString &name)
{
    // The order of the fields is part of the contract: the rows below give values by position, and
    // the refusal test picks its field by number (2 Name, 4 Born, 5 Amount, 7 Count). A field put
    // in the middle shifts them all.
    TableDef d;
    d.name = name;
    d.fields = {fixture::field(QStringLiteral("Number"), FieldType::AutoInc),
                fixture::field(QStringLiteral("Code"), FieldType::String, 5),
                fixture::field(QStringLiteral("Name"), FieldType::String, 6),
                fixture::field(QStringLiteral("Note"), FieldType::Memo),
                fixture::field(QStringLiteral("Born"), FieldType::Date),
                fixture::field(QStringLiteral("Amount"), FieldType::Currency),
                fixture::field(QStringLiteral("Score"), FieldType::Float),
                fixture::field(QStringLiteral("Count"), FieldType::Integer),
                fixture::field(QStringLiteral("Flag"), FieldType::Boolean),
                fixture::field(QStringLiteral("At"), FieldType::Time),
                fixture::field(QStringLiteral("Pic"), FieldType::Blob)};
    // Set by position as well: 1 is Code, 7 is Count.
    d.fields[1].upperCase = true;
    d.fields[7].defaultValue = 7;
    d.indexes = {fixture::primary(QStringLiteral("RecordID;Number")),
                 fixture::index(QStringLiteral("ByName"), QStringLiteral("Name"), true)};
    // The first number drawn is therefore 41, which the expected numbers further down are built
    // on.
    d.lastAutoInc = 40;
    return d;
}

// An invalid QVariant stands for a value not given, so the field keeps its default. QString() is
// something else: a valid QVariant with an empty text, which blanks the field even where it has a
// default.
const QVariant none;

// Rows of awkward values, one per field of awkward() in order (none: not given).
std::vector<std::vector<QVariant>> awkwardRows()
{
    // A row may be shorter than the field list; the fields past its end count as not given. The
    // fourth row brings its own Number, 100, so the row after it must get 101. The byte array
    // states its length because it holds a zero byte: two high bytes, a space, four letters, the
    // zero and the exclamation mark make 9.
    return {
        {},   // every field left to its default
        {none, QStringLiteral("abcdefgh"), QStringLiteral("\u0141\u00F3d\u017A caf\u00E9"),
         QByteArray("\x80\xA3 cost\0!", 9), QStringLiteral("2024-02-29"), QStringLiteral("0.00015"),
         QStringLiteral("1.5"), QString(), true, QTime(10, 30)},
        {none, QString(), QStringLiteral("  "), QString(), 45000, 3 * 1.245, none, 0, false, QTime(23, 59, 59)},
        {100, QStringLiteral("stra\u00DFe"), QStringLiteral("x"), QByteArray(), QDate(1899, 12, 30),
         QVariant::fromValue(Currency::fromCount(-5)), -0.0, QStringLiteral("-12"), QStringLiteral("False"), none},
        {none, QStringLiteral(" a b "), QStringLiteral("y"), QStringLiteral("line 1\r\nline 2"), QDate(2038, 1, 19),
         QStringLiteral("-0.00025"), 1e300, 2147483647, none, QTime(0, 0)},
    };
}

// A row as a dataset's append, setValue of each value given and post store it.
int appendThroughDataset(Table &t, const std::vector<QVariant> &values)
{
    // Values not given are skipped rather than set to null, since setting them would wipe out the
    // default that append puts in. The number is read after post, when the row is stored. If a
    // value or the post is refused, the exception leaves the row pending and the caller has to
    // cancel it.
    t.append();
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].isValid())
            t.field(int(i)).setValue(values[i]);
    t.post();
    return t.fieldByName(QStringLiteral("Number")).asInteger();
}

// A row given as RowValues: texts as their UTF-8 bytes, whole numbers as
// integers, anything else as the QVariant it is.
struct ValueRow {
    // The row is copied first, and the loop then runs over the copy, so the references passed on
    // point into this object and not into the caller's row. An object of this type must outlive
    // the use of its values.
    explicit ValueRow(const std::vector<QVariant> &row) : variants(row)
    {
        // With room for the whole row reserved, push_back never reallocates, so a reference to an
        // element of bytes stays good while later texts are added.
        bytes.reserve(row.size());
        for (const QVariant &v : variants) {
            // The test is on the type, not on whether there is content: QString() goes in as an
            // empty text, while a value not given has no type and falls through to the last
            // branch.
            if (v.typeId() == QMetaType::QString) {
                bytes.push_back(v.toString().toUtf8());
                values.push_back(RowValue::ofText(bytes.back()));
            } else if (v.typeId() == QMetaType::Int) {
                // Only int takes this way. A bool has a type of its own and is passed on as a
                // QVariant.
                values.push_back(RowValue::ofInteger(v.toInt()));
            } else {
                values.push_back(RowValue::of(v));
            }
        }
    }
    std::vector<QVariant> variants;
    std::vector<QByteArray> bytes;
    RowValues values;
};

// A typed value with its type: "QString:abc", bytes in hex, "NULL".
QString shown(const QVariant &v)
{
    // The type name is part of the result so that an integer 7 and a text 7 do not compare as
    // equal.
    if (!v.isValid())
        return QStringLiteral("NULL");
    // Hex keeps zero bytes and bytes that are not valid text visible. Seventeen significant digits
    // are enough to tell any two different doubles apart, where the default of six would hide
    // small differences.
    const QString value = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                          : v.typeId() == QMetaType::Double   ? QString::number(v.toDouble(), 'g', 17)
                                                              : v.toString();
    return QStringLiteral("%1:%2").arg(QString::fromLatin1(v.typeName()), value);
}

// Every row of a table in stored order, each value with its type.
QStringList contents(Database &db, const QString &name)
{
    // A Table of its own is opened for each call, so the rows come from the database and not from
    // a dataset that has just written them.
    Table t(db, name);
    t.open();
    QStringList all;
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (int i = 0; i < t.fieldCount(); ++i)
            values << shown(t.field(i).value());
        // One text per row lets a failed comparison of two lists point at the row that differs.
        all << values.join(QLatin1Char('|'));
    }
    return all;
}

}

// Rows appended without a dataset (an import's run of rows): stored as a
// dataset stores them, numbered from the same counter, all or nothing with
// the caller's transaction.
class TestRowAppender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAreStoredAsADatasetStoresThem_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("inTransaction");
        // Two backends, each with and without a transaction around the run, give four cases, such
        // as "sqlite row by row".
        for (const char *backend : {"sqlite", "postgres"})
            for (bool inTransaction : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromLatin1(backend),
                                                                     inTransaction ? QStringLiteral("transaction")
                                                                                   : QStringLiteral("row by row"))))
                    << QString::fromLatin1(backend) << inTransaction;
    }
    void rowsAreStoredAsADatasetStoresThem()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(bool, inTransaction);
        // Three tables of the same definition, each with its own counter starting at 40, so the
        // three runs can be expected to draw the same numbers.
        create(fx->db(), awkward(QStringLiteral("ByDataset")));
        create(fx->db(), awkward(QStringLiteral("ByAppender")));
        create(fx->db(), awkward(QStringLiteral("ByValues")));
        auto rows = awkwardRows();
        // Plain texts that go as their bytes: cut, put in upper case, empty.
        rows.push_back({none, QStringLiteral("a1b2c3d4"), QStringLiteral("plain-text"), QStringLiteral("memo"),
                        none, none, none, 32767, none, none});
        // Here the smallest int is written as a subtraction because 2147483648 does not fit an int
        // and the literal would take a wider type. The sharp s in Name is two bytes but one
        // character.
        rows.push_back({none, QStringLiteral("ab"), QStringLiteral("\u00DFab"), QString(), none, none, none,
                        -2147483647 - 1, none, none});
        // A blank value after a filled one, in every kind of field: none
        // given, then an empty text given.
        const std::vector<QVariant> filled = {none, QStringLiteral("f1"), QStringLiteral("fill1"),
                                              QStringLiteral("memo one"), QDate(2021, 3, 4), QStringLiteral("12.50"),
                                              2.5, 3, true, QTime(9, 15), QByteArray("\0\1pic", 5)};
        rows.push_back(filled);
        // Shorter than the table: Note, Pic and the rest are not given at all. A value kept from
        // the filled row just before would show up here.
        rows.push_back({none, none, QStringLiteral("blank1")});
        // A second filled row, so that the row with empty texts also follows one that has
        // something to leave behind.
        rows.push_back({none, QStringLiteral("f2"), QStringLiteral("fill2"), QStringLiteral("memo two"),
                        QDate(2022, 5, 6), QStringLiteral("1"), 1.0, 4, false, QTime(10, 0), QByteArray("pic2")});
        rows.push_back({none, QString(), QStringLiteral("blank2"), QString(), QString(), QString(), QString(),
                        QString(), QString(), QString(), QByteArray()});

        // The dataset goes first and sets the numbers and contents that the other two runs are
        // measured against.
        Table dataset(fx->db(), QStringLiteral("ByDataset"));
        dataset.open();
        QList<int> datasetNumbers;
        for (const auto &row : rows)
            datasetNumbers << appendThroughDataset(dataset, row);

        // The same rows given as QVariants and as RowValues.
        QList<int> appenderNumbers;
        QList<int> valueNumbers;
        for (const char *name : {"ByAppender", "ByValues"}) {
            // qstrcmp gives 0 for equal texts.
            const bool asValues = qstrcmp(name, "ByValues") == 0;
            if (inTransaction)
                fx->db().startTransaction();
            {
                // The appender ends with this block, before the commit below, so that whatever it
                // still does at the end of its run belongs to the transaction.
                RowAppender appender(fx->db(), QString::fromLatin1(name));
                // One number per row is asked for, although the fourth row brings its own. After
                // that row the numbers must go on from 101, however many were reserved before it.
                appender.reserveNumbers(qint64(rows.size()));
                // The temporary ValueRow lives until the end of the whole statement, so its texts
                // are still there while append runs.
                for (const auto &row : rows)
                    (asValues ? valueNumbers : appenderNumbers) << int(asValues ? appender.append(ValueRow(row).values)
                                                                                : appender.append(row));
            }
            if (inTransaction)
                fx->db().commit();
        }

        QCOMPARE(appenderNumbers, datasetNumbers);
        QCOMPARE(valueNumbers, datasetNumbers);
        // Comparing the runs with each other would not notice a mistake common to all of them, so
        // the numbers are also spelled out: 41 to 43 drawn, 100 given by the row, then 101 to 107.
        QCOMPARE(appenderNumbers, QList<int>({41, 42, 43, 100, 101, 102, 103, 104, 105, 106, 107}));
        const QStringList expected = contents(fx->db(), QStringLiteral("ByDataset"));
        QCOMPARE(contents(fx->db(), QStringLiteral("ByAppender")), expected);
        QCOMPARE(contents(fx->db(), QStringLiteral("ByValues")), expected);
        // The counter must have followed the given 100 and the seven numbers after it.
        QCOMPARE(Table(fx->db(), QStringLiteral("ByAppender")).lastAutoIncValue(), qint64(107));

        // What the dataset stores, in the words of the fields' rules.
        Table stored(fx->db(), QStringLiteral("ByAppender"));
        // From here each next() moves on by one row of the list above, so the checks depend on the
        // order in which the rows were added.
        stored.open();
        stored.first();
        // The row without values: Count has its default and Code, which has none, is null.
        QCOMPARE(stored.fieldByName(QStringLiteral("Count")).asInteger(), 7);
        QVERIFY(stored.fieldByName(QStringLiteral("Code")).isNull());
        stored.next();
        QCOMPARE(stored.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("ABCDE"));
        // Six characters are kept, not six bytes; three of the letters take two bytes each in
        // UTF-8.
        QCOMPARE(stored.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("\u0141\u00F3d\u017A c"));
        QCOMPARE(stored.fieldByName(QStringLiteral("Note")).asBytes(), QByteArray("\x80\xA3 cost\0!", 9));
        // 0.00015 is 1.5 ten-thousandths and is rounded to 2.
        QCOMPARE(stored.fieldByName(QStringLiteral("Amount")).asCurrency(), Currency::fromCount(2));
        // Count was given as an empty text, which blanks the field instead of bringing back the
        // default 7.
        QVERIFY(stored.fieldByName(QStringLiteral("Count")).isNull());
        stored.next();
        // 3 * 1.245 arrives as a double near 3.735 and must come out as exactly 37350
        // ten-thousandths.
        QCOMPARE(stored.fieldByName(QStringLiteral("Amount")).asCurrency(), Currency::fromCount(37350));
        QVERIFY(stored.fieldByName(QStringLiteral("Note")).isNull());
        // A whole number given to a date field counts days from 30 December 1899; 45000 is 15
        // March 2023.
        QCOMPARE(stored.fieldByName(QStringLiteral("Born")).asDate(), QDate(1899, 12, 30).addDays(45000));
        stored.next();
        // Upper case turns the sharp s into SS, so the six letters become STRASSE and are then cut
        // to five. Cutting first and stopping there would leave STRASS, one character too long.
        QCOMPARE(stored.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("STRAS"));
        stored.next();
        // -0.00025 is -2.5 ten-thousandths, and the tie goes to -2, not away from zero to -3.
        QCOMPARE(stored.fieldByName(QStringLiteral("Amount")).asCurrency(), Currency::fromCount(-2));
        stored.next();
        QCOMPARE(stored.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("A1B2C"));
        QCOMPARE(stored.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("plain-"));
        stored.next();
        QCOMPARE(stored.fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("AB"));
        // Name is not an upper case field, so the sharp s stays as it is and the three characters
        // fit.
        QCOMPARE(stored.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("\u00DFab"));
        QVERIFY(stored.fieldByName(QStringLiteral("Note")).isNull());
        stored.next();
        QCOMPARE(stored.fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("memo one"));
        QCOMPARE(stored.fieldByName(QStringLiteral("Pic")).asBytes(), QByteArray("\0\1pic", 5));
        // The blank rows keep nothing of the rows before them.
        for (const char *blankRow : {"blank1", "blank2"}) {
            // Steps from a filled row to the blank one after it. The extra step at the end of the
            // first pass goes to the second filled row, from where this one reaches the last row.
            stored.next();
            QCOMPARE(stored.fieldByName(QStringLiteral("Name")).asString(), QString::fromLatin1(blankRow));
            for (const char *name : {"Code", "Note", "Born", "Amount", "Score", "Flag", "At"})
                QVERIFY2(stored.fieldByName(QString::fromLatin1(name)).isNull(),
                         qPrintable(QStringLiteral("%1 of %2").arg(QString::fromLatin1(name), QString::fromLatin1(blankRow))));
            // Bytes given empty are stored empty, as the dataset stores them.
            QCOMPARE(stored.fieldByName(QStringLiteral("Pic")).isNull(), qstrcmp(blankRow, "blank1") == 0);
            // Count is checked apart from the other fields because the two rows differ: not given
            // means the default 7, an empty text means null.
            if (qstrcmp(blankRow, "blank1") == 0)
                QCOMPARE(stored.fieldByName(QStringLiteral("Count")).asInteger(), 7);
            else
                QVERIFY(stored.fieldByName(QStringLiteral("Count")).isNull());
            if (qstrcmp(blankRow, "blank1") == 0)
                stored.next();   // the second filled row
        }
    }

    // A row that cannot be stored raises what a dataset's post raises and
    // stores nothing; the rows before it and after it stand, and the
    // numbers go on as the dataset's do.
    void aRefusedRowStoresNothing_data()
    {
        // Each case names the position of the one field that gets a bad value and the error code
        // expected for it.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("code");
        for (const char *backend : {"sqlite", "postgres"}) {
            const QString b = QString::fromLatin1(backend);
            QTest::newRow(qPrintable(b + QStringLiteral(" no number"))) << b << 7 << QVariant(QStringLiteral("12abc"))
                                                                        << int(InvalidOperation);
            QTest::newRow(qPrintable(b + QStringLiteral(" no date"))) << b << 4 << QVariant(QStringLiteral("not a date"))
                                                                      << int(InvalidOperation);
            // A comma is not taken as a decimal separator.
            QTest::newRow(qPrintable(b + QStringLiteral(" no amount"))) << b << 5 << QVariant(QStringLiteral("1,5"))
                                                                        << int(InvalidOperation);
            // This value is fine by itself; it is refused because the row appended before it has
            // the same Name and the index on Name is unique.
            QTest::newRow(qPrintable(b + QStringLiteral(" key twice"))) << b << 2 << QVariant(QStringLiteral("first"))
                                                                        << int(KeyViolation);
        }
    }
    void aRefusedRowStoresNothing()
    {
        ENGINE_FIXTURE(fx);
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(int, code);
        for (const char *name : {"ByDataset", "ByAppender"})
            create(fx->db(), awkward(QString::fromLatin1(name)));
        std::vector<QVariant> first(3);
        first[2] = QStringLiteral("first");
        std::vector<QVariant> bad(10);
        bad[size_t(field)] = value;
        // The refused row gets a Name of its own unless Name is the field under test, so that
        // nothing but the bad value can be the reason for refusing it.
        if (field != 2)
            bad[2] = QStringLiteral("bad");
        std::vector<QVariant> last(3);
        last[2] = QStringLiteral("last");

        Table dataset(fx->db(), QStringLiteral("ByDataset"));
        dataset.open();
        fx->db().startTransaction();
        appendThroughDataset(dataset, first);
        QCOMPARE(errorCode([&] { appendThroughDataset(dataset, bad); }), code);
        // Drops the row that was not posted, so that the next append starts afresh.
        dataset.cancel();
        // PostgreSQL refuses further statements in a transaction after a failed one unless it goes
        // back to a savepoint. That this row can still be stored shows the failure did not spoil
        // the caller's transaction.
        appendThroughDataset(dataset, last);
        fx->db().commit();

        fx->db().startTransaction();
        {
            RowAppender appender(fx->db(), QStringLiteral("ByAppender"));
            appender.reserveNumbers(3);
            appender.append(first);
            QCOMPARE(errorCode([&] { appender.append(bad); }), code);
            // A second try is made only where no number is used up. After a key violation it could
            // draw another one, and the numbers would no longer match those of the dataset, which
            // tried once.
            if (code != int(KeyViolation)) {
                // Refused before a number is drawn, given as RowValues too.
                QCOMPARE(errorCode([&] { appender.append(ValueRow(bad).values); }), code);
                RowValues tooLarge(8);
                // 2147483648, one more than an int holds. The cast comes before the shift, which
                // would otherwise overflow int itself.
                tooLarge[7] = RowValue::ofInteger(qint64(1) << 31);
                QCOMPARE(errorCode([&] { appender.append(tooLarge); }), int(InvalidOperation));
            }
            appender.append(last);
        }
        fx->db().commit();
        const QStringList stored = contents(fx->db(), QStringLiteral("ByAppender"));
        QCOMPARE(stored.size(), 2);
        // The contents include Number, so this also shows that the last row got the same number in
        // both tables.
        QCOMPARE(stored, contents(fx->db(), QStringLiteral("ByDataset")));
        QCOMPARE(Table(fx->db(), QStringLiteral("ByAppender")).lastAutoIncValue(),
                 Table(fx->db(), QStringLiteral("ByDataset")).lastAutoIncValue());
    }

    // Rows appended in a transaction that is rolled back leave neither rows
    // nor, on a folder database, numbers behind (a server's drawn values
    // stay drawn); the next run numbers on from the counter.
    void aRolledBackRunLeavesNothing_data() { EngineFixture::addBackendRows(); }
    void aRolledBackRunLeavesNothing()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), awkward(QStringLiteral("Rows")));
        const bool server = fx->backend() == QLatin1String("postgres");
        fx->db().startTransaction();
        {
            RowAppender appender(fx->db(), QStringLiteral("Rows"));
            // More than the four rows need, so the run is rolled back with numbers still unused.
            appender.reserveNumbers(10);
            for (int i = 0; i < 4; ++i)
                appender.append({none, none, QStringLiteral("r%1").arg(i)});
        }
        fx->db().rollback();
        Table rows(fx->db(), QStringLiteral("Rows"));
        // On the server the four numbers actually used, 41 to 44, stay drawn, but not the other
        // six of the ten. Elsewhere the counter is back at 40.
        QCOMPARE(rows.lastAutoIncValue(), server ? qint64(44) : qint64(40));
        rows.open();
        QVERIFY(rows.isEmpty());
        rows.close();

        // Numbers taken for rows that never came go back at the end of the run.
        fx->db().startTransaction();
        {
            RowAppender appender(fx->db(), QStringLiteral("Rows"));
            appender.reserveNumbers(10);
            appender.append({none, none, QStringLiteral("a")});
            appender.append({none, none, QStringLiteral("b")});
        }
        fx->db().commit();
        // One past the counter checked after the rollback: 44 or 40.
        const qint64 first = server ? 45 : 41;
        // Two of the ten numbers were used, so the counter must stand at the second of them, 46 or
        // 42, and not at the end of the reserve.
        QCOMPARE(rows.lastAutoIncValue(), first + 1);
        rows.open();
        QCOMPARE(column(rows, QStringLiteral("Number")),
                 QStringList({QString::number(first), QString::number(first + 1)}));
    }

    // Another user appending to the same table during or right after a run
    // never takes a number the run took.
    void twoUsersAppendingTakeDistinctValues_data() { EngineFixture::addBackendRows(); }
    void twoUsersAppendingTakeDistinctValues()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), awkward(QStringLiteral("Rows")));
        const bool server = fx->backend() == QLatin1String("postgres");
        Table theirs(fx->otherUser(), QStringLiteral("Rows"));
        Table mine(fx->db(), QStringLiteral("Rows"));
        theirs.open();
        mine.open();
        // Shared by all three ways of adding a row, so no Name occurs twice. Besides breaking the
        // unique index, a repeated Name could make one server transaction wait for the other, and
        // both run in this one thread.
        int n = 0;
        const auto theirRow = [&] { appendThroughDataset(theirs, {none, none, QStringLiteral("t%1").arg(++n)}); };
        const auto myRow = [&] { appendThroughDataset(mine, {none, none, QStringLiteral("d%1").arg(++n)}); };

        fx->db().startTransaction();
        // On a server both users' transactions run at once; a folder
        // database lets the other user write once the run is committed.
        if (server)
            fx->otherUser().startTransaction();
        {
            RowAppender appender(fx->db(), QStringLiteral("Rows"));
            // Twice as many as the run uses, so that unused numbers are at hand while the other
            // rows are being added.
            appender.reserveNumbers(6);
            for (int i = 0; i < 3; ++i) {
                appender.append({none, none, QStringLiteral("a%1").arg(++n)});
                if (server)
                    theirRow();
                // The same user's dataset between the run's rows.
                myRow();
            }
        }
        if (server)
            fx->otherUser().commit();
        fx->db().commit();
        theirRow();
        myRow();
        {
            // No numbers are reserved this time; the appender has to draw one when the row comes.
            RowAppender appender(fx->db(), QStringLiteral("Rows"));
            appender.append({none, none, QStringLiteral("a%1").arg(++n)});
        }
        theirRow();

        Table check(fx->db(), QStringLiteral("Rows"));
        check.open();
        QSet<int> stored;
        for (check.first(); !check.eof(); check.next())
            stored.insert(check.fieldByName(QStringLiteral("Number")).asInteger());
        // On a server three rows in each of three rounds and four afterwards make 13. Without the
        // other user's rows in the rounds it is 6 and 4.
        QCOMPARE(int(check.recordCount()), server ? 13 : 10);
        // A set keeps equal numbers once, so it is as large as the table only if no number was
        // given out twice.
        QCOMPARE(int(stored.size()), int(check.recordCount()));
        // Nothing reserved may be left counted: the counter equals the highest number stored. The
        // set has no order, hence the search for the largest.
        QCOMPARE(check.lastAutoIncValue(), qint64(*std::max_element(stored.begin(), stored.end())));
    }

    // A reader gives every row once, in stored order, across its pages, its
    // values typed as a dataset's fields give them.
    void readerGivesTheRowsAsADatasetDoes_data() { EngineFixture::addBackendRows(); }
    void readerGivesTheRowsAsADatasetDoes()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), awkward(QStringLiteral("Rows")));
        // Three more than a page, so the reader has to fetch a second page and finds it only
        // partly filled.
        const int count = RowReader::pageRows + 3;
        {
            TransactionGuard transaction(fx->db());
            RowAppender appender(fx->db(), QStringLiteral("Rows"));
            for (const auto &row : awkwardRows())
                appender.append(row);
            // Starts after the awkward rows; the running number keeps each Name unique and gives
            // each row an Amount of its own.
            for (int i = int(awkwardRows().size()); i < count; ++i)
                appender.append({none, none, QStringLiteral("n%1").arg(i), none, none, QString::number(i)});
            transaction.commit();
        }
        Table t(fx->db(), QStringLiteral("Rows"));
        t.open();
        // The names are in another order than in the table and one is in lower case: fields are
        // found without regard to case, and values are numbered by their place in this list.
        RowReader reader(fx->db(), QStringLiteral("Rows"), {QStringLiteral("name"), QStringLiteral("Number"),
                                                            QStringLiteral("Note"), QStringLiteral("Born"),
                                                            QStringLiteral("Amount"), QStringLiteral("At")});
        QCOMPARE(reader.fieldIndex(QStringLiteral("AMOUNT")), 4);
        int read = 0;
        // The dataset and the reader move on together, so a row skipped, repeated or out of order
        // shows at once as a difference.
        for (t.first(); !t.eof(); t.next(), ++read) {
            QVERIFY2(reader.next(), qPrintable(QStringLiteral("row %1 is missing").arg(read)));
            int k = 0;
            // Must name the same fields in the same order as the list given to the reader, because
            // k counts along both.
            for (const char *name : {"Name", "Number", "Note", "Born", "Amount", "At"}) {
                const QString want = shown(t.fieldByName(QString::fromLatin1(name)).value());
                const QString got = shown(reader.value(k));
                QVERIFY2(got == want, qPrintable(QStringLiteral("row %1 %2: %3, not %4")
                                                     .arg(read)
                                                     .arg(QString::fromLatin1(name), got, want)));
                ++k;
            }
        }
        QCOMPARE(read, count);
        // Asked twice, since a reader at its end has to stay there and not start over or fetch
        // again.
        QVERIFY(!reader.next());
        QVERIFY(!reader.next());
    }
};

// The class with Q_OBJECT is defined in a source file, so the output of moc has to be included
// after it.
VANTORELL_TEST(TestRowAppender)
#include "tst_RowAppender.moc"
