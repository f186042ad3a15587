/*
 * Checks the alert window's timer cycle, its on and off switching, its ini settings and its hold
 * on the appointment alarm. Each test makes its TempFolders first and writes Tolva.Ini, where it
 * needs one, before building the window, because the constructor already reads the settings. The
 * position in the cycle shows in the interval of Timer1: a tick at 5000 ms exchanges mail and
 * leaves 15000, while a tick at the other intervals tried here checks the notes and leaves 5000.
 * Ticks are run by calling Timer1Timer, by a virtual clock or by the real timer, and recordTicks
 * notes what each one saw.
 */
#include "PlannerTestSupport.h"
#include "planner/AppointmentAlarm.h"
#include "planner/BackgroundAlerts.h"
#include "platform/ErrorReporter.h"
#include "tests/alerts/AlertTestSupport.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QTimer>
#include <limits>
#include <optional>
#include <stdexcept>

// The background-alerts window: its settings, the alert timer's cycle, and
// the switching of the checking on and off.
class TestBackgroundAlerts : public QObject
{
    Q_OBJECT

private:
    // What one tick ran, and what it saw while it ran.
    struct TickSeen
    {
        // Holds "mail" or "notes", the labels that recordTicks writes and the data tables expect.
        QString hook;
        bool mailBusy;
        bool timerActive;
        bool operator==(const TickSeen &) const = default;
    };

    // The hooks keep references to both arguments, so the list has to exist for as long as ticks
    // can run.
    static void recordTicks(TBackgroundAlerts &alerts, QList<TickSeen> &seen)
    {
        alerts.OnExchangeMail = [&] { seen.append({"mail", alerts.MailBusy, alerts.Timer1->isActive()}); };
        alerts.OnCheckMessageNotes = [&] { seen.append({"notes", alerts.MailBusy, alerts.Timer1->isActive()}); };
    }

    // Opening for writing empties the file, so a second call replaces the settings. The window
    // sees them when it is built or when LoadSettings is called.
    static void writeIni(const TempFolders &folders, const QByteArray &ini)
    {
        PlannerTest::writeFile(folders.iniDir() + "/Tolva.Ini", ini);
    }

private Q_SLOTS:
    void interval_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("ms");
        // A null byte array means that no file is written at all, which differs from a file
        // lacking the key; both must give 60 seconds.
        QTest::newRow("no settings file") << QByteArray() << 60000;
        QTest::newRow("no key") << QByteArray("[ALERTCHECK]\n") << 60000;
        // Section and key are in lower case here and in capitals elsewhere, so the lookup must
        // ignore case.
        QTest::newRow("five seconds") << QByteArray("[alertcheck]\ninterval=5\n") << 5000;
        QTest::newRow("two minutes") << QByteArray("[ALERTCHECK]\nInterval=120\n") << 120000;
        // A QTimer with interval 0 fires whenever the event loop is free, so zero has to fall back
        // to the default.
        QTest::newRow("zero would spin") << QByteArray("[ALERTCHECK]\nInterval=0\n") << 60000;
        QTest::newRow("negative") << QByteArray("[ALERTCHECK]\nInterval=-5\n") << 60000;
        QTest::newRow("not a number") << QByteArray("[ALERTCHECK]\nInterval=soon\n") << 60000;
        // QTimer takes an int of milliseconds, and 99999999 seconds would overflow it. The
        // expected value is the largest whole number of seconds that fits: 2147483647 / 1000 *
        // 1000 = 2147483000.
        QTest::newRow("longer than a timer holds")
            << QByteArray("[ALERTCHECK]\nInterval=99999999\n") << std::numeric_limits<int>::max() / 1000 * 1000;
    }
    void interval()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, ms);
        TempFolders folders;
        if (!ini.isNull())
            writeIni(folders, ini);
        TBackgroundAlerts alerts;
        QCOMPARE(alerts.Timer1->interval(), ms);
        // Building the window sets the interval but starts nothing; checking waits for
        // SetChecking(true).
        QVERIFY(!alerts.Timer1->isActive());
        QVERIFY(!alerts.Checking());
    }

    void hiddenWindowOwnedByTheMainWindow()
    {
        TempFolders folders;
        QWidget owner;
        auto *alerts = new TBackgroundAlerts(&owner);
        BackgroundAlerts = alerts;
        // Showing a widget also shows its ordinary children but not child windows, so the alerts
        // must be a window of their own to stay hidden here.
        owner.show();
        QVERIFY(alerts->isWindow());
        QVERIFY(alerts->isHidden());
        // Deleted ahead of its owner, which drops it from the owner's children; the global pointer
        // must read as null afterwards.
        delete alerts;
        QVERIFY(!BackgroundAlerts);
    }

    void setChecking()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        alerts.SetChecking(true);
        QVERIFY(alerts.Timer1->isActive());
        // Starting a running QTimer again would begin its wait afresh and put off the tick, so the
        // id is compared to detect a restart.
        const int id = alerts.Timer1->timerId();
        alerts.SetChecking(true);   // already on: the running tick is kept
        QCOMPARE(alerts.Timer1->timerId(), id);
        alerts.SetChecking(false);
        QVERIFY(!alerts.Timer1->isActive());
        // Set while the timer is stopped. Switching on must keep this value instead of going back
        // to the configured 60000, or a pause would lose the place in the cycle.
        alerts.Timer1->setInterval(5000);   // the cycle moved on meanwhile
        alerts.SetChecking(true);
        QVERIFY(alerts.Timer1->isActive());
        QCOMPARE(alerts.Timer1->interval(), 5000);
    }

    void ticksAlternate_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("hooks");
        QTest::addColumn<QList<int>>("intervals");   // after each tick
        const QStringList notesFirst{"notes", "mail", "notes", "mail"};
        const QList<int> fiveFifteen{5000, 15000, 5000, 15000};
        // From 60000 the first tick checks notes and leaves 5000, the second exchanges mail and
        // leaves 15000, and the third checks notes again.
        QTest::newRow("default interval") << QByteArray() << notesFirst << fiveFifteen;
        // A configured interval of 5 seconds equals the one that marks a mail tick, so the cycle
        // begins with mail.
        QTest::newRow("interval of 5 s: mail first")
            << QByteArray("[ALERTCHECK]\nInterval=5\n") << QStringList{"mail", "notes", "mail", "notes"}
            << QList<int>{15000, 5000, 15000, 5000};
        // 15000 is what a mail tick leaves behind, so a tick at that interval has to check notes.
        QTest::newRow("interval of 15 s is no mail tick") << QByteArray("[ALERTCHECK]\nInterval=15\n") << notesFirst
                                                          << fiveFifteen;
    }
    void ticksAlternate()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, hooks);
        QFETCH(QList<int>, intervals);
        TempFolders folders;
        if (!ini.isNull())
            writeIni(folders, ini);
        TBackgroundAlerts alerts;
        QList<TickSeen> seen;
        recordTicks(alerts, seen);
        alerts.SetChecking(true);
        for (int i = 0; i < hooks.size(); ++i) {
            // Called directly, so no time passes; the tick picks its hook by the interval the
            // timer holds at that moment.
            alerts.Timer1Timer();
            QCOMPARE(seen.size(), i + 1);
            // Mail runs with MailBusy set; each hook runs with the timer off.
            QCOMPARE(seen.last(), (TickSeen{hooks[i], hooks[i] == u"mail", false}));
            // The busy flag is set for the mail hook alone and must be clear again once the tick
            // returns.
            QVERIFY(!alerts.MailBusy);
            QVERIFY(alerts.Timer1->isActive());
            QCOMPARE(alerts.Timer1->interval(), intervals[i]);
        }
    }

    // On the test's clock: after SetChecking(true) the first tick comes
    // after the configured interval; from then on note checks and mail
    // exchanges alternate, 5 s after a note check and 15 s after a mail
    // exchange, and nothing runs in between.
    void cycleOnTheClock_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("hooks");
        QTest::addColumn<QList<int>>("delays");   // ms after the previous tick (the first: after switching on)
        const QStringList notesFirst{"notes", "mail", "notes", "mail", "notes"};
        QTest::newRow("default interval") << QByteArray() << notesFirst << QList<int>{60000, 5000, 15000, 5000, 15000};
        QTest::newRow("30 s") << QByteArray("[ALERTCHECK]\nInterval=30\n") << notesFirst
                              << QList<int>{30000, 5000, 15000, 5000, 15000};
        QTest::newRow("5 s: mail first") << QByteArray("[ALERTCHECK]\nInterval=5\n")
                                         << QStringList{"mail", "notes", "mail", "notes"}
                                         << QList<int>{5000, 15000, 5000, 15000};
    }
    void cycleOnTheClock()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, hooks);
        QFETCH(QList<int>, delays);
        TempFolders folders;
        if (!ini.isNull())
            writeIni(folders, ini);
        TBackgroundAlerts alerts;
        QList<TickSeen> seen;
        recordTicks(alerts, seen);
        AlertTest::VirtualClock clock({&alerts});
        // Ten minutes is far beyond each interval in the table, so silence shows that the window
        // does not start checking by itself.
        clock.advance(10 * 60 * 1000);   // nothing before log-on
        QVERIFY(seen.isEmpty());
        alerts.SetChecking(true);
        for (int i = 0; i < hooks.size(); ++i) {
            // Stopping one millisecond short and then adding it pins the exact moment: for the
            // default, nothing at 59999 ms and the note check at 60000.
            clock.advance(delays[i] - 1);
            QCOMPARE(seen.size(), i);
            clock.advance(1);
            QCOMPARE(seen.size(), i + 1);
            QCOMPARE(seen.last(), (TickSeen{hooks[i], hooks[i] == u"mail", false}));
            QVERIFY(!alerts.MailBusy);
        }
    }

    // On the test's clock: switching the checking off stops the cycle where
    // it stands and switching it on resumes it; a pause gives back the state
    // it found, so checking that was off stays off, and a log-off during a
    // pause keeps it off.
    void pausingOnTheClock_data()
    {
        QTest::addColumn<bool>("onBefore");
        QTest::addColumn<int>("how");   // 0 SetChecking(false), later (true); 1 a pause; 2 SetChecking(false) in a pause
        QTest::addColumn<bool>("runsAfter");
        QTest::newRow("switched off, then on again") << true << 0 << true;
        QTest::newRow("paused while on") << true << 1 << true;
        QTest::newRow("paused while off is not switched on") << false << 1 << false;
        QTest::newRow("switched off during a pause") << true << 2 << false;
    }
    void pausingOnTheClock()
    {
        QFETCH(bool, onBefore);
        QFETCH(int, how);
        QFETCH(bool, runsAfter);
        TempFolders folders;
        TBackgroundAlerts alerts;
        QList<TickSeen> seen;
        recordTicks(alerts, seen);
        AlertTest::VirtualClock clock({&alerts});
        alerts.SetChecking(true);
        // Brings each row to the same place in the cycle, whatever onBefore says, so that the
        // later checks can share their times.
        clock.advance(60000);   // the note check; the mail exchange is next, 5 s on
        QCOMPARE(seen.size(), 1);
        alerts.SetChecking(onBefore);
        {
            // An optional lets the rows with a pause create it inside this block and have it end
            // at the closing brace, while the row for plain switching goes without one.
            std::optional<TBackgroundAlerts::PauseChecking> pause;
            if (how == 0)
                alerts.SetChecking(false);
            else
                pause.emplace(&alerts);
            // Switching off while the pause holds the timer must change what the pause gives back,
            // as happens on a log-off.
            if (how == 2)
                alerts.SetChecking(false);
            // An hour would hold many ticks if the timer were still running.
            clock.advance(60 * 60 * 1000);
            QCOMPARE(seen.size(), 1);   // nothing ran meanwhile
            if (how == 0)
                alerts.SetChecking(true);
        }
        QCOMPARE(alerts.Checking(), runsAfter);
        QCOMPARE(alerts.Timer1->isActive(), runsAfter);
        // After resuming, the 5 second wait starts over in full: nothing at 4999 ms and the mail
        // exchange one millisecond later.
        clock.advance(4999);
        QCOMPARE(seen.size(), 1);
        clock.advance(1);
        QCOMPARE(seen.size(), runsAfter ? 2 : 1);
        if (runsAfter)
            QCOMPARE(seen.last().hook, QStringLiteral("mail"));   // the cycle resumes where it stood
        // A further hour shows that checking which was left off does not come back later.
        clock.advance(60 * 60 * 1000);
        if (!runsAfter)
            QCOMPARE(seen.size(), 1);
    }

    void tickWithoutHooksStillAlternates()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        alerts.SetChecking(true);
        // Neither hook is set, so the tick must skip the call and still move the interval on, from
        // 60000 to 5000 and then to 15000.
        alerts.Timer1Timer();
        QCOMPARE(alerts.Timer1->interval(), 5000);
        alerts.Timer1Timer();
        QCOMPARE(alerts.Timer1->interval(), 15000);
        QVERIFY(alerts.Timer1->isActive());
    }

    void theTimerRunsTheTick()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        QList<TickSeen> seen;
        recordTicks(alerts, seen);
        // Replaces the 60 second wait with 10 ms. Since the value is not 5000, the tick still
        // counts as a note check.
        alerts.Timer1->setInterval(10);
        alerts.SetChecking(true);
        // This case runs on the real event loop, which QTRY_COMPARE keeps turning until the count
        // is reached or its time runs out. The next tick is 5 seconds away, so the count stays at
        // one for the checks below.
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.first().hook, QStringLiteral("notes"));
        QCOMPARE(alerts.Timer1->interval(), 5000);
        QVERIFY(alerts.Timer1->isActive());
    }

    void anErrorEndsOnlyItsOwnTick_data()
    {
        QTest::addColumn<bool>("mailTick");
        QTest::addColumn<int>("intervalAfter");
        QTest::newRow("mail exchange raises") << true << 15000;
        QTest::newRow("note check raises") << false << 5000;
    }
    void anErrorEndsOnlyItsOwnTick()
    {
        QFETCH(bool, mailTick);
        QFETCH(int, intervalAfter);
        TempFolders folders;
        TBackgroundAlerts alerts;
        QStringList reported;
        // Collects errors for as long as it lives. The list is declared before it and so outlives
        // it.
        ScopedErrorReporter reporter([&](std::exception_ptr error) { reported << exceptionMessage(error); });
        const auto fail = [] { throw std::runtime_error("server went away"); };
        alerts.OnExchangeMail = fail;
        alerts.OnCheckMessageNotes = fail;
        // The interval chooses the hook that fails: 5000 leads to the mail exchange, 60000 to the
        // note check.
        alerts.Timer1->setInterval(mailTick ? 5000 : 60000);
        alerts.SetChecking(true);
        // The exception must not leave the tick. It is reported once, and the busy flag, the
        // restart of the timer and the step to the next interval must all happen despite it;
        // otherwise one lost connection would end the checking.
        alerts.Timer1Timer();
        QCOMPARE(reported, QStringList{"server went away"});
        QVERIFY(!alerts.MailBusy);
        QVERIFY(alerts.Timer1->isActive());
        QCOMPARE(alerts.Timer1->interval(), intervalAfter);
    }

    void switchingDuringATick_data()
    {
        QTest::addColumn<bool>("onBefore");
        QTest::addColumn<int>("during");   // -1 nothing, 0 SetChecking(false), 1 SetChecking(true)
        QTest::addColumn<bool>("onAfter");
        QTest::newRow("left alone") << true << -1 << true;
        QTest::newRow("switched off meanwhile stays off") << true << 0 << false;
        QTest::newRow("switched on meanwhile starts after the tick") << false << 1 << true;
        QTest::newRow("a tick run while off leaves it off") << false << -1 << false;
    }
    void switchingDuringATick()
    {
        QFETCH(bool, onBefore);
        QFETCH(int, during);
        QFETCH(bool, onAfter);
        TempFolders folders;
        TBackgroundAlerts alerts;
        // Makes the tick a mail tick, the one whose hook this test sets.
        alerts.Timer1->setInterval(5000);
        alerts.SetChecking(onBefore);
        // Starts as true so that the check below fails if the hook never runs.
        bool activeAfterSwitch = true;
        int nested = 0;
        alerts.OnExchangeMail = [&] {
            // SetChecking(true) inside a tick must not start the timer at once; the wish takes
            // effect when the tick ends. A value of -1 leaves the state alone.
            if (during >= 0)
                alerts.SetChecking(during == 1);
            // A tick never runs inside another, nor does the timer run meanwhile.
            activeAfterSwitch = alerts.Timer1->isActive();
            // The inner call has to return without running a hook. If it ran the mail hook again,
            // nested would pass 1 or the calls would not end.
            alerts.Timer1Timer();
            ++nested;
        };
        alerts.Timer1Timer();
        QCOMPARE(nested, 1);
        QVERIFY(!activeAfterSwitch);
        QCOMPARE(alerts.Timer1->isActive(), onAfter);
        // The cycle moves on even when the tick was run while checking was off.
        QCOMPARE(alerts.Timer1->interval(), 15000);
    }

    void pauseGivesBackWhatItFound_data()
    {
        QTest::addColumn<bool>("onBefore");
        QTest::addColumn<int>("during");   // -1 nothing, 0 SetChecking(false), 1 SetChecking(true)
        QTest::addColumn<bool>("onAfter");
        QTest::newRow("on stays on") << true << -1 << true;
        QTest::newRow("off is not forced on") << false << -1 << false;
        QTest::newRow("switched off meanwhile (log-off)") << true << 0 << false;
        QTest::newRow("switched on meanwhile (log-on)") << false << 1 << true;
    }
    void pauseGivesBackWhatItFound()
    {
        QFETCH(bool, onBefore);
        QFETCH(int, during);
        QFETCH(bool, onAfter);
        TempFolders folders;
        TBackgroundAlerts alerts;
        alerts.SetChecking(onBefore);
        {
            // The pause stops the timer at once and lasts until the end of this block.
            TBackgroundAlerts::PauseChecking pause(&alerts);
            QVERIFY(!alerts.Timer1->isActive());
            if (during >= 0)
                alerts.SetChecking(during == 1);
            // Even SetChecking(true) must not start the timer during a pause; it changes the state
            // that applies afterwards.
            QVERIFY(!alerts.Timer1->isActive());
        }
        QCOMPARE(alerts.Timer1->isActive(), onAfter);
        // Once no pause is left, the wanted state and the running timer have to agree.
        QCOMPARE(alerts.Checking(), onAfter);
    }

    void nestedPausesEndWithTheLast()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        alerts.SetChecking(true);
        // Held by pointer so that the test can end the outer pause at a chosen moment, after the
        // inner one has left its block.
        auto outer = std::make_unique<TBackgroundAlerts::PauseChecking>(&alerts);
        {
            TBackgroundAlerts::PauseChecking inner(&alerts);
        }
        // The end of the inner pause must not start the timer while the outer one still holds it.
        QVERIFY(!alerts.Timer1->isActive());
        outer.reset();
        QVERIFY(alerts.Timer1->isActive());
    }

    void pauseOutlivingTheWindowIsHarmless()
    {
        TempFolders folders;
        auto alerts = std::make_unique<TBackgroundAlerts>();
        // Locals are destroyed in reverse order, so the pause would normally go first. The
        // explicit reset destroys the window early, and the pause's destructor then has to cope
        // with its absence.
        TBackgroundAlerts::PauseChecking pause(alerts.get());
        alerts.reset();
    }

    void readingTheSettingsRestartsTheCycle()
    {
        TempFolders folders;
        writeIni(folders, "[ALERTCHECK]\nInterval=30\n");
        TBackgroundAlerts alerts;
        QList<TickSeen> seen;
        recordTicks(alerts, seen);
        alerts.SetChecking(true);
        // Uses up the first note check, so the interval becomes 5000 and mail would be next.
        alerts.Timer1Timer();
        QCOMPARE(alerts.Timer1->interval(), 5000);
        // Goes back to the configured 30000 without stopping the timer. The pending mail turn is
        // dropped, so the next tick checks notes again.
        alerts.LoadSettings();
        QCOMPARE(alerts.Timer1->interval(), 30000);
        QVERIFY(alerts.Timer1->isActive());
        alerts.Timer1Timer();
        QCOMPARE(seen.last().hook, QStringLiteral("notes"));
    }

    void colourLists_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("priorities");
        QTest::newRow("no sections") << QByteArray("[ALERTCHECK]\nInterval=60\n") << QStringList() << QStringList();
        // The lists hold values without their names, in the order of the file and not sorted by
        // name: Personal, Business, Other gives 255, 65280, 16711680.
        QTest::newRow("in file order")
            << QByteArray("[Task Categories]\nPersonal=255\nBusiness=65280\nOther=16711680\n"
                          "[Task Priorities]\nLow=8421504\nHigh=255\n")
            << QStringList{"255", "65280", "16711680"} << QStringList{"8421504", "255"};
        // The first equals sign ends the name, so "Odd=12=34" gives "12=34". A name with nothing
        // after the sign still takes a place in the list, as an empty string.
        QTest::newRow("text after the first equals sign")
            << QByteArray("[task categories]\nOdd=12=34\nEmpty=\n") << QStringList{"12=34", ""} << QStringList();
    }
    void colourLists()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, priorities);
        TempFolders folders;
        writeIni(folders, ini);
        TBackgroundAlerts alerts;
        QCOMPARE(alerts.CategoryColors, categories);
        // Both sections are checked from the same file, so entries of one must not turn up in the
        // list of the other.
        QCOMPARE(alerts.PriorityColors, priorities);
        // Read again, the lists are replaced, not extended.
        alerts.LoadSettings();
        QCOMPARE(alerts.CategoryColors, categories);
    }

    void coloursSavedTwiceGiveTheLast()
    {
        TempFolders folders;
        writeIni(folders, "[Task Categories]\nA=1\nB=2\n");
        TBackgroundAlerts alerts;
        // The new file has one entry where the old one had two; after reloading, neither old value
        // may remain.
        writeIni(folders, "[Task Categories]\nA=3\n");
        alerts.LoadSettings();
        QCOMPARE(alerts.CategoryColors, QStringList{"3"});
    }

    void snooze_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("minutes");
        QTest::newRow("default") << QByteArray() << 5;
        QTest::newRow("ten") << QByteArray("[Diary]\nSnooze=10\n") << 10;
        // A snooze of zero would make an alarm due again at the next poll, so it is treated like a
        // missing key and gives 5.
        QTest::newRow("zero takes the default") << QByteArray("[Diary]\nSnooze=0\n") << 5;
    }
    void snooze()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, minutes);
        TempFolders folders;
        if (!ini.isNull())
            writeIni(folders, ini);
        TBackgroundAlerts alerts;
        QCOMPARE(alerts.JvTFAlarm1->DefaultSnoozeMins, minutes);
        // Unlike Timer1, the appointment alarm is enabled by the constructor and does not wait for
        // SetChecking.
        QVERIFY(alerts.JvTFAlarm1->Enabled());   // on from the start
    }

    void hooksRunAndReportTheirErrors()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        alerts.ShowTasksReminder();   // no hook yet: nothing happens
        int shown = 0;
        alerts.OnShowTasksReminder = [&] {
            // Counted before the throw, so shown proves that the hook ran and was not merely
            // skipped.
            ++shown;
            throw std::runtime_error("tasks table missing");
        };
        QStringList reported;
        ScopedErrorReporter reporter([&](std::exception_ptr error) { reported << exceptionMessage(error); });
        // The error must end up with the reporter and not leave the call, as in the timer ticks.
        alerts.ShowTasksReminder();
        QCOMPARE(shown, 1);
        QCOMPARE(reported, QStringList{"tasks table missing"});
    }

    void appointmentAlarmAtLogOn()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        auto store = std::make_unique<PlannerTest::MemoryStore>();
        // Taken before the move: the window owns the store afterwards, so this pointer is good for
        // as long as alerts lives.
        PlannerTest::MemoryStore *memory = store.get();
        alerts.SetScheduleStore(std::move(store));
        QCOMPARE(alerts.ScheduleStore(), memory);
        // The alarm must be given the same store that the window holds, not another one.
        QCOMPARE(alerts.JvTFAlarm1->Store(), memory);

        alerts.StartAppointmentAlarm(QStringLiteral("ANNA"));
        alerts.StartAppointmentAlarm(QStringLiteral("BEN"));   // the next log-on replaces the schedule
        QCOMPARE(alerts.JvTFAlarm1->Schedules(), QStringList{"BEN"});
        QVERIFY(alerts.JvTFAlarm1->Enabled());
        // Polled by hand so that the test need not wait for the alarm's timer. The single
        // question, for BEN, shows that ANNA is no longer asked about.
        alerts.JvTFAlarm1->Poll();
        QCOMPARE(memory->asked.size(), 1);
        QCOMPARE(memory->asked.first().first, QStringLiteral("BEN"));

        alerts.StopAppointmentAlarm();
        QVERIFY(!alerts.JvTFAlarm1->Enabled());
        // Stopping also drops the schedule, so a later start cannot ring for the user who logged
        // off.
        QVERIFY(alerts.JvTFAlarm1->Schedules().isEmpty());
    }
};

VANTORELL_TEST(TestBackgroundAlerts)
#include "tst_BackgroundAlerts.moc"
