#pragma once
// Small reports for the report layer's tests: rows of a callback pipeline and
// a layout around them.
#include "reports/LayoutFormat.h"
#include "reports/Pipeline.h"
#include "reports/ReportRenderer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <vector>

namespace ReportTest {

// Rows "Item 1", "Item 2", ... with amounts 1.50, 3.00, ...
struct Rows {
    int count = 0;
    std::unique_ptr<reports::JitPipeline> pipeline;

    explicit Rows(int n, const QString &name = QStringLiteral("Lines")) : count(n)
    {
        pipeline = std::make_unique<reports::JitPipeline>(
            name, [this] { return count; },
            [](int row, const QString &field) -> QVariant {
                if (field == QLatin1String("Item"))
                    return QStringLiteral("Item %1").arg(row + 1);
                if (field == QLatin1String("Amount"))
                    return 1.5 * (row + 1);
                return {};
            });
    }
};

// Every page of a report.
inline std::vector<reports::Page> pagesOf(reports::Report &report)
{
    std::vector<reports::Page> pages;
    reports::ReportRenderer(report).run([&](const reports::Page &p) { pages.push_back(p); });
    return pages;
}

// The text of one page of a PDF file, as pdftotext reads it.
inline QString pdfText(const QString &file, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page count pdfinfo gives, -1 when it cannot read the file.
inline int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

}
