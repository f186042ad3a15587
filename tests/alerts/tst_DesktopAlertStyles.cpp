/*
 * Checks the two opening and closing animations of an alert, fade and centre grow, and the timing
 * they share. A handler goes from Opening to Displaying to Closing, or rests in Idle, and an alert
 * owns one handler for its current style. Most tests call TimerTick by hand straight after
 * Execute, with no event loop running in between, so each step gives an exact opacity or
 * percentage. The step formulas are also tested alone as static functions. Only the last test lets
 * the real timers run, to see the whole cycle join up.
 */
#include "AlertTestSupport.h"
#include "tests/support/TestMain.h"

#include <QTimer>
#include <cmath>
#include <limits>

using Phase = TJvCustomDesktopAlertStyleHandler::Phase;

class TestDesktopAlertStyles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;

    // Gives null when the alert has another style. Choosing a different style replaces the
    // handler, so a pointer fetched before that must not be used after it.
    static TJvFadeAlertStyleHandler *fade(TJvDesktopAlert &alert)
    {
        return qobject_cast<TJvFadeAlertStyleHandler *>(alert.StyleOptions());
    }
    static TJvCenterGrowAlertStyleHandler *grow(TJvDesktopAlert &alert)
    {
        return qobject_cast<TJvCenterGrowAlertStyleHandler *>(alert.StyleOptions());
    }

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    void init() { AlertTest::parkCursor(); }
    void cleanup() { AlertTest::flushDeletes(); }

    void defaultsOfBothStyles_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("fade") << int(asFade);
        QTest::newRow("centre grow") << int(asCenterGrow);
    }
    void defaultsOfBothStyles()
    {
        QFETCH(int, style);
        TJvDesktopAlert alert;
        alert.SetAlertStyle(TJvAlertStyle(style));
        const TJvCustomDesktopAlertStyleHandler *s = alert.StyleOptions();
        QCOMPARE(s->StartInterval(), 25u);
        QCOMPARE(s->StartSteps(), 10u);
        QCOMPARE(s->EndInterval(), 50u);
        QCOMPARE(s->EndSteps(), 10u);
        QCOMPARE(s->DisplayDuration(), 1400u);
        // Nothing is animated until Execute, so a new handler is idle whichever style was chosen.
        QCOMPARE(s->CurrentPhase(), Phase::Idle);
        QVERIFY(!s->TimerEnabled());
    }

    // The opacities a default fade goes through: 255 * step div 10 for the
    // steps 0 to 9 while opening, the maximum once open.
    void fadeOpeningByTimer()
    {
        TJvDesktopAlert alert;
        alert.Execute();
        TJvFadeAlertStyleHandler *style = fade(alert);
        QVERIFY(style);
        QCOMPARE(style->CurrentAlpha(), quint8(0));          // shown fully transparent
        QCOMPARE(style->CurrentPhase(), Phase::Opening);
        QVERIFY(style->AnimationTimer()->isActive());
        QCOMPARE(style->AnimationTimer()->interval(), 25);

        // Nine values for nine ticks. The first tick draws step 0, so opacity 0 is seen twice,
        // after Execute and after that tick; step 3 is 255 * 3 div 10 = 76.
        const QList<int> expected = {0, 25, 51, 76, 102, 127, 153, 178, 204};
        for (int alpha : expected) {
            style->TimerTick();
            QCOMPARE(int(style->CurrentAlpha()), alpha);
            QCOMPARE(style->CurrentPhase(), Phase::Opening);
        }
        style->TimerTick();   // the tenth: 229 for an instant, then the window whole
        QCOMPARE(int(style->CurrentAlpha()), 255);
        QCOMPARE(style->CurrentPhase(), Phase::Displaying);
        // The same timer now measures the display time: its interval changes from the 25 of an
        // opening step to the full duration.
        QCOMPARE(style->AnimationTimer()->interval(), 1400);
        QVERIFY(style->AnimationTimer()->isActive());
    }

    void fadeClosingByTimer()
    {
        TJvDesktopAlert alert;
        AlertTest::CloseLog log;
        // Attached before the alert is shown, so the log covers its whole life and the comparison
        // at the end also proves that only one close was reported.
        log.attach(alert);
        alert.Execute();
        AlertTest::openFully(alert);
        TJvFadeAlertStyleHandler *style = fade(alert);
        alert.Close(false);
        QCOMPARE(int(style->CurrentAlpha()), 255);
        QCOMPARE(style->AnimationTimer()->interval(), 50);

        // Closing counts from step 1, since the window is already at full opacity when it starts.
        // The truncated part is taken from the maximum: step 1 is 255 - 25 = 230, where the
        // opening at 10 - 1 = 9 steps has 229.
        const QList<int> expected = {230, 204, 179, 153, 128, 102, 77, 51, 26};
        for (int alpha : expected) {
            style->TimerTick();
            QCOMPARE(int(style->CurrentAlpha()), alpha);
            QVERIFY(alert.Showing());
        }
        // The tenth step reaches the minimum by the formula itself, and the same tick closes the
        // alert.
        style->TimerTick();
        QCOMPARE(int(style->CurrentAlpha()), 0);
        QVERIFY(!alert.Showing());
        QCOMPARE(log.reasons, QList<TJvDesktopAlertCloseReason>{TJvDesktopAlertCloseReason::Program});
    }

    void fadeSteps_data()
    {
        QTest::addColumn<int>("minAlpha");
        QTest::addColumn<int>("maxAlpha");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QList<int>>("opening");   // steps 0 .. steps-1
        QTest::addColumn<QList<int>>("closing");   // steps 1 .. steps
        // An opening stops one step short of the maximum, which is set separately when the last
        // tick finishes, while a closing includes its minimum as the last step.
        QTest::newRow("defaults") << 0 << 255 << 10 << QList<int>{0, 25, 51, 76, 102, 127, 153, 178, 204, 229}
                                  << QList<int>{230, 204, 179, 153, 128, 102, 77, 51, 26, 0};
        // The range is 200 - 55 = 145, so a step is 145 / 5 = 29: 55, 84, 113 on the way up and
        // 171, 142, 113 on the way down.
        QTest::newRow("narrow range") << 55 << 200 << 5 << QList<int>{55, 84, 113, 142, 171}
                                      << QList<int>{171, 142, 113, 84, 55};
        QTest::newRow("one step") << 0 << 255 << 1 << QList<int>{0} << QList<int>{0};
        QTest::newRow("equal bounds") << 90 << 90 << 3 << QList<int>{90, 90, 90} << QList<int>{90, 90, 90};
        // Bounds the wrong way round fade the other way instead of wrapping.
        QTest::newRow("max below min") << 200 << 55 << 5 << QList<int>{200, 171, 142, 113, 84}
                                       << QList<int>{84, 113, 142, 171, 200};
    }
    void fadeSteps()
    {
        QFETCH(int, minAlpha);
        QFETCH(int, maxAlpha);
        QFETCH(int, steps);
        QFETCH(QList<int>, opening);
        QFETCH(QList<int>, closing);
        QList<int> open, close;
        for (int step = 0; step < steps; ++step)
            open << TJvFadeAlertStyleHandler::OpeningAlpha(quint8(minAlpha), quint8(maxAlpha), unsigned(step),
                                                           unsigned(steps));
        for (int step = 1; step <= steps; ++step)
            close << TJvFadeAlertStyleHandler::ClosingAlpha(quint8(minAlpha), quint8(maxAlpha), unsigned(step),
                                                            unsigned(steps));
        QCOMPARE(open, opening);
        QCOMPARE(close, closing);
    }

    // A reminder (329 by 100) grows from its centre through 0 %, 10 % ... 90 %
    // and is whole after the tenth tick; the visible part is the window's mask.
    void centreGrowOpeningByTimer()
    {
        TJvDesktopAlert alert;
        alert.Location().SetHeight(100);
        alert.SetAlertStyle(asCenterGrow);
        alert.Execute();
        TJvCenterGrowAlertStyleHandler *style = grow(alert);
        QVERIFY(style);
        TJvFormDesktopAlert *window = alert.Window();
        QCOMPARE(style->CurrentPercentage(), 0.0);
        // An empty mask means no mask in Qt and would show the whole window. At 0 % the handler
        // therefore needs a region that is not empty but lies outside the window.
        QVERIFY(!window->mask().isEmpty());
        QVERIFY(window->mask().intersected(window->rect()).isEmpty());   // nothing of it visible yet

        for (int step = 0; step < 9; ++step) {
            style->TimerTick();
            QCOMPARE(style->CurrentPercentage(), step * 10.0);
            // Step 0 is left out because its rectangle is empty while the mask is the region
            // outside the window, so the two cannot agree.
            if (step > 0)
                QCOMPARE(window->mask().boundingRect(), style->CurrentRect());
        }
        // This tick is step 9, or 90 %, and also the last, so the handler goes on to the full size
        // before it returns.
        style->TimerTick();
        QCOMPARE(style->CurrentPercentage(), 100.0);
        QCOMPARE(style->CurrentRect(), QRect(0, 0, 329, 100));
        QVERIFY(window->mask().isEmpty());   // no mask: the whole window
    }

    void centreGrowClosingByTimer()
    {
        TJvDesktopAlert alert;
        alert.SetAlertStyle(asCenterGrow);
        // Set after the style, because choosing a style brings a new handler with default timing.
        alert.StyleOptions()->SetEndSteps(4);
        alert.Execute();
        AlertTest::openFully(alert);
        TJvCenterGrowAlertStyleHandler *style = grow(alert);
        alert.Close(false);
        QCOMPARE(style->CurrentPercentage(), 100.0);
        // Four steps take 25 % each from 100. The fourth would reach 0 and closes the alert
        // instead of leaving a window with nothing visible.
        const QList<double> expected = {75.0, 50.0, 25.0};
        for (double p : expected) {
            style->TimerTick();
            QCOMPARE(style->CurrentPercentage(), p);
            QCOMPARE(alert.Window()->mask().boundingRect(), style->CurrentRect());
        }
        style->TimerTick();
        QVERIFY(!alert.Showing());
    }

    void growRect_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("nothing") << QSize(329, 100) << 0.0 << QRect(164, 50, 0, 0);
        // 10 % of 329 is 32.9, so the width is 33, and the 296 left over put 148 on the left; 10
        // of 100 rows leave 45 above.
        QTest::newRow("10 %") << QSize(329, 100) << 10.0 << QRect(148, 45, 33, 10);
        // Half of 329 is 164.5, which goes to the even 164. The 165 left over halve to 82, rounded
        // down.
        QTest::newRow("half, rounded down to even") << QSize(329, 100) << 50.0 << QRect(82, 25, 164, 50);
        // 35 % of 330 is 115.5, which goes to the even 116. The height is 26.6, so 27, and the 49
        // rows left over put 24 above.
        QTest::newRow("half, rounded up to even") << QSize(330, 76) << 35.0 << QRect(107, 24, 116, 27);
        QTest::newRow("default size 15 %") << QSize(329, 76) << 15.0 << QRect(140, 32, 49, 11);
        QTest::newRow("whole") << QSize(329, 76) << 100.0 << QRect(0, 0, 329, 76);
    }
    void growRect()
    {
        QFETCH(QSize, window);
        QFETCH(double, percentage);
        QFETCH(QRect, expected);
        QCOMPARE(TJvCenterGrowAlertStyleHandler::GrowRect(window, percentage), expected);
    }

    void growthPercentagesClamp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("stored");
        QTest::newRow("above") << 150.0 << 100.0;
        QTest::newRow("below") << -5.0 << 0.0;
        // A NaN compares false with both bounds, so a plain pair of range checks would let it
        // through; it is stored as 0.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("inside") << 42.5 << 42.5;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 100.0;
    }
    void growthPercentagesClamp()
    {
        QFETCH(double, value);
        QFETCH(double, stored);
        TJvDesktopAlert alert;
        alert.SetAlertStyle(asCenterGrow);
        TJvCenterGrowAlertStyleHandler *style = grow(alert);
        style->SetMaxGrowthPercentage(value);
        style->SetMinGrowthPercentage(value);
        QCOMPARE(style->MaxGrowthPercentage(), stored);
        QCOMPARE(style->MinGrowthPercentage(), stored);
    }

    // StartSteps 0 is stored as 1: the opening takes one tick and jumps to
    // the whole window.
    void zeroStepsStoredAsOne()
    {
        TJvDesktopAlert alert;
        TJvCustomDesktopAlertStyleHandler *style = alert.StyleOptions();
        // The step count is a divisor in the opacity formula, so a stored 0 would divide by zero.
        style->SetStartSteps(0);
        style->SetEndSteps(0);
        QCOMPARE(style->StartSteps(), 1u);
        QCOMPARE(style->EndSteps(), 1u);
        alert.Execute();
        QCOMPARE(int(fade(alert)->CurrentAlpha()), 0);
        // openFully returns the number of ticks it took.
        QCOMPARE(AlertTest::openFully(alert), 1);
        QCOMPARE(int(fade(alert)->CurrentAlpha()), 255);
    }

    // A closing interval of 0 (the reminders') never ticks: the closing
    // counts as running, stands still, and the pointer timer does not start
    // it again.
    void zeroIntervalStandsStill()
    {
        TJvDesktopAlert alert;
        alert.SetAlertStyle(asCenterGrow);
        alert.StyleOptions()->SetDisplayDuration(0);
        alert.StyleOptions()->SetEndInterval(0);
        alert.Execute();
        AlertTest::openFully(alert);
        TJvCustomDesktopAlertStyleHandler *style = alert.StyleOptions();
        // A display time of 0 means no time limit: the alert goes to Idle after opening, not to
        // Displaying, and no timer runs.
        QCOMPARE(style->CurrentPhase(), Phase::Idle);   // displayed until closed
        QVERIFY(!style->TimerEnabled());

        alert.Close(false);
        QCOMPARE(style->CurrentPhase(), Phase::Closing);
        QVERIFY(style->TimerEnabled());
        // A QTimer with interval 0 would fire on each pass of the event loop, so the handler must
        // not start it. TimerEnabled() is the handler's own state and can be true while the QTimer
        // stands still.
        QVERIFY(!style->AnimationTimer()->isActive());
        alert.Window()->PointerTimerTick();
        QCOMPARE(style->CurrentStep(), 0u);
        QVERIFY(alert.Showing());
    }

    void startRestartsFromStepZero()
    {
        TJvDesktopAlert alert;
        alert.Execute();
        TJvCustomDesktopAlertStyleHandler *style = alert.StyleOptions();
        for (int i = 0; i < 4; ++i)
            style->TimerTick();
        QCOMPARE(style->CurrentStep(), 4u);
        // Called in the middle of an opening: the new phase begins at its own step 0 and does not
        // carry the 4 over.
        style->StartClosing();
        QCOMPARE(style->CurrentPhase(), Phase::Closing);
        QCOMPARE(style->CurrentStep(), 0u);
        // One tick moves the closing off step 0, so that the check after StartOpening proves a
        // reset.
        style->TimerTick();
        style->StartOpening();
        QCOMPARE(style->CurrentPhase(), Phase::Opening);
        QCOMPARE(style->CurrentStep(), 0u);
        QCOMPARE(int(fade(alert)->CurrentAlpha()), 0);
        // Jumps to the end state and stops there: the phase is Idle, not Displaying, so no display
        // time starts after it.
        style->FinishNow();
        QCOMPARE(style->CurrentPhase(), Phase::Idle);
        QVERIFY(!style->AnimationTimer()->isActive());
        QCOMPARE(int(fade(alert)->CurrentAlpha()), 255);
    }

    // Choosing a style replaces the handler: timing set before is lost.
    void styleChangeLosesTiming_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<unsigned>("duration");
        QTest::newRow("fade to grow") << int(asFade) << int(asCenterGrow) << 1400u;
        QTest::newRow("grow to fade") << int(asCenterGrow) << int(asFade) << 1400u;
        // Choosing the style already in use keeps the handler, so the 5000 survives; in the other
        // rows the default of 1400 is back.
        QTest::newRow("same style keeps it") << int(asCenterGrow) << int(asCenterGrow) << 5000u;
    }
    void styleChangeLosesTiming()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(unsigned, duration);
        TJvDesktopAlert alert;
        alert.SetAlertStyle(TJvAlertStyle(from));
        alert.StyleOptions()->SetDisplayDuration(5000);
        alert.SetAlertStyle(TJvAlertStyle(to));
        QCOMPARE(alert.StyleOptions()->DisplayDuration(), duration);
        QCOMPARE(alert.AlertStyle(), TJvAlertStyle(to));
        // The window holds the handler too and has to be given the new one, or it would go on with
        // one that has been replaced.
        QCOMPARE(alert.Window()->StyleHandler(), alert.StyleOptions());
    }

    void styleOptionsAssignCopiesValues()
    {
        TJvDesktopAlert source;
        source.SetAlertStyle(asCenterGrow);
        source.StyleOptions()->SetStartInterval(7);
        source.StyleOptions()->SetEndSteps(3);
        source.StyleOptions()->SetDisplayDuration(7000);
        grow(source)->SetMaxGrowthPercentage(80);
        TJvDesktopAlert target;
        target.SetAlertStyle(asCenterGrow);
        // The value special to the grow style, 80 %, is copied along with the shared timing. Both
        // alerts have that style, so grow() gives a handler for each.
        target.SetStyleOptions(*source.StyleOptions());
        QCOMPARE(target.StyleOptions()->StartInterval(), 7u);
        QCOMPARE(target.StyleOptions()->EndSteps(), 3u);
        QCOMPARE(target.StyleOptions()->DisplayDuration(), 7000u);
        QCOMPARE(grow(target)->MaxGrowthPercentage(), 80.0);
    }

    // The real timers: an alert with 1 ms steps and display time opens,
    // waits and closes by itself when the pointer is elsewhere.
    void realTimersRunTheWholeCycle()
    {
        TJvDesktopAlert alert;
        AlertTest::CloseLog log;
        log.attach(alert);
        TJvCustomDesktopAlertStyleHandler *style = alert.StyleOptions();
        style->SetStartInterval(1);
        style->SetEndInterval(1);
        style->SetDisplayDuration(1);
        alert.Execute();
        // qWaitFor runs the event loop, which the timers need. The 10 seconds are only an upper
        // limit; with 1 ms steps the cycle normally ends far sooner.
        QVERIFY(QTest::qWaitFor([&] { return !alert.Showing(); }, 10000));
        // Running out of display time is reported as Expired, unlike the Program that a call to
        // Close gives.
        QCOMPARE(log.reasons, QList<TJvDesktopAlertCloseReason>{TJvDesktopAlertCloseReason::Expired});
        // The window object is still there after closing, and its pointer timer must have been
        // stopped, or it would go on ticking for a hidden alert.
        QVERIFY(!alert.Window()->PointerTimer()->isActive());
    }
};

VANTORELL_TEST(TestDesktopAlertStyles)
#include "tst_DesktopAlertStyles.moc"
