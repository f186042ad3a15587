/*
 * Turns the diary's colour keys into plain name lists and looks names up by position, so a task's
 * number is an index counted from 0.
 */
#include "planner/TaskKeys.h"

#include "core/SettingsFiles.h"
#include "engine/Logging.h"
#include "planner/DiaryColourKeys.h"
#include "planner/Logging.h"

TaskKeyNames TaskKeyNames::read()
{
    // If reading the keys throws, both lists are still empty: the priorities then get the built-in
    // names and the categories stay empty.
    TaskKeyNames names;
    try {
        const DiaryColourKeys keys = DiaryColourKeys::read(SettingsFiles::tolvaIni());
        for (const DiaryColourKey &k : keys.categories)
            names.categories << k.name;
        for (const DiaryColourKey &k : keys.priorities)
            names.priorities << k.name;
    } catch (const std::exception &) {
        // Only the names are wanted here; a bad colour is the diary's to report.
        engine::logCaughtFailure(lcPlanner(), "Reading the task colour keys");
    }
    if (names.priorities.isEmpty())
        names.priorities = {QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")};
    return names;
}

// With Low, Normal and High, 1 gives "Normal", while 7 and -1 come back as "7" and "-1", so an
// unknown number stays visible.
QString TaskKeyNames::nameOf(const QStringList &names, int index)
{
    return index >= 0 && index < names.size() ? names.at(index) : QString::number(index);
}
