#pragma once
#include <QString>
#include <stdexcept>

// The one exception class of the database engine layer. Every failure of the
// engine reaches callers as this error with a numeric code; callers test the
// codes for which they have a specific reaction.
class EDBISAMEngineError : public std::runtime_error
{
public:
    EDBISAMEngineError(int code, const QString &message)
        : std::runtime_error(message.toStdString()), ErrorCode(code), Message(message) {}

    int ErrorCode;
    QString Message;
};

namespace engine {

// Error codes (see engine/README.md).
enum ErrorCodes : int {
    RecordChanged = 8708,         // the record was deleted by another session since it was read
    KeyViolation = 9729,          // a unique index already holds the key
    RequiredFieldMissing = 9732,  // a required field is empty on Post
    DatabaseBusy = 10229,         // another session's transaction holds the database (after the wait)
    ReadOnlyTable = 10241,        // the table or result set cannot be changed
    TableInUse = 10243,           // exclusive open or delete while another session holds the table
    RecordLocked = 10258,         // the record is locked by another session (after the retries)
    TableMissing = 11010,         // the table does not exist
    AccessDenied = 11013,         // the server refused the operation for this user
    ConnectionFailed = 11280,     // the server or database could not be reached
    AdminRefused = 11289,         // the server refused administration for this user
    InvalidSql = 11949,           // a filter expression or SQL text could not be understood or run
    InvalidOperation = 11950,     // an operation not allowed in the dataset's state or settings
};

[[noreturn]] inline void raise(int code, const QString &message) { throw EDBISAMEngineError(code, message); }

}
