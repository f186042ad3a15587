/*
 * Keeps the parameters in a plain list that each method scans without regard to case, so a name is
 * held once, in the spelling and place of its first setValue.
 */
#include "engine/Params.h"

namespace engine {

void Params::setValue(const QString &name, const QVariant &value)
{
    for (Entry &e : m_entries) {
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    }
    m_entries.push_back({name, value});
}

QVariant Params::value(const QString &name) const
{
    for (const Entry &e : m_entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.value;
    // An unknown name reads as NULL, just like one set to NULL; isSet tells them apart.
    return QVariant();
}

bool Params::isSet(const QString &name) const
{
    for (const Entry &e : m_entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Params::names() const
{
    QStringList n;
    for (const Entry &e : m_entries)
        n << e.name;
    return n;
}

}
