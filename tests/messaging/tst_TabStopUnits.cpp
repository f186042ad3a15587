// Tab-stop positions typed and shown in the tab dialog's five units.
#include "messaging/TabStopUnits.h"

#include "tests/support/TestMain.h"

#include <QLocale>
#include <QTest>

#include <stdexcept>

using namespace TabStopUnits;

// Checks the conversion between typed tab-stop text, whole points and the five units, in both
// directions. Qt runs parse and format once for each row of their _data slots, while the remaining
// slots make their calls directly. The expected texts depend on the default QLocale, which the
// whole process shares, so init sets the C locale before each run and cleanup puts the earlier one
// back. A test may therefore change the default locale itself without restoring it.
class TestTabStopUnits : public QObject
{
    Q_OBJECT

    QLocale m_saved;

private Q_SLOTS:
    void init()
    {
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // setDefault replaces it.
        m_saved = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    void cleanup() { QLocale::setDefault(m_saved); }

    // A typed position: a number with an optional unit suffix (any case,
    // blanks around), in the dialog's unit without one; anything else is
    // refused with the dialog's message.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("points");   // -1: refused
        // The suffix wins over the unit argument: 2.54 cm is 25.4 mm, times 2.83464567 gives 72
        // points, although inches are passed in.
        QTest::newRow("cm in inches") << "2.54 cm" << int(Inches) << 72;
        QTest::newRow("in glued") << "1in" << int(Inches) << 72;
        QTest::newRow("IN upper") << "1 IN" << int(Centimeters) << 72;
        QTest::newRow("pt") << "72pt" << int(Millimeters) << 72;
        // 3 cm is 30 mm, or 85.04 points, which rounds to 85.
        QTest::newRow("bare cm") << "3" << int(Centimeters) << 85;
        QTest::newRow("bare inches") << "0.5" << int(Inches) << 36;
        QTest::newRow("mm") << "12.7 mm" << int(Points) << 36;
        QTest::newRow("picas") << "3pi" << int(Points) << 36;
        QTest::newRow("Pi mixed case") << " 3 Pi " << int(Inches) << 36;
        QTest::newRow("blanks and tab") << "\t 1.27 cm \r\n" << int(Inches) << 36;
        QTest::newRow("bare points") << "85" << int(Points) << 85;
        QTest::newRow("half to even down") << "2.5" << int(Points) << 2;
        QTest::newRow("half to even up") << "3.5" << int(Points) << 4;
        // Negative positions are accepted. The -1 marker stays unambiguous only as long as no row
        // expects a real result of -1 point.
        QTest::newRow("negative") << "-1 in" << int(Centimeters) << -72;
        QTest::newRow("px") << "3 px" << int(Centimeters) << -1;
        QTest::newRow("empty") << "" << int(Centimeters) << -1;
        QTest::newRow("only a unit") << "cm" << int(Centimeters) << -1;
        QTest::newRow("words") << "two in" << int(Centimeters) << -1;
        QTest::newRow("two numbers") << "1 2 cm" << int(Centimeters) << -1;
        // The number itself parses as a double, but 7.2e301 points does not fit an int, so it must
        // be refused and not converted.
        QTest::newRow("beyond whole points") << "1e300 in" << int(Centimeters) << -1;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, unit);
        QFETCH(int, points);
        if (points == -1) {
            try {
                ParseTabStop(text, unit);
                // QFAIL records the failure and returns, so a position that is accepted cannot
                // pass this branch.
                QFAIL("the position was taken");
            } catch (const std::exception &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("This is not a valid tab stop."));
            }
            return;
        }
        QCOMPARE(ParseTabStop(text, unit), points);
    }

    // A position shown in each unit with as many decimals as it needs.
    void format_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("36 in") << 36 << int(Inches) << "0.5 in";
        QTest::newRow("36 cm") << 36 << int(Centimeters) << "1.27 cm";
        QTest::newRow("36 mm") << 36 << int(Millimeters) << "12.7 mm";
        QTest::newRow("36 pt") << 36 << int(Points) << "36 pt";
        QTest::newRow("36 pi") << 36 << int(Picas) << "3 pi";
        QTest::newRow("85 in") << 85 << int(Inches) << "1.18 in";
        // 85 points are 2.9986 cm. Two decimals make that 3.00, and the trailing zeros are
        // dropped; the same length in millimetres keeps both, as 29.99.
        QTest::newRow("85 cm") << 85 << int(Centimeters) << "3 cm";
        QTest::newRow("85 mm") << 85 << int(Millimeters) << "29.99 mm";
        QTest::newRow("85 pt") << 85 << int(Points) << "85 pt";
        QTest::newRow("85 pi") << 85 << int(Picas) << "7.08 pi";
        QTest::newRow("72 in") << 72 << int(Inches) << "1 in";
        QTest::newRow("0 cm") << 0 << int(Centimeters) << "0 cm";
        QTest::newRow("large") << 720000 << int(Inches) << "10000 in";
    }
    void format()
    {
        QFETCH(int, points);
        QFETCH(int, unit);
        QFETCH(QString, text);
        QCOMPARE(FormatTabStop(points, unit), text);
    }

    // The millimetre is 2.83464567 points, not 72 / 25.4: 1000 mm is 2835
    // points either way, but 10 000 cm tells them apart.
    void millimetreConstant()
    {
        QCOMPARE(UnitToPoints(Centimeters, 10000), 283465);   // 283464.567
        QCOMPARE(UnitToPoints(Millimeters, 100000), 283465);
        // The tolerance is what pins the constant: dividing by 72 / 25.4 would give about
        // 100000000.025, well outside 1e-3.
        QVERIFY(qAbs(PointsToUnit(283464567, Millimeters) - 100000000.0) < 1e-3);
    }

    // The user's number format: a decimal comma where the user writes one.
    void usersDecimalSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(ParseTabStop(QStringLiteral("2,54 cm"), Inches), 72);
        QCOMPARE(FormatTabStop(36, Centimeters), QStringLiteral("1,27 cm"));
        // German normally groups thousands with dots, so this also requires the text to carry no
        // group separators.
        QCOMPARE(FormatTabStop(720000, Points), QStringLiteral("720000 pt"));
    }

    void unknownUnit()
    {
        for (int unit : {-1, 5, 255}) {
            QVERIFY_THROWS_EXCEPTION(std::exception, UnitToPoints(unit, 1));
            QVERIFY_THROWS_EXCEPTION(std::exception, PointsToUnit(1, unit));
            QVERIFY_THROWS_EXCEPTION(std::exception, FormatTabStop(1, unit));
        }
        // Starts at a value that is no unit, so the final comparison holds only if the successful
        // lookup has written its result.
        int unit = -1;
        QVERIFY(!UnitFromAbbreviation(QStringLiteral("px"), unit));
        QVERIFY(UnitFromAbbreviation(QStringLiteral("Mm"), unit));
        QCOMPARE(unit, int(Millimeters));
    }
};

VANTORELL_TEST(TestTabStopUnits)
#include "tst_TabStopUnits.moc"
