#include "reports/ReportOutput.h"
#include "reports/ReportModel.h"
#include "reports/ReportRenderer.h"
#include "reports/TiffPages.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace reports {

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
    {
        // QPdfWriter says nothing when it cannot write: try the file first.
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ReportError(QStringLiteral("Cannot write %1: %2").arg(fileName, probe.errorString()));
    }
    QPdfWriter writer(fileName);
    writer.setResolution(dotsPerInch);
    writer.setTitle(report.documentName.isEmpty() ? report.name : report.documentName);
    writer.setCreator(QStringLiteral("Vantorell CRM"));
    return paintReport(report, writer);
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
