#pragma once
#include "engine/RowCursor.h"
#include "engine/RowStore.h"

#include <functional>
#include <memory>

// The rows of a query result, read from the back end only as far as the
// caller moves (a query over a large table shows its first rows at once),
// and kept once read so that the caller can move back: packed in a RowStore,
// each row read from the back end straight into it; the current row is
// unpacked when the cursor comes to it.
namespace engine {

class RowSet;

class ResultCursor : public RowCursor
{
public:
    // Reads the back end's current row into the Row given (its lists reused).
    using RowReader = std::function<void(RowSet &, Row &)>;
    using Counter = std::function<qint64()>;

    void reset(std::unique_ptr<RowSet> rows, RowReader reader, Counter counter);
    void reset(std::vector<Row> rows);      // a result already read whole
    void clear();

    bool first() override;
    bool last() override;
    bool next() override;
    bool prior() override;
    bool hasRow() const override { return m_pos >= 0 && m_pos < m_rows.size(); }
    // Changes made to the current row are kept by storeCurrent().
    Row &current() override { return m_current; }
    void storeCurrent();
    qint64 count() override;
    // Whether count() asks the back end (the rows are not all held, and none
    // were added or removed here).
    bool countsInBackEnd() const { return m_pending && m_counter && !m_edited; }

    qint64 position() const { return m_pos; }
    // Makes row `index` current, reading on as far as needed; false when the result is shorter.
    bool moveTo(qint64 index);
    // The row at `index`, read on as far as needed; nullptr past the end.
    // Valid until the next call or move.
    const Row *rowAt(qint64 index);
    // After a live edit: a new row after the current one (or at the end), or the current one removed.
    void insertRow(Row row, bool atEnd);
    // Removes the current row; the next becomes current (true), else the previous (false).
    bool removeCurrent();

private:
    bool readMore(qint64 upTo);   // reads until m_rows has upTo + 1 rows or the result ends
    void readAll();
    void setPosition(qint64 pos);   // makes a row held current

    RowStore m_rows;
    Row m_current;
    Row m_read;                     // a row being read from the back end
    Row m_other;                    // rowAt's row
    qint64 m_pos = -1;
    std::unique_ptr<RowSet> m_pending;
    RowReader m_reader;
    Counter m_counter;
    bool m_edited = false;
};

}
