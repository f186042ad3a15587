/*
 * Fills a ClientSettings from one section of an INI file in a single pass, giving a default for
 * each number and switch; it writes nothing back and does not check the values.
 */
#include "core/ClientSettings.h"

#include "platform/IniFile.h"

namespace {

const QString section = QStringLiteral("Client Settings");

}

ClientSettings readClientSettings(const IniFile &ini)
{
    ClientSettings s;
    // The defaults passed in this function repeat the struct's initialisers. Change both together,
    // or a file without the key would give a different setting from a default-constructed
    // ClientSettings.
    s.connection = ini.readInteger(section, QStringLiteral("Connection"), 1);
    s.remoteHost = ini.readString(section, QStringLiteral("Remote Host"));
    s.remoteAddress = ini.readString(section, QStringLiteral("Remote Address"));
    s.mainPort = ini.readInteger(section, QStringLiteral("Main Port"), 12005);
    s.adminPort = ini.readInteger(section, QStringLiteral("Admin Port"), 12006);
    s.remoteUser = ini.readString(section, QStringLiteral("Remote User"));
    s.remotePassword = ini.readString(section, QStringLiteral("Remote Password"));
    s.savePassword = ini.readBool(section, QStringLiteral("Save Password"), false);
    s.showNetLogon = ini.readBool(section, QStringLiteral("Show Net Logon"), true);
    s.encryptAll = ini.readBool(section, QStringLiteral("Encrypt All"), false);
    s.encryptPassword = ini.readString(section, QStringLiteral("Encrypt Password"));
    s.compression = ini.readBool(section, QStringLiteral("Compression"), false);
    s.compressionLevel = ini.readInteger(section, QStringLiteral("Compression Level"), 0);
    return s;
}
