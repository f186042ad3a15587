/*
 * Turns delimited text into typed rows and reports what stopped it, with row and column for a bad
 * value. For a full read the file is mapped, its encoding is settled, and its bytes go in chunks
 * through Parser, which hands each record's raw fields to a callback. That callback skips blank
 * records and those before the first row, takes simple values straight from their bytes and sends
 * the others through decodeField and convert. The first error ends the reading; rows handed over
 * before it stay with the caller. countRows and previewFile drive the same Parser without
 * converting values.
 */
#include "widgets/CsvReader.h"

#include "engine/Values.h"

#include <QFile>

#include <csv.h>

#include <algorithm>
#include <array>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace csv {

namespace {

constexpr qint64 ChunkSize = 64 * 1024;
// The span of a mapped file checked for its encoding at a time.
constexpr qint64 DetectWindow = 4 * 1024 * 1024;

// A mapped file whose pages before a point are no longer needed: they are
// dropped from the process (the file's data stays in the page cache).
class MappedPages
{
public:
    MappedPages(uchar *base, qsizetype size) : m_base(base), m_size(size), m_page(sysconf(_SC_PAGESIZE)) {}
    // Rounds offset down to a whole page, since the page holding it may still be needed, and waits
    // for at least DetectWindow bytes so that madvise is not called for every chunk. The file's
    // last page boundary is exempt from the wait. With 4096-byte pages in a larger file, offset
    // 5000000 rounds to 4997120; that is past 4194304, so everything before it goes.
    void releaseBefore(qsizetype offset) const
    {
        const qsizetype end = std::min(offset, m_size) / m_page * m_page;
        if (end - m_released < DetectWindow && end < m_size / m_page * m_page)
            return;
        // A dropped page that is read again is loaded back from the file, so a second pass over
        // the same mapping still finds its data.
        if (end > m_released)
            madvise(m_base + m_released, size_t(end - m_released), MADV_DONTNEED);
        m_released = std::max(m_released, end);
    }

private:
    // Borrowed, not owned: readFileValues unmaps it, and releaseBefore must not be called after
    // that.
    uchar *m_base;
    qsizetype m_size;
    qsizetype m_page;
    mutable qsizetype m_released = 0;
};

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five codes it
// leaves undefined are kept as the control characters of the same number.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeCp1252(const char *data, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        // Byte 0x80 becomes U+20AC, the euro sign, from the table's first entry, while 0xE9 is its
        // own code point, U+00E9.
        out[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(Cp1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

QString decodeField(const char *data, qsizetype size, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(data, size);
    return decodeCp1252(data, size);
}

// A date written exactly as the format "dd/MM/yyyy" asks (two-digit day and
// month, four-digit year), read without the general parser; else invalid.
QDate dayMonthYear(const QString &text, const QString &format)
{
    if (format != QLatin1String("dd/MM/yyyy"))
        return QDate();
    // The year starts at character 6, the month at 3 and the day at 0, as in "05/03/2024".
    return engine::fixedPlaceDate(text, 6, 3, 0, u'/');
}

bool startsWithBom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

// Feeds bytes to libcsv and gathers each record's raw fields.
class Parser
{
public:
    // Called with a record's fields and its number; returns false to stop.
    // The fields' bytes last until the handler returns.
    using RecordHandler = std::function<bool(const std::vector<QByteArrayView> &, int)>;

    Parser(char separator, char quote, RecordHandler handler)
        : m_handler(std::move(handler))
    {
        // Strict mode makes stray quotes an error instead of text, and CSV_STRICT_FINI does the
        // same for a quoted value still open when the input ends.
        csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_delim(&m_parser, static_cast<unsigned char>(separator));
        csv_set_quote(&m_parser, static_cast<unsigned char>(quote));
    }
    ~Parser() { csv_free(&m_parser); }
    // The libcsv parser owns a buffer that csv_free releases; a copy would release it twice.
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    // False when the text is malformed or the handler stopped.
    bool feed(const char *data, size_t size)
    {
        if (m_stopped)
            return false;
        // libcsv returns fewer bytes than it was given when it meets malformed text. A callback
        // cannot halt it, so after a handler's stop it runs on through the chunk while the
        // callbacks ignore the rest; that is not malformed text, hence the test of m_stopped.
        if (csv_parse(&m_parser, data, size, &Parser::onField, &Parser::onRecord, this) != size
            && !m_stopped) {
            m_malformed = true;
            m_stopped = true;
        }
        return !m_stopped;
    }
    bool finish()
    {
        if (m_stopped)
            return false;
        // A last record without a line break is delivered from here through the same callbacks, so
        // the handler can still be called, and can still stop.
        if (csv_fini(&m_parser, &Parser::onField, &Parser::onRecord, this) != 0 && !m_stopped) {
            m_malformed = true;
            m_stopped = true;
        }
        return !m_stopped;
    }
    bool malformed() const { return m_malformed; }
    // Where malformed text was found: the record being read and its field.
    int currentRecord() const { return m_records + 1; }
    // The fields completed in the open record plus one: after two values, the broken one is the
    // third.
    int currentField() const { return int(m_ends.size()) + 1; }

private:
    static void onField(void *data, size_t size, void *self)
    {
        auto *parser = static_cast<Parser *>(self);
        if (parser->m_stopped)
            return;
        // Each record's fields are gathered one after another in one buffer.
        parser->m_bytes.append(static_cast<const char *>(data), size);
        // Only the end offset is kept, because a later append may move m_bytes and would leave
        // views into it dangling. onRecord makes the views once the record is complete.
        parser->m_ends.push_back(qsizetype(parser->m_bytes.size()));
    }
    static void onRecord(int, void *self)
    {
        auto *parser = static_cast<Parser *>(self);
        if (parser->m_stopped)
            return;
        // Records are counted, not lines, as a quoted value may hold line breaks.
        ++parser->m_records;
        parser->m_fields.clear();
        qsizetype start = 0;
        // Values "ab" and "cde" lie as "abcde" with ends 2 and 5, giving views of bytes 0 to 2 and
        // 2 to 5.
        for (const qsizetype end : parser->m_ends) {
            parser->m_fields.emplace_back(parser->m_bytes.data() + start, end - start);
            start = end;
        }
        if (!parser->m_handler(parser->m_fields, parser->m_records))
            parser->m_stopped = true;
        parser->m_bytes.clear();   // keeps its room for the next record
        parser->m_ends.clear();
    }

    csv_parser m_parser{};
    RecordHandler m_handler;
    std::string m_bytes;
    std::vector<qsizetype> m_ends;
    std::vector<QByteArrayView> m_fields;
    int m_records = 0;
    // Set by a handler's stop and by malformed text alike; m_malformed tells the two apart. Once
    // set, it is not cleared and the parser takes nothing more.
    bool m_stopped = false;
    bool m_malformed = false;
};

// Streams a byte source through the parser: the first chunk without a
// byte-order mark. Returns false when stopped or malformed.
template <typename NextChunk>
bool parseChunks(Parser &parser, NextChunk next)
{
    bool first = true;
    QByteArray chunk;
    while (next(chunk)) {
        qsizetype offset = 0;
        // The three bytes must all lie in the first chunk to be found. Left in, they would become
        // part of the first value.
        if (first && startsWithBom(chunk))
            offset = 3;
        first = false;
        if (!parser.feed(chunk.constData() + offset, size_t(chunk.size() - offset)))
            return false;
    }
    return parser.finish();
}

// A number's text in plain form ("-1234.5", "2e3"): an optional sign and
// currency symbol, digit groups split by the thousand separator, the decimal
// separator and an exponent when allowed. nullopt when it is not a number.
std::optional<QString> plainNumber(QString text, const Settings &settings, bool allowExponent)
{
    // With "," for thousands, "." for decimals and "$" as the currency, "-$1,234.50" loses its
    // sign and symbol, splits into "1,234" and "50", and comes out as "-1234.50".
    text = text.trimmed();
    QString sign;
    // Takes one sign at most. It runs before and after the currency symbol, so "-$5" and "$-5"
    // both work, while "-$-5" keeps its second sign and fails the digit test.
    auto takeSign = [&] {
        if (sign.isEmpty() && (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))) {
            if (text.front() == QLatin1Char('-'))
                sign = QStringLiteral("-");
            else
                sign = QStringLiteral("+");
            text.remove(0, 1);
        }
    };
    takeSign();
    if (!settings.currencySymbol.isEmpty() && text.startsWith(settings.currencySymbol)) {
        text.remove(0, settings.currencySymbol.size());
        takeSign();
    }
    text = text.trimmed();

    QString mantissa = text;
    QString exponent;
    // The exponent is cut off before the mantissa's digits are tested. When it is not allowed, the
    // "e" stays in the mantissa and those tests refuse it.
    if (allowExponent) {
        const qsizetype e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
        if (e >= 0) {
            mantissa = text.left(e);
            exponent = text.mid(e + 1);
            QString digits = exponent;
            if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
                digits.remove(0, 1);
            if (digits.isEmpty())
                return std::nullopt;
            // isDigit() also accepts the digits of other scripts; the upper bound keeps to 0 to 9.
            for (QChar c : digits)
                if (!c.isDigit() || c.unicode() > '9')
                    return std::nullopt;
        }
    }

    QString integer = mantissa;
    QString fraction;
    bool hasPoint = false;
    const qsizetype point = mantissa.indexOf(settings.decimalSeparator);
    if (point >= 0) {
        hasPoint = true;
        integer = mantissa.left(point);
        fraction = mantissa.mid(point + 1);
    }
    auto allDigits = [](const QString &s) {
        for (QChar c : s)
            if (c.unicode() < '0' || c.unicode() > '9')
                return false;
        return true;
    };
    if (!allDigits(fraction))
        return std::nullopt;
    // Groups are checked only when a separator is present, so "1234" passes. The first group has
    // one to three digits and the others exactly three: "1,234" becomes "1234", but "12,34" is
    // refused. When both separators are the same character, it counts as the decimal one alone.
    if (!settings.thousandSeparator.isNull() && settings.thousandSeparator != settings.decimalSeparator
        && integer.contains(settings.thousandSeparator)) {
        const QStringList groups = integer.split(settings.thousandSeparator);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const auto &group = groups[i];
            const bool sizeOk = i == 0 ? (group.size() >= 1 && group.size() <= 3) : group.size() == 3;
            if (!sizeOk || !allDigits(group))
                return std::nullopt;
        }
        integer = groups.join(QString());
    }
    // One side of the point may be missing, but not both: ".5" gives "0.5" and "5." gives "5",
    // while "." alone is refused.
    if (!allDigits(integer) || (integer.isEmpty() && fraction.isEmpty()))
        return std::nullopt;
    // The result has no plus sign and uses "." whatever the settings say, the form in which
    // QString's number conversions read it.
    QString plain = sign == QStringLiteral("-") ? sign : QString();
    plain += integer.isEmpty() ? QStringLiteral("0") : integer;
    if (hasPoint && !fraction.isEmpty())
        plain += QLatin1Char('.') + fraction;
    if (!exponent.isEmpty())
        plain += QLatin1Char('e') + exponent;
    return plain;
}

// Allows one-digit days and months: "dd/MM/yyyy" becomes "d/M/yyyy", which reads "5/3/2024".
QString relaxedDateFormat(QString format)
{
    format.replace(QStringLiteral("dd"), QStringLiteral("d"));
    format.replace(QStringLiteral("MM"), QStringLiteral("M"));
    return format;
}

}

// One bad sequence decides for Windows-1252; input without any, empty input included, counts as
// UTF-8. An "é" stored as the single byte 0xE9 before a plain letter is such a sequence, as 0xE9
// calls for two continuation bytes.
Encoding detectEncoding(const QByteArray &bytes)
{
    // Checked byte by byte (no decoded copy of a large file): well-formed
    // sequences only, no overlong forms, surrogates or values past U+10FFFF.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        // Plain ASCII, nearly every byte, is passed over at once.
        i += engine::asciiPrefix(QByteArrayView(bytes).sliced(i));
        if (i >= size)
            break;
        const unsigned char lead = p[i];
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;   // bounds of the second byte
        // 0xC0 and 0xC1 could only start overlong forms, and bytes past 0xF4 only values beyond
        // U+10FFFF, so they fall to the last branch, as does a stray continuation byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            // 0xE0 and, further down, 0xF0 raise the lower bound against overlong forms; 0xED
            // lowers the upper one to shut out surrogates, and 0xF4 to stay within U+10FFFF.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return Encoding::Windows1252;
        }
        // i + extra is the sequence's last byte. A sequence cut off by the end counts as
        // malformed, so callers must not split the input inside one.
        if (i + extra >= size)
            return Encoding::Windows1252;
        if (p[i + 1] < low || p[i + 1] > high)
            return Encoding::Windows1252;
        for (int k = 2; k <= extra; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return Encoding::Windows1252;
        i += extra + 1;
    }
    return Encoding::Utf8;
}

QString decode(const QByteArray &bytes, Encoding encoding)
{
    const qsizetype offset = startsWithBom(bytes) && encoding == Encoding::Utf8 ? 3 : 0;
    return decodeField(bytes.constData() + offset, bytes.size() - offset, encoding);
}

// The reverse of decodeCp1252, one byte for each UTF-16 unit. What the code page lacks becomes
// "?", so a character held as a surrogate pair gives two of them.
QByteArray encodeWindows1252(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = char(c);
        } else {
            // U+20AC is found at place 0 and becomes 0x80. The undefined codes stand in the table
            // as themselves, so they come back unchanged too.
            for (size_t k = 0; k < Cp1252High.size(); ++k) {
                if (Cp1252High[k] == c) {
                    byte = char(0x80 + k);
                    break;
                }
            }
        }
        bytes[i] = byte;
    }
    return bytes;
}

QString quoteValue(const QString &value)
{
    if (value.size() <= QuotedHead)
        return QLatin1Char('"') + value + QLatin1Char('"');
    // Never a lone half of a surrogate pair at the cut.
    qsizetype head = QuotedHead;
    if (value.at(head - 1).isHighSurrogate())
        --head;
    return QStringLiteral("\"%1...\" (%2 characters)").arg(value.left(head)).arg(value.size());
}

QString Error::text() const
{
    const QString where = columnTitle.isEmpty()
        ? QStringLiteral("Row %1, column %2").arg(row).arg(column)
        : QStringLiteral("Row %1, column %2 (%3)").arg(row).arg(column).arg(columnTitle);
    const QString quoted = quoteValue(value);
    // The value and the detail go in through one arg() call with several arguments, which does not
    // look for place markers inside what it inserts; a value of "%3" is thus shown as it is.
    switch (reason) {
    case Reason::None:
        return QString();
    case Reason::CannotOpen:
        return QStringLiteral("The file \"%1\" cannot be read: %2").arg(value, detail);
    case Reason::Malformed:
        return QStringLiteral("Row %1, column %2: a quoted value is not closed, or text follows its closing quote.")
            .arg(row).arg(column);
    case Reason::NotADate:
        return QStringLiteral("%1: %2 is not a date (%3).").arg(where, quoted, detail);
    case Reason::NotATime:
        return QStringLiteral("%1: %2 is not a time of day (%3).").arg(where, quoted, detail);
    case Reason::NotANumber:
        return QStringLiteral("%1: %2 is not a number.").arg(where, quoted);
    case Reason::NotAnInteger:
        return QStringLiteral("%1: %2 is not a whole number.").arg(where, quoted);
    case Reason::NotABoolean:
        return QStringLiteral("%1: %2 is not %3.").arg(where, quoted, detail);
    case Reason::TooLong:
        return QStringLiteral("%1: %2 is longer than %3 characters.").arg(where, quoted, detail);
    case Reason::OutOfRange:
        return QStringLiteral("%1: %2 is outside %3.").arg(where, quoted, detail);
    case Reason::Missing:
        return QStringLiteral("%1: a value is required.").arg(where);
    case Reason::TooManyValues:
        return QStringLiteral("Row %1, column %2: %3 is beyond the last of the %4 columns.")
            .arg(row).arg(column).arg(quoted, detail);
    case Reason::Cancelled:
        return QStringLiteral("The reading was cancelled at row %1.").arg(row);
    }
    return QString();
}

Reader::Reader(std::vector<Column> columns, Settings settings)
    : m_columns(std::move(columns)), m_settings(std::move(settings))
{
}

// Writes *out only on success, so the returned error has to be looked at first. Row, column and
// title are left for readEncoded to fill in.
Error Reader::convert(const QString &text, const Column &column, QVariant *out) const
{
    // The common cases first, read as they stand: a value left empty, and a
    // text given without blanks around it.
    if (text.isEmpty() && !column.required) {
        *out = column.kind == ColumnKind::Text ? QVariant(QString()) : QVariant();
        return Error{};
    }
    if (column.kind == ColumnKind::Text && !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace()
        && (column.maxLength <= 0 || text.size() <= column.maxLength)) {
        *out = text;
        return Error{};
    }
    Error error;
    error.value = text;
    // Blanks around a value are ignored for every kind but Text, which keeps them: " a " stays
    // three characters long and is measured so against maxLength. A text of blanks alone becomes
    // empty.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (column.required) {
            error.reason = Error::Reason::Missing;
            return error;
        }
        *out = column.kind == ColumnKind::Text ? QVariant(QString()) : QVariant();
        return error;
    }
    switch (column.kind) {
    case ColumnKind::Text:
        if (column.maxLength > 0 && text.size() > column.maxLength) {
            error.reason = Error::Reason::TooLong;
            error.detail = QString::number(column.maxLength);
            return error;
        }
        *out = text;
        return error;
    case ColumnKind::Date: {
        QDate date = dayMonthYear(trimmed, m_settings.dateFormat);
        if (!date.isValid())
            date = QDate::fromString(trimmed, m_settings.dateFormat);
        if (!date.isValid())
            date = QDate::fromString(trimmed, relaxedDateFormat(m_settings.dateFormat));
        if (!date.isValid()) {
            error.reason = Error::Reason::NotADate;
            error.detail = m_settings.dateFormat;
            return error;
        }
        *out = date;
        return error;
    }
    case ColumnKind::Number: {
        const auto plain = plainNumber(trimmed, m_settings, true);
        bool ok = false;
        // ok stays false when plainNumber gave nothing, so one test covers both failures.
        const double number = plain ? plain->toDouble(&ok) : 0.0;
        if (!ok) {
            error.reason = Error::Reason::NotANumber;
            return error;
        }
        *out = number;
        return error;
    }
    case ColumnKind::Money: {
        // Without exponents "2e3" is refused here, though a Number column takes it.
        const auto plain = plainNumber(trimmed, m_settings, false);
        const auto amount = plain ? engine::Currency::parse(*plain) : std::nullopt;
        if (!amount) {
            error.reason = Error::Reason::NotANumber;
            return error;
        }
        *out = QVariant::fromValue(*amount);
        return error;
    }
    case ColumnKind::Integer: {
        auto plain = plainNumber(trimmed, m_settings, false);
        if (plain) {
            // A whole number written with a zero fraction ("12.00") is whole.
            const qsizetype point = plain->indexOf(QLatin1Char('.'));
            if (point >= 0) {
                const QString fraction = plain->mid(point + 1);
                // "12.50" keeps its point, and toLongLong then refuses it. A number too large for
                // 64 bits fails there too and is reported as NotAnInteger.
                if (fraction.count(QLatin1Char('0')) == fraction.size())
                    plain->truncate(point);
            }
        }
        bool ok = false;
        const qint64 number = plain ? plain->toLongLong(&ok) : 0;
        if (!ok) {
            error.reason = Error::Reason::NotAnInteger;
            return error;
        }
        if (number < column.minimum || number > column.maximum) {
            error.reason = Error::Reason::OutOfRange;
            error.detail = QStringLiteral("%1 to %2").arg(column.minimum).arg(column.maximum);
            return error;
        }
        *out = number;
        return error;
    }
    case ColumnKind::Time: {
        QTime time = QTime::fromString(trimmed, m_settings.timeFormat);
        // The configured format has the first say; these two are tried only while the time is
        // still invalid.
        for (const QString &format : {QStringLiteral("h:mm:ss"), QStringLiteral("h:mm")}) {
            if (!time.isValid())
                time = QTime::fromString(trimmed, format);
        }
        if (!time.isValid()) {
            error.reason = Error::Reason::NotATime;
            error.detail = m_settings.timeFormat;
            return error;
        }
        *out = time;
        return error;
    }
    case ColumnKind::Boolean:
        if (trimmed.compare(m_settings.trueText, Qt::CaseInsensitive) == 0) {
            *out = true;
        } else if (trimmed.compare(m_settings.falseText, Qt::CaseInsensitive) == 0) {
            *out = false;
        } else {
            error.reason = Error::Reason::NotABoolean;
            error.detail = QStringLiteral("%1 or %2").arg(m_settings.trueText, m_settings.falseText);
        }
        return error;
    }
    return error;
}

Error Reader::readBytes(const QByteArray &bytes, const RowHandler &onRow) const
{
    return readEncoded(bytes, detectEncoding(bytes), asVariants(onRow), {});
}

Reader::ValuesHandler Reader::asVariants(const RowHandler &onRow) const
{
    // The returned handler holds its own copy of onRow and one Row that it refills for each
    // record, so a receiver that keeps the values must copy them, as readAll does.
    return [onRow, row = Row(m_columns.size())](const engine::RowValues &values, int record) mutable {
        for (size_t i = 0; i < values.size(); ++i)
            row[i] = values[i].toVariant();
        return onRow(row, record);
    };
}

namespace {
bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether a Text value's bytes are its text as convert() would give it: not
// blank and no blanks around it, within `maxLength` (a UTF-8 text has no
// more UTF-16 units than bytes), and in UTF-8 (Windows-1252 agrees with it
// on plain ASCII only).
bool plainText(QByteArrayView field, Encoding encoding, int maxLength)
{
    // With maxLength 5, "cafés" has 6 bytes in UTF-8 and is left to convert(), which counts 5
    // characters and accepts it.
    if (field.isEmpty() || (maxLength > 0 && field.size() > maxLength))
        return false;
    const auto first = static_cast<unsigned char>(field.front());
    const auto last = static_cast<unsigned char>(field.back());
    // A byte of 0x80 or more at either end goes the slow way, since it may belong to a blank such
    // as the no-break space.
    if (first >= 0x80 || last >= 0x80 || asciiSpace(char(first)) || asciiSpace(char(last)))
        return false;
    if (encoding == Encoding::Utf8)
        return true;
    return engine::asciiPrefix(field) == field.size();
}

// A whole number written as digits alone, as convert() reads it.
bool plainDigits(QByteArrayView field, engine::RowValue &out)
{
    // Eighteen digits cannot overflow a qint64; longer values go to convert(), which notices an
    // overflow.
    if (field.isEmpty() || field.size() > 18)
        return false;
    qint64 n = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    out = engine::RowValue::ofInteger(n);
    return true;
}
}

Error Reader::readEncoded(const QByteArray &bytes, Encoding encoding, const ValuesHandler &onRow,
                          const std::function<void(qsizetype)> &read) const
{
    Error error;
    Row values(m_columns.size());
    engine::RowValues given(m_columns.size());
    // Dates written as the format asks, read straight from their bytes.
    const bool dayMonthYearFormat = m_settings.dateFormat == QLatin1String("dd/MM/yyyy");
    Parser parser(m_settings.separator, m_settings.quote,
                  [&](const std::vector<QByteArrayView> &fields, int record) {
        if (record < m_settings.firstRow)
            return true;
        // A record of blanks alone is skipped even when columns are required, so Missing arises
        // only in a record that holds some value.
        bool blank = true;
        for (const auto &field : fields)
            blank = blank && field.trimmed().isEmpty();
        if (blank)
            return true;
        // Values past the last column must be blank; columns past the last
        // value are blank.
        for (size_t i = 0; i < std::max(fields.size(), m_columns.size()); ++i) {
            // The quick ways below must give what convert() would give; whatever they do not take
            // falls through to it.
            if (i < fields.size() && i < m_columns.size()) {
                const ColumnKind kind = m_columns[i].kind;
                if (kind == ColumnKind::Text && plainText(fields[i], encoding, m_columns[i].maxLength)) {
                    given[i] = engine::RowValue::ofText(fields[i]);
                    continue;
                }
                // A number outside the limits falls through as well, so that convert() words the
                // error.
                if (kind == ColumnKind::Integer && plainDigits(fields[i], given[i])
                    && given[i].integer >= m_columns[i].minimum && given[i].integer <= m_columns[i].maximum)
                    continue;
                if (kind == ColumnKind::Date && dayMonthYearFormat) {
                    const QDate date = engine::fixedPlaceDate(fields[i], 6, 3, 0, '/');
                    if (date.isValid()) {
                        values[i] = date;
                        given[i] = engine::RowValue::of(values[i]);
                        continue;
                    }
                }
                // A value left empty: an empty text, or none in a column of
                // numbers, dates and the like (as convert() gives them).
                if (fields[i].isEmpty() && !m_columns[i].required) {
                    static const QVariant emptyText = QVariant(QString());
                    given[i] = kind == ColumnKind::Text ? engine::RowValue::of(emptyText) : engine::RowValue();
                    continue;
                }
            }
            const QString text =
                i < fields.size() ? decodeField(fields[i].constData(), fields[i].size(), encoding) : QString();
            // Trailing separators do no harm: with 3 columns, "a,b,c,," is accepted, while
            // "a,b,c,,x" is refused at column 5.
            if (i >= m_columns.size()) {
                if (text.trimmed().isEmpty())
                    continue;
                error.reason = Error::Reason::TooManyValues;
                error.row = record;
                error.column = int(i) + 1;
                error.value = text;
                error.detail = QString::number(m_columns.size());
                return false;
            }
            Error conversion = convert(text, m_columns[i], &values[i]);
            if (conversion) {
                error = std::move(conversion);
                error.row = record;
                error.column = int(i) + 1;
                error.columnTitle = m_columns[i].title;
                return false;
            }
            given[i] = engine::RowValue::of(values[i]);
        }
        if (!onRow(given, record)) {
            error.reason = Error::Reason::Cancelled;
            error.row = record;
            return false;
        }
        return true;
    });
    qsizetype offset = 0;
    const bool ok = parseChunks(parser, [&](QByteArray &chunk) {
        if (offset >= bytes.size())
            return false;
        // Everything before offset has been parsed by now, and Parser has copied what it needs of
        // an unfinished record, so the receiver may release those bytes.
        if (read)
            read(offset);
        chunk = QByteArray::fromRawData(bytes.constData() + offset, std::min(ChunkSize, bytes.size() - offset));
        offset += chunk.size();
        return true;
    });
    // A false result also comes from a failed value or a cancelled reading, and then error is
    // already set. Only malformed text still has to be placed, from the parser's own position.
    if (!ok && !error && parser.malformed()) {
        error.reason = Error::Reason::Malformed;
        error.row = parser.currentRecord();
        error.column = parser.currentField();
    }
    return error;
}

Error Reader::readFile(const QString &path, const RowHandler &onRow) const
{
    return readFileValues(path, asVariants(onRow));
}

Error Reader::readFileValues(const QString &path, const ValuesHandler &onRow) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Error error;
        error.reason = Error::Reason::CannotOpen;
        error.value = path;
        error.detail = file.errorString();
        return error;
    }
    // The whole file is mapped, not copied: the pages are read as the parser
    // walks them and the memory stays with the page cache.
    const qint64 size = file.size();
    // An empty file has no rows and is no error; it is caught here because a mapping of length
    // zero fails.
    if (size == 0)
        return Error{};
    uchar *mapped = file.map(0, size);
    if (!mapped) {
        Error error;
        error.reason = Error::Reason::CannotOpen;
        error.value = path;
        error.detail = file.errorString();
        return error;
    }
    // Pages behind the walk are let go (the page cache keeps them), so that
    // a large file never stays resident whole: the encoding is checked a
    // window at a time, each window ending on a plain ASCII byte, which no
    // multi-byte sequence continues.
    const MappedPages checked(mapped, size);
    Encoding encoding = Encoding::Utf8;
    // The encoding is settled before the first row goes out, since it holds for the whole file:
    // one bad window makes all of it Windows-1252 and ends the check.
    for (qsizetype from = 0; from < size && encoding == Encoding::Utf8;) {
        qsizetype to = std::min(size, from + DetectWindow);
        // A window ending between the bytes 0xC3 0xA9 of "é" would look malformed, so it is
        // stretched to the next byte below 0x80.
        while (to < size && mapped[to] >= 0x80)
            ++to;
        encoding = detectEncoding(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped) + from, to - from));
        from = to;
        checked.releaseBefore(from);
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size);
    // The walk starts again from the first byte, so it needs a tracker of its own that has
    // released nothing yet.
    const MappedPages parsed(mapped, size);
    Error error = readEncoded(bytes, encoding, onRow, [&](qsizetype read) { parsed.releaseBefore(read); });
    file.unmap(mapped);
    return error;
}

// Leaves out the records readEncoded skips: blank ones and those before firstRow. No value is
// converted, so a counted row can still fail a real reading. A file that cannot be opened or is
// malformed gives nullopt.
std::optional<int> Reader::countRows(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    int rows = 0;
    Parser parser(m_settings.separator, m_settings.quote,
                  [&](const std::vector<QByteArrayView> &fields, int record) {
        if (record < m_settings.firstRow)
            return true;
        for (const auto &field : fields) {
            if (!field.trimmed().isEmpty()) {
                ++rows;
                break;
            }
        }
        return true;
    });
    const bool ok = parseChunks(parser, [&](QByteArray &chunk) {
        chunk = file.read(ChunkSize);
        return !chunk.isEmpty();
    });
    if (!ok)
        return std::nullopt;
    return rows;
}

// Returns at most maxRows records as plain texts, blank ones included, with no regard to columns
// or a first row. A file that cannot be opened, or a limit of zero or less, gives an empty list.
std::vector<QStringList> previewFile(const QString &path, int maxRows, char separator, char quote)
{
    std::vector<QStringList> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || maxRows <= 0)
        return rows;
    // The preview reads a bounded head of the file, decoded as the whole
    // file would be when that head is all there is.
    const QByteArray head = file.read(ChunkSize);
    // A head cut inside a multi-byte sequence would look like Windows-1252, so a partial one is
    // checked only up to its last line break.
    const Encoding encoding = file.atEnd() ? detectEncoding(head) : detectEncoding(head.left(head.lastIndexOf('\n') + 1));
    std::vector<QStringList> records;
    Parser parser(separator, quote, [&](const std::vector<QByteArrayView> &fields, int) {
        QStringList texts;
        for (const auto &field : fields)
            texts << decodeField(field.constData(), field.size(), encoding);
        rows.push_back(texts);
        return int(rows.size()) < maxRows;
    });
    const qsizetype offset = startsWithBom(head) ? 3 : 0;
    // finish() would deliver the cut-off last record of a partial head as if it were whole, so it
    // runs only when the entire file was read and the handler did not stop.
    if (parser.feed(head.constData() + offset, size_t(head.size() - offset)) && file.atEnd())
        parser.finish();
    return rows;
}

Table readAll(const Reader &reader, const QString &path)
{
    Table table;
    // The handler never stops the reading. When a value fails, the rows before it remain in the
    // table beside the error.
    table.error = reader.readFile(path, [&](const Row &values, int row) {
        table.rows.push_back(values);
        // Skipped records leave gaps, so a row's place in rows does not tell its record number;
        // rowNumbers keeps that at the same index.
        table.rowNumbers.push_back(row);
        return true;
    });
    return table;
}

}
