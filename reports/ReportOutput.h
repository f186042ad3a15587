#pragma once
#include <QImage>
#include <QString>
#include <functional>

class QFileDevice;
class QPagedPaintDevice;

namespace reports {

class Report;

// Runs a report onto a paged device (a PDF writer, a printer): the device's
// page layout becomes the report's paper without margins (the report keeps
// its own), one device page per report page. Returns the page count.
int paintReport(Report &report, QPagedPaintDevice &device);

// The message of a report file that could not be written, with its cause.
QString writeFailure(const QString &fileName, const QFileDevice &file);

// The report as a PDF file (vector text, compressed). The file appears only
// when it was written whole; raises ReportError (and leaves no file) when it
// cannot be written.
int writePdf(Report &report, const QString &fileName, int dotsPerInch = 600);

// The report as one picture per page, white paper, at `dotsPerInch`; each page
// goes to `sink` as soon as it is drawn.
int renderImages(Report &report, int dotsPerInch, const std::function<void(const QImage &, int page)> &sink);

// The report as a TIFF file, one page per frame (LZW compressed, 200 dots per
// inch by default). Raises ReportError, leaving no file, when it cannot be
// written whole.
int writeTiff(Report &report, const QString &fileName, int dotsPerInch = 200);

}
