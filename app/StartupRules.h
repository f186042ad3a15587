#pragma once
#include <QColor>
#include <QSize>
#include <QString>

class Registry;

// The decisions of the main window's creation that need no window: help file
// names, the look, and the window's size.
namespace StartupRules {

// The help files in the start-up directory: "Vantorell.chm" (topics) and
// "Vantorell.hlp" (pop-up topics). A root directory gives "/Vantorell.chm".
QString helpFile(const QString &startupDir);
QString popupHelpFile(const QString &startupDir);

// Whether the forms show plain panels instead of gradients: the program's
// compatibility-layer value (named by its executable's full path) holds
// DISABLETHEMES in any letter case, or the current theme's default value holds
// "Classic" in any letter case. Keys are only read, never created; a failure
// while reading keeps the answer found so far. This desktop counts as a
// platform with themes, so nothing else turns them off.
bool themesDisabled(Registry &registry, const QString &executablePath);

// The registry keys read above.
QString compatibilityLayersKey();
QString currentThemeKey();

// The main window's size: the screen's width, and, when the screen is taller
// than 480 pixels, its height less 30; else the stored height.
QSize mainWindowSize(const QSize &screen, const QSize &stored);
// The main window's size in its form description.
QSize storedMainWindowSize();

// The navigation bar's standard theme: the header colours of its tool panels,
// which every form's gradient takes.
QColor standardHeaderStartColor();
QColor standardHeaderEndColor();

}
