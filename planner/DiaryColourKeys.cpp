/*
 * Loads two name=colour sections of an ini file into lists that keep the file's order. One bad
 * colour throws, so the caller gets both lists or none.
 */
#include "planner/DiaryColourKeys.h"

#include "platform/IniFile.h"

#include <stdexcept>

namespace {
QList<DiaryColourKey> readSection(const IniFile &ini, const QString &section)
{
    QList<DiaryColourKey> keys;
    for (const QString &line : ini.readSectionValues(section)) {
        const qsizetype eq = line.indexOf(u'=');
        DiaryColourKey key;
        key.name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // A line without '=' has an empty value and fails here too. Signed and unsigned 32-bit
        // forms both pass: -1 and 4294967295 each become 0xFFFFFF once masked.
        if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max())
            throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(value).toStdString());
        key.colour = quint32(number) & 0xFFFFFFu;
        keys.append(key);
    }
    return keys;
}
}

DiaryColourKeys DiaryColourKeys::read(const QString &iniName)
{
    const IniFile ini(iniName);
    return {readSection(ini, CategoriesSection()), readSection(ini, PrioritiesSection())};
}
