#include "engine/RowStore.h"
#include "engine/Currency.h"

#include <QDate>
#include <QVarLengthArray>
#include <cstring>

namespace engine {

namespace {
enum Tag : char { Invalid, Int, LongLong, Double, False, True, Text, Date, Money, Other };

template <typename T> void write(char *&out, T v)
{
    std::memcpy(out, &v, sizeof v);
    out += sizeof v;
}

template <typename T> T readAs(const char *&in)
{
    T v;
    std::memcpy(&v, in, sizeof v);
    in += sizeof v;
    return v;
}

// A value kept by its bytes: its type exactly, and not a typed NULL.
Tag tagOf(const QVariant &v)
{
    if (!v.isValid())
        return Invalid;
    switch (v.metaType().id()) {
    case QMetaType::Int:
        return Int;
    case QMetaType::LongLong:
        return LongLong;
    case QMetaType::Double:
        return Double;
    case QMetaType::Bool:
        return *static_cast<const bool *>(v.constData()) ? True : False;
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull() ? Other : Text;
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isValid() ? Date : Other;
    default:
        return v.metaType() == QMetaType::fromType<Currency>() ? Money : Other;
    }
}
}

void RowStore::clear()
{
    m_blocks.clear();
    m_used = blockSize;
    m_at.clear();
    m_other.clear();
}

size_t RowStore::sizeOf(const QVariant &v, char tag)
{
    switch (Tag(tag)) {
    case Invalid:
    case False:
    case True:
        return 1;
    case Int:
    case Other:
        return 5;
    case LongLong:
    case Double:
    case Date:
    case Money:
        return 9;
    case Text:
        return 5 + size_t(static_cast<const QString *>(v.constData())->size()) * sizeof(QChar);
    }
    return 5;
}

void RowStore::put(const QVariant &v, char tag, char *&out)
{
    *out++ = tag;
    switch (Tag(tag)) {
    case Invalid:
    case False:
    case True:
        break;
    case Int:
        write(out, *static_cast<const int *>(v.constData()));
        break;
    case LongLong:
        write(out, *static_cast<const qint64 *>(v.constData()));
        break;
    case Double:
        write(out, *static_cast<const double *>(v.constData()));
        break;
    case Date:
        write(out, static_cast<const QDate *>(v.constData())->toJulianDay());
        break;
    case Money:
        write(out, static_cast<const Currency *>(v.constData())->count());
        break;
    case Text: {
        const QString &s = *static_cast<const QString *>(v.constData());
        write(out, quint32(s.size()));
        std::memcpy(out, s.constData(), size_t(s.size()) * sizeof(QChar));
        out += size_t(s.size()) * sizeof(QChar);
        break;
    }
    case Other:
        write(out, quint32(m_other.size()));
        m_other.push_back(v);
        break;
    }
}

QVariant RowStore::take(const char *&in) const
{
    switch (Tag(*in++)) {
    case Invalid:
        return QVariant();
    case False:
        return QVariant(false);
    case True:
        return QVariant(true);
    case Int:
        return QVariant(readAs<int>(in));
    case LongLong:
        return QVariant(readAs<qint64>(in));
    case Double:
        return QVariant(readAs<double>(in));
    case Date:
        return QVariant(QDate::fromJulianDay(readAs<qint64>(in)));
    case Money:
        return QVariant::fromValue(Currency::fromCount(readAs<qint64>(in)));
    case Text: {
        const auto length = readAs<quint32>(in);
        QString s(reinterpret_cast<const QChar *>(in), qsizetype(length));
        in += size_t(length) * sizeof(QChar);
        return QVariant(std::move(s));
    }
    case Other:
        return m_other[readAs<quint32>(in)];
    }
    return QVariant();
}

char *RowStore::reserve(size_t bytes, Place &place)
{
    if (m_blocks.empty() || m_used + bytes > blockSize) {
        // A row larger than a block has a block of its own.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(std::max(bytes, blockSize)));
        m_used = 0;
    }
    place = Place{quint32(m_blocks.size() - 1), quint32(m_used)};
    char *at = m_blocks.back().get() + m_used;
    m_used = bytes > blockSize ? blockSize : m_used + bytes;
    return at;
}

RowStore::Place RowStore::encode(const Row &row)
{
    // Each value's tag is taken once, to size the row and to write it.
    const qsizetype count = row.values.size() + row.keys.size();
    QVarLengthArray<char, 32> tags(count);
    size_t bytes = sizeof(qint64) + 2 * sizeof(quint32);
    qsizetype k = 0;
    for (const QVariantList *list : {&row.values, &row.keys})
        for (const QVariant &v : *list) {
            tags[k] = tagOf(v);
            bytes += sizeOf(v, tags[k++]);
        }
    Place place{};
    char *out = reserve(bytes, place);
    write(out, row.recordId);
    write(out, quint32(row.values.size()));
    write(out, quint32(row.keys.size()));
    k = 0;
    for (const QVariantList *list : {&row.values, &row.keys})
        for (const QVariant &v : *list)
            put(v, tags[k++], out);
    return place;
}

void RowStore::append(const Row &row) { m_at.push_back(encode(row)); }

void RowStore::insert(qint64 index, const Row &row)
{
    const Place place = encode(row);
    m_at.insert(m_at.begin() + index, place);
}

void RowStore::replace(qint64 index, const Row &row) { m_at[size_t(index)] = encode(row); }

void RowStore::remove(qint64 index) { m_at.erase(m_at.begin() + index); }

void RowStore::read(qint64 index, Row &into) const
{
    const Place place = m_at[size_t(index)];
    const char *in = m_blocks[place.block].get() + place.offset;
    into.recordId = readAs<qint64>(in);
    const auto values = readAs<quint32>(in);
    const auto keys = readAs<quint32>(in);
    into.values.clear();
    into.values.reserve(qsizetype(values));
    for (quint32 i = 0; i < values; ++i)
        into.values.append(take(in));
    into.keys.clear();
    for (quint32 i = 0; i < keys; ++i)
        into.keys.append(take(in));
    into.position = index;
}

}
