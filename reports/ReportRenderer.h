#pragma once
#include "reports/ReportModel.h"

#include <QImage>
#include <functional>
#include <vector>

class QPainter;

namespace reports {

// What a printed page holds: texts, lines, boxes and pictures at their place
// on the page (layout units, from the paper's top-left corner).
struct DrawItem {
    enum Kind { Text, Line, Box, Picture };
    Kind kind = Text;
    QRectF rect;
    QString text;
    Font font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    double penWidth = 1;
    QColor fillColor;
    QImage picture;
    QString component;   // the component's name, when it has one
};

struct Page {
    int number = 0;
    std::vector<DrawItem> items;

    // The texts of the page, top to bottom and left to right, one per item.
    QStringList texts() const;
    // The first text printed by the named component, or a null string.
    QString textOf(const QString &component) const;
};

// Lays a report out page by page: the page header, the title on the first
// page, the detail band once per record of its pipeline (a new page when the
// next record does not fit above the page footer), the summary after the last
// record, and the page footer at the foot of every page. Each page goes to the
// sink as soon as it is full, so only one page is held at a time.
class ReportRenderer
{
public:
    using PageSink = std::function<void(const Page &)>;

    explicit ReportRenderer(Report &report);
    ~ReportRenderer();

    // Runs the report (twice when a label prints the page count: the first
    // pass counts the pages and prints nothing). Returns the page count.
    // Raises ReportError when a component names a pipeline that is not there.
    int run(const PageSink &sink);
    // The detail records printed by the last pass.
    int printedDetails() const { return m_printedDetails; }

private:
    struct Pass;
    int runPass(const PageSink *sink, int pageCount);

    Report &m_report;
    int m_printedDetails = 0;
};

// Paints a page on a painter whose device has `dotsPerInch` (the painter's
// device resolution): layout units are scaled to it, fonts keep their point
// sizes.
void paintPage(QPainter &painter, const Page &page, double dotsPerInch);

}
