#include "engine/sqlite/WalCheck.h"
#include "engine/EngineError.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <optional>

namespace engine::sqlite {

namespace {

const QLoggingCategory &logCategory()
{
    static const QLoggingCategory category("vantorell.engine");
    return category;
}

quint32 bigEndian32(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

quint32 word(const uchar *p, bool big) { return big ? bigEndian32(p) : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }

// SQLite's log checksum: runs over 32-bit words, two at a time.
void checksum(const uchar *data, qsizetype n, bool big, quint32 &s1, quint32 &s2)
{
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        s1 += word(data + i, big) + s2;
        s2 += word(data + i + 4, big) + s1;
    }
}

int pageSizeOf(quint32 stored) { return stored == 1 ? 65536 : int(stored); }

PageOneMarks marksOf(const uchar *pageOne)
{
    return {bigEndian32(pageOne + 68), bigEndian32(pageOne + 60)};
}

struct LogContent {
    int pageSize = 0;
    int committedFrames = 0;
    std::vector<PageOneMarks> pageOnes;   // in log order, committed frames only
};

// The committed frames of a log, as SQLite would replay them; nothing when
// the header is not valid (SQLite then ignores the log).
std::optional<LogContent> readLog(QFile &log)
{
    const QByteArray header = log.read(32);
    if (header.size() < 32)
        return std::nullopt;
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    const quint32 magic = bigEndian32(h);
    if ((magic & 0xfffffffe) != 0x377f0682 || bigEndian32(h + 4) != 3007000)
        return std::nullopt;
    const bool big = magic & 1;
    quint32 s1 = 0, s2 = 0;
    checksum(h, 24, big, s1, s2);
    if (s1 != bigEndian32(h + 24) || s2 != bigEndian32(h + 28))
        return std::nullopt;
    LogContent content;
    content.pageSize = pageSizeOf(bigEndian32(h + 8));
    if (content.pageSize < 512 || content.pageSize > 65536 || (content.pageSize & (content.pageSize - 1)))
        return std::nullopt;
    std::vector<PageOneMarks> pending;
    int frames = 0;
    for (;;) {
        const QByteArray frame = log.read(24 + content.pageSize);
        if (frame.size() < 24 + content.pageSize)
            break;
        const auto *f = reinterpret_cast<const uchar *>(frame.constData());
        if (bigEndian32(f + 8) != bigEndian32(h + 16) || bigEndian32(f + 12) != bigEndian32(h + 20))
            break;
        checksum(f, 8, big, s1, s2);
        checksum(f + 24, content.pageSize, big, s1, s2);
        if (s1 != bigEndian32(f + 16) || s2 != bigEndian32(f + 20))
            break;
        ++frames;
        if (bigEndian32(f) == 1)
            pending.push_back(marksOf(f + 24));
        if (bigEndian32(f + 4) != 0) {   // a commit frame
            content.committedFrames = frames;
            content.pageOnes.insert(content.pageOnes.end(), pending.begin(), pending.end());
            pending.clear();
        }
    }
    return content;
}

QString whyForeign(const QString &databasePath, const LogContent &log)
{
    QFile db(databasePath);
    QByteArray header;
    if (db.open(QIODevice::ReadOnly))
        header = db.read(100);
    if (header.size() < 100)
        return QStringLiteral("there is no database it was written over");
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    const int pageSize = pageSizeOf(quint32(h[16]) << 8 | h[17]);
    if (pageSize != log.pageSize)
        return QStringLiteral("its page size %1 is not the database's %2").arg(log.pageSize).arg(pageSize);
    const PageOneMarks mine = marksOf(h);
    if (log.pageOnes.empty())
        return QString();
    // The identity is given once, by the first user in, to a database that
    // has none.
    for (const PageOneMarks &m : log.pageOnes)
        if (mine.identity != 0 && m.identity != 0 && m.identity != mine.identity)
            return QStringLiteral("it belongs to another database");
    // The log runs on from the database: its first copy of the first page is
    // the database's own or one stamp on, and the database (partly brought
    // up to date from the log) is no further on than the log's last copy.
    const quint32 first = log.pageOnes.front().stamp;
    const quint32 last = log.pageOnes.back().stamp;
    if (mine.stamp + 1 < first || mine.stamp > last)
        return QStringLiteral("it was written over another copy of the database (stamps %1 to %2, database %3)")
            .arg(first).arg(last).arg(mine.stamp);
    return QString();
}

}

QString setAsideForeignLog(const QString &databasePath)
{
    const QString logPath = databasePath + QStringLiteral("-wal");
    QFile log(logPath);
    if (!log.exists() || !log.open(QIODevice::ReadOnly))
        return QString();
    const std::optional<LogContent> content = readLog(log);
    log.close();
    if (!content || content->committedFrames == 0)
        return QString();
    const QString why = whyForeign(databasePath, *content);
    if (why.isEmpty())
        return QString();
    const QString aside = logPath + QStringLiteral(".set-aside-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    if (!QFile::rename(logPath, aside))
        raise(ConnectionFailed, QStringLiteral("The log %1 does not belong to its database (%2) and cannot be set aside")
                                    .arg(logPath, why));
    QFile::remove(databasePath + QStringLiteral("-shm"));
    qCWarning(logCategory, "The log %s was set aside as %s: %s", qPrintable(logPath), qPrintable(aside), qPrintable(why));
    return aside;
}

}
