#include "engine/ResultCursor.h"
#include "engine/Connection.h"

namespace engine {

void ResultCursor::reset(std::unique_ptr<RowSet> rows, RowReader reader, Counter counter)
{
    m_rows.clear();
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
    m_rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].position = qint64(i);
    m_pos = -1;
    m_counter = nullptr;
}

void ResultCursor::clear()
{
    m_pending.reset();
    m_rows.clear();
    m_pos = -1;
}

bool ResultCursor::readMore(qint64 upTo)
{
    while (qint64(m_rows.size()) <= upTo && m_pending) {
        if (!m_pending->next()) {
            m_pending.reset();   // done: the statement goes back at once
            break;
        }
        Row r = m_reader(*m_pending);
        r.position = qint64(m_rows.size());
        m_rows.push_back(std::move(r));
    }
    return qint64(m_rows.size()) > upTo;
}

void ResultCursor::readAll()
{
    while (m_pending)
        readMore(qint64(m_rows.size()) + 256);
}

bool ResultCursor::first()
{
    m_pos = readMore(0) ? 0 : -1;
    return m_pos == 0;
}

bool ResultCursor::last()
{
    readAll();
    m_pos = qint64(m_rows.size()) - 1;
    return m_pos >= 0;
}

bool ResultCursor::next()
{
    if (m_pos < 0 || !readMore(m_pos + 1))
        return false;
    ++m_pos;
    return true;
}

bool ResultCursor::prior()
{
    if (m_pos <= 0)
        return false;
    --m_pos;
    return true;
}

qint64 ResultCursor::count()
{
    // Counting in the back end spares reading a long result; once rows were
    // added or removed here, the rows held are what counts.
    if (m_pending && m_counter && !m_edited)
        return m_counter();
    readAll();
    return qint64(m_rows.size());
}

bool ResultCursor::moveTo(qint64 index)
{
    if (index < 0 || !readMore(index))
        return false;
    m_pos = index;
    return true;
}

Row *ResultCursor::rowAt(qint64 index)
{
    if (index < 0 || !readMore(index))
        return nullptr;
    return &m_rows[size_t(index)];
}

void ResultCursor::insertRow(Row row, bool atEnd)
{
    m_edited = true;
    if (atEnd) {
        readAll();
        m_rows.push_back(std::move(row));
        m_pos = qint64(m_rows.size()) - 1;
    } else {
        const qint64 at = m_pos < 0 ? 0 : m_pos;
        m_rows.insert(m_rows.begin() + at, std::move(row));
        m_pos = at;
    }
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].position = qint64(i);
}

bool ResultCursor::removeCurrent()
{
    if (!hasRow())
        return false;
    m_edited = true;
    m_rows.erase(m_rows.begin() + m_pos);
    for (size_t i = size_t(m_pos); i < m_rows.size(); ++i)
        m_rows[i].position = qint64(i);
    if (readMore(m_pos))
        return true;
    m_pos = qint64(m_rows.size()) - 1;
    return false;
}

}
