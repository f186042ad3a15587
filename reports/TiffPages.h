#pragma once
#include <QSaveFile>
#include <QImage>
#include <QString>

namespace reports {

// Writes a multi-page TIFF file one page at a time: each page is encoded by
// Qt's TIFF image plugin (LZW) as a file of its own, then appended to the
// output with its offsets moved and the previous page's directory linked to
// it. Only the page being added is held in memory. The file takes its name
// only at finish(), when every byte was written; a writer destroyed before
// that, or one that failed, leaves no file. Raises ReportError when the file
// cannot be written or a page cannot be encoded.
class TiffPageWriter
{
public:
    explicit TiffPageWriter(const QString &fileName);
    ~TiffPageWriter();

    void addPage(const QImage &page);
    // Ends the file; pages added afterwards raise.
    void finish();
    int pageCount() const { return m_pages; }

    // Appends one single-directory TIFF file's bytes to the end of `out`,
    // linking it after the directory whose "next" field lies at `linkAt`.
    // Returns the position of the appended directory's "next" field.
    // Exposed for tests of files the plugin may write in either byte order.
    static qint64 appendTiff(QFileDevice &out, const QByteArray &tiff, qint64 linkAt, bool bigEndianOut);

private:
    QSaveFile m_file;
    qint64 m_linkAt = 4;   // where the next directory's offset goes
    int m_pages = 0;
    bool m_bigEndian = false;
    bool m_finished = false;
};

}
