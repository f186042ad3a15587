#pragma once
#include "engine/Connection.h"

#include <libpq-fe.h>

namespace engine::pg {

struct ResultDeleter {
    void operator()(PGresult *result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// The rows of one finished query. The whole result is held by libpq; values
// are converted only when read.
class PgRowSet final : public RowSet
{
public:
    explicit PgRowSet(ResultPtr result);
    bool next() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    QVariant value(int column) const override;

private:
    ResultPtr m_result;
    int m_rows;
    int m_row = -1;
};

}
