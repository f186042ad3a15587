#pragma once
#include "engine/FieldDefs.h"

#include <QByteArray>

#include <QVariant>

// Conversions between the values the back ends return, the values callers
// give, and the one typed form each field type holds in a record buffer:
//   String -> QString            Smallint, Integer, AutoInc -> int
//   Memo -> QString, or QByteArray when its bytes are not UTF-8 text (a
//           Windows-1252 0x80, a NUL): a memo keeps any bytes it is given
//   Boolean -> bool              Float -> double     Currency -> engine::Currency
//   Date -> QDate  Time -> QTime  DateTime -> QDateTime   Blob -> QByteArray
// NULL is an invalid QVariant throughout.
namespace engine {

enum class BackendKind;

// Converts to the field type's typed form; an empty text gives NULL for every
// type but String/Memo (which keep it). Raises InvalidOperation when the value
// cannot be read as that type ("abc" for an Integer).
QVariant toFieldValue(const QVariant &value, FieldType type);

// Numbers given for a Date or DateTime count days from day 0, 30 December
// 1899 (fractions are the time of day): "0" is day 0.

// A memo's typed form of some bytes: the text when they are UTF-8 without a
// NUL, else the bytes themselves.
QVariant memoValue(const QByteArray &bytes);
// The bytes of a memo's typed form (text as UTF-8).
QByteArray memoBytes(const QVariant &value);
// Bytes shown as text: UTF-8 when they are, else Windows-1252.
QString bytesAsText(const QByteArray &bytes);

// How a memo's value is written to a back end. SQLite keeps bytes that are
// not text as a BLOB in the memo column. A PostgreSQL text column holds
// neither a NUL nor bytes that are not UTF-8: such a memo is written as
// memoBytesMark followed by the bytes in base64, which toFieldValue reads back
// as the bytes. (U+FFFF is a noncharacter: no text typed or imported holds it.)
inline constexpr QChar memoBytesMark = QChar(0xFFFF);
QVariant storedMemo(const QVariant &value, BackendKind kind);

// A Currency from a typed or given value: a text parsed exactly, a number in
// currency units (a double to the nearest ten-thousandth), a Currency as it
// is. Raises InvalidOperation for what is no amount or out of range.
QVariant currencyOf(const QVariant &value);

// A value as a back end returned it for a column or result of the type: a
// Currency is stored as its count of ten-thousandths (an integer; a real
// only where a back end widened a sum). Other types as toFieldValue.
QVariant fromStoredValue(const QVariant &raw, FieldType type);
// fromStoredValue of a 64-bit integer, a real or a text (a null text is NULL)
// as a back end returned it, taken without a QVariant of it first.
QVariant fromStoredInteger(qint64 n, FieldType type);
QVariant fromStoredReal(double d, FieldType type);
QVariant fromStoredText(const QString &text, FieldType type);
// The value a back end binds for a typed value: a Currency as its count.
QVariant toStoredValue(const QVariant &value);

// Lenient readers used by Field's asXxx accessors on values of any type.
QString variantText(const QVariant &value);
QDate variantDate(const QVariant &value);
// A date of ten characters written with its fields at fixed places (a
// four-digit year at yearAt, two-digit month and day at monthAt and dayAt,
// the separator at the other two places), read without the general parser;
// invalid when the text is anything else. "yyyy-MM-dd" is (0, 5, 8, '-').
QDate fixedPlaceDate(const QString &text, int yearAt, int monthAt, int dayAt, QChar separator);
QDate fixedPlaceDate(QByteArrayView text, int yearAt, int monthAt, int dayAt, char separator);
// How many bytes at the start of a text are plain ASCII (below 0x80).
qsizetype asciiPrefix(QByteArrayView text);
QTime variantTime(const QVariant &value);
QDateTime variantDateTime(const QVariant &value);
bool variantBool(const QVariant &value);

// The field type a back end's raw value suggests (query columns that map to no
// table field).
FieldType fieldTypeOfValue(const QVariant &value);

QString fieldTypeName(FieldType type);
bool fieldTypeFromName(const QString &name, FieldType *type);
bool isTextType(FieldType type);

}
