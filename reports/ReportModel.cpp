/*
 * Computes printed heights, finds bands and components by name, and resolves pipelines for a tree
 * of reports. A report holds bands, a band holds components, and a component may hold a
 * sub-report, so the searches recurse depth first and return the first match. Pipelines are
 * registered in the topmost report, which sub-reports reach through m_parent.
 */
#include "reports/ReportModel.h"
#include "reports/Pipeline.h"

#include <algorithm>

namespace reports {

// Without a set line height, a 12-point font gives 12 / 72 * 1.2 = 0.2 inch, in report units.
double Component::memoLineHeight() const
{
    // A line of text is its font's size and a fifth again.
    return lineHeight > 0 ? lineHeight : font.pointSize * UnitsPerInch / 72.0 * 1.2;
}

double Component::printedHeight(const Report &owner) const
{
    if (!visible)
        return rect.height();
    // Each entry of lines counts as one printed line; long entries are not wrapped here.
    if (kind == ComponentKind::Memo && stretch)
        return std::max(rect.height(), memoLineHeight() * double(lines.size()));
    if (kind == ComponentKind::SubReport && subReport) {
        const Report &sub = *subReport;
        double h = 0;
        for (const auto &b : sub.bands) {
            if (!b->visible)
                continue;
            if (b->kind == BandKind::Detail) {
                // The band's own pipeline name goes before the sub-report's. If no pipeline is
                // found, rows stays 0 and the band adds no height.
                Pipeline *p = owner.pipelineNamed(b->pipeline.isEmpty() ? sub.pipeline : b->pipeline);
                if (!p)
                    p = sub.pipelineNamed(b->pipeline.isEmpty() ? sub.pipeline : b->pipeline);
                int rows = 0;
                if (p) {
                    // Counting the rows runs the pipeline to its end. A DatasetPipeline over all
                    // records gets its cursor back in close(), but a JitPipeline stays at the end.
                    p->open();
                    for (p->first(); !p->eof(); p->next())
                        ++rows;
                    p->close();
                }
                // A Detail band repeats for each record: height 20 with 5 rows adds 100.
                h += b->height * rows;
            } else if (b->kind != BandKind::PageHeader && b->kind != BandKind::PageFooter) {
                // Other bands count once, and page headers and footers add nothing.
                h += b->height;
            }
        }
        return stretch ? std::max(rect.height(), h) : h;
    }
    return rect.height();
}

Component *Band::find(const QString &n) const
{
    for (const auto &c : components) {
        if (c->name.compare(n, Qt::CaseInsensitive) == 0)
            return c.get();
        if (c->subReport)
            if (Component *inner = c->subReport->find(n))
                return inner;
    }
    return nullptr;
}

Report::Report() = default;
Report::~Report() = default;

Band *Report::band(BandKind kind) const
{
    for (const auto &b : bands)
        if (b->kind == kind)
            return b.get();
    return nullptr;
}

Band *Report::findBand(const QString &n) const
{
    for (const auto &b : bands) {
        // Unnamed bands are passed over, so an empty name finds nothing.
        if (!b->name.isEmpty() && b->name.compare(n, Qt::CaseInsensitive) == 0)
            return b.get();
        for (const auto &c : b->components)
            if (c->subReport)
                if (Band *inner = c->subReport->findBand(n))
                    return inner;
    }
    return nullptr;
}

Band &Report::addBand(BandKind kind, const QString &n)
{
    auto b = std::make_unique<Band>();
    b->kind = kind;
    b->name = n;
    bands.push_back(std::move(b));
    // The band lives on the heap, so this reference stays valid when bands grows.
    return *bands.back();
}

Component *Report::find(const QString &n) const
{
    for (const auto &b : bands)
        if (Component *c = b->find(n))
            return c;
    return nullptr;
}

Band *Report::findBandOf(const QString &n) const
{
    for (const auto &b : bands)
        for (const auto &c : b->components) {
            // For a component inside a sub-report the result is the sub-report's band, not the
            // outer band that holds the sub-report.
            if (c->name.compare(n, Qt::CaseInsensitive) == 0)
                return b.get();
            if (c->subReport)
                if (Band *inner = c->subReport->findBandOf(n))
                    return inner;
        }
    return nullptr;
}

void Report::setPipeline(const QString &n, Pipeline *pipeline)
{
    if (m_parent) {
        m_parent->setPipeline(n, pipeline);
        return;
    }
    // A null pipeline removes the name. The map keeps a bare pointer, so a registered pipeline
    // must outlive its use here.
    if (pipeline)
        m_pipelines[n.toLower()] = pipeline;
    else
        m_pipelines.erase(n.toLower());
}

Pipeline *Report::pipelineNamed(const QString &n) const
{
    if (m_parent)
        return m_parent->pipelineNamed(n);
    if (n.isEmpty())
        return nullptr;
    auto it = m_pipelines.find(n.toLower());
    return it == m_pipelines.end() ? nullptr : it->second;
}

QRectF Report::contentRect() const
{
    return QRectF(QPointF(mmToUnits(marginLeft), mmToUnits(marginTop)),
                  QPointF(pageWidthUnits() - mmToUnits(marginRight), pageHeightUnits() - mmToUnits(marginBottom)));
}

bool Report::usesPageCount() const
{
    for (const auto &b : bands)
        for (const auto &c : b->components) {
            // Visibility is not tested, so a hidden label with the mark counts too.
            if (c->kind == ComponentKind::Label && c->caption.contains(QLatin1String("{pages}")))
                return true;
            if (c->subReport && c->subReport->usesPageCount())
                return true;
        }
    return false;
}

}
