#pragma once
#include "engine/Dataset.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <map>
#include <vector>

// The rows of a dataset by their place in its order (0 = first row), as a grid
// shows them, read on demand through the dataset's own cursor (DbDatasetWalk)
// so that they come in the dataset's order, filter, range and calculated
// fields.
//
// The engine's cursor knows rows, not places: a place is reached by walking
// from a row whose place is known — the first row, the last row (recordCount
// - 1), or a row read before. Every row read keeps its bookmark, and while
// walking every anchorStep-th row is remembered as well, so that the next
// jump into a region walked once costs at most anchorStep / 2 steps. Only
// rows near the last ones asked for are kept with their values (maxRows).
//
// A set too large to count (approximate) has an estimated count, and a place
// far from every known one is not walked to: the set is asked for the row
// that far through its key (Dataset::moveToFraction: a table, or a query read
// by key), which becomes that place. Places are then approximate: rows read
// from different seeks need not join up exactly, and a walk that meets the
// end of the set before the last place ends the set there (shortenedTo).
//
// A set whose count is estimated but that cannot seek by key (a query read as
// it comes) is walked from its first row, so every place read is exact. Its
// last place is only an estimate: reaching it, or meeting the end where a
// place says otherwise, asks for the exact count (wantsExactCount) before
// the rows are placed from the end.
class DbRowCache
{
public:
    struct CachedRow {
        engine::Bookmark bookmark;
        QVariantList values;   // per column; invalid for a column without a field
        QStringList texts;
    };
    // What a cell shows for a field of the current record.
    using CellText = std::function<QString(const engine::Field &)>;

    static constexpr int anchorStep = 32;

    // Forgets everything; the columns are field indexes of the dataset (-1:
    // none). count is the number of rows the dataset has.
    void reset(engine::Dataset *dataset, std::vector<int> fields, int count, CellText cellText,
               bool approximate = false);
    bool approximate() const { return m_approximate; }
    // The estimated count cannot place the rows asked for: count exactly
    // (stale() is set as well).
    bool wantsExactCount() const { return m_wantExact; }
    void needExactCount();
    // A place farther than this from every known one is sought by key.
    static constexpr int seekDistance = 4 * anchorStep;
    // The set ended before the estimated count: it has this many rows (-1:
    // it did not). The caller shortens the list and calls setCount.
    int shortenedTo() const { return m_shortenedTo; }
    void setCount(int count);
    // Whether the row is still in the set (it may have been deleted).
    bool stillThere(const engine::Bookmark &b);

    engine::Dataset *dataset() const { return m_dataset; }
    int count() const { return m_count; }
    const CachedRow *row(int index) const;
    // The place of a row read or passed before; -1 when unknown.
    int indexOf(const engine::Bookmark &b) const;
    // The current record of the dataset, as a row.
    CachedRow capture() const;
    void store(int index, CachedRow row);

    // Reads the rows first..last (clamped to the set) into the cache; the
    // dataset must be walkable (DbDatasetWalk::canWalk). Sets stale() when
    // the set turned out shorter than count.
    void read(int first, int last);
    // The place of the dataset's current row, walking from it towards the
    // nearest known place; -1 for an empty dataset.
    int locateCurrent();

    bool walking() const { return m_walking; }
    // The set did not match count while walking (rows added or removed by
    // someone else): the caller should count again.
    bool stale() const { return m_stale; }
    // Rows visited through the cursor since the last reset (reading and
    // walking both count): what it cost to show what was shown.
    qint64 rowsRead() const { return m_rowsRead; }
    int maxRows = 2048;

private:
    static qint64 keyOf(const engine::Bookmark &b);
    void mark(int index, const engine::Bookmark &b);
    void unmark(int index);
    bool goTo(int index);
    int nearestKnown(int first, int last) const;
    void evictAround(int first, int last);

    engine::Dataset *m_dataset = nullptr;
    std::vector<int> m_fields;
    CellText m_cellText;
    int m_count = 0;
    QHash<int, CachedRow> m_rows;
    std::map<int, engine::Bookmark> m_marks;   // every known place: cached rows and anchors
    QHash<qint64, int> m_placeOf;              // bookmark key -> place
    bool seekPlace(int index);
    void walkEnded(int at);
    int estimatedPlace();

    bool m_approximate = false;
    bool m_seeks = false;       // far places are sought by key
    bool m_wantExact = false;
    int m_shortenedTo = -1;
    bool m_walking = false;
    bool m_stale = false;
    qint64 m_rowsRead = 0;
};
