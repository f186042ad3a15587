/*
 * Prints the campaign summary by drawing the window's timeline into a picture, fitting it into a
 * report layout and feeding the report from the current campaign record and the task list on
 * screen. run does all of this and hands the finished report to a callback, which either previews
 * it or writes a PDF. The window itself is rearranged for the duration, so the callback runs
 * before its former height, scroll arrows and time frame come back.
 */
#include "contacts/CampaignPrint.h"
#include "contacts/Campaigns.h"

#include "core/CRMData.h"
#include "engine/Table.h"
#include "platform/Paths.h"
#include "reports/LayoutFormat.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTreeWidget>

#include <cmath>

namespace CampaignPrint {

namespace {

constexpr int PictureWidth = 647;
// The height Picture1 is taken to have in the layout. The title band's growth is measured from it,
// so the two must change together.
constexpr int LayoutPictureHeight = 193;
// The picture is drawn at this many pixels per screen pixel, so that it
// prints sharp.
constexpr int PictureScale = 4;

std::unique_ptr<reports::Report> layout()
{
    // A layout file in the start-up directory takes precedence over the built-in one.
    const QString local = QDir(Paths::startupDir()).filePath(QStringLiteral("CampSum.vrl"));
    if (QFileInfo::exists(local))
        return reports::loadLayoutFile(local);
    QFile f(QStringLiteral(":/vantorell/contacts-layouts/CampSum.vrl"));
    if (!f.open(QIODevice::ReadOnly))
        throw reports::ReportError(QStringLiteral("The campaign summary layout is missing"));
    return reports::parseLayout(f.readAll(), QStringLiteral("CampSum.vrl"));
}

// The window as the print needs it, and back again afterwards.
class PrintState
{
public:
    // The members store the old settings before the body changes them; that order is what makes
    // the restoring possible.
    explicit PrintState(TCampaignForm &form)
        : m_form(form)
        , m_height(form.Timeline->height())
        , m_arrows(form.Timeline->ScrollArrows())
        , m_frame(form.TimeFrame->currentIndex())
    {
        int levels = 0;
        const TJvTimeItems &items = form.Timeline->Items();
        for (int i = 0; i < items.Count(); ++i)
            levels = std::max(levels, items[i]->Level());
        form.ChooseTimeFrame(CampaignPlan::StartToEnd);
        form.Timeline->SetScrollArrows(0);
        form.Timeline->SetTopLevel(0);
        // Levels count from 0, so one more row than the highest level is needed. With a highest
        // level of 3 and items 20 pixels high, the height is 4 * 20 + 88 = 168.
        form.Timeline->resize(form.Timeline->width(), (levels + 1) * form.Timeline->ItemHeight() + 88);
    }
    // Being a destructor, this also runs when drawing or output throws, so the window does not
    // stay in its print shape.
    ~PrintState()
    {
        m_form.Timeline->SetScrollArrows(m_arrows);
        m_form.Timeline->resize(m_form.Timeline->width(), m_height);
        m_form.ChooseTimeFrame(m_frame);
    }
    PrintState(const PrintState &) = delete;
    PrintState &operator=(const PrintState &) = delete;

private:
    TCampaignForm &m_form;
    int m_height;
    TJvScrollArrows m_arrows;
    int m_frame;
};

}

double pictureHeight(int timelineWidth, int timelineHeight)
{
    // Keeps the timeline's proportions at the report's picture width: 1294 by 400 becomes 647 by
    // 200. A width of zero gives 0 instead of a division by zero.
    return timelineWidth > 0 ? double(timelineHeight) * PictureWidth / timelineWidth : 0;
}

void run(TCampaignForm &form, const std::function<void(reports::Report &)> &output)
{
    // Loaded before the window is touched, so a missing layout fails without any visible change.
    std::unique_ptr<reports::Report> report = layout();
    const PrintState state(form);
    TJvTimeLine &timeline = *form.Timeline;

    QImage picture(timeline.size() * PictureScale, QImage::Format_RGB32);
    // Lets the timeline paint in its usual coordinates while the image holds four times as many
    // pixels each way: 800 by 300 is stored as 3200 by 1200.
    picture.setDevicePixelRatio(PictureScale);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the image is copied into the report.
        QPainter p(&picture);
        timeline.PaintTo(p);
    }
    const double picHeight = pictureHeight(timeline.width(), timeline.height());
    if (reports::Component *c = report->find(QStringLiteral("Picture1"))) {
        c->picture = picture;
        c->rect.setHeight(std::round(picHeight));
    }
    // The title band grows with the picture; what lies below it moves down.
    if (reports::Band *band = report->findBandOf(QStringLiteral("Picture1"))) {
        // A picture 250 high makes the band grow by 57; a lower one than in the layout gives a
        // negative value, and the band shrinks.
        const double grow = picHeight - LayoutPictureHeight;
        const reports::Component *pic = band->find(QStringLiteral("Picture1"));
        const double below = pic ? pic->rect.top() + LayoutPictureHeight : 0;
        band->height += grow;
        for (const auto &c : band->components)
            if (c.get() != pic && c->rect.top() >= below)
                c->rect.translate(0, grow);
    }

    engine::Table &campaign = form.campaigns();
    // Limited to the current record, so the report covers the campaign being shown and not the
    // whole table.
    reports::DatasetPipeline campaignData(QStringLiteral("CampaignData"), &campaign,
                                          reports::DatasetPipeline::CurrentRecord);
    QTreeWidget *list = form.TaskList;
    // The position of a name here is the column read from the task list, so this order must follow
    // the list's columns. Names match in any case, and an unknown one gives an empty value.
    static const QStringList columns{QStringLiteral("task"), QStringLiteral("start"), QStringLiteral("end"),
                                     QStringLiteral("time"), QStringLiteral("owner"), QStringLiteral("status")};
    reports::JitPipeline steps(
        QStringLiteral("Steps"), [list] { return list->topLevelItemCount(); },
        [list](int row, const QString &name) -> QVariant {
            const int column = columns.indexOf(name.toLower());
            QTreeWidgetItem *item = list->topLevelItem(row);
            return column >= 0 && item ? QVariant(item->text(column)) : QVariant();
        });
    // The report receives the addresses of local objects, so the callback must be finished with it
    // when it returns.
    report->setPipeline(QStringLiteral("CampaignData"), &campaignData);
    report->setPipeline(QStringLiteral("Steps"), &steps);
    output(*report);
}

void preview(TCampaignForm &form)
{
    run(form, [&form](reports::Report &report) { reports::previewReport(report, &form); });
}

int writePdf(TCampaignForm &form, const QString &fileName)
{
    int pages = 0;
    run(form, [&](reports::Report &report) { pages = reports::writePdf(report, fileName); });
    // A file that does not exist also has size 0 here, so this catches both a missing and an empty
    // result.
    if (QFileInfo(fileName).size() <= 0)
        throw reports::ReportError(QStringLiteral("The campaign summary was not written to ") + fileName);
    return pages;
}

}
