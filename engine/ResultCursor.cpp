/*
 * Walks a query result held in a RowStore that grows only as the caller moves on. A move first
 * goes through readMore, which pulls rows from the pending statement through m_reader into m_rows,
 * and then usually through setPosition, which unpacks the row at the new place into m_current. A
 * null m_pending means nothing is left to read, so m_rows is the whole result. Both resets leave
 * the cursor at -1, before the first row.
 */
#include "engine/ResultCursor.h"
#include "engine/Connection.h"

namespace engine {

void ResultCursor::reset(std::unique_ptr<RowSet> rows, RowReader reader, Counter counter)
{
    m_rows.clear();
    m_current = Row();
    m_pos = -1;
    m_edited = false;
    m_pending = std::move(rows);
    m_reader = std::move(reader);
    m_counter = std::move(counter);
}

void ResultCursor::reset(std::vector<Row> rows)
{
    m_pending.reset();
    m_edited = false;
    m_rows.clear();
    m_current = Row();
    for (const Row &r : rows)
        m_rows.append(r);
    m_pos = -1;
    m_counter = nullptr;
}

void ResultCursor::clear()
{
    m_pending.reset();
    m_rows.clear();
    m_current = Row();
    m_pos = -1;
}

// A place outside the held rows changes m_pos alone: m_current keeps its old content, and hasRow()
// tells that it no longer counts.
void ResultCursor::setPosition(qint64 pos)
{
    m_pos = pos;
    if (hasRow())
        m_rows.read(pos, m_current);
}

// m_current is an unpacked copy, so edits to it are lost at the next move unless they are packed
// back here.
void ResultCursor::storeCurrent()
{
    if (hasRow())
        m_rows.replace(m_pos, m_current);
}

// With 3 rows held, readMore(4) reads two more and returns true only if both came.
bool ResultCursor::readMore(qint64 upTo)
{
    while (m_rows.size() <= upTo && m_pending) {
        if (!m_pending->next()) {
            m_pending.reset();   // done: the statement goes back at once
            break;
        }
        m_reader(*m_pending, m_read);
        m_rows.append(m_read);
    }
    return m_rows.size() > upTo;
}

void ResultCursor::readAll()
{
    while (m_pending)
        readMore(m_rows.size() + 256);
}

bool ResultCursor::first()
{
    setPosition(readMore(0) ? 0 : -1);
    return m_pos == 0;
}

bool ResultCursor::last()
{
    readAll();
    setPosition(m_rows.size() - 1);
    return m_pos >= 0;
}

bool ResultCursor::next()
{
    if (m_pos < 0)
        return false;
    // True only on the last held row. The row after it must then come through m_read, which
    // otherwise may still hold some other row.
    const bool reading = m_rows.size() == m_pos + 1;
    if (!readMore(m_pos + 1))
        return false;
    if (reading && m_rows.size() == m_pos + 2) {
        // The row just read from the back end is the next one: it becomes
        // current as read, instead of being unpacked again from the store.
        ++m_pos;
        std::swap(m_current.values, m_read.values);
        std::swap(m_current.keys, m_read.keys);
        m_current.recordId = m_read.recordId;
        m_current.position = m_pos;
        m_read.keys.clear();
        return true;
    }
    setPosition(m_pos + 1);
    return true;
}

bool ResultCursor::prior()
{
    if (m_pos <= 0)
        return false;
    setPosition(m_pos - 1);
    return true;
}

qint64 ResultCursor::count()
{
    // Counting in the back end spares reading a long result; once rows were
    // added or removed here, the rows held are what counts.
    if (m_pending && m_counter && !m_edited)
        return m_counter();
    readAll();
    return m_rows.size();
}

bool ResultCursor::moveTo(qint64 index)
{
    if (index < 0 || !readMore(index))
        return false;
    setPosition(index);
    return true;
}

const Row *ResultCursor::rowAt(qint64 index)
{
    if (index < 0 || !readMore(index))
        return nullptr;
    if (index == m_pos)
        return &m_current;
    m_rows.read(index, m_other);
    return &m_other;
}

void ResultCursor::insertRow(Row row, bool atEnd)
{
    m_edited = true;
    if (atEnd) {
        // Rows still pending belong before the new one, so they are all read first.
        readAll();
        m_rows.append(row);
        setPosition(m_rows.size() - 1);
    } else {
        const qint64 at = m_pos < 0 ? 0 : m_pos;
        m_rows.insert(at, row);
        setPosition(at);
    }
}

bool ResultCursor::removeCurrent()
{
    if (!hasRow())
        return false;
    m_edited = true;
    m_rows.remove(m_pos);
    // After the removal the successor has the index m_pos, but it may not have been read yet.
    // Without one, the new last row becomes current, or -1 when none is left.
    if (readMore(m_pos)) {
        setPosition(m_pos);
        return true;
    }
    setPosition(m_rows.size() - 1);
    return false;
}

}
