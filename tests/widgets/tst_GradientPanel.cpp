/*
 * Paints a GradientPanel into an image and checks single pixels of it. The two end colours must be
 * exact in the first and last rows; the rows between are checked for direction, for one colour
 * across the width and, in one test, for the middle value. Other tests hide and show the gradient
 * on a form, and set the colours through Qt properties. Each test builds its own panel, so the
 * order they run in does not matter.
 */
#include "widgets/GradientPanel.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QLabel>
#include <QTest>

class TestGradientPanel : public QObject
{
    Q_OBJECT

private:
    // grab() paints the panel and its visible children without needing a window on screen. RGB32
    // has no alpha channel, so each pixel reads back opaque and can be compared with a plain
    // QColor.
    static QImage render(GradientPanel &panel)
    {
        return panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Every channel of column x moves from the top row to the bottom row
    // without turning back.
    static bool monotonic(const QImage &image, int x)
    {
        // The two ends give the direction: blue from 0x4F to 0xCA may only rise, white to black
        // may only fall, and equal neighbours pass both ways. When the ends are equal, a rise
        // would have to fall back by the last row, so any change at all fails.
        auto channelOk = [&](auto channel) {
            const int first = channel(image.pixelColor(x, 0));
            const int last = channel(image.pixelColor(x, image.height() - 1));
            int previous = first;
            for (int y = 1; y < image.height(); ++y) {
                const int value = channel(image.pixelColor(x, y));
                if (last >= first ? value < previous : value > previous)
                    return false;
                previous = value;
            }
            return true;
        };
        return channelOk([](const QColor &c) { return c.red(); })
            && channelOk([](const QColor &c) { return c.green(); })
            && channelOk([](const QColor &c) { return c.blue(); });
    }

private Q_SLOTS:
    void paintsVerticalGradient_data()
    {
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("end");
        QTest::addColumn<QSize>("size");
        QTest::newRow("dark blue to crimson") << QColor(0x00, 0x00, 0x4F) << QColor(0x11, 0x02, 0xCA)
                                              << QSize(120, 40);
        QTest::newRow("white to black, tall") << QColor(Qt::white) << QColor(Qt::black) << QSize(30, 300);
        // With two rows there is nothing in between: row 0 must be exactly the start colour and
        // row 1 exactly the end colour.
        QTest::newRow("light to dark, button bar") << QColor(0xE0, 0xE8, 0xF8) << QColor(0x60, 0x80, 0xC0)
                                                   << QSize(400, 2);
        QTest::newRow("one colour") << QColor(0x33, 0x66, 0x99) << QColor(0x33, 0x66, 0x99) << QSize(50, 50);
    }
    void paintsVerticalGradient()
    {
        QFETCH(QColor, start);
        QFETCH(QColor, end);
        QFETCH(QSize, size);
        GradientPanel panel;
        panel.setColors(start, end);
        panel.resize(size);
        const QImage image = render(panel);
        // grab() works in device pixels, so this equality holds at a device pixel ratio of 1.
        QCOMPARE(image.size(), size);
        const int last = size.height() - 1;
        for (int x : {0, size.width() / 2, size.width() - 1}) {
            QCOMPARE(image.pixelColor(x, 0), start);
            QCOMPARE(image.pixelColor(x, last), end);
            QVERIFY2(monotonic(image, x), qPrintable(QStringLiteral("column %1").arg(x)));
        }
        // Vertical only: every row is one colour.
        for (int y : {0, size.height() / 2, last})
            QCOMPARE(image.pixelColor(size.width() - 1, y), image.pixelColor(0, y));
    }

    void middleLiesBetweenTheEnds()
    {
        GradientPanel panel;
        panel.setColors(QColor(Qt::white), QColor(Qt::black));
        // An odd height gives a true middle: row 50 has 50 rows on either side. Halfway from 255
        // to 0 is 127.5, so 126 to 130 is accepted to allow for rounding.
        panel.resize(10, 101);
        const QColor middle = render(panel).pixelColor(5, 50);
        QVERIFY2(qAbs(middle.red() - 128) <= 2, qPrintable(middle.name()));
        QCOMPARE(middle.green(), middle.red());
        QCOMPARE(middle.blue(), middle.red());
    }

    void plainWhenGradientHidden()
    {
        const QColor plain(12, 34, 56);
        QWidget form;
        QPalette palette = form.palette();
        palette.setColor(QPalette::Window, plain);
        form.setPalette(palette);
        auto *panel = new GradientPanel(&form);
        auto *label = new QLabel(QStringLiteral("Save"), panel);
        panel->setColors(QColor(Qt::red), QColor(Qt::yellow));
        panel->resize(60, 30);

        // isVisible() is true only when the parents are shown too, so the form is shown before the
        // checks.
        form.show();
        panel->setGradientVisible(false);
        // The panel and the controls on it stay; only the gradient goes.
        QVERIFY(panel->isVisible());
        QVERIFY(label->isVisible());

        label->hide();   // from here only the panel's own painting is looked at
        const QImage image = render(*panel);
        for (int y : {0, 15, 29})
            for (int x : {0, 30, 59})
                QCOMPARE(image.pixelColor(x, y), plain);

        // The colours are not set again: red and yellow must have outlived the time the gradient
        // was hidden.
        panel->setGradientVisible(true);
        const QImage again = render(*panel);
        QCOMPARE(again.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(again.pixelColor(0, 29), QColor(Qt::yellow));
    }

    void colourPropertiesRepaint()
    {
        GradientPanel panel;
        panel.resize(20, 20);
        // setProperty() returns true only for a property declared in the class; an unknown name
        // would become a dynamic property and return false.
        QVERIFY(panel.setProperty("startColor", QColor(Qt::green)));
        QVERIFY(panel.setProperty("endColor", QColor(Qt::blue)));
        const QImage image = render(panel);
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::green));
        QCOMPARE(image.pixelColor(0, 19), QColor(Qt::blue));
    }
};

VANTORELL_TEST(TestGradientPanel)
#include "tst_GradientPanel.moc"
