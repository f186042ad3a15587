/*
 * Checks the start-up rules as plain functions, without starting the program: the help file paths,
 * the decision to turn themes off and the size of the main window. Each test takes its inputs and
 * expected result from the data table of the same name. Only the theme test touches the disk,
 * through a registry file written into a fixture folder.
 */
#include "app/StartupRules.h"
#include "platform/Registry.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestStartupRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpFiles_data()
    {
        QTest::addColumn<QString>("startupDir");
        QTest::addColumn<QString>("chm");
        QTest::addColumn<QString>("hlp");
        QTest::newRow("folder") << "/opt/vantorell" << "/opt/vantorell/Vantorell.chm" << "/opt/vantorell/Vantorell.hlp";
        // Simply appending "/" and the file name would give two slashes here.
        QTest::newRow("root keeps one separator") << "/" << "/Vantorell.chm" << "/Vantorell.hlp";
        QTest::newRow("blank in the name") << "/home/a b" << "/home/a b/Vantorell.chm" << "/home/a b/Vantorell.hlp";
    }
    void helpFiles()
    {
        QFETCH(QString, startupDir);
        QFETCH(QString, chm);
        QFETCH(QString, hlp);
        QCOMPARE(StartupRules::helpFile(startupDir), chm);
        QCOMPARE(StartupRules::popupHelpFile(startupDir), hlp);
    }

    void themesDisabled_data()
    {
        // Section names are registry key paths. Under the layers key, the value name is the full
        // path of the program the flags apply to.
        const QString layers = QStringLiteral("[Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers]\n");
        const QString theme = QStringLiteral("[Software\\Microsoft\\Plus!\\Themes\\Current]\n");
        const QString exe = QStringLiteral("/opt/vantorell/vantorell");
        QTest::addColumn<QString>("registry");
        QTest::addColumn<bool>("disabled");
        // The null string marks the case without a file; the test asks isNull() for this reason.
        QTest::newRow("no registry file") << QString() << false;
        QTest::newRow("layer value DISABLETHEMES") << layers + exe + "=DISABLETHEMES\n" << true;
        // The flag is one word among several and may stand anywhere: here it is the second of
        // three.
        QTest::newRow("any letter case among other layers")
            << layers + exe + "=WIN95 DisableThemes 256COLOR\n" << true;
        QTest::newRow("other layers only") << layers + exe + "=WIN95 256COLOR\n" << false;
        // Only the value named after the program's own path counts.
        QTest::newRow("another program's value") << layers + "/usr/bin/other=DISABLETHEMES\n" << false;
        QTest::newRow("classic theme") << theme + "@=Windows Classic\n" << true;
        QTest::newRow("classic in any letter case") << theme + "@=CLASSIC blue\n" << true;
        QTest::newRow("another theme") << theme + "@=Luna\n" << false;
        // Classic counts only in the default value, written as @, and not in a named one.
        QTest::newRow("theme key without default value") << theme + "Name=Classic\n" << false;
        // Either source is enough: the layers say nothing about themes, but the theme does.
        QTest::newRow("classic theme wins over plain layers")
            << layers + exe + "=WIN95\n" + theme + "@=Windows Classic\n" << true;
    }
    void themesDisabled()
    {
        QFETCH(QString, registry);
        QFETCH(bool, disabled);
        // The fixture and its file must be in place before the Registry object is created.
        AppFixture fixture;
        if (!registry.isNull())
            fixture.writeIni(QStringLiteral("Registry.ini"), registry);
        Registry reg;
        QCOMPARE(StartupRules::themesDisabled(reg, QStringLiteral("/opt/vantorell/vantorell")), disabled);
        // Reading created nothing.
        QCOMPARE(QFile::exists(fixture.iniPath(QStringLiteral("Registry.ini"))), !registry.isNull());
    }

    // The width is the screen's. Above a height of 480 the window is 30 lower than the screen, so
    // 1080 gives 1050 and 481 gives 451. From 480 down the stored height is used, even where it
    // exceeds the screen: 480 gives 565.
    void mainWindowSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("tall screen") << QSize(1920, 1080) << QSize(1920, 1050);
        QTest::newRow("481 high") << QSize(640, 481) << QSize(640, 451);
        QTest::newRow("480 high keeps the stored height") << QSize(640, 480) << QSize(640, 565);
        QTest::newRow("low screen") << QSize(1024, 400) << QSize(1024, 565);
    }
    void mainWindowSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, expected);
        // The stored width of 800 appears in no expected result, which shows that only the stored
        // height matters.
        QCOMPARE(StartupRules::mainWindowSize(screen, QSize(800, 565)), expected);
    }
};

VANTORELL_TEST(TestStartupRules)
#include "tst_StartupRules.moc"
