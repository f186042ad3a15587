#pragma once
#include <QVariantList>
#include <vector>

// How a dataset walks its rows. The dataset keeps state, fields and events;
// a cursor only knows the rows in order and which one is current.
namespace engine {

struct Row {
    qint64 recordId = 0;     // the base table's row number; 0 when the result has none
    QVariantList values;     // the data fields, typed (engine/Values.h)
    QVariantList keys;       // the order keys as the back end compares them (paging)
    qint64 position = -1;    // place in a materialised result; -1 for table rows
};

class RowCursor
{
public:
    virtual ~RowCursor() = default;
    virtual bool first() = 0;          // false when there are no rows
    virtual bool last() = 0;
    virtual bool next() = 0;           // false on the last row (which stays current)
    virtual bool prior() = 0;          // false on the first row (which stays current)
    virtual bool hasRow() const = 0;
    virtual Row &current() = 0;
    virtual qint64 count() = 0;
};

// Reads a table's rows in pages, in the order of its active index, from a
// PageSource. Nothing but the rows around the current one is held.
class PageSource
{
public:
    virtual ~PageSource() = default;
    virtual std::vector<Row> firstRows(int n) = 0;
    virtual std::vector<Row> lastRows(int n) = 0;                    // in set order
    virtual std::vector<Row> rowsAfter(const Row &row, int n) = 0;
    virtual std::vector<Row> rowsBefore(const Row &row, int n) = 0;  // in set order, ending just before row
    virtual qint64 countRows() = 0;
};

class KeysetCursor : public RowCursor
{
public:
    explicit KeysetCursor(PageSource &source) : m_source(source) {}
    bool first() override;
    bool last() override;
    bool next() override;
    bool prior() override;
    bool hasRow() const override { return m_pos >= 0; }
    Row &current() override { return m_page[size_t(m_pos)]; }
    qint64 count() override { return m_source.countRows(); }

    // Makes `row` current; its neighbours are read again when needed.
    void setCurrent(Row row);
    // The current row is gone from the set: its successor becomes current
    // (true), else its predecessor (false), else no row (false).
    bool removeCurrent();
    void clear();

private:
    int grow();

    PageSource &m_source;
    std::vector<Row> m_page;
    int m_pos = -1;
    bool m_pageStartsSet = false;   // m_page[0] is the first row of the set
    bool m_pageEndsSet = false;     // m_page.back() is the last row of the set
    int m_pageSize = 0;
};

}
