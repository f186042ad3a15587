/*
 * Packs rows into large byte blocks and unpacks them on request, so that a long result costs far
 * less than lists of variants. encode sizes a row, reserve finds room for it, and put writes each
 * value behind a one-byte tag; read and take go through the same bytes in the same order. m_at
 * maps a row's index to its block and offset, so inserting or removing moves places and not bytes.
 * Values without a packed form stay as variants in m_other, and the row holds their index. sizeOf,
 * put and take must agree on every tag's layout.
 */
#include "engine/RowStore.h"
#include "engine/Currency.h"

#include <QDate>
#include <QVarLengthArray>
#include <cstring>

namespace engine {

namespace {
// False and True carry the value in the tag itself, with no bytes after it.
enum Tag : char { Invalid, Int, LongLong, Double, False, True, Text, Date, Money, Other, Latin1Text };

// The head of a row: which of these follow.
enum Head : char { HasRecordId = 1, WideCounts = 2 };

// A text all of whose characters are Latin-1 is kept at one byte each.
bool isLatin1(const QString &s)
{
    // The units are OR-ed together, so one unit above 0xff is enough to set a high bit: U+00E9
    // passes, U+20AC does not.
    const ushort *c = s.utf16();
    ushort high = 0;
    for (qsizetype i = 0, n = s.size(); i < n; ++i)
        high |= c[i];
    return high < 0x100;
}

// Values follow one-byte tags and texts of any length, so they lie at unaligned addresses. They
// are copied by memcpy, as a direct store through a typed pointer would be undefined there.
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
Q_ALWAYS_INLINE Tag tagOf(const QVariant &v)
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
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        // A null string goes to Other because Text would bring it back as empty but not null. An
        // empty one is kept as Text with length 0.
        return s.isNull() ? Other : !s.isEmpty() && isLatin1(s) ? Latin1Text : Text;
    }
    case QMetaType::QDate:
        // An invalid date has no day number to pack, so it is kept as a variant.
        return static_cast<const QDate *>(v.constData())->isValid() ? Date : Other;
    default:
        return v.metaType() == QMetaType::fromType<Currency>() ? Money : Other;
    }
}
}

void RowStore::clear()
{
    m_blocks.clear();
    // Marks the block as full, so that the next reserve opens a new one.
    m_used = blockSize;
    m_at.clear();
    m_other.clear();
}

// The bytes that put writes for this value, tag included; encode reserves exactly their sum, so a
// size too small here would let put write past the row's room. The text "abc" takes 1 + 4 + 3 = 8
// bytes as Latin1Text, where Text would need 11.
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
    case Latin1Text:
        return 5 + size_t(static_cast<const QString *>(v.constData())->size());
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
    case Latin1Text: {
        const QString &s = *static_cast<const QString *>(v.constData());
        write(out, quint32(s.size()));
        const ushort *c = s.utf16();
        for (qsizetype i = 0, n = s.size(); i < n; ++i)
            out[i] = char(c[i]);
        out += s.size();
        break;
    }
    case Other:
        // The index stays good because m_other only grows until clear(): removing or replacing a
        // row leaves its entries in place.
        write(out, quint32(m_other.size()));
        m_other.push_back(v);
        break;
    }
}

// Leaves `in` just past the value, where the next tag begins, so values can only be taken in the
// order they were put.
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
    case Latin1Text: {
        const auto length = readAs<quint32>(in);
        QString s = QString::fromLatin1(in, qsizetype(length));
        in += length;
        return QVariant(std::move(s));
    }
    case Other:
        return m_other[readAs<quint32>(in)];
    }
    return QVariant();
}

char *RowStore::reserve(size_t bytes, Place &place)
{
    // A row is never split over two blocks; what is left of the old block stays unused. Blocks
    // already filled are not moved, so earlier places remain valid.
    if (m_blocks.empty() || m_used + bytes > blockSize) {
        // A row larger than a block has a block of its own.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(std::max(bytes, blockSize)));
        m_used = 0;
    }
    place = Place{quint32(m_blocks.size() - 1), quint32(m_used)};
    char *at = m_blocks.back().get() + m_used;
    // A block made for one oversized row counts as full at once, which keeps m_used within
    // blockSize and sends the next row to a new block.
    m_used = bytes > blockSize ? blockSize : m_used + bytes;
    return at;
}

RowStore::Place RowStore::encode(const Row &row)
{
    // Each value's tag is taken once, to size the row and to write it.
    const qsizetype values = row.values.size();
    const qsizetype keys = row.keys.size();
    QVarLengthArray<char, 32> tags(values + keys);
    // Two bytes hold counts up to 65535. If either count is larger, both are written with four,
    // and the head tells read which width to expect.
    const bool wide = values > 0xffff || keys > 0xffff;
    const char head = char((row.recordId != 0 ? HasRecordId : 0) | (wide ? WideCounts : 0));
    // The head byte, the record id if there is one, and the two counts. A row with a record id,
    // one Int value and no keys takes 1 + 8 + 4 + 5 = 18 bytes in all.
    size_t bytes = 1 + (row.recordId != 0 ? sizeof(qint64) : 0) + (wide ? 2 * sizeof(quint32) : 2 * sizeof(quint16));
    const QVariant *value = row.values.constData();
    for (qsizetype i = 0; i < values; ++i) {
        tags[i] = tagOf(value[i]);
        bytes += sizeOf(value[i], tags[i]);
    }
    const QVariant *key = row.keys.constData();
    for (qsizetype i = 0; i < keys; ++i) {
        tags[values + i] = tagOf(key[i]);
        bytes += sizeOf(key[i], tags[values + i]);
    }
    Place place{};
    char *out = reserve(bytes, place);
    *out++ = head;
    if (row.recordId != 0)
        write(out, row.recordId);
    if (wide) {
        write(out, quint32(values));
        write(out, quint32(keys));
    } else {
        write(out, quint16(values));
        write(out, quint16(keys));
    }
    for (qsizetype i = 0; i < values; ++i)
        put(value[i], tags[i], out);
    for (qsizetype i = 0; i < keys; ++i)
        put(key[i], tags[values + i], out);
    return place;
}

void RowStore::append(const Row &row) { m_at.push_back(encode(row)); }

void RowStore::insert(qint64 index, const Row &row)
{
    // The bytes go to the end of the blocks whatever the index is; only m_at keeps the order of
    // the rows.
    const Place place = encode(row);
    m_at.insert(m_at.begin() + index, place);
}

// The new version may be longer than the old, so it is packed afresh and the place redirected to
// it.
void RowStore::replace(qint64 index, const Row &row) { m_at[size_t(index)] = encode(row); }

// Only the place goes. The row's bytes stay in their block until clear(), so the places of the
// other rows need no change.
void RowStore::remove(qint64 index) { m_at.erase(m_at.begin() + index); }

void RowStore::read(qint64 index, Row &into) const
{
    const Place place = m_at[size_t(index)];
    const char *in = m_blocks[place.block].get() + place.offset;
    const char head = *in++;
    // A record id of 0 is not stored, and the missing flag brings it back as 0.
    into.recordId = head & HasRecordId ? readAs<qint64>(in) : 0;
    const quint32 values = head & WideCounts ? readAs<quint32>(in) : readAs<quint16>(in);
    const quint32 keys = head & WideCounts ? readAs<quint32>(in) : readAs<quint16>(in);
    into.values.clear();
    into.values.reserve(qsizetype(values));
    for (quint32 i = 0; i < values; ++i)
        into.values.append(take(in));
    into.keys.clear();
    for (quint32 i = 0; i < keys; ++i)
        into.keys.append(take(in));
    // The position is not packed with the row, since inserts and removals before it shift it; the
    // index asked for is the current one.
    into.position = index;
}

}
