/*
 * Packs and unpacks the small pieces an archive is made of: little-endian numbers, DOS dates,
 * volume and entry names, and blocks of at most 16384 source bytes. The free functions keep no
 * state; the two block classes each hold one zlib stream, set up in the constructor and reset
 * before a block is worked on. A compressed block carries a positive length and a block stored as
 * it is a negative one, and a reader tells them apart by that sign.
 */
#include "admin/ArchiveFormat.h"

#include <QFileInfo>

#include <zlib.h>

#include <cstring>

namespace ArchiveFormat {

void setInt32(char *p, qint32 v)
{
    // Shifting the unsigned value gives the two's complement bytes of a negative length too: -2 is
    // written as fe ff ff ff.
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        p[i] = char((u >> (8 * i)) & 0xff);
}

void putInt32(QByteArray &out, qint32 v)
{
    char bytes[4];
    setInt32(bytes, v);
    out.append(bytes, 4);
}

qint32 int32At(const char *p)
{
    // Plain char may be signed; a byte such as 0xff would then widen to -1 and set all the higher
    // bits.
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return qint32(quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24));
}

qint32 dosDateTime(const QDateTime &time)
{
    const QDateTime t = time.toLocalTime();
    const QDate d = t.date();
    const QTime tm = t.time();
    if (!t.isValid() || d.year() < 1980)
        return qint32((1 << 21) | (1 << 16));
    if (d.year() > 2107)
        return qint32((quint32(127) << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
    // Seven bits of year, four of month, five of day, five of hour, six of minute and five of half
    // seconds: 10:30:31 keeps 15 for its seconds and comes back as 10:30:30.
    const quint32 v = (quint32(d.year() - 1980) << 25) | (quint32(d.month()) << 21) | (quint32(d.day()) << 16)
                      | (quint32(tm.hour()) << 11) | (quint32(tm.minute()) << 5) | quint32(tm.second() / 2);
    return qint32(v);
}

QDateTime fromDosDateTime(qint32 value)
{
    const quint32 v = quint32(value);
    const QDate d(int(v >> 25) + 1980, int((v >> 21) & 0xf), int((v >> 16) & 0x1f));
    const QTime t(int((v >> 11) & 0x1f), int((v >> 5) & 0x3f), int(v & 0x1f) * 2);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);   // local time
}

QString volumeFileName(const QString &archiveName, int volume)
{
    const QString digits = QStringLiteral("%1").arg(volume % 1000, 3, 10, QLatin1Char('0'));
    const int slash = int(archiveName.lastIndexOf(u'/'));
    const int dot = int(archiveName.lastIndexOf(u'.'));
    // A dot inside a folder name is no extension: "/bk/data.arc" gives "/bk/data.002" for volume
    // 2, while "/bk.d/data" gives "/bk.d/data.002".
    const QString stem = dot > slash ? archiveName.left(dot) : archiveName;
    return stem + u'.' + digits;
}

QByteArray nextDiskName(int volume)
{
    return nextDiskPrefix + QByteArray::number(volume % 1000).rightJustified(3, '0');
}

bool isNextDisk(const QByteArray &name)
{
    return name.startsWith(nextDiskPrefix);
}

int nextDiskVolume(const QByteArray &name)
{
    if (name.size() != 12 || !isNextDisk(name))
        return -1;
    int v = 0;
    for (int i = 9; i < 12; ++i) {
        const char c = name.at(i);
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    // The first volume is not announced, so 000 and 001 are refused.
    return v >= 2 ? v : -1;
}

QByteArray encodeName(const QString &path)
{
    return path.toUtf8();
}

QString decodeName(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

bool isSafeStoredName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        // Decoding puts the replacement character where the bytes are no valid UTF-8, so such a
        // name is refused here.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter)
            return false;
    }
    QString path = name;
    path.replace(u'\\', u'/');
    const QStringList parts = path.split(u'/');
    for (const QString &p : parts) {
        if (p == QLatin1String("..") || p == QLatin1String("."))
            return false;
    }
    return !storedFilePart(name).isEmpty();
}

QString storedFilePart(const QString &name)
{
    // Without a separator both searches give -1, and the whole name is kept.
    const int cut = int(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')));
    return name.mid(cut + 1);
}

QString storedRelativePath(const QString &name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter())
        path.remove(0, 2);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

QByteArray detailsLine(const QByteArray &storedName, qint32 dosTime, qint64 size)
{
    return storedName + '\t' + QByteArray::number(dosTime) + '=' + QByteArray::number(size) + "\r\n";
}

struct BlockCompressor::Stream {
    z_stream z;
};

BlockCompressor::BlockCompressor(int level) : m_stream(new Stream{})
{
    // The zeroed stream makes zlib use its own allocators; the 15 window bits are the ones
    // BlockInflater sets as well.
    m_ready = deflateInit2(&m_stream->z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

BlockCompressor::~BlockCompressor()
{
    if (m_ready)
        deflateEnd(&m_stream->z);
    delete m_stream;
}

bool BlockCompressor::compress(const char *data, int size, QByteArray &block)
{
    if (!m_ready || size <= 0 || size > blockSize)
        return false;
    // The output room is exactly one block after the four length bytes; a stream that needs more
    // is given up and the source is stored instead.
    block.resize(4 + blockSize);
    z_stream &z = m_stream->z;
    if (deflateReset(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef *>(block.data() + 4);
    z.avail_out = uInt(blockSize);
    const int rc = deflate(&z, Z_FINISH);
    if (rc == Z_STREAM_END) {
        const int n = blockSize - int(z.avail_out);
        block.resize(4 + n);
        setInt32(block.data(), n);
        return true;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR)
        return false;
    // The stream did not fit: the source bytes as they are.
    block.resize(4 + size);
    // 16384 bytes that do not shrink get the length -16384, which tells the reader to take them as
    // they are.
    setInt32(block.data(), -size);
    std::memcpy(block.data() + 4, data, size_t(size));
    return true;
}

struct BlockInflater::Stream {
    z_stream z;
};

BlockInflater::BlockInflater() : m_stream(new Stream{})
{
    m_ready = inflateInit2(&m_stream->z, 15) == Z_OK;
}

BlockInflater::~BlockInflater()
{
    if (m_ready)
        inflateEnd(&m_stream->z);
    delete m_stream;
}

int BlockInflater::inflate(const char *data, int n, char *out)
{
    if (!m_ready || n <= 0 || n > blockSize)
        return -1;
    z_stream &z = m_stream->z;
    if (inflateReset(&z) != Z_OK)
        return -1;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef *>(out);
    z.avail_out = uInt(blockSize);
    const int rc = ::inflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END || z.avail_in != 0)
        return -1;
    return blockSize - int(z.avail_out);
}

qint64 roundedQuotient(qint64 a, qint64 b)
{
    const qint64 q = a / b, r = a % b;
    // 5 / 2 leaves q = 2 and r = 1, an exact half with q even, so 2 stays; 7 / 2 has q = 3 and
    // goes up to 4.
    if (2 * r > b || (2 * r == b && (q & 1)))
        return q + 1;
    return q;
}

int percentOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return done > 0 ? 100 : 0;
    if (done <= 0)
        return 0;
    if (done >= total)
        return 100;
    return int(roundedQuotient(done * 100, total));
}

}
