// Help > About...: the about box, its look by the form conventions and the
// link to the maker's web page.
#include "app/AboutBox.h"
#include "core/SettingsFiles.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/GradientPanel.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

// Receives the URLs the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

}

class TestAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aboutCommandShowsTheBox()
    {
        AppFixture fixture;
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        ProgramEntry program;
        QStringList texts;
        QSize size;
        QObject *owner = nullptr;
        {
            // The script must be in place before the menu item is triggered, because the trigger
            // runs the modal box and returns only once it has closed.
            ScriptedDialogs dialogs;
            dialogs.modal<TAboutBox>([&](TAboutBox &box) {
                       // Texts, size and owner are copied out while the box is open; the
                       // comparisons run after it has closed.
                       texts = QStringList{box.Title->text(), box.Version->text(), box.ProductName->text(),
                                           box.Purpose->text()};
                       size = box.size();
                       owner = box.parent();
                       box.OKButton->click();
                       // The click on OK is left to close the box, so the script returns no result
                       // of its own.
                       return mrNone;
                   })
                .caption(QStringLiteral("About Vantorell CRM"));
            program.mainWindow()->About1->trigger();
        }
        QCOMPARE(texts, (QStringList{"Vantorell CRM", "Version 1.0.6.318", "Vantorell",
                                     "Customer\nRelations\nManagement"}));
        QCOMPARE(size, QSize(468, 323));
        QCOMPARE(owner, program.mainWindow());
    }

    // The right-hand gradient follows the form's look; the left one keeps
    // its own colours.
    void lookFollowsTheSettings_data()
    {
        QTest::addColumn<bool>("themesDisabled");
        QTest::newRow("themes") << false;
        QTest::newRow("themes disabled") << true;
    }
    void lookFollowsTheSettings()
    {
        QFETCH(bool, themesDisabled);
        AppFixture fixture;
        TolvaVars::ThemesDisabled = themesDisabled;
        // The colours are set before the box is built, since nothing later in the test tells it to
        // read them again.
        TolvaVars::GradientStartColor = QColor(0x11, 0x22, 0x33);
        TolvaVars::GradientEndColor = QColor(0x44, 0x55, 0x66);
        TAboutBox box;
        // Disabling themes hides the right-hand gradient but does not change its colours, so both
        // rows expect the same start and end colour.
        QCOMPARE(box.JvGradient2->gradientVisible(), !themesDisabled);
        QCOMPARE(box.JvGradient2->startColor(), QColor(0x11, 0x22, 0x33));
        QCOMPARE(box.JvGradient2->endColor(), QColor(0x44, 0x55, 0x66));
        QVERIFY(box.LeftPanel->gradientVisible());
        QCOMPARE(box.LeftPanel->startColor(), QColor(0x00, 0x00, 0x4F));
        QCOMPARE(box.LeftPanel->endColor(), QColor(0x11, 0x02, 0xCA));
        QCOMPARE(box.LeftPanel->parentWidget()->width(), 141);
    }

    void makersNameOpensTheWebPage()
    {
        TAboutBox box;
        UrlCatcher catcher;
        // Qt calls the handler by the method name "open", which therefore has to stay a slot
        // taking a QUrl. Only https URLs are diverted, so a maker's address with another scheme
        // would leave the catcher's list empty.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        Q_EMIT box.JvLinkLabel1->linkActivated(TAboutBox::MakerUrl().toString());
        // The handler is registered for the whole program, and a failing QCOMPARE returns at once,
        // so it is removed before the checks.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{TAboutBox::MakerUrl()});
        QVERIFY(box.JvLinkLabel1->text().contains(QStringLiteral("Vantorell Software")));
    }
};

VANTORELL_TEST(TestAbout)
#include "tst_About.moc"
