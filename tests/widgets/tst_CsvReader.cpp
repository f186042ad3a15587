/*
 * Checks the CSV reader at two levels: single values through convert(), and whole rows read from
 * bytes or from a file on disk. Results are turned into short texts by show(), showRows() and
 * showError(), so a data row can state the expected rows and error as plain strings. Rows
 * delivered before an error stay in the table, which lets a test check both what was read and
 * where reading stopped.
 */
#include "widgets/CsvReader.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using csv::ColumnKind;
using Reason = csv::Error::Reason;

Q_DECLARE_METATYPE(csv::ColumnKind)
Q_DECLARE_METATYPE(csv::Error::Reason)

namespace {

// A value as one text: dates in ISO form, money in its exact decimal form,
// blanks (null) as "~".
QString show(const QVariant &value)
{
    // A null string is let through and shows as empty, which keeps a blank text ("") apart from a
    // blank date or amount ("~").
    if (value.isNull() && value.typeId() != QMetaType::QString)
        return QStringLiteral("~");
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    // The "$" shows that the value really is a Currency: a Number column gives "1234.5" where a
    // Money column gives "$1234.5".
    if (value.typeId() == qMetaTypeId<engine::Currency>())
        return QStringLiteral("$") + value.value<engine::Currency>().toString();
    if (value.typeId() == QMetaType::QTime)
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    return value.toString();
}

// One line for each row, led by the row number the reader reported, as in "2:Ann|2006-02-01|$1.5".
QString showRows(const csv::Table &table)
{
    QStringList lines;
    for (size_t i = 0; i < table.rows.size(); ++i) {
        QStringList values;
        for (const auto &value : table.rows[i])
            values << show(value);
        lines << QString::number(table.rowNumbers[i]) + QLatin1Char(':') + values.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

QString showError(const csv::Error &error)
{
    if (!error)
        return QString();
    // The value is filled in last, so a percent marker inside it is not replaced by a later
    // argument.
    return QStringLiteral("%1 r%2 c%3 [%4]").arg(int(error.reason)).arg(error.row).arg(error.column).arg(error.value);
}

// Builds the expected text with the same formatter as the actual one, so the tests need not spell
// out the numbers behind the reasons.
QString errorOf(Reason reason, int row, int column, const QString &value)
{
    csv::Error error;
    error.reason = reason;
    error.row = row;
    error.column = column;
    error.value = value;
    return showError(error);
}

// The columns of the file tests: a name of at most 10 characters, a date and
// an amount.
csv::Reader threeColumns()
{
    // After the kind and name come the longest length allowed, with 0 where no limit is wanted,
    // and whether a blank is an error.
    return csv::Reader({{ColumnKind::Text, QStringLiteral("Name"), 10, false},
                        {ColumnKind::Date, QStringLiteral("When"), 0, false},
                        {ColumnKind::Money, QStringLiteral("Amount"), 0, false}});
}

// Collects rows and their numbers side by side, so that the same index fits both lists. Rows that
// arrived before an error are kept.
csv::Table readBytes(const csv::Reader &reader, const QByteArray &bytes)
{
    csv::Table table;
    table.error = reader.readBytes(bytes, [&](const csv::Row &values, int row) {
        table.rows.push_back(values);
        table.rowNumbers.push_back(row);
        // True asks for the next row; false would end the read as cancelled.
        return true;
    });
    return table;
}

}

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once for each row.
class TestCsvReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convertsByKind_data()
    {
        QTest::addColumn<ColumnKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decimalComma");
        QTest::addColumn<QString>("expected");   // shown value, or "!" + reason number

        // The "!" tells convertsByKind() to expect an error. It is unambiguous because no expected
        // value here starts with one.
        const auto fails = [](Reason reason) { return QStringLiteral("!%1").arg(int(reason)); };
        QTest::newRow("text kept as written") << ColumnKind::Text << " a, b " << false << " a, b ";
        QTest::newRow("plain text") << ColumnKind::Text << "Stra\u00DFe 5" << false << "Stra\u00DFe 5";
        // Blank text becomes an empty string, not null, unlike the blank date below.
        QTest::newRow("blank text") << ColumnKind::Text << "  " << false << "";
        QTest::newRow("date with zeros") << ColumnKind::Date << "09/03/2006" << false << "2006-03-09";
        QTest::newRow("date without zeros") << ColumnKind::Date << "9/3/2006" << false << "2006-03-09";
        QTest::newRow("no such day") << ColumnKind::Date << "31/02/2006" << false << fails(Reason::NotADate);
        QTest::newRow("no day at all") << ColumnKind::Date << "00/00/0000" << false << fails(Reason::NotADate);
        QTest::newRow("date with blanks") << ColumnKind::Date << " 09/03/2006 " << false << "2006-03-09";
        // The text starts with the year, so it does not fit the day-first format used when the
        // settings name no other.
        QTest::newRow("month first") << ColumnKind::Date << "2006-03-09" << false << fails(Reason::NotADate);
        QTest::newRow("blank date") << ColumnKind::Date << "" << false << "~";
        QTest::newRow("thousands") << ColumnKind::Number << "1,234.5" << false << "1234.5";
        QTest::newRow("exponent") << ColumnKind::Number << "1.5e3" << false << "1500";
        QTest::newRow("pound and sign") << ColumnKind::Number << "-\u00A312.25" << false << "-12.25";
        // A thousands separator must be followed by a full group of three digits: "1,234.5" passes
        // and "1,23" does not.
        QTest::newRow("misplaced thousands") << ColumnKind::Number << "1,23" << false << fails(Reason::NotANumber);
        QTest::newRow("two points") << ColumnKind::Number << "1.2.3" << false << fails(Reason::NotANumber);
        QTest::newRow("word") << ColumnKind::Number << "ten" << false << fails(Reason::NotANumber);
        QTest::newRow("sign only") << ColumnKind::Number << "-" << false << fails(Reason::NotANumber);
        QTest::newRow("decimal comma") << ColumnKind::Number << "1.234,5" << true << "1234.5";
        // With the default settings the comma only groups thousands, so this is refused and not
        // read as 25 or 2.5.
        QTest::newRow("comma is not the decimal") << ColumnKind::Number << "2,5" << false << fails(Reason::NotANumber);
        QTest::newRow("money exact") << ColumnKind::Money << "1,234,567.8901" << false << "$1234567.8901";
        // Money keeps four decimals. 0.00015 lies halfway between 0.0001 and 0.0002, and the tie
        // goes to the even last digit, 2.
        QTest::newRow("money half to even") << ColumnKind::Money << "0.00015" << false << "$0.0002";
        QTest::newRow("money decimal comma") << ColumnKind::Money << "-0,5" << true << "$-0.5";
        // An exponent is accepted for a Number ("1.5e3" is 1500) but not for Money.
        QTest::newRow("money no exponent") << ColumnKind::Money << "1e3" << false << fails(Reason::NotANumber);
        QTest::newRow("whole") << ColumnKind::Integer << "110" << false << "110";
        QTest::newRow("whole with zeros before") << ColumnKind::Integer << "007" << false << "7";
        QTest::newRow("whole of 18 digits") << ColumnKind::Integer << "123456789012345678" << false
                                            << "123456789012345678";
        // Fits a signed 64-bit integer, whose highest value is 9223372036854775807, but a double
        // could not hold all its digits. The 20-digit value below no longer fits.
        QTest::newRow("whole of 19 digits") << ColumnKind::Integer << "1234567890123456789" << false
                                            << "1234567890123456789";
        QTest::newRow("whole below zero") << ColumnKind::Integer << "-5" << false << "-5";
        QTest::newRow("whole with blanks") << ColumnKind::Integer << " 7 " << false << "7";
        QTest::newRow("whole too large") << ColumnKind::Integer << "99999999999999999999" << false
                                         << fails(Reason::NotAnInteger);
        // A fraction is allowed as long as it is zero: "25.00" is 25, while "25.5" is refused.
        QTest::newRow("whole with zero fraction") << ColumnKind::Integer << "25.00" << false << "25";
        QTest::newRow("not whole") << ColumnKind::Integer << "25.5" << false << fails(Reason::NotAnInteger);
        QTest::newRow("time") << ColumnKind::Time << "09:05:30" << false << "09:05:30";
        QTest::newRow("time without seconds") << ColumnKind::Time << "9:05" << false << "09:05:00";
        QTest::newRow("no such hour") << ColumnKind::Time << "25:00" << false << fails(Reason::NotATime);
        QTest::newRow("true any case") << ColumnKind::Boolean << "tRUE" << false << "T";
        QTest::newRow("false") << ColumnKind::Boolean << "False" << false << "F";
        QTest::newRow("yes is no boolean") << ColumnKind::Boolean << "yes" << false << fails(Reason::NotABoolean);
    }
    void convertsByKind()
    {
        QFETCH(ColumnKind, kind);
        QFETCH(QString, text);
        QFETCH(bool, decimalComma);
        QFETCH(QString, expected);
        csv::Settings settings;
        if (decimalComma) {
            // Both separators change together, since "1.234,5" needs the point for thousands once
            // the comma marks the decimals.
            settings.decimalSeparator = QLatin1Char(',');
            settings.thousandSeparator = QLatin1Char('.');
        }
        const csv::Reader reader({}, settings);
        // Starts with a visible value, so a blank date that convert() failed to set to null would
        // show "untouched" and not "~".
        QVariant value(QStringLiteral("untouched"));
        const csv::Error error = reader.convert(text, {kind, {}, 0, false}, &value);
        if (expected.startsWith(QLatin1Char('!'))) {
            QCOMPARE(QStringLiteral("!%1").arg(int(error.reason)), expected);
            // The error carries the text as given, including blanks around it.
            QCOMPARE(error.value, text);
        } else {
            QCOMPARE(showError(error), QString());
            QCOMPARE(show(value), expected);
        }

        // Read from a file, where plain values go a shorter way, it is the same.
        if (text.trimmed().isEmpty())
            return;   // a row with no value at all is skipped
        csv::Settings fileSettings = settings;
        // The line built below has no titles, so reading must start at row 1 or its only row would
        // be skipped.
        fileSettings.firstRow = 1;
        const csv::Reader fileReader({{kind, {}, 0, false}}, fileSettings);
        // The value is put in quotes so that "1,234.5" stays one value and is not split at its
        // comma; a quote inside it is doubled, as CSV requires.
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        const csv::Table read = readBytes(fileReader, "\"" + quoted.toUtf8() + "\"\r\n");
        if (expected.startsWith(QLatin1Char('!'))) {
            QCOMPARE(QStringLiteral("!%1").arg(int(read.error.reason)), expected);
        } else {
            QCOMPARE(showError(read.error), QString());
            QCOMPARE(int(read.rows.size()), 1);
            QCOMPARE(show(read.rows[0][0]), expected);
            // show() prints the number 7 and the text "7" alike, so the types are compared as
            // well.
            QCOMPARE(read.rows[0][0].typeId(), value.typeId());
        }
    }

    void lengthAndRequiredChecks()
    {
        // The reader has no columns of its own here, because convert() works from the column
        // passed to it.
        const csv::Reader reader({});
        QVariant value;
        QCOMPARE(reader.convert(QStringLiteral("abcd"), {ColumnKind::Text, {}, 3, false}, &value).reason,
                 Reason::TooLong);
        // The limit is inclusive: three characters fit a length of 3, four do not.
        QCOMPARE(reader.convert(QStringLiteral("abc"), {ColumnKind::Text, {}, 3, false}, &value).reason,
                 Reason::None);
        // A lone blank counts as no value, so a required column reports it missing.
        QCOMPARE(reader.convert(QStringLiteral(" "), {ColumnKind::Date, {}, 0, true}, &value).reason,
                 Reason::Missing);
    }

    void readsRowsOfAFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("error");

        const QByteArray titles = "Name,When,Amount\r\n";
        // The titles are row 1, so the first data row is number 2. Blank dates and amounts come
        // out as null.
        QTest::newRow("plain, titles skipped")
            << titles + "Ann,01/02/2006,1.50\r\nBob,,\r\n" << "2:Ann|2006-02-01|$1.5\n3:Bob|~|~" << QString();
        QTest::newRow("separator and quotes inside quotes")
            << titles + "\"O, \"\"J\"\"\",01/02/2006,\"1,000.25\"\r\n"
            << "2:O, \"J\"|2006-02-01|$1000.25" << QString();
        // Numbers count rows, not lines of the file: the first value spans two lines, yet Cid is
        // row 3.
        QTest::newRow("line break inside quotes")
            << titles + "\"a\r\nb\",,2\r\nCid,,3\r\n" << "2:a\r\nb|~|$2\n3:Cid|~|$3" << QString();
        QTest::newRow("LF only, no last line end") << titles + "Ann,,1\nBob,,2" << "2:Ann|~|$1\n3:Bob|~|$2" << QString();
        // A row may end early; the columns it leaves out are read as blanks.
        QTest::newRow("fewer values are blanks") << titles + "Ann\r\n" << "2:Ann|~|~" << QString();
        QTest::newRow("a blank name is an empty text") << titles + ",,1\r\n\"\",,2\r\n" << "2:|~|$1\n3:|~|$2" << QString();
        // Neither the empty line nor the row of bare separators is delivered, but only one of them
        // counts in the numbering: Bob is row 4, not 5.
        QTest::newRow("empty rows skipped")
            << titles + "Ann,,1\r\n\r\n,,\r\nBob,,2\r\n" << "2:Ann|~|$1\n4:Bob|~|$2" << QString();
        QTest::newRow("utf-8 with mark")
            << "\xEF\xBB\xBF" + titles + "Ren\xC3\xA9\xE2\x82\xAC,,1\r\n" << "2:Ren\u00E9\u20AC|~|$1" << QString();
        // The literal is split after \xE9 because the following "e" would otherwise be read as
        // another hex digit. The byte E9 followed by "e" is not valid UTF-8, so the bytes are read
        // as windows-1252.
        QTest::newRow("windows-1252")
            << titles + "Ren\xE9" "e \x80\xA3,,1\r\n" << "2:Ren\u00E9" "e \u20AC\u00A3|~|$1" << QString();
        // C3 opens a two-byte UTF-8 sequence, but a carriage return follows, so the byte is taken
        // as the windows-1252 letter instead.
        QTest::newRow("broken utf-8 is windows-1252")
            << titles + "a\xC3\r\n" << "2:a\u00C3|~|~" << QString();
        // Reading ends at the first bad value: Ann has been delivered, Bob is reported by row and
        // column, both counted from 1, and Cid is never reached.
        QTest::newRow("bad date stops at its row")
            << titles + "Ann,01/02/2006,1\r\nBob,30/02/2006,2\r\nCid,,3\r\n" << "2:Ann|2006-02-01|$1"
            << errorOf(Reason::NotADate, 3, 2, QStringLiteral("30/02/2006"));
        QTest::newRow("bad amount after a multi-line value")
            << titles + "\"x\ny\",,1\r\nBob,,1..\r\n" << "2:x\ny|~|$1" << errorOf(Reason::NotANumber, 3, 3, QStringLiteral("1.."));
        QTest::newRow("name too long")
            << titles + "Abcdefghijk,,\r\n" << "" << errorOf(Reason::TooLong, 2, 1, QStringLiteral("Abcdefghijk"));
        // The blank fourth value passes; the error names column 5, the first extra one that holds
        // something.
        QTest::newRow("value beyond the last column")
            << titles + "Ann,,1,,x\r\n" << "" << errorOf(Reason::TooManyValues, 2, 5, QStringLiteral("x"));
        QTest::newRow("blank extra values allowed") << titles + "Ann,,1,,\r\n" << "2:Ann|~|$1" << QString();
        // The row whose quote is never closed is reported at the value that opened it, with no
        // value text; the row before it is kept.
        QTest::newRow("quote not closed")
            << titles + "Ann,,1\r\n\"Bob,,2\r\n" << "2:Ann|~|$1" << errorOf(Reason::Malformed, 3, 1, QString());
        QTest::newRow("text after closing quote")
            << titles + "Ann,\"01/02/2006\"x,1\r\n" << "" << errorOf(Reason::Malformed, 2, 2, QString());
    }
    void readsRowsOfAFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, rows);
        QFETCH(QString, error);
        const csv::Table table = readBytes(threeColumns(), bytes);
        QCOMPARE(showRows(table), rows);
        QCOMPARE(showError(table.error), error);
    }

    void otherSeparatorQuoteAndFirstRow()
    {
        csv::Settings settings;
        settings.separator = ';';
        settings.quote = '\'';
        settings.firstRow = 1;
        settings.dateFormat = QStringLiteral("yyyy-MM-dd");
        settings.decimalSeparator = QLatin1Char(',');
        // The comma groups thousands by default, so that separator is cleared here to leave the
        // comma one role, the decimal sign.
        settings.thousandSeparator = QChar();
        const csv::Reader reader({{ColumnKind::Date, {}, 0, false}, {ColumnKind::Number, {}, 0, false},
                                  {ColumnKind::Text, {}, 0, false}},
                                 settings);
        // The quoted semicolon belongs to its value, and the comma in "c,d" is plain text because
        // it no longer separates anything.
        const csv::Table table = readBytes(reader, "2024-01-31;1234,5;'a;b'\n2024-02-01;2;c,d\n");
        QCOMPARE(showRows(table), QStringLiteral("1:2024-01-31|1234.5|a;b\n2:2024-02-01|2|c,d"));
        QVERIFY(!table.error);
    }

    void stoppingEndsTheRead()
    {
        QByteArray bytes = "Name,When,Amount\r\n";
        for (int i = 0; i < 5000; ++i)
            bytes += "Row" + QByteArray::number(i) + ",,1\r\n";
        std::vector<int> seen;
        const csv::Error error = threeColumns().readBytes(bytes, [&](const csv::Row &, int row) {
            seen.push_back(row);
            // Returns false on row 3000. Data starts at row 2, so rows 2 to 3000 have been seen by
            // then: 2999 calls, the refused row included.
            return row < 3000;
        });
        QCOMPARE(error.reason, Reason::Cancelled);
        QCOMPARE(error.row, 3000);
        QCOMPARE(int(seen.size()), 2999);
        QCOMPARE(seen.back(), 3000);
    }

    void fileReadingCountingAndPreview()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("people.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first data row combines a windows-1252 byte, a line break inside quotes and an
        // amount with a misplaced comma, which makes the first read fail on row 2.
        QByteArray bytes = "Name,When,Amount\r\n\"Ren\xE9\r\nX\",01/02/2006,\"1,5\"\r\n";
        for (int i = 0; i < 20000; ++i)   // beyond one read chunk
            bytes += "P" + QByteArray::number(i) + ",," + QByteArray::number(i) + ".25\r\n";
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        const csv::Reader reader = threeColumns();
        // 20001 is this row plus the 20000 below, without the titles. Counting does not convert
        // values, so the bad amount does not stop it. A failed count would show as -1.
        QCOMPARE(reader.countRows(path).value_or(-1), 20001);
        const csv::Table table = csv::readAll(reader, path);
        QCOMPARE(showError(table.error), errorOf(Reason::NotANumber, 2, 3, QStringLiteral("1,5")));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only the first data row has a quoted amount, so the replacement touches nothing else.
        bytes.replace("\"1,5\"", "\"1.5\"");
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        const csv::Table all = csv::readAll(reader, path);
        QVERIFY2(!all.error, qPrintable(all.error.text()));
        QCOMPARE(int(all.rows.size()), 20001);
        QCOMPARE(show(all.rows[0][0]), QStringLiteral("Ren\u00E9\r\nX"));
        // Index 20000 is the last row, written for i = 19999. Its number is two higher than its
        // index, one for the titles and one for counting from 1.
        QCOMPARE(show(all.rows[20000][2]), QStringLiteral("$19999.25"));
        QCOMPARE(all.rowNumbers[20000], 20002);

        // The preview gives the values as text, titles included: the amount is "1.5" and the date
        // keeps its written form. The encoding is still detected.
        const auto preview = csv::previewFile(path, 3);
        QCOMPARE(int(preview.size()), 3);
        QCOMPARE(preview[0], QStringList({"Name", "When", "Amount"}));
        QCOMPARE(preview[1], QStringList({"Ren\u00E9\r\nX", "01/02/2006", "1.5"}));
        QCOMPARE(preview[2], QStringList({"P0", "", "0.25"}));

        const csv::Error missing = threeColumns().readFile(dir.filePath(QStringLiteral("none.csv")), [](auto &, int) {
            return true;
        });
        // A file that cannot be opened is reported through the returned error, and its text names
        // the file.
        QCOMPARE(missing.reason, Reason::CannotOpen);
        QVERIFY(missing.text().contains(QStringLiteral("none.csv")));
    }

    void windows1252BothWays()
    {
        const QString text = QStringLiteral("Ren\u00E9 \u20AC\u00A3\u0178\u4E00");
        const QByteArray bytes = csv::encodeWindows1252(text);
        // The last character has no place in windows-1252 and is written as "?", so the way back
        // below restores all but that one.
        QCOMPARE(bytes, QByteArray("Ren\xE9 \x80\xA3\x9F?"));
        QCOMPARE(csv::decode(bytes, csv::detectEncoding(bytes)), text.chopped(1) + QLatin1Char('?'));
    }

    void errorTextNamesRowColumnAndValue()
    {
        const csv::Table table = readBytes(threeColumns(), "Name,When,Amount\r\nAnn,,1\r\nBob,,12x\r\n");
        QCOMPARE(table.error.text(), QStringLiteral("Row 3, column 3 (Amount): \"12x\" is not a number."));
    }

    // A whole number must lie in its column's range, read by convert() or
    // from a file, where plain digits go a shorter way.
    void wholeNumbersInRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("highest") << "32767" << true;
        QTest::newRow("lowest") << "-32768" << true;
        QTest::newRow("one above") << "32768" << false;
        QTest::newRow("one below") << "-32769" << false;
        // The zeros in front must not hide the size. Cut to 16 bits, 70000 would become 4464 and
        // wrongly seem to fit.
        QTest::newRow("far above, zeros before") << "0070000" << false;
        // The zero fraction makes this the whole number 40000, so the reason is the range and not
        // the form.
        QTest::newRow("above, written with a fraction") << "40000.00" << false;
    }
    void wholeNumbersInRange()
    {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        csv::Column line{ColumnKind::Integer, QStringLiteral("Line"), 0, false};
        // Both ends belong to the range, as the rows for -32768 and 32767 show.
        line.minimum = -32768;
        line.maximum = 32767;
        const csv::Reader reader({line});
        QVariant value;
        const csv::Error converted = reader.convert(text, line, &value);
        QCOMPARE(converted.reason, fits ? Reason::None : Reason::OutOfRange);
        const csv::Table read = readBytes(reader, "Line\r\n" + text.toUtf8() + "\r\n");
        if (fits) {
            QCOMPARE(showError(read.error), QString());
            QCOMPARE(read.rows[0][0].toLongLong(), text.toLongLong());
        } else {
            // The message quotes the value as written, so "0070000" keeps its zeros.
            QCOMPARE(read.error.text(), QStringLiteral("Row 2, column 1 (Line): \"%1\" is outside -32768 to 32767.")
                                            .arg(text));
        }
    }

    // A message quotes a short head of a long value, with its length, never
    // the whole value.
    void errorTextQuotesAHeadOfALongValue_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("says");
        const QByteArray huge(5000, 'x');
        // Each row puts the 5000 characters in a different place, so that four separate checks
        // refuse them: length, date, number and column count.
        QTest::newRow("too long") << QByteArray(huge + ",,1") << QStringLiteral("is longer than 10 characters.");
        QTest::newRow("not a date") << QByteArray("Ann," + huge) << QStringLiteral("is not a date (dd/MM/yyyy).");
        QTest::newRow("not a number") << QByteArray("Ann,," + huge) << QStringLiteral("is not a number.");
        QTest::newRow("beyond the columns") << QByteArray("Ann,,1," + huge)
                                            << QStringLiteral("is beyond the last of the 3 columns.");
    }
    void errorTextQuotesAHeadOfALongValue()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, says);
        const csv::Table table = readBytes(threeColumns(), "Name,When,Amount\r\n" + row + "\r\n");
        const QString text = table.error.text();
        // Bounds the whole message; the failure output is cut too, so a regression does not print
        // all 5000 characters.
        QVERIFY2(text.size() < 200, qPrintable(text.left(200)));
        const QString head(csv::QuotedHead, QLatin1Char('x'));
        // Only the end is compared, because the row and column named at the start differ from case
        // to case.
        QVERIFY2(text.endsWith(QStringLiteral(": \"%1...\" (5000 characters) %2").arg(head, says)),
                 qPrintable(text));
        // A short value is quoted whole.
        QCOMPARE(csv::quoteValue(QStringLiteral("12x")), QStringLiteral("\"12x\""));
        // A value of exactly QuotedHead characters is still quoted whole, with neither dots nor a
        // length.
        QCOMPARE(csv::quoteValue(QString(csv::QuotedHead, QLatin1Char('y'))),
                 QLatin1Char('"') + QString(csv::QuotedHead, QLatin1Char('y')) + QLatin1Char('"'));
    }
};

// Registers the class before main() starts. The moc output is included after it because the
// Q_OBJECT class is defined in this source file.
VANTORELL_TEST(TestCsvReader)
#include "tst_CsvReader.moc"
