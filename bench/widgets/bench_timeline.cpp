// The timeline control over a campaign plan of 200 and of 2,000 steps (the
// steps on 100 rows, spread over five years), 1000 x 400 pixels, at the
// campaign window's settings:
//   BM_TimelineOpen/<steps>    read the stored steps text into the control,
//                              work out every step's status and task row, zoom
//                              to "Start to end" and paint
//   BM_TimelineScroll/<steps>  scroll one screen to the right and one screen
//                              of rows down, and paint
//   BM_TimelineZoom/<steps>    zoom to the next time frame (Year, Quarter,
//                              Month, Week in turn), work out the status marks
//                              again and paint
// Goal: each under 50 ms at 2,000 steps; the painting follows the screen, not
// the plan (report the 2,000 / 200 ratio of one run).
#include "bench/support/BenchWindowMain.h"
#include "contacts/CampaignPlan.h"
#include "widgets/JvTimeLine.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

const QDate FirstDay(2024, 1, 8);

QByteArray plan(int steps)
{
    TJvTimeItems items;
    for (int i = 0; i < steps; ++i) {
        TJvTimeItem *s = items.Add();
        s->SetCaption(QStringLiteral("Step %1 of the campaign").arg(i));
        s->SetDate(TimeLine::fromDate(FirstDay.addDays((i * 37) % (5 * 365))));
        s->SetWidth(3 + i % 40);
        s->SetLevel(1 + i % 100);
        s->SetComplete((i * 13) % 101);
        s->SetTaskOwner(QStringLiteral("Owner %1").arg(i % 15));
        s->SetColor(CampaignPlan::ownerPalette()[std::size_t(i % 15)]);
        s->SetTaskCost(engine::Currency::fromCount(qint64(i) * 12345));
        if (i % 3 == 0)
            CampaignPlan::setStepNote(*s, QStringLiteral("Note of step %1").arg(i));
    }
    return CampaignPlan::saveSteps(items, TimeLine::StreamFormats::system());
}

struct Screen {
    TJvTimeLine t;
    QImage image{1000, 400, QImage::Format_RGB32};
    CampaignPlan::PlanSummary summary;
    Screen()
    {
        t.resize(1000, 400);
        t.SetTopOffset(18);
        t.SetItemHeight(20);
        t.SetTopLevel(1);
        QFont year(QStringLiteral("Arial Black"));
        year.setPixelSize(19);
        t.SetYearFont(year);
        t.ShowDays = t.ShowMonthNames = t.VertSupports = t.HorzSupports = true;
    }
    void refresh()
    {
        summary = CampaignPlan::refreshPlan(t.Items(), t.YearWidth(), TimeLine::now(), true);
    }
    void paint()
    {
        QPainter p(&image);
        t.PaintTo(p);
    }
    void open(const QByteArray &steps)
    {
        t.BeginUpdate();
        t.Items().Clear();
        CampaignPlan::loadSteps(t.Items(), steps, t.StreamFormats);
        t.EndUpdate();
        refresh();
        t.SetFirstVisibleDate(TimeLine::toDate(summary.earliest));
        if (auto yw = CampaignPlan::frameYearWidth(CampaignPlan::StartToEnd, t.width(), summary.earliest,
                                                   summary.latest))
            t.SetYearWidth(*yw);
        refresh();
        paint();
    }
};

void BM_TimelineOpen(benchmark::State &state)
{
    const QByteArray steps = plan(int(state.range(0)));
    Screen s;
    for (auto _ : state)
        s.open(steps);
    state.counters["steps"] = double(s.t.Items().Count());
}

void BM_TimelineScroll(benchmark::State &state)
{
    Screen s;
    s.open(plan(int(state.range(0))));
    s.t.SetYearWidth(1000);
    const QDate start = s.t.FirstVisibleDate();
    int screens = 0;
    for (auto _ : state) {
        if (++screens > 4) {
            screens = 0;
            s.t.SetFirstVisibleDate(start);
            s.t.SetTopLevel(1);
        }
        // One screen: the months in view, and the rows in view.
        const QDate end = TimeLine::toDate(s.t.VisibleEndDate());
        s.t.SetFirstVisibleDate(end);
        s.t.SetTopLevel(s.t.TopLevel() + (s.t.height() - s.t.HeaderHeight()) / s.t.ItemHeight());
        s.paint();
    }
}

void BM_TimelineZoom(benchmark::State &state)
{
    Screen s;
    s.open(plan(int(state.range(0))));
    int frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % 4;   // Week, Month, Quarter, Year
        s.t.SetYearWidth(*CampaignPlan::frameYearWidth(CampaignPlan::TimeFrame(3 - frame), s.t.width(), 0, 0));
        s.refresh();
        s.paint();
    }
}

BENCHMARK(BM_TimelineOpen)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineScroll)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineZoom)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv);
}
