#include "engine/postgres/PgValues.h"
#include "engine/Currency.h"
#include "engine/EngineError.h"

#include <QDateTime>
#include <charconv>
#include <cmath>
#include <limits>

namespace engine::pg {

namespace {

// Built-in type OIDs of PostgreSQL (stable across versions).
enum : TypeOid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
    OidOid = 26, XidOid = 28, Float4Oid = 700, Float8Oid = 701,
    DateOid = 1082, TimeOid = 1083, TimestampOid = 1114,
    TimestamptzOid = 1184, TimetzOid = 1266, NumericOid = 1700,
};

// A small reader over one text value.
struct Scanner {
    const char *p;
    const char *end;

    bool atEnd() const { return p >= end; }
    bool accept(char c)
    {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // Reads a run of decimal digits; false when there is none.
    bool number(int &out, int *digits = nullptr)
    {
        const char *start = p;
        out = 0;
        while (p < end && *p >= '0' && *p <= '9' && p - start < 9)
            out = out * 10 + (*p++ - '0');
        if (digits)
            *digits = int(p - start);
        return p > start;
    }
};

bool parseDate(Scanner &s, QDate &date)
{
    int y = 0, m = 0, d = 0;
    if (!s.number(y) || !s.accept('-') || !s.number(m) || !s.accept('-') || !s.number(d))
        return false;
    date = QDate(y, m, d);
    return date.isValid();
}

// "HH:MM:SS[.ffffff]"; the fraction is cut to milliseconds. PostgreSQL
// accepts 24:00:00, which QTime cannot hold: it reads as the last millisecond.
bool parseTime(Scanner &s, QTime &time)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!s.number(h) || !s.accept(':') || !s.number(m) || !s.accept(':') || !s.number(sec))
        return false;
    if (s.accept('.')) {
        int digits = 0;
        int fraction = 0;
        const char *start = s.p;
        while (!s.atEnd() && *s.p >= '0' && *s.p <= '9')
            ++s.p;
        Scanner f{start, start + std::min<std::ptrdiff_t>(3, s.p - start)};
        f.number(fraction, &digits);
        for (; digits < 3; ++digits)
            fraction *= 10;
        ms = fraction;
    }
    if (h == 24 && m == 0 && sec == 0 && ms == 0) {
        time = QTime(23, 59, 59, 999);
        return true;
    }
    time = QTime(h, m, sec, ms);
    return time.isValid();
}

// "+HH[:MM[:SS]]" or "-HH..." as seconds east of UTC.
bool parseOffset(Scanner &s, int &seconds)
{
    int sign = 1;
    if (s.accept('-'))
        sign = -1;
    else if (!s.accept('+'))
        return false;
    int h = 0, m = 0, sec = 0;
    if (!s.number(h))
        return false;
    if (s.accept(':') && !s.number(m))
        return false;
    if (s.accept(':') && !s.number(sec))
        return false;
    seconds = sign * (h * 3600 + m * 60 + sec);
    return true;
}

// A trailing " BC" turns PostgreSQL's year n BC into Qt's year -n (Qt has no year 0).
bool takeEra(const char *text, int &length)
{
    if (length > 3 && std::string_view(text + length - 3, 3) == " BC") {
        length -= 3;
        return true;
    }
    return false;
}

QVariant decodeDate(const char *text, int length)
{
    const bool bc = takeEra(text, length);
    Scanner s{text, text + length};
    QDate date;
    if (!parseDate(s, date) || !s.atEnd())
        return QVariant(QDate());   // infinity and the like
    if (bc)
        date = QDate(-date.year(), date.month(), date.day());
    return date;
}

QVariant decodeTime(const char *text, int length)
{
    Scanner s{text, text + length};
    QTime time;
    if (!parseTime(s, time))
        return QVariant(QTime());
    return time;   // a zone of timetz is dropped: the engine's times have none
}

QVariant decodeTimestamp(const char *text, int length, bool withZone)
{
    const bool bc = takeEra(text, length);
    Scanner s{text, text + length};
    QDate date;
    QTime time;
    if (!parseDate(s, date) || !s.accept(' ') || !parseTime(s, time))
        return QVariant(QDateTime());   // infinity
    if (bc)
        date = QDate(-date.year(), date.month(), date.day());
    int offset = 0;
    if (withZone && parseOffset(s, offset))
        return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
    return QDateTime(date, time);
}

QVariant decodeDouble(const char *text, int length)
{
    const std::string_view v(text, size_t(length));
    if (v == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (v == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (v == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    double d = 0;
    std::from_chars(text, text + length, d);
    return d;
}

QVariant decodeInteger(const char *text, int length)
{
    qint64 n = 0;
    const auto r = std::from_chars(text, text + length, n);
    if (r.ec != std::errc() || r.ptr != text + length)
        return decodeDouble(text, length);   // beyond 64 bits
    return n;
}

// numeric: whole numbers (sums of integers) as qint64 when they fit, else double.
QVariant decodeNumeric(const char *text, int length)
{
    const std::string_view v(text, size_t(length));
    if (v.find_first_of(".eEN") == std::string_view::npos)
        return decodeInteger(text, length);
    return decodeDouble(text, length);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// bytea's text output is "\x" and two hex digits per byte (bytea_output = hex,
// set for every session).
QVariant decodeBytea(const char *text, int length)
{
    if (length < 2 || text[0] != '\\' || text[1] != 'x')
        raise(InvalidOperation, QStringLiteral("Unexpected binary value format from the server"));
    QByteArray out;
    out.resize((length - 2) / 2);
    char *o = out.data();
    for (int i = 2; i + 1 < length; i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            raise(InvalidOperation, QStringLiteral("Unexpected binary value format from the server"));
        *o++ = char(hi << 4 | lo);
    }
    return out;
}

QByteArray encodeDate(const QDate &d)
{
    // Qt's year -n is n BC.
    const int year = d.year();
    QByteArray out = QByteArray::number(std::abs(year)).rightJustified(4, '0');
    out += '-' + QByteArray::number(d.month()).rightJustified(2, '0') + '-'
           + QByteArray::number(d.day()).rightJustified(2, '0');
    if (year < 0)
        out += " BC";
    return out;
}

QByteArray encodeTime(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
}

QByteArray encodeDouble(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QByteArray(buf, int(r.ptr - buf));
}

// Timestamps are stored as wall-clock time of this machine's zone, without
// a zone of their own (as the engine's DateTime fields are).
QByteArray encodeDateTime(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    QByteArray out = encodeDate(local.date());
    const bool bc = out.endsWith(" BC");
    if (bc)
        out.chop(3);
    out += ' ' + encodeTime(local.time());
    if (bc)
        out += " BC";
    return out;
}

}

PgParams::PgParams(const QVariantList &values)
{
    const size_t n = size_t(values.size());
    m_storage.resize(n);
    m_types.resize(n, 0);
    m_values.resize(n, nullptr);
    m_lengths.resize(n, 0);
    m_formats.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const QVariant &v = values[qsizetype(i)];
        QByteArray &text = m_storage[i];
        TypeOid type = 0;   // 0: the server infers the type from the statement
        bool isNull = false;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            isNull = true;
            break;
        case QMetaType::Bool:
            type = BoolOid;
            text = v.toBool() ? "t" : "f";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
        case QMetaType::UChar: {
            // integer when the value fits, so that it may be passed to the
            // many functions taking integers (it widens where needed)
            const qint64 n = v.toLongLong();
            type = n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()
                       ? TypeOid(Int4Oid) : TypeOid(Int8Oid);
            text = QByteArray::number(n);
            break;
        }
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong u = v.toULongLong();
            type = u > qulonglong(std::numeric_limits<qint64>::max()) ? TypeOid(NumericOid) : TypeOid(Int8Oid);
            text = QByteArray::number(u);
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            type = Float8Oid;
            text = encodeDouble(v.toDouble());
            break;
        case QMetaType::QByteArray:
            type = ByteaOid;
            text = v.toByteArray();
            m_formats[i] = 1;   // binary: the bytes as they are
            break;
        case QMetaType::QDate:
            isNull = !v.toDate().isValid();
            type = DateOid;
            if (!isNull)
                text = encodeDate(v.toDate());
            break;
        case QMetaType::QTime:
            isNull = !v.toTime().isValid();
            type = TimeOid;
            if (!isNull)
                text = encodeTime(v.toTime());
            break;
        case QMetaType::QDateTime:
            isNull = !v.toDateTime().isValid();
            type = TimestampOid;
            if (!isNull)
                text = encodeDateTime(v.toDateTime());
            break;
        default:
            if (v.metaType() == QMetaType::fromType<Currency>()) {   // stored as its count
                type = Int8Oid;
                text = QByteArray::number(v.value<Currency>().count());
                break;
            }
            // Texts (and whatever converts to text) go untyped, so that the
            // server takes the type from the context - a text may be stored
            // in a column of any type, as on the embedded back end.
            if (!v.canConvert<QString>())
                raise(InvalidOperation,
                      QStringLiteral("A value of type %1 cannot be passed to the server")
                          .arg(QString::fromLatin1(v.typeName())));
            text = v.toString().toUtf8();
            break;
        }
        m_types[i] = type;
        if (!isNull) {
            // A non-NULL empty value still needs a valid pointer.
            m_values[i] = text.isNull() ? "" : text.constData();
            m_lengths[i] = int(text.size());
        }
    }
}

QByteArray PgParams::typeSignature() const
{
    QByteArray sig;
    for (TypeOid t : m_types)
        sig += QByteArray::number(t) + ',';
    return sig;
}

bool PgParams::hasUntyped() const
{
    for (TypeOid t : m_types)
        if (t == 0)
            return true;
    return false;
}

QVariant decodeText(const char *text, int length, TypeOid type)
{
    switch (type) {
    case BoolOid:
        return length > 0 && text[0] == 't';
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
    case XidOid:
        return decodeInteger(text, length);
    case Float4Oid:
    case Float8Oid:
        return decodeDouble(text, length);
    case NumericOid:
        return decodeNumeric(text, length);
    case ByteaOid:
        return decodeBytea(text, length);
    case DateOid:
        return decodeDate(text, length);
    case TimeOid:
    case TimetzOid:
        return decodeTime(text, length);
    case TimestampOid:
        return decodeTimestamp(text, length, false);
    case TimestamptzOid:
        return decodeTimestamp(text, length, true);
    default:
        return QString::fromUtf8(text, length);
    }
}

}
