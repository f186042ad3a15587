/*
 * Places keys on a number line so that positions between two keys can be computed without reading
 * rows. Both public functions turn the end keys into doubles, by scalar for numbers, dates and
 * times, or by a TextLayout for texts, and then work linearly. A TextLayout is derived from the
 * two end texts, so text values are comparable only when they come from the same layout. NaN is
 * the internal sign for a value that has no place.
 */
#include "engine/KeyInterpolation.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// With four upper-case letters this gives 26^4 = 456976 places; characters further on do not
// affect the position.
constexpr int textDigits = 4;   // characters after the common beginning that count

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// A number for a value of a kind that orders like numbers; NaN otherwise.
double scalar(const QVariant &v)
{
    if (isNull(v))
        return std::nan("");
    if (isNumber(v))
        return v.toDouble();
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return double(v.toDate().toJulianDay());
    case QMetaType::QDateTime:
        return double(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QTime:
        return double(v.toTime().msecsSinceStartOfDay());
    default:
        return std::nan("");
    }
}

// Turns a position back into a value of the kind of `like`. Dates and times round down, so a
// position within a day stays on that day. Integers round to the nearest and come back as qint64
// even when `like` is a smaller integer type.
QVariant fromScalar(const QVariant &like, double x)
{
    switch (like.metaType().id()) {
    case QMetaType::QDate:
        return QDate::fromJulianDay(qint64(std::floor(x)));
    case QMetaType::QDateTime:
        return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(x)), like.toDateTime().timeZone());
    case QMetaType::QTime:
        return QTime::fromMSecsSinceStartOfDay(int(std::floor(x)));
    case QMetaType::Double:
    case QMetaType::Float:
        return x;
    case QMetaType::Bool:
        return x >= 0.5;
    default:
        return qint64(std::llround(x));
    }
}

// The alphabet of a character position: the ranges of the characters the
// two texts hold there, widened to whole digit and letter alphabets.
struct Alphabet {
    char16_t low = 0;
    char16_t high = 0;
    int base() const { return int(high) - int(low) + 1; }   // a missing character counts as the lowest
};

// Adds one character to a position's range; `set` tells whether the range holds anything yet.
// Differing kinds merge into one span with all the codes between them: '-' and '5' give '-' to
// '9', a base of 13.
void widen(Alphabet &a, bool &set, QChar c)
{
    char16_t lo = c.unicode(), hi = c.unicode();
    if (c >= u'0' && c <= u'9') {
        lo = u'0';
        hi = u'9';
    } else if (c >= u'A' && c <= u'Z') {
        lo = u'A';
        hi = u'Z';
    } else if (c >= u'a' && c <= u'z') {
        lo = u'a';
        hi = u'z';
    }
    if (!set) {
        a = {lo, hi};
        set = true;
    } else {
        a.low = std::min(a.low, lo);
        a.high = std::max(a.high, hi);
    }
}

struct TextLayout {
    qsizetype common = 0;
    Alphabet digits[textDigits];
};

// For "AB12" and "AB9" the common part is 2 long and the first position holds '1' and '9', so it
// becomes '0' to '9'. The second sees only '2', which gives the same range.
TextLayout layoutOf(const QString &a, const QString &b)
{
    TextLayout l;
    while (l.common < a.size() && l.common < b.size() && a.at(l.common) == b.at(l.common))
        ++l.common;
    for (int i = 0; i < textDigits; ++i) {
        bool set = false;
        const qsizetype at = l.common + i;
        if (at < a.size())
            widen(l.digits[i], set, a.at(at));
        if (at < b.size())
            widen(l.digits[i], set, b.at(at));
        // Past the end of both texts any range would do for the ends, which count 0 here; digits
        // leave room for places in between.
        if (!set)
            l.digits[i] = {u'0', u'9'};
    }
    return l;
}

// Reads the characters after the common part as a number with a base per position. In the layout
// of "AB12" and "AB9" these texts become 1200 and 9000.
double textValue(const TextLayout &l, const QString &s)
{
    double v = 0;
    for (int i = 0; i < textDigits; ++i) {
        const Alphabet &a = l.digits[i];
        const qsizetype at = l.common + i;
        double d = 0;
        // A searched key may hold characters outside the range the end texts gave; they count as
        // its nearest end, so no digit spills into the next position.
        if (at < s.size())
            d = std::clamp(double(s.at(at).unicode()) - a.low, 0.0, double(a.base() - 1));
        v = v * a.base() + d;
    }
    return v;
}

double textSpan(const TextLayout &l)
{
    double span = 1;
    for (const Alphabet &a : l.digits)
        span *= a.base();
    return span;
}

// The reverse of textValue, always writing textDigits characters after the common part. Halfway
// between 1200 and 9000 lies 5100, which becomes "AB5100". The text marks a place and need not be
// an existing key.
QString textAt(const TextLayout &l, const QString &prefix, double v)
{
    QString out = prefix.left(l.common);
    double weight = textSpan(l);
    for (int i = 0; i < textDigits; ++i) {
        const Alphabet &a = l.digits[i];
        weight /= a.base();
        // The small addition keeps a quotient such as 4.9999999999 from dropping to 4 through
        // rounding; the clamp keeps the digit inside its alphabet.
        const int d = std::clamp(int(std::floor(v / weight + 1e-9)), 0, a.base() - 1);
        v -= d * weight;
        out += QChar(char16_t(a.low + d));
    }
    return out;
}

bool bothTexts(const QVariant &a, const QVariant &b)
{
    return a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString;
}

}

double keyFraction(const QVariant &from, const QVariant &to, const QVariant &key)
{
    double a, b, k;
    if (bothTexts(from, to) && key.metaType().id() == QMetaType::QString) {
        const TextLayout l = layoutOf(from.toString(), to.toString());
        // A key without the common beginning lies outside the whole stretch, and its digits would
        // mean nothing in this layout. Between "AB12" and "AB9", "AA7" gives 0 and "AC" gives 1.
        if (!key.toString().startsWith(from.toString().left(l.common)))
            return QString::compare(key.toString(), from.toString()) < 0 ? 0.0 : 1.0;
        a = textValue(l, from.toString());
        b = textValue(l, to.toString());
        k = textValue(l, key.toString());
    } else {
        a = scalar(from);
        b = scalar(to);
        k = scalar(key);
    }
    if (std::isnan(a) || std::isnan(b) || std::isnan(k))
        return -1;
    // Avoids a division by zero. Different texts can get here too: "AB" and "AB0" count the same,
    // as a missing character equals the lowest.
    if (a == b)
        return 0;
    // This also works for descending ends: from 9 to 1, key 3 gives -6 / -8 = 0.75.
    return std::clamp((k - a) / (b - a), 0.0, 1.0);
}

QVariant keyAtFraction(const QVariant &from, const QVariant &to, double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (bothTexts(from, to)) {
        const TextLayout l = layoutOf(from.toString(), to.toString());
        const double a = textValue(l, from.toString());
        const double b = textValue(l, to.toString());
        return textAt(l, from.toString(), a + fraction * (b - a));
    }
    const double a = scalar(from);
    const double b = scalar(to);
    // The result takes its type from `from`, so the ends must have exactly the same type; an Int
    // and a Double give no key here, although keyFraction can place them.
    if (std::isnan(a) || std::isnan(b) || from.metaType() != to.metaType())
        return QVariant();
    return fromScalar(from, a + fraction * (b - a));
}

}
