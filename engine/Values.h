#pragma once
#include "engine/FieldDefs.h"

#include <QVariant>

// Conversions between the values the back ends return, the values callers
// give, and the one typed form each field type holds in a record buffer:
//   String, Memo -> QString      Smallint, Integer, AutoInc -> int
//   Boolean -> bool              Float -> double     Currency -> engine::Currency
//   Date -> QDate  Time -> QTime  DateTime -> QDateTime   Blob -> QByteArray
// NULL is an invalid QVariant throughout.
namespace engine {

// Converts to the field type's typed form; an empty text gives NULL for every
// type but String/Memo (which keep it). Raises InvalidOperation when the value
// cannot be read as that type ("abc" for an Integer).
QVariant toFieldValue(const QVariant &value, FieldType type);

// A Currency from a typed or given value: a text parsed exactly, a number in
// currency units (a double to the nearest ten-thousandth), a Currency as it
// is. Raises InvalidOperation for what is no amount or out of range.
QVariant currencyOf(const QVariant &value);

// A value as a back end returned it for a column or result of the type: a
// Currency is stored as its count of ten-thousandths (an integer; a real
// only where a back end widened a sum). Other types as toFieldValue.
QVariant fromStoredValue(const QVariant &raw, FieldType type);
// The value a back end binds for a typed value: a Currency as its count.
QVariant toStoredValue(const QVariant &value);

// Lenient readers used by Field's asXxx accessors on values of any type.
QString variantText(const QVariant &value);
QDate variantDate(const QVariant &value);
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
