/*
 * Checks when the appointment alarm rings, stays quiet or queries its store, by calling Poll
 * directly instead of waiting for the timer. Apart from the check of the poll interval, each case
 * builds a Fixture, adds appointments to its store, polls at chosen moments and compares the IDs
 * collected in rings. The alarm takes the time from its Clock hook, so hours pass at once. Some
 * cases replace the OnAlarm handler to snooze, dismiss, switch off or poll again from inside a
 * ring.
 */
#include "PlannerTestSupport.h"
#include "planner/AppointmentAlarm.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QTimer>

using PlannerTest::appointment;

// The diary's appointment alarm, driven poll by poll on a clock of the
// test's own.
class TestAppointmentAlarm : public QObject
{
    Q_OBJECT

private:
    const QDateTime nine{QDate(2024, 3, 14), QTime(9, 0)};

    // An alarm holding the schedule "ANNA" of the store, enabled, whose
    // clock reads `now`, recording the appointments it rings for.
    struct Fixture
    {
        // Declared before the alarm so that it is destroyed after it, as the alarm is given a
        // plain pointer to it.
        PlannerTest::MemoryStore store;
        TJvTFAlarm alarm;
        QDateTime now;
        QStringList rings;

        explicit Fixture(const QDateTime &start) : now(start)
        {
            alarm.SetStore(&store);
            alarm.AddSchedule(QStringLiteral("ANNA"));
            // This lambda and the next capture this, so a Fixture must stay at one address while
            // its alarm can still call them.
            alarm.Clock = [this] { return now; };
            alarm.OnAlarm = [this](const AlarmAppointment &appt, int &, bool &) { rings.append(appt.ApptID); };
            alarm.SetEnabled(true);
        }
        // The clock must be set before the poll, because the alarm reads it to decide what is due.
        void pollAt(const QDateTime &at)
        {
            now = at;
            alarm.Poll();
        }
    };

private Q_SLOTS:
    void pollsEveryTenSeconds()
    {
        TJvTFAlarm alarm;
        QCOMPARE(alarm.PollTimer()->interval(), 10000);
        QVERIFY(!alarm.Enabled());
        alarm.SetEnabled(true);
        QVERIFY(alarm.PollTimer()->isActive());
        alarm.SetEnabled(false);
        QVERIFY(!alarm.PollTimer()->isActive());
    }

    void asksTheStoreForTodayOfEachSchedule()
    {
        Fixture f(nine);
        f.alarm.AddSchedule(QStringLiteral("BEN"));
        f.alarm.AddSchedule(QStringLiteral("anna"));   // held already
        // Names are matched without regard to case, and the list keeps the first spelling and the
        // order of adding.
        QCOMPARE(f.alarm.Schedules(), QStringList({"ANNA", "BEN"}));
        f.alarm.Poll();
        const QList<QPair<QString, QDate>> expected{{"ANNA", nine.date()}, {"BEN", nine.date()}};
        QCOMPARE(f.store.asked, expected);
    }

    void restsWhileDisabledOrWithoutStore()
    {
        Fixture f(nine);
        // Due at the clock's time, so the silence below comes from the switch or the missing store
        // and not from the hour.
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), nine));
        f.alarm.SetEnabled(false);
        f.alarm.Poll();
        QVERIFY(f.store.asked.isEmpty());
        f.alarm.SetEnabled(true);
        // Enabled again but without a store, Poll has to return without ringing.
        f.alarm.SetStore(nullptr);
        f.alarm.Poll();
        QVERIFY(f.rings.isEmpty());
    }

    void ringsOnceTheAlarmTimeHasCome_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("advance");
        QTest::addColumn<bool>("alarmOn");
        QTest::addColumn<bool>("rings");
        const QDateTime start(QDate(2024, 3, 14), QTime(10, 0));
        QTest::newRow("a second early") << start.addSecs(-1) << 0 << true << false;
        QTest::newRow("at the start") << start << 0 << true << true;
        // Being late is no reason to stay quiet: at 13:00 the 10:00 appointment still rings.
        QTest::newRow("long after the start") << start.addSecs(3 * 3600) << 0 << true << true;
        // With an advance of 15 minutes the alarm time is 09:45: this row polls at 09:44 and must
        // stay quiet, the next polls at 09:45 and must ring.
        QTest::newRow("advance not reached") << start.addSecs(-16 * 60) << 15 << true << false;
        QTest::newRow("advance reached") << start.addSecs(-15 * 60) << 15 << true << true;
        QTest::newRow("alarm switched off") << start.addSecs(60) << 0 << false << false;
    }
    void ringsOnceTheAlarmTimeHasCome()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, advance);
        QFETCH(bool, alarmOn);
        QFETCH(bool, rings);
        Fixture f(now);
        AlarmAppointment appt = appointment(QStringLiteral("A1"), QDateTime(QDate(2024, 3, 14), QTime(10, 0)), advance);
        appt.AlarmEnabled = alarmOn;
        f.store.add(QStringLiteral("ANNA"), appt);
        f.alarm.Poll();
        QCOMPARE(f.rings, rings ? QStringList{"A1"} : QStringList{});
    }

    void ringsAgainEverySnooze()
    {
        Fixture f(nine);
        f.alarm.DefaultSnoozeMins = 5;
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), nine));
        // The first ring comes at 09:00:10, and the snooze counts from that ring, not from the
        // start of the appointment. So the poll at 09:05:09 is still quiet, while those at
        // 09:05:10 and 09:10:10 ring again.
        f.pollAt(nine.addSecs(10));
        f.pollAt(nine.addSecs(20));
        f.pollAt(nine.addSecs(10 + 5 * 60 - 1));
        QCOMPARE(f.rings.size(), 1);
        f.pollAt(nine.addSecs(10 + 5 * 60));
        QCOMPARE(f.rings.size(), 2);
        f.pollAt(nine.addSecs(10 + 10 * 60));
        QCOMPARE(f.rings.size(), 3);
    }

    void handlerMaySetTheSnoozeOrDismiss()
    {
        Fixture f(nine);
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("SNOOZE1"), nine));
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("DISMISS"), nine));
        f.alarm.OnAlarm = [&](const AlarmAppointment &appt, int &snooze, bool &dismiss) {
            // The handler receives the default snooze and a cleared dismiss flag on each ring,
            // repeated ones included, so a snooze of 1 set last time is not carried over.
            QCOMPARE(snooze, f.alarm.DefaultSnoozeMins);
            QVERIFY(!dismiss);
            f.rings.append(appt.ApptID);
            if (appt.ApptID == u"SNOOZE1")
                snooze = 1;
            else
                dismiss = true;
        };
        f.pollAt(nine);
        f.pollAt(nine.addSecs(60));
        f.pollAt(nine.addSecs(120));
        // Both ring at 09:00 in the order they were added; at 09:01 and 09:02 just the snoozed one
        // returns, as its handler sets one minute again each time.
        QCOMPARE(f.rings, QStringList({"SNOOZE1", "DISMISS", "SNOOZE1", "SNOOZE1"}));
        QVERIFY(f.alarm.Dismissed(QStringLiteral("DISMISS")));
    }

    void dismissedRingsNoMoreUntilMoved()
    {
        Fixture f(nine);
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), nine));
        f.pollAt(nine);
        f.alarm.DismissAppt(QStringLiteral("A1"));
        f.pollAt(nine.addSecs(3600));
        QCOMPARE(f.rings, QStringList{"A1"});

        // Moved to later in the day: a new alarm, which rings when due.
        f.store.schedules[QStringLiteral("ANNA")][0] = appointment(QStringLiteral("A1"), nine.addSecs(2 * 3600));
        // The appointment now starts at 11:00, so at 10:00:10 it is not yet due. The dismissal
        // belonged to the old time and must not silence the new one, although the ID is the same.
        f.pollAt(nine.addSecs(3600 + 10));
        QCOMPARE(f.rings.size(), 1);
        f.pollAt(nine.addSecs(2 * 3600));
        QCOMPARE(f.rings, QStringList({"A1", "A1"}));
    }

    void dismissedBeforeItRangStaysQuiet()
    {
        Fixture f(nine);
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), nine));
        // No poll has seen A1 yet, so the dismissal has to be remembered for an appointment the
        // alarm has not met.
        f.alarm.DismissAppt(QStringLiteral("A1"));
        f.pollAt(nine.addSecs(60));
        QVERIFY(f.rings.isEmpty());
    }

    void sharedAppointmentRingsOnce()
    {
        Fixture f(nine);
        f.alarm.AddSchedule(QStringLiteral("BEN"));
        const AlarmAppointment shared = appointment(QStringLiteral("S1"), nine);
        f.store.add(QStringLiteral("ANNA"), shared);
        f.store.add(QStringLiteral("BEN"), shared);
        f.pollAt(nine);
        // Both schedules hold S1, so the alarm has to recognise the ID within a single poll to
        // avoid a second ring.
        QCOMPARE(f.rings, QStringList{"S1"});
    }

    void clearingTheSchedulesForgetsTheRings()
    {
        Fixture f(nine);
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), nine));
        f.pollAt(nine);
        // Dismissed on purpose: the ring expected at 09:00:20 shows that ClearSchedules drops
        // dismissals too, not just snoozes.
        f.alarm.DismissAppt(QStringLiteral("A1"));
        f.alarm.ClearSchedules();
        QVERIFY(f.alarm.Schedules().isEmpty());
        f.pollAt(nine.addSecs(10));
        QCOMPARE(f.rings.size(), 1);   // holds nothing now
        f.alarm.AddSchedule(QStringLiteral("ANNA"));
        f.pollAt(nine.addSecs(20));
        QCOMPARE(f.rings.size(), 2);   // a fresh start for the schedule
    }

    void handlerSwitchingTheAlarmOffEndsThePoll()
    {
        Fixture f(nine);
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), nine));
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("A2"), nine));
        f.alarm.OnAlarm = [&](const AlarmAppointment &appt, int &, bool &) {
            f.rings.append(appt.ApptID);
            // A2 is due as well, so the poll must look at the enabled state again after each
            // handler and leave the rest of its list alone.
            f.alarm.SetEnabled(false);
        };
        f.pollAt(nine);
        QCOMPARE(f.rings, QStringList{"A1"});
    }

    void nestedPollIsSkipped()
    {
        Fixture f(nine);
        f.store.add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), nine));
        // With no snooze A1 is due again at once, so the guard against nested polls is what keeps
        // the count at one.
        f.alarm.DefaultSnoozeMins = 0;
        f.alarm.OnAlarm = [&](const AlarmAppointment &appt, int &, bool &) {
            f.rings.append(appt.ApptID);
            f.alarm.Poll();   // as if the timer fired while the handler shows a box
        };
        f.pollAt(nine);
        QCOMPARE(f.rings, QStringList{"A1"});
        // A single question shows that the inner Poll returned before it reached the store.
        QCOMPARE(f.store.asked.size(), 1);
    }
};

// The moc file included below is needed because a Q_OBJECT class is declared in this source file
// and not in a header.
VANTORELL_TEST(TestAppointmentAlarm)
#include "tst_AppointmentAlarm.moc"
