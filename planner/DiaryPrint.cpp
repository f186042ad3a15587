/*
 * Turns day-view columns into a banded report with one detail row per time slot. BuildReport first
 * has fillCells lay the appointments out in m_cells, indexed by row, column and lane, and then
 * builds bands that look their texts and shading up in that grid by row position. The report's
 * callbacks point back into this printer, so it has to outlive the report, and the columns and
 * hours must be set before building. SavePdf and Print each build afresh from the current
 * settings.
 */
#include "planner/DiaryPrint.h"

#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "widgets/ScheduleAppt.h"
#include "widgets/ScheduleLayout.h"
#include "widgets/ScheduleManager.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <algorithm>

using namespace reports;

namespace {

constexpr int MinutesPerDay = 24 * 60;
constexpr double RowHeaderWidth = 64;
constexpr double TitleHeight = 24;
constexpr double ColumnHeaderHeight = 20;
constexpr double FooterHeight = 18;
constexpr double TextSize = 7.5;
const QString RowsPipeline = QStringLiteral("Rows");

int minutesOf(const QTime &t)
{
    // An invalid time counts as midnight. Seconds are dropped, so 09:30:59 gives 570.
    return t.isValid() ? t.msecsSinceStartOfDay() / 60000 : 0;
}

// Text measured as the report prints it: points on a page of 96 units per inch.
QFontMetricsF metrics(double pointSize, bool bold = false)
{
    // Font metrics take their resolution from a paint device. This one-pixel image, made once,
    // supplies the report's; measured against the screen, lines could break at other places than
    // they do on paper.
    static QImage page = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(qRound(UnitsPerInch / 0.0254));
        i.setDotsPerMeterY(qRound(UnitsPerInch / 0.0254));
        return i;
    }();
    QFont f(Font().family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return QFontMetricsF(f, &page);
}

// The text broken into lines no wider than `width`, at most `maxLines`; the
// last line elided when the text goes on.
QStringList wrapLines(const QString &text, double width, int maxLines, const QFontMetricsF &fm)
{
    QStringList lines;
    QString line;
    // simplified() turns line breaks and runs of spaces into single spaces, so a text of several
    // lines is wrapped as one flow.
    for (const QString &word : text.simplified().split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // The first word of a line is taken whatever its width, so the loop always moves on; a
        // word that is too wide is cut by the eliding at the end.
        if (line.isEmpty() || fm.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        lines << line;
        line = word;
    }
    if (!line.isEmpty())
        lines << line;
    if (lines.size() > maxLines) {
        // One line is kept even when maxLines is 0, so last() has something to work on. The dots
        // are added before eliding, which may shorten the line again to fit.
        lines = lines.mid(0, std::max(maxLines, 1));
        lines.last() += QStringLiteral(" ...");
    }
    for (QString &l : lines)
        l = fm.elidedText(l, Qt::ElideRight, width);
    return lines;
}

Component &add(Band &band, ComponentKind kind, const QString &name, const QRectF &rect)
{
    auto c = std::make_unique<Component>();
    c->kind = kind;
    c->name = name;
    c->rect = rect;
    c->font.pointSize = TextSize;
    // The component lives on the heap, so the returned reference stays valid as more are added to
    // the band. BuildReport relies on this when it keeps pointers to the shading boxes.
    band.components.push_back(std::move(c));
    return *band.components.back();
}

}

TJvTFDaysPrinter::TJvTFDaysPrinter(TJvTFScheduleManager *manager) : m_manager(manager) {}

TJvTFDaysPrinter::~TJvTFDaysPrinter() = default;

void TJvTFDaysPrinter::TakeView(const TJvTFDays &view)
{
    // RowsPerPage is not taken from the view and keeps its own value.
    Granularity = view.Granularity();
    Hour24 = view.Hour24;
    GridStart = view.GridStartTime();
    GridEnd = view.GridEndTime();
    Columns = view.Columns();
}

int TJvTFDaysPrinter::RowCount() const
{
    const int start = minutesOf(GridStart);
    int end = minutesOf(GridEnd);
    // An end of 00:00 means the midnight that closes the day: 08:00 to 00:00 in 30-minute slots is
    // (1440 - 480) / 30 = 32 rows. Any other end not after the start leaves a single slot.
    if (end <= start)
        end = end == 0 ? MinutesPerDay : start + Granularity;
    const int minutes = std::max(Granularity, 1);
    // Rounds up so that a part slot gets a row: 08:00 to 17:10 is 550 minutes, which makes 19 rows
    // of 30.
    return (end - start + minutes - 1) / minutes;
}

int TJvTFDaysPrinter::columnLanes(int col) const
{
    int lanes = 1;
    // Reads the lists sized by fillCells, so that has to run first. With no rows the answer is 1,
    // which keeps the division of the column width valid.
    for (const auto &row : m_cells)
        lanes = std::max(lanes, int(row.at(col).size()));
    return lanes;
}

void TJvTFDaysPrinter::fillCells()
{
    const int rows = RowCount();
    const int minutes = std::max(Granularity, 1);
    const int gridStart = minutesOf(GridStart);
    // Taken from the row count rather than GridEnd, so a part slot at the end counts in full: with
    // a grid to 17:10 in half hours from 08:00, an appointment at 17:15 still prints.
    const int gridEnd = gridStart + rows * minutes;
    // Repeats the paper width and margins that BuildReport gives the report. Change them together,
    // or the text is wrapped for a different column width than the one printed.
    const double contentWidth = mmToUnits(210) - MarginLeft - MarginRight;
    const double columnWidth = Columns.isEmpty() ? 0 : (contentWidth - RowHeaderWidth) / double(Columns.size());
    const QFontMetricsF fm = metrics(TextSize);

    m_cells.assign(size_t(rows), std::vector<std::vector<Cell>>(size_t(Columns.size())));
    for (qsizetype col = 0; col < Columns.size(); ++col) {
        const TJvTFDays::Column &column = Columns.at(col);
        if (!m_manager)
            continue;
        const QList<ScheduleLayout::DayItem> items =
            ScheduleLayout::LayoutDay(m_manager->Appointments(column.schedule, column.date, column.date), column.date);
        int lanes = 1;
        for (const ScheduleLayout::DayItem &item : items)
            lanes = std::max(lanes, item.lanes);
        // Every row of the column gets the same number of lanes, busy or not, because the detail
        // band has one fixed set of components for all rows.
        for (auto &row : m_cells)
            row[size_t(col)].resize(size_t(lanes));
        const double laneWidth = columnWidth / lanes - 6;
        for (const ScheduleLayout::DayItem &item : items) {
            // Clips the appointment to the printed hours; one that lies wholly outside them is
            // skipped below.
            const int from = std::max(item.startMinute, gridStart);
            const int to = std::min(item.endMinute, gridEnd);
            if (to <= from)
                continue;
            const int firstRow = (from - gridStart) / minutes;
            // The last minute used is to - 1, so an appointment ending on a slot boundary does not
            // take the next row. From 08:00 in half hours, 09:00 to 10:00 fills rows 2 and 3.
            const int lastRow = (to - 1 - gridStart) / minutes;
            const QString text = ScheduleLayout::GlanceText(*item.appt, m_manager->DisplayText(*item.appt),
                                                            column.date, true, Hour24);
            // Each row holds one line of text, so the appointment's row count is the line limit.
            const QStringList lines = wrapLines(text, laneWidth, lastRow - firstRow + 1, fm);
            QColor fill = item.appt->Color.isValid() ? item.appt->Color : QColor(Qt::white);
            if (fill == Qt::white)
                fill = QColor(225, 225, 225);   // on white paper an appointment still shows
            for (int row = firstRow; row <= lastRow; ++row) {
                Cell &cell = m_cells[size_t(row)][size_t(col)][size_t(item.lane)];
                cell.fill = fill;
                // Rows beyond the last line of text are shaded but stay blank.
                const int line = row - firstRow;
                if (line < lines.size())
                    cell.text = lines.at(line);
            }
        }
    }
}

Report &TJvTFDaysPrinter::BuildReport()
{
    fillCells();
    const int rows = RowCount();
    const int minutes = std::max(Granularity, 1);
    const int gridStart = minutesOf(GridStart);

    // The row count is fixed now, while texts are fetched from m_cells only when the report asks
    // for a field.
    m_rows = std::make_unique<JitPipeline>(
        RowsPipeline, [rows] { return rows; },
        [this, gridStart, minutes](int row, const QString &field) -> QVariant {
            if (field == QLatin1String("Time")) {
                const QTime t = QTime::fromMSecsSinceStartOfDay(((gridStart + row * minutes) % MinutesPerDay) * 60000);
                return ScheduleLayout::TimeText(t, Hour24);
            }
            // Other fields are named column_lane, counted from 0: "2_1" is the second lane of the
            // third column. The names must match those given to the text components below. An
            // index outside the grid yields an empty value.
            const int col = field.section(u'_', 0, 0).toInt();
            const int lane = field.section(u'_', 1, 1).toInt();
            if (row < 0 || size_t(row) >= m_cells.size() || size_t(col) >= m_cells[size_t(row)].size()
                || size_t(lane) >= m_cells[size_t(row)][size_t(col)].size())
                return QVariant();
            return m_cells[size_t(row)][size_t(col)][size_t(lane)].text;
        });

    // Replaces the report of an earlier call, so a reference returned by that call is no longer
    // valid.
    m_report = std::make_unique<Report>();
    Report &r = *m_report;
    r.name = QStringLiteral("DayPrint");
    r.documentName = QStringLiteral("Desk Diary");
    r.paperMm = QSizeF(210, 297);
    const auto mm = [](int units) { return units * 25.4 / UnitsPerInch; };
    r.marginLeft = mm(MarginLeft);
    r.marginTop = mm(MarginTop);
    r.marginRight = mm(MarginRight);
    r.marginBottom = mm(MarginBottom);
    r.pipeline = RowsPipeline;
    // The report gets a plain pointer; m_rows keeps ownership of the pipeline.
    r.setPipeline(RowsPipeline, m_rows.get());

    const QRectF content = r.contentRect();
    const double width = content.width();
    const int columns = int(Columns.size());
    const double columnWidth = columns ? (width - RowHeaderWidth) / columns : 0;
    const QFontMetricsF titleMetrics = metrics(8, true);

    // Page header: the days printed, then the column titles on one line.
    Band &header = r.addBand(BandKind::PageHeader);
    header.height = TitleHeight + ColumnHeaderHeight;
    QDate first, last;
    bool oneDay = true;
    for (const TJvTFDays::Column &c : std::as_const(Columns)) {
        first = !first.isValid() || c.date < first ? c.date : first;
        last = !last.isValid() || c.date > last ? c.date : last;
    }
    // With no columns both dates are invalid and equal, so this counts as one day and the title is
    // empty.
    oneDay = first == last;
    QString title = QLocale().toString(first, QLocale::LongFormat);
    if (!oneDay)
        title += QStringLiteral(" - ") + QLocale().toString(last, QLocale::LongFormat);
    Component &titleLabel = add(header, ComponentKind::Label, QStringLiteral("Title"), QRectF(0, 0, width, 20));
    titleLabel.caption = title;
    titleLabel.font.pointSize = 11;
    titleLabel.font.bold = true;
    Component &corner = add(header, ComponentKind::Box, QStringLiteral("Corner"),
                            QRectF(0, TitleHeight, RowHeaderWidth, ColumnHeaderHeight));
    corner.color = GridLineColor;
    for (int col = 0; col < columns; ++col) {
        const TJvTFDays::Column &c = Columns.at(col);
        const QRectF cell(RowHeaderWidth + col * columnWidth, TitleHeight, columnWidth, ColumnHeaderHeight);
        Component &box = add(header, ComponentKind::Box, QStringLiteral("Head%1").arg(col), cell);
        box.color = GridLineColor;
        QString text = c.schedule;
        // Columns carry their date only when the printout spans several days; on a single day the
        // title already gives it.
        if (!oneDay)
            text += u' ' + QLocale().toString(c.date, QLocale::ShortFormat);
        Component &label =
            add(header, ComponentKind::Label, QStringLiteral("ColumnTitle%1").arg(col), cell.adjusted(3, 0, -3, 0));
        label.font.pointSize = 8;
        label.font.bold = true;
        label.alignment = Qt::AlignCenter;
        label.caption = titleMetrics.elidedText(text, Qt::ElideRight, cell.width() - 6);
    }

    // A row: its time, then per column its lanes (shaded while an appointment
    // takes the row up, with the appointment's text) and the grid cell.
    Band &detail = r.addBand(BandKind::Detail);
    // Rounded down to a hundredth of a unit so that RowsPerPage rows never add up to more than the
    // space: 1000 / 48 becomes 20.83, and 48 of those take 999.84. Rounding up could push the last
    // row onto another page.
    const double rowHeight =
        std::floor((content.height() - header.height - FooterHeight) / std::max(RowsPerPage, 1) * 100) / 100;
    detail.height = rowHeight;
    Component &timeBox = add(detail, ComponentKind::Box, QStringLiteral("TimeCell"), QRectF(0, 0, RowHeaderWidth, rowHeight));
    timeBox.color = GridLineColor;
    Component &time = add(detail, ComponentKind::DBText, QStringLiteral("Time"), QRectF(2, 0, RowHeaderWidth - 6, rowHeight));
    time.field = QStringLiteral("Time");
    time.alignment = Qt::AlignRight | Qt::AlignVCenter;
    std::vector<std::pair<Component *, std::pair<int, int>>> shades;
    for (int col = 0; col < columns; ++col) {
        const double left = RowHeaderWidth + col * columnWidth;
        const int lanes = columnLanes(col);
        const double laneWidth = columnWidth / lanes;
        for (int lane = 0; lane < lanes; ++lane) {
            const double x = left + lane * laneWidth;
            Component &shade = add(detail, ComponentKind::Box, QStringLiteral("Busy%1_%2").arg(col).arg(lane),
                                   QRectF(x + 2, 0, laneWidth - 4, rowHeight));
            shade.penWidth = 0;
            // Hidden until beforePrint finds a fill for the row.
            shade.visible = false;
            shades.emplace_back(&shade, std::make_pair(col, lane));
            Component &text = add(detail, ComponentKind::DBText, QStringLiteral("Text%1_%2").arg(col).arg(lane),
                                  QRectF(x + 4, 0, laneWidth - 7, rowHeight));
            text.field = QStringLiteral("%1_%2").arg(col).arg(lane);
        }
        Component &cell = add(detail, ComponentKind::Box, QStringLiteral("Cell%1").arg(col),
                              QRectF(left, 0, columnWidth, rowHeight));
        cell.color = GridLineColor;
    }
    // The same boxes serve every row, so colour and visibility are both set each time; otherwise a
    // free slot would keep the shading of the row before. An invalid colour marks a free slot.
    detail.beforePrint = [this, shades] {
        const size_t row = size_t(m_rows->position());
        for (const auto &[shade, at] : shades) {
            const QColor fill = row < m_cells.size() ? m_cells[row][size_t(at.first)][size_t(at.second)].fill : QColor();
            shade->fillColor = fill;
            shade->visible = fill.isValid();
        }
    };

    Band &footer = r.addBand(BandKind::PageFooter);
    footer.height = FooterHeight;
    Component &pageNo = add(footer, ComponentKind::Label, QStringLiteral("PageNo"), QRectF(0, 4, width, 14));
    pageNo.caption = QStringLiteral("Page {page} of {pages}");
    pageNo.alignment = Qt::AlignCenter;
    return r;
}

int TJvTFDaysPrinter::SavePdf(const QString &fileName)
{
    return writePdf(BuildReport(), fileName);
}

void TJvTFDaysPrinter::Print(QWidget *parent)
{
    // The preview works on the report this printer owns, which the next build replaces.
    previewReport(BuildReport(), parent);
}
