// The print preview as it opens: its Print button in sight, and Ctrl+P.
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include "reports/ReportPreview.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QTest>
#include <QToolBar>

using namespace reports;

namespace {

const QByteArray layout = R"(report name=Lines pipeline=Lines
band detail height=18 pipeline=Lines
  dbtext Item at=0,0,200,16 field=Item
)";

}

class TestReportPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // At the size the preview opens with, Print stands on the tool bar (not
    // in its overflow menu), and Ctrl+P is its shortcut.
    void printButtonInSight()
    {
        ReportTest::Rows data(3);
        auto report = parseLayout(layout);
        report->setPipeline(QStringLiteral("Lines"), data.pipeline.get());
        bool checked = false;
        QKeySequence shortcut;
        ScriptedDialogs dialogs;
        dialogs.modal([&](QDialog &d) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(&d);
            if (!preview)
                return mrCancel;
            QTest::qWaitForWindowExposed(preview);
            auto *bar = preview->findChild<QToolBar *>();
            if (!bar)
                return mrCancel;
            QAction *print = nullptr;
            for (QAction *a : bar->actions())
                if (a->text() == QLatin1String("Print"))
                    print = a;
            if (!print)
                return mrCancel;
            checked = true;
            const auto inSight = [&] {
                QWidget *button = bar->widgetForAction(print);
                QVERIFY2(button && button->isVisible(),
                         qPrintable(QStringLiteral("Print is not in sight at %1x%2")
                                        .arg(preview->width())
                                        .arg(preview->height())));
                QVERIFY(bar->rect().contains(button->geometry()));
            };
            inSight();
            // The size it opened with on the desktop where Print went missing.
            preview->resize(682, 512);
            QTest::qWait(50);
            inSight();
            shortcut = print->shortcut();
            return mrCancel;
        });
        previewReport(*report);
        QVERIFY(checked);
        QCOMPARE(shortcut, QKeySequence(QKeySequence::Print));
    }
};

VANTORELL_TEST(TestReportPreview)
#include "tst_ReportPreview.moc"
