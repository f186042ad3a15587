#pragma once
#include <QByteArray>
#include <QVariant>
#include <vector>

// Conversion between the engine's QVariant values and PostgreSQL's wire
// formats. Parameters go out as text with an explicit type (bytea as binary);
// results come back as text and are turned into the types the engine's
// Connection interface promises.
namespace engine::pg {

using TypeOid = unsigned int;

// The parameters of one statement, ready for PQexecParams / PQexecPrepared.
class PgParams
{
public:
    explicit PgParams(const QVariantList &values);

    int count() const { return int(m_values.size()); }
    const TypeOid *types() const { return m_types.data(); }
    const char *const *values() const { return m_values.data(); }
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }
    // The parameter types joined into a key for the prepared-statement cache.
    QByteArray typeSignature() const;
    // Whether a parameter goes without a type (a text or NULL): the server
    // infers its type when the statement is prepared.
    bool hasUntyped() const;

private:
    std::vector<QByteArray> m_storage;
    std::vector<TypeOid> m_types;
    std::vector<const char *> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

// Decodes one non-NULL result value in text format of the given type.
QVariant decodeText(const char *text, int length, TypeOid type);

}
