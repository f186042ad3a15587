/*
 * Ends alerts in every way listed below and checks the reason passed to OnClose, how often it
 * fires and what is left behind. Requests by the user, by the program and by the clock meet in one
 * close that stops both timers, takes the alert off the shared stack and then reports once. The
 * stack is shared by all alerts of the process, so its counts hold only if each test leaves no
 * alert showing. Auto-freed alerts are deleted later, through the event loop, which is why several
 * tests flush the deletes before looking again.
 */
#include "AlertTestSupport.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertStack.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>

using Reason = TJvDesktopAlertCloseReason;
using Phase = TJvCustomDesktopAlertStyleHandler::Phase;

// How an alert's window closes, and what OnClose is told.
class TestDesktopAlertClose : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;

    // A close request as the window system sends it.
    static void sendWindowSystemClose(QWidget *window)
    {
        QCloseEvent event;
        // This flag is what tells a request from outside from a program's own close(): the first
        // counts as the user's, the second as Immediate.
        QSpontaneKeyEvent::setSpontaneous(&event);
        // Sent through notify because sendEvent would clear the spontaneous flag again.
        QCoreApplication::instance()->notify(window, &event);
    }

    // The ways to close an alert; they travel through the test table as int and are cast back for
    // the switch.
    enum How { CloseButton, CloseAction, WindowSystem, CloseImmediate, CloseAnimated, ProgramWidgetClose, TimeRunsOut };

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    void init()
    {
        AlertTest::parkCursor();
        // The stack outlives the single test, so its position is set anew before each one.
        TJvDesktopAlertStack::Shared()->SetPosition(dapBottomRight);
    }
    void cleanup() { AlertTest::flushDeletes(); }

    // Close(true) and a plain widget close() share the reason Immediate, while the animated
    // Close(false) reports Program. Only the first three rows count as closed by the user.
    void reasonTellsWhoClosed_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<Reason>("reason");
        QTest::newRow("close button") << int(CloseButton) << Reason::User;
        QTest::newRow("close action (Alt+F4)") << int(CloseAction) << Reason::User;
        QTest::newRow("window system") << int(WindowSystem) << Reason::User;
        QTest::newRow("Close(true)") << int(CloseImmediate) << Reason::Immediate;
        QTest::newRow("Close(false)") << int(CloseAnimated) << Reason::Program;
        QTest::newRow("program's widget close") << int(ProgramWidgetClose) << Reason::Immediate;
        QTest::newRow("display time over") << int(TimeRunsOut) << Reason::Expired;
    }
    void reasonTellsWhoClosed()
    {
        QFETCH(int, how);
        QFETCH(Reason, reason);
        QObject owner;
        auto *alert = new TJvDesktopAlert(&owner);
        alert->Location().SetHeight(100);
        alert->SetAlertStyle(asCenterGrow);
        // Only the last way needs a display time. With 0 the others cannot run out of time, so the
        // reason comes from the action under test alone.
        alert->StyleOptions()->SetDisplayDuration(how == TimeRunsOut ? 1000 : 0);
        alert->Tag = 31;
        QList<Reason> reasons;
        QList<int> tagsSeen;
        alert->OnClose = [&](TJvDesktopAlert *sender, Reason r) {
            reasons << r;
            tagsSeen << sender->Tag;
            // The alert already counts as closed when OnClose runs, so a handler may rely on
            // Showing() being false.
            QVERIFY(!sender->Showing());
        };
        alert->Execute();
        AlertTest::openFully(*alert);
        TJvFormDesktopAlert *window = alert->Window();
        switch (How(how)) {
        case CloseButton:
            QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
            break;
        case CloseAction:
            window->CloseAction()->trigger();
            break;
        case WindowSystem: {
            sendWindowSystemClose(window);
            break;
        }
        case CloseImmediate:
            alert->Close(true);
            break;
        case CloseAnimated:
            alert->Close(false);
            // An animated close leaves the window up until its last step; closeFully runs those
            // steps.
            QVERIFY(alert->Showing());
            AlertTest::closeFully(*alert);
            break;
        case ProgramWidgetClose:
            window->close();
            break;
        case TimeRunsOut:
            // The first tick ends the display time, the pointer timer's look then starts the
            // closing, since the cursor is parked elsewhere.
            alert->StyleOptions()->TimerTick();
            window->PointerTimerTick();
            AlertTest::closeFully(*alert);
            break;
        }
        QVERIFY(!alert->Showing());
        QCOMPARE(reasons, QList<Reason>{reason});
        QCOMPARE(tagsSeen, QList<int>{31});
        QCOMPARE(alert->LastCloseReason(), reason);
        QCOMPARE(closedByUser(reason), reason == Reason::User);
        QCOMPARE(TJvDesktopAlertStack::Shared()->Count(), 0);
        // The window can still be asked after the close because the alert is not auto-freed and
        // keeps it for the next showing.
        QVERIFY(!window->PointerTimer()->isActive());
        QVERIFY(!alert->StyleOptions()->TimerEnabled());
    }

    // Close(true) closes at once, also in the middle of the opening.
    void closeWithoutAnimationMidOpening()
    {
        TJvDesktopAlert alert;
        AlertTest::CloseLog log;
        log.attach(alert);
        alert.Execute();
        // Two ticks bring the alert into the middle of its opening animation.
        alert.StyleOptions()->TimerTick();
        alert.StyleOptions()->TimerTick();
        alert.Close(true);
        QVERIFY(!alert.Showing());
        QCOMPARE(alert.StyleOptions()->CurrentPhase(), Phase::Idle);
        QVERIFY(!alert.StyleOptions()->AnimationTimer()->isActive());
        QCOMPARE(log.reasons, QList<Reason>{Reason::Immediate});
        alert.StyleOptions()->TimerTick();   // a late tick changes nothing
        QCOMPARE(log.reasons.size(), 1);
    }

    // Four calls of Close, but only the one that finds the alert showing is reported; those before
    // the first showing and after the close leave no trace.
    void closingAHiddenAlertDoesNothing()
    {
        TJvDesktopAlert alert;
        AlertTest::CloseLog log;
        log.attach(alert);
        alert.Close(true);
        alert.Close(false);
        alert.Execute();
        alert.Close(true);
        alert.Close(true);
        QCOMPARE(log.reasons, QList<Reason>{Reason::Immediate});
    }

    // Without daoCanClose neither Alt+F4 nor the window system closes it;
    // the program still can.
    void notClosableByTheUser()
    {
        TJvDesktopAlert alert;
        AlertTest::CloseLog log;
        log.attach(alert);
        alert.SetOptions(daoCanMove);
        alert.Execute();
        TJvFormDesktopAlert *window = alert.Window();
        window->CloseAction()->trigger();
        sendWindowSystemClose(window);
        QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
        QVERIFY(alert.Showing());
        QCOMPARE(log.reasons.size(), 0);
        // The action keeps its shortcut even when it may not close: it is the option that stops
        // the close, not a missing key.
        QCOMPARE(window->CloseAction()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
        alert.Close(true);
        QCOMPARE(log.reasons, QList<Reason>{Reason::Immediate});
    }

    // Showing an alert that is showing closes it first, as the program's.
    void executeOnAShowingAlert()
    {
        TJvDesktopAlert alert;
        AlertTest::CloseLog log;
        log.attach(alert);
        alert.Execute();
        alert.Execute();
        QVERIFY(alert.Showing());
        QCOMPARE(log.reasons, QList<Reason>{Reason::Immediate});
        // The second showing takes the place of the first on the stack instead of adding to it.
        QCOMPARE(TJvDesktopAlertStack::Shared()->Count(), 1);
    }

    // An auto-freed alert fires OnClose once, stays among its owner's
    // children until the event loop runs, then is gone with its window.
    void autoFreeAfterTheClose()
    {
        QObject owner;
        auto *alert = new TJvDesktopAlert(&owner);
        alert->AutoFree = true;
        alert->AutoFocus = true;
        AlertTest::CloseLog log;
        log.attach(*alert);
        alert->Execute();
        // Both pointers are taken before the close, since Window() returns null right after it
        // although the window itself lives until the deferred deletes run.
        QPointer<TJvDesktopAlert> component(alert);
        QPointer<TJvFormDesktopAlert> window(alert->Window());
        alert->Close(true);
        QCOMPARE(log.reasons, QList<Reason>{Reason::Immediate});
        QCOMPARE(owner.findChildren<TJvDesktopAlert *>(), QList<TJvDesktopAlert *>{alert});
        QCOMPARE(alert->Window(), nullptr);
        QVERIFY(window);
        alert->Execute();   // its window is gone: nothing happens
        QVERIFY(!alert->Showing());
        AlertTest::flushDeletes();
        QVERIFY(!component);
        QVERIFY(!window);
        QVERIFY(owner.findChildren<TJvDesktopAlert *>().isEmpty());
        QCOMPARE(log.reasons.size(), 1);
    }

    // Destroying a showing alert closes its window without OnClose (the
    // program ending is nobody's dismissal) and leaves the stack.
    void destroyingIsNoClose()
    {
        QList<Reason> reasons;
        // Kept outside the block to look at the window after the alert is gone. It is null at
        // once, without a flush: here the window goes together with its alert.
        QPointer<TJvFormDesktopAlert> window;
        {
            TJvDesktopAlert alert;
            alert.OnClose = [&](TJvDesktopAlert *, Reason r) { reasons << r; };
            alert.Execute();
            window = alert.Window();
            QCOMPARE(TJvDesktopAlertStack::Shared()->Count(), 1);
        }
        QVERIFY(!window);
        QVERIFY(reasons.isEmpty());
        QCOMPARE(TJvDesktopAlertStack::Shared()->Count(), 0);
    }

    // Closing every alert of an owner at once (log-off, opening a company):
    // each one is told it was the program.
    void programClosesAllAlertsOfAnOwner()
    {
        QObject owner;
        QList<Reason> reasons;
        for (int i = 0; i < 3; ++i) {
            auto *alert = new TJvDesktopAlert(&owner);
            alert->AutoFree = true;
            alert->Tag = i == 1 ? -29 : 100 + i;
            alert->OnClose = [&](TJvDesktopAlert *, Reason r) { reasons << r; };
            alert->Execute();
        }
        QCOMPARE(TJvDesktopAlertStack::Shared()->Count(), 3);
        // The list is a copy, and closing only schedules the deletion of an auto-freed alert, so
        // the pointers stay valid through the loop.
        const QList<TJvDesktopAlert *> alerts = owner.findChildren<TJvDesktopAlert *>(Qt::FindDirectChildrenOnly);
        for (TJvDesktopAlert *alert : alerts)
            alert->Close(true);
        // One report from each alert, all with the same reason, whatever their tags.
        QCOMPARE(reasons, QList<Reason>(3, Reason::Immediate));
        QCOMPARE(TJvDesktopAlertStack::Shared()->Count(), 0);
        AlertTest::flushDeletes();
        QVERIFY(owner.findChildren<TJvDesktopAlert *>().isEmpty());
    }
};

VANTORELL_TEST(TestDesktopAlertClose)
#include "tst_DesktopAlertClose.moc"
