#pragma once
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

// A banded report: a page header, a detail band repeated for every record of
// a data pipeline, a summary after the last record and a page footer, each
// holding named components (texts, data texts, sums, memos, pictures, lines,
// boxes and sub-reports). Positions and sizes are in layout units of 1/96
// inch (the screen pixels layouts are drawn in), relative to their band;
// paper and margins are in millimetres. Layouts come from files of our own
// format (reports/LayoutFormat.h); a program finds components by name and
// changes them before the report runs.
namespace reports {

class Pipeline;
class Report;

// A failure of the report itself: a layout that cannot be read, a file that
// cannot be written, a missing pipeline.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

constexpr double UnitsPerInch = 96.0;
// How deep sub-reports may nest inside one another: layouts go no deeper than
// a few levels, and every walk through them (reading, printing, freeing) goes
// one call deeper per level.
constexpr int maxSubReportDepth = 32;
inline double mmToUnits(double mm) { return mm / 25.4 * UnitsPerInch; }

enum class ComponentKind { Label, DBText, DBCalc, Memo, Image, Line, Box, SubReport };
enum class BandKind { Title, PageHeader, Detail, Summary, PageFooter };
// On which pages a component of the page header or footer is printed.
enum class PrintOn { AllPages, LastPage, NotLastPage };

struct Font {
    QString family = QStringLiteral("Helvetica");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct Component {
    ComponentKind kind = ComponentKind::Label;
    QString name;
    QRectF rect;               // layout units, relative to the band (or sub-report)
    bool visible = true;
    PrintOn printOn = PrintOn::AllPages;
    Font font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    // Label: its text; "{page}", "{pages}" and "{date}" are filled in when
    // printed. Image: the picture's file name (shown nowhere).
    QString caption;
    // DBText and DBCalc: the pipeline (empty: the band's, else the report's)
    // and field; displayFormat as FormatFloat takes it ("$#,##0.00").
    QString pipeline;
    QString field;
    QString displayFormat;
    // DBCalc: "sum" or "count", from 0 again on every page when resetPerPage.
    QString calc = QStringLiteral("sum");
    bool resetPerPage = false;
    // Memo: its lines, each lineHeight units high (0: from the font); with
    // stretch the band grows to hold every line.
    QStringList lines;
    double lineHeight = 0;
    bool stretch = false;
    // Image: the picture, drawn into rect keeping its proportions.
    QImage picture;
    // Line (from the top-left to the bottom-right corner) and Box.
    double penWidth = 1;
    QColor fillColor;          // Box: invalid for no fill
    // SubReport: its own bands, fed by its own pipeline; it stretches its band.
    std::unique_ptr<Report> subReport;

    double memoLineHeight() const;
    // The height the component takes when printed (memos and sub-reports grow).
    double printedHeight(const Report &owner) const;
};

struct Band {
    BandKind kind = BandKind::Detail;
    QString name;
    double height = 0;
    bool visible = true;
    QString pipeline;          // Detail: the records it repeats for (empty: the report's)
    std::vector<std::unique_ptr<Component>> components;
    // Called each time the band is about to be laid out and printed (a
    // detail band: once per record, its pipeline on that record); the
    // program may change its components' captions, visibility or fill then.
    std::function<void()> beforePrint;

    Component *find(const QString &name) const;
};

class Report
{
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString name;
    QString documentName;
    QSizeF paperMm{210, 297};
    // Left, top, right, bottom, in millimetres.
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString pipeline;          // the report's own pipeline

    std::vector<std::unique_ptr<Band>> bands;

    Band *band(BandKind kind) const;
    Band *findBand(const QString &name) const;
    Band &addBand(BandKind kind, const QString &name = QString());
    // Any component by name, in sub-reports too (names compared without
    // regard to case); nullptr when the layout has none.
    Component *find(const QString &name) const;
    // The band of the sub-report (or this report) that holds `name`.
    Band *findBandOf(const QString &name) const;

    // Pipelines by name (case-blind), shared with the sub-reports. Not owned.
    void setPipeline(const QString &name, Pipeline *pipeline);
    Pipeline *pipelineNamed(const QString &name) const;
    Report *parent() const { return m_parent; }
    void setParent(Report *parent) { m_parent = parent; }

    // Called once the last detail record has been printed, before the summary,
    // with the number of detail records printed (also 0). A report printed
    // twice (to count its pages) calls it on each pass.
    std::function<void(int printedDetails)> afterDetails;

    double pageWidthUnits() const { return mmToUnits(paperMm.width()); }
    double pageHeightUnits() const { return mmToUnits(paperMm.height()); }
    QRectF contentRect() const;   // the page inside the margins, in units
    // True when a label anywhere uses "{pages}" (the report then runs twice).
    bool usesPageCount() const;

private:
    std::map<QString, Pipeline *> m_pipelines;   // lower-case names
    Report *m_parent = nullptr;
};

}
