#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// The byte layout of backup archives: little-endian int32 fields, files cut
// into blocks of at most 16384 source bytes, each block one zlib stream of
// its own (or stored as it is when the stream would not be smaller than the
// block's 16384-byte limit), segments framed by "EC2\0" and an int32 0,
// volumes announced by a "NEXT:DISK" entry and the archive closed by an int32
// 0 where the next name length would stand.
namespace ArchiveFormat {

constexpr int blockSize = 16384;
constexpr int volumeReserve = blockSize + 100;   // a volume takes no block past MaxSize - this
constexpr int maxNameLength = 4096;              // what a reader accepts
constexpr char segmentTag[4] = {'E', 'C', '2', '\0'};
inline const QByteArray fileListName = QByteArrayLiteral("FILE:LIST");
inline const QByteArray nextDiskPrefix = QByteArrayLiteral("NEXT:DISK");

// zlib levels of the archive's compression choices.
constexpr int levelFastest = 1, levelNone = 0, levelDefault = -1, levelMax = 9;

void putInt32(QByteArray &out, qint32 v);
void setInt32(char *p, qint32 v);
qint32 int32At(const char *p);

// MS-DOS date and time of a local time, packed into one int32; times before
// 1980 give 1980-01-01 00:00, after 2107 the last representable second.
qint32 dosDateTime(const QDateTime &t);
// The local time of a packed value; invalid when the fields are not a date.
QDateTime fromDosDateTime(qint32 v);

// The volume file of number k (k >= 2): the archive name with its extension
// replaced by "." and the three digits of k (a name without one gets them
// appended); k's last three digits count.
QString volumeFileName(const QString &archiveName, int volume);
// "NEXT:DISK" and the three digits of the volume.
QByteArray nextDiskName(int volume);
// The volume a "NEXT:DISK" name announces (2..999), or -1 when the name is
// not "NEXT:DISK" and three decimal digits.
int nextDiskVolume(const QByteArray &name);
bool isNextDisk(const QByteArray &name);

// Names: stored as the file's full path, its case kept (this platform's
// names tell case apart). The machine's code page is UTF-8.
QByteArray encodeName(const QString &path);
QString decodeName(const QByteArray &name);
// A stored name a restore may use: no NUL or control character, no ".."
// or "." component, not empty.
bool isSafeStoredName(const QString &name);
// The file part of a stored name (after the last "/" or "\").
QString storedFilePart(const QString &name);
// The stored name below a restore folder when the full path is rebuilt: a
// drive prefix ("c:\") or the leading "/" dropped, "\" read as "/".
QString storedRelativePath(const QString &name);

// One details line: stored name, TAB, date-time, "=", size, CR LF.
QByteArray detailsLine(const QByteArray &storedName, qint32 dosTime, qint64 size);

// Compresses blocks with one zlib stream reused (reset) for each block, so
// that every block is the complete stream a fresh stream would give.
class BlockCompressor
{
public:
    explicit BlockCompressor(int level);
    ~BlockCompressor();
    BlockCompressor(const BlockCompressor &) = delete;
    BlockCompressor &operator=(const BlockCompressor &) = delete;

    // The block as the archive holds it: the int32 length and the data.
    // False when zlib fails (the archive's compression error).
    bool compress(const char *data, int size, QByteArray &block);

private:
    struct Stream;
    Stream *m_stream;
    bool m_ready = false;
};

// Inflates the compressed blocks a reader meets: a block is accepted only as
// one whole zlib stream that ends, uses all its input and gives at most
// 16384 bytes.
class BlockInflater
{
public:
    BlockInflater();
    ~BlockInflater();
    BlockInflater(const BlockInflater &) = delete;
    BlockInflater &operator=(const BlockInflater &) = delete;

    // The inflated bytes of n compressed bytes into out (at least
    // blockSize); their count, or -1 when the block is no such stream.
    int inflate(const char *data, int n, char *out);

private:
    struct Stream;
    Stream *m_stream;
    bool m_ready = false;
};

// Rounds a / b to the nearest integer, halves to even (a >= 0, b > 0).
qint64 roundedQuotient(qint64 a, qint64 b);
// Progress in percent of done out of total, within 0 to 100 whatever the
// totals (a total of 0 or less gives 0, or 100 when anything is done).
int percentOf(qint64 done, qint64 total);

}
