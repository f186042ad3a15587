/*
 * Points four environment variables at folders under one temporary directory, then puts the old
 * values back, calling Paths::reset() after either change.
 */
#include "tests/support/TempFolders.h"
#include "platform/Paths.h"

#include <QDir>

namespace {
const char *const names[4] = {"VANTORELL_STARTUP_DIR", "VANTORELL_PROGRAM_DIR", "VANTORELL_INI_DIR",
                              "VANTORELL_TEMP_DIR"};
}

TempFolders::TempFolders()
{
    const QString dirs[4] = {startupDir(), programDir(), iniDir(), tempDir()};
    for (int i = 0; i < 4; ++i) {
        m_saved[i] = qgetenv(names[i]);
        QDir().mkpath(dirs[i]);
        qputenv(names[i], dirs[i].toUtf8());
    }
    Paths::reset();
}

TempFolders::~TempFolders()
{
    for (int i = 0; i < 4; ++i) {
        // A variable that was unset or empty before ends up unset.
        if (m_saved[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], m_saved[i]);
    }
    Paths::reset();
}
