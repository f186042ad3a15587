/*
 * Checks the rules of a campaign plan without a window: the status of a step against a given
 * clock, the summary and task rows made from a list of steps, the zoom of a time frame, the
 * sorting of rows, currency conversion and the checks on typed values. The time is passed in as an
 * argument, so results do not depend on the day the tests run. Steps are built in a local
 * TJvTimeItems and handed to the CampaignPlan functions, and refreshPlan also writes hints, marks
 * and width units back into those steps.
 */
#include "contacts/CampaignPlan.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <limits>

using namespace CampaignPlan;
using TimeLine::fromDate;
using TimeLine::TDateTime;

namespace {

engine::Currency money(const char *text)
{
    return *engine::Currency::parse(QString::fromLatin1(text));
}

// Without a time the result is midnight at the start of the day, which the status cases use as the
// last moment before a step turns late.
TDateTime at(QDate day, QTime time = QTime(0, 0))
{
    return TimeLine::fromDateTime(QDateTime(day, time));
}

}

class TestCampaignPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A step's status against the clock, with its mark and its offset.
    void status_data()
    {
        QTest::addColumn<int>("complete");
        QTest::addColumn<int>("days");
        QTest::addColumn<TDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("late");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("offset");
        const QDate start(2026, 3, 2);
        // YearWidth 730: two pixels a day.
        QTest::newRow("not started, today") << 0 << 1 << at(start, QTime(23, 59)) << "Not started yet" << false << 2 << -5;
        // The limit itself still counts as in time: a one-day step from 2 March may start up to
        // midnight on 3 March and is overdue a minute later.
        QTest::newRow("not started, next midnight") << 0 << 1 << at(start.addDays(1)) << "Not started yet" << false << 2 << -5;
        QTest::newRow("not started, after it") << 0 << 1 << at(start.addDays(1), QTime(0, 1)) << "Overdue" << true << 2 << -5;
        // The share done is laid along the step: 50% of 10 days puts the point of schedule 5 days
        // after the start. The mark sits at those 5 * 2 = 10 pixels less 15, which is -5.
        QTest::newRow("half done, at the half") << 50 << 10 << at(start.addDays(5)) << "On schedule" << false << 0 << -5;
        QTest::newRow("half done, past the half") << 50 << 10 << at(start.addDays(5), QTime(0, 1)) << "Behind schedule" << true << 0 << -5;
        QTest::newRow("half done, after its end") << 50 << 10 << at(start.addDays(30)) << "Behind schedule" << true << 0 << -5;
        // A finished step has no deadline left, so the clock no longer matters. Its mark is at 10
        // * 2 - 15 = 5.
        QTest::newRow("complete, long ago") << 100 << 10 << at(start.addDays(300)) << "Complete" << false << 1 << 5;
        // Outside 0-100 a step is partly done, with its mark and its point of schedule kept within the step.
        QTest::newRow("above 100 is partly done") << 120 << 10 << at(start.addDays(10)) << "On schedule" << false << 0 << 5;
        // The point of schedule stops at the tenth day; 120% taken literally would allow 12 days
        // and leave this row on schedule.
        QTest::newRow("above 100, after its end") << 120 << 10 << at(start.addDays(10), QTime(0, 1)) << "Behind schedule" << true << 0 << 5;
        // A negative share counts as 0% for the position, 0 - 15 = -15, and its point of schedule
        // is the start of the step.
        QTest::newRow("negative is partly done") << -10 << 10 << at(start) << "On schedule" << false << 0 << -15;
        QTest::newRow("negative, after its start") << -10 << 10 << at(start, QTime(0, 1)) << "Behind schedule" << true << 0 << -15;
        // Stored values whose product leaves the range of an int.
        QTest::newRow("huge percentage, long step") << 2000000000 << 1000000 << at(start.addDays(999999)) << "On schedule" << false << 0 << 1999985;
        // Multiplying 2000000000 by 1000000 gives 2 * 10^15, far above the 2147483647 an int can
        // hold. With the share held between 0% and 100% the mark stays between -15 and 1000000 * 2
        // - 15 = 1999985.
        QTest::newRow("huge negative percentage") << -2000000000 << 1000000 << at(start.addDays(1)) << "Behind schedule" << true << 0 << -15;
        // At two pixels a day this width would pass the range of an int, so the expected position
        // is capped at 2^30 pixels before the 15 are taken off.
        QTest::newRow("complete, longest step") << 100 << std::numeric_limits<int>::max() << at(start) << "Complete" << false << 1 << (1 << 30) - 15;
    }
    void status()
    {
        QFETCH(int, complete);
        QFETCH(int, days);
        QFETCH(TDateTime, now);
        QFETCH(QString, text);
        QFETCH(bool, late);
        QFETCH(int, image);
        QFETCH(int, offset);
        TJvTimeItems items;
        TJvTimeItem *step = items.Add();
        step->SetDate(fromDate(QDate(2026, 3, 2)));
        step->SetWidth(days);
        step->SetComplete(complete);
        const StepStatus s = stepStatus(*step, 730, now);
        QCOMPARE(s.text, text);
        QCOMPARE(s.late, late);
        // Only exactly 100 counts as completed; the 120% row must come out false here.
        QCOMPARE(s.completed, complete == 100);
        QCOMPARE(s.image, image);
        QCOMPARE(s.imageOffset, offset);
    }

    // The summary, hints and task rows of a plan.
    void refresh()
    {
        TJvTimeItems items;
        // A plan with no steps still gives a full summary line, and its earliest date is 0 rather
        // than some leftover value.
        PlanSummary empty = refreshPlan(items, 600, at(QDate(2026, 1, 1)), true);
        QCOMPARE(empty.text(), QStringLiteral("Total of 0 tasks/events - 0 completed, 0 on schedule or not started, 0 late or overdue"));
        QVERIFY(!empty.anyLate());
        QCOMPARE(empty.earliest, 0.0);

        // The first step is complete and starts later than the second, so the earliest date must
        // come from a comparison and not from the first item. It is given different amounts in the
        // two currencies so that the cost column shows which one was used.
        TJvTimeItem *a = items.Add();
        a->SetCaption(QStringLiteral("Print"));
        a->SetTaskOwner(QStringLiteral("Ann"));
        a->SetDate(fromDate(QDate(2026, 2, 20)));
        a->SetWidth(40);
        a->SetComplete(100);
        a->SetTaskCost(money("10.5"));
        a->SetTaskCostE(money("9"));
        setStepNote(*a, QStringLiteral("Proofs"));
        TJvTimeItem *b = items.Add();
        b->SetCaption(QStringLiteral("Post"));
        b->SetDate(fromDate(QDate(2026, 1, 10)));
        b->SetWidth(5);
        // The width unit is set to pixels on purpose: refreshPlan has to turn it back to days, as
        // checked below.
        b->SetWidthAs(asPixels);
        // With false as the fourth argument the rows take the reference cost, so the first row
        // shows 9 and not 10.5. The last argument formats the amounts.
        const PlanSummary plan = refreshPlan(items, 600, at(QDate(2026, 3, 1)), false,
                                             [](engine::Currency c) { return c.toString(); });
        QCOMPARE(plan.text(), QStringLiteral("Total of 2 tasks/events - 1 completed, 0 on schedule or not started, 1 late or overdue"));
        QVERIFY(plan.anyLate());
        QCOMPARE(plan.earliest, fromDate(QDate(2026, 1, 10)));
        // The end is the start plus the width: 20 February plus 40 days is 1 April. The second
        // step ends in January and does not affect it.
        QCOMPARE(plan.latest, fromDate(QDate(2026, 4, 1)));
        QCOMPARE(b->WidthAs(), asDays);
        QCOMPARE(a->ImageIndex(), 1);
        QCOMPARE(a->Hint(), QStringLiteral("Print - Ann   ") + dateText(a->Date()) + QStringLiteral(" to ")
                                + dateText(fromDate(QDate(2026, 4, 1))) + QStringLiteral("\r\nStatus: Complete"));
        // Rows keep the order of the steps, not of their dates, so row 0 is the step from
        // February.
        QCOMPARE(plan.rows.size(), std::size_t(2));
        QCOMPARE(plan.rows[0].duration, QStringLiteral("40"));
        QCOMPARE(plan.rows[0].cost, QStringLiteral("9"));
        QCOMPARE(plan.rows[0].comments, QStringLiteral("Proofs"));
        QCOMPARE(plan.rows[1].status, QStringLiteral("Overdue"));
    }

    // The zoom of each time frame; "Start to end" over no time keeps the zoom.
    void timeFrames_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<TDateTime>("earliest");
        QTest::addColumn<TDateTime>("latest");
        QTest::addColumn<int>("yearWidth");   // -1: keep the previous zoom
        const TDateTime twentieth = fromDate(QDate(2026, 3, 20));
        QTest::newRow("week") << int(Week) << twentieth << twentieth + 40 << 700 * 52;
        QTest::newRow("month") << int(Month) << twentieth << twentieth + 40 << 700 * 12;
        QTest::newRow("quarter") << int(Quarter) << twentieth << twentieth + 40 << 700 * 4;
        QTest::newRow("year") << int(Year) << twentieth << twentieth + 40 << 700;
        // The span runs from the first of the starting month with both ends counted: 1 March to 29
        // April is 60 days, and 700 * 365 / 60 = 4258.3 rounds to 4258.
        QTest::newRow("start to end, 20th + 40 days") << int(StartToEnd) << twentieth << twentieth + 40 << 4258;
        // Date 0 is 30 December 1899, so the span from 1 December is 30 days, and 700 * 365 / 30 =
        // 8516.7 rounds to 8517.
        QTest::newRow("start to end, no steps") << int(StartToEnd) << 0.0 << 0.0 << 8517;
        // The end falls on 28 February, the day before 1 March, so counting both ends gives 0
        // days. There is nothing to divide by and no zoom is returned.
        QTest::newRow("start to end, end before its month") << int(StartToEnd) << twentieth << twentieth - 20 << -1;
        QTest::newRow("start to end, end far before") << int(StartToEnd) << twentieth << twentieth - 400 << -1;
    }
    void timeFrames()
    {
        QFETCH(int, frame);
        QFETCH(TDateTime, earliest);
        QFETCH(TDateTime, latest);
        QFETCH(int, yearWidth);
        const std::optional<int> yw = frameYearWidth(TimeFrame(frame), 700, earliest, latest);
        QCOMPARE(yw.value_or(-1), yearWidth);
    }

    // Sorting by a column: dates by date, durations by number, the rest as
    // text without regard to case; the direction is the caller's.
    void sorting()
    {
        auto row = [](const char *caption, int start, int days, const char *cost) {
            TaskRow r;
            r.caption = QString::fromLatin1(caption);
            r.startDate = start;
            r.duration = QString::number(days);
            r.cost = QString::fromLatin1(cost);
            return r;
        };
        // The values are picked so that numbers and text sort differently: 9, 10 and 100 as
        // durations, and 20, 300 and 1000 as dates.
        std::vector<TaskRow> rows{row("beta", 300, 9, "10.00"), row("Alpha", 1000, 10, "9.00"),
                                  row("gamma", 20, 100, "100.00")};
        auto captions = [&] {
            QStringList c;
            for (const TaskRow &r : rows)
                c << r.caption;
            return c;
        };
        sortRows(rows, 0, true);
        QCOMPARE(captions(), (QStringList{"Alpha", "beta", "gamma"}));
        sortRows(rows, 1, true);
        QCOMPARE(captions(), (QStringList{"gamma", "beta", "Alpha"}));
        // Descending by number gives 100, 10, 9. As text, 9 would lead and beta would come first.
        sortRows(rows, 3, false);
        QCOMPARE(captions(), (QStringList{"gamma", "Alpha", "beta"}));
        // As text "10.00" comes before "100.00" because the point sorts before the digit 0, and
        // "9.00" comes last.
        sortRows(rows, 6, true);   // costs sort as text
        QCOMPARE(captions(), (QStringList{"beta", "gamma", "Alpha"}));
    }

    // Amounts in the other currency to the cent, halves to even.
    void currencies_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("toReference");
        QTest::addColumn<QString>("converted");
        QTest::newRow("to reference") << "100" << 1.25 << true << "80";
        QTest::newRow("to home") << "80" << 1.25 << false << "100";
        // 0.25 / 2 = 0.125 is a tie and goes to 0.12; 0.35 / 2 = 0.175 goes to 0.18.
        QTest::newRow("half a cent down to even") << "0.25" << 2.0 << true << "0.12";
        QTest::newRow("half a cent up to even") << "0.35" << 2.0 << true << "0.18";
        QTest::newRow("exact cents") << "1234567.89" << 1.0 << false << "1234567.89";
        // A missing rate leaves the amount as it is here, whereas ActivityFigures gives 0 for it.
        QTest::newRow("no rate counts as 1") << "12.34" << 0.0 << true << "12.34";
    }
    void currencies()
    {
        QFETCH(QString, amount);
        QFETCH(double, rate);
        QFETCH(bool, toReference);
        QFETCH(QString, converted);
        QCOMPARE(convertAmount(*engine::Currency::parse(amount), rate, toReference).toString(), converted);
        // The amount typed must be kept untouched in its own currency, and only the other one is
        // worked out. The flag says which side was typed: true for home.
        const StepCosts costs = stepCosts(*engine::Currency::parse(amount), toReference, rate);
        QCOMPARE((toReference ? costs.reference : costs.home).toString(), converted);
        QCOMPARE((toReference ? costs.home : costs.reference).toString(), engine::Currency::parse(amount)->toString());
    }

    void ownersAndChecks()
    {
        QCOMPARE(ownerPalette().size(), std::size_t(15));
        QCOMPARE(ownerPalette().front(), QColor(255, 0, 0));
        QCOMPARE(ownerPalette().back(), QColor(0, 0, 0));
        // The text colour follows the brightness of the background: black on bright green and
        // white, white on dark red.
        QCOMPARE(textColorOn(QColor(0, 255, 0)), QColor(Qt::black));
        QCOMPARE(textColorOn(Qt::white), QColor(Qt::black));
        QCOMPARE(textColorOn(QColor(128, 0, 0)), QColor(Qt::white));
        QVERIFY(checkStep(QStringLiteral("1"), QStringLiteral("0")).isEmpty());
        QVERIFY(checkStep(QStringLiteral("30"), QStringLiteral("100")).isEmpty());
        // checkStep returns an empty text for good input and otherwise a message naming the field
        // at fault. Empty and non-numeric text is refused like a number out of range.
        for (const char *days : {"0", "-3", "", "x"})
            QVERIFY(checkStep(QString::fromLatin1(days), QStringLiteral("0")).contains(QLatin1String("duration")));
        for (const char *percent : {"-1", "101", "half"})
            QVERIFY(checkStep(QStringLiteral("1"), QString::fromLatin1(percent)).contains(QLatin1String("percentage")));
    }
};

VANTORELL_TEST(TestCampaignPlan)
#include "tst_CampaignPlan.moc"
