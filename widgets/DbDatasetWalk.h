#pragma once
#include "engine/Dataset.h"

#include <functional>

// Moves a dataset's cursor to read other rows, unseen by the rest of the
// program: while it lives the dataset's controls are disabled (data sources
// hear nothing) and its afterScroll event is held back; when it goes, the
// cursor is back on the row it stood on, with the same BOF and EOF, and the
// data sources are told that the record changed (as every enableControls
// does). Grids and lookup lists read their rows this way.
//
// Only a browsing dataset whose controls are enabled may be walked: moving an
// editing dataset would post the edit, and moving one whose controls someone
// else disabled would disturb that caller's own walk.
class DbDatasetWalk
{
public:
    explicit DbDatasetWalk(engine::Dataset &dataset);
    ~DbDatasetWalk();
    DbDatasetWalk(const DbDatasetWalk &) = delete;
    DbDatasetWalk &operator=(const DbDatasetWalk &) = delete;

    static bool canWalk(const engine::Dataset &dataset);

private:
    engine::Dataset &m_dataset;
    engine::Bookmark m_bookmark;
    bool m_bof = true;
    bool m_eof = true;
    std::function<void(engine::Dataset &)> m_afterScroll;
};
