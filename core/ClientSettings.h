#pragma once
#include <QString>

class IniFile;

// The database server connection settings of [Client Settings] in "Tolva.Ini",
// with their read defaults. Start-up reads them to open the main session; the
// network-settings dialog edits them.
struct ClientSettings {
    int connection = 1;             // 1 remote, anything else local
    QString remoteHost;
    QString remoteAddress;
    int mainPort = 12005;
    int adminPort = 12006;
    QString remoteUser;
    QString remotePassword;
    bool savePassword = false;
    bool showNetLogon = true;
    bool encryptAll = false;
    QString encryptPassword;
    bool compression = false;
    int compressionLevel = 0;
};

ClientSettings readClientSettings(const IniFile &ini);
