/*
 * Turns whole numbers, binary values and decimal text into a 64-bit count of ten-thousandths, and
 * does the arithmetic on that count. The conversions compute in a wider type, a 128-bit integer
 * for units and text or a long double for binary values, and check the range before they narrow
 * the result. A conversion reports a value out of range as nullopt, while the arithmetic raises
 * std::overflow_error. Halves go to the even neighbour both in roundHalfEven() and in parse(),
 * which decides from the digits alone.
 */
#include "engine/Currency.h"

#include <QMetaType>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace engine {

namespace {

// Exact intermediates wider than 64 bits.
__extension__ using Wide = __int128;

constexpr qint64 maxCount = std::numeric_limits<qint64>::max();
constexpr qint64 minCount = std::numeric_limits<qint64>::min();

// A QVariant holding a Currency reads as its amount (toDouble, toString) and
// compares with another Currency.
[[maybe_unused]] const bool registered = [] {
    // The converters are registered as this constant is initialised. The integer ones round halves
    // to even, so 2.5 reads as 2 and 3.5 as 4.
    QMetaType::registerConverter<Currency, double>([](const Currency &c) { return c.toDouble(); });
    QMetaType::registerConverter<Currency, QString>([](const Currency &c) { return c.toString(); });
    QMetaType::registerConverter<Currency, qlonglong>(
        [](const Currency &c) { return qlonglong(roundHalfEven(c.toLongDouble())); });
    QMetaType::registerConverter<Currency, int>([](const Currency &c) { return int(roundHalfEven(c.toLongDouble())); });
    return true;
}();

std::optional<Currency> checked(Wide count)
{
    if (count > maxCount || count < minCount)
        return std::nullopt;
    return Currency::fromCount(qint64(count));
}

// A whole count computed in 80 bits; nullopt past the 64-bit range (2^63 is
// exact as a long double).
std::optional<Currency> checkedCount(long double count)
{
    // The bounds differ because 2^63 does not fit a qint64 while -2^63 does. Infinities and NaN
    // are refused first, since casting them to an integer is undefined.
    if (!std::isfinite(count) || count >= 9223372036854775808.0L || count < -9223372036854775808.0L)
        return std::nullopt;
    return Currency::fromCount(static_cast<qint64>(count));
}

}

long double roundHalfEven(long double x)
{
    // floor() goes down for negatives too, so the fraction is never negative: -2.5 gives whole -3
    // and fraction 0.5, and as -3 is odd the result is -2.
    const long double whole = std::floor(x);
    const long double fraction = x - whole;   // exact in binary floating point
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0))
        return whole + 1;
    // Adding zero turns a negative zero into a plain one.
    return whole + 0.0L;
}

std::optional<Currency> Currency::fromUnits(qint64 units)
{
    return checked(Wide(units) * Scale);
}

std::optional<Currency> Currency::fromDouble(long double units)
{
    if (!std::isfinite(units))
        return std::nullopt;
    return checkedCount(roundHalfEven(units * Scale));
}

std::optional<Currency> Currency::parse(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    QString digits;   // all significant digits, leading zeros dropped
    int fractionDigits = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            if (!digits.isEmpty() || c != u'0')
                digits += c;
            if (point)
                ++fractionDigits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
            expNegative = t[i++] == u'-';
        const qsizetype start = i;
        while (i < t.size() && t[i].isDigit() && t[i] >= u'0' && t[i] <= u'9') {
            // The exponent stops growing once it reaches 100000, so a long run of digits cannot
            // overflow the int; the digits are still consumed.
            if (exponent < 100000)
                exponent = exponent * 10 + (t[i].unicode() - u'0');
            ++i;
        }
        if (i == start)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != t.size())
        return std::nullopt;
    if (digits.isEmpty())
        return fromCount(0);

    // value = digits x 10^shift ten-thousandths
    const qint64 shift = qint64(exponent) - fractionDigits + 4;
    Wide count = 0;
    if (shift >= 0) {
        // The largest count has 19 digits, so more than 20 cannot fit. Refusing them here keeps
        // the multiplying below within 128 bits, and checked() settles the rest.
        if (digits.size() + shift > 20)
            return std::nullopt;
        for (QChar c : digits)
            count = count * 10 + (c.unicode() - u'0');
        for (qint64 k = 0; k < shift; ++k)
            count *= 10;
    } else {
        // "0.12345" has the digits 12345 and shift -1, so four are kept: count 1234, and the
        // dropped 5 is exactly half. 1234 is even and stays, while "0.12355" goes from 1235 to
        // 1236.
        const qsizetype kept = digits.size() + shift;   // digits left of the rounding point
        if (kept > 20)
            return std::nullopt;
        for (qsizetype k = 0; k < kept; ++k)
            count = count * 10 + (digits[k].unicode() - u'0');
        // The dropped digits decide: above half up, a half to even.
        const qsizetype first = std::max<qsizetype>(kept, 0);
        int decider = 0;   // -1 below half, 0 exactly half, 1 above half
        if (kept < 0) {
            // "0.000009" has one digit and shift -2, so kept is -1 and the result is 0.
            decider = -1;   // the first dropped digit is a leading zero
        } else {
            const int d = digits[first].unicode() - u'0';
            bool rest = false;
            for (qsizetype k = first + 1; k < digits.size(); ++k)
                rest = rest || digits[k] != u'0';
            decider = d > 5 || (d == 5 && rest) ? 1 : d == 5 ? 0 : -1;
        }
        if (decider > 0 || (decider == 0 && count % 2 != 0))
            ++count;
    }
    return checked(negative ? -count : count);
}

long double Currency::scaled(int powerOfTen) const
{
    // Index k holds 10^(4-k): scaled(2) of 12.345 is 123450 / 100 = 1234.5.
    static constexpr qint64 divisors[] = {10000, 1000, 100, 10, 1};
    if (powerOfTen < 0 || powerOfTen > 4)
        throw std::invalid_argument("Currency::scaled takes a power of ten from 0 to 4");
    return static_cast<long double>(m_count) / divisors[powerOfTen];
}

QString Currency::toString() const
{
    const bool negative = m_count < 0;
    // The magnitude of the smallest count does not fit a qint64.
    const quint64 magnitude = negative ? quint64(0) - quint64(m_count) : quint64(m_count);
    QString text = QString::number(magnitude / Scale);
    quint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        // Padding keeps the zeros after the point: the count 5 has the fraction 0005 and gives
        // 0.0005.
        QString f = QString::number(fraction).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        text += u'.' + f;
    }
    return negative ? u'-' + text : text;
}

Currency Currency::operator+(Currency other) const
{
    qint64 r = 0;
    if (__builtin_add_overflow(m_count, other.m_count, &r))
        throw std::overflow_error("Currency amount out of range");
    return fromCount(r);
}

Currency Currency::operator-(Currency other) const
{
    qint64 r = 0;
    if (__builtin_sub_overflow(m_count, other.m_count, &r))
        throw std::overflow_error("Currency amount out of range");
    return fromCount(r);
}

Currency Currency::operator-() const
{
    // The smallest count has no positive counterpart in 64 bits.
    if (m_count == minCount)
        throw std::overflow_error("Currency amount out of range");
    return fromCount(-m_count);
}

Currency Currency::times(long double factor) const
{
    // The count 3 times 0.5 is 1.5 and rounds to 2. An infinite or NaN factor raises the same
    // error as too large a result, since checkedCount() refuses both.
    const auto r = checkedCount(roundHalfEven(static_cast<long double>(m_count) * factor));
    if (!r)
        throw std::overflow_error("Currency amount out of range");
    return *r;
}

}
