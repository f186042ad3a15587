/*
 * Checks where alert windows are placed and how a stack keeps them in order as they open, close,
 * get dragged or lie under the pointer. Alerts without a stack of their own use the shared one,
 * which lives on from test to test, so init() sets its position back before each. Most tests open
 * alerts through show(), then compare window positions with corners worked out from the work area
 * and the default size of 329 by 76. Closing with Close(true) takes effect at once, so the new
 * layout can be compared in the next line.
 */
#include "AlertTestSupport.h"
#include "core/DesktopAlertStack.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QMouseEvent>
#include <memory>
#include <vector>

class TestDesktopAlertStack : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;

    static QRect area() { return AlertTest::workArea(); }
    // One past the last column, as bottom() is one past the last row: QRect::right() would be one
    // less, and a window of width 329 placed at right() - 329 would be off by a pixel.
    static int right() { return area().x() + area().width(); }
    static int bottom() { return area().y() + area().height(); }

    // Shows an alert at a position; the owner frees it.
    static TJvDesktopAlert *show(QObject *owner, TJvDesktopAlertPosition position, int height = 0)
    {
        // The alert belongs to the QObject passed in, so that owner has to outlive each use of the
        // returned pointer. Tests keep it as a local declared before the alerts.
        auto *alert = new TJvDesktopAlert(owner);
        alert->Location().SetPosition(position);
        // A height of 0 selects the default of 76, so callers that leave it out get the standard
        // window.
        alert->Location().SetHeight(height);
        alert->Execute();
        AlertTest::openFully(*alert);
        return alert;
    }
    // Delivers the event synchronously, so its effect can be compared in the next line. The
    // position is local to the widget and is mapped to the screen from where the widget stands at
    // the time of the call; after a drag has moved the window, the same local point is a different
    // place on the screen.
    static void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    void init()
    {
        AlertTest::parkCursor();
        // Setting a Location() position on an alert without its own stack changes the shared
        // stack, so a test that ends on another corner would otherwise pass it on to the next one.
        TJvDesktopAlertStack::Shared()->SetPosition(dapBottomRight);
    }
    void cleanup() { AlertTest::flushDeletes(); }

    void windowSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("expected");
        // Width and height are independent: a 0 in either takes the default for that side alone,
        // as the rows with one value set show.
        QTest::newRow("defaults") << 0 << 0 << QSize(329, 76);
        QTest::newRow("reminder") << 0 << 100 << QSize(329, 100);
        QTest::newRow("funnel details") << 0 << 16 * 4 + 68 << QSize(329, 132);
        QTest::newRow("own width") << 400 << 0 << QSize(400, 76);
    }
    void windowSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, expected);
        TJvDesktopAlert alert;
        alert.Location().SetWidth(width);
        alert.Location().SetHeight(height);
        alert.Execute();
        // Compared straight after Execute, without openFully: the window has its full size from
        // the start of the opening animation.
        QCOMPARE(alert.Window()->size(), expected);
        QCOMPARE(alert.UserButtons().size(), 0);
    }

    void placement_data()
    {
        QTest::addColumn<TJvDesktopAlertPosition>("position");
        QTest::addColumn<QPoint>("expected");
        const QRect a = area();
        const int r = a.x() + a.width(), b = a.y() + a.height();
        QTest::newRow("top left") << dapTopLeft << a.topLeft();
        QTest::newRow("top right") << dapTopRight << QPoint(r - 329, a.y());
        QTest::newRow("bottom left") << dapBottomLeft << QPoint(a.x(), b - 76);
        QTest::newRow("bottom right") << dapBottomRight << QPoint(r - 329, b - 76);
        QTest::newRow("custom") << dapCustom << QPoint(120, 210);
        // Half of the space left over goes before the window, rounded down: a work area 1000 wide
        // would give (1000 - 329) / 2 = 335.
        QTest::newRow("desktop centre") << dapDesktopCenter
                                        << QPoint(a.x() + (a.width() - 329) / 2, a.y() + (a.height() - 76) / 2);
    }
    void placement()
    {
        QFETCH(TJvDesktopAlertPosition, position);
        QFETCH(QPoint, expected);
        TJvDesktopAlert alert;
        // Left and Top are set for every row but may count only for dapCustom; the corner and
        // centre rows must come out as if they were not there.
        alert.Location().SetLeft(120);
        alert.Location().SetTop(210);
        alert.Location().SetPosition(position);
        alert.Execute();
        QCOMPARE(alert.Window()->pos(), expected);
    }

    void centredOnOwnerForm()
    {
        // Declared before the alert so that it is destroyed after it. In the other order the
        // owner's destructor would delete a child that lives on the stack.
        QWidget owner;
        owner.setGeometry(50, 60, 500, 300);
        owner.show();
        TJvDesktopAlert alert(&owner);
        alert.Location().SetPosition(dapOwnerFormCenter);
        alert.Execute();
        const QRect f = owner.frameGeometry();
        // If the form has no window frame, this is 50 + 171 / 2 = 135 across and 60 + 224 / 2 =
        // 172 down.
        QCOMPARE(alert.Window()->pos(), QPoint(f.x() + (f.width() - 329) / 2, f.y() + (f.height() - 76) / 2));
    }

    // Alerts shown one after another stand on each other from the corner.
    void stacksFromTheCorner_data()
    {
        QTest::addColumn<TJvDesktopAlertPosition>("position");
        QTest::newRow("bottom right") << dapBottomRight;
        QTest::newRow("bottom left") << dapBottomLeft;
        QTest::newRow("top right") << dapTopRight;
        QTest::newRow("top left") << dapTopLeft;
    }
    void stacksFromTheCorner()
    {
        QFETCH(TJvDesktopAlertPosition, position);
        QObject owner;
        const bool top = position == dapTopLeft || position == dapTopRight;
        const bool left = position == dapTopLeft || position == dapBottomLeft;
        // Three different heights, so an offset counted in windows and not in pixels would show
        // up. From the bottom the tops lie at 100, 176 and 308 above the edge; from the top they
        // lie at 0, 100 and 176 below it.
        const int heights[3] = {100, 76, 132};
        std::vector<TJvDesktopAlert *> alerts;
        for (int h : heights)
            alerts.push_back(show(&owner, position, h));
        const int x = left ? area().x() : right() - 329;
        int y = top ? area().y() : bottom();
        for (int i = 0; i < 3; ++i) {
            // pos() is the top left corner, so at the bottom a window's own height comes off
            // before the comparison, while at the top it is added afterwards for the next window.
            if (!top)
                y -= heights[i];
            QCOMPARE(alerts[std::size_t(i)]->Window()->pos(), QPoint(x, y));
            if (top)
                y += heights[i];
        }
        QCOMPARE(TJvDesktopAlertStack::Shared()->Count(), 3);
    }

    void closingTheLowestSlidesTheOthersDown()
    {
        QObject owner;
        TJvDesktopAlert *a = show(&owner, dapBottomRight, 100);
        TJvDesktopAlert *b = show(&owner, dapBottomRight, 100);
        TJvDesktopAlert *c = show(&owner, dapBottomRight, 100);
        const int x = right() - 329;
        QCOMPARE(c->Window()->pos(), QPoint(x, bottom() - 300));
        a->Close(true);
        QCOMPARE(b->Window()->pos(), QPoint(x, bottom() - 100));
        QCOMPARE(c->Window()->pos(), QPoint(x, bottom() - 200));
        TJvDesktopAlertStack *stack = TJvDesktopAlertStack::Shared();
        QCOMPARE(stack->Count(), 2);
        // Entry 0 is the window nearest the corner. Removing it moves the rest down by one entry
        // as well as 100 pixels.
        QCOMPARE(stack->Items(0), b->Window());
        QCOMPARE(stack->Items(1), c->Window());
        // Closing the topmost window must not disturb the one below it.
        c->Close(true);
        QCOMPARE(stack->Count(), 1);
        QCOMPARE(b->Window()->pos(), QPoint(x, bottom() - 100));
    }

    // The window under the pointer keeps its place and its entry; the one
    // above it moves down into the lowest free entry.
    void windowUnderThePointerStays()
    {
        QObject owner;
        TJvDesktopAlert *a = show(&owner, dapBottomRight, 100);
        TJvDesktopAlert *b = show(&owner, dapBottomRight, 100);
        TJvDesktopAlert *c = show(&owner, dapBottomRight, 100);
        const QPoint bPlace = b->Window()->pos();
        QCursor::setPos(b->Window()->frameGeometry().center());
        // Called by hand so that MouseInside() is up to date before the close; waiting for the
        // pointer timer would make the order of the two uncertain.
        b->Window()->PointerTimerTick();
        QVERIFY(b->Window()->MouseInside());
        a->Close(true);
        TJvDesktopAlertStack *stack = TJvDesktopAlertStack::Shared();
        QCOMPARE(stack->Count(), 2);
        // The order of the entries changes: c goes past b into entry 0 at the corner, and b keeps
        // entry 1 and its place 200 above the edge.
        QCOMPARE(stack->Items(0), c->Window());
        QCOMPARE(stack->Items(1), b->Window());
        QCOMPARE(b->Window()->pos(), bPlace);
        QCOMPARE(c->Window()->pos(), QPoint(right() - 329, bottom() - 100));
        QVERIFY(b->Showing());   // hovering does not close a reminder
    }

    void removeIgnoresStrangers()
    {
        QObject owner;
        TJvDesktopAlert *a = show(&owner, dapBottomRight);
        TJvDesktopAlertStack own;
        TJvDesktopAlertStack *stack = TJvDesktopAlertStack::Shared();
        stack->Remove(nullptr);
        TJvFormDesktopAlert stranger;
        stack->Remove(&stranger);
        // This window is in the shared stack, not in own, so asking the wrong stack must not take
        // it out of the right one.
        own.Remove(a->Window());
        QCOMPARE(stack->Count(), 1);
        QCOMPARE(stack->Items(0), a->Window());
    }

    // A custom position switches the shared stack to it; the next alert at
    // the corner switches it back and the corner windows are laid out again.
    // The pop-up at its own place stays there.
    void customPositionSwitchesTheSharedStack()
    {
        QObject owner;
        TJvDesktopAlertStack *stack = TJvDesktopAlertStack::Shared();
        TJvDesktopAlert *a = show(&owner, dapBottomRight);
        auto *popup = new TJvDesktopAlert(&owner);
        popup->Location().SetLeft(30);
        popup->Location().SetTop(40);
        popup->Location().SetPosition(dapCustom);
        // The switch happens when the position is set, before the pop-up is even shown.
        QCOMPARE(stack->Position(), dapCustom);
        popup->Execute();
        QCOMPARE(popup->Window()->pos(), QPoint(30, 40));

        // Moves the window off its place so that the comparison after the next show proves a new
        // layout, not merely a window left alone.
        a->Window()->move(5, 5);   // somewhere else for now
        TJvDesktopAlert *b = show(&owner, dapBottomRight);
        QCOMPARE(stack->Position(), dapBottomRight);
        QCOMPARE(a->Window()->pos(), QPoint(right() - 329, bottom() - 76));
        QCOMPARE(b->Window()->pos(), QPoint(right() - 329, bottom() - 152));
        QCOMPARE(popup->Window()->pos(), QPoint(30, 40));
    }

    void ownStackGivesItsPosition()
    {
        auto own = std::make_unique<TJvDesktopAlertStack>();
        own->SetPosition(dapTopLeft);
        TJvDesktopAlert alert;
        alert.SetAlertStack(own.get());
        QCOMPARE(alert.AlertStack(), own.get());
        QCOMPARE(alert.Location().Position(), dapTopLeft);
        alert.Location().SetPosition(dapBottomRight);
        // With its own stack set, the alert reads the position from that stack, and setting one
        // through Location() leaves it unchanged.
        QCOMPARE(alert.Location().Position(), dapTopLeft);
        QCOMPARE(TJvDesktopAlertStack::Shared()->Position(), dapBottomRight);
        alert.Execute();
        QCOMPARE(alert.Window()->pos(), area().topLeft());
        QCOMPARE(own->Count(), 1);
        QCOMPARE(TJvDesktopAlertStack::Shared()->Count(), 0);
        // The stack goes while the alert is still shown and listed in it. The alert's pointer has
        // to become null, or Close would reach into a destroyed object.
        own.reset();
        QCOMPARE(alert.AlertStack(), nullptr);
        alert.Close(true);   // its stack is gone: nothing to leave
        QVERIFY(!alert.Showing());
    }

    void sharedStackWhenNoneIsSet()
    {
        TJvDesktopAlert alert;
        // AlertStack() returns just what was set, here null, while ActiveStack() falls back to the
        // shared stack; code that needs a stack to work with wants the second.
        QCOMPARE(alert.AlertStack(), nullptr);
        QCOMPARE(alert.ActiveStack(), TJvDesktopAlertStack::Shared());
        QVERIFY(TJvDesktopAlertStack::Shared() == TJvDesktopAlertStack::Shared());
    }

    // Dragging by the top strip: with AlwaysResetPosition (the default) the
    // alert stays in its stack, and the next layout puts it back; without,
    // it leaves the stack for the place it was dragged to, which its next
    // show uses again.
    void draggingByTheTopStrip_data()
    {
        QTest::addColumn<bool>("alwaysReset");
        QTest::newRow("stays in the stack") << true;
        QTest::newRow("leaves the stack") << false;
    }
    void draggingByTheTopStrip()
    {
        QFETCH(bool, alwaysReset);
        QObject owner;
        auto *alert = new TJvDesktopAlert(&owner);
        alert->Location().SetPosition(dapBottomRight);
        alert->Location().SetAlwaysResetPosition(alwaysReset);
        // daoCanMoveAnywhere is left out, so only the top strip may start a drag and the press at
        // row 30 has no effect.
        alert->SetOptions(TJvDesktopAlertOptions(daoCanMove | daoCanClose));
        alert->Execute();
        TJvFormDesktopAlert *window = alert->Window();
        const QPoint start = window->pos();

        // A press below the strip, away from any control, does not drag.
        sendMouse(window, QEvent::MouseButtonPress, QPoint(4, 30), Qt::LeftButton);
        sendMouse(window, QEvent::MouseMove, QPoint(4 - 100, 30 - 50), Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, QPoint(4 - 100, 30 - 50), Qt::NoButton);
        QCOMPARE(window->pos(), start);

        sendMouse(window, QEvent::MouseButtonPress, QPoint(150, 4), Qt::LeftButton);
        // The alert is not opened fully first: Execute has started the opening, and once the strip
        // is pressed no animation may be running.
        QCOMPARE(alert->StyleOptions()->CurrentPhase(), TJvCustomDesktopAlertStyleHandler::Phase::Idle);
        sendMouse(window, QEvent::MouseMove, QPoint(150 - 100, 4 - 50), Qt::LeftButton);
        // The window has moved by now, so this local point maps 100 left and 50 up of where the
        // move event was. The window must stay at the drop place all the same, which shows that
        // the release does not move it again.
        sendMouse(window, QEvent::MouseButtonRelease, QPoint(150 - 100, 4 - 50), Qt::NoButton);
        const QPoint dropped = start - QPoint(100, 50);
        QCOMPARE(window->pos(), dropped);

        TJvDesktopAlertStack *stack = TJvDesktopAlertStack::Shared();
        if (alwaysReset) {
            QCOMPARE(alert->Location().Position(), dapBottomRight);
            QCOMPARE(stack->Count(), 1);
            // Dropping the window does not bring it back by itself; it stays where it was let go
            // until a layout runs.
            stack->UpdatePositions();
            QCOMPARE(window->pos(), start);
        } else {
            QCOMPARE(alert->Location().Position(), dapCustom);
            QCOMPARE(stack->Count(), 0);
            alert->Close(true);
            QCOMPARE(alert->Location().Left(), dropped.x());
            QCOMPARE(alert->Location().Top(), dropped.y());
            alert->Execute();
            QCOMPARE(alert->Window()->pos(), dropped);
        }
    }

    void movingAnywhereNeedsMoving_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("stored");
        // The anywhere flag without daoCanMove is dropped on storing, and other flags are kept:
        // close and anywhere together leave close alone.
        QTest::newRow("anywhere alone") << int(daoCanMoveAnywhere) << 0;
        QTest::newRow("anywhere with move") << int(daoCanMove | daoCanMoveAnywhere)
                                            << int(daoCanMove | daoCanMoveAnywhere);
        QTest::newRow("close and anywhere") << int(daoCanClose | daoCanMoveAnywhere) << int(daoCanClose);
        QTest::newRow("all") << int(allDesktopAlertOptions()) << int(allDesktopAlertOptions());
    }
    void movingAnywhereNeedsMoving()
    {
        QFETCH(int, options);
        QFETCH(int, stored);
        TJvDesktopAlert alert;
        QCOMPARE(int(alert.Options()), int(allDesktopAlertOptions()));
        alert.SetOptions(TJvDesktopAlertOptions::fromInt(options));
        QCOMPARE(int(alert.Options()), stored);
    }
};

VANTORELL_TEST(TestDesktopAlertStack)
#include "tst_DesktopAlertStack.moc"
