#pragma once
#include "core/TolvaVars.h"
#include "tests/support/TempFolders.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// A test's own INI folder and fresh global settings for its lifetime.
class CoreFixture
{
public:
    CoreFixture() { TolvaVars::ClearVars(); }
    ~CoreFixture() { TolvaVars::ClearVars(); }

    // Writes a settings file of the INI folder byte for byte; a null array
    // writes no file.
    bool writeIni(const QString &name, const QByteArray &bytes) const
    {
        if (bytes.isNull())
            return true;
        QFile f(iniPath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    QString iniPath(const QString &name) const { return m_folders.iniDir() + u'/' + name; }

private:
    TempFolders m_folders;
};
