// The paragraph dialog on the paragraphs of a rich-text editor: what it
// reads, what OK writes, and how Qt then lays the text out.
#include "messaging/ParagraphFormatForm.h"

#include "tests/support/AppFontSize.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// The x of each laid-out line of the first paragraph, in pixels.
QList<qreal> lineStarts(QTextEdit &edit)
{
    QList<qreal> out;
    const QTextLayout *layout = edit.document()->firstBlock().layout();
    for (int i = 0; i < layout->lineCount(); ++i)
        out << layout->lineAt(i).x();
    return out;
}

}

class TestParagraphFormatForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The dialog is as large as its captions need in the screen's font
    // (none is cut off), and never smaller than its drawn 393 by 216.
    void captionsFit_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("default font") << 0;
        QTest::newRow("14 points") << 14;
    }
    void captionsFit()
    {
        QFETCH(int, points);
        const AppFontSize font(points);
        TParagraphFormatForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.width() >= 393 && form.height() >= 216);
        const QList<QWidget *> shown = form.findChildren<QWidget *>();
        int checked = 0;
        for (QWidget *w : shown) {
            if (!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w))
                continue;
            if (!w->isVisible())
                continue;
            ++checked;
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName() + u' ' + w->property("text").toString()));
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->property("text").toString()));
        }
        QVERIFY(checked >= 12);
    }

    // OK writes the dialog's indents, alignment and spacing: Left 20 and
    // First line 10 put the first line at 10 points and the following
    // lines at 30; line spacing 14 gives at least 14 points a line, 0
    // single spacing. The dialog opened again shows what was written.
    void roundTrip()
    {
        QTextEdit edit;
        edit.resize(300, 400);
        edit.show();
        RichEditAdapter adapter(&edit);
        edit.setPlainText(QString(QStringLiteral("word ")).repeated(80));
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TParagraphFormatForm>([](TParagraphFormatForm &form) {
                form.LeftIndent->setValue(20);
                form.FirstIndent->setValue(10);
                form.RightIndent->setValue(5);
                form.Alignment->button(1)->click();
                form.SpaceBefore->setValue(6);
                form.SpaceAfter->setValue(3);
                form.LineSpacing->setValue(14);
                return mrOk;
            });
            QVERIFY(EditParagraphFormat(adapter));
        }
        const RichParagraph p = adapter.paragraph();
        QCOMPARE(p.firstIndent, 10);
        QCOMPARE(p.leftIndent, 20);
        QCOMPARE(p.rightIndent, 5);
        QCOMPARE(p.alignment, 1);
        QCOMPARE(p.spaceBefore, 6);
        QCOMPARE(p.spaceAfter, 3);
        QCOMPARE(p.lineSpacingRule, 3);
        QCOMPARE(p.lineSpacing, 14);
        // Right-aligned lines: switch to left to see where lines start.
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TParagraphFormatForm>([](TParagraphFormatForm &form) {
                if (form.LeftIndent->value() != 20 || form.FirstIndent->value() != 10 || form.LineSpacing->value() != 14
                    || form.Alignment->checkedId() != 1)
                    return mrCancel;
                form.Alignment->button(0)->click();
                form.LineSpacing->setValue(0);
                return mrOk;
            });
            QVERIFY(EditParagraphFormat(adapter));
        }
        QCOMPARE(adapter.paragraph().lineSpacingRule, 0);
        const QList<qreal> starts = lineStarts(edit);
        QVERIFY(starts.size() > 2);
        QCOMPARE(qRound(starts.at(0) * 3 / 4), 10);
        QCOMPARE(qRound(starts.at(1) * 3 / 4), 30);
        QCOMPARE(qRound(starts.at(2) * 3 / 4), 30);
    }

    // A justified paragraph stays justified through the dialog unless the
    // user picks another alignment; Cancel writes nothing.
    void justifiedKept()
    {
        QTextEdit edit;
        RichEditAdapter adapter(&edit);
        edit.setPlainText(QStringLiteral("Some text"));
        RichParagraph justified;
        justified.alignment = 3;
        adapter.setParagraph(justified, RichEditAdapter::Alignment);
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TParagraphFormatForm>([](TParagraphFormatForm &form) {
                if (form.Alignment->checkedId() != 3)
                    return mrCancel;
                form.LeftIndent->setValue(12);
                return mrOk;
            });
            QVERIFY(EditParagraphFormat(adapter));
        }
        QCOMPARE(adapter.paragraph().alignment, 3);
        QCOMPARE(adapter.paragraph().leftIndent, 12);
        QVERIFY(edit.document()->firstBlock().blockFormat().alignment() & Qt::AlignJustify);
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TParagraphFormatForm>([](TParagraphFormatForm &form) {
                form.Alignment->button(2)->click();
                form.LeftIndent->setValue(40);
                return mrCancel;
            });
            QVERIFY(!EditParagraphFormat(adapter));
        }
        QCOMPARE(adapter.paragraph().alignment, 3);
        QCOMPARE(adapter.paragraph().leftIndent, 12);
    }
};

VANTORELL_TEST(TestParagraphFormatForm)
#include "tst_ParagraphFormatForm.moc"
