/*
 * Builds a multi-page TIFF by encoding each page as a complete TIFF in memory and splicing it onto
 * the end of the output. TIFF directories form a linked list: m_linkAt holds the position of the
 * last "next" field, which addPage hands to appendTiff and replaces with the position returned.
 * Pages must be added before finish, and without finish nothing is committed.
 */
#include "reports/TiffPages.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace reports {

namespace {

// Reads numbers in the page's own byte order. Each read is checked against the array's size, so a
// damaged offset raises instead of reading outside it. The array is held by reference and must
// outlive the reader.
struct Reader {
    const QByteArray &d;
    bool big;
    quint16 u16(qint64 at) const
    {
        if (at < 0 || at + 2 > d.size())
            throw ReportError(QStringLiteral("A TIFF page is damaged"));
        const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
        return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    quint32 u32(qint64 at) const
    {
        if (at < 0 || at + 4 > d.size())
            throw ReportError(QStringLiteral("A TIFF page is damaged"));
        const auto *p = reinterpret_cast<const uchar *>(d.constData() + at);
        return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
};

int typeSize(quint16 type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

void put16(QByteArray &d, qint64 at, quint16 v, bool big)
{
    auto *p = reinterpret_cast<uchar *>(d.data() + at);
    big ? qToBigEndian(v, p) : qToLittleEndian(v, p);
}

void put32(QByteArray &d, qint64 at, quint32 v, bool big)
{
    auto *p = reinterpret_cast<uchar *>(d.data() + at);
    big ? qToBigEndian(v, p) : qToLittleEndian(v, p);
}

// The values of these two tags are themselves file offsets, so they have to move along with the
// image data.
constexpr quint16 StripOffsets = 273;
constexpr quint16 TileOffsets = 324;

}

TiffPageWriter::TiffPageWriter(const QString &fileName) : m_file(fileName)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw ReportError(writeFailure(fileName, m_file));
    // Little-endian header; the first directory's offset is filled in later.
    const char header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    if (m_file.write(header, 8) != 8)
        throw ReportError(writeFailure(fileName, m_file));
}

// An unfinished file is dropped: the partly written copy goes, and nothing
// takes the file's name.
TiffPageWriter::~TiffPageWriter() = default;

void TiffPageWriter::addPage(const QImage &page)
{
    if (m_finished)
        throw ReportError(QStringLiteral("The TIFF file is finished"));
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1);   // LZW
    if (!writer.write(page))
        throw ReportError(QStringLiteral("A page could not be written as TIFF: %1").arg(writer.errorString()));
    buffer.close();
    m_linkAt = appendTiff(m_file, tiff, m_linkAt, m_bigEndian);
    ++m_pages;
}

void TiffPageWriter::finish()
{
    if (m_finished)
        return;
    // Set before the commit, so a second call after a failed one returns at once instead of
    // committing again.
    m_finished = true;
    if (m_file.error() != QFileDevice::NoError || !m_file.commit())
        throw ReportError(writeFailure(m_file.fileName(), m_file));
}

qint64 TiffPageWriter::appendTiff(QFileDevice &out, const QByteArray &tiffIn, qint64 linkAt, bool bigOut)
{
    if (tiffIn.size() < 8 || (tiffIn.left(2) != "II" && tiffIn.left(2) != "MM"))
        throw ReportError(QStringLiteral("A TIFF page is damaged"));
    const bool big = tiffIn.at(0) == 'M';
    if (big != bigOut)
        throw ReportError(QStringLiteral("A TIFF page has another byte order"));
    // Offsets are read from tiffIn and written to this copy, so an offset already moved is never
    // read back and moved twice.
    QByteArray tiff = tiffIn;
    const Reader r{tiffIn, big};
    if (r.u16(2) != 42)
        throw ReportError(QStringLiteral("A TIFF page is damaged"));

    // The block goes at an even position; every offset in it moves by `base`.
    qint64 end = out.size();
    const auto failed = [&out] { return ReportError(writeFailure(out.fileName(), out)); };
    // An odd length gets one zero byte: a file of 13 bytes is padded to 14, and base becomes 14.
    if (end % 2) {
        if (!out.seek(end) || out.write("\0", 1) != 1)
            throw failed();
        ++end;
    }
    const qint64 base = end;
    const quint32 ifd = r.u32(4);
    const quint16 count = r.u16(ifd);
    for (quint16 e = 0; e < count; ++e) {
        const qint64 entry = ifd + 2 + qint64(e) * 12;
        const quint16 tag = r.u16(entry);
        const quint16 type = r.u16(entry + 2);
        const quint32 n = r.u32(entry + 4);
        const qint64 bytes = qint64(typeSize(type)) * n;
        qint64 valuesAt = entry + 8;
        // An entry has room for four bytes of values. Two 16-bit values lie in the entry itself;
        // three take 6 bytes, so the entry holds their offset instead, and that offset must move.
        if (bytes > 4) {
            valuesAt = r.u32(entry + 8);
            put32(tiff, entry + 8, quint32(valuesAt + base), big);
        }
        if (tag == StripOffsets || tag == TileOffsets) {
            for (quint32 k = 0; k < n; ++k) {
                if (type == 3) {
                    const qint64 at = valuesAt + qint64(k) * 2;
                    const qint64 moved = r.u16(at) + base;
                    // The field keeps its width, so a 16-bit offset pushed past 65535 by base
                    // cannot be stored and the page is refused.
                    if (moved > 0xFFFF)
                        throw ReportError(QStringLiteral("A TIFF page's strips cannot be moved"));
                    put16(tiff, at, quint16(moved), big);
                } else {
                    const qint64 at = valuesAt + qint64(k) * 4;
                    put32(tiff, at, quint32(r.u32(at) + base), big);
                }
            }
        }
    }
    const qint64 nextAt = ifd + 2 + qint64(count) * 12;
    // The new directory ends the chain until a later page is linked at this field.
    put32(tiff, nextAt, 0, big);
    if (!out.seek(base) || out.write(tiff) != tiff.size())
        throw failed();
    // Link the previous directory (or the header) to this one.
    QByteArray link(4, '\0');
    put32(link, 0, quint32(base + ifd), big);
    if (!out.seek(linkAt) || out.write(link) != link.size() || !out.seek(out.size()))
        throw failed();
    // For a first page whose directory starts at 8 with 10 entries, base is 8: the header's link
    // becomes 16, nextAt is 8 + 2 + 120 = 130, and 138 is returned.
    return base + nextAt;
}

}
