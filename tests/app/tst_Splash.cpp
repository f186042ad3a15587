/*
 * Runs the splash window inside the whole program, with the main window already up, and checks its
 * look, its fade-out and its hand-over to opening a company. init() builds a settings folder and a
 * program on top of it before each test, and cleanup() takes both down again. The two hand-over
 * tests listen to the main window's openCompanyStarted signal; one calls the timer handler itself,
 * the other waits for the running timer. Both script a cancel for the company list that follows
 * the signal.
 */
#include "app/CRMDesktop.h"
#include "app/CRMSplash.h"
#include "app/ProgramEntry.h"
#include "core/OpenComp.h"
#include "core/SettingsFiles.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StartupIni.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/GradientPanel.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestSplash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<AppFixture>();
        // Stored tax names and a local connection leave start-up nothing to ask, so no dialog has
        // to be scripted here.
        m_fixture->writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        m_program = std::make_unique<ProgramEntry>();
        m_program->showMainWindow();
        // The splash comes second because looks() measures its position against the main window.
        m_program->showSplash();
    }
    void cleanup()
    {
        // The program was started on the fixture's settings, so it goes before the fixture.
        m_program.reset();
        m_fixture.reset();
    }

    void looks()
    {
        TCRMSplash *splash = m_program->splash();
        QCOMPARE(CRMSplash, splash);
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->size(), QSize(394, 275));
        QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(splash->alphaBlendValue(), 255);
        QCOMPARE(splash->windowOpacity(), 1.0);
        // $4F0000 and $CA0211 with blue in the high byte.
        QCOMPARE(splash->Panel->startColor(), QColor(0x00, 0x00, 0x4F));
        QCOMPARE(splash->Panel->endColor(), QColor(0x11, 0x02, 0xCA));
        QVERIFY(splash->Panel->gradientVisible());
        QCOMPARE(splash->ProductLabel->text(), QStringLiteral("Vantorell"));
        QCOMPARE(splash->PurposeLabel->text(), QStringLiteral("Customer Relations Management"));
        // QRect::center() rounds to whole pixels, so two pixels in total, such as one across and
        // one down, are allowed.
        const QPoint offset = splash->geometry().center() - m_program->mainWindow()->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, "the splash is centred on the main window");
        QCOMPARE(splash->Timer1->interval(), 2000);
        QVERIFY(splash->Timer1->isActive());
    }

    void fadesOutThenHandsOver()
    {
        TCRMSplash *splash = m_program->splash();
        QSignalSpy steps(splash, &TCRMSplash::alphaChanged);
        int alphaAtHandOver = -1;
        bool shownAtHandOver = false;
        int handOvers = 0;
        // Alpha and visibility are recorded inside the slot, because checks after the return could
        // not tell whether the fade ended before the hand-over.
        connect(m_program->mainWindow(), &TForm1::openCompanyStarted, this, [&] {
            ++handOvers;
            alphaAtHandOver = splash->alphaBlendValue();
            shownAtHandOver = splash->isVisible();
        });
        ScriptedDialogs dialogs;
        dialogs.modal<TOpenComp>([](TOpenComp &) { return mrCancel; });   // the company list Open Company shows
        splash->Timer1Timer();
        QList<int> expected;
        // 250 down to 0 in steps of 5 gives 250 / 5 + 1 = 51 values; the opening 255 is not
        // reported as a change.
        for (int alpha = 250; alpha >= 0; alpha -= 5)
            expected << alpha;
        QList<int> seen;
        for (const QList<QVariant> &step : steps)
            seen << step.at(0).toInt();
        QCOMPARE(seen.size(), 51);
        QCOMPARE(seen, expected);
        QCOMPARE(handOvers, 1);
        QCOMPARE(alphaAtHandOver, 0);
        QVERIFY(!shownAtHandOver);   // faded out and off the screen, also without a compositor
        QCOMPARE(splash->windowOpacity(), 0.0);
        QVERIFY(!splash->Timer1->isActive());
        QVERIFY(splash->isHidden());
        QCOMPARE(CRMSplash, splash);   // hidden, not freed
    }

    // The timer, not a test, starts the hand-over two seconds after creation.
    void timerStartsTheHandOver()
    {
        int handOvers = 0;
        connect(m_program->mainWindow(), &TForm1::openCompanyStarted, this, [&] { ++handOvers; });
        ScriptedDialogs dialogs;
        dialogs.modal<TOpenComp>([](TOpenComp &) { return mrCancel; });   // the company list Open Company shows
        // Waiting here runs the event loop, which the timer needs to fire; the limit leaves ample
        // room after its 2000 ms interval.
        QTRY_COMPARE_WITH_TIMEOUT(handOvers, 1, 10000);
        QVERIFY(m_program->splash()->isHidden());
    }

private:
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<ProgramEntry> m_program;
};

VANTORELL_TEST(TestSplash)
#include "tst_Splash.moc"
