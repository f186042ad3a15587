#pragma once
#include <QStringList>
#include <QVariant>
#include <vector>

// The named parameters (:Name) of a query. Names match without regard to
// case; a parameter without a value binds NULL.
namespace engine {

class Params
{
public:
    void setValue(const QString &name, const QVariant &value);
    QVariant value(const QString &name) const;
    bool isSet(const QString &name) const;
    QStringList names() const;
    void clear() { m_entries.clear(); }

private:
    struct Entry { QString name; QVariant value; };
    std::vector<Entry> m_entries;
};

}
