/*
 * Walks a result already held in full: m_row starts before the first row, next() moves it, and
 * value() decodes the cell it points at on request.
 */
#include "engine/postgres/PgRowSet.h"
#include "engine/EngineError.h"
#include "engine/postgres/PgValues.h"

namespace engine::pg {

PgRowSet::PgRowSet(ResultPtr result)
    : m_result(std::move(result)), m_rows(PQntuples(m_result.get()))
{
}

bool PgRowSet::next()
{
    // Stops at m_rows, so calls past the end keep returning false and value() raises there.
    if (m_row < m_rows)
        ++m_row;
    return m_row < m_rows;
}

int PgRowSet::columnCount() const
{
    return PQnfields(m_result.get());
}

QString PgRowSet::columnName(int column) const
{
    const char *name = PQfname(m_result.get(), column);
    return name ? QString::fromUtf8(name) : QString();
}

QVariant PgRowSet::value(int column) const
{
    PGresult *r = m_result.get();
    if (m_row < 0 || m_row >= m_rows || column < 0 || column >= PQnfields(r))
        raise(InvalidOperation, QStringLiteral("No row or column %1 to read").arg(column));
    if (PQgetisnull(r, m_row, column))
        return QVariant();
    return decodeText(PQgetvalue(r, m_row, column), PQgetlength(r, m_row, column), PQftype(r, column));
}

}
