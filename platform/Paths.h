#pragma once
#include <QString>

// The folders the program works in, answered in one place. Each can be set by
// an environment variable so that installations and tests choose them:
//   VANTORELL_STARTUP_DIR  start-up directory (default: the current directory at start)
//   VANTORELL_PROGRAM_DIR  program folder     (default: the start-up directory)
//   VANTORELL_INI_DIR      system INI folder  (default: ~/.config/vantorell)
//   VANTORELL_TEMP_DIR     temporary folder   (default: the system's temporary folder)
// Paths are returned without a trailing separator (the root "/" stays "/").
namespace Paths {

QString startupDir();
QString programDir();
QString iniDir();
QString tempDir();

// Drops one trailing separator, keeping a bare root as it is.
QString withoutTrailingSeparator(const QString &path);

// The desktop platform's file names ignore letter case: returns the existing
// entry of path's folder whose name equals path's file name without regard to
// case (the exact name first), or path itself when there is none.
QString matchFileCase(const QString &path);

// Forgets the folders answered so far, so the next calls read the environment
// and the current directory again (tests change them between cases).
void reset();

}
