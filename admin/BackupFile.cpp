/*
 * Writes files into a block-compressed archive of one or more volumes, restores them from it and
 * reads its header. A backup collects the paths, sizes them, writes the header and then passes
 * each file through a source that reads ahead, a pool that compresses and a writer that keeps the
 * block order. A restore walks the entries, sends their blocks to a temporary file and puts that
 * in place when the next entry or the end marker shows that the file is complete. The member
 * m_running is the common stop flag: an error, a handler or a refused disk clears it and the loops
 * test it. The first error is kept and reported once, at the end of the run.
 */
#include "admin/BackupFile.h"
#include "admin/ArchiveFormat.h"
#include "admin/ArchiveMark.h"
#include "admin/Logging.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/FolderUse.h"
#include "engine/Session.h"
#include "platform/HeldFiles.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace ArchiveFormat;

namespace {

// One set of prompts serves all objects of the class; it is made on first use, so it does not
// depend on the order in which static objects are built.
TBackupFile::Prompts &prompts()
{
    static TBackupFile::Prompts p;
    return p;
}

const QString streamName = QStringLiteral(":STREAM");
constexpr const char *databaseFileName = "vantorell.db";   // the engine's file in a company folder
// The modes a new file is made with here: read and write for all, less the
// process's file mode mask (read without changing it).
mode_t newFileMode()
{
    // Asking umask() for the mask would mean setting it, which other threads creating files at
    // that moment would notice. The kernel's status text gives it in octal: 0022 leaves 0644, 0077
    // leaves 0600.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~mask);
            }
        }
    }
    // Taken when the status file has no readable mask line.
    return 0644;
}

// Appended to the company's file name when it cannot be replaced for its users.
const QString companyOpen = QStringLiteral(": the company is open (%1); it is restored once every user has closed it");

// Leading and trailing blanks and control characters removed.
QString trimmedName(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool isDatabaseFile(const QString &path)
{
    return QFileInfo(path).fileName() == QLatin1String(databaseFileName);
}

// Files of a company folder that are part of its database or of our own
// bookkeeping, never archived on their own.
bool isBesideDatabase(const QString &fileName)
{
    // The database file itself does not match here, so it is collected like any other file and
    // Backup can replace it by an online copy.
    return fileName.startsWith(QLatin1String(databaseFileName) + u'-')
           || fileName == QLatin1String(databaseFileName) + QLatin1String(".part")
           || fileName == QLatin1String(ArchiveMark::recordFileName);
}

int zlibLevel(TCompressionLevel level)
{
    switch (level) {
    case clNone: return levelNone;
    case clDefault: return levelDefault;
    case clMax: return levelMax;
    case clFastest: break;
    }
    return levelFastest;
}

// A local session and folder database of their own, for the engine's online
// backup and for exclusive use of a company that is restored.
struct CompanyFolder {
    // The counter gives each session a name of its own, so two folders opened at once do not share
    // one. The session is declared before the database because the database is built on it and
    // must be destroyed first.
    explicit CompanyFolder(const QString &folder)
        : session(QStringLiteral("BackupFile%1").arg(++count)), db(session, QStringLiteral("DB"))
    {
        session.setSessionType(engine::SessionType::Local);
        session.setLockRetryCount(2);
        session.setLockWaitTime(100);
        db.setDirectory(folder);
    }
    engine::Session session;
    engine::Database db;
    static inline std::atomic<int> count = 0;
};

}

// ---------------------------------------------------------------------------
// Writing

class TBackupFile::Writer
{
public:
    bool open(const QString &name, QIODevice *stream)
    {
        m_baseName = name;
        // A stream belongs to the caller: m_file stays empty, which is how isStream knows it and
        // why closeVolume neither flushes nor closes it.
        if (name == streamName) {
            m_dev = stream;
            return m_dev && m_dev->isWritable();
        }
        return openFile(name);
    }
    bool isStream() const { return m_file == nullptr; }
    int volume() const { return m_volume; }
    qint64 pos() const { return m_pos; }

    bool write(const char *data, qint64 n)
    {
        // A short write counts as a failure, and a failure lasts: later writes are refused until a
        // new volume file is opened, so no bytes follow a gap.
        if (!m_ok || !m_dev || m_dev->write(data, n) != n)
            return m_ok = false;
        m_pos += n;
        return true;
    }
    bool write(const QByteArray &b) { return write(b.constData(), b.size()); }
    bool writeInt32(qint32 v)
    {
        char b[4];
        setInt32(b, v);
        return write(b, 4);
    }
    bool writeName(const QByteArray &name)
    {
        return name.size() <= std::numeric_limits<qint32>::max() && writeInt32(qint32(name.size())) && write(name);
    }

    // Closes the volume file, checking that everything written is on disk.
    bool closeVolume()
    {
        // With no file of our own there is nothing to close; the answer is whether all writes to
        // the stream went through.
        if (!m_file)
            return m_ok;
        bool ok = m_ok && m_file->flush();
        const QString name = m_file->fileName();
        m_file->close();
        // The position counts from 0 in each volume, so it must equal the size found on disk after
        // closing. This catches data that was accepted by the buffer but did not reach the file.
        ok = ok && m_file->error() == QFileDevice::NoError && QFileInfo(name).size() == m_pos;
        if (!ok)
            qCWarning(lcAdmin) << "archive file" << name << "was not written completely";
        m_file.reset();
        return ok;
    }
    bool nextVolume(int volume)
    {
        m_volume = volume;
        // The name is built from the first volume's name each time: "data.arc" is followed by
        // "data.002" and "data.003".
        return openFile(volumeFileName(m_baseName, volume));
    }

private:
    bool openFile(const QString &name)
    {
        m_file = std::make_unique<QFile>(name);
        m_dev = m_file.get();
        // The volume limit is measured per file, so the count starts again. The sticky failure
        // flag is likewise replaced by the result of this open.
        m_pos = 0;
        m_ok = m_file->open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!m_ok)
            qCWarning(lcAdmin) << "cannot create archive file" << name << m_file->errorString();
        return m_ok;
    }

    QString m_baseName;
    std::unique_ptr<QFile> m_file;
    QIODevice *m_dev = nullptr;
    int m_volume = 1;
    qint64 m_pos = 0;
    bool m_ok = true;
};

// Blocks compressed by worker threads while the caller reads and writes:
// each worker has a compressor of its own, blocks are handed out in order
// and waited for in order, so the archive is the same whatever the number.
class CompressorPool
{
public:
    // The pool keeps plain pointers and does not own the jobs. Whoever submits one must keep it
    // alive and leave its buffers alone until wait has returned for it.
    struct Job {
        QByteArray source;
        QByteArray data;   // int32 length and data, as the archive holds it
        bool done = false;
        bool ok = false;
    };

    CompressorPool(int threads, int level)
    {
        // With one thread or fewer the caller compresses inside submit and no worker is started.
        if (threads <= 1) {
            m_inline = std::make_unique<BlockCompressor>(level);
            return;
        }
        for (int t = 0; t < threads; ++t)
            m_workers.emplace_back([this, level] { work(level); });
    }
    ~CompressorPool()
    {
        {
            // The flag is set under the lock; otherwise a worker that had just tested it and was
            // about to sleep could miss the wake-up, and join would hang.
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &w : m_workers)
            w.join();
    }
    // Four blocks per worker keep them busy while the caller writes: three workers give 12 blocks,
    // 196608 source bytes at most. Inline compression gains nothing from reading ahead, so one is
    // enough.
    int depth() const { return m_inline ? 1 : int(m_workers.size()) * 4; }

    void submit(Job *job)
    {
        if (m_inline) {
            job->ok = m_inline->compress(job->source.constData(), int(job->source.size()), job->data);
            job->done = true;
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(job);
        }
        m_wake.notify_one();
    }
    bool wait(Job *job)
    {
        std::unique_lock lock(m_mutex);
        // A job that is already done returns at once, so waiting twice for the same job is
        // allowed; the destructor of SourceFile relies on this.
        m_finished.wait(lock, [job] { return job->done; });
        return job->ok;
    }

private:
    void work(int level)
    {
        // A zlib stream cannot serve two threads at once, so the compressor lives on the worker's
        // own stack.
        BlockCompressor compressor(level);
        for (;;) {
            Job *job = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                // The queue can be empty here only when stopping. Jobs queued before the stop are
                // still worked off, so nobody waits for a job that is never done.
                if (m_queue.empty())
                    return;
                job = m_queue.front();
                m_queue.pop_front();
            }
            // Compression runs without the lock; holding it would let only one worker compress at
            // a time.
            const bool ok = compressor.compress(job->source.constData(), int(job->source.size()), job->data);
            {
                // Setting done under the mutex also hands over the data: a waiter that sees done
                // under the same mutex sees the finished block too.
                const std::lock_guard lock(m_mutex);
                job->ok = ok;
                job->done = true;
            }
            m_finished.notify_all();
        }
    }

    std::unique_ptr<BlockCompressor> m_inline;
    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::deque<Job *> m_queue;
    bool m_stopping = false;
};

// One file being archived: its bytes read ahead and handed to the
// compressors, the blocks taken back in order.
class SourceFile
{
public:
    using Block = CompressorPool::Job;
    // Tells WriteBlocks which error to report: a file that could not be read to its size, or a
    // block zlib refused.
    enum Failure { None, ReadFailed, CompressFailed };

    explicit SourceFile(CompressorPool &pool) : m_pool(pool) {}
    ~SourceFile()
    {
        // Jobs still with the workers are waited for before they go.
        for (const std::unique_ptr<Block> &b : m_inFlight)
            m_pool.wait(b.get());
    }

    bool open(const QString &path)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        // The size is fixed at opening, so bytes appended later are not archived. A file of 40000
        // bytes becomes blocks of 16384, 16384 and 7232.
        m_unread = m_file.size();
        m_remaining = m_unread;
        return true;
    }
    qint64 size() const { return m_file.size(); }
    qint64 remaining() const { return m_remaining; }
    Failure failure() const { return m_failure; }

    // The next block, compressed; nullptr on failure.
    const Block *next()
    {
        // Fills the window up to the pool's depth before waiting, so that the workers have later
        // blocks to do while the caller waits for the first.
        while (int(m_inFlight.size()) < m_pool.depth() && m_unread > 0) {
            if (!readAhead())
                break;
        }
        // Blocks read before the file ran short are still given out in order; the failure shows
        // only when none of them is left.
        if (m_inFlight.empty()) {
            m_failure = ReadFailed;
            return nullptr;
        }
        if (!m_pool.wait(m_inFlight.front().get())) {
            m_failure = CompressFailed;
            return nullptr;
        }
        // The block stays at the front and is returned again until written() takes it away.
        return m_inFlight.front().get();
    }
    void written()
    {
        // Call this once for a block that next() returned and that is in the archive. The block is
        // then kept as the spare, so that its buffers can be used again by the next read.
        m_remaining -= m_inFlight.front()->source.size();
        m_spare = std::move(m_inFlight.front());
        m_inFlight.pop_front();
    }

private:
    bool readAhead()
    {
        std::unique_ptr<Block> b = m_spare ? std::move(m_spare) : std::make_unique<Block>();
        // A reused block still says done from its last turn; without the reset, wait would return
        // before the new bytes are compressed.
        b->done = b->ok = false;
        const int want = int(std::min<qint64>(m_unread, blockSize));
        b->source.resize(want);
        qint64 got = 0;
        // A read may give fewer bytes than asked for, so it is repeated until the block is full or
        // nothing more comes.
        while (got < want) {
            const qint64 n = m_file.read(b->source.data() + got, want - got);
            if (n <= 0)
                break;
            got += n;
        }
        // Clearing m_unread ends the reading, but m_remaining stays above 0. The block loop
        // therefore asks for another block and gets the failure instead of taking the file for
        // complete.
        if (got != want) {
            // The file shrank while it was read: never archived short.
            m_unread = 0;
            return false;
        }
        m_unread -= want;
        m_pool.submit(b.get());
        m_inFlight.push_back(std::move(b));
        return true;
    }

    QFile m_file;
    CompressorPool &m_pool;
    // The workers hold the address of a job, and the pointers keep that address fixed while
    // entries come and go in the deque.
    std::deque<std::unique_ptr<Block>> m_inFlight;
    std::unique_ptr<Block> m_spare;
    // Bytes not yet read from the file, while m_remaining counts bytes not yet in the archive; the
    // difference is what is in flight.
    qint64 m_unread = 0;
    qint64 m_remaining = 0;
    Failure m_failure = None;
};

// The list keeps the order in which files were found, which is their order in the archive; the set
// finds a path that a second mask matches again.
struct TBackupFile::Collected {
    QStringList files;
    QSet<QString> seen;
};

// ---------------------------------------------------------------------------
// Reading

class TBackupFile::Reader
{
public:
    bool open(const QString &name, QIODevice *stream)
    {
        if (name == streamName) {
            m_dev = stream;
            return m_dev && m_dev->isReadable();
        }
        return openFile(name, 1);
    }
    bool openFile(const QString &name, int volume)
    {
        m_file = std::make_unique<QFile>(name);
        m_dev = m_file.get();
        m_volume = volume;
        m_path = name;
        return m_file->open(QIODevice::ReadOnly);
    }
    void close()
    {
        m_file.reset();
        m_dev = nullptr;
    }
    bool isStream() const { return m_file == nullptr && m_dev != nullptr; }
    int volume() const { return m_volume; }
    QString path() const { return m_path; }

    bool read(char *data, qint64 n)
    {
        qint64 got = 0;
        while (m_dev && got < n) {
            const qint64 r = m_dev->read(data + got, n - got);
            // An end of data before n bytes is a failure, so a caller gets the whole piece or
            // nothing it may use. A length of 0 succeeds without touching the device.
            if (r <= 0)
                return false;
            got += r;
        }
        return got == n;
    }
    bool readInt32(qint32 &v)
    {
        char b[4];
        if (!read(b, 4))
            return false;
        v = int32At(b);
        return true;
    }
    // A length read from the archive is believed only as far as the archive
    // holds bytes: a damaged one never makes room for more than is there.
    bool readBytes(QByteArray &out, qint64 n)
    {
        out.clear();
        if (n < 0 || !m_dev || (!m_dev->isSequential() && n > m_dev->size() - m_dev->pos()))
            return false;
        // A sequential stream cannot tell its size, so the room grows by 1 MiB at a time: a false
        // length of 2 GB on a short stream costs at most one step more than the bytes that came.
        constexpr qint64 chunk = qint64(1) << 20;
        while (out.size() < n) {
            const qint64 at = out.size();
            const qint64 step = std::min(chunk, n - at);
            out.resize(at + step);
            if (!read(out.data() + at, step))
                return false;
        }
        return true;
    }
    bool skip(qint64 n)
    {
        if (m_file) {
            const qint64 to = m_file->pos() + n;
            // The end is tested first because a seek past it can succeed on a file, and a cut-off
            // archive would then go unnoticed.
            return to <= m_file->size() && m_file->seek(to);
        }
        // A stream may not be able to seek, so the bytes are read and dropped.
        char buf[4096];
        while (n > 0) {
            const qint64 step = std::min<qint64>(n, sizeof buf);
            if (!read(buf, step))
                return false;
            n -= step;
        }
        return true;
    }

private:
    std::unique_ptr<QFile> m_file;
    QIODevice *m_dev = nullptr;
    QString m_path;
    int m_volume = 1;
};

// A file being restored: written to a temporary file beside its target and
// moved over the target only once its last segment was read without error.
// A company database is put in place through the engine, which holds the
// company for this user alone from the moment the file is chosen.
struct RestoredFile {
    std::unique_ptr<HeldFiles::HeldFile> hold;   // from its creation until it is in place or removed
    std::unique_ptr<QTemporaryFile> temp;
    bool company = false;   // replaces an existing company's database
    QString target;
    qint32 dosTime = 0;

    bool active() const { return temp != nullptr; }
    void discard()
    {
        // The temporary file is removed before its hold is released, so at no moment does it lie
        // there without one.
        temp.reset();
        hold.reset();
        company = false;
        target.clear();
    }
};

// ---------------------------------------------------------------------------

void TBackupFile::setPrompts(Prompts p)
{
    // Replaces the prompts for all objects. A handler set on an object goes before them, as
    // ReportError and askDisk show.
    prompts() = std::move(p);
}

TBackupFile::TBackupFile(QObject *owner) : QObject(owner) {}

TBackupFile::~TBackupFile() = default;

QString TBackupFile::errorMessage(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Cannot read file");
    case 2: return QStringLiteral("Overwriting file failed");
    case 3: return QStringLiteral("Cannot read archive");
    case 4: return QStringLiteral("Cannot write to archive");
    case 5: return QStringLiteral("Invalid archive type");
    case 6: return QStringLiteral("Compression error");
    case 7: return QStringLiteral("Cannot create temporary file to save the file IDs");
    }
    return {};
}

void TBackupFile::setBackupMode(TBackupMode mode)
{
    m_backupMode = mode;
    // Incremental runs pick files by their mark. If archived files kept it, every later run would
    // take them all again. Leaving the mode does not switch the flag off.
    if (mode == bmIncremental)
        m_setArchiveFlag = true;
}

int TBackupFile::CompressionRate() const
{
    if (m_totalSize <= 0)
        return 0;
    // 25 bytes stored out of 200 give 2500 / 200 = 12.5, rounded to the even 12, so the rate is
    // 88. It is negative when the stored data is larger than the source.
    return int(100 - roundedQuotient(m_stored * 100, m_totalSize));
}

void TBackupFile::ReportError(int code)
{
    const QString message = errorMessage(code);
    if (OnError)
        OnError(this, code, message);
    else if (prompts().errorBox)
        prompts().errorBox(message);
}

void TBackupFile::fail(int code, const QString &cause)
{
    qCWarning(lcAdmin).noquote() << "backup archive error" << code << errorMessage(code) + u':' << cause;
    // Only the first code is kept, since later failures often follow from it; the log gets them
    // all. Nothing is shown to the user here: the public methods call ReportError once they have
    // cleaned up.
    if (m_error == 0)
        m_error = code;
    m_running = false;
}

void TBackupFile::progress(const QString &file, qint64 done, qint64 total)
{
    bool cont = m_running;
    if (OnProgress) {
        OnProgress(this, file, percentOf(done, total), cont);
        // The flag can only be lowered here: a handler that answers true does not start a stopped
        // run again.
        m_running = m_running && cont;   // a Cancel inside the handler holds too
    }
}

bool TBackupFile::askDisk(int volume)
{
    bool cont = m_running;
    if (OnNeedDisk)
        OnNeedDisk(this, quint16(volume), cont);
    else if (prompts().diskPrompt)
        cont = cont && prompts().diskPrompt(QStringLiteral("Please insert disk %1 and click OK to continue.").arg(volume));
    else
        cont = false;
    m_running = m_running && cont;
    return m_running;
}

void TBackupFile::letEventsRun()
{
    // The message loop turns often enough for repainting and the Cancel
    // button without costing the block loop its speed.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    // At most one turn in 15 milliseconds, and none without an application object. Handlers run
    // from here may stop the run, which is why the block loops test m_running on each pass.
    if (now - m_lastEvents < 15 || !QCoreApplication::instance())
        return;
    m_lastEvents = now;
    QCoreApplication::processEvents();
}

void TBackupFile::CollectFiles(const QString &line, const QString &archiveName, Collected &list)
{
    // "/s" as a word of its own switches recursion on; the rest of the line
    // from it is ignored (a path such as /srv holds "/s" and is no switch).
    static const QRegularExpression recurse(QStringLiteral("(?:^|\\s)/s(?:\\s|$)"));
    const QRegularExpressionMatch m = recurse.match(line);
    const QString mask = trimmedName(m.hasMatch() ? line.left(m.capturedStart()) : line);
    if (mask.isEmpty())
        return;
    const QFileInfo maskInfo(QDir::current().absoluteFilePath(mask));
    const QDir folder(maskInfo.absolutePath());
    QString pattern = maskInfo.fileName();
    // In a Qt wildcard this pattern needs a dot in the name, so files without an extension would
    // be left out.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    if (m.hasMatch()) {
        const QStringList subfolders = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        // The subfolder gets a line in the same form, switch included, so one call handles one
        // folder and deeper files come before those of the folder above.
        for (const QString &sub : subfolders)
            CollectFiles(folder.filePath(sub) + u'/' + pattern + QStringLiteral(" /s"), archiveName, list);
    }
    // Hidden files must be asked for, or names with a leading dot would be missing.
    const QFileInfoList found =
        folder.entryInfoList(QStringList{pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : found) {
        const QString path = fi.absoluteFilePath();
        // The archive may lie in a folder that is being saved; it must not be read into itself.
        // Both paths are absolute, which is what makes them comparable.
        if (list.seen.contains(path) || path == archiveName || isBesideDatabase(fi.fileName()))
            continue;
        if (m_backupMode == bmIncremental && !ArchiveMark::isSet(path))
            continue;
        list.seen.insert(path);
        list.files << path;
    }
}

bool TBackupFile::Backup(const QStringList &Sources, const QString &ArchiveName)
{
    struct Entry {
        QString listed;     // the stored name's path
        QString readPath;   // where its bytes are read: itself, a database copy or the details file
        bool details = false;
    };

    const bool toStream = ArchiveName == streamName;
    m_error = 0;
    m_missing.clear();
    m_busy = true;
    const QString archivePath = toStream ? ArchiveName : QFileInfo(ArchiveName).absoluteFilePath();

    Collected list;
    for (const QString &line : Sources)
        CollectFiles(line, archivePath, list);

    m_running = true;
    // Gives the handler a chance to stop before any file is sized or copied.
    progress(QString(), 0, 1);

    // Sizing pass.
    m_totalSize = 0;
    m_filesDone = 0;
    m_stored = 0;
    m_processed = 0;
    // The header has 32 bits for the total, so this sum wraps at 4 GB; the 64-bit one beside it
    // drives the progress.
    quint32 total32 = 0;
    qint64 total64 = 0;
    QByteArray details;
    // Holds the database copies and removes them when Backup returns. It has to outlive the loop
    // that archives them.
    QTemporaryDir copies(Paths::tempDir() + QStringLiteral("/backup-XXXXXX"));
    std::vector<Entry> entries;
    for (const QString &path : std::as_const(list.files)) {
        if (!m_running)
            break;
        Entry e{path, path};
        const QFileInfo fi(path);
        if (!fi.exists()) {
            entries.push_back(e);   // reported when its turn comes
            continue;
        }
        if (isDatabaseFile(path)) {
            // The number of entries so far makes the copy's name unique, as every company database
            // has the same file name.
            e.readPath = copies.filePath(QStringLiteral("company%1.db").arg(entries.size()));
            try {
                // A database in use cannot be copied as a plain file without the risk of catching
                // it between two changes, so the engine makes the copy. The session is closed
                // again at the end of this block.
                CompanyFolder company(fi.absolutePath());
                company.db.backupTo(e.readPath);
            } catch (const EDBISAMEngineError &err) {
                fail(1, QStringLiteral("%1: the online copy failed: %2 (%3)").arg(path, err.Message).arg(err.ErrorCode));
                break;
            }
        }
        // For a database this is the size of the copy, which is what will be archived.
        const qint64 size = QFileInfo(e.readPath).size();
        if (size > std::numeric_limits<qint32>::max()) {
            fail(1, path + QStringLiteral(" is larger than an archive's 32-bit sizes hold"));
            break;
        }
        total32 += quint32(size);
        total64 += size;
        // The line takes its date from the original file and its size from the bytes that will be
        // stored.
        if (m_saveFileId)
            details += detailsLine(encodeName(trimmedName(path)), dosDateTime(fi.lastModified()), size);
        entries.push_back(e);
    }

    // Counted before the details file is put in front, so that the list is not counted as a file.
    // Files already gone are included.
    int fileCount = int(entries.size());
    QString detailsFile;
    if (m_saveFileId) {
        QTemporaryFile t(QDir(Paths::tempDir()).filePath(QStringLiteral("FIDXXXXXX")));
        // The file is opened again by name in the loop below, after this object is gone, so it
        // must not remove it; Backup does so at its end.
        t.setAutoRemove(false);
        if (t.open())
            detailsFile = t.fileName();
        if (!t.isOpen() || t.write(details) != details.size() || !t.flush()) {
            fail(7, t.fileName() + u' ' + t.errorString());
        } else {
            // It has to be the first entry: GetArchiveInfo looks for the list only there.
            entries.insert(entries.begin(), Entry{QString(), detailsFile, true});
            total32 += quint32(details.size());
            total64 += details.size();
        }
    }
    m_totalSize = qint32(total32);
    m_progressTotal = total64;
    m_fileCount = fileCount;

    // Declared before the source files, whose destructors wait on it for their unfinished jobs.
    CompressorPool compressors(m_threads, zlibLevel(m_level));

    Writer out;
    bool written = false;
    if (!out.open(ArchiveName, BackupStream)) {
        fail(4, ArchiveName + QStringLiteral(": cannot create the archive"));
    } else {
        const QByteArray title = m_title.toUtf8();
        if (!(out.writeName(title) && out.writeInt32(m_totalSize) && out.writeInt32(m_fileCount)))
            fail(4, ArchiveName + QStringLiteral(": cannot write the header"));
        // Blocks are taken only below the limit less 16484 bytes. A limit of 16484 or less would
        // leave no such place, and volumes would follow one another without a single block.
        if (m_maxSize > 0 && m_maxSize <= volumeReserve)
            fail(4, QStringLiteral("a volume size of %1 bytes cannot take a block").arg(m_maxSize));

        for (const Entry &e : entries) {
            if (!m_running)
                break;
            // A listed file that is gone when its turn comes is left out (it
            // still counts in the header's file count); the caller names it.
            SourceFile src(compressors);
            if (!src.open(e.readPath)) {
                // Nothing of the entry has been written yet, so a vanished file can be skipped
                // without harm to the archive. One that exists but cannot be opened ends the run.
                if (!QFileInfo::exists(e.readPath)) {
                    qCInfo(lcAdmin) << e.listed << "vanished before it was archived";
                    m_missing << trimmedName(e.listed);
                    continue;
                }
                fail(1, e.readPath + QStringLiteral(": cannot be opened"));
                break;
            }
            const QByteArray name = e.details ? fileListName : encodeName(trimmedName(e.listed));
            if (!out.writeName(name)) {
                fail(4, ArchiveName + QStringLiteral(": cannot write an entry"));
                break;
            }
            m_currentName = e.details ? e.readPath : trimmedName(e.listed);
            // A database copy has the time of the backup, so the date is taken from the original.
            const QFileInfo dated(e.details ? e.readPath : e.listed);
            // Tested again because the file may have grown since the sizing pass.
            if (src.size() > std::numeric_limits<qint32>::max()) {
                fail(1, e.listed + QStringLiteral(" is larger than an archive's 32-bit sizes hold"));
                break;
            }
            if (!out.writeInt32(dosDateTime(dated.lastModified()))) {
                fail(1, ArchiveName + QStringLiteral(": cannot write the date of ") + e.listed);
                break;
            }
            bool complete = false;
            // WriteBlocks answers false after a change of volume as well as after an error;
            // m_running tells the two apart, and the next call writes the next segment.
            while (m_running && !complete)
                complete = WriteBlocks(out, src);
            if (complete && !e.details) {
                ++m_filesDone;
                // Marked as archived only once the whole file is in the archive.
                if (m_setArchiveFlag)
                    ArchiveMark::clear(e.listed);
            }
        }
        // The end marker is left out of a stopped or failed archive, so a reader does not take it
        // for a whole one.
        if (m_running) {
            if (out.writeInt32(0))
                written = true;
            else
                fail(4, ArchiveName + QStringLiteral(": cannot write the end marker"));
        }
        if (!out.closeVolume()) {
            fail(4, ArchiveName + QStringLiteral(": not written completely"));
            written = false;
        }
    }
    if (!detailsFile.isEmpty())
        QFile::remove(detailsFile);

    progress(QString(), 1, 1);
    // Cleared before the error is reported, so that a handler finds the object idle.
    m_busy = false;
    if (m_error != 0)
        ReportError(m_error);
    // A cancelled run has no error code but still answers false, because its end marker was not
    // written.
    return written && m_error == 0;
}

bool TBackupFile::WriteBlocks(Writer &out, SourceFile &src)
{
    if (!out.write(segmentTag, 4)) {
        fail(4, QStringLiteral("cannot write a segment"));
        return false;
    }
    m_stored += 4;
    // With a limit of 100000 a block is begun only below position 83516. At most 16388 bytes
    // follow, ending at 99903 or less, which leaves room for the 4-byte terminator and the 16
    // bytes of the next-disk entry.
    while (src.remaining() > 0 && m_running && (m_maxSize == 0 || out.pos() < qint64(m_maxSize) - volumeReserve)) {
        const SourceFile::Block *b = src.next();
        if (!b) {
            if (src.failure() == SourceFile::CompressFailed)
                fail(6, m_currentName + QStringLiteral(": zlib failed to compress a block"));
            else
                fail(1, m_currentName + QStringLiteral(": fewer bytes than its size (the file shrank)"));
            return false;
        }
        // The block already holds its length in front of its data, so it goes out in one write.
        if (!out.write(b->data)) {
            fail(4, QStringLiteral("cannot write a block"));
            return false;
        }
        m_stored += b->data.size();
        m_processed += b->source.size();
        // Must follow the two sums above, as it takes the block off the front of the queue for
        // reuse.
        src.written();
        letEventsRun();
        progress(m_currentName, m_processed, m_progressTotal);
    }
    if (!out.writeInt32(0)) {
        fail(4, QStringLiteral("cannot write a segment terminator"));
        return false;
    }
    // Tested before m_running: a file whose last block is written is complete even if the user
    // cancelled during it. An empty file gets here with just its tag and terminator.
    if (src.remaining() == 0)
        return true;
    if (!m_running)
        return false;
    // The volume is full.
    const int volume = out.volume() + 1;
    // A stream has no next file to open, and the announcement has three digits, so 999 is the last
    // volume.
    if (out.isStream() || volume > 999) {
        fail(4, out.isStream() ? QStringLiteral("an archive written to a stream cannot change volumes")
                               : QStringLiteral("an archive cannot have more than 999 volumes"));
        return false;
    }
    // The announcement stands where the next name length would be and carries no date. The volume
    // is closed before the user is asked, so that a disk may be changed.
    if (!out.writeName(nextDiskName(volume)) || !out.closeVolume()) {
        fail(4, QStringLiteral("cannot finish volume %1").arg(volume - 1));
        return false;
    }
    if (!askDisk(volume))
        return false;
    if (!out.nextVolume(volume))
        fail(4, QStringLiteral("cannot create volume %1").arg(volume));
    // The file is not finished: the caller comes back with the same source, whose position and
    // blocks in flight are kept, and a new segment starts in the new volume.
    return false;
}

// ---------------------------------------------------------------------------

void TBackupFile::ExtractData(Reader &in, QIODevice *target, bool write)
{
    // Reads one segment up to its terminator, which need not be the end of the file: another
    // segment may follow in the next volume. Without write, the blocks are passed over and not
    // inflated.
    char tag[4];
    if (!in.read(tag, 4) || std::memcmp(tag, segmentTag, 4) != 0) {
        fail(5, m_currentName + QStringLiteral(": a segment without its tag"));
        return;
    }
    // One inflater per thread serves all segments; it is reset for each block, so nothing of a
    // damaged block reaches the next.
    static thread_local BlockInflater inflater;
    std::vector<char> source(blockSize), inflated(blockSize);
    // Read as unsigned, as Backup filled the field from an unsigned sum.
    const qint64 total = qint64(quint32(m_totalSize));
    while (m_running) {
        qint32 n = 0;
        if (!in.readInt32(n)) {
            fail(5, m_currentName + QStringLiteral(": the archive ends inside a segment"));
            return;
        }
        if (n == 0)
            return;
        // Widened before the sign is turned, because the lowest int32 has no positive counterpart
        // in 32 bits. -500 means 500 bytes stored as they are.
        const qint64 m = n < 0 ? -qint64(n) : qint64(n);
        // Both buffers hold one block, so this test must come before the read.
        if (m > blockSize) {
            fail(5, m_currentName + QStringLiteral(": a block of %1 bytes").arg(n));
            return;
        }
        if (!write) {
            if (!in.skip(m)) {
                fail(5, m_currentName + QStringLiteral(": the archive ends inside a block"));
                return;
            }
        } else {
            if (!in.read(source.data(), m)) {
                fail(5, m_currentName + QStringLiteral(": the archive ends inside a block"));
                return;
            }
            const char *bytes = source.data();
            qint64 count = m;
            if (n > 0) {
                count = inflater.inflate(source.data(), int(m), inflated.data());
                if (count < 0) {
                    fail(6, m_currentName + QStringLiteral(": a compressed block is damaged"));
                    return;
                }
                bytes = inflated.data();
            }
            if (target && target->write(bytes, count) != count) {
                fail(1, m_currentName + QStringLiteral(": cannot be written: ") + target->errorString());
                return;
            }
            // Only a restore to a file moves the progress; the buffer that GetArchiveInfo passes
            // in does not.
            if (qobject_cast<QFileDevice *>(target)) {
                m_processed += count;
                progress(m_currentName, m_processed, total);
            }
        }
        letEventsRun();
    }
}

bool TBackupFile::Restore(const QString &ArchiveName, const QString &RestorePath)
{
    QString restorePath = RestorePath;
    if (!restorePath.isEmpty() && !restorePath.endsWith(u'/'))
        restorePath += u'/';
    m_error = 0;
    m_filesDone = 0;
    m_running = true;

    const bool fromStream = ArchiveName == streamName;
    // A missing archive is answered with false alone, without an error code or a report.
    if (!fromStream && !QFileInfo::exists(ArchiveName))
        return false;
    Reader in;
    m_busy = true;
    {
        qint32 titleLength = 0, total = 0, count = 0;
        QByteArray title;
        // The order of the tests is the order of the fields: title length, title, total size, file
        // count.
        if (!in.open(ArchiveName, RestoreStream) || !in.readInt32(titleLength) || titleLength < 0
            || !in.readBytes(title, titleLength) || !in.readInt32(total)
            || !in.readInt32(count)) {
            in.close();
            // The exception skips the end of the method, so the busy flag is cleared here.
            m_busy = false;
            qCWarning(lcAdmin) << "cannot read the header of" << ArchiveName;
            throw EBackupFile(errorMessage(3));
        }
        m_totalSize = total;
        m_fileCount = count;
    }
    m_processed = 0;
    const QString base = restorePath.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(restorePath).absoluteFilePath());
    // The closing slash matters for the prefix test further down: without it "/restore2/x" would
    // count as lying below "/restore".
    const QString below = base.endsWith(u'/') ? base : base + u'/';

    RestoredFile cur;
    bool inFile = false;
    bool completed = false;

    // Puts the file whose segments were all read in its place.
    auto commit = [&]() -> bool {
        // The entry before was skipped, or there was none.
        if (!cur.active())
            return true;
        QString target = cur.target;
        QIODevice *stream = cur.temp.get();
        // The handler gets the file while it is still open and before it is flushed, so what it
        // writes is covered by the check that follows.
        if (OnFileRestored)
            OnFileRestored(this, target, stream);
        const QString tempPath = cur.temp->fileName();
        bool ok = cur.temp->flush() && cur.temp->error() == QFileDevice::NoError;
        const QDateTime when = fromDosDateTime(cur.dosTime);
        // Set after the flush, since writing buffered data later would change the time again, and
        // before the close, since it needs the open file.
        if (ok && when.isValid())
            cur.temp->setFileTime(when, QFileDevice::FileModificationTime);
        cur.temp->close();
        if (ok && cur.company) {
            // The company is opened only now that its copy was read whole and
            // sound: a damaged archive leaves it as it was.
            try {
                CompanyFolder company(QFileInfo(cur.target).absolutePath());
                // Exclusive use is taken before the contents are replaced, so no other user works
                // in the company meanwhile. The temporary copy is removed by the discard below.
                company.db.takeExclusive();
                company.db.restoreFrom(tempPath);
            } catch (const EDBISAMEngineError &e) {
                fail(1, e.ErrorCode == engine::TableInUse
                            ? cur.target + companyOpen.arg(e.Message)
                            : cur.target + QStringLiteral(": the company could not be replaced: %1 (%2)").arg(e.Message).arg(e.ErrorCode));
                ok = false;
            }
        } else if (ok) {
            // The file keeps the modes it had; a new one gets those of any new
            // file (a temporary file is made for its owner alone).
            const QFileInfo was(cur.target);
            // The modes are set while the file still has its temporary name, so that the target
            // does not appear with the wrong ones.
            if (!(was.exists() ? QFile::setPermissions(tempPath, was.permissions())
                               : ::chmod(QFile::encodeName(tempPath).constData(), newFileMode()) == 0)) {
                fail(1, cur.target + QStringLiteral(": its access modes cannot be set: ") + QString::fromLocal8Bit(strerror(errno)));
                // Both names are in the same folder, so the rename replaces the target in one
                // step: others see the old file or the new one, not a part.
                ok = false;
            } else if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(cur.target).constData()) == 0) {
                cur.temp->setAutoRemove(false);
            } else {
                fail(1, cur.target + QStringLiteral(": cannot be replaced: ") + QString::fromLocal8Bit(strerror(errno)));
                ok = false;
            }
        } else {
            fail(1, cur.target + QStringLiteral(": cannot be written"));
        }
        // Done after success and failure alike, so the next entry starts without a file.
        cur.discard();
        if (ok)
            ++m_filesDone;
        return ok;
    };

    while (m_running) {
        qint32 length = 0;
        if (!in.readInt32(length)) {
            fail(5, ArchiveName + QStringLiteral(": the archive ends before its end marker"));
            break;
        }
        // The end marker also completes the last file, which has no entry after it to do so.
        if (length == 0) {
            completed = commit();
            break;
        }
        QByteArray name;
        if (length < 0 || length > maxNameLength || !in.readBytes(name, length)) {
            fail(5, ArchiveName + QStringLiteral(": an entry name of %1 bytes").arg(length));
            break;
        }
        if (isNextDisk(name)) {
            const int volume = nextDiskVolume(name);
            // A volume change continues a file, so there must have been an entry, and the number
            // must be the next one.
            if (!inFile || volume != in.volume() + 1 || in.isStream()) {
                fail(5, ArchiveName + QStringLiteral(": a volume change \"%1\" out of place").arg(QString::fromLatin1(name)));
                break;
            }
            // Built from the name of the volume just read, whose three digits are replaced:
            // "data.002" leads to "data.003".
            const QString next = volumeFileName(in.path(), volume);
            in.close();
            // The user is asked at least once, even if the file is already there, and again as
            // long as it is missing.
            do {
                askDisk(volume);
            } while (m_running && !QFileInfo::exists(next));
            if (!m_running)
                break;
            if (!in.openFile(next, volume)) {
                fail(3, next + QStringLiteral(": cannot be opened"));
                break;
            }
            // The new volume begins with a segment, not with an entry; its blocks are added to the
            // same temporary file, or passed over if the file is not restored.
            ExtractData(in, cur.temp.get(), cur.active());
            continue;
        }

        // A file entry: the file before it is complete.
        if (!commit())
            break;
        inFile = false;
        qint32 dosTime = 0;
        if (!in.readInt32(dosTime)) {
            fail(5, ArchiveName + QStringLiteral(": the archive ends inside an entry"));
            break;
        }
        const QString stored = decodeName(name);
        m_currentName = stored;
        bool doRestore = false;
        // The details list is not restored. No temporary file is made for it, so its segment is
        // passed over below.
        if (name != fileListName) {
            if (!isSafeStoredName(stored)) {
                fail(5, ArchiveName + QStringLiteral(": a stored name that may not be restored: ") + stored.toHtmlEscaped());
                break;
            }
            QString target;
            // With "/r" as the restore folder, the stored name "c:\data\x.txt" becomes
            // "/r/data/x.txt" with the full path and "/r/x.txt" without it.
            if (base.isEmpty())
                target = stored;
            else if (m_restoreFullPath)
                target = below + storedRelativePath(stored);
            else
                target = below + storedFilePart(stored);
            target = QDir::cleanPath(target);
            // Without a restore folder the stored path must be absolute, or the file would land in
            // whatever folder is current.
            if (base.isEmpty() ? !QDir::isAbsolutePath(target) : !target.startsWith(below)) {
                fail(1, stored + QStringLiteral(": no place to restore it"));
                break;
            }
            const QFileInfo existing(target);
            const bool exists = existing.exists();
            // Both sides are in the packed form with its steps of two seconds. Comparing the exact
            // time would make an unchanged file differ from its own archive entry.
            const bool older = exists && dosDateTime(existing.lastModified()) < dosTime;
            switch (m_restoreMode) {
            case rmAll: doRestore = true; break;
            case rmNoOverwrite: doRestore = !exists; break;
            case rmNewer: doRestore = !exists || older; break;
            case rmExisting: doRestore = exists; break;
            case rmExistingNewer: doRestore = older; break;
            }
            if (OnRestoreFile)
                OnRestoreFile(this, target, dosTime, doRestore);
            // The handler may have stopped the run; then no folder or file is made for this entry.
            if (!m_running)
                break;
            if (doRestore) {
                m_currentName = target;
                const QFileInfo ti(target);
                if (!QDir().mkpath(ti.absolutePath()) || ti.fileName().isEmpty()) {
                    fail(1, target + QStringLiteral(": its folder cannot be made"));
                    break;
                }
                // A company in use is refused before its copy is read; it is
                // taken for this user alone only when the copy is complete.
                const bool company = isDatabaseFile(target) && ti.exists();
                if (company && engine::folderInUse(ti.absolutePath())) {
                    fail(1, target + companyOpen.arg(QStringLiteral("another user has it open")));
                    break;
                }
                cur.company = company;
                // The copy is held while it is in use: one that a killed
                // restore leaves behind goes when its folder is next opened.
                bool held = false;
                for (int attempt = 0; attempt < 8 && !held; ++attempt) {
                    cur.temp = std::make_unique<QTemporaryFile>(ti.absolutePath() + QStringLiteral("/.") + ti.fileName()
                                                                + QStringLiteral(".restore-XXXXXX"));
                    // A try counts only when the file is open and its hold was obtained; otherwise
                    // the next one starts with a new name, up to eight times.
                    held = cur.temp->open();
                    cur.hold = std::make_unique<HeldFiles::HeldFile>(cur.temp->fileName());
                    held = held && cur.hold->held();
                }
                if (!held) {
                    fail(1, target + QStringLiteral(": cannot be created: ") + cur.temp->errorString());
                    cur.discard();
                    break;
                }
                cur.target = target;
                cur.dosTime = dosTime;
            }
        }
        inFile = true;
        ExtractData(in, cur.temp.get(), cur.active());
    }
    // Removes a copy that was not completed, and leaves the target as it was.
    cur.discard();
    in.close();

    // A cancelled run sets no error, so the flag is tested as well.
    const bool result = completed && m_error == 0 && m_running;
    progress(QString(), 1, 1);
    m_busy = false;
    if (m_error != 0)
        ReportError(m_error);
    return result;
}

void TBackupFile::GetArchiveInfo(const QString &ArchiveName, QStringList *Details, QString &Title)
{
    Title.clear();
    m_totalSize = 0;
    m_fileCount = 0;
    m_filesDone = 0;
    m_error = 0;
    const bool fromStream = ArchiveName == streamName;
    if (!fromStream && !QFileInfo::exists(ArchiveName))
        return;
    Reader in;
    if (!in.open(ArchiveName, RestoreStream)) {
        m_error = 3;
        qCWarning(lcAdmin) << "cannot open the archive" << ArchiveName;
        ReportError(3);
        throw EBackupAbort{};
    }
    // ExtractData works only while the flag is set, so it is raised for the details list and put
    // back at the end.
    const bool wasRunning = m_running;
    qint32 titleLength = 0, total = 0, count = 0, length = 0;
    QByteArray title;
    // A title is as long as its writer made it (any length fits the file).
    bool ok = in.readInt32(titleLength) && titleLength >= 0 && in.readBytes(title, titleLength);
    if (ok)
        Title = QString::fromUtf8(title);
    ok = ok && in.readInt32(total);
    if (ok)
        m_totalSize = total;
    ok = ok && in.readInt32(count);
    if (ok)
        m_fileCount = count;
    ok = ok && in.readInt32(length);
    // A length of 0 is the end marker of an archive without entries, which is no error. If the
    // first entry is an ordinary file, Details is left as it was.
    if (ok && length != 0 && Details) {
        QByteArray name;
        ok = length > 0 && length <= maxNameLength && in.readBytes(name, length);
        qint32 dosTime = 0;
        if (ok && name == fileListName && in.readInt32(dosTime)) {
            QBuffer text;
            text.open(QIODevice::WriteOnly);
            m_running = true;
            m_currentName = QString::fromLatin1(fileListName);
            ExtractData(in, &text, true);
            ok = m_error == 0;
            if (ok) {
                QStringList lines = QString::fromUtf8(text.data()).split(QStringLiteral("\r\n"));
                // The last line ends with CR LF too, so the split gives an empty piece after it.
                if (!lines.isEmpty() && lines.last().isEmpty())
                    lines.removeLast();
                *Details = lines;
            }
        } else if (ok && name == fileListName) {
            ok = false;
        }
    }
    m_running = wasRunning;
    if (!ok) {
        qCWarning(lcAdmin) << "the archive" << ArchiveName << "has no readable header";
        // Replaces a more exact code from ExtractData: a damaged block in the list is reported as
        // 5, not 6.
        m_error = 5;
        ReportError(5);
    }
}

bool TBackupFile::LeftOut(const QString &fileName)
{
    // Applies the same rule as CollectFiles, so a caller can tell beforehand which files a backup
    // will leave out.
    return isBesideDatabase(fileName);
}

bool TBackupFile::CompanyInUse(const QString &folder)
{
    try {
        const bool used = engine::folderInUse(folder);
        if (used)
            qCInfo(lcAdmin) << "company in" << folder << "is in use";
        return used;
    } catch (const EDBISAMEngineError &e) {
        qCWarning(lcAdmin) << "cannot tell whether the company in" << folder << "is in use:" << e.Message;
        // When the engine cannot tell, the company counts as in use, so that a caller holds back.
        return true;
    }
}

bool TBackupFile::IsCompanyDatabase(const QString &fileName)
{
    return QFileInfo(fileName).fileName() == QLatin1String(databaseFileName);
}
