/*
 * Works out help file paths, the theme decision and the window size from the values passed in, and
 * supplies the fixed size and colours. The registry is read only through the object themesDisabled
 * is given, and nothing is kept between calls.
 */
#include "app/StartupRules.h"

#include "app/Logging.h"
#include "engine/Logging.h"
#include "platform/Registry.h"

#include <QDir>
#include <exception>

namespace StartupRules {

namespace {

QString inStartupDir(const QString &startupDir, const QString &name)
{
    return QDir(startupDir).filePath(name);
}

}

QString helpFile(const QString &startupDir)
{
    return inStartupDir(startupDir, QStringLiteral("Vantorell.chm"));
}

QString popupHelpFile(const QString &startupDir)
{
    return inStartupDir(startupDir, QStringLiteral("Vantorell.hlp"));
}

QString compatibilityLayersKey()
{
    return QStringLiteral("\\Software\\Microsoft\\Windows NT\\Currentversion\\AppCompatFlags\\Layers");
}

QString currentThemeKey()
{
    return QStringLiteral("\\Software\\Microsoft\\Plus!\\Themes\\Current");
}

bool themesDisabled(Registry &registry, const QString &executablePath)
{
    bool disabled = false;
    try {
        if (registry.openKey(compatibilityLayersKey())) {
            // The existence test comes first, so an executable without a value of its own just
            // leaves the answer false.
            disabled = registry.valueExists(executablePath)
                       && registry.readString(executablePath).contains(QLatin1String("DISABLETHEMES"),
                                                                        Qt::CaseInsensitive);
            registry.closeKey();
        }
        // The second key can only turn the answer to true; a DISABLETHEMES found above stands
        // whatever the theme is.
        if (registry.openKey(currentThemeKey())) {
            if (registry.valueExists(QString())
                && registry.readString(QString()).contains(QLatin1String("Classic"), Qt::CaseInsensitive))
                disabled = true;
            registry.closeKey();
        }
    } catch (const std::exception &) {
        // A registry that cannot be read leaves the answer found so far.
        engine::logCaughtFailure(lcApp(), "Reading the theme settings");
    }
    return disabled;
}

QSize mainWindowSize(const QSize &screen, const QSize &stored)
{
    // A 1920 x 1080 screen gives 1920 x 1050. A 640 x 480 screen is not taller than 480, so with
    // the stored size of 800 x 565 it gives 640 x 565.
    return QSize(screen.width(), screen.height() > 480 ? screen.height() - 30 : stored.height());
}

QSize storedMainWindowSize()
{
    return QSize(800, 565);
}

QColor standardHeaderStartColor()
{
    return QColor(0xFF, 0xFF, 0xFF);
}

QColor standardHeaderEndColor()
{
    return QColor(0xC4, 0xD7, 0xED);
}

}
