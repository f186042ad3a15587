/*
 * Exercises an Outlook-style navigation bar and its themed painter, both through simulated input
 * and through the pixels they paint. Most tests build a fresh bar with a helper, act on it at the
 * rectangles the bar itself reports, then check signals, indexes or a rendered image. Custom
 * drawing goes through one item passed by reference: a handler sees the stage, may paint, and
 * tells the bar through DefaultDraw whether to paint as well. Some tests skip the bar and hand
 * such an item, or a bare painter, straight to the drawing functions.
 */
#include "widgets/OutlookBar.h"
#include "widgets/OutlookBarStyle.h"
#include "tests/support/TestMain.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// A bar of `pages` pages with `buttons` buttons each, named "p<page>b<button>".
std::unique_ptr<TJvOutlookBar> makeBar(int pages, int buttons, QSize size = {105, 600})
{
    // The tests count on page 0 being the active one here, since they ask for its button
    // rectangles without activating it first. Object names are unique across pages, as in p5b3 for
    // page 5, button 3, which lets a search over the whole bar find one exact button.
    auto bar = std::make_unique<TJvOutlookBar>();
    for (int p = 0; p < pages; ++p) {
        TJvOutlookBarPage *page = bar->AddPage(QStringLiteral("Page %1").arg(p));
        for (int b = 0; b < buttons; ++b)
            page->AddButton(QStringLiteral("Button %1").arg(b), QStringLiteral("p%1b%2").arg(p).arg(b));
    }
    bar->resize(size);
    return bar;
}

QImage render(TJvOutlookBar &bar)
{
    // grab() paints the widget at once, even one that was never shown, so each call runs the
    // custom-draw handler before it returns. The fixed format gives every image the same opaque
    // pixel layout.
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QStringList names(const TJvOutlookBarPage *page)
{
    // Keeps the page's own order, so a comparison checks the sequence of the buttons as well as
    // which ones are left.
    QStringList n;
    for (const TJvOutlookBarButton *b : page->Buttons())
        n << b->objectName();
    return n;
}

}

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. No bar outlives its test, so the tests do not depend on their order.
class TestOutlookBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionsAsShown_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("lines");
        // Covers three rules at once: CR LF is a single break, the blank before it is dropped, and
        // a doubled ampersand becomes one. Joined by a space, the lines give "Campaigns &
        // Projects".
        QTest::newRow("two lines, doubled ampersand") << "Campaigns \r\n&& Projects"
                                                      << QStringList{"Campaigns", "& Projects"};
        QTest::newRow("page caption") << "Activities && Events" << QStringList{"Activities & Events"};
        QTest::newRow("accelerator dropped") << "&Tools" << QStringList{"Tools"};
        QTest::newRow("plain") << "Sales Forecasting" << QStringList{"Sales Forecasting"};
        QTest::newRow("bare line feed") << "A\nB" << QStringList{"A", "B"};
    }
    void captionsAsShown()
    {
        QFETCH(QString, caption);
        QFETCH(QStringList, lines);
        QCOMPARE(TJvOutlookBar::DisplayLines(caption), lines);
        QCOMPARE(TJvOutlookBar::DisplayCaption(caption), lines.join(u' '));
    }

    // A page caption too wide for the bar is written smaller, whole, rather
    // than cut: what is painted differs from the caption cut at full size.
    void longPageCaptionIsWrittenWhole()
    {
        const QString caption = QStringLiteral("Activities & Events");
        const QRect rect(0, 0, 105, TJvOutlookBar::PageButtonHeight);
        QFont font;
        font.setPointSizeF(12);
        // Leaves 101 of the 105 pixels for the text, two on each side.
        const QString cut = QFontMetrics(font).elidedText(caption, Qt::ElideRight, rect.width() - 4);
        // Were the caption to fit, elidedText would return it unchanged, both paintings would be
        // identical and the comparison below would fail without saying why.
        QVERIFY2(cut != caption, "the test font must be too wide for the bar");
        auto paint = [&](const QString &text) {
            QImage image(rect.size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::white);
            TJvOutlookBar::DrawPageCaption(p, rect, text);
            return image;
        };
        QVERIFY(paint(caption) != paint(cut));
        // A caption that fits keeps the painter's font.
        QImage fits(rect.size(), QImage::Format_RGB32);
        // A new QImage has undefined contents, so both images are filled alike before they are
        // compared whole.
        fits.fill(Qt::black);
        {
            // The inner scope ends the painter before the image is read.
            QPainter p(&fits);
            p.setFont(font);
            p.setPen(Qt::white);
            TJvOutlookBar::DrawPageCaption(p, rect, QStringLiteral("Diary"));
        }
        QImage plain(rect.size(), QImage::Format_RGB32);
        plain.fill(Qt::black);
        {
            QPainter p(&plain);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Diary"));
        }
        QCOMPARE(fits, plain);
    }

    // Caption bars of the pages up to the active one stand at the top, the
    // others at the bottom; the active page fills the space between.
    void pagesStackAroundTheActivePage()
    {
        auto bar = makeBar(6, 3);
        bar->SetActivePageIndex(2);
        const int h = TJvOutlookBar::PageButtonHeight;
        for (int i = 0; i <= 2; ++i)
            QCOMPARE(bar->PageButtonRect(i).top(), i * h);
        for (int i = 3; i < 6; ++i)
            QCOMPARE(bar->PageButtonRect(i).bottom(), 600 - (6 - i - 1) * h - 1);
        // Bars 0 to 2 take the first 3 * h rows, so the page starts right under them. Bars 3 to 5
        // take the last 3 * h rows; since QRect::bottom() is the last row inside, the page ends at
        // 600 - 3 * h - 1.
        QCOMPARE(bar->PageRect().top(), 3 * h);
        QCOMPARE(bar->PageRect().bottom(), 600 - 3 * h - 1);
        // Buttons of other pages have no place.
        QVERIFY(bar->ButtonRect(bar->Page(0)->Button(0)).isEmpty());
        QVERIFY(!bar->ButtonRect(bar->Page(2)->Button(0)).isEmpty());
    }

    void clickingACaptionBarActivatesItsPage()
    {
        auto bar = makeBar(6, 3);
        bar->show();
        // Attached after the pages are added, so only changes caused by the clicks are counted.
        QSignalSpy changed(bar.get(), &TJvOutlookBar::activePageChanged);
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->PageButtonRect(4).center());
        QCOMPARE(bar->ActivePageIndex(), 4);
        QCOMPARE(changed.count(), 1);
        // The bar of page 4 has moved from the bottom stack to the top one, which is why the
        // second click asks for its rectangle again instead of reusing the old point.
        QCOMPARE(bar->PageButtonRect(4).top(), 4 * TJvOutlookBar::PageButtonHeight);
        // Clicking the active page's own caption changes nothing.
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->PageButtonRect(4).center());
        QCOMPARE(changed.count(), 1);
    }

    void clickingAButton_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void clickingAButton()
    {
        QFETCH(bool, enabled);
        auto bar = makeBar(2, 3);
        bar->show();
        TJvOutlookBarButton *button = bar->Page(0)->Button(1);
        button->SetEnabled(enabled);
        QSignalSpy clicked(button, &TJvOutlookBarButton::clicked);
        QSignalSpy barClicked(bar.get(), &TJvOutlookBar::buttonClicked);
        // The button is triggered by two routes, a mouse click on the bar and a direct Click().
        // Enabled, each route gives one signal from the button and one from the bar, hence 2;
        // disabled, both routes must stay silent.
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->ButtonRect(button).center());
        button->Click();
        QCOMPARE(clicked.count(), enabled ? 2 : 0);
        QCOMPARE(barClicked.count(), enabled ? 2 : 0);
        if (enabled)
            QCOMPARE(barClicked.first().first().value<TJvOutlookBarButton *>(), button);
        // The neighbours heard nothing.
        QSignalSpy other(bar->Page(0)->Button(0), &TJvOutlookBarButton::clicked);
        // The spy on the neighbour is new, so it hears this third click alone.
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->ButtonRect(button).center());
        QCOMPARE(other.count(), 0);
    }

    // A press on one button and a release on another clicks neither.
    void dragOffAButtonDoesNotClick()
    {
        auto bar = makeBar(1, 3);
        bar->show();
        TJvOutlookBarButton *first = bar->Page(0)->Button(0);
        TJvOutlookBarButton *second = bar->Page(0)->Button(1);
        QSignalSpy a(first, &TJvOutlookBarButton::clicked);
        QSignalSpy b(second, &TJvOutlookBarButton::clicked);
        QTest::mousePress(bar.get(), Qt::LeftButton, {}, bar->ButtonRect(first).center());
        // The press is remembered until the release, which must clear it even when it lands on
        // another button.
        QCOMPARE(bar->PressedButton(), first);
        QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, bar->ButtonRect(second).center());
        // Counts cannot be negative, so a sum of zero means neither button fired.
        QCOMPARE(a.count() + b.count(), 0);
        QVERIFY(!bar->PressedButton());
    }

    // Buttons keep their identity when others go: removing index 4 and then
    // index 3 takes exactly those two away.
    void removingButtonsKeepsTheOthers()
    {
        auto bar = makeBar(6, 6);
        TJvOutlookBarPage *tools = bar->Page(5);
        TJvOutlookBarButton *last = bar->FindButton(QStringLiteral("p5b5"));
        // The higher index goes first, because removing index 3 first would shift the button at 4
        // down to 3.
        tools->RemoveButton(4);
        tools->RemoveButton(3);
        QCOMPARE(names(tools), (QStringList{"p5b0", "p5b1", "p5b2", "p5b5"}));
        QVERIFY(!bar->FindButton(QStringLiteral("p5b3")));
        QVERIFY(!bar->FindButton(QStringLiteral("p5b4")));
        // The same pointer must come back: removal may not rebuild the remaining buttons. Page 5
        // is not the active page, so the search has to cover hidden pages too.
        QCOMPARE(bar->FindButton(QStringLiteral("p5b5")), last);
        // An index follows the position in the page, so this button went from 5 to 3 as two before
        // it disappeared.
        QCOMPARE(last->Index(), 3);
        // Out of range: nothing happens.
        tools->RemoveButton(9);
        QCOMPARE(tools->ButtonCount(), 4);
    }

    // The button under the mouse gets a frame; a disabled one never does.
    void hotButtonIsFramed()
    {
        auto bar = makeBar(1, 3);
        QList<int> framed;
        // The handler only records and leaves DefaultDraw alone, so the bar still draws its frames
        // as usual.
        bar->OnCustomDraw = [&framed](OutlookBarDrawItem &item) {
            if (item.Stage == OutlookBarStage::ButtonFrame)
                framed << item.ButtonIndex;
        };
        bar->show();
        TJvOutlookBarButton *button = bar->Page(0)->Button(2);
        QTest::mouseMove(bar.get(), bar->ButtonRect(button).center());
        QTRY_COMPARE(bar->HotButton(), button);
        // Waiting for the hot button runs the event loop, which may already have painted a frame.
        // Emptying the list leaves just the one paint made by render().
        framed.clear();
        render(*bar);
        QCOMPARE(framed, QList<int>{2});

        button->SetEnabled(false);
        // Disabling takes effect at once, without waiting for the mouse to move.
        QVERIFY(!bar->HotButton());
        // One pixel lower, still on the button, makes this a real move, so the bar gets a chance
        // to make the disabled button hot again.
        QTest::mouseMove(bar.get(), bar->ButtonRect(button).center() + QPoint(0, 1));
        framed.clear();
        render(*bar);
        QVERIFY(framed.isEmpty());
    }

    // A custom-draw handler that takes a stage over replaces the bar's own
    // drawing of it; one that leaves DefaultDraw set is painted over.
    void customDrawTakesOverAStage_data()
    {
        QTest::addColumn<bool>("takeOver");
        QTest::newRow("handler draws the page") << true;
        QTest::newRow("bar draws over it") << false;
    }
    void customDrawTakesOverAStage()
    {
        QFETCH(bool, takeOver);
        auto bar = makeBar(3, 2);
        bar->OnCustomDraw = [takeOver](OutlookBarDrawItem &item) {
            if (item.Stage != OutlookBarStage::Page)
                return;
            item.Painter->fillRect(item.Rect, Qt::magenta);
            item.DefaultDraw = !takeOver;
        };
        const QImage image = render(*bar);
        const QRect page = bar->PageRect();
        // Two buttons do not fill the page, so this point near its bottom left shows only page
        // background.
        const QPoint probe(2, page.bottom() - 2);   // below the buttons
        // The handler runs before the bar's own drawing, so magenta survives only if DefaultDraw
        // was cleared.
        QCOMPARE(image.pixelColor(probe) == QColor(Qt::magenta), takeOver);
    }

    // The XP themes paint caption bars and background in the header
    // gradient and the page in the button gradient.
    void themedDrawingUsesTheThemeColours_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("blue") << int(NavPaneTheme::XPBlue);
        QTest::newRow("silver") << int(NavPaneTheme::XPSilver);
        QTest::newRow("olive") << int(NavPaneTheme::XPOlive);
    }
    void themedDrawingUsesTheThemeColours()
    {
        QFETCH(int, theme);
        const NavPaneColors colors = navPaneColors(NavPaneTheme(theme));
        auto bar = makeBar(3, 1);
        bar->OnCustomDraw = [colors](OutlookBarDrawItem &item) { paintThemedStage(item, colors); };
        const QImage image = render(*bar);
        // Top row of the first caption bar, at its left edge (no text there).
        QCOMPARE(image.pixelColor(0, 0), colors.headerStart);
        // The page gradient starts at the page's top row, so that row must have the pure start
        // colour.
        QCOMPARE(image.pixelColor(1, bar->PageRect().top()), colors.buttonStart);
        // Every theme differs from the others.
        for (NavPaneTheme other : {NavPaneTheme::Standard, NavPaneTheme::XPBlue, NavPaneTheme::XPSilver,
                                   NavPaneTheme::XPOlive})
            if (int(other) != theme)
                QVERIFY(navPaneColors(other).headerStart != colors.headerStart
                        || navPaneColors(other).buttonStart != colors.buttonStart);
    }

    void stepGradientRunsFromStartToEnd()
    {
        // One colour unit per band, so that every band shows.
        const QColor start(0, 254, 0), end(254, 0, 254);
        // 510 rows over 255 bands gives exactly two rows a band. Green falls from 254 to 0 while
        // red and blue rise, so the 254 steps between bands change each channel by one: rows 2 and
        // 3 are (1, 253, 1).
        QImage image(4, 510, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            fillStepGradient(p, image.rect(), start, end, 255);
        }
        QCOMPARE(image.pixelColor(0, 0), start);
        // The last band has to reach the end colour exactly, not stop one step short of it.
        QCOMPARE(image.pixelColor(0, 509), end);
        // 255 bands, two rows each here.
        QCOMPARE(image.pixelColor(0, 1), start);
        QVERIFY(image.pixelColor(0, 2) != start);
        // Starts at one because the loop counts the changes between bands: 254 changes make 255
        // bands.
        int bands = 1;
        for (int y = 1; y < image.height(); ++y)
            if (image.pixelColor(0, y) != image.pixelColor(0, y - 1))
                ++bands;
        QCOMPARE(bands, 255);
    }

    void buttonFrameColours_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QColor>("outer");
        QTest::addColumn<QColor>("inner");
        QTest::newRow("under the mouse") << false << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("pressed") << true << QColor(0, 0, 0x80) << QColor(0, 0, 0x80);
    }
    void buttonFrameColours()
    {
        QFETCH(bool, pressed);
        QFETCH(QColor, outer);
        QFETCH(QColor, inner);
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter p(&image);
        OutlookBarDrawItem item;
        item.Stage = OutlookBarStage::ButtonFrame;
        item.Painter = &p;
        // Covers columns 2 to 13. In row 8, column 2 is the outer line, column 3 the inner one,
        // and column 8 lies well inside.
        item.Rect = QRect(2, 2, 12, 12);
        item.Pressed = pressed;
        paintThemedStage(item, navPaneColors(NavPaneTheme::XPOlive));
        // Painting must be finished before the pixels are read below.
        p.end();
        // A cleared flag keeps the bar from drawing its own frame over the themed one.
        QVERIFY(!item.DefaultDraw);
        QCOMPARE(image.pixelColor(2, 8), outer);
        QCOMPARE(image.pixelColor(3, 8), inner);
        QCOMPARE(image.pixelColor(8, 8), QColor(Qt::gray));   // the inside stays as it was
    }

    // The themes leave the buttons to the bar.
    void themesLeaveButtonsToTheBar()
    {
        QImage image(10, 10, QImage::Format_RGB32);
        QPainter p(&image);
        OutlookBarDrawItem item;
        item.Stage = OutlookBarStage::Button;
        item.Painter = &p;
        item.Rect = image.rect();
        paintThemedStage(item, navPaneColors(NavPaneTheme::XPBlue));
        // Nothing here sets the flag, so this also relies on a new item starting with DefaultDraw
        // set. The image is never filled because no pixel is checked.
        QVERIFY(item.DefaultDraw);
    }

    void tooManyButtonsScroll()
    {
        auto bar = makeBar(2, 8, QSize(105, 240));
        bar->show();
        TJvOutlookBarPage *page = bar->Page(0);
        QVERIFY(!bar->CanScrollUp());
        QVERIFY(bar->CanScrollDown());
        // A button that does not fit has an empty rectangle, just like a button on an inactive
        // page.
        QVERIFY(bar->ButtonRect(page->Button(7)).isEmpty());
        QTest::mouseClick(bar.get(), Qt::LeftButton, {}, bar->ScrollDownRect().center());
        // Scrolling goes by whole buttons, and one click on the arrow moves one.
        QCOMPARE(page->TopButton(), 1);
        QVERIFY(bar->ButtonRect(page->Button(0)).isEmpty());
        // Far more than the page holds: the scroll stops where the last button shows, and the
        // opposite call stops at button 0.
        bar->ScrollBy(100);
        QVERIFY(!bar->CanScrollDown());
        QVERIFY(!bar->ButtonRect(page->Button(7)).isEmpty());
        bar->ScrollBy(-100);
        QCOMPARE(page->TopButton(), 0);
        // A bar tall enough shows everything and has nothing to scroll.
        bar->ScrollBy(2);
        // Growing the bar must itself bring the scrolled page back to its first button, as no
        // scroll call follows.
        bar->resize(105, 1200);
        QCOMPARE(page->TopButton(), 0);
        QVERIFY(!bar->CanScrollDown());
    }

    void rightClickOpensThePopupMenu()
    {
        auto bar = makeBar(1, 1);
        QMenu menu;
        menu.addAction(QStringLiteral("Standard"));
        bar->SetPopupMenu(&menu);
        bar->show();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
        // sendEvent returns only after the event is handled, so a menu run in its own blocking
        // loop would hold the test here until it closed.
        QCoreApplication::sendEvent(bar.get(), &event);
        QTRY_VERIFY(menu.isVisible());
        menu.hide();
    }
};

VANTORELL_TEST(TestOutlookBar)
#include "tst_OutlookBar.moc"
