/*
 * Checks that WinColor turns 0xBBGGRR numbers into QColor and back. Each data row runs through
 * both directions, and a separate case starts from a colour given as HSV.
 */
#include "widgets/WinColor.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestWinColor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toQColorReadsBlueFromHighByte_data()
    {
        QTest::addColumn<quint32>("bgr");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("dark blue") << quint32(0x4F0000) << QColor(0x00, 0x00, 0x4F);
        // 0xCA0211 splits into blue 0xCA, green 0x02 and red 0x11.
        QTest::newRow("mixed") << quint32(0xCA0211) << QColor(0x11, 0x02, 0xCA);
        QTest::newRow("pure red") << quint32(0x0000FF) << QColor(0xFF, 0x00, 0x00);
        QTest::newRow("top byte ignored") << quint32(0xFF00FF00) << QColor(0x00, 0xFF, 0x00);
    }
    void toQColorReadsBlueFromHighByte()
    {
        QFETCH(quint32, bgr);
        QFETCH(QColor, expected);
        const QColor color = WinColor::toQColor(bgr);
        QCOMPARE(color, expected);
        QCOMPARE(color.alpha(), 255);
        // The way back yields 24 bits, so the top byte is masked off: 0xFF00FF00 must return as
        // 0x00FF00.
        QCOMPARE(WinColor::fromQColor(color), bgr & 0xFFFFFFu);
    }

    void fromQColorConvertsOtherSpecs()
    {
        // A colour given in another model is stored by its RGB value.
        const QColor hsv = QColor::fromHsv(240, 255, 255);   // blue
        QCOMPARE(WinColor::fromQColor(hsv), quint32(0xFF0000));
    }
};

VANTORELL_TEST(TestWinColor)
#include "tst_WinColor.moc"
