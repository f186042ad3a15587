#pragma once
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

// The value of a Currency field: an exact fixed-point amount, a 64-bit count
// of ten-thousandths of the currency unit (12.345 is the count 123450). It is
// held so in a record buffer and stored so on both back ends; text becomes a
// Currency without passing through a binary double.
//
// Digits beyond the fourth decimal are rounded to the nearest ten-thousandth,
// halves to the even neighbour (the ledger's own rule), so "0.00005" gives 0
// and "0.00015" gives 0.0002. Amounts outside the 64-bit range are refused.
namespace engine {

class Currency
{
public:
    static constexpr qint64 Scale = 10000;   // ten-thousandths per unit

    constexpr Currency() = default;
    static constexpr Currency fromCount(qint64 count) { return Currency(count); }

    // Whole units; nullopt when out of range.
    static std::optional<Currency> fromUnits(qint64 units);
    // The nearest ten-thousandth of a binary value (halves to even); nullopt
    // for infinities, NaN and values out of range. A double read from a Float
    // field or computed by the program becomes money here: 3 * 1.245 computed
    // in double (3.7349999...) is 3.735.
    static std::optional<Currency> fromDouble(long double units);

    // Exact parse of a decimal text: blanks around, an optional sign, digits
    // with an optional '.' and fraction ("12", "-0.5", ".25", "12."), and an
    // optional exponent ("1.5e3"). Nothing else (no separators, no symbol).
    static std::optional<Currency> parse(QStringView text);

    constexpr qint64 count() const { return m_count; }
    // The amount in units as an 80-bit intermediate, loaded from the exact
    // count: count / 10000 rounded once, so an amount with at most four
    // decimals times 100 (count / 100) is exact when its hundredths are halves.
    long double toLongDouble() const { return static_cast<long double>(m_count) / Scale; }
    // The amount times 10^k (k = 0..4) as an 80-bit value divided once from the
    // exact count: scaled(2) is the amount in hundredths, scaled(3) in
    // thousandths.
    long double scaled(int powerOfTen) const;
    double toDouble() const { return static_cast<double>(toLongDouble()); }

    // The shortest decimal form: "12.345", "-0.5", "3", "0".
    QString toString() const;

    // Exact sums; raise std::overflow_error outside the 64-bit range.
    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    // The amount times a plain number (a quantity), rounded to the nearest
    // ten-thousandth (halves to even); raises std::overflow_error out of range.
    Currency times(long double factor) const;

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr std::strong_ordering operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(qint64 count) : m_count(count) {}
    qint64 m_count = 0;
};

// The nearest whole number of a value, halves to the even neighbour.
long double roundHalfEven(long double x);

}

Q_DECLARE_METATYPE(engine::Currency)
