#pragma once
#include "engine/FieldDefs.h"

#include <QDateTime>
#include <QVariant>
#include <functional>

class QIODevice;

// One field of a dataset: a column of its table or result, a calculated field
// (set by the dataset's onCalcFields) or a lookup field (read from another
// dataset by key). Values live in the dataset's record buffer; a Field reads
// and writes the current record.
namespace engine {

class Currency;
class Dataset;

enum class FieldKind { Data, Calculated, Lookup };

// Where a lookup field reads its value: the row of `dataset` whose
// `lookupKeyFields` equal this dataset's `keyFields` ("A;B" lists), and there
// its `resultField`. The dataset may belong to another session.
struct LookupSpec {
    Dataset *dataset = nullptr;
    QString keyFields;
    QString lookupKeyFields;
    QString resultField;
};

class Field
{
public:
    Field(Dataset &dataset, int index, const FieldDef &def, FieldKind kind);

    Dataset &dataset() const { return m_dataset; }
    int index() const { return m_index; }
    QString fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    bool required() const { return m_def.required; }
    bool upperCase() const { return m_def.upperCase; }
    QVariant defaultValue() const { return m_def.defaultValue; }
    const FieldDef &definition() const { return m_def; }
    FieldKind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind != FieldKind::Data; }

    QString displayLabel() const { return m_label.isEmpty() ? m_def.name : m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    // The current record's value in the field type's typed form (see
    // engine/Values.h); NULL is an invalid QVariant.
    QVariant value() const;
    bool isNull() const;
    // Converts to the field's type; raises InvalidOperation when the dataset
    // is not in Edit or Insert state (calculated fields: only while the
    // dataset calculates) or the text cannot be read as the type.
    void setValue(const QVariant &value);
    void clear() { setValue(QVariant()); }

    // Readers give "", 0, 0.0, false or an invalid date for NULL.
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    // The exact amount (0 for NULL); any numeric field converts.
    Currency asCurrency() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    QTime asTime() const;
    QVariant asVariant() const { return value(); }
    void setAsString(const QString &v) { setValue(v); }
    void setAsInteger(int v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsCurrency(Currency v);
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDateTime(const QDateTime &v) { setValue(v); }
    void setAsDate(const QDate &v) { setValue(v); }
    void setAsTime(const QTime &v) { setValue(v); }
    void setAsVariant(const QVariant &v) { setValue(v); }

    // The text a control shows: onGetText when set, else asString.
    std::function<QString(const Field &)> onGetText;
    QString displayText() const;

    // Memo and BLOB contents as bytes (memo text as UTF-8).
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray &bytes);
    void saveToStream(QIODevice &out) const;   // writes the whole content
    void loadFromStream(QIODevice &in);        // replaces the content with the rest of the stream

    // Lookup fields only.
    const LookupSpec &lookup() const { return m_lookup; }
    void setLookup(const LookupSpec &spec) { m_lookup = spec; }

private:
    Dataset &m_dataset;
    int m_index;
    FieldDef m_def;
    FieldKind m_kind;
    QString m_label;
    bool m_visible = true;
    bool m_readOnly = false;
    LookupSpec m_lookup;
};

}
