/*
 * Builds test files with repeatable contents and takes an archive apart into titles, entries and
 * blocks, so that a test can compare them with what it expects. The usual path is write, a backup,
 * volumes or read for the bytes, then walk, which calls segment for each run of blocks. The walker
 * stops at the first malformed byte and leaves `ok` false, while what it had gathered up to then
 * stays in the result.
 */
#pragma once
// Small helpers of the backup tests: files with chosen bytes and dates, and
// an archive walker of the tests' own that reads the byte layout without the
// program's reader (volumes read as one sequence).
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include <vector>

namespace BackupFixture {

inline QByteArray i32(qint32 v)
{
    // Lowest byte first, whatever the machine's own order; 16385 becomes 01 40 00 00. Unsigned, so
    // that the shifts of a negative number bring in zeros.
    const quint32 u = quint32(v);
    const char b[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff), char((u >> 24) & 0xff)};
    return QByteArray(b, 4);
}

inline qint32 readI32(const QByteArray &b, qsizetype at)
{
    // There is no bounds check here: the caller makes sure that four bytes are left at `at`.
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData() + at);
    return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

// Bytes that deflate well, and bytes that do not deflate at all.
inline QByteArray text(qsizetype n, int seed = 0)
{
    QByteArray b;
    b.reserve(n);
    int i = seed;
    while (b.size() < n)
        b += "line " + QByteArray::number(i++) + " of the ledger export\n";
    b.truncate(n);
    return b;
}

inline QByteArray noise(qsizetype n, quint32 seed = 1)
{
    QByteArray b(n, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a test can build its expected content
    // again.
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.generate() & 0xff);
    return b;
}

inline bool write(const QString &path, const QByteArray &bytes, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    // The bytes must be out before the date is set; a later write would move the modification time
    // to now.
    if (!f.flush())
        return false;
    return !modified.isValid() || f.setFileTime(modified, QFileDevice::FileModificationTime);
}

inline QByteArray read(const QString &path)
{
    QFile f(path);
    // The marker text lets a test compare an absent file like any other content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The archive's files: volume 1, then name.002, name.003 ... while they exist.
inline QByteArray volumes(const QString &archive, int *count = nullptr)
{
    QByteArray all = read(archive);
    int n = 1;
    const QString stem = archive.left(archive.lastIndexOf(u'.'));
    for (int k = 2;; ++k) {
        const QString next = stem + QStringLiteral(".%1").arg(k, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(next))
            break;
        all += read(next);
        n = k;
    }
    if (count)
        *count = n;
    return all;
}

struct Block {
    // Negative for bytes stored as they are, positive for a compressed length; the zero that ends
    // a segment is not kept as a block.
    qint32 length;
    QByteArray source;   // inflated or stored bytes
};
struct Entry {
    QByteArray name;
    qint32 dosTime = 0;
    std::vector<Block> blocks;
    QByteArray data() const
    {
        QByteArray d;
        for (const Block &b : blocks)
            d += b.source;
        return d;
    }
};
struct Walk {
    bool ok = false;   // well formed up to the end marker
    QByteArray title;
    qint32 total = 0, count = 0;
    std::vector<Entry> entries;
    QList<QByteArray> volumeChanges;
};

// Reads a segment into e; false when it is malformed.
inline bool segment(const QByteArray &a, qsizetype &at, Entry &e)
{
    if (a.mid(at, 4) != QByteArray("EC2\0", 4))
        return false;
    at += 4;
    for (;;) {
        if (at + 4 > a.size())
            return false;
        const qint32 n = readI32(a, at);
        at += 4;
        if (n == 0)
            return true;
        // Widened before the sign is turned, since the lowest 32-bit number has no positive
        // counterpart in 32 bits.
        const qsizetype m = n < 0 ? -qsizetype(n) : n;
        if (m > 16384 || at + m > a.size())
            return false;
        Block b{n, {}};
        if (n < 0) {
            b.source = a.mid(at, m);
        } else {
            // One block's worth of room: a stream that inflates to more makes uncompress fail, and
            // the segment counts as malformed.
            QByteArray out(16384, '\0');
            uLongf len = uLongf(out.size());
            if (uncompress(reinterpret_cast<Bytef *>(out.data()), &len,
                           reinterpret_cast<const Bytef *>(a.constData() + at), uLong(m)) != Z_OK)
                return false;
            b.source = out.left(qsizetype(len));
        }
        at += m;
        e.blocks.push_back(b);
    }
}

inline Walk walk(const QByteArray &a)
{
    Walk w;
    qsizetype at = 0;
    if (a.size() < 4)
        return w;
    const qint32 tl = readI32(a, 0);
    if (tl < 0 || 4 + tl + 8 > a.size())
        return w;
    w.title = a.mid(4, tl);
    at = 4 + tl;
    w.total = readI32(a, at);
    w.count = readI32(a, at + 4);
    at += 8;
    while (at + 4 <= a.size()) {
        const qint32 l = readI32(a, at);
        at += 4;
        if (l == 0) {
            // Bytes after the end marker make the archive malformed too.
            w.ok = at == a.size();
            return w;
        }
        if (l < 0 || at + l > a.size())
            return w;
        const QByteArray name = a.mid(at, l);
        at += l;
        if (name.startsWith("NEXT:DISK")) {
            // A volume change has no date; its segment continues the last entry, so that entry's
            // blocks join up across volumes.
            w.volumeChanges << name;
            if (w.entries.empty() || !segment(a, at, w.entries.back()))
                return w;
            continue;
        }
        Entry e;
        e.name = name;
        if (at + 4 > a.size())
            return w;
        e.dosTime = readI32(a, at);
        at += 4;
        if (!segment(a, at, e))
            return w;
        w.entries.push_back(e);
    }
    return w;
}

}
