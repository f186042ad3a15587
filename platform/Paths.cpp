/*
 * Each folder comes from its environment variable, cleaned up, or from a fallback. Only the
 * start-up folder is remembered, in a string guarded by a mutex; the other variables are read on
 * every call. The program folder falls back to the start-up folder and so follows the remembered
 * value.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {

QMutex mutex;
QString cachedStartup;

QString fromEnv(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : Paths::withoutTrailingSeparator(QDir::cleanPath(value));
}

}

namespace Paths {

QString withoutTrailingSeparator(const QString &path)
{
    if (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        return path.left(path.size() - 1);
    return path;
}

QString startupDir()
{
    QMutexLocker lock(&mutex);
    if (cachedStartup.isEmpty()) {
        cachedStartup = fromEnv("VANTORELL_STARTUP_DIR");
        // The current directory counts at the first call; changing it later does not move the
        // folder until reset().
        if (cachedStartup.isEmpty())
            cachedStartup = withoutTrailingSeparator(QDir::currentPath());
    }
    return cachedStartup;
}

QString programDir()
{
    const QString env = fromEnv("VANTORELL_PROGRAM_DIR");
    return env.isEmpty() ? startupDir() : env;
}

QString iniDir()
{
    QString dir = fromEnv("VANTORELL_INI_DIR");
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config/vantorell");
    QDir().mkpath(dir);
    return dir;
}

QString tempDir()
{
    const QString env = fromEnv("VANTORELL_TEMP_DIR");
    return env.isEmpty() ? withoutTrailingSeparator(QDir::tempPath()) : env;
}

QString matchFileCase(const QString &path)
{
    const QFileInfo info(path);
    // An exact match returns the path as given, even a relative one; a match found below is
    // absolute. Only the file name is matched loosely, the folder must exist as written.
    if (info.exists())
        return path;
    const QDir dir = info.absoluteDir();
    const QString name = info.fileName();
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return path;
}

void reset()
{
    QMutexLocker lock(&mutex);
    cachedStartup.clear();
}

}
