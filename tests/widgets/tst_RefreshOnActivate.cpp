#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/RefreshOnActivate.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A working window with a box to click into.
struct Working {
    QWidget *window = new QWidget;
    QLineEdit *box = new QLineEdit(window);
    int rereads = 0;

    explicit Working(bool install)
    {
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(box);
        if (install)
            RefreshOnActivate::install(window, [this] { ++rereads; });
    }
};

}

class TestRefreshOnActivate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The window re-reads each time its frame comes back to the front (by a
    // click into it or by the keyboard), never when it opens nor while it
    // stays in front.
    void rereadsWhenItsFrameComesBack()
    {
        QMdiArea area;
        area.resize(800, 600);
        Working history(true);
        Working other(false);
        QMdiSubWindow *historyFrame = area.addSubWindow(history.window);
        area.show();
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        historyFrame->show();
        area.setActiveSubWindow(historyFrame);
        QCOMPARE(history.rereads, 0);   // opening is no return to the front

        QMdiSubWindow *otherFrame = area.addSubWindow(other.window);
        otherFrame->show();
        area.setActiveSubWindow(otherFrame);
        QCOMPARE(history.rereads, 0);

        // A click into the history's box brings it back.
        historyFrame->move(0, 0);
        otherFrame->move(400, 300);
        QTest::mouseClick(history.box, Qt::LeftButton, {}, history.box->rect().center());
        QTRY_COMPARE(area.activeSubWindow(), historyFrame);
        QCOMPARE(history.rereads, 1);
        // Staying in front reads nothing more.
        QTest::mouseClick(history.box, Qt::LeftButton, {}, history.box->rect().center());
        QCOMPARE(history.rereads, 1);

        // Ctrl+Tab to the other window and back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(area.activeSubWindow(), otherFrame);
        QCOMPARE(history.rereads, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTRY_COMPARE(area.activeSubWindow(), historyFrame);
        QCOMPARE(history.rereads, 2);
    }

    // A failing re-read is reported in the error box (not thrown into the
    // event loop) and the next return reads again.
    void aFailingRereadIsReported()
    {
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk).text(QStringLiteral("the table is locked"));
        dialogs.message(mtError, mrOk).text(QStringLiteral("the table is locked"));
        QMdiArea area;
        area.resize(800, 600);
        auto *window = new QWidget;
        int calls = 0;
        RefreshOnActivate *refresh = RefreshOnActivate::install(window, [&calls] {
            ++calls;
            throw std::runtime_error("the table is locked");
        });
        area.addSubWindow(window)->show();
        refresh->refresh();
        refresh->refresh();
        QCOMPARE(calls, 2);
    }
};

VANTORELL_TEST(TestRefreshOnActivate)
#include "tst_RefreshOnActivate.moc"
