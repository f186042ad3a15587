#pragma once
#include <QString>
#include <QStringList>

// Files replaced in one step, and the work files of a write that a killed
// process leaves behind.
//
// A write that makes work files beside the user's data (a folder a table is
// saved in, the copy of a company being restored) holds a lock on each of
// them for as long as it uses it. A work file or folder that no live process
// holds is a leftover: removeLeftovers takes it away when its folder is next
// opened. The lock goes with its holder's open file, so a process that dies
// lets go of it at once.
namespace HeldFiles {

// Puts the file `from` in the place of `to` in one step: the new content is
// brought to the disk first, then renamed over `to`, and the folder's new
// entry is brought to the disk. At every moment `to` is either the old file
// or the new one. Both must lie in one folder (or one file system).
// Returns 0, or the error number (errno) of the step that failed; `from` is
// then left where it was.
int replaceFile(const QString &from, const QString &to);

// Brings a folder's entries (new names, removed names) to the disk.
void syncFolder(const QString &folder);

// The hold on a work file this process has just created: taken through an
// open file of its own, so it lasts while the file is closed, written by
// others or renamed, until this is destroyed. held() is false when another
// process took the file for a leftover meanwhile (it is removed, or about to
// be): the caller makes another.
class HeldFile
{
public:
    explicit HeldFile(const QString &path);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// A work folder of this process, held from its creation until destroyed.
class HeldFolder
{
public:
    // Creates a new folder named by `templatePath` (its last six characters
    // "XXXXXX" are replaced to make a new name) and holds it. path() is
    // empty when no folder could be made; errorString() then says why.
    explicit HeldFolder(const QString &templatePath);
    ~HeldFolder();
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // Keeps the folder (and what is left in it) when this is destroyed.
    void keep() { m_keep = true; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
    bool m_keep = false;
};

// Removes the files and folders of `folder` whose names match one of the
// wildcard `patterns` (case counts) and that no live process holds.
// Symbolic links are left alone. Returns how many were removed.
int removeLeftovers(const QString &folder, const QStringList &patterns);

// For tests: called before each step of replaceFile with its name ("sync",
// "rename"); a result other than 0 fails that step with that error number.
// None by default.
using StepFault = int (*)(const char *step);
void setStepFault(StepFault fault);

}
