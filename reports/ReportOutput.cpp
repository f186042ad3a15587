#include "reports/ReportOutput.h"
#include "reports/ReportModel.h"
#include "reports/ReportRenderer.h"
#include "reports/TiffPages.h"

#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace reports {

QString writeFailure(const QString &fileName, const QFileDevice &file)
{
    QString why = file.errorString();
    // Qt names some failures of buffered writes (a full disk met while
    // flushing) only as an unknown error: say what the user can act on.
    if (why.isEmpty() || why == QLatin1String("Unknown error"))
        why = file.error() == QFileDevice::OpenError
                  ? QStringLiteral("the file cannot be created")
                  : QStringLiteral("not all of it could be written (the disk may be full)");
    return QStringLiteral("Cannot write %1: %2").arg(fileName, why);
}

namespace {

QPageLayout layoutOf(const Report &report)
{
    const QPageSize size(report.paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, report.paperMm.width() > report.paperMm.height() ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}

int paintReport(Report &report, QPagedPaintDevice &device)
{
    device.setPageLayout(layoutOf(report));
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("The report cannot be printed on this device"));
    painter.setRenderHint(QPainter::Antialiasing);
    const double dpi = device.logicalDpiX();
    ReportRenderer renderer(report);
    bool first = true;
    int pages = 0;
    try {
        pages = renderer.run([&](const Page &page) {
            if (!first)
                device.newPage();
            first = false;
            paintPage(painter, page, dpi);
        });
    } catch (...) {
        painter.end();
        throw;
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("The report could not be finished on this device"));
    return pages;
}

int writePdf(Report &report, const QString &fileName, int dotsPerInch)
{
    // The PDF is written beside the file and takes its name only when every
    // byte of it was written: a full disk or a size limit leaves no cut-off
    // file behind (and an older file of the name as it was).
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw ReportError(writeFailure(fileName, out));
    int pages = 0;
    {
        QPdfWriter writer(&out);
        writer.setResolution(dotsPerInch);
        writer.setTitle(report.documentName.isEmpty() ? report.name : report.documentName);
        writer.setCreator(QStringLiteral("Vantorell CRM"));
        pages = paintReport(report, writer);
    }
    if (out.error() != QFileDevice::NoError || !out.commit())
        throw ReportError(writeFailure(fileName, out));
    return pages;
}

int renderImages(Report &report, int dotsPerInch, const std::function<void(const QImage &, int)> &sink)
{
    const int w = int(std::lround(report.paperMm.width() / 25.4 * dotsPerInch));
    const int h = int(std::lround(report.paperMm.height() / 25.4 * dotsPerInch));
    const int dpm = int(std::lround(dotsPerInch / 0.0254));
    ReportRenderer renderer(report);
    return renderer.run([&](const Page &page) {
        QImage image(w, h, QImage::Format_RGB32);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            paintPage(painter, page, dotsPerInch);
        }
        sink(image, page.number);
    });
}

int writeTiff(Report &report, const QString &fileName, int dotsPerInch)
{
    TiffPageWriter writer(fileName);
    const int pages = renderImages(report, dotsPerInch, [&](const QImage &image, int) {
        // Text on white paper: 8-bit grey keeps the file small and the
        // writing sharp; a coloured logo turns grey.
        writer.addPage(image.convertToFormat(QImage::Format_Grayscale8));
    });
    writer.finish();
    return pages;
}

}
