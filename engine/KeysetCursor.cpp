/*
 * Walks an ordered set of rows through a page held in memory, fetching more by the key of the row
 * at the page's edge instead of by a row count. m_pos is the current row within m_page, or -1 when
 * there is none. The two flags record that an edge of the page is also an edge of the set, which
 * spares a fetch there.
 */
#include "engine/RowCursor.h"

#include <algorithm>

namespace engine {

namespace {
// A first page small enough to show at once; pages grow while the caller
// keeps walking in one direction.
constexpr int firstPageSize = 50;
constexpr int largestPageSize = 800;
}

int KeysetCursor::grow()
{
    // A size of 0 means a fresh start; successive calls then return 50, 100, 200, 400 and 800, and
    // stay at 800.
    const int n = m_pageSize == 0 ? firstPageSize : m_pageSize;
    m_pageSize = std::min(n * 2, largestPageSize);
    return n;
}

bool KeysetCursor::first()
{
    m_pageSize = 0;
    const int n = grow();
    m_page = m_source.firstRows(n);
    m_pos = m_page.empty() ? -1 : 0;
    m_pageStartsSet = true;
    // Fewer rows than asked for prove the end was reached. A set of exactly 50 rows leaves this
    // false, and next() finds the end by an empty fetch.
    m_pageEndsSet = int(m_page.size()) < n;
    return m_pos >= 0;
}

bool KeysetCursor::last()
{
    m_pageSize = 0;
    const int n = grow();
    m_page = m_source.lastRows(n);
    m_pos = int(m_page.size()) - 1;
    m_pageEndsSet = true;
    m_pageStartsSet = int(m_page.size()) < n;
    return m_pos >= 0;
}

bool KeysetCursor::next()
{
    if (m_pos < 0)
        return false;
    if (m_pos + 1 < int(m_page.size())) {
        ++m_pos;
        return true;
    }
    if (m_pageEndsSet)
        return false;
    const int n = grow();
    std::vector<Row> rows = m_source.rowsAfter(m_page[size_t(m_pos)], n);
    // The page and position stay as they are, so the last row remains current.
    if (rows.empty()) {
        m_pageEndsSet = true;
        return false;
    }
    // The current row becomes the new page's first, so the start is still known only if that row
    // already was the first. This must be worked out before m_pos changes.
    const bool startsSet = m_pageStartsSet && m_pos == 0;
    Row current = std::move(m_page[size_t(m_pos)]);
    m_page.clear();
    m_page.reserve(rows.size() + 1);
    m_page.push_back(std::move(current));
    m_pageEndsSet = int(rows.size()) < n;
    for (Row &r : rows)
        m_page.push_back(std::move(r));
    m_pageStartsSet = startsSet;
    m_pos = 1;
    return true;
}

bool KeysetCursor::prior()
{
    if (m_pos < 0)
        return false;
    if (m_pos > 0) {
        --m_pos;
        return true;
    }
    if (m_pageStartsSet)
        return false;
    const int n = grow();
    std::vector<Row> rows = m_source.rowsBefore(m_page[0], n);
    if (rows.empty()) {
        m_pageStartsSet = true;
        return false;
    }
    const bool endsSet = m_pageEndsSet && m_page.size() == 1;
    Row current = std::move(m_page[0]);
    m_pageStartsSet = int(rows.size()) < n;
    m_page = std::move(rows);
    m_page.push_back(std::move(current));
    m_pageEndsSet = endsSet;
    // The old current row is now last, so its predecessor is second to last: 100 fetched rows make
    // a page of 101 and position 99.
    m_pos = int(m_page.size()) - 2;
    return true;
}

void KeysetCursor::setCurrent(Row row)
{
    m_page.clear();
    m_page.push_back(std::move(row));
    m_pos = 0;
    // The row's neighbours are unknown, so a step either way must ask the source.
    m_pageStartsSet = false;
    m_pageEndsSet = false;
    m_pageSize = 0;
}

bool KeysetCursor::removeCurrent()
{
    // A copy is needed, because setCurrent and clear empty the page that holds the row. True means
    // the following row took its place; false means the preceding one did, or that no row is left.
    const Row gone = current();
    std::vector<Row> rows = m_source.rowsAfter(gone, 1);
    if (!rows.empty()) {
        setCurrent(std::move(rows.front()));
        return true;
    }
    rows = m_source.rowsBefore(gone, 1);
    if (!rows.empty())
        setCurrent(std::move(rows.front()));
    else
        clear();
    return false;
}

void KeysetCursor::clear()
{
    m_page.clear();
    m_pos = -1;
    m_pageStartsSet = m_pageEndsSet = false;
    m_pageSize = 0;
}

}
