// The main window as a user meets it: Exit asks the working windows, a
// log-on whose rights cannot be read opens nothing, the working menus have
// Alt keys, Tile and Cascade keep the window on the screen, and working
// windows show the program's icon.
#include "app/StartupRules.h"
#include "core/CompanyDetails.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/OutlookBar.h"
#include "widgets/RecordButtonBar.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A working window in the middle of an edit, asking before it goes.
class EditingWindow : public QWidget
{
public:
    explicit EditingWindow(const QSize &fixed = QSize())
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(bar);
        layout->addStretch(1);
        bar->setEditing(true);
        if (fixed.isValid())
            setFixedSize(fixed);
    }
    RecordButtonBar *bar = new RecordButtonBar(this);
};

QMdiSubWindow *childOf(const QWidget *w)
{
    return qobject_cast<QMdiSubWindow *>(w->parentWidget());
}

}

class TestMainWindowUse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Closing the main window asks each working window; No keeps the
    // program (and the edit) going, Yes ends it.
    void exitAsksTheWorkingWindows()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        w.show();
        QPointer<QWidget> editing = w.AddWorkingWindow(new EditingWindow);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            w.Exit1->trigger();
            QCOMPARE(dialogs.remaining(), 0);
        }
        QVERIFY(w.isVisible());
        QVERIFY(!w.applicationEndRequested());
        QVERIFY(editing);
        QVERIFY(childOf(editing)->isVisible());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            w.Exit1->trigger();
            QCOMPARE(dialogs.remaining(), 0);
        }
        QVERIFY(w.applicationEndRequested());
        QTRY_VERIFY(editing.isNull());
    }

    // The rights table cannot be read: the error is shown and the working
    // menus and the navigation bar stay hidden; Log-on stays offered.
    void logOnFailsClosed()
    {
        LogonProgram program;
        program.addUser(QStringLiteral("ANN"), 2, QSet<QString>(AllRights.begin(), AllRights.end()));
        {
            engine::Table flags(program.db(), LogonProgram::Stub + QStringLiteral("UD"));
            flags.deleteTable();
        }
        TForm1 &w = program.window();
        {
            ScriptedDialogs dialogs;
            LogonProgram::answerLogon(dialogs, QStringLiteral("ANN"), QStringLiteral("ANN"));
            dialogs.message(mtError, mrOk);
            w.Logon1Click();
            QCOMPARE(dialogs.remaining(), 0);
        }
        QVERIFY(!w.LoggedOn);
        for (QMenu *m : {w.Activities1, w.Marketing1, w.Entities1, w.Communications1, w.ToolsSettings1})
            QVERIFY2(!m->menuAction()->isVisible(), qPrintable(m->objectName()));
        QVERIFY(!w.JvOutlookBar1->isVisibleTo(&w));
        QVERIFY(w.Logon1->isVisible());
        QVERIFY(!w.Logoff1->isVisible());
    }

    // Every item of the working menus has an Alt key of its own in its menu.
    void workingMenusHaveMnemonics()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        for (QMenu *m : {w.Activities1, w.Marketing1, w.Entities1, w.Communications1, w.ToolsSettings1,
                         w.TaxCurrency1}) {
            QSet<QChar> keys;
            for (const QAction *a : m->actions()) {
                if (a->isSeparator())
                    continue;
                QString text = a->text();
                text.remove(QStringLiteral("&&"));
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(m->objectName() + QLatin1Char(' ') + a->text()));
                const QChar key = text.at(at + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(m->objectName() + QLatin1Char(' ') + a->text()));
                keys.insert(key);
            }
        }
        QCOMPARE(w.findChild<QAction *>(QStringLiteral("InvoiceEntry1"))->text(), QStringLiteral("&Invoice Entry"));
    }

    // Tile and Cascade with working windows of fixed size (as the record
    // windows are) leave the main window as wide as the screen.
    void tileAndCascadeKeepTheWindowOnTheScreen()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        w.resize(1024, 738);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AddWorkingWindow(new EditingWindow(QSize(600, 400)));
        w.AddWorkingWindow(new EditingWindow(QSize(760, 600)));
        w.AddWorkingWindow(new EditingWindow(QSize(600, 430)));
        const QSize before = w.size();
        w.Tile1->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), before);
        QVERIFY(w.minimumSizeHint().width() <= 1024);
        w.Cascade1->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), before);
        for (QMdiSubWindow *frame : w.MdiArea->subWindowList())
            frame->widget()->findChild<RecordButtonBar *>()->setEditing(false);
    }

    // Tile and Cascade with six working windows of fixed size, larger than
    // their share of the area: every title bar lies inside the area, shows
    // (no other window covers its left end) and a click there brings its
    // window to the front.
    void tileAndCascadeKeepEveryTitleBarReachable_data()
    {
        QTest::addColumn<bool>("tile");
        QTest::newRow("tile") << true;
        QTest::newRow("cascade") << false;
    }
    void tileAndCascadeKeepEveryTitleBarReachable()
    {
        QFETCH(bool, tile);
        LogonProgram program;
        TForm1 &w = program.window();
        w.resize(1024, 738);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QSize> sizes{{600, 400}, {760, 600}, {600, 430}, {500, 380}, {700, 500}, {640, 420}};
        QList<QMdiSubWindow *> frames;
        for (int i = 0; i < sizes.size(); ++i) {
            auto *window = new EditingWindow(sizes.at(i));
            window->bar->setEditing(false);
            window->setWindowTitle(QStringLiteral("Window %1").arg(i + 1));
            frames << childOf(w.AddWorkingWindow(window));
        }
        (tile ? w.Tile1 : w.Cascade1)->trigger();
        QCoreApplication::processEvents();
        QWidget *viewport = w.MdiArea->viewport();
        for (QMdiSubWindow *frame : frames) {
            const int title = frame->widget()->mapTo(frame, QPoint(0, 0)).y();
            const QPoint onTitle = frame->geometry().topLeft() + QPoint(12, title / 2);
            QVERIFY2(viewport->rect().contains(onTitle),
                     qPrintable(frame->windowTitle() + QStringLiteral(" at %1,%2").arg(onTitle.x()).arg(onTitle.y())));
            QWidget *hit = viewport->childAt(onTitle);
            QVERIFY2(hit == frame, qPrintable(frame->windowTitle() + QStringLiteral(" is covered by ")
                                              + (hit ? hit->windowTitle() : QStringLiteral("nothing"))));
        }
        for (QMdiSubWindow *frame : frames) {
            const int title = frame->widget()->mapTo(frame, QPoint(0, 0)).y();
            // Clear of the window's icon at the left end.
            QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(60, title / 2));
            QTRY_COMPARE(w.MdiArea->activeSubWindow(), frame);
        }
        QCOMPARE(w.size(), QSize(1024, 738));
    }

    // The Window menu shows a working window's title as it is: an "&" in it
    // is a letter, not the mark of an Alt key.
    void windowMenuShowsTitlesAsTheyAre()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *window = new QWidget;
        window->setWindowTitle(QStringLiteral("Sales Invoice Inquiry & Maintenance"));
        w.AddWorkingWindow(window);
        QTest::keyClick(&w, Qt::Key_W, Qt::AltModifier);
        QTRY_VERIFY(w.Window1->isVisible());
        const QList<QAction *> items = w.Window1->actions();
        QCOMPARE(items.last()->text(), QStringLiteral("&1 Sales Invoice Inquiry && Maintenance"));
        QCOMPARE(QKeySequence::mnemonic(items.last()->text()), QKeySequence(Qt::ALT | Qt::Key_1));
        w.Window1->close();
    }

    // On a 1024x768 screen each working window opens inside the MDI area,
    // clear of its right and bottom edges by a margin (the second one too,
    // which the area places beside the first), and the company window fits
    // the screen likewise.
    void windowsFitA1024x768Screen()
    {
        constexpr int margin = 8;
        const QSize screen(1024, 768);
        LogonProgram program;
        program.logOn(QStringLiteral("KOBLIN"));
        TForm1 &w = program.window();
        w.resize(StartupRules::mainWindowSize(screen, w.size()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.JvOutlookBar1Pages1Buttons2Click(nullptr);   // Customers
        w.JvOutlookBar1Pages2Buttons3Click(nullptr);   // Sales Invoice
        QCoreApplication::processEvents();
        const QRect area = w.MdiArea->viewport()->rect();
        const QList<QMdiSubWindow *> frames = w.MdiArea->subWindowList();
        QCOMPARE(frames.size(), 2);
        for (QMdiSubWindow *frame : frames) {
            const QRect g = frame->geometry();
            QVERIFY2(area.contains(g) && g.width() <= area.width() - 2 * margin
                         && g.height() <= area.height() - 2 * margin && g.right() <= area.right() - margin
                         && g.bottom() <= area.bottom() - margin,
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in an area of %6x%7")
                                    .arg(QString::fromLatin1(frame->widget()->metaObject()->className()))
                                    .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                                    .arg(area.width()).arg(area.height())));
        }
        QSize company;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TCompanyMaintain>([&](TCompanyMaintain &d) {
                company = d.frameGeometry().size().expandedTo(d.sizeHint());
                return mrCancel;
            });
            w.JvOutlookBar1->FindButton(QStringLiteral("Pages1Buttons0"))->Click();
        }
        QVERIFY(company.isValid());
        QVERIFY2(company.width() <= screen.width() - 2 * margin && company.height() <= screen.height() - 2 * margin,
                 qPrintable(QStringLiteral("%1x%2").arg(company.width()).arg(company.height())));
        for (QMdiSubWindow *frame : frames)
            frame->close();
    }

    // A working window's frame shows the program's emblem, not the toolkit's.
    void workingWindowsShowTheProgramsIcon()
    {
        LogonProgram program;
        TForm1 &w = program.window();
        QWidget *child = w.AddWorkingWindow(new QWidget);
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(!childOf(child)->windowIcon().isNull());
        QCOMPARE(childOf(child)->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    }
};

VANTORELL_TEST(TestMainWindowUse)
#include "tst_MainWindowUse.moc"
