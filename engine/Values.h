#pragma once
#include "engine/FieldDefs.h"

#include <QVariant>

// Conversions between the values the back ends return, the values callers
// give, and the one typed form each field type holds in a record buffer:
//   String, Memo -> QString      Smallint, Integer, AutoInc -> int
//   Boolean -> bool              Float, Currency -> double
//   Date -> QDate  Time -> QTime  DateTime -> QDateTime   Blob -> QByteArray
// NULL is an invalid QVariant throughout.
namespace engine {

// Converts to the field type's typed form; an empty text gives NULL for every
// type but String/Memo (which keep it). Raises InvalidOperation when the value
// cannot be read as that type ("abc" for an Integer).
QVariant toFieldValue(const QVariant &value, FieldType type);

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
