/*
 * Shows alerts and checks what the user meets: the image buttons, the layout, clicks on the
 * message, the drop-down menu, the focus and the timing up to the close. The style handler moves
 * through the phases Opening, Displaying, Idle and Closing on its own timer, while the window's
 * pointer timer decides when a timed alert may start closing. Tests drive both by calling the tick
 * methods by hand or through a virtual clock, so seven seconds need no waiting. A running handler
 * or an open menu holds the closing off by setting the end interval to 0; the old value must come
 * back afterwards.
 */
#include "AlertTestSupport.h"
#include "core/AlertSound.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertImages.h"
#include "platform/ErrorReporter.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <stdexcept>

using Phase = TJvCustomDesktopAlertStyleHandler::Phase;

// Each private slot is a test, run once for every row of the slot with the same name and the
// suffix _data where there is one. Many expected numbers rest on an alert's defaults: a window 329
// wide, a closing interval of 50 ms and a picture 32 wide. Changing a default means working these
// numbers out again.
class TestDesktopAlert : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    // A timed alert stays open while the pointer is on it, so a pointer left on a window's place
    // by the test before would change when the next alert closes.
    void init() { AlertTest::parkCursor(); }
    // Objects waiting for a deferred delete are destroyed here, so none of them lives on into the
    // next test.
    void cleanup() { AlertTest::flushDeletes(); }

    // Each item becomes a 21 by 21 image button along the bottom, carrying
    // its Tag and AlarmID to its own handler, which gets the button.
    void buttonsCarryTagsToTheirHandlers()
    {
        // Declared before the alert, which keeps a plain pointer to it: locals are destroyed in
        // reverse order, so the images outlive their user.
        DesktopAlertImages images;
        for (int i = 0; i < 8; ++i) {
            QPixmap p(16, 16);
            p.fill(QColor(i * 30, 0, 0));
            images.Add(p);
        }
        TJvDesktopAlert alert;
        alert.Location().SetHeight(100);
        alert.Images = &images;
        struct Click { int item; int tag; QString alarm; unsigned endInterval; };
        QList<Click> clicks;
        const int tags[3] = {999, -1, 42};
        const QString alarms[3] = {QStringLiteral("APPT-17"), QString(), QStringLiteral("Jane Doe")};
        for (int i = 0; i < 3; ++i) {
            TJvDesktopAlertButtonItem *item = alert.Buttons().Add();
            item->ImageIndex = 4 + i;
            item->Tag = tags[i];
            item->AlarmID = alarms[i];
            // The index is captured by value because the loop variable is gone when the click
            // comes. The end interval is read inside the handler, the one moment when it should be
            // 0.
            item->OnClick = [&clicks, &alert, i](TJvDesktopAlertButton *sender) {
                clicks.append({i, sender->Tag, sender->AlarmID, alert.StyleOptions()->EndInterval()});
            };
        }
        alert.Execute();
        AlertTest::openFully(alert);

        const QList<TJvDesktopAlertButton *> &buttons = alert.UserButtons();
        QCOMPARE(buttons.size(), 3);
        for (int i = 0; i < 3; ++i) {
            TJvDesktopAlertButton *b = buttons.at(i);
            QCOMPARE(b->parentWidget(), alert.Window());
            // Buttons stand 22 apart, one pixel between them, and end 2 above the bottom edge: in
            // an alert 100 high they sit at x 2, 24 and 46 with y 77.
            QCOMPARE(b->geometry(), QRect(2 + 22 * i, 100 - 23, 21, 21));
            QCOMPARE(b->ToolType(), abtImage);
            QCOMPARE(b->ImageIndex(), 4 + i);
            QCOMPARE(b->Images(), &images);
        }
        // Clicked last one first and the middle one not at all, so a handler tied to the wrong
        // item, or called in the order of creation, shows up in the log.
        QTest::mouseClick(buttons.at(2), Qt::LeftButton);
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks.at(0).item, 2);
        QCOMPARE(clicks.at(0).tag, 42);
        QCOMPARE(clicks.at(0).alarm, QStringLiteral("Jane Doe"));
        QCOMPARE(clicks.at(1).item, 0);
        QCOMPARE(clicks.at(1).tag, 999);
        QCOMPARE(clicks.at(1).alarm, QStringLiteral("APPT-17"));
        // The closing interval is held at 0 while a handler runs, then restored.
        QCOMPARE(clicks.at(0).endInterval, 0u);
        QCOMPARE(alert.StyleOptions()->EndInterval(), 50u);
    }

    // A press that ends outside the button is no click.
    void releaseOutsideIsNoClick()
    {
        TJvDesktopAlert alert;
        int clicks = 0;
        alert.Buttons().Add()->OnClick = [&](TJvDesktopAlertButton *) { ++clicks; };
        alert.Execute();
        TJvDesktopAlertButton *b = alert.UserButtons().at(0);
        // The press alone makes the button look pressed. The release at x 40 lies beyond its 21
        // pixels and must drop the click; the full click afterwards proves that the dropped one
        // left no state behind.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(b->Pressed());
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 5));
        QCOMPARE(clicks, 0);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(clicks, 1);
    }

    // After a click the closing starts when the pointer is elsewhere; a
    // handler that fails is reported and the interval still comes back.
    void failingHandlerRestoresTheInterval()
    {
        QStringList reported;
        // What the handler throws must not leave Click: it ends up in this reporter, which is in
        // place for the length of the test and collects the message texts.
        ScopedErrorReporter reporter([&](std::exception_ptr e) { reported << exceptionMessage(e); });
        TJvDesktopAlert alert;
        alert.StyleOptions()->SetEndInterval(80);
        alert.Buttons().Add()->OnClick = [](TJvDesktopAlertButton *) { throw std::runtime_error("no such note"); };
        alert.Buttons().Add();   // no handler at all
        alert.Execute();
        AlertTest::openFully(alert);
        alert.UserButtons().at(0)->Click();
        QCOMPARE(reported, QStringList{QStringLiteral("no such note")});
        QCOMPARE(alert.StyleOptions()->EndInterval(), 80u);
        QCOMPARE(alert.StyleOptions()->CurrentPhase(), Phase::Closing);
        // The timer already runs at 80, not 0, so the interval is put back before the closing
        // starts, and that also after an exception.
        QCOMPARE(alert.StyleOptions()->TimerInterval(), 80u);

        // Ends the closing that the first click started. Without it the phase could still be
        // Closing from before, and the check below would say nothing about a button that has no
        // handler.
        alert.StyleOptions()->FinishNow();
        alert.UserButtons().at(1)->Click();
        QCOMPARE(alert.StyleOptions()->CurrentPhase(), Phase::Closing);
        QCOMPARE(alert.StyleOptions()->EndInterval(), 80u);
    }

    // A handler may close its alert (the diary reminder's close button does).
    void handlerMayCloseItsAlert()
    {
        QObject owner;
        auto *alert = new TJvDesktopAlert(&owner);
        alert->AutoFree = true;
        // Tells whether the alert still exists. It must survive its own Close here, because the
        // click that called the handler is still running in one of its buttons; the deletion waits
        // until the deferred deletes are delivered.
        QPointer<TJvDesktopAlert> watch(alert);
        alert->Buttons().Add()->OnClick = [alert](TJvDesktopAlertButton *) { alert->Close(true); };
        alert->Execute();
        alert->UserButtons().at(0)->Click();
        QVERIFY(watch);
        QVERIFY(!alert->Showing());
        AlertTest::flushDeletes();
        QVERIFY(!watch);
    }

    // Buttons are made from the items at each showing. An item added between two showings
    // therefore gets its button at the second one, and the button of the first showing is replaced
    // rather than kept, and is gone once the deferred deletes have run.
    void showingAgainRebuildsTheButtons()
    {
        TJvDesktopAlert alert;
        alert.Buttons().Add()->Tag = 1;
        alert.Execute();
        QPointer<TJvDesktopAlertButton> first(alert.UserButtons().at(0));
        alert.Close(true);
        alert.Buttons().Add()->Tag = 2;
        alert.Execute();
        QCOMPARE(alert.UserButtons().size(), 2);
        QCOMPARE(alert.UserButtons().at(1)->Tag, 2);
        QVERIFY(!alert.UserButtons().contains(first.data()));
        AlertTest::flushDeletes();
        QVERIFY(!first);
    }

    // SetButtons replaces the whole collection: two items before, one after. The new item is a
    // separate object with the same values and the same handler, so the source may change or go
    // without touching the alert.
    void buttonCollectionCopies()
    {
        TJvDesktopAlertButtons source;
        TJvDesktopAlertButtonItem *item = source.Add();
        item->ImageIndex = 7;
        item->Tag = -29;
        item->AlarmID = QStringLiteral("read");
        int runs = 0;
        item->OnClick = [&](TJvDesktopAlertButton *) { ++runs; };
        TJvDesktopAlert alert;
        alert.Buttons().Add();
        alert.Buttons().Add();
        alert.SetButtons(source);
        QCOMPARE(alert.Buttons().Count(), 1);
        QCOMPARE(alert.Buttons().Items(0)->Tag, -29);
        QCOMPARE(alert.Buttons().Items(0)->ImageIndex, 7);
        QCOMPARE(alert.Buttons().Items(0)->AlarmID, QStringLiteral("read"));
        QVERIFY(alert.Buttons().Items(0) != item);
        // The handler ignores its sender, so a null one will do to show that the copy runs the
        // same code.
        alert.Buttons().Items(0)->OnClick(nullptr);
        QCOMPARE(runs, 1);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, alert.Buttons().Items(1));
    }

    // The sales funnel's details pop-up: at the point clicked, closable only,
    // growing from its centre, displayed 7 seconds and then closing by
    // itself when the pointer is not on it, without a sound.
    void detailsPopUpClosesItselfAfterSevenSeconds()
    {
        QObject funnel;
        auto *alert = new TJvDesktopAlert(&funnel);
        AlertTest::CloseLog log;
        log.attach(*alert);
        alert->Location().SetPosition(dapCustom);
        alert->Location().SetLeft(60);
        alert->Location().SetTop(240);
        // A width of 0 stands for the default width, which is why the window comes out 329 wide.
        // The height is taken as set: 16 * 3 + 68 = 116.
        alert->Location().SetWidth(0);
        alert->Location().SetHeight(16 * 3 + 68);
        alert->SetAlertStyle(asCenterGrow);
        TJvCustomDesktopAlertStyleHandler *style = alert->StyleOptions();
        style->SetStartInterval(25);
        style->SetStartSteps(10);
        style->SetDisplayDuration(7000);
        style->SetEndInterval(50);
        style->SetEndSteps(10);
        alert->SetOptions(daoCanClose);
        alert->HeaderText = QStringLiteral("Acme Ltd - 01/02/2024");
        alert->SetMessageText(QStringLiteral("Owner:         Jane\rConfidence:  50\rComments:   call back"));
        alert->Execute();
        QVERIFY(!alert->Sound);
        TJvFormDesktopAlert *window = alert->Window();
        QCOMPARE(window->geometry(), QRect(60, 240, 329, 116));
        QVERIFY(window->CloseButton()->isVisible());

        QCOMPARE(AlertTest::openFully(*alert), 10);
        QCOMPARE(style->CurrentPhase(), Phase::Displaying);
        // One timer serves the animation and the display time and gets a new interval with each
        // phase: 7000 ms here, 50 ms once the closing runs.
        QCOMPARE(style->AnimationTimer()->interval(), 7000);
        QVERIFY(style->AnimationTimer()->isActive());
        window->PointerTimerTick();   // still within the 7 seconds
        QCOMPARE(style->CurrentPhase(), Phase::Displaying);

        // The end of the display time closes nothing by itself. It only lets the pointer timer
        // start the closing at its next look, provided the pointer is elsewhere.
        style->TimerTick();           // the 7 seconds are over
        QVERIFY(alert->Showing());
        window->PointerTimerTick();   // the pointer is elsewhere: closing
        QCOMPARE(style->CurrentPhase(), Phase::Closing);
        QCOMPARE(style->AnimationTimer()->interval(), 50);
        QCOMPARE(AlertTest::closeFully(*alert), 10);
        QVERIFY(!alert->Showing());
        QCOMPARE(log.reasons, QList<TJvDesktopAlertCloseReason>{TJvDesktopAlertCloseReason::Expired});
        QCOMPARE(alert->Location().Left(), 60);
        QCOMPARE(alert->Location().Top(), 240);
        QVERIFY(funnel.findChildren<TJvDesktopAlert *>().contains(alert));   // not auto-freed
    }

    // The details pop-up on the test's clock: whole after a quarter of a
    // second (10 steps of 25 ms), displayed for 7 seconds, then closed with
    // its animation (10 steps of 50 ms) from the pointer timer's next look
    // (every 200 ms from the show), unless the pointer rests on it.
    void detailsPopUpOnTheClock_data()
    {
        QTest::addColumn<bool>("pointerOnIt");
        QTest::newRow("pointer elsewhere") << false;
        QTest::newRow("pointer on it") << true;
    }
    void detailsPopUpOnTheClock()
    {
        QFETCH(bool, pointerOnIt);
        QObject funnel;
        AlertTest::VirtualClock clock({&funnel});
        auto *alert = new TJvDesktopAlert(&funnel);
        AlertTest::CloseLog log;
        log.attach(*alert);
        alert->Location().SetPosition(dapCustom);
        alert->Location().SetLeft(80);
        alert->Location().SetTop(200);
        alert->Location().SetHeight(16 * 2 + 68);
        alert->SetAlertStyle(asCenterGrow);
        TJvCustomDesktopAlertStyleHandler *style = alert->StyleOptions();
        style->SetStartInterval(25);
        style->SetStartSteps(10);
        style->SetDisplayDuration(7000);
        style->SetEndInterval(50);
        style->SetEndSteps(10);
        alert->SetOptions(daoCanClose);
        alert->HeaderText = QStringLiteral("Acme Ltd - 01/02/2024");
        alert->SetMessageText(QStringLiteral("Owner:         Jane\rConfidence:  50"));
        alert->Execute();
        auto *grow = qobject_cast<TJvCenterGrowAlertStyleHandler *>(style);
        QVERIFY(grow);
        TJvFormDesktopAlert *window = alert->Window();

        // Nine steps have run by now, the last at 225 ms, and the window stands at 80 percent. The
        // tenth, at 250 ms, takes it to 100 and into the display time.
        clock.advance(249);
        QCOMPARE(style->CurrentPhase(), Phase::Opening);
        QCOMPARE(grow->CurrentPercentage(), 80.0);
        clock.advance(1);   // 250 ms
        QCOMPARE(style->CurrentPhase(), Phase::Displaying);
        QCOMPARE(grow->CurrentPercentage(), 100.0);
        // The pointer moves only after the opening is over: entering an alert that is still
        // opening shows it whole at once, which would upset the 250 ms counted above.
        if (pointerOnIt)
            QCursor::setPos(window->frameGeometry().center());
        clock.advance(6999);
        QCOMPARE(style->CurrentPhase(), Phase::Displaying);
        clock.advance(1);   // 7250 ms: the seven seconds are over
        // Idle with the window still showing means that the time is over and the decision now lies
        // with the pointer timer, which last looked at 7200 ms.
        QCOMPARE(style->CurrentPhase(), Phase::Idle);
        QVERIFY(alert->Showing());
        if (pointerOnIt) {
            // A whole minute on top, 300 looks of the pointer timer, changes nothing while the
            // pointer stays.
            clock.advance(60000);
            QVERIFY(alert->Showing());
            QCOMPARE(style->CurrentPhase(), Phase::Idle);
            AlertTest::parkCursor();   // 67250 ms; the pointer timer looks at 67400
            clock.advance(149);
            QCOMPARE(style->CurrentPhase(), Phase::Idle);
            clock.advance(1);
        } else {
            clock.advance(149);   // 7399 ms: the pointer timer has not looked yet
            QCOMPARE(style->CurrentPhase(), Phase::Idle);
            clock.advance(1);     // 7400 ms
        }
        QCOMPARE(style->CurrentPhase(), Phase::Closing);
        // OnClose belongs to the end of the closing, not to its start: half a second lies between
        // them, 10 steps of 50 ms.
        QVERIFY(log.reasons.isEmpty());
        clock.advance(499);
        QVERIFY(alert->Showing());
        clock.advance(1);   // the tenth closing step
        QVERIFY(!alert->Showing());
        QCOMPARE(grow->CurrentPercentage(), 0.0);
        QCOMPARE(log.reasons, QList<TJvDesktopAlertCloseReason>{TJvDesktopAlertCloseReason::Expired});
        QVERIFY(!window->PointerTimer()->isActive());
        QVERIFY(!style->AnimationTimer()->isActive());
    }

    // Under the pointer when its time runs out, it stays until the pointer
    // leaves, then closes with its animation.
    void pointerKeepsThePopUpOpen()
    {
        TJvDesktopAlert alert;
        int entered = 0, left = 0;
        alert.OnMouseEnter = [&](TJvDesktopAlert *) { ++entered; };
        alert.OnMouseLeave = [&](TJvDesktopAlert *) { ++left; };
        alert.StyleOptions()->SetDisplayDuration(7000);
        alert.Execute();
        TJvFormDesktopAlert *window = alert.Window();
        TJvCustomDesktopAlertStyleHandler *style = alert.StyleOptions();
        // Two steps leave the alert in the middle of its opening, the state in which entering has
        // a special effect.
        style->TimerTick();
        style->TimerTick();

        // Entering during the opening shows it whole at once.
        QCursor::setPos(window->frameGeometry().center());
        // The event is sent by hand so that it arrives now and not when the platform gets round to
        // it. The cursor is moved there too, because the pointer timer's look that follows has to
        // agree with the event.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(window->mapToGlobal(QPoint(10, 10))));
        QApplication::sendEvent(window, &enter);
        QCOMPARE(entered, 1);
        QCOMPARE(style->CurrentPhase(), Phase::Idle);
        QCOMPARE(int(qobject_cast<TJvFadeAlertStyleHandler *>(style)->CurrentAlpha()), 255);
        window->PointerTimerTick();
        QVERIFY(window->MouseInside());
        QCOMPARE(style->CurrentPhase(), Phase::Idle);
        QVERIFY(alert.Showing());

        // The cursor goes away before the Leave event is sent, so position and event agree. Here
        // the closing starts with the event itself, without waiting for the pointer timer.
        AlertTest::parkCursor();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(window, &leave);
        QCOMPARE(left, 1);
        QVERIFY(!window->MouseInside());
        QCOMPARE(style->CurrentPhase(), Phase::Closing);
        AlertTest::closeFully(alert);
        QVERIFY(!alert.Showing());
    }

    // An alert shown until closed (display time 0) is not closed by the
    // pointer leaving it.
    void stayingAlertIgnoresThePointer()
    {
        TJvDesktopAlert alert;
        alert.StyleOptions()->SetDisplayDuration(0);
        alert.Execute();
        AlertTest::openFully(alert);
        TJvFormDesktopAlert *window = alert.Window();
        window->PointerTimerTick();
        // Without a display time the opening ends directly in Idle, the same phase a timed alert
        // reaches when its time is over. The phase alone therefore does not tell whether the
        // pointer may start the closing; the display duration makes the difference.
        QCOMPARE(alert.StyleOptions()->CurrentPhase(), Phase::Idle);
        QCursor::setPos(window->frameGeometry().center());
        window->PointerTimerTick();
        AlertTest::parkCursor();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(window, &leave);
        window->PointerTimerTick();
        QCOMPARE(alert.StyleOptions()->CurrentPhase(), Phase::Idle);
        QVERIFY(alert.Showing());
    }

    void messageClick_data()
    {
        QTest::addColumn<bool>("clickable");
        QTest::newRow("clickable") << true;
        QTest::newRow("not clickable") << false;
    }
    // Both the cursor shape and the handler follow the option. When clickable, the handler runs
    // once and sees an end interval of 0; otherwise it does not run, and the interval is 50 after
    // the click in both cases.
    void messageClick()
    {
        QFETCH(bool, clickable);
        TJvDesktopAlert alert;
        alert.SetOptions(clickable ? allDesktopAlertOptions() : TJvDesktopAlertOptions(daoCanMove | daoCanClose));
        QList<unsigned> during;
        alert.OnMessageClick = [&](TJvDesktopAlert *sender) {
            QCOMPARE(sender, &alert);
            during << alert.StyleOptions()->EndInterval();
        };
        alert.SetMessageText(QStringLiteral("Open the mail window"));
        alert.Execute();
        AlertTest::openFully(alert);
        QLabel *label = alert.Window()->MessageLabel();
        QCOMPARE(label->cursor().shape(), clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(during, clickable ? QList<unsigned>{0u} : QList<unsigned>{});
        QCOMPARE(alert.StyleOptions()->EndInterval(), 50u);
    }

    // A new text reaches the label of a showing alert without another Execute. The label gets line
    // feeds in place of carriage returns, while MessageText gives back the text just as it was
    // set.
    void messageTextShownAtOnce()
    {
        TJvDesktopAlert alert;
        alert.SetMessageText(QStringLiteral("first"));
        alert.Execute();
        alert.SetMessageText(QStringLiteral("second\rline"));
        QCOMPARE(alert.MessageText(), QStringLiteral("second\rline"));
        QCOMPARE(alert.Window()->MessageLabel()->text(), QStringLiteral("second\nline"));
    }

    // The parts are laid out from the picture: header right of it, message
    // below the header and indented, up to the drop-down button's place.
    void layoutOfTheParts()
    {
        TJvDesktopAlert alert;
        QPixmap picture(40, 30);
        picture.fill(Qt::blue);
        alert.Image = picture;
        alert.HeaderText = QStringLiteral("Diary Reminder");
        alert.SetMessageText(QStringLiteral("Appointment:    lunch"));
        alert.Location().SetHeight(100);
        alert.Execute();
        TJvFormDesktopAlert *w = alert.Window();
        QCOMPARE(w->Picture()->geometry(), QRect(8, 13, 40, 30));
        QCOMPARE(w->HeaderLabel()->pos(), QPoint(8 + 40 + 5, 13));
        QCOMPARE(w->MessageLabel()->x(), 8 + 40 + 5 + 8);
        // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row
        // below the header. The same holds for right() and bottom() further down.
        QCOMPARE(w->MessageLabel()->y(), w->HeaderLabel()->geometry().bottom() + 1);
        QCOMPARE(w->CloseButton()->geometry(), QRect(329 - 17, 10, 15, 15));
        // The message ends at 296 although no drop-down button is visible: its 16 pixels left of
        // the close button at 312 stay reserved.
        QCOMPARE(w->MessageLabel()->geometry().right() + 1, 329 - 17 - 16);
        QVERIFY(!w->DropDownButton()->isVisible());
        QVERIFY(w->HeaderLabel()->font().bold());
    }

    // The message reaches down to the frame unless the image buttons along
    // the bottom reach under it (the default picture is 32 wide, so the
    // message starts at x 53).
    void messageHeightLeavesRoomForButtons_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("bottomGap");
        QTest::newRow("no buttons") << 0 << 3;
        // The message starts at 8 + 32 + 5 + 8 = 53. Two buttons end at 2 + 22 + 21 = 45, left of
        // it; a third ends at 67 and would be covered. The message then stops at 75, two pixels
        // above the buttons' top at 77.
        QTest::newRow("two buttons end left of the message") << 2 << 3;
        QTest::newRow("three buttons reach under it") << 3 << 25;
    }
    void messageHeightLeavesRoomForButtons()
    {
        QFETCH(int, buttons);
        QFETCH(int, bottomGap);
        TJvDesktopAlert alert;
        alert.Location().SetHeight(100);
        for (int i = 0; i < buttons; ++i)
            alert.Buttons().Add();
        alert.Execute();
        const QRect message = alert.Window()->MessageLabel()->geometry();
        QCOMPARE(message.x(), 53);
        QCOMPARE(message.bottom() + 1, 100 - bottomGap);
    }

    // Not closable but timed: no close button; the drop-down button takes
    // its place. Timed or not, a closable alert keeps it.
    void closeButtonVisibility_data()
    {
        QTest::addColumn<bool>("closable");
        // Rows must be filled with exactly the column's type, hence the u suffix: a plain 7000 is
        // an int, which Qt Test rejects when the row is built.
        QTest::addColumn<unsigned>("duration");
        QTest::addColumn<bool>("closeShown");
        QTest::newRow("closable, timed") << true << 7000u << true;
        QTest::newRow("closable, staying") << true << 0u << true;
        QTest::newRow("not closable, timed") << false << 7000u << false;
        // An alert that neither the user may close nor the time will close still shows the button,
        // so only one of the four combinations hides it.
        QTest::newRow("not closable, staying") << false << 0u << true;
    }
    void closeButtonVisibility()
    {
        QFETCH(bool, closable);
        QFETCH(unsigned, duration);
        QFETCH(bool, closeShown);
        // Made before the alert that points to it, so that it is destroyed after the alert.
        QMenu menu;
        menu.addAction(QStringLiteral("Snooze"));
        TJvDesktopAlert alert;
        alert.SetOptions(closable ? TJvDesktopAlertOptions(daoCanClose) : TJvDesktopAlertOptions());
        alert.StyleOptions()->SetDisplayDuration(duration);
        alert.DropDownMenu = &menu;
        alert.Execute();
        TJvFormDesktopAlert *w = alert.Window();
        QCOMPARE(w->CloseButton()->isVisible(), closeShown);
        QVERIFY(w->DropDownButton()->isVisible());
        // With the close button the drop-down button stands left of it at 296; without it, it
        // moves to the close button's own place at 312.
        QCOMPARE(w->DropDownButton()->x(), closeShown ? 329 - 17 - 16 : 329 - 17);
    }

    // The drop-down menu holds the closing while it is open.
    void dropDownMenuHoldsTheClosing()
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Snooze"));
        TJvDesktopAlert alert;
        alert.DropDownMenu = &menu;
        alert.Execute();
        AlertTest::openFully(alert);
        // Click returns while the menu is still up, so opening it does not block. The hold on the
        // closing must therefore last until the menu hides, not just until Click is done.
        alert.Window()->DropDownButton()->Click();
        QVERIFY(menu.isVisible());
        QCOMPARE(alert.StyleOptions()->EndInterval(), 0u);
        menu.hide();
        QCOMPARE(alert.StyleOptions()->EndInterval(), 50u);
        QCOMPARE(alert.StyleOptions()->CurrentPhase(), Phase::Closing);
    }

    // With a handler set, the close button does nothing but call it, and an alert that should go
    // away has to be closed by the handler.
    void closeButtonHandlerReplacesTheClose()
    {
        TJvDesktopAlert alert;
        int runs = 0;
        alert.SetOnCloseButtonClick([&](TJvDesktopAlertButton *sender) {
            QCOMPARE(sender, alert.Window()->CloseButton());
            ++runs;
        });
        alert.Execute();
        QTest::mouseClick(alert.Window()->CloseButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(alert.Showing());
    }

    // Showing takes neither focus nor activation unless AutoFocus is set.
    void focusStaysWhereItWas_data()
    {
        QTest::addColumn<bool>("autoFocus");
        QTest::newRow("default") << false;
        QTest::newRow("auto focus") << true;
    }
    void focusStaysWhereItWas()
    {
        QFETCH(bool, autoFocus);
        QWidget form;
        auto *edit = new QLineEdit(&form);
        form.setGeometry(20, 20, 200, 60);
        form.show();
        form.activateWindow();
        edit->setFocus();
        // The checks below compare against this starting point, so they make sense only once the
        // form is active and the edit has the focus.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), edit);

        TJvDesktopAlert alert;
        alert.AutoFocus = autoFocus;
        alert.Execute();
        TJvFormDesktopAlert *w = alert.Window();
        // Both are needed: the window flag refuses the focus, the attribute keeps show() from
        // activating the window. AutoFocus drops the two together.
        QCOMPARE(w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus), !autoFocus);
        QCOMPARE(w->testAttribute(Qt::WA_ShowWithoutActivating), !autoFocus);
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(w->windowType(), Qt::Tool);
        // With AutoFocus only the flags are checked; which window the platform then activates is
        // left open.
        if (!autoFocus) {
            // Where the platform activates every new window anyway, the
            // activation goes straight back.
            QCoreApplication::processEvents();
            QTRY_COMPARE(QApplication::activeWindow(), &form);
            QCOMPARE(QApplication::focusWidget(), edit);
        }
    }

    // OnShow runs once, within Execute, and the window is visible by then, so a handler can
    // already use its parts.
    void showEventFires()
    {
        TJvDesktopAlert alert;
        int shown = 0;
        alert.OnShow = [&](TJvDesktopAlert *sender) {
            QCOMPARE(sender, &alert);
            QVERIFY(alert.Window()->isVisible());
            ++shown;
        };
        alert.Execute();
        QCOMPARE(shown, 1);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included after it.
VANTORELL_TEST(TestDesktopAlert)
#include "tst_DesktopAlert.moc"
