#pragma once
#include <QTemporaryDir>
#include <QString>

// Gives a test its own start-up, program, INI and temporary folders for its
// lifetime, through the environment variables the path service reads, and
// restores the previous settings afterwards.
class TempFolders
{
public:
    TempFolders();
    ~TempFolders();

    QString root() const { return m_dir.path(); }
    QString startupDir() const { return m_dir.path() + QStringLiteral("/startup"); }
    QString programDir() const { return m_dir.path() + QStringLiteral("/program"); }
    QString iniDir() const { return m_dir.path() + QStringLiteral("/ini"); }
    QString tempDir() const { return m_dir.path() + QStringLiteral("/temp"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[4];
};
