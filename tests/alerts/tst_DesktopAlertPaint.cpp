/*
 * Checks how a desktop alert looks: the gradient computed row by row, the pixels of a drawn
 * window, the default colours and their change notification, and the text the labels show. The
 * gradient and label rules are static functions fed from data tables, and the label cases also go
 * through a shown alert. The pixel tests set colours and options before Execute, bring the alert
 * through its opening with openFully, then grab the window into an image and compare fixed
 * coordinates. The colour tests need no window and work on TJvDesktopAlertColors objects alone.
 */
#include "AlertTestSupport.h"
#include "core/DesktopAlertPaint.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QLabel>

class TestDesktopAlertPaint : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase and dropped in cleanupTestCase, so one object spans all tests of the
    // class; a local in initTestCase would end with that function.
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;

    // Copies the std::vector into a QList so that QCOMPARE can hold it against the QList<QColor>
    // column.
    static QList<QColor> rowsOf(const QColor &from, const QColor &to, int bands, int height)
    {
        const std::vector<QColor> rows = DesktopAlertPaint::gradientRows(from, to, bands, height);
        return QList<QColor>(rows.begin(), rows.end());
    }
    // QImage::pixel gives a QRgb, and this QColor constructor ignores its alpha, so the result is
    // opaque and can equal a QColor built from three channels.
    static QColor px(const QImage &image, int x, int y) { return QColor(image.pixel(x, y)); }

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    void init() { AlertTest::parkCursor(); }
    void cleanup() { AlertTest::flushDeletes(); }

    void gradientRows_data()
    {
        QTest::addColumn<QColor>("from");
        QTest::addColumn<QColor>("to");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<QColor>>("expected");
        const QColor b0(0, 0, 0), b1(30, 60, 10), b2(60, 120, 20), end(90, 180, 30);
        // Ten rows over four bands make 10 / 4 = 2 rows a band, and the two left over repeat the
        // last band. Band i is from + (to - from) * i / (bands - 1): green in band 1 is 180 * 1 /
        // 3 = 60.
        QTest::newRow("two rows a band, rest in the end colour")
            << QColor(Qt::black) << end << 4 << 10 << QList<QColor>{b0, b0, b1, b1, b2, b2, end, end, end, end};
        // With 5 rows the 32 bands shrink to 5, so the divisor is 4 and not 31: red steps by 8 / 4
        // = 2 and the last row still reaches the end colour.
        QTest::newRow("fewer rows than bands")
            << QColor(0, 0, 0) << QColor(8, 4, 0) << 32 << 5
            << QList<QColor>{QColor(0, 0, 0), QColor(2, 1, 0), QColor(4, 2, 0), QColor(6, 3, 0), QColor(8, 4, 0)};
        // 255 * i / 7 passes through 72.9, 145.7 and 218.6; truncating would give 72, 145 and 218
        // instead of 73, 146 and 219.
        QTest::newRow("rounded to nearest")
            << QColor(0, 0, 0) << QColor(255, 0, 0) << 8 << 8
            << QList<QColor>{QColor(0, 0, 0), QColor(36, 0, 0), QColor(73, 0, 0), QColor(109, 0, 0),
                             QColor(146, 0, 0), QColor(182, 0, 0), QColor(219, 0, 0), QColor(255, 0, 0)};
        // The middle row lies 1.5 from either end. The change is rounded, not the final value: red
        // is 0 + 2 = 2 and green is 3 - 2 = 1, where rounding 1.5 itself would give 2 for both.
        QTest::newRow("halves away from zero, both ways")
            << QColor(0, 3, 0) << QColor(3, 0, 0) << 3 << 3
            << QList<QColor>{QColor(0, 3, 0), QColor(2, 1, 0), QColor(3, 0, 0)};
        QTest::newRow("one row: the end colour")
            << QColor(10, 10, 10) << QColor(20, 20, 20) << 8 << 1 << QList<QColor>{QColor(20, 20, 20)};
        QTest::newRow("equal colours: plain")
            << QColor(5, 6, 7) << QColor(5, 6, 7) << 8 << 3 << QList<QColor>(3, QColor(5, 6, 7));
        // A single band leaves bands - 1 = 0 as divisor, so it is a case of its own and takes the
        // start colour, unlike a single row, which takes the end colour.
        QTest::newRow("one band: plain start colour")
            << QColor(5, 6, 7) << QColor(200, 6, 7) << 1 << 3 << QList<QColor>(3, QColor(5, 6, 7));
        QTest::newRow("no rows") << QColor(5, 6, 7) << QColor(200, 6, 7) << 8 << 0 << QList<QColor>{};
    }
    void gradientRows()
    {
        QFETCH(QColor, from);
        QFETCH(QColor, to);
        QFETCH(int, bands);
        QFETCH(int, height);
        QFETCH(QList<QColor>, expected);
        QCOMPARE(rowsOf(from, to, bands, height), expected);
    }

    // The window as drawn: frame, caption strip, grip and body.
    void windowBackground()
    {
        TJvDesktopAlert alert;
        alert.Colors().SetCaptionFrom(QColor(0, 0, 0));
        alert.Colors().SetCaptionTo(QColor(0, 0, 140));
        alert.Colors().SetWindowFrom(QColor(200, 100, 0));
        alert.Colors().SetWindowTo(QColor(0, 100, 200));
        alert.Execute();
        AlertTest::openFully(alert);
        TJvFormDesktopAlert *window = alert.Window();
        const QImage image = window->grab().toImage();
        const int w = window->width(), h = window->height();
        // The coordinates below rest on this size: w / 2 is 164, which puts the clear column at
        // 224 and the first grip mark at 144.
        QCOMPARE(image.size(), QSize(329, 76));

        const QColor frame(128, 128, 128);
        QCOMPARE(px(image, 0, 0), frame);
        QCOMPARE(px(image, w - 1, 40), frame);
        QCOMPARE(px(image, 40, h - 1), frame);
        // Caption rows 1 and 7 are bands 1 and 7 of 8: blue 140 * i / 7.
        const int clear = w / 2 + 60;   // right of the grip, left of the top buttons
        QCOMPARE(px(image, clear, 1), QColor(0, 0, 20));
        QCOMPARE(px(image, clear, 7), QColor(0, 0, 140));
        // Grip marks from the middle less 20, 4 pixels apart.
        const int gx = w / 2 - 20;
        // A mark is a diagonal of three pixels in three shades. The tenth starts at 144 + 9 * 4 =
        // 180, which is gx + 36.
        QCOMPARE(px(image, gx, 3), frame);
        QCOMPARE(px(image, gx + 1, 4), QColor(0xB8, 0xBC, 0xB8));
        QCOMPARE(px(image, gx + 2, 5), QColor(0xF8, 0xFC, 0xF8));
        QCOMPARE(px(image, gx + 36, 3), frame);
        QCOMPARE(px(image, gx + 40, 3), QColor(0, 0, 60));   // past the tenth mark: caption band 3
        // Body from row 9 (one band a row) to the row above the frame.
        QCOMPARE(px(image, 3, 9), QColor(200, 100, 0));
        QCOMPARE(px(image, 3, h - 2), QColor(0, 100, 200));
    }

    void noGripWhenNotMovable()
    {
        TJvDesktopAlert alert;
        alert.SetOptions(daoCanClose);
        alert.Colors().SetCaptionFrom(QColor(0, 0, 0));
        alert.Colors().SetCaptionTo(QColor(0, 0, 140));
        alert.Execute();
        AlertTest::openFully(alert);
        const QImage image = alert.Window()->grab().toImage();
        const int gx = alert.Window()->width() / 2 - 20;
        // Where the first grip mark would be, the plain caption gradient shows: band 3 is 140 * 3
        // / 7 = 60 and band 4 is 80.
        QCOMPARE(px(image, gx, 3), QColor(0, 0, 60));
        QCOMPARE(px(image, gx + 1, 4), QColor(0, 0, 80));
    }

    void defaultColours()
    {
        TJvDesktopAlertColors colors;
        QCOMPARE(colors.Frame(), QColor(0x00, 0x30, 0x94));
        QCOMPARE(colors.WindowFrom(), QColor(0xCE, 0xE7, 0xFF));
        QCOMPARE(colors.WindowTo(), QColor(0x7B, 0xA6, 0xE7));
        QCOMPARE(colors.CaptionFrom(), QColor(0x52, 0x86, 0xD6));
        QCOMPARE(colors.CaptionTo(), QColor(0x10, 0x41, 0x94));
    }

    void colourChangesNotifyOnlyForNewValues()
    {
        TJvDesktopAlertColors colors;
        int changes = 0;
        colors.OnChange = [&](TJvDesktopAlertChangePersistent *changed) {
            // On a mismatch QCOMPARE returns from the lambda, not from the test, so a wrong sender
            // also leaves the count short.
            QCOMPARE(changed, &colors);
            ++changes;
        };
        colors.SetWindowTo(colors.WindowTo());
        QCOMPARE(changes, 0);
        colors.SetWindowTo(Qt::red);
        colors.SetCaptionFrom(Qt::green);
        QCOMPARE(changes, 2);
        TJvDesktopAlertColors other;
        colors.Assign(other);
        // Assign puts two changed colours back but notifies once, and the handler set on the
        // target stays in place.
        QCOMPARE(changes, 3);
        QCOMPARE(colors.WindowTo(), other.WindowTo());
        QCOMPARE(colors.CaptionFrom(), other.CaptionFrom());
    }

    // The labels: "&&" shows one ampersand, a lone "&" marks a shortcut and
    // is not shown, carriage returns break lines; the text is never markup.
    void labelText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("doubled ampersand") << "Smith && Sons" << "Smith & Sons";
        QTest::newRow("shortcut mark") << "&Read" << "Read";
        QTest::newRow("carriage returns") << "\rYou have 2\r of which" << "\nYou have 2\n of which";
        QTest::newRow("CR LF once") << "a\r\nb" << "a\nb";
        QTest::newRow("markup stays text") << "<b>hi</b>" << "<b>hi</b>";
        // The last "&" has no letter to mark, yet it is dropped like any lone one.
        QTest::newRow("trailing ampersand") << "x&" << "x";
    }
    void labelText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(TJvFormDesktopAlert::labelText(text), shown);
        TJvDesktopAlert alert;
        alert.HeaderText = text;
        alert.SetMessageText(text);
        alert.Execute();
        QCOMPARE(alert.Window()->MessageLabel()->text(), shown);
        QCOMPARE(alert.Window()->HeaderLabel()->text(), shown);
        // Left to detect the format, a QLabel would draw "<b>hi</b>" in bold while text() still
        // returned the source string, so the format needs its own check.
        QCOMPARE(alert.Window()->MessageLabel()->textFormat(), Qt::PlainText);
    }
};

VANTORELL_TEST(TestDesktopAlertPaint)
#include "tst_DesktopAlertPaint.moc"
