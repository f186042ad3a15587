#include "widgets/DbRowCache.h"

#include "engine/Field.h"
#include "widgets/DbDatasetWalk.h"

#include <algorithm>

namespace {

// Clears the walking flag however the walk ends.
struct WalkingFlag {
    explicit WalkingFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~WalkingFlag() { m_flag = false; }
    bool &m_flag;
};

}

void DbRowCache::reset(engine::Dataset *dataset, std::vector<int> fields, int count, CellText cellText)
{
    m_dataset = dataset;
    m_fields = std::move(fields);
    m_count = std::max(0, count);
    m_cellText = std::move(cellText);
    m_rows.clear();
    m_marks.clear();
    m_placeOf.clear();
    m_stale = false;
}

qint64 DbRowCache::keyOf(const engine::Bookmark &b)
{
    if (b.recordId > 0)
        return b.recordId;
    return b.position >= 0 ? -(b.position + 2) : 0;
}

const DbRowCache::CachedRow *DbRowCache::row(int index) const
{
    auto it = m_rows.constFind(index);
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
        if (oldKey != key && m_placeOf.value(oldKey, -1) == index)
            m_placeOf.remove(oldKey);
    }
    m_marks[index] = b;
    m_placeOf.insert(key, index);
}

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
    const engine::Bookmark b = row.bookmark;
    m_rows.insert(index, std::move(row));
    mark(index, b);
}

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

int DbRowCache::nearestKnown(int first, int last) const
{
    auto cost = [&](int x) { return x < first ? first - x : (x > last ? x - last : 0); };
    int best = 0;
    auto consider = [&](int x) {
        if (cost(x) < cost(best))
            best = x;
    };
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
    while (!goTo(start)) {
        if (start == 0 || start == m_count - 1) {
            m_stale = true;   // the set is empty after all
            return;
        }
        start = nearestKnown(first, last);
    }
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
            m_stale = true;
            break;
        }
        visit(++at);
    }
    if (start > first) {
        if (at != start && !goTo(start)) {
            m_stale = true;
            return;
        }
        at = start;
        while (at > first) {
            m_dataset->prior();
            if (m_dataset->bof()) {
                m_stale = true;
                break;
            }
            visit(--at);
        }
    }
    evictAround(first, last);
}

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
    if (m_dataset->eof())
        return m_count - 1;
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
    Probe probes[2] = {{here, false, 0, false, {}}, {here, true, 0, false, {}}};
    int result = -1;
    for (int stride = anchorStep; result < 0 && !(probes[0].done && probes[1].done); stride *= 2) {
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
                    result = p.forward ? m_count - 1 - p.distance : p.distance;
                    break;
                }
                ++p.distance;
                ++m_rowsRead;
                const engine::Bookmark b = m_dataset->bookmark();
                const int place = indexOf(b);
                if (place >= 0)
                    result = p.forward ? place - p.distance : place + p.distance;
                else if (p.distance % anchorStep == 0)
                    p.passed.emplace_back(p.forward ? p.distance : -p.distance, b);
            }
            p.at = m_dataset->bookmark();
        }
    }
    if (result < 0 || result >= m_count) {
        m_stale = true;
        return result < 0 ? -1 : m_count - 1;
    }
    for (const Probe &p : probes)
        for (const auto &[offset, b] : p.passed)
            if (result + offset >= 0 && result + offset < m_count)
                mark(result + offset, b);
    mark(result, here);
    return result;
}
