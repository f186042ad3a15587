#pragma once
#include "engine/Currency.h"
#include "engine/RowValue.h"

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

// Reads comma-separated text files into rows of typed values, over libcsv.
//
// A file is read as UTF-8 (a byte-order mark is skipped) and, when it is not
// valid UTF-8, as Windows-1252, the code page such files are often written
// in. Values are paired with the columns by position. Quoted values may hold
// the separator, doubled quotes and line breaks. Rows are counted as records
// of the file from 1 (a line break inside quotes does not start a row); the
// rows before `firstRow` (the title row) are skipped, and rows with no
// value at all are skipped too.
//
// The first value that does not convert to its column's kind stops the read;
// the error names the row, the column and the value. Values are handed to the
// caller one row at a time, so a large file is never held whole in memory.
namespace csv {

enum class ColumnKind {
    Text,     // QString; blank is an empty text
    Date,     // QDate in `dateFormat`; blank is a null QVariant
    Number,   // double; blank is a null QVariant
    Money,    // engine::Currency, exact (no binary double); blank is null
    Integer,  // qint64; blank is null
    Boolean,  // bool from `trueText` / `falseText` (any case); blank is null
    Time,     // QTime in `timeFormat` (seconds may be left out); blank is null
};

struct Column
{
    ColumnKind kind = ColumnKind::Text;
    QString title;          // named in error messages; "column n" when empty
    int maxLength = 0;      // Text: longer values fail; 0 = no limit
    bool required = false;  // a blank value fails
    // Integer: the range the value must lie in.
    qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 maximum = std::numeric_limits<qint64>::max();
};

struct Settings
{
    char separator = ',';
    char quote = '"';
    int firstRow = 2;                  // row 1 holds the titles
    QString dateFormat = QStringLiteral("dd/MM/yyyy");  // QDate format
    QString timeFormat = QStringLiteral("hh:mm:ss");   // QTime format
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');  // a null QChar: none
    QString currencySymbol = QStringLiteral("\u00A3");  // allowed before a number
    QString trueText = QStringLiteral("True");
    QString falseText = QStringLiteral("False");
};

enum class Encoding { Utf8, Windows1252 };

// How many characters of a value a message quotes at most.
inline constexpr int QuotedHead = 40;
// A value as a message names it: in double quotes; a longer one only its
// first QuotedHead characters, then "..." and its length
// ("\"abc...\" (16777216 characters)").
QString quoteValue(const QString &value);

struct Error
{
    enum class Reason {
        None,
        CannotOpen,     // value holds the file name, detail the system's text
        Malformed,      // quotes that do not close or stray text after a quote
        NotADate,
        NotANumber,
        NotAnInteger,
        NotABoolean,
        NotATime,
        TooLong,
        OutOfRange,     // a whole number beyond its column's range; detail "min to max"
        Missing,        // a required value is blank
        TooManyValues,  // more values than columns; column is the first extra one
        Cancelled,      // the row callback asked to stop
    };
    Reason reason = Reason::None;
    int row = 0;        // record number in the file, from 1
    int column = 0;     // from 1
    QString columnTitle;
    QString value;
    QString detail;

    explicit operator bool() const { return reason != Reason::None; }
    // "Row 4, column 3 (Amount): "12,x" is not a number." and the like.
    QString text() const;
};

using Row = std::vector<QVariant>;

class Reader
{
public:
    Reader(std::vector<Column> columns, Settings settings = {});

    const std::vector<Column> &columns() const { return m_columns; }
    const Settings &settings() const { return m_settings; }

    // Called for each data row with its converted values (one per column) and
    // its row number; returns false to stop the read (reason Cancelled).
    using RowHandler = std::function<bool(const Row &values, int row)>;

    // Reads a whole file; the result is empty when every row converted.
    Error readFile(const QString &path, const RowHandler &onRow) const;
    Error readBytes(const QByteArray &bytes, const RowHandler &onRow) const;

    // readFile() for a long run of rows: the values as RowValues, valid
    // until the handler returns. A Text value that needs no conversion (not
    // blank, no blanks around it, short enough) is the text's UTF-8 bytes
    // as the file holds them; every other value is the QVariant readFile()
    // gives (a blank one: none).
    using ValuesHandler = std::function<bool(const engine::RowValues &values, int row)>;
    Error readFileValues(const QString &path, const ValuesHandler &onRow) const;

    // Converts one text value to a column's kind; on failure the error has no
    // row and column.
    Error convert(const QString &text, const Column &column, QVariant *out) const;

    // Counts the data rows of a file (for progress), without converting them.
    // nullopt when the file cannot be read or is malformed.
    std::optional<int> countRows(const QString &path) const;

private:
    // readBytes() of bytes known to be in `encoding`; `read(n)` hears that
    // the first n bytes are behind the parser.
    Error readEncoded(const QByteArray &bytes, Encoding encoding, const ValuesHandler &onRow,
                      const std::function<void(qsizetype)> &read) const;
    // The QVariant rows of a handler of RowValues.
    ValuesHandler asVariants(const RowHandler &onRow) const;

    std::vector<Column> m_columns;
    Settings m_settings;
};

// The raw texts of a file's first `maxRows` records (titles included), for a
// preview; malformed text ends the preview where it starts.
std::vector<QStringList> previewFile(const QString &path, int maxRows,
                                     char separator = ',', char quote = '"');

// The encoding a file's bytes are read in, and a text decoded so.
Encoding detectEncoding(const QByteArray &bytes);
QString decode(const QByteArray &bytes, Encoding encoding);
// A text in Windows-1252 (characters it lacks become '?').
QByteArray encodeWindows1252(const QString &text);

// Reads a whole file into memory; for small files (tests, previews).
struct Table
{
    std::vector<Row> rows;
    std::vector<int> rowNumbers;
    Error error;
};
Table readAll(const Reader &reader, const QString &path);

}
