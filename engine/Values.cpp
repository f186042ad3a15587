/*
 * Converts values between the forms the back ends store, the QVariant that belongs to a field
 * type, and text. Reading goes through fromStoredValue, which handles the usual integers, reals
 * and texts directly and passes the rest to toFieldValue. There null, or blank text for a field
 * that is not text, becomes a null QVariant, and a value that does not fit raises an error. The
 * variant helpers do not raise; they return an empty, invalid or false result for the caller to
 * judge. Currency is stored as an integer count, so a stored integer and an entered one mean
 * different amounts.
 */
#include "engine/Values.h"
#include "engine/Connection.h"
#include "engine/Currency.h"
#include "engine/EngineError.h"

#include <QDateTime>
#include <QStringDecoder>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {
[[noreturn]] void badValue(const QVariant &value, FieldType type)
{
    raise(InvalidOperation, QStringLiteral("'%1' is not a valid %2 value")
                                .arg(value.toString(), fieldTypeName(type)));
}

bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

QDateTime parseDateTime(const QString &text)
{
    QString t = text.trimmed();
    // Position 10 follows "yyyy-MM-dd", so "2024-03-05 14:30:00" becomes the ISO form with a T.
    // Text of ten characters or fewer has no time part and is left alone.
    if (t.size() > 10 && t.at(10) == u' ')
        t[10] = u'T';
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QTime parseTime(const QString &text)
{
    const QString t = text.trimmed();
    QTime time = QTime::fromString(t, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QTime::fromString(t, Qt::ISODate);
    // A full timestamp is accepted for a time as well: "2024-03-05 14:30:00" gives 14:30.
    if (!time.isValid()) {
        const QDateTime dt = parseDateTime(t);
        if (dt.isValid())
            time = dt.time();
    }
    return time;
}

// Dates given as numbers count days from day 0, 30 December 1899 (the
// desktop program's date serial): a default of "0" on a Date field is day 0.
const QDate dayZero(1899, 12, 30);

// "yyyy-MM-dd" exactly (a year of four digits); else invalid.
QDate isoDay(const QString &text) { return fixedPlaceDate(text, 0, 5, 8, u'-'); }

// Text counts as a day number when all of it reads as a finite number, so "45000" does and
// "2024-03-05" does not.
bool isDayNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d);
    }
    default:
        return false;
    }
}

// Expects a value that isDayNumber() has accepted; the parse result is not checked again.
double dayNumber(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString ? value.toString().trimmed().toDouble() : value.toDouble();
}

QDateTime dateTimeOfDayNumber(double days)
{
    // An infinite, undefined or too distant number gives an invalid QDateTime, which toFieldValue
    // turns into an error.
    if (!std::isfinite(days) || std::abs(days) > 3.0e6)
        return QDateTime();
    // The whole part counts days and the fraction is the time of day: 1.5 is 31 December 1899,
    // 12:00. Rounding down rather than towards zero keeps the fraction from being negative for
    // days before day 0.
    const double whole = std::floor(days);
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    return dayZero.addDays(qint64(whole)).startOfDay().addMSecs(ms);
}
bool isCurrencyValue(const QVariant &v) { return v.metaType() == QMetaType::fromType<Currency>(); }

qint64 integerOf(const QVariant &value, FieldType type)
{
    // Currency rounds halves to the even neighbour, while the other paths use llround, which
    // rounds them away from zero: an amount of 2.5 gives 2, the text "2.5" gives 3.
    if (isCurrencyValue(value))
        return qint64(roundHalfEven(value.value<Currency>().toLongDouble()));
    if (value.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const QString t = value.toString().trimmed();
        // Tried as an integer first, because a double holds whole numbers exactly only up to 2^53
        // and would alter longer ones.
        qint64 n = t.toLongLong(&ok);
        if (!ok) {
            const double d = t.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                badValue(value, type);
            n = qint64(std::llround(d));
        }
        return n;
    }
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            badValue(value, type);
        return qint64(std::llround(d));
    }
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok)
        badValue(value, type);
    return n;
}
}

QVariant currencyOf(const QVariant &value)
{
    if (isNullValue(value))
        return QVariant();
    std::optional<Currency> c;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        c = Currency::parse(value.toString());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        c = Currency::fromDouble(value.toDouble());
        break;
    // A Boolean is no amount: c stays empty and the value is refused below.
    case QMetaType::Bool:
        break;
    default:
        if (isCurrencyValue(value))
            return value;
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        // A plain integer is an amount in whole units here. Stored integers are counts and must go
        // through fromStoredInteger instead.
        if (ok)
            c = Currency::fromUnits(n);
        break;
    }
    if (!c)
        badValue(value, FieldType::Currency);
    return QVariant::fromValue(*c);
}

QVariant fromStoredInteger(qint64 n, FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        // The common case is answered without the general conversion. A number outside 32 bits
        // goes on to toFieldValue, which raises the error.
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            return QVariant(int(n));
        break;
    case FieldType::Currency:
        return QVariant::fromValue(Currency::fromCount(n));
    default:
        break;
    }
    return toFieldValue(QVariant(n), type);
}

QVariant fromStoredReal(double d, FieldType type)
{
    switch (type) {
    case FieldType::Float:
        return QVariant(d);
    case FieldType::Currency:
        // a count the back end gave as a real (a sum past the integers)
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            badValue(QVariant(d), type);
        // The limit above lies just under 2^63, about 9.22e18, so the rounded count always fits
        // into 64 bits.
        return QVariant::fromValue(Currency::fromCount(std::llround(d)));
    default:
        return toFieldValue(QVariant(d), type);
    }
}

QVariant fromStoredText(const QString &text, FieldType type)
{
    // Only a null string means no value. Empty text stays an empty String, but toFieldValue makes
    // it null for a field that is not text.
    if (text.isNull())
        return QVariant();
    if (type == FieldType::String)
        return QVariant(text);
    return toFieldValue(QVariant(text), type);
}

QVariant fromStoredValue(const QVariant &raw, FieldType type)
{
    // What the back ends return: integers as 64 bits, reals, texts.
    switch (raw.metaType().id()) {
    // The typed reads through constData() are valid only because the case has just matched the
    // exact type; they spare a conversion for each value read.
    case QMetaType::LongLong:
        return fromStoredInteger(*static_cast<const qint64 *>(raw.constData()), type);
    case QMetaType::Double:
        return fromStoredReal(*static_cast<const double *>(raw.constData()), type);
    case QMetaType::QString:
        return fromStoredText(*static_cast<const QString *>(raw.constData()), type);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
        // A 32-bit integer is a stored count as well. toFieldValue would take it for whole units.
        if (type == FieldType::Currency)
            return QVariant::fromValue(Currency::fromCount(raw.toLongLong()));
        break;
    case QMetaType::Float:
        return fromStoredReal(raw.toDouble(), type);
    default:
        break;
    }
    return toFieldValue(raw, type);
}

QVariant RowSet::fieldValue(int column, FieldType type) const { return fromStoredValue(value(column), type); }

// The way back from fromStoredInteger: a Currency becomes its integer count, and any other value
// passes unchanged.
QVariant toStoredValue(const QVariant &value)
{
    if (isCurrencyValue(value))
        return QVariant(value.value<Currency>().count());
    return value;
}

QVariant toFieldValue(const QVariant &value, FieldType type)
{
    if (isNullValue(value))
        return QVariant();
    const bool isText = value.metaType().id() == QMetaType::QString;
    // Blank input in a number, date, Boolean or Blob field means no value. String and Memo keep
    // it, since blanks are valid text there.
    if (isText && !isTextType(type) && value.toString().trimmed().isEmpty())
        return QVariant();
    switch (type) {
    case FieldType::String:
        if (value.metaType().id() == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        return variantText(value);
    case FieldType::Memo:
        if (value.metaType().id() == QMetaType::QByteArray)
            return memoValue(value.toByteArray());
        // Undoes storedMemo: the first character is the mark, and the rest is base64 of the memo's
        // bytes.
        if (isText && value.toString().startsWith(memoBytesMark))
            return QByteArray::fromBase64(value.toString().mid(1).toLatin1());
        return variantText(value);
    case FieldType::Smallint: {
        const qint64 n = integerOf(value, type);
        // The result is an int in either case, so the 16-bit range has to be enforced here: 40000
        // is above 32767 and raises.
        if (n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
            badValue(value, type);
        return int(n);
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        const qint64 n = integerOf(value, type);
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            badValue(value, type);
        return int(n);
    }
    case FieldType::Boolean:
        // Text must be one of the listed words, in any case. Other text raises, whereas
        // variantBool takes it as false.
        if (isText) {
            const QString t = value.toString().trimmed().toLower();
            if (t == u"true" || t == u"t" || t == u"1" || t == u"yes" || t == u"y")
                return true;
            if (t == u"false" || t == u"f" || t == u"0" || t == u"no" || t == u"n")
                return false;
            badValue(value, type);
        }
        return value.toBool();
    case FieldType::Currency:
        return currencyOf(value);
    case FieldType::Float: {
        bool ok = false;
        const double d = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            badValue(value, type);
        return d;
    }
    case FieldType::Date: {
        // A date, or a date as the back ends store one, as it stands.
        if (value.metaType().id() == QMetaType::QDate && value.toDate().isValid())
            return value;
        if (isText) {
            // The stored form is tried before isDayNumber(), so an ordinary date read from the
            // database costs neither a trimmed copy nor a number parse.
            const QDate stored = isoDay(*static_cast<const QString *>(value.constData()));
            if (stored.isValid())
                return stored;
        }
        // A number is rounded down to its day, dropping the time: 1.75 gives day 1, 31 December
        // 1899.
        const QDate d = isDayNumber(value) ? dayZero.addDays(qint64(std::floor(dayNumber(value)))) : variantDate(value);
        if (!d.isValid())
            badValue(value, type);
        return d;
    }
    case FieldType::Time: {
        const QTime t = variantTime(value);
        if (!t.isValid())
            badValue(value, type);
        return t;
    }
    case FieldType::DateTime: {
        const QDateTime dt = isDayNumber(value) ? dateTimeOfDayNumber(dayNumber(value)) : variantDateTime(value);
        if (!dt.isValid())
            badValue(value, type);
        return dt;
    }
    case FieldType::Blob:
        // Text is stored as its UTF-8 bytes, the same encoding memoBytes uses.
        if (isText)
            return value.toString().toUtf8();
        return value.toByteArray();
    }
    return value;
}

// Gives text when the bytes are valid UTF-8 without a zero byte, and otherwise the bytes
// themselves. Decoding invalid bytes would put replacement characters in their place and lose the
// content.
QVariant memoValue(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return bytes;
    // Stateless makes a character cut off at the end count as an error; otherwise the decoder
    // would wait for the rest in a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return bytes;
    return text;
}

QByteArray memoBytes(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return variantText(value).toUtf8();
}

QString bytesAsText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: the desktop program's own code page.
    QStringDecoder cp1252("windows-1252");
    // Whether this decoder exists depends on how Qt was built. Latin-1 is always there and gives a
    // character for each byte, so the function has an answer for any input.
    if (cp1252.isValid())
        return cp1252.decode(bytes);
    return QString::fromLatin1(bytes);
}

QVariant storedMemo(const QVariant &value, BackendKind kind)
{
    // PostgreSQL text cannot contain a zero character, so only there are such memos written as
    // marked base64. Byte arrays are marked there even without a zero byte, which lets
    // toFieldValue return them as bytes.
    if (kind != BackendKind::Postgres)
        return value;
    QByteArray bytes;
    if (value.metaType().id() == QMetaType::QByteArray)
        bytes = value.toByteArray();
    else if (value.metaType().id() == QMetaType::QString && value.toString().contains(QChar(0)))
        bytes = value.toString().toUtf8();
    else
        return value;
    return QString(memoBytesMark + QString::fromLatin1(bytes.toBase64()));
}

QString variantText(const QVariant &value)
{
    if (isNullValue(value))
        return QString();
    if (isCurrencyValue(value))
        return value.value<Currency>().toString();
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        // Fractions of a second are left out here and in the date-time form below.
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return bytesAsText(value.toByteArray());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is shown as
        // 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QDate variantDate(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QString: {
        const QString t = value.toString().trimmed();
        const QDate stored = isoDay(t);
        if (stored.isValid())
            return stored;
        // The first ten characters are the date part of a timestamp, so "2024-03-05 14:30" gives
        // its day without the time being parsed. Only if that fails is the whole text read as a
        // date and time.
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        return d.isValid() ? d : parseDateTime(t).date();
    }
    default:
        return QDate();
    }
}

namespace {
char16_t unitAt(QStringView text, qsizetype k) { return text[k].unicode(); }
// The step through unsigned char matters where char is signed: a byte from 0x80 up would otherwise
// be widened as a negative number.
char16_t unitAt(QByteArrayView text, qsizetype k) { return char16_t(static_cast<unsigned char>(text[k])); }

// Reads a ten-character date whose parts stand at given places. For "05.03.2024" the year is at 6,
// the month at 3, the day at 0, and the separators are left at 2 and 5. Text of another length, or
// with a wrong character anywhere, gives an invalid date. It is a template so that UTF-16 text and
// raw bytes follow the same rules.
template <typename Text>
QDate fixedPlace(Text text, int yearAt, int monthAt, int dayAt, char16_t separator)
{
    if (text.size() != 10)
        return QDate();
    const int fields[3][2] = {{yearAt, 4}, {monthAt, 2}, {dayAt, 2}};
    int values[3] = {0, 0, 0};
    bool digit[10] = {};
    for (int f = 0; f < 3; ++f) {
        for (int k = fields[f][0]; k < fields[f][0] + fields[f][1]; ++k) {
            // A place outside the text reads as 0, which is not a digit. The function then returns
            // before digit[k] could be written out of bounds.
            const char16_t c = k < 0 || k >= 10 ? 0 : unitAt(text, k);
            if (c < u'0' || c > u'9')
                return QDate();
            // Builds the number digit by digit: 2, 20, 202, 2024.
            values[f] = values[f] * 10 + (c - u'0');
            digit[k] = true;
        }
    }
    // Each position that no field has read must hold the separator.
    for (int k = 0; k < 10; ++k)
        if (!digit[k] && unitAt(text, k) != separator)
            return QDate();
    // QDate itself rejects impossible days, so 31 February comes back invalid.
    return QDate(values[0], values[1], values[2]);
}
}

QDate fixedPlaceDate(const QString &text, int yearAt, int monthAt, int dayAt, QChar separator)
{
    return fixedPlace(QStringView(text), yearAt, monthAt, dayAt, separator.unicode());
}

// Returns how many bytes at the start are below 0x80; the full size means the text is all ASCII.
qsizetype asciiPrefix(QByteArrayView text)
{
    // Eight bytes at a time while none has its top bit set.
    const char *p = text.data();
    const qsizetype size = text.size();
    qsizetype k = 0;
    for (; k + 8 <= size; k += 8) {
        quint64 word;
        // memcpy reads the word from any address; p + k need not be aligned for a 64-bit read.
        std::memcpy(&word, p + k, 8);
        // The mask covers the top bit of each of the eight bytes, so byte order does not matter.
        // It tells only that one is set, not which.
        if (word & 0x8080808080808080ULL)
            break;
    }
    // Finds the exact byte in the word that stopped the loop, and handles a tail shorter than
    // eight. With ten ASCII bytes followed by 0xC3, the loop above ends at 8 and this one at 10.
    while (k < size && static_cast<unsigned char>(p[k]) < 0x80)
        ++k;
    return k;
}

QDate fixedPlaceDate(QByteArrayView text, int yearAt, int monthAt, int dayAt, char separator)
{
    return fixedPlace(text, yearAt, monthAt, dayAt, char16_t(static_cast<unsigned char>(separator)));
}

QTime variantTime(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QTime:
        return value.toTime();
    case QMetaType::QDateTime:
        return value.toDateTime().time();
    case QMetaType::QString:
        return parseTime(value.toString());
    default:
        return QTime();
    }
}

QDateTime variantDateTime(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QString:
        return parseDateTime(value.toString());
    default:
        return QDateTime();
    }
}

// Accepts the same words for true as toFieldValue, but null and any other text are false rather
// than an error.
bool variantBool(const QVariant &value)
{
    if (isNullValue(value))
        return false;
    if (value.metaType().id() == QMetaType::QString) {
        const QString t = value.toString().trimmed().toLower();
        return t == u"true" || t == u"t" || t == u"1" || t == u"yes" || t == u"y";
    }
    return value.toBool();
}

FieldType fieldTypeOfValue(const QVariant &value)
{
    if (isCurrencyValue(value))
        return FieldType::Currency;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const qint64 n = value.toLongLong();
        // An Integer field holds 32 bits, so a larger number needs a Float: 3000000000 is above
        // 2147483647 and gives Float.
        return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()
                   ? FieldType::Integer
                   : FieldType::Float;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

namespace {
struct TypeName { FieldType type; const char *name; };
// Read in both directions, by fieldTypeName and fieldTypeFromName, so a new field type needs its
// entry here; without one its name is "?" and it cannot be found by name.
constexpr TypeName typeNames[] = {
    {FieldType::String, "String"},     {FieldType::Smallint, "Smallint"}, {FieldType::Integer, "Integer"},
    {FieldType::AutoInc, "AutoInc"},   {FieldType::Boolean, "Boolean"},   {FieldType::Float, "Float"},
    {FieldType::Currency, "Currency"}, {FieldType::Date, "Date"},         {FieldType::Time, "Time"},
    {FieldType::DateTime, "DateTime"}, {FieldType::Memo, "Memo"},         {FieldType::Blob, "BLOB"},
};
}

QString fieldTypeName(FieldType type)
{
    for (const TypeName &t : typeNames)
        if (t.type == type)
            return QLatin1String(t.name);
    return QStringLiteral("?");
}

bool fieldTypeFromName(const QString &name, FieldType *type)
{
    // Case is ignored, so "blob" finds "BLOB". When no name matches, *type is left as it was.
    for (const TypeName &t : typeNames) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) {
            *type = t.type;
            return true;
        }
    }
    return false;
}

bool isTextType(FieldType type) { return type == FieldType::String || type == FieldType::Memo; }

}
