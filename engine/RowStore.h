#pragma once
#include "engine/RowCursor.h"

#include <QVariant>
#include <memory>
#include <vector>

// The rows of a result kept once read, packed: each row's values one after
// another in large blocks (numbers, texts and dates as their bytes, other
// values aside), so that keeping a long result takes about what its data
// takes, with no allocation per row or value. Rows are read back into a
// Row the caller holds (its lists reused).
namespace engine {

class RowStore
{
public:
    qint64 size() const { return qint64(m_at.size()); }
    void clear();
    void append(const Row &row);
    void insert(qint64 index, const Row &row);
    void replace(qint64 index, const Row &row);
    void remove(qint64 index);
    // Row `index` into `into` (position set to index).
    void read(qint64 index, Row &into) const;

private:
    struct Place {
        quint32 block;
        quint32 offset;
    };
    Place encode(const Row &row);
    char *reserve(size_t bytes, Place &place);
    void put(const QVariant &v, char tag, char *&out);
    static size_t sizeOf(const QVariant &v, char tag);
    QVariant take(const char *&in) const;

    static constexpr size_t blockSize = 1 << 20;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = blockSize;       // bytes used in the last block
    std::vector<Place> m_at;         // where row i starts
    std::vector<QVariant> m_other;   // values of other types, by number
};

}
