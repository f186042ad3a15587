/*
 * Turns a banded report into pages of positioned draw items and paints such pages with QPainter.
 * The run first checks that the named pipelines exist, then makes one pass, or two when a label
 * needs the page total: the first pass only counts, the second hands out pages. Within a pass a
 * page is started with its header, filled band by band from the top down, and closed with its
 * footer before it goes to the sink. Bands and sub-reports draw each other recursively and append
 * to the same current page. Painting is separate and needs just a finished page and a resolution,
 * so the same items serve a printer, a PDF or an image.
 */
#include "reports/ReportRenderer.h"
#include "reports/NumberFormat.h"
#include "reports/Pipeline.h"

#include <QDate>
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <map>

namespace reports {

// Gives the printed texts in reading order, whatever order the bands were drawn in. Empty texts
// are left out.
QStringList Page::texts() const
{
    std::vector<const DrawItem *> shown;
    for (const DrawItem &i : items)
        if (i.kind == DrawItem::Text && !i.text.isEmpty())
            shown.push_back(&i);
    // Tops no more than 0.5 unit apart count as one line, which is then read from left to right:
    // of tops 100.0 and 100.4 with lefts 300 and 20, the second comes first. The stable sort
    // leaves items at the same place in drawing order.
    std::stable_sort(shown.begin(), shown.end(), [](const DrawItem *a, const DrawItem *b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const DrawItem *i : shown)
        out << i->text;
    return out;
}

// Returns the first match in drawing order. A memo adds one item per non-empty line under the same
// component name, so just its first such line is found. An empty result can mean that the
// component is not on the page or that it printed an empty text.
QString Page::textOf(const QString &component) const
{
    for (const DrawItem &i : items)
        if (i.kind == DrawItem::Text && i.component.compare(component, Qt::CaseInsensitive) == 0)
            return i.text;
    return QString();
}

namespace {

// The pipeline a component reads: its own, else its band's, else its report's.
Pipeline *pipelineOf(const Component &c, const Band &band, const Report &owner)
{
    // A band's pipeline counts for detail bands alone; a component in another kind of band goes
    // straight to the report's. The result may be null, which fieldText accepts.
    QString name = c.pipeline;
    if (name.isEmpty() && band.kind == BandKind::Detail)
        name = band.pipeline;
    if (name.isEmpty())
        name = owner.pipeline;
    return owner.pipelineNamed(name);
}

// Runs before any pipeline is opened or any page is made, so a missing name raises an error
// instead of leaving a half-delivered report. The top report is depth 0, so 32 levels below it
// pass and the next one raises. Empty names are accepted, since they mean a fallback.
void checkPipelines(const Report &report, int depth = 0)
{
    // A report built in code is held to the depth a layout file is.
    if (depth > maxSubReportDepth)
        throw ReportError(QStringLiteral("The report's sub-reports are nested more than %1 deep").arg(maxSubReportDepth));
    auto check = [&](const QString &name) {
        if (!name.isEmpty() && !report.pipelineNamed(name))
            throw ReportError(QStringLiteral("The report has no data pipeline named %1").arg(name));
    };
    check(report.pipeline);
    for (const auto &b : report.bands) {
        check(b->pipeline);
        for (const auto &c : b->components) {
            if (c->kind == ComponentKind::DBText || c->kind == ComponentKind::DBCalc)
                check(c->pipeline);
            if (c->subReport)
                checkPipelines(*c->subReport, depth + 1);
        }
    }
}

// Without a pipeline, or past its last record, the text is empty rather than an error.
QString fieldText(Pipeline *p, const Component &c)
{
    if (!p || p->eof())
        return QString();
    // The format applies only to values that convert to a number; a text such as "n/a" is printed
    // as it is. Without a format the pipeline's own text for the field is used.
    if (!c.displayFormat.isEmpty()) {
        const QVariant v = p->value(c.field);
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok && v.isValid())
            return formatFloat(c.displayFormat, d);
        return v.toString();
    }
    return p->text(c.field);
}

}

// The state of one trip through the report. Each pass gets a fresh one, so the page number and the
// totals of the counting pass do not carry over into the pass that delivers pages.
struct ReportRenderer::Pass {
    Pass(Report &r, const PageSink *s, int count, QRectF area) : report(r), sink(s), pageCount(count), content(area) {}

    Report &report;
    const PageSink *sink;
    int pageCount;          // 0 when not known yet
    QRectF content;
    double footerHeight = 0;
    Page page;
    double y = 0;
    bool lastPage = false;
    // Running totals, keyed by component address, so the report's components must not be destroyed
    // or replaced while a pass runs.
    std::map<const Component *, double> calcs;
    std::vector<const Component *> calcComponents;

    // The lowest y that detail and summary bands may reach; the footer's room is kept free on each
    // page, as the footer is drawn last.
    double limit() const { return content.bottom() - footerHeight; }

    QString labelText(const QString &caption) const
    {
        QString t = caption;
        if (t.contains(QLatin1Char('{'))) {
            // The closing brace is part of the pattern, so this does not touch "{pages}". In the
            // counting pass the total is still 0 and prints as "?".
            t.replace(QLatin1String("{page}"), QString::number(page.number));
            t.replace(QLatin1String("{pages}"), pageCount > 0 ? QString::number(pageCount) : QStringLiteral("?"));
            t.replace(QLatin1String("{date}"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        }
        return t;
    }

    // Copies the component's look into the item at this moment. A later beforePrint can therefore
    // change the component for the next record without altering what is already on the page.
    void addText(const Component &c, const QRectF &r, const QString &text)
    {
        DrawItem i;
        i.kind = DrawItem::Text;
        i.rect = r;
        i.text = text;
        i.font = c.font;
        i.color = c.color;
        i.alignment = c.alignment;
        i.wordWrap = c.wordWrap;
        i.component = c.name;
        page.items.push_back(std::move(i));
    }

    // Used both for measuring and for drawing, so a component left out takes no part in either.
    // The footer cases rely on finishPage setting lastPage before it draws the band.
    bool printsHere(const Component &c, const Band &band) const
    {
        if (!c.visible)
            return false;
        if (band.kind == BandKind::PageFooter) {
            if (c.printOn == PrintOn::LastPage)
                return lastPage;
            if (c.printOn == PrintOn::NotLastPage)
                return !lastPage;
        }
        return true;
    }

    struct BandLayout {
        std::map<const Component *, double> shift;
        double height = 0;
    };

    // Where a band's components go once its memos and sub-reports have
    // grown, and the band's height then.
    BandLayout layoutBand(const Band &band, const Report &owner) const
    {
        // Stretching components push the ones below them down.
        std::vector<std::pair<const Component *, double>> growth;
        // Holds the printed height of each component that is shown; hidden ones neither push
        // others down nor make the band taller.
        std::map<const Component *, double> printed;
        for (const auto &c : band.components) {
            if (!printsHere(*c, band))
                continue;
            double h = c->rect.height();
            if ((c->kind == ComponentKind::Memo && c->stretch) || c->kind == ComponentKind::SubReport) {
                h = c->printedHeight(owner);
                if (h != c->rect.height())
                    growth.emplace_back(c.get(), h - c->rect.height());
            }
            printed[c.get()] = h;
        }
        auto indexOf = [&](const Component *c) {
            for (size_t i = 0; i < band.components.size(); ++i)
                if (band.components[i].get() == c)
                    return i;
            return band.components.size();
        };
        // A stretcher moves what starts at or below its foot and lies
        // beside it no further than its own width (a column under it); of
        // two that start at the same place the one written first stays on top.
        BandLayout out;
        // Example: in a band 60 high, a memo from 10 to 30 prints 50 high and so grows by 30. A
        // label under it, from 35 to 50, shifts by 30 and ends at 80. The band left 10 units below
        // its lowest component, so its printed height is 80 + 10 = 90.
        double lowest = 0, lowestPrinted = 0;
        for (const auto &[c, h] : printed) {
            double s = 0;
            // Compares the positions of the layout, not the shifted ones, so the order of this
            // walk does not matter and a component below two stretchers in a column gets both
            // growths. The last condition keeps two stretchers of height 0 at the same top from
            // pushing each other.
            for (const auto &[stretcher, g] : growth)
                if (stretcher != c && stretcher->rect.bottom() <= c->rect.top() + 0.01
                    && c->rect.left() < stretcher->rect.right() - 0.01 && c->rect.right() > stretcher->rect.left() + 0.01
                    && (stretcher->rect.top() < c->rect.top() - 0.01 || indexOf(stretcher) < indexOf(c)))
                    s += g;
            out.shift[c] = s;
            lowest = std::max(lowest, c->rect.bottom());
            lowestPrinted = std::max(lowestPrinted, c->rect.top() + s + h);
        }
        // The band keeps the room it leaves below its lowest component.
        out.height = std::max(band.height, lowestPrinted + std::max(0.0, band.height - lowest));
        return out;
    }

    // Draws one band with its top-left corner at `origin`; returns its height.
    double drawBand(const Band &band, const Report &owner, QPointF origin)
    {
        // Comes before the layout, because the callback may change memo lines or visibility, on
        // which the heights and shifts depend.
        if (band.beforePrint)
            band.beforePrint();
        const BandLayout layout = layoutBand(band, owner);
        auto shiftOf = [&](const Component &c) {
            auto it = layout.shift.find(&c);
            return it == layout.shift.end() ? 0.0 : it->second;
        };
        const double height = layout.height;

        for (const auto &cp : band.components) {
            const Component &c = *cp;
            if (!printsHere(c, band))
                continue;
            QRectF r = c.rect.translated(origin);
            r.translate(0, shiftOf(c));
            switch (c.kind) {
            case ComponentKind::Label:
                addText(c, r, labelText(c.caption));
                break;
            case ComponentKind::DBText:
                addText(c, r, fieldText(pipelineOf(c, band, owner), c));
                break;
            case ComponentKind::DBCalc: {
                const double v = calcs.count(&c) ? calcs.at(&c) : 0.0;
                addText(c, r, formatFloat(c.displayFormat.isEmpty() ? QStringLiteral("0.00") : c.displayFormat, v));
                break;
            }
            case ComponentKind::Memo: {
                const double lh = c.memoLineHeight();
                for (qsizetype i = 0; i < c.lines.size(); ++i) {
                    if (c.lines.at(i).isEmpty())
                        continue;
                    addText(c, QRectF(r.left(), r.top() + lh * double(i), r.width(), lh), c.lines.at(i));
                }
                break;
            }
            case ComponentKind::Image: {
                if (c.picture.isNull())
                    break;
                DrawItem i;
                i.kind = DrawItem::Picture;
                i.rect = r;
                i.picture = c.picture;
                i.component = c.name;
                page.items.push_back(std::move(i));
                break;
            }
            case ComponentKind::Line:
            case ComponentKind::Box: {
                DrawItem i;
                i.kind = c.kind == ComponentKind::Line ? DrawItem::Line : DrawItem::Box;
                i.rect = r;
                i.color = c.color;
                i.penWidth = c.penWidth;
                i.fillColor = c.fillColor;
                i.component = c.name;
                page.items.push_back(std::move(i));
                break;
            }
            case ComponentKind::SubReport:
                if (c.subReport)
                    drawSubReport(*c.subReport, r.topLeft());
                break;
            }
        }
        return height;
    }

    // Stacks the sub-report's bands downwards from the origin, each starting where the previous
    // one ended. Its page header and footer are skipped, and no page break is made here, so it
    // stays on the page its band was started on.
    void drawSubReport(const Report &sub, QPointF origin)
    {
        double y0 = 0;
        for (const auto &b : sub.bands) {
            if (!b->visible || b->kind == BandKind::PageHeader || b->kind == BandKind::PageFooter)
                continue;
            if (b->kind != BandKind::Detail) {
                y0 += drawBand(*b, sub, origin + QPointF(0, y0));
                continue;
            }
            Pipeline *p = sub.pipelineNamed(b->pipeline.isEmpty() ? sub.pipeline : b->pipeline);
            if (!p)
                continue;
            // Opened and rewound at each drawing, so a sub-report in a detail band runs through
            // its records again for each record of the outer band.
            p->open();
            for (p->first(); !p->eof(); p->next())
                y0 += drawBand(*b, sub, origin + QPointF(0, y0));
            p->close();
        }
    }

    void startPage()
    {
        page = Page{};
        page.number = pageNumber + 1;
        ++pageNumber;
        y = content.top();
        // Per-page totals go back to 0 before the header is drawn; the others keep their value, so
        // a header can show the amount carried over from earlier pages.
        for (const Component *c : calcComponents)
            if (c->resetPerPage)
                calcs[c] = 0;
        if (const Band *h = report.band(BandKind::PageHeader); h && h->visible)
            y += drawBand(*h, report, QPointF(content.left(), y));
        pageTop = y;
    }

    // The footer is placed up from the bottom margin and does not move y. The sink gets a
    // reference to the current page, which startPage overwrites, so a sink that keeps a page must
    // copy it. The counting pass has no sink.
    void finishPage(bool last)
    {
        lastPage = last;
        if (const Band *f = report.band(BandKind::PageFooter); f && f->visible)
            drawBand(*f, report, QPointF(content.left(), content.bottom() - f->height));
        if (sink)
            (*sink)(page);
    }

    // Makes room for a band of height h: a new page when it does not fit
    // (unless the page is still empty of records).
    void ensureRoom(double h, double pageTop)
    {
        // With a limit of 1000 and y at 980, a band of 20 still fits and one of 25 moves to a new
        // page; the 0.01 absorbs rounding in added heights. On a page without records the band is
        // drawn even when too tall, since a new page would give it no more room.
        if (y + h > limit() + 0.01 && y > pageTop + 0.01) {
            finishPage(false);
            startPage();
        }
    }

    int pageNumber = 0;
    double pageTop = 0;   // below the page header
};

ReportRenderer::ReportRenderer(Report &report) : m_report(report) {}
ReportRenderer::~ReportRenderer() = default;

// When the report shows its page total, the whole of it runs twice, including pipelines and
// callbacks, so beforePrint and afterDetails handlers must bear being repeated.
int ReportRenderer::run(const PageSink &sink)
{
    checkPipelines(m_report);
    int pages = 0;
    if (m_report.usesPageCount())
        pages = runPass(nullptr, 0);
    return runPass(&sink, pages);
}

int ReportRenderer::runPass(const PageSink *sink, int pageCount)
{
    Pass pass(m_report, sink, pageCount, m_report.contentRect());
    if (const Band *f = m_report.band(BandKind::PageFooter); f && f->visible)
        pass.footerHeight = f->height;
    for (const auto &b : m_report.bands)
        for (const auto &c : b->components)
            if (c->kind == ComponentKind::DBCalc) {
                pass.calcComponents.push_back(c.get());
                pass.calcs[c.get()] = 0;
            }

    Pipeline *main = m_report.pipelineNamed(m_report.pipeline);
    if (main) {
        // The main pipeline stands on its first record before the first header and the title are
        // drawn, so their fields can read it. It stays open until the last footer is done.
        main->open();
        main->first();
    }
    pass.startPage();
    if (const Band *t = m_report.band(BandKind::Title); t && t->visible)
        pass.y += pass.drawBand(*t, m_report, QPointF(pass.content.left(), pass.y));
    // On page 1 the records start below the title, on later pages below the header. ensureRoom
    // needs the right one to tell whether a page is still empty.
    const double firstTop = pass.y;

    int printed = 0;
    if (const Band *detail = m_report.band(BandKind::Detail); detail && detail->visible) {
        Pipeline *p = m_report.pipelineNamed(detail->pipeline.isEmpty() ? m_report.pipeline : detail->pipeline);
        if (p) {
            if (p != main)
                p->open();
            // A page break comes before the record is added to the totals, so the footer of the
            // closing page covers just the records printed on it. With values 10, 20 and 5 and a
            // break before the third, that footer shows 30; a per-page sum then restarts and ends
            // at 5, while a running one ends at 35.
            for (p->first(); !p->eof(); p->next()) {
                pass.ensureRoom(detail->height, pass.page.number == 1 ? firstTop : pass.pageTop);
                pass.y += pass.drawBand(*detail, m_report, QPointF(pass.content.left(), pass.y));
                for (const Component *c : pass.calcComponents) {
                    // Only totals over the detail band's own pipeline advance with its records.
                    Pipeline *cp = c->pipeline.isEmpty() ? p : m_report.pipelineNamed(c->pipeline);
                    if (cp != p)
                        continue;
                    if (c->calc.compare(QLatin1String("count"), Qt::CaseInsensitive) == 0)
                        pass.calcs[c] += 1;
                    else
                        pass.calcs[c] += p->value(c->field).toDouble();
                }
                ++printed;
            }
            if (p != main)
                p->close();
        }
    }
    // Set before the callback; with two passes the second one overwrites it.
    m_printedDetails = printed;
    if (m_report.afterDetails)
        m_report.afterDetails(printed);

    // Measured after afterDetails has run, so changes made there to the summary's memos or
    // visibility count in the height. If it moves to a new page, that page gets a header, and the
    // page before it closes as not the last.
    if (const Band *s = m_report.band(BandKind::Summary); s && s->visible) {
        // The summary's height once its memos and sub-reports have grown.
        pass.ensureRoom(pass.layoutBand(*s, m_report).height, pass.page.number == 1 ? firstTop : pass.pageTop);
        pass.y += pass.drawBand(*s, m_report, QPointF(pass.content.left(), pass.y));
    }
    pass.finishPage(true);
    if (main)
        main->close();
    return pass.pageNumber;
}

// Scales layout units to device dots: at 600 dots per inch the factor is 6.25. Font sizes are in
// points and are scaled by the paint device's own resolution, so that must match dotsPerInch or
// text and boxes drift apart in size.
void paintPage(QPainter &painter, const Page &page, double dotsPerInch)
{
    const double k = dotsPerInch / UnitsPerInch;
    auto device = [k](const QRectF &r) { return QRectF(r.left() * k, r.top() * k, r.width() * k, r.height() * k); };
    for (const DrawItem &i : page.items) {
        switch (i.kind) {
        case DrawItem::Text: {
            QFont f(i.font.family);
            f.setPointSizeF(i.font.pointSize);
            f.setBold(i.font.bold);
            f.setItalic(i.font.italic);
            f.setUnderline(i.font.underline);
            painter.setFont(f);
            painter.setPen(i.color);
            int flags = int(i.alignment);
            if (i.wordWrap)
                flags |= Qt::TextWordWrap;
            painter.drawText(device(i.rect), flags, i.text);
            break;
        }
        case DrawItem::Line: {
            QPen pen(i.color);
            // A line is drawn at least half a unit wide, even with a pen width of 0.
            pen.setWidthF(std::max(0.5, i.penWidth) * k);
            painter.setPen(pen);
            const QRectF r = device(i.rect);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case DrawItem::Box: {
            QPen pen(i.color);
            pen.setWidthF(i.penWidth * k);
            // A box with pen width 0 has no outline. It needs NoPen, because Qt draws a pen of
            // width 0 as a line one pixel wide.
            painter.setPen(i.penWidth > 0 ? pen : QPen(Qt::NoPen));
            painter.setBrush(i.fillColor.isValid() ? QBrush(i.fillColor) : QBrush(Qt::NoBrush));
            painter.drawRect(device(i.rect));
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case DrawItem::Picture: {
            const QRectF r = device(i.rect);
            // The picture keeps its proportions and sits at the top-left of its rectangle: one of
            // 200 by 100 in a square of 80 is drawn 80 by 40, with the space left free below it.
            QSizeF s = QSizeF(i.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(r.topLeft(), s), i.picture);
            break;
        }
        }
    }
}

}
