/*
 * Keeps a window of dataset rows addressed by place, although the cursor underneath can only step
 * or jump to a bookmark. Three maps work together: m_rows holds cell contents, m_marks leads from
 * a place to its bookmark, and m_placeOf leads from a bookmark's key back to its place. read picks
 * the cheapest known place, moves the cursor there, walks over the wanted range storing rows and
 * leaving anchors, then evicts distant rows. locateCurrent goes the other way, walking from an
 * unknown row until something known gives its place. When the count proves wrong, the walk sets
 * m_stale, m_wantExact or m_shortenedTo for the caller to act on.
 */
#include "widgets/DbRowCache.h"

#include "engine/Field.h"
#include "widgets/DbDatasetWalk.h"

#include <algorithm>
#include <cmath>

namespace {

// Clears the walking flag however the walk ends.
struct WalkingFlag {
    explicit WalkingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~WalkingFlag() { m_flag = false; }
    bool &m_flag;
};

}

void DbRowCache::reset(engine::Dataset *dataset, std::vector<int> fields, int count, CellText cellText,
                       bool approximate)
{
    // Without a dataset both modes are off. They are fixed here until the next reset, and decide
    // below whether a far place is walked to, sought by key, or answered with a request for an
    // exact count.
    m_approximate = approximate && dataset;
    m_seeks = dataset && dataset->seeksByFraction();
    m_wantExact = false;
    m_shortenedTo = -1;
    m_dataset = dataset;
    m_fields = std::move(fields);
    m_count = std::max(0, count);
    m_cellText = std::move(cellText);
    m_rows.clear();
    m_marks.clear();
    m_placeOf.clear();
    m_stale = false;
}

// Folds both kinds of bookmark into one number without clashes: record ids stay positive, while
// positions become -2 and below, so position 0 gives -2 and position 5 gives -7. Zero means there
// is no key, and such a row can be neither marked nor found again.
qint64 DbRowCache::keyOf(const engine::Bookmark &b)
{
    if (b.recordId > 0)
        return b.recordId;
    return b.position >= 0 ? -(b.position + 2) : 0;
}

const DbRowCache::CachedRow *DbRowCache::row(int index) const
{
    auto it = m_rows.constFind(index);
    // The pointer leads into the hash, so it holds only until rows are next stored, read or
    // removed.
    return it == m_rows.constEnd() ? nullptr : &it.value();
}

int DbRowCache::indexOf(const engine::Bookmark &b) const
{
    const qint64 key = keyOf(b);
    return key == 0 ? -1 : m_placeOf.value(key, -1);
}

DbRowCache::CachedRow DbRowCache::capture() const
{
    CachedRow r;
    if (!m_dataset || !m_dataset->isActive())
        return r;
    r.bookmark = m_dataset->bookmark();
    for (int index : m_fields) {
        // A column without a field still adds an entry to both lists, so that list positions keep
        // matching the columns.
        if (index < 0 || index >= m_dataset->fieldCount()) {
            r.values << QVariant();
            r.texts << QString();
            continue;
        }
        const engine::Field &f = m_dataset->field(index);
        r.values << f.value();
        r.texts << (m_cellText ? m_cellText(f) : f.displayText());
    }
    return r;
}

// Keeps m_marks and m_placeOf exact inverses of each other. If key 40 is known at place 10 and is
// now marked at 12, place 10 loses its mark and its row; if 12 held key 55 until now, the entry
// for 55 goes too.
void DbRowCache::mark(int index, const engine::Bookmark &b)
{
    const qint64 key = keyOf(b);
    if (key == 0)
        return;
    // A row known at another place was placed wrongly there.
    const int other = m_placeOf.value(key, -1);
    if (other >= 0 && other != index) {
        m_marks.erase(other);
        m_rows.remove(other);
    }
    auto it = m_marks.find(index);
    if (it != m_marks.end()) {
        const qint64 oldKey = keyOf(it->second);
        // The old key is dropped only while it still points here; it may have been given another
        // place since.
        if (oldKey != key && m_placeOf.value(oldKey, -1) == index)
            m_placeOf.remove(oldKey);
    }
    m_marks[index] = b;
    m_placeOf.insert(key, index);
}

// Forgets a place in all three maps. A mark must not be erased on its own, or indexOf would go on
// answering with a place that nothing backs.
void DbRowCache::unmark(int index)
{
    auto it = m_marks.find(index);
    if (it != m_marks.end()) {
        const qint64 key = keyOf(it->second);
        if (m_placeOf.value(key, -1) == index)
            m_placeOf.remove(key);
        m_marks.erase(it);
    }
    m_rows.remove(index);
}

void DbRowCache::store(int index, CachedRow row)
{
    if (index < 0 || index >= m_count)
        return;
    // Copied first, because the row is moved into the hash before its place is marked.
    const engine::Bookmark b = row.bookmark;
    m_rows.insert(index, std::move(row));
    mark(index, b);
}

// The two ends are reached without a mark, which makes them usable starting points even in an
// empty cache. Other places need a bookmark, and one that fails is forgotten, so that a retry
// picks a different place.
bool DbRowCache::goTo(int index)
{
    if (index == 0) {
        m_dataset->first();
        return !m_dataset->isEmpty();
    }
    if (index == m_count - 1) {
        m_dataset->last();
        return !m_dataset->isEmpty();
    }
    auto it = m_marks.find(index);
    if (it == m_marks.end())
        return false;
    if (m_dataset->gotoBookmark(it->second))
        return true;
    unmark(index);   // the row is gone, or left the filter or range
    return false;
}

void DbRowCache::setCount(int count)
{
    m_count = std::max(0, count);
    m_shortenedTo = -1;
    for (auto it = m_marks.lower_bound(m_count); it != m_marks.end();) {
        const int place = it->first;
        // Advanced before unmark erases the element; erasing from a std::map leaves the other
        // iterators valid.
        ++it;
        unmark(place);
    }
}

bool DbRowCache::stillThere(const engine::Bookmark &b)
{
    if (!m_dataset || !m_dataset->isActive() || !b.isValid())
        return false;
    WalkingFlag flag(m_walking);
    DbDatasetWalk walk(*m_dataset);
    return m_dataset->gotoBookmark(b);
}

// Puts the cursor on the row about `index` places into the set, found by key.
bool DbRowCache::seekPlace(int index)
{
    // Place 500 of 1001 rows becomes 0.5. A set of one row uses 0.0, which avoids dividing by
    // zero.
    m_dataset->moveToFraction(m_count > 1 ? double(index) / double(m_count - 1) : 0.0);
    if (m_dataset->isEmpty())
        return false;
    ++m_rowsRead;
    // Whatever row the seek lands on becomes this place; if it was known elsewhere, mark drops the
    // earlier placing.
    mark(index, m_dataset->bookmark());
    return true;
}

// A walk forwards met the end of the set at place `at`, before the last place.
void DbRowCache::walkEnded(int at)
{
    // Places start at 0, so a last row at place 99 means 100 rows. Where the count was meant to be
    // exact, the same event shows that it no longer holds.
    if (m_approximate)
        m_shortenedTo = at + 1;
    else
        m_stale = true;
}

// Cost is the number of steps outside the wanted range, and zero inside it. For rows 100 to 120
// with marks at 64 and 130, the costs are 36 and 10, so 130 wins and read walks backwards. Only
// the marks on either side of first need looking at, and place 0 is the fallback when nothing is
// cheaper.
int DbRowCache::nearestKnown(int first, int last) const
{
    auto cost = [&](int x) { return x < first ? first - x : (x > last ? x - last : 0); };
    int best = 0;
    auto consider = [&](int x) {
        if (cost(x) < cost(best))
            best = x;
    };
    // An estimated last place that cannot be sought in is taken only when
    // the rows asked for reach it.
    if (m_seeks || !m_approximate || last >= m_count - 1)
        consider(m_count - 1);
    auto it = m_marks.lower_bound(first);
    if (it != m_marks.end())
        consider(it->first);
    if (it != m_marks.begin())
        consider(std::prev(it)->first);
    return best;
}

void DbRowCache::read(int first, int last)
{
    if (!m_dataset || !m_dataset->isActive() || m_count == 0)
        return;
    first = std::max(first, 0);
    last = std::min(last, m_count - 1);
    if (first > last)
        return;
    WalkingFlag flag(m_walking);
    DbDatasetWalk walk(*m_dataset);

    int start = nearestKnown(first, last);
    const int away = start < first ? first - start : (start > last ? start - last : 0);
    // A one-row set is let through: its last place is also place 0, which is exact.
    if (m_approximate && !m_seeks && start == m_count - 1 && start > 0) {
        needExactCount();   // the last place is only estimated
        return;
    }
    // A start up to 128 places away is walked from; beyond that the seek goes straight to first,
    // so that only the forward walk is needed.
    if (m_approximate && m_seeks && away > seekDistance) {
        if (!seekPlace(first)) {
            m_stale = true;
            return;
        }
        start = first;
    } else {
        // Each failure at a middle place removes its mark, so the next choice differs and the loop
        // ends at one of the two ends at the latest.
        while (!goTo(start)) {
            if (start == 0 || start == m_count - 1) {
                m_stale = true;   // the set is empty after all
                return;
            }
            start = nearestKnown(first, last);
        }
    }
    // Only rows in the range are captured with their values; others leave a mark at multiples of
    // 32. A walk from 0 to rows 100 to 110 marks 0, 32, 64 and 96 and stores 100 to 110.
    auto visit = [&](int index) {
        ++m_rowsRead;
        if (index >= first && index <= last)
            store(index, capture());
        else if (index % anchorStep == 0)
            mark(index, m_dataset->bookmark());
    };
    visit(start);
    int at = start;
    while (at < last) {
        m_dataset->next();
        if (m_dataset->eof()) {
            walkEnded(at);
            break;
        }
        visit(++at);
    }
    if (start > first) {
        // The forward walk has moved the cursor, so it must return to start before going back. For
        // rows 100 to 120 starting at 110, it reads 111 to 120, returns to 110, then reads 109
        // down to 100.
        if (at != start && !goTo(start)) {
            m_stale = true;
            return;
        }
        at = start;
        while (at > first) {
            m_dataset->prior();
            if (m_dataset->bof()) {
                if (!m_approximate) {
                    m_stale = true;
                    break;
                }
                if (!m_seeks) {
                    needExactCount();
                    break;
                }
                // The rows were placed by an estimate that put them too far
                // from the start: the places before the first row stay blank
                // rather than be read again and again.
                CachedRow blank;
                for (size_t i = 0; i < m_fields.size(); ++i) {
                    blank.values << QVariant();
                    blank.texts << QString();
                }
                // Put straight into m_rows without a mark, since no record stands behind them to
                // walk from.
                while (at > first)
                    m_rows.insert(--at, blank);
                break;
            }
            visit(--at);
        }
    }
    evictAround(first, last);
}

// Shrinks the cache to three quarters of maxRows in one go, so that the following reads do not
// each have to evict. With the default 2048, row 2049 triggers a cut to 1536. The farthest places
// go first, and those inside the range, at distance 0, go last.
void DbRowCache::evictAround(int first, int last)
{
    if (m_rows.size() <= maxRows)
        return;
    QList<int> places = m_rows.keys();
    auto distance = [&](int x) { return x < first ? first - x : (x > last ? x - last : 0); };
    std::sort(places.begin(), places.end(), [&](int a, int b) { return distance(a) > distance(b); });
    const int keep = maxRows * 3 / 4;
    for (int i = 0; i < places.size() && m_rows.size() > keep; ++i) {
        const int place = places.at(i);
        if (place % anchorStep == 0)
            m_rows.remove(place);   // stays known as an anchor
        else
            unmark(place);
    }
}

int DbRowCache::locateCurrent()
{
    if (!m_dataset || !m_dataset->isActive() || m_dataset->isEmpty())
        return -1;
    if (m_dataset->bof())
        return 0;
    if (m_dataset->eof()) {
        if (m_approximate && !m_seeks) {
            needExactCount();
            return -1;
        }
        return m_count - 1;
    }
    const int known = indexOf(m_dataset->bookmark());
    if (known >= 0)
        return known;

    WalkingFlag flag(m_walking);
    DbDatasetWalk walk(*m_dataset);
    // Two probes walk away from the row, backwards and forwards in turn with
    // growing strides, until one meets a known place or an end of the set.
    struct Probe {
        engine::Bookmark at;
        bool forward;
        int distance = 0;
        bool done = false;
        std::vector<std::pair<int, engine::Bookmark>> passed;   // signed distance, row
    };
    const engine::Bookmark here = m_dataset->bookmark();
    // Both probes share the dataset's one cursor, so each keeps its own bookmark and returns to it
    // at the start of its turn.
    Probe probes[2] = {{here, false, 0, false, {}}, {here, true, 0, false, {}}};
    int result = -1;
    int walked = 0;
    // Strides of 32, 64 and 128 make walked 96 after two rounds and 224 after three, so in a set
    // that seeks, the estimate is taken at the start of the fourth.
    for (int stride = anchorStep; result < 0 && !(probes[0].done && probes[1].done); stride *= 2) {
        if (m_approximate && m_seeks && walked > seekDistance) {
            // Too far from every known place to walk: placed by its key.
            m_dataset->gotoBookmark(here);
            result = estimatedPlace();
            for (Probe &p : probes)
                p.passed.clear();
            break;
        }
        walked += stride;
        for (Probe &p : probes) {
            if (p.done || result >= 0)
                continue;
            if (!m_dataset->gotoBookmark(p.at)) {
                p.done = true;
                continue;
            }
            for (int s = 0; s < stride && result < 0; ++s) {
                p.forward ? m_dataset->next() : m_dataset->prior();
                if (p.forward ? m_dataset->eof() : m_dataset->bof()) {
                    if (p.forward && m_approximate && !m_seeks) {
                        // Placed from an end whose place is only estimated.
                        needExactCount();
                        return -1;
                    }
                    // The steps taken before the end give the place: in 100 rows, three steps
                    // forward and then the end mean 99 - 3 = 96.
                    result = p.forward ? m_count - 1 - p.distance : p.distance;
                    break;
                }
                ++p.distance;
                ++m_rowsRead;
                const engine::Bookmark b = m_dataset->bookmark();
                const int place = indexOf(b);
                // Meeting place 40 after five steps back, or place 50 after five steps forward,
                // both give 45.
                if (place >= 0)
                    result = p.forward ? place - p.distance : place + p.distance;
                else if (p.distance % anchorStep == 0)
                    p.passed.emplace_back(p.forward ? p.distance : -p.distance, b);
            }
            p.at = m_dataset->bookmark();
        }
    }
    // A place outside the count means that count and set disagree. One too large is still answered
    // with the last place, so the caller gets a usable index.
    if (result < 0 || result >= m_count) {
        m_stale = true;
        return result < 0 ? -1 : m_count - 1;
    }
    // Now that the place is known, the rows passed on the way get theirs from their signed offsets
    // and serve as anchors for later walks.
    for (const Probe &p : probes)
        for (const auto &[offset, b] : p.passed)
            if (result + offset >= 0 && result + offset < m_count)
                mark(result + offset, b);
    mark(result, here);
    return result;
}

void DbRowCache::needExactCount()
{
    m_wantExact = true;
    m_stale = true;
}

// The place of the current row from its key's share of the key span,
// between the first and the last place (which first() and last() reach).
int DbRowCache::estimatedPlace()
{
    const double f = m_dataset->currentFraction();
    const int place = int(std::lround(f * double(m_count - 1)));
    // The two ends are kept for rows known to be there: in 1001 rows a fraction of 0.0 gives place
    // 1 and 1.0 gives 999. With two rows or fewer there is no middle, so the ends are allowed.
    return m_count > 2 ? std::clamp(place, 1, m_count - 2) : std::clamp(place, 0, m_count - 1);
}
