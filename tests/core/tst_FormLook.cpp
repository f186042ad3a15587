/*
 * Checks that the gradient colours and the themes switch held in global variables reach the
 * gradient panels of a form. The tests set the globals, call applyFormLook on a form and read the
 * panels back, so a changed global shows only after another call. The globals outlive a test and
 * are therefore cleared before and after each one.
 */
#include "core/FormLook.h"
#include "core/TolvaVars.h"
#include "widgets/GradientPanel.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QVBoxLayout>

class TestFormLook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TolvaVars::ClearVars(); }
    void cleanup() { TolvaVars::ClearVars(); }

    void everyPanelOfTheFormTakesTheLook_data()
    {
        QTest::addColumn<bool>("themesDisabled");
        QTest::newRow("themes on") << false;
        QTest::newRow("themes disabled") << true;
    }
    void everyPanelOfTheFormTakesTheLook()
    {
        QFETCH(bool, themesDisabled);
        TolvaVars::GradientStartColor = QColor(0x11, 0x22, 0x33);
        TolvaVars::GradientEndColor = QColor(0xAA, 0xBB, 0xCC);
        TolvaVars::ThemesDisabled = themesDisabled;

        // A form with a top button bar and a body, the body's panel inside a frame.
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *buttonBar = new GradientPanel;
        auto *frame = new QWidget;
        // This panel sits one level down, inside frame, so a search of the form's direct children
        // alone would miss it.
        auto *body = new GradientPanel(frame);
        // Adding to the layout makes the form the parent of buttonBar; until then it does not
        // belong to the form.
        layout->addWidget(buttonBar);
        layout->addWidget(frame);

        applyFormLook(&form);
        for (GradientPanel *panel : {buttonBar, body}) {
            QCOMPARE(panel->startColor(), TolvaVars::GradientStartColor);
            QCOMPARE(panel->endColor(), TolvaVars::GradientEndColor);
            // Disabled themes hide the gradient, but the colours are handed over all the same.
            QCOMPARE(panel->gradientVisible(), !themesDisabled);
        }
    }

    void aFormThatIsAPanel()
    {
        TolvaVars::GradientStartColor = QColor(Qt::darkBlue);
        TolvaVars::GradientEndColor = QColor(Qt::cyan);
        TolvaVars::ThemesDisabled = true;
        GradientPanel form;
        applyFormLook(&form);
        QCOMPARE(form.startColor(), QColor(Qt::darkBlue));
        QCOMPARE(form.endColor(), QColor(Qt::cyan));
        QVERIFY(!form.gradientVisible());

        // Themes back on: the gradient returns.
        TolvaVars::ThemesDisabled = false;
        applyFormLook(&form);
        QVERIFY(form.gradientVisible());
        applyFormLook(nullptr);   // nothing to do, nothing to crash
    }
};

VANTORELL_TEST(TestFormLook)
#include "tst_FormLook.moc"
