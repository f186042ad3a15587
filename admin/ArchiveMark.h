#pragma once
#include <QString>

// The archive attribute of a file, which this platform's file systems do not
// have: a file is marked for backup until it was archived, and marked again
// whenever it is written after that. Clearing the mark records the file's
// modification time and size as archived in the user extended attribute
// "user.vantorell.archived" ("<seconds>.<nanoseconds>:<size>"); the mark is
// set while that record is missing or differs from the file. Where the file
// system has no extended attributes the record is a line of the file
// ".vantorell-archived" in the file's folder (name, TAB, the same text).
// Setting or clearing the mark changes neither the file's data nor its
// modification time.
namespace ArchiveMark {

inline constexpr const char *recordFileName = ".vantorell-archived";

bool isSet(const QString &path);
// False when the record could not be written.
bool clear(const QString &path);
// Marks the file for backup again (drops its record).
void set(const QString &path);

}
