/*
 * Raises diary reminders, note-like alerts and new-mail alerts in a TBackgroundAlerts window and
 * checks how they are set up, stack, close and answer their buttons. The appointment tests go
 * through Fixture: an appointment goes into the memory store, pollAt moves the test's clock and
 * polls the alarm once, and the reminders are read back from OpenAlerts. The other tests make
 * alerts with NewAlert, which shows nothing until Execute. Stack position, sound check and help
 * opener are shared state, so they are set before a test or put back after use. Closed alerts are
 * deleted later, so flushDeletes has to run before a test judges which objects are left.
 */
#include "PlannerTestSupport.h"
#include "core/AlertSound.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertImages.h"
#include "core/DesktopAlertStack.h"
#include "core/DesktopAlertWindow.h"
#include "planner/AppointmentAlarm.h"
#include "planner/BackgroundAlerts.h"
#include "planner/DiaryReminder.h"
#include "platform/Help.h"
#include "tests/alerts/AlertTestSupport.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QUrl>

using PlannerTest::appointment;
using Reason = TJvDesktopAlertCloseReason;

// The alerts of the background-alerts window: the diary reminder raised by
// the appointment alarm, the buttons the alerts share, and the program's
// closing of all alerts.
class TestBackgroundAlertsAlerts : public QObject
{
    Q_OBJECT

private:
    // Held from initTestCase to cleanupTestCase, so it covers the whole run rather than a single
    // test.
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;
    // The check that init replaced; cleanup hands it back.
    AlertSound::OutputCheck m_savedCheck;

    // A window whose alarm holds "ANNA" of a store in memory, on a clock of
    // the test's own, with the alert sound in the start-up folder and an
    // audio output to play it on.
    struct Fixture
    {
        // Members are built in this order and destroyed in reverse, so the temporary folders exist
        // before the window is made and outlast it.
        TempFolders folders;
        TBackgroundAlerts alerts;
        // Not owned: the window receives the store in the constructor, and this pointer only lets
        // tests add appointments to it afterwards.
        PlannerTest::MemoryStore *store = nullptr;
        // The alarm reads this through its Clock, so time stands still until pollAt changes it.
        QDateTime now{QDate(2024, 3, 14), QTime(9, 0)};

        // The sound file, the store and the clock are all in place before the alarm is started.
        // The Clock lambda keeps this fixture's address, so a fixture has to stay where it was
        // built.
        Fixture()
        {
            PlannerTest::writeWave(folders.startupDir() + "/notify.wav");
            auto memory = std::make_unique<PlannerTest::MemoryStore>();
            // Taken before the move below, which leaves the unique_ptr empty.
            store = memory.get();
            alerts.SetScheduleStore(std::move(memory));
            alerts.JvTFAlarm1->Clock = [this] { return now; };
            alerts.StartAppointmentAlarm(QStringLiteral("ANNA"));
        }
        // Sets the time first, since the poll reads it. The argument may be now itself, as in
        // pollAt(f.now); the assignment then changes nothing.
        void pollAt(const QDateTime &at)
        {
            now = at;
            alerts.JvTFAlarm1->Poll();
        }
        // Picks the reminders by their header text among the open alerts, so a closed reminder
        // drops out at once, even before it is deleted. The order is that of OpenAlerts.
        QList<TJvDesktopAlert *> reminders() const
        {
            QList<TJvDesktopAlert *> found;
            for (TJvDesktopAlert *alert : alerts.OpenAlerts()) {
                if (alert->HeaderText == u"Diary Reminder")
                    found.append(alert);
            }
            return found;
        }
    };

    // An alert of the window that stands for a message-note alert: it pauses
    // the checking while it handles its close, and deletes its note only
    // when the user closed it.
    static TJvDesktopAlert *noteLikeAlert(TBackgroundAlerts &alerts, int messageID, QList<Reason> &reasons,
                                          QList<int> &deleted)
    {
        TJvDesktopAlert *alert = alerts.NewAlert(alerts.Image3, QColor(215, 255, 215), QStringLiteral("From: Ben"));
        // The message number travels in the Tag, from which OnClose reads it back.
        alert->Tag = messageID;
        TJvDesktopAlertButtonItem *reply = alert->Buttons().Add();
        reply->ImageIndex = TBackgroundAlerts::ReplyImage;
        reply->Tag = messageID;
        // Both lists are captured by reference, so they have to exist whenever this alert closes.
        alert->OnClose = [&alerts, &reasons, &deleted](TJvDesktopAlert *sender, Reason reason) {
            // Lasts to the end of the handler. Afterwards the timer is as it was before: running
            // again if it ran, still off if it was off.
            TBackgroundAlerts::PauseChecking pause(&alerts);
            reasons.append(reason);
            // A program's close is recorded in reasons only. With Tag 51, a close by the user also
            // makes deleted {51}.
            if (closedByUser(reason))
                deleted.append(sender->Tag);
        };
        alert->Execute();
        AlertTest::openFully(*alert);
        return alert;
    }

    // True when some pixel of the image is not transparent.
    static bool drawnOn(const QImage &image)
    {
        // In ARGB32 an image without an alpha channel becomes opaque throughout and so counts as
        // drawn. A null image has no rows, so the loops are skipped and the answer is false.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            for (int x = 0; x < argb.width(); ++x) {
                if (qAlpha(argb.pixel(x, y)) != 0)
                    return true;
            }
        }
        return false;
    }

    static QString makeHelpPages(const TempFolders &folders, const QList<int> &contexts)
    {
        const QString help = folders.programDir() + QStringLiteral("/help");
        QDir().mkpath(help);
        for (int context : contexts)
            PlannerTest::writeFile(help + QStringLiteral("/%1.html").arg(context), "<html><body>Topic</body></html>");
        return help;
    }

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    // Qt Test runs this before each test function and again before each data row, so no row
    // inherits the pointer or stack position of the one before.
    void init()
    {
        AlertTest::parkCursor();
        TJvDesktopAlertStack::Shared()->SetPosition(dapBottomRight);
        // Answers that there is an output whatever the machine has, so the play counts come out
        // the same everywhere.
        m_savedCheck = AlertSound::SetOutputCheck([] { return true; });
    }
    // Runs after a failed check too, since that only returns from the test function. The replaced
    // sound check therefore never leaks into the next test.
    void cleanup()
    {
        AlertSound::SetOutputCheck(m_savedCheck);
        AlertTest::flushDeletes();
    }

    void reminderRaisedByTheAlarm()
    {
        Fixture f;
        const QDateTime start(f.now.date(), QTime(10, 0));
        const AlarmAppointment appt = appointment(QStringLiteral("APPT-1"), start, 15, QStringLiteral("Budget & plan"));
        f.store->add(QStringLiteral("ANNA"), appt);

        // The appointment is at 10:00 with 15 minutes' notice. 9:44 is a minute too early, so
        // there is neither sound nor reminder.
        f.pollAt(start.addSecs(-16 * 60));
        QVERIFY(f.reminders().isEmpty());
        QCOMPARE(f.alerts.JvWavePlayer1->PlayCount(), 0);

        // 9:45 is exactly the notice time and already counts as due.
        f.pollAt(start.addSecs(-15 * 60));
        QCOMPARE(f.alerts.JvWavePlayer1->PlayCount(), 1);
        const QList<TJvDesktopAlert *> shown = f.reminders();
        QCOMPARE(shown.size(), 1);
        TJvDesktopAlert *reminder = shown.first();
        QCOMPARE(reminder->parent(), &f.alerts);
        QCOMPARE(reminder->Tag, 0);
        QCOMPARE(reminder->MessageText(), DiaryReminder::MessageText(appt));
        // The literal text is checked as well, so the comparison above cannot pass merely because
        // both sides share a mistake. The single ampersand of the description has to arrive
        // doubled.
        QVERIFY(reminder->MessageText().startsWith(QStringLiteral("Appointment:    Budget && plan\r")));
        QCOMPARE(reminder->Colors().WindowTo(), QColor(255, 255, 128));
        // Copies of a QPixmap share their cache key, so equal keys show that it is the same
        // picture without comparing pixels.
        QCOMPARE(reminder->Image.cacheKey(), f.alerts.Image1.cacheKey());

        // Its buttons: close (999, the appointment) and help (-1).
        const QList<TJvDesktopAlertButton *> &buttons = reminder->UserButtons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->Tag, TBackgroundAlerts::DiaryCloseTag);
        QCOMPARE(buttons[0]->AlarmID, QStringLiteral("APPT-1"));
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(buttons[0]->ImageIndex(), int(TBackgroundAlerts::CloseImage));
        QCOMPARE(buttons[1]->Tag, -1);
        QCOMPARE(buttons[1]->ImageIndex(), int(TBackgroundAlerts::HelpImage));

        // At the bottom right of the work area, 329 by 100, staying.
        AlertTest::openFully(*reminder);
        const QRect area = AlertTest::workArea();
        // QRect's right() and bottom() name the last pixel inside, hence the + 1. In a work area
        // of 1024 by 768 at the origin the left edge is 1023 + 1 - 329 = 695 and the top is 767 +
        // 1 - 100 = 668.
        QCOMPARE(reminder->Window()->geometry(), QRect(area.right() + 1 - 329, area.bottom() + 1 - 100, 329, 100));
        QVERIFY(reminder->AutoFree);
        // A duration of 0 means no timed close; windowAlertsStayStackedUntilClosed lets an hour
        // pass to prove it.
        QCOMPARE(reminder->StyleOptions()->DisplayDuration(), 0u);
        QVERIFY(f.alerts.JvTFAlarm1->Enabled());
    }

    void ringingAgainSoundsButMakesNoSecondReminder()
    {
        Fixture f;
        // A copy, because pollAt moves f.now and the later times are counted from the first one.
        const QDateTime start = f.now;
        f.store->add(QStringLiteral("ANNA"), appointment(QStringLiteral("APPT-1"), start));
        f.pollAt(start);
        f.pollAt(start.addSecs(5 * 60));
        f.pollAt(start.addSecs(5 * 60 + 10));
        // Three polls give two sounds: one at 9:00, one at 9:05, and none ten seconds later, when
        // the next wait has only begun.
        QCOMPARE(f.alerts.JvWavePlayer1->PlayCount(), 2);
        QCOMPARE(f.reminders().size(), 1);
    }

    void twoAppointmentsStack()
    {
        Fixture f;
        f.store->add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), f.now));
        f.store->add(QStringLiteral("ANNA"), appointment(QStringLiteral("A2"), f.now));
        f.pollAt(f.now);
        const QList<TJvDesktopAlert *> shown = f.reminders();
        QCOMPARE(shown.size(), 2);
        for (TJvDesktopAlert *alert : shown)
            AlertTest::openFully(*alert);
        const QRect first = shown[0]->Window()->geometry();
        const QRect second = shown[1]->Window()->geometry();
        QCOMPARE(second.left(), first.left());
        // The difference is the height of one alert, so the two touch without a gap. qAbs leaves
        // open which of them is the lower.
        QCOMPARE(qAbs(second.top() - first.top()), 100);
    }

    // How a reminder goes, and whether the appointment rings again.
    void closingAReminder_data()
    {
        QTest::addColumn<int>("how");   // 0 its close button, 1 the window's own close, 2 the program
        QTest::addColumn<bool>("ringsAgain");
        QTest::newRow("close button dismisses") << 0 << false;
        QTest::newRow("window's own close does not") << 1 << true;
        QTest::newRow("program's close does not") << 2 << true;
    }
    // Closes the reminder of A1 in one of three ways and polls again after the snooze time. OTHER
    // rings at the same moments and shows that the close of A1's reminder dismisses nothing else.
    void closingAReminder()
    {
        QFETCH(int, how);
        QFETCH(bool, ringsAgain);
        Fixture f;
        f.store->add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), f.now));
        f.store->add(QStringLiteral("ANNA"), appointment(QStringLiteral("OTHER"), f.now));
        // Fixed here so that the second poll, exactly five minutes on, falls due whatever the
        // alarm's own default is.
        f.alerts.JvTFAlarm1->DefaultSnoozeMins = 5;
        f.pollAt(f.now);
        QCOMPARE(f.reminders().size(), 2);
        TJvDesktopAlert *reminder = f.reminders().first();
        // Makes sure that the first reminder is the one for A1, as the rest of the test assumes.
        QCOMPARE(reminder->Buttons().Items(0)->AlarmID, QStringLiteral("A1"));
        AlertTest::openFully(*reminder);
        switch (how) {
        case 0:
            reminder->UserButtons().first()->Click();
            break;
        case 1:
            // This closes only the alert. Nothing passes the appointment's ID to the alarm, so the
            // appointment stays undismissed.
            QTest::mouseClick(reminder->Window()->CloseButton(), Qt::LeftButton);
            break;
        default:
            f.alerts.CloseAllAlerts();
            break;
        }
        // The reminder may be gone after this, so the checks below go by appointment ID and no
        // longer use the pointer.
        AlertTest::flushDeletes();
        QCOMPARE(f.alerts.JvTFAlarm1->Dismissed(QStringLiteral("A1")), !ringsAgain);
        const int othersLeft = how == 2 ? 0 : 1;   // the other appointment's reminder
        QCOMPARE(f.reminders().size(), othersLeft);

        // At 9:05 an undismissed appointment either gets a new reminder or still has its old one.
        // OTHER is therefore found in all three cases, A1 only when it was not dismissed.
        f.pollAt(f.now.addSecs(5 * 60));
        QStringList ids;
        for (TJvDesktopAlert *alert : f.reminders())
            ids << alert->Buttons().Items(0)->AlarmID;
        QCOMPARE(ids.contains(QStringLiteral("A1")), ringsAgain);
        QVERIFY(ids.contains(QStringLiteral("OTHER")));
    }

    // The stray button names an appointment that is ringing, but its tag is 998 and not
    // DiaryCloseTag, so the click must change nothing. A null sender is ignored in the same way.
    void closeButtonCountsOnlyWithItsTag()
    {
        Fixture f;
        f.store->add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), f.now));
        f.pollAt(f.now);
        TJvDesktopAlertButton stray;
        stray.Tag = 998;
        stray.AlarmID = QStringLiteral("A1");
        f.alerts.DACloseButtonClick(&stray);
        f.alerts.DACloseButtonClick(nullptr);
        QVERIFY(!f.alerts.JvTFAlarm1->Dismissed(QStringLiteral("A1")));
        QCOMPARE(f.reminders().size(), 1);
    }

    void noSoundFileStillShowsTheReminder()
    {
        Fixture f;
        // Removed after the fixture has started the alarm, so the file is missing only when the
        // alarm comes to ring.
        QFile::remove(f.folders.startupDir() + "/notify.wav");
        f.store->add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), f.now));
        f.pollAt(f.now);
        QCOMPARE(f.alerts.JvWavePlayer1->PlayCount(), 0);
        QCOMPARE(f.reminders().size(), 1);
    }

    // The program closes all alerts (opening a company, log-off, deleting a
    // company) with the timer off: a note-like alert hears the program's
    // close, deletes nothing and does not switch the timer back on.
    void programClosesAllAlerts_data()
    {
        QTest::addColumn<bool>("checkingOn");
        QTest::newRow("timer switched off first") << false;
        QTest::newRow("timer left on") << true;
    }
    void programClosesAllAlerts()
    {
        QFETCH(bool, checkingOn);
        TempFolders folders;
        TBackgroundAlerts alerts;
        QList<Reason> reasons;
        QList<int> deleted;
        noteLikeAlert(alerts, 51, reasons, deleted);
        noteLikeAlert(alerts, 52, reasons, deleted);
        // This alert has no OnClose, which is why three alerts close but only two reasons are
        // recorded.
        TJvDesktopAlert *other = alerts.NewAlert(alerts.Image2, Qt::blue, QStringLiteral("Tasks Reminder"));
        other->Execute();
        QCOMPARE(alerts.OpenAlerts().size(), 3);

        alerts.SetChecking(checkingOn);
        alerts.CloseAllAlerts();
        QVERIFY(alerts.OpenAlerts().isEmpty());
        QCOMPARE(reasons, QList<Reason>({Reason::Immediate, Reason::Immediate}));
        QVERIFY(deleted.isEmpty());
        // Each note-like alert pauses the checking while it closes, so this also shows that the
        // pauses restore the earlier state in both rows.
        QCOMPARE(alerts.Timer1->isActive(), checkingOn);
        AlertTest::flushDeletes();
        // An empty OpenAlerts only shows that the alerts are closed. Looking for children of the
        // window shows that they are deleted too, which needs the flush above.
        QVERIFY(alerts.findChildren<TJvDesktopAlert *>().isEmpty());   // they free themselves
    }

    // The window's alerts on the test's clock: grown whole from their centre
    // in a quarter of a second, stacked upwards from the bottom right corner
    // of the work area, still there an hour later with the pointer come and
    // gone; the user's closing of the lowest lets the others slide down.
    void windowAlertsStayStackedUntilClosed()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        // Set up before the first alert is made; from here the alerts move on only when the test
        // advances this clock.
        AlertTest::VirtualClock clock({&alerts});
        QList<Reason> reasons;
        QList<TJvDesktopAlert *> shown;
        for (int id : {61, 62, 63}) {
            TJvDesktopAlert *alert = alerts.NewAlert(alerts.Image3, QColor(215, 255, 215), QStringLiteral("From: Ben"));
            alert->Tag = id;
            alert->OnClose = [&reasons](TJvDesktopAlert *, Reason reason) { reasons.append(reason); };
            alert->Execute();
            shown.append(alert);
        }
        const QRect area = AlertTest::workArea();
        const int x = area.x() + area.width() - 329;
        // The first line below the work area, so an alert's top is this value less whole multiples
        // of its height.
        const int bottom = area.y() + area.height();
        // Opening takes 10 steps of 25 ms, 250 ms in all. At 249 ms the last step is still to
        // come, and the one further millisecond below completes it.
        clock.advance(249);
        // as_const keeps the loop from detaching the list, which a range-for over a non-const Qt
        // container may do.
        for (TJvDesktopAlert *alert : std::as_const(shown))
            QCOMPARE(alert->StyleOptions()->CurrentPhase(), TJvCustomDesktopAlertStyleHandler::Phase::Opening);
        clock.advance(1);
        for (int i = 0; i < shown.size(); ++i) {
            TJvFormDesktopAlert *window = shown[i]->Window();
            QCOMPARE(shown[i]->StyleOptions()->CurrentPhase(), TJvCustomDesktopAlertStyleHandler::Phase::Idle);
            // The alerts stack in the order they were executed: tops at bottom - 100, bottom - 200
            // and bottom - 300.
            QCOMPARE(window->geometry(), QRect(x, bottom - 100 * (i + 1), 329, 100));
            QVERIFY(window->mask().isEmpty());   // shown whole
        }

        // The pointer rests on the middle alert for half an hour and is away for another half;
        // neither may start a close.
        QCursor::setPos(shown[1]->Window()->frameGeometry().center());
        clock.advance(30 * 60 * 1000);
        AlertTest::parkCursor();
        clock.advance(30 * 60 * 1000);
        for (TJvDesktopAlert *alert : std::as_const(shown))
            QVERIFY(alert->Showing());
        QVERIFY(reasons.isEmpty());

        QTest::mouseClick(shown[0]->Window()->CloseButton(), Qt::LeftButton);
        QCOMPARE(reasons, QList<Reason>{Reason::User});
        // The closed alert can still be asked here because its deletion waits for flushDeletes;
        // after that call shown[0] must not be used.
        QVERIFY(!shown[0]->Showing());
        // The clock has not been advanced since the click, so the others have to move down as part
        // of the close itself.
        QCOMPARE(shown[1]->Window()->pos(), QPoint(x, bottom - 100));
        QCOMPARE(shown[2]->Window()->pos(), QPoint(x, bottom - 200));
        AlertTest::flushDeletes();
        clock.advance(60 * 1000);
        // The outer parentheses keep the preprocessor from taking the comma in the braces as one
        // between macro arguments.
        QCOMPARE(alerts.OpenAlerts(), (QList<TJvDesktopAlert *>{shown[1], shown[2]}));
    }

    void userCloseOfANoteAlertIsTheOneThatDeletes()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        // The timer has to be running beforehand, or the last check could not show that the pause
        // in OnClose switches it back on.
        alerts.SetChecking(true);
        QList<Reason> reasons;
        QList<int> deleted;
        TJvDesktopAlert *note = noteLikeAlert(alerts, 51, reasons, deleted);
        QTest::mouseClick(note->Window()->CloseButton(), Qt::LeftButton);
        QCOMPARE(reasons, QList<Reason>{Reason::User});
        QCOMPARE(deleted, QList<int>{51});
        QVERIFY(alerts.Timer1->isActive());
    }

    void newAlertIsSetUpAsAllAlertsOfTheWindow()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        TJvDesktopAlert *alert = alerts.NewAlert(alerts.Image4, QColor(255, 192, 192), QStringLiteral("You've got mail!"));
        QCOMPARE(alert->parent(), &alerts);
        QVERIFY(alert->AutoFree);
        QVERIFY(alert->AutoFocus);
        QCOMPARE(alert->AlertStyle(), asCenterGrow);
        const TJvCustomDesktopAlertStyleHandler *style = alert->StyleOptions();
        QCOMPARE(style->StartInterval(), 25u);
        QCOMPARE(style->StartSteps(), 10u);
        QCOMPARE(style->DisplayDuration(), 0u);
        QCOMPARE(style->EndInterval(), 0u);
        QCOMPARE(style->EndSteps(), 10u);
        // Compared as a whole, so an additional option fails the test just as a missing one does.
        QCOMPARE(alert->Options(), TJvDesktopAlertOptions(daoCanMove | daoCanClose));
        QCOMPARE(alert->Location().Position(), dapBottomRight);
        QCOMPARE(alert->Location().EffectiveWidth(), 329);
        QCOMPARE(alert->Location().EffectiveHeight(), 100);
        QCOMPARE(alert->Colors().CaptionFrom(), TJvDesktopAlertColors::SystemActiveCaption());
        QCOMPARE(alert->Colors().CaptionTo(), TJvDesktopAlertColors::SystemInactiveCaption());
        QCOMPARE(alert->Colors().WindowFrom(), TJvDesktopAlertColors::SystemInfoBackground());
        // The only one of the four colours that comes from the caller; the other three are system
        // colours.
        QCOMPARE(alert->Colors().WindowTo(), QColor(255, 192, 192));
        QCOMPARE(alert->Images.data(), alerts.StateImageList);
        QCOMPARE(alert->HeaderText, QStringLiteral("You've got mail!"));
        // NewAlert only prepares the alert, which leaves the caller time to set the tag, buttons
        // and OnClose before Execute.
        QVERIFY(!alert->Showing());
        // Until shown, an alert is not among the open ones.
        QVERIFY(alerts.OpenAlerts().isEmpty());
        alert->Execute();
        QCOMPARE(alerts.OpenAlerts(), QList<TJvDesktopAlert *>{alert});
    }

    void helpButtons_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("context");   // 0: no help
        QTest::newRow("diary reminder") << -1 << 501330;
        QTest::newRow("tasks reminder") << -2 << 501400;
        // The contexts do not follow the order of the tags: -3 leads to 501700 and -4 to 501600.
        QTest::newRow("message note") << -3 << 501700;
        QTest::newRow("new mail") << -4 << 501600;
        // The tags without help include 0 and -5, the neighbours of the valid range -4 to -1, and
        // 999, which belongs to the close button.
        QTest::newRow("tag 0") << 0 << 0;
        QTest::newRow("tag 999") << 999 << 0;
        QTest::newRow("tag -5") << -5 << 0;
    }
    void helpButtons()
    {
        QFETCH(int, tag);
        QFETCH(int, context);
        TempFolders folders;
        // A page 999 exists as well, so when tag 999 opens nothing, a missing page cannot be the
        // reason.
        const QString help = makeHelpPages(folders, {501330, 501400, 501700, 501600, 999});
        QList<QUrl> opened;
        const Help::UrlOpener previous = Help::setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        TBackgroundAlerts alerts;
        TJvDesktopAlertButton button;
        button.Tag = tag;
        alerts.DAHelpButtonClick(&button);
        // Put back before the first check, because a failed check returns at once and would leave
        // behind an opener that refers to this function's local list.
        Help::setUrlOpener(previous);
        if (context == 0) {
            QVERIFY(opened.isEmpty());
        } else {
            QCOMPARE(opened.size(), 1);
            QCOMPARE(QFileInfo(opened.first().toLocalFile()).fileName(), QStringLiteral("%1.html").arg(context));
        }
    }

    void reminderHelpButtonOpensItsTopic()
    {
        Fixture f;
        makeHelpPages(f.folders, {501330});
        QList<QUrl> opened;
        const Help::UrlOpener previous = Help::setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        f.store->add(QStringLiteral("ANNA"), appointment(QStringLiteral("A1"), f.now));
        f.pollAt(f.now);
        TJvDesktopAlert *reminder = f.reminders().first();
        AlertTest::openFully(*reminder);
        // Button 0 closes and button 1 is help, the order reminderRaisedByTheAlarm checks. Unlike
        // the close button, help leaves the reminder open.
        reminder->UserButtons().at(1)->Click();
        Help::setUrlOpener(previous);
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().toLocalFile().endsWith(QStringLiteral("501330.html")));
        QVERIFY(reminder->Showing());
    }

    void readButtonOfTheNewMailAlert()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        alerts.SetChecking(true);
        TJvDesktopAlert *mail = alerts.NewAlert(alerts.Image4, QColor(255, 192, 192), QStringLiteral("You've got mail!"));
        mail->Tag = TBackgroundAlerts::NewMailTag;
        TJvDesktopAlertButtonItem *read = mail->Buttons().Add();
        read->Tag = TBackgroundAlerts::NewMailTag;
        read->ImageIndex = TBackgroundAlerts::ReadImage;
        read->OnClick = [&alerts](TJvDesktopAlertButton *sender) { alerts.DAMailReadButtonClick(sender); };
        mail->Execute();
        AlertTest::openFully(*mail);
        // A second alert with another tag, to show that the read button closes the new-mail alert
        // and leaves the rest open.
        TJvDesktopAlert *other = alerts.NewAlert(alerts.Image2, Qt::blue, QStringLiteral("Tasks Reminder"));
        other->Buttons().Add()->Tag = -2;
        other->Execute();

        QList<bool> timerDuringCommand;
        // Records the timer's state while the command runs: it has to be off then, and on again
        // once the click has returned.
        alerts.OnReadMail = [&] { timerDuringCommand << alerts.Timer1->isActive(); };
        mail->UserButtons().first()->Click();
        QCOMPARE(timerDuringCommand, QList<bool>{false});
        QCOMPARE(alerts.OpenAlerts(), QList<TJvDesktopAlert *>{other});
        QVERIFY(alerts.Timer1->isActive());
    }

    void readButtonLeavesTheTimerOffWhenItWasOff()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        alerts.OnReadMail = [] {};
        // The handler also accepts a null sender. Because it restores the timer's former state, a
        // timer that was off stays off.
        alerts.DAMailReadButtonClick(nullptr);
        QVERIFY(!alerts.Timer1->isActive());
    }

    void picturesAndButtonImages()
    {
        TempFolders folders;
        TBackgroundAlerts alerts;
        for (const QPixmap *picture : {&alerts.Image1, &alerts.Image2, &alerts.Image3, &alerts.Image4}) {
            QCOMPARE(picture->size(), QSize(32, 32));
            QVERIFY(drawnOn(picture->toImage()));
        }
        QCOMPARE(alerts.StateImageList->Count(), 8);
        // The images the alerts and the diary use are drawn, each its own.
        QList<QImage> images;
        for (int index : {0, 1, 4, 5, 6, 7}) {
            const QImage image = alerts.StateImageList->Image(index).toImage();
            QVERIFY2(drawnOn(image), qPrintable(QString::number(index)));
            // QImage compares by content, so two indexes that show the same picture fail here, and
            // the message names the index.
            QVERIFY2(!images.contains(image), qPrintable(QString::number(index)));
            images << image;
        }
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included below
// the class.
VANTORELL_TEST(TestBackgroundAlertsAlerts)
#include "tst_BackgroundAlertsAlerts.moc"
