#pragma once
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <vector>

// One value of a row handed on without a QVariant of its own, for long runs
// of rows (an import): nothing given, an integer, a real, or a text as UTF-8
// bytes held by whoever gave it (valid until that one moves on to its next
// row); any other value as a QVariant held the same way. A text stays
// bytes from the file or the database it was read from to the statement it
// is bound to, where most values need no conversion at all.
namespace engine {

struct RowValue {
    enum class Kind : quint8 { None, Integer, Real, Text, Variant };
    Kind kind = Kind::None;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView text;               // Text: UTF-8
    const QVariant *variant = nullptr;  // Variant

    static RowValue ofInteger(qint64 n)
    {
        RowValue v;
        v.kind = Kind::Integer;
        v.integer = n;
        return v;
    }
    static RowValue ofReal(double d)
    {
        RowValue v;
        v.kind = Kind::Real;
        v.real = d;
        return v;
    }
    static RowValue ofText(QByteArrayView utf8)
    {
        RowValue v;
        v.kind = Kind::Text;
        v.text = utf8;
        return v;
    }
    // An invalid QVariant counts as nothing given.
    static RowValue of(const QVariant &value)
    {
        RowValue v;
        if (value.isValid()) {
            v.kind = Kind::Variant;
            v.variant = &value;
        }
        return v;
    }

    bool given() const { return kind != Kind::None; }
    // The value as a QVariant: an integer as qint64, a real as double, a text
    // as QString (an empty one empty, not null).
    QVariant toVariant() const
    {
        switch (kind) {
        case Kind::Integer: return QVariant(integer);
        case Kind::Real: return QVariant(real);
        case Kind::Text: return QVariant(text.isEmpty() ? QString::fromUtf8("", 0) : QString::fromUtf8(text));
        case Kind::Variant: return *variant;
        case Kind::None: break;
        }
        return QVariant();
    }
};

using RowValues = std::vector<RowValue>;

inline QVariantList toVariants(const RowValues &values)
{
    QVariantList list;
    list.reserve(qsizetype(values.size()));
    for (const RowValue &v : values)
        list.append(v.toVariant());
    return list;
}

}
