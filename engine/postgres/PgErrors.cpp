#include "engine/postgres/PgErrors.h"
#include "engine/EngineError.h"

#include <libpq-fe.h>

namespace engine::pg {

namespace {

QString trimmed(const char *text)
{
    return QString::fromUtf8(text ? text : "").trimmed();
}

}

int errorCodeForSqlState(const QByteArray &state)
{
    // Exact states first, then whole classes.
    if (state == "23505")
        return KeyViolation;
    if (state == "23502")
        return RequiredFieldMissing;
    if (state == "42P01")
        return TableMissing;
    if (state == "42501")
        return AccessDenied;
    if (state == "55P03" || state == "40P01" || state == "40001")
        return DatabaseBusy;            // another transaction's lock outlasted the wait; deadlock; serialization
    if (state == "57P01" || state == "57P02" || state == "57P03" || state == "3D000")
        return ConnectionFailed;        // server shut down or starting; database missing
    if (state == "25006")
        return ReadOnlyTable;           // read-only transaction
    const QByteArray cls = state.left(2);
    if (cls == "08" || cls == "28")
        return ConnectionFailed;        // connection exceptions, authorization refused
    if (cls == "42" || cls == "22")
        return InvalidSql;              // syntax, names, types, data that cannot be converted
    return InvalidOperation;
}

void raiseStatementError(PGconn *conn, const PGresult *result)
{
    if (!conn || PQstatus(conn) == CONNECTION_BAD)
        raise(ConnectionFailed,
              QStringLiteral("The connection to the database server was lost: %1").arg(trimmed(PQerrorMessage(conn))));
    if (!result)
        raise(ConnectionFailed, QStringLiteral("The database server did not answer: %1")
                                    .arg(trimmed(PQerrorMessage(conn))));
    const QByteArray state(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    QString message = trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    if (message.isEmpty())
        message = trimmed(PQresultErrorMessage(result));
    const QString detail = trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
    if (!detail.isEmpty())
        message += QStringLiteral(" (") + detail + u')';
    // A result without a state is a failure of the client library itself
    // (the line dropped while the answer was read).
    raise(state.isEmpty() ? ConnectionFailed : errorCodeForSqlState(state), message);
}

QString connectionMessage(PGconn *conn)
{
    return conn ? trimmed(PQerrorMessage(conn)) : QStringLiteral("out of memory");
}

}
