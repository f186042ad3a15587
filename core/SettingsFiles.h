#pragma once
#include <QString>

// The settings files the program reads, by bare name (they lie in the system
// INI folder; see platform/IniFile.h).
namespace SettingsFiles {

// The program's own settings.
inline QString tolvaIni() { return QStringLiteral("Tolva.Ini"); }
// The accounting product's settings, shared with it for tax and currency.
inline QString borvaneIni() { return QStringLiteral("Borvane.Ini"); }

}
