#pragma once
#include <QByteArray>
#include <QString>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

// How failures reported by PostgreSQL become the engine's error codes.
namespace engine::pg {

// The engine error code for a SQLSTATE (five characters).
int errorCodeForSqlState(const QByteArray &sqlState);

// Raises the engine error for a failed statement: the result's SQLSTATE
// decides the code; without a result, or when the connection is gone, the
// code is ConnectionFailed. `result` may be null and is not freed.
[[noreturn]] void raiseStatementError(PGconn *conn, const PGresult *result);

// Why a connection could not be opened (libpq's message; `conn` may be null).
QString connectionMessage(PGconn *conn);

}
