/*
 * Converts between the value in the dataset's buffer and the type a caller asks for. Nothing is
 * cached here: a reader fetches by m_index at the time of the call and goes by the type the
 * variant really holds, which can differ from the one asked for. Writes of a value, including
 * bytes and streams, all end in setValue, so conversion to the field's type happens in one place.
 */
#include "engine/Field.h"
#include "engine/Currency.h"
#include "engine/Dataset.h"
#include "engine/Values.h"

#include <QIODevice>

namespace engine {

Field::Field(Dataset &dataset, int index, const FieldDef &def, FieldKind kind)
    : m_dataset(dataset), m_index(index), m_def(def), m_kind(kind)
{
}

QVariant Field::value() const { return m_dataset.bufferValue(m_index); }

bool Field::isNull() const
{
    const QVariant &v = m_dataset.bufferRef(m_index);
    return !v.isValid() || v.isNull();
}

// The conversion runs before the dataset is called, so a value that cannot be converted raises
// with the buffer untouched.
void Field::setValue(const QVariant &v) { m_dataset.setBufferValue(*this, toFieldValue(v, m_def.type)); }

QString Field::asString() const
{
    const QVariant &v = m_dataset.bufferRef(m_index);
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads as 0.3, not
    // 0.30000000000000004.
    if (m_def.type == FieldType::Float)
        return v.isValid() ? QString::number(v.toDouble(), 'g', 15) : QString();
    return variantText(v);
}

int Field::asInteger() const
{
    const QVariant &v = m_dataset.bufferRef(m_index);
    if (v.metaType().id() == QMetaType::Double)
        return int(qRound64(v.toDouble()));
    if (v.metaType().id() == QMetaType::QString)
        return int(toFieldValue(v, FieldType::Integer).toInt());
    return v.toInt();
}

qint64 Field::asLargeInt() const
{
    const QVariant &v = m_dataset.bufferRef(m_index);
    if (v.metaType().id() == QMetaType::Double)
        return qRound64(v.toDouble());
    // Text is read as Float, since Integer holds only 32 bits and would not cover the range of the
    // result.
    if (v.metaType().id() == QMetaType::QString)
        return qRound64(toFieldValue(v, FieldType::Float).toDouble());
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant &v = m_dataset.bufferRef(m_index);
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    if (v.metaType().id() == QMetaType::QString)
        return toFieldValue(v, FieldType::Float).toDouble();
    return v.toDouble();
}

Currency Field::asCurrency() const
{
    const QVariant &v = m_dataset.bufferRef(m_index);
    if (!v.isValid() || v.isNull())
        return Currency();
    return currencyOf(v).value<Currency>();
}

void Field::setAsCurrency(Currency v) { setValue(QVariant::fromValue(v)); }

bool Field::asBoolean() const { return variantBool(m_dataset.bufferRef(m_index)); }
QDateTime Field::asDateTime() const { return variantDateTime(m_dataset.bufferRef(m_index)); }
QDate Field::asDate() const { return variantDate(m_dataset.bufferRef(m_index)); }
QTime Field::asTime() const { return variantTime(m_dataset.bufferRef(m_index)); }

// A handler that wants the plain text must call asString; calling displayText from it would
// recurse without end.
QString Field::displayText() const { return onGetText ? onGetText(*this) : asString(); }

QByteArray Field::asBytes() const
{
    const QVariant &v = m_dataset.bufferRef(m_index);
    // The memo test comes first because a memo may hold either text or raw bytes, and memoBytes
    // takes both.
    if (m_def.type == FieldType::Memo)
        return memoBytes(v);
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return asString().toUtf8();
}

void Field::setAsBytes(const QByteArray &bytes)
{
    if (m_def.type == FieldType::Blob || m_def.type == FieldType::Memo)
        setValue(bytes);   // a memo keeps bytes that are not UTF-8 text as they are
    else
        setValue(QString::fromUtf8(bytes));
}

void Field::saveToStream(QIODevice &out) const { out.write(asBytes()); }

void Field::loadFromStream(QIODevice &in) { setAsBytes(in.readAll()); }

}
