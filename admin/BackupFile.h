#pragma once
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

enum TBackupMode { bmAll, bmIncremental };
enum TCompressionLevel { clFastest, clNone, clDefault, clMax };
enum TRestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

// Raised by Restore when the archive cannot be opened or its header read
// ("Cannot read archive").
class EBackupFile : public std::runtime_error
{
public:
    explicit EBackupFile(const QString &message) : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

// GetArchiveInfo's silent abort: the archive could not be opened, the error
// was reported already, the caller's action ends without another message.
struct EBackupAbort {};

// Writes lists of files into backup archives (admin/ArchiveFormat.h),
// restores them by restore mode, and reads an archive's title, totals and
// file details. Window-free: boxes (the error box when OnError is not set,
// the disk prompt when OnNeedDisk is not set) go through the prompts that a
// window library installs (setPrompts); without them errors are only logged
// and a disk prompt stops the operation.
//
// The archive mark of a file is admin/ArchiveMark.h. A company database
// among the files (the engine's file in its folder) is archived as one
// consistent copy taken through the engine's online backup, so other users
// may go on writing; the engine's log files beside it are left out. A
// restore over a company database replaces it through the engine, which
// refuses while anyone has the company open.
class TBackupFile : public QObject
{
    Q_OBJECT

public:
    using TProgressEvent = std::function<void(TBackupFile *Sender, const QString &Filename, int Percent, bool &Continue)>;
    using TNeedDiskEvent = std::function<void(TBackupFile *Sender, quint16 DiskID, bool &Continue)>;
    using TRestoreFileEvent = std::function<void(TBackupFile *Sender, QString &Filename, qint32 FA, bool &DoRestore)>;
    using TFileRestoredEvent = std::function<void(TBackupFile *Sender, QString &Filename, QIODevice *&Stream)>;
    using TBackupErrorEvent = std::function<void(TBackupFile *Sender, int Error, const QString &ErrString)>;

    // What a window library shows for the component.
    struct Prompts {
        std::function<void(const QString &message)> errorBox;
        std::function<bool(const QString &message)> diskPrompt;   // true: OK
    };
    static void setPrompts(Prompts prompts);

    explicit TBackupFile(QObject *owner = nullptr);
    ~TBackupFile() override;

    static QString errorMessage(int code);   // the message of error code 1 to 7
    // A file of a company folder never archived on its own: the engine's log
    // and shared-memory files beside its database, and the archive-mark record.
    static bool LeftOut(const QString &fileName);
    // True while any user (this program included) has the company in the folder open.
    static bool CompanyInUse(const QString &folder);
    // The engine's database file of a company folder.
    static bool IsCompanyDatabase(const QString &fileName);

    // Published properties.
    QString Version() const { return QStringLiteral("5.10"); }
    void setVersion(const QString &) {}
    QString BackupTitle() const { return m_title; }
    void setBackupTitle(const QString &title) { m_title = title; }
    TBackupMode BackupMode() const { return m_backupMode; }
    void setBackupMode(TBackupMode mode);
    TCompressionLevel CompressionLevel() const { return m_level; }
    void setCompressionLevel(TCompressionLevel level) { m_level = level; }
    TRestoreMode RestoreMode() const { return m_restoreMode; }
    void setRestoreMode(TRestoreMode mode) { m_restoreMode = mode; }
    qint32 MaxSize() const { return m_maxSize; }
    void setMaxSize(qint32 size) { m_maxSize = size; }
    bool SetArchiveFlag() const { return m_setArchiveFlag; }
    void setSetArchiveFlag(bool on) { m_setArchiveFlag = on; }
    bool RestoreFullPath() const { return m_restoreFullPath; }
    void setRestoreFullPath(bool on) { m_restoreFullPath = on; }
    bool SaveFileID() const { return m_saveFileId; }
    void setSaveFileID(bool on) { m_saveFileId = on; }
    // Threads that compress blocks during Backup (1 to 16); the archive is
    // the same byte for byte whatever their number.
    int Threads() const { return m_threads; }
    void setThreads(int n) { m_threads = n < 1 ? 1 : (n > 16 ? 16 : n); }

    TProgressEvent OnProgress;
    TNeedDiskEvent OnNeedDisk;
    TRestoreFileEvent OnRestoreFile;
    TFileRestoredEvent OnFileRestored;
    TBackupErrorEvent OnError;

    // Run-time properties.
    qint32 TotalSize() const { return m_totalSize; }
    qint32 FileCount() const { return m_fileCount; }
    qint32 FilesDone() const { return m_filesDone; }
    // The listed files that the last Backup left out of the archive because
    // they no longer existed when their turn came (counted in FileCount).
    QStringList MissingFiles() const { return m_missing; }
    QIODevice *BackupStream = nullptr;    // for the archive name ":STREAM"; not owned
    QIODevice *RestoreStream = nullptr;   // for the archive name ":STREAM"; not owned

    bool Backup(const QStringList &Sources, const QString &ArchiveName);
    bool Restore(const QString &ArchiveName, const QString &RestorePath);
    void GetArchiveInfo(const QString &ArchiveName, QStringList *Details, QString &Title);
    int CompressionRate() const;
    bool Busy() const { return m_busy; }
    void Cancel() { m_running = false; }
    // The error code of the last operation (0 none).
    int ErrorCode() const { return m_error; }

private:
    class Writer;
    class Reader;
    struct Collected;

    void CollectFiles(const QString &line, const QString &archiveName, Collected &list);
    bool WriteBlocks(Writer &out, class SourceFile &file);
    void ExtractData(Reader &in, QIODevice *target, bool write);
    void ReportError(int code);
    void fail(int code, const QString &cause);
    void progress(const QString &file, qint64 done, qint64 total);
    bool askDisk(int volume);
    void letEventsRun();

    QString m_title;
    TBackupMode m_backupMode = bmAll;
    TCompressionLevel m_level = clFastest;
    TRestoreMode m_restoreMode = rmAll;
    qint32 m_maxSize = 0;
    bool m_setArchiveFlag = false;
    bool m_restoreFullPath = false;
    bool m_saveFileId = false;
    int m_threads = 1;

    qint32 m_totalSize = 0;
    qint32 m_fileCount = 0;
    qint32 m_filesDone = 0;
    QStringList m_missing;
    bool m_running = false;
    bool m_busy = false;
    int m_error = 0;
    qint64 m_processed = 0;
    qint64 m_progressTotal = 0;   // the sizes summed in full, for progress
    qint64 m_stored = 0;
    qint64 m_lastEvents = 0;
    QString m_currentName;
};
