#include "tests/support/TestMain.h"
#include "widgets/JvTimeLine.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace TimeLine;

namespace {

// A timeline 600 pixels a year from January 2024, 20-pixel rows, shown.
struct Shown {
    TJvTimeLine t;
    Shown()
    {
        t.resize(700, 200);
        t.SetYearWidth(600);
        t.SetFirstVisibleDate(QDate(2024, 1, 1));
        t.SetItemHeight(20);
        t.show();
        QApplication::setActiveWindow(&t);
        if (!QTest::qWaitForWindowExposed(&t))
            qWarning("the timeline was not shown");
    }
    TJvTimeItem *add(const QString &caption, QDate start, int days, int level)
    {
        TJvTimeItem *item = t.Items().Add();
        item->SetCaption(caption);
        item->SetDate(fromDate(start));
        item->SetWidth(days);
        item->SetLevel(level);
        return item;
    }
    // Paints now, so that the items have their rectangles.
    void paint()
    {
        t.repaint();
    }
};

}

class TestJvTimeLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The arrow keys scroll a month (with Ctrl a year) and fire no scroll
    // event; up and down move a row only while their buttons show.
    void arrowKeys()
    {
        Shown s;
        int events = 0;
        s.t.OnHorzScroll = [&](int, int &) { ++events; };
        s.t.setFocus();
        QTest::keyClick(&s.t, Qt::Key_Right);
        QCOMPARE(s.t.FirstVisibleDate(), QDate(2024, 2, 1));
        QTest::keyClick(&s.t, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(s.t.FirstVisibleDate(), QDate(2025, 2, 1));
        QTest::keyClick(&s.t, Qt::Key_Left);
        QTest::keyClick(&s.t, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(s.t.FirstVisibleDate(), QDate(2024, 1, 1));
        QCOMPARE(events, 0);

        s.paint();
        QTest::keyClick(&s.t, Qt::Key_Up);
        QCOMPARE(s.t.TopLevel(), 0);
        s.t.SetTopLevel(2);
        s.paint();
        QVERIFY(s.t.ScrollButton(scrollUp)->isVisible());
        QTest::keyClick(&s.t, Qt::Key_Up);
        QCOMPARE(s.t.TopLevel(), 1);
        // No item reaches the bottom: no down button, no move.
        QVERIFY(!s.t.ScrollButton(scrollDown)->isVisible());
        QTest::keyClick(&s.t, Qt::Key_Down);
        QCOMPARE(s.t.TopLevel(), 1);
    }

    // The buttons scroll and fire the scroll event with its code; the
    // position the handler gives is the one kept.
    void scrollButtons()
    {
        Shown s;
        QList<int> codes;
        QDate moveTo;
        s.t.OnHorzScroll = [&](int code, int &position) {
            codes << code;
            if (moveTo.isValid())
                position = int(fromDate(moveTo));
        };
        TJvTLScrollBtn *right = s.t.ScrollButton(scrollRight);
        TJvTLScrollBtn *left = s.t.ScrollButton(scrollLeft);
        QVERIFY(right->isVisible());
        QCOMPARE(right->pos(), QPoint(700 - 2 * right->width() - 8, 200 - right->height() - 8));
        QCOMPARE(left->pos(), QPoint(8, 200 - left->height() - 8));
        QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(s.t.FirstVisibleDate(), QDate(2024, 2, 1));
        QTest::mouseClick(right, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(s.t.FirstVisibleDate(), QDate(2025, 2, 1));
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(codes, (QList<int>{1, 3, 0}));
        moveTo = QDate(2030, 6, 15);
        QTest::mouseClick(left, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(codes.last(), 2);
        QCOMPARE(s.t.FirstVisibleDate(), QDate(2030, 6, 1));
    }

    // Held, the right button scrolls again 140 ms after the press and then
    // every 30 ms; the release adds the click's own scroll.
    void heldButtonRepeats()
    {
        Shown s;
        TJvTLScrollBtn *right = s.t.ScrollButton(scrollRight);
        QTest::mousePress(right, Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(s.t.FirstVisibleDate(), QDate(2024, 1, 1));
        QTRY_VERIFY_WITH_TIMEOUT(s.t.FirstVisibleDate() >= QDate(2024, 3, 1), 2000);
        const QDate held = s.t.FirstVisibleDate();
        QTest::mouseRelease(right, Qt::LeftButton);
        QVERIFY(s.t.FirstVisibleDate() > held);
        const QDate released = s.t.FirstVisibleDate();
        QTest::qWait(100);
        QCOMPARE(s.t.FirstVisibleDate(), released);
    }

    // Only items that meet the client area are drawn and get a rectangle;
    // the ones out of view keep the last one (never drawn: empty).
    void onlyVisibleItemsDrawn()
    {
        Shown s;
        s.t.SetTopLevel(1);
        // Added inside the update bracket, so that none is drawn on its level
        // at creation (its index).
        s.t.BeginUpdate();
        TJvTimeItem *march = s.add(QStringLiteral("March"), QDate(2024, 3, 16), 10, 1);
        TJvTimeItem *later = s.add(QStringLiteral("Later"), QDate(2026, 6, 1), 10, 1);
        TJvTimeItem *above = s.add(QStringLiteral("Above"), QDate(2024, 3, 16), 10, 0);
        s.t.EndUpdate();
        s.paint();
        const int hh = s.t.HeaderHeight();
        QCOMPARE(march->Rect(), QRect(125, hh, 16, 20));
        QVERIFY(later->Rect().isNull());
        QVERIFY(above->Rect().isNull());
        QCOMPARE(s.t.ItemAt(130, hh + 5), march);
        QCOMPARE(s.t.ItemAt(130, hh + 25), nullptr);
        // Scrolled out of view, the item keeps its last place.
        s.t.ScrollYearForward();
        s.paint();
        QCOMPARE(march->Rect(), QRect(125, hh, 16, 20));
    }

    // Nothing is painted while updating; the bracket's end repaints once.
    void updateBracket()
    {
        Shown s;
        QSignalSpy painted(&s.t, &TJvTimeLine::painted);
        s.t.BeginUpdate();
        s.t.BeginUpdate();
        s.add(QStringLiteral("A"), QDate(2024, 3, 1), 5, 0);
        s.t.repaint();
        s.t.EndUpdate();
        s.t.repaint();
        QCOMPARE(painted.count(), 0);
        s.t.EndUpdate();
        QTRY_VERIFY(painted.count() >= 1);
    }

    // A click selects the item under the mouse; a double click fires the
    // control's double click (seeing the item of the first click) and then
    // the item's.
    void clickAndDoubleClick()
    {
        Shown s;
        TJvTimeItem *a = s.add(QStringLiteral("A"), QDate(2024, 3, 1), 20, 0);
        TJvTimeItem *b = s.add(QStringLiteral("B"), QDate(2024, 6, 1), 20, 1);
        s.paint();
        QList<TJvTimeItem *> clicked, doubled;
        TJvTimeItem *seenByDblClick = nullptr;
        s.t.OnItemClick = [&](TJvTimeItem *i) { clicked << i; };
        s.t.OnItemDblClick = [&](TJvTimeItem *i) { doubled << i; };
        s.t.OnDblClick = [&] { seenByDblClick = s.t.Selected(); };
        QTest::mouseClick(&s.t, Qt::LeftButton, {}, a->Rect().center());
        QCOMPARE(s.t.Selected(), a);
        QVERIFY(a->Selected());
        QTest::mouseClick(&s.t, Qt::LeftButton, {}, b->Rect().center());
        QVERIFY(!a->Selected());
        QVERIFY(b->Selected());
        QCOMPARE(clicked, (QList<TJvTimeItem *>{a, b}));
        // The double click's handler runs before the item under the mouse
        // becomes the selected one.
        QTest::mouseDClick(&s.t, Qt::LeftButton, {}, a->Rect().center());
        QCOMPARE(seenByDblClick, b);
        QCOMPARE(doubled, (QList<TJvTimeItem *>{a}));
        QCOMPARE(s.t.Selected(), a);
        // A press that the moving check refuses selects nothing.
        s.t.OnItemMoving = [](TJvTimeItem *, bool &allow) { allow = false; };
        QTest::mousePress(&s.t, Qt::LeftButton, {}, b->Rect().center());
        QVERIFY(!b->Selected());
        QTest::mouseRelease(&s.t, Qt::LeftButton, {}, b->Rect().center());
        // A removed item is no longer the selected one.
        s.t.SelectItem(a);
        s.t.Items().Remove(a);
        QCOMPARE(s.t.Selected(), nullptr);
        s.t.SelectItem(b);
        s.t.Items().Clear();
        QCOMPARE(s.t.Selected(), nullptr);
    }

    // An item dragged onto the control is dropped where the mouse is let go.
    void dragAndDrop()
    {
        Shown s;
        TJvTimeItem *a = s.add(QStringLiteral("A"), QDate(2024, 3, 1), 20, 0);
        a->SetColor(Qt::red);
        s.paint();
        s.t.OnMouseDown = [&](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            if (button == Qt::LeftButton)
                s.t.StartItemDrag(false);
        };
        s.t.OnDragOver = [&](QObject *source, int, int, bool &accept) { accept = source == &s.t; };
        s.t.OnDragDrop = [&](QObject *, int x, int y) {
            s.t.Selected()->SetDate(s.t.DateAt(x));
            s.t.Selected()->SetLevel(s.t.LevelAt(y));
        };
        const QPoint from = a->Rect().center();
        QTest::mousePress(&s.t, Qt::LeftButton, {}, from);
        QVERIFY(a->Selected());
        QTest::mouseMove(&s.t, from + QPoint(20, 0));
        QVERIFY(s.t.Dragging());
        const QPoint to(275, s.t.HeaderHeight() + 45);   // 15 June, level 2
        QTest::mouseMove(&s.t, to);
        // The item's picture follows the pointer, its hot spot at (10, 10).
        const QRect image = s.t.DragImageRect();
        QCOMPARE(image.topLeft(), to - QPoint(10, 10));
        QCOMPARE(image.width(), a->Rect().width());
        const QColor drawn = s.t.grab().toImage().pixelColor(image.left() + image.width() * 3 / 4, image.center().y());
        QVERIFY2(drawn.red() > 200 && drawn.green() < 200, qPrintable(drawn.name()));
        QTest::mouseRelease(&s.t, Qt::LeftButton, {}, to);
        QVERIFY(!s.t.Dragging());
        QVERIFY(s.t.DragImage().isNull());
        QCOMPARE(toDate(a->Date()), QDate(2024, 6, 15));
        QCOMPARE(a->Level(), 2);

        // Released outside the control: no drop.
        s.paint();
        QTest::mousePress(&s.t, Qt::LeftButton, {}, a->Rect().center());
        QTest::mouseMove(&s.t, a->Rect().center() + QPoint(30, 0));
        QTest::mouseRelease(&s.t, Qt::LeftButton, {}, QPoint(800, 300));
        QCOMPARE(toDate(a->Date()), QDate(2024, 6, 15));
    }

    // With automatic dragging the mouse-up reports the move; the handler
    // may change the date and level the item takes.
    void itemMovedEvent()
    {
        Shown s;
        TJvTimeItem *a = s.add(QStringLiteral("A"), QDate(2024, 3, 1), 20, 0);
        s.paint();
        s.t.DragMode = dmAutomatic;
        s.t.OnItemMoved = [](TJvTimeItem *, TDateTime &date, int &level) {
            date += 1;
            level = 3;
        };
        const QPoint at = a->Rect().center();
        QTest::mousePress(&s.t, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&s.t, Qt::LeftButton, {}, at);
        QCOMPARE(toDate(a->Date()), toDate(s.t.DateAt(at.x())).addDays(1));
        QCOMPARE(a->Level(), 3);
    }

    // The frame: sunken by default (the button shadow outside the dark
    // shadow), flat in the control's colour without a border style.
    void border_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("single") << int(bsSingle);
        QTest::newRow("none") << int(bsNone);
    }
    void border()
    {
        QFETCH(int, style);
        Shown s;
        QCOMPARE(s.t.BorderStyle(), bsSingle);
        s.t.SetColor(QColor(255, 255, 215));
        s.t.SetBorderStyle(TJvBorderStyle(style));
        const QImage shot = s.t.grab().toImage();
        const QPalette &pal = s.t.palette();
        const int y = s.t.height() / 2;
        const bool single = style == bsSingle;
        const auto at = [&](int x) { return shot.pixel(x, y); };
        QCOMPARE(at(0), (single ? pal.color(QPalette::Dark) : s.t.Color()).rgb());
        QCOMPARE(at(1), (single ? pal.color(QPalette::Shadow) : s.t.Color()).rgb());
        QCOMPARE(at(s.t.width() - 1), (single ? pal.color(QPalette::Light) : s.t.Color()).rgb());
        QCOMPARE(at(s.t.width() - 2), (single ? pal.color(QPalette::Button) : s.t.Color()).rgb());
    }

    // Items out of view left or right show the arrows above the buttons.
    void hiddenItemArrows()
    {
        Shown s;
        s.add(QStringLiteral("Later"), QDate(2026, 6, 1), 10, 0);
        s.paint();
        const QImage shot = s.t.grab().toImage();
        TJvTLScrollBtn *left = s.t.ScrollButton(scrollLeft);
        TJvTLScrollBtn *right = s.t.ScrollButton(scrollRight);
        auto arrowAt = [&](TJvTLScrollBtn *b) {
            const QPoint p(b->x() + 10, b->y() - 5);
            return shot.pixelColor(p) == QColor(0, 0, 128);
        };
        // Never drawn: counts as hidden to the left. Not beyond the right edge.
        QVERIFY(arrowAt(left));
        QVERIFY(!arrowAt(right));
    }
};

VANTORELL_TEST(TestJvTimeLine)
#include "tst_JvTimeLine.moc"
