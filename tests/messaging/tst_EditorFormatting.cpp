// The composer's formatting bar, colour menu and ruler, offscreen, with
// real clicks and drags.
#include "messaging/EditorRuler.h"
#include "messaging/MailEditor.h"

#include "tests/messaging/ComposerFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/RichEditAdapter.h"

#include <QAction>
#include <QFontComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

namespace {

// The format of the character at a position.
QTextCharFormat formatAt(QTextDocument *doc, int position)
{
    QTextCursor c(doc);
    c.setPosition(position + 1);
    return c.charFormat();
}

void select(QTextEdit *edit, int from, int to)
{
    QTextCursor c(edit->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

bool flagOf(const QTextCharFormat &f, int which)
{
    switch (which) {
    case 0:
        return f.fontWeight() >= QFont::DemiBold;
    case 1:
        return f.fontItalic();
    case 2:
        return f.fontUnderline();
    default:
        return f.fontStrikeOut();
    }
}

void setFlag(QTextCharFormat &f, int which)
{
    switch (which) {
    case 0:
        f.setFontWeight(QFont::Bold);
        break;
    case 1:
        f.setFontItalic(true);
        break;
    case 2:
        f.setFontUnderline(true);
        break;
    default:
        f.setFontStrikeOut(true);
        break;
    }
}

// Drags a ruler marker by dx pixels, as the mouse does.
void dragMarker(QLabel *marker, int dx)
{
    const QPoint centre(marker->width() / 2, marker->height() / 2);
    QTest::mousePress(marker, Qt::LeftButton, Qt::NoModifier, centre);
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(dx, 0)), marker->mapToGlobal(QPointF(centre + QPoint(dx, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(marker, &move);
    // The marker has moved under the mouse: the release is at its centre.
    QTest::mouseRelease(marker, Qt::LeftButton, Qt::NoModifier, centre);
}

}

class TestEditorFormatting : public QObject
{
    Q_OBJECT

    std::unique_ptr<ComposerFixture> m_composers;

    TEditorForm &composer(const QString &text)
    {
        TEditorForm &form = m_composers->open(QStringLiteral("Format"));
        form.Editor->setPlainText(text);
        return form;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_composers = std::make_unique<ComposerFixture>();
    }
    void cleanupTestCase()
    {
        m_composers.reset();
    }

    // Each style button on a selection where the characters differ
    // changes only its own flag: a character that had another flag keeps
    // it, one that had none gets none. Clicked again, its flag goes from
    // every character and the others still stay.
    void styleButtonOnMixedSelection_data()
    {
        QTest::addColumn<int>("flag");
        QTest::newRow("Bold") << 0;
        QTest::newRow("Italic") << 1;
        QTest::newRow("Underline") << 2;
        QTest::newRow("Strike") << 3;
    }
    void styleButtonOnMixedSelection()
    {
        QFETCH(int, flag);
        TEditorForm &form = composer(QStringLiteral("one two three"));
        QToolButton *const buttons[] = {form.BoldBtn, form.ItalicBtn, form.UnderlineBtn, form.StrikeBtn};
        // "two" carries each of the other flags, "three" the button's own.
        QTextCursor c(form.Editor->document());
        c.setPosition(4);
        c.setPosition(7, QTextCursor::KeepAnchor);
        QTextCharFormat others;
        for (int f = 0; f < 4; ++f)
            if (f != flag)
                setFlag(others, f);
        c.mergeCharFormat(others);
        c.setPosition(8);
        c.setPosition(13, QTextCursor::KeepAnchor);
        QTextCharFormat own;
        setFlag(own, flag);
        c.mergeCharFormat(own);

        select(form.Editor, 0, 13);
        QVERIFY(!buttons[flag]->isChecked());
        QTest::mouseClick(buttons[flag], Qt::LeftButton);
        QTextDocument *doc = form.Editor->document();
        for (int at = 0; at < 13; ++at) {
            if (at == 3 || at == 7)
                continue;
            QVERIFY2(flagOf(formatAt(doc, at), flag), qPrintable(QString::number(at)));
            for (int f = 0; f < 4; ++f)
                if (f != flag)
                    QCOMPARE(flagOf(formatAt(doc, at), f), at >= 4 && at < 7);
        }
        QVERIFY(buttons[flag]->isChecked());
        QTest::mouseClick(buttons[flag], Qt::LeftButton);
        for (int at : {0, 5, 10}) {
            QVERIFY(!flagOf(formatAt(doc, at), flag));
            for (int f = 0; f < 4; ++f)
                if (f != flag)
                    QCOMPARE(flagOf(formatAt(doc, at), f), at == 5);
        }
    }

    // Nothing selected: inside a word Bold formats the whole word and the
    // bar shows it; between two spaces only what is typed next.
    void wordAtTheCaret()
    {
        TEditorForm &form = composer(QStringLiteral("alpha beta  gamma"));
        QTextCursor c = form.Editor->textCursor();
        c.setPosition(8);   // be|ta
        form.Editor->setTextCursor(c);
        QTest::mouseClick(form.BoldBtn, Qt::LeftButton);
        QTextDocument *doc = form.Editor->document();
        for (int at = 6; at < 10; ++at)
            QVERIFY(flagOf(formatAt(doc, at), 0));
        QVERIFY(!flagOf(formatAt(doc, 4), 0));
        QVERIFY(!flagOf(formatAt(doc, 10), 0));
        c.setPosition(1);
        form.Editor->setTextCursor(c);
        QVERIFY(!form.BoldBtn->isChecked());
        c.setPosition(7);
        form.Editor->setTextCursor(c);
        QVERIFY(form.BoldBtn->isChecked());

        c.setPosition(11);   // between the two spaces
        form.Editor->setTextCursor(c);
        QTest::mouseClick(form.ItalicBtn, Qt::LeftButton);
        QTest::keyClicks(form.Editor, QStringLiteral("x"));
        QCOMPARE(form.Editor->toPlainText(), QStringLiteral("alpha beta x gamma"));
        QVERIFY(flagOf(formatAt(doc, 11), 1));
        QVERIFY(!flagOf(formatAt(doc, 10), 1));
        QVERIFY(!flagOf(formatAt(doc, 13), 1));
    }

    // The bar follows the paragraph: alignment (one button down), bullets
    // and numbers (one or none), and the buttons set them.
    void barFollowsParagraph()
    {
        TEditorForm &form = composer(QStringLiteral("first\nsecond"));
        QTextCursor c = form.Editor->textCursor();
        c.setPosition(2);
        form.Editor->setTextCursor(c);
        QTest::mouseClick(form.JustifyBtn, Qt::LeftButton);
        QTest::mouseClick(form.BulletsBtn, Qt::LeftButton);
        c.setPosition(8);
        form.Editor->setTextCursor(c);
        QTest::mouseClick(form.CenterBtn, Qt::LeftButton);
        QTest::mouseClick(form.NumbersBtn, Qt::LeftButton);
        QVERIFY(form.CenterBtn->isChecked());
        QVERIFY(form.NumbersBtn->isChecked() && !form.BulletsBtn->isChecked());
        c.setPosition(1);
        form.Editor->setTextCursor(c);
        QVERIFY(form.JustifyBtn->isChecked() && !form.CenterBtn->isChecked() && !form.LeftBtn->isChecked());
        QVERIFY(form.BulletsBtn->isChecked() && !form.NumbersBtn->isChecked());
        QCOMPARE(form.Adapter->paragraph().numbering, 1);
        // The down one clicked again removes the numbering; the alignment
        // button that is down stays down.
        QTest::mouseClick(form.BulletsBtn, Qt::LeftButton);
        QTest::mouseClick(form.JustifyBtn, Qt::LeftButton);
        QVERIFY(!form.BulletsBtn->isChecked() && !form.NumbersBtn->isChecked());
        QCOMPARE(form.Adapter->paragraph().numbering, 0);
        QVERIFY(form.JustifyBtn->isChecked());
        QCOMPARE(form.Adapter->paragraph().alignment, 3);
        c.setPosition(8);
        form.Editor->setTextCursor(c);
        QCOMPARE(form.Adapter->paragraph().numbering, 2);
        QCOMPARE(form.Adapter->paragraph().alignment, 2);
        // Size and face follow the characters; a size typed applies.
        select(form.Editor, 6, 12);
        form.FontSize->setValue(20);
        QCOMPARE(qRound(formatAt(form.Editor->document(), 7).fontPointSize()), 20);
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Line:   2  Col:   7"));
        c.setPosition(0);
        form.Editor->setTextCursor(c);
        QCOMPARE(form.FontSize->value(), 12);
        QCOMPARE(form.StatusPanel0->text(), QStringLiteral("Line:   1  Col:   1"));
    }

    // The colour menu checks "Automatic" on automatic text, the entry of
    // a colour set on the text (Black too), none outside its table; an
    // entry clicked colours the text, "Automatic" gives the automatic colour.
    void colourMenu()
    {
        TEditorForm &form = composer(QStringLiteral("red black plain other"));
        const auto checked = [&form]() {
            form.ColorMenuPopup();
            QStringList out;
            for (QAction *a : form.ColorMenu->actions())
                if (a->isChecked())
                    out << a->text();
            return out;
        };
        const auto item = [&form](const QString &caption) {
            for (QAction *a : form.ColorMenu->actions())
                if (a->text() == caption)
                    return a;
            return static_cast<QAction *>(nullptr);
        };
        QCOMPARE(form.ColorMenu->actions().size(), 17);
        QCOMPARE(form.ColorMenu->actions().first()->text(), QStringLiteral("Black"));
        QCOMPARE(form.ColorMenu->actions().last()->text(), QStringLiteral("Automatic"));
        select(form.Editor, 0, 3);
        form.ColorMenuItemClick(item(QStringLiteral("Red")));
        select(form.Editor, 4, 9);
        form.ColorMenuItemClick(item(QStringLiteral("Black")));
        QTextCursor c(form.Editor->document());
        c.setPosition(16);
        c.setPosition(21, QTextCursor::KeepAnchor);
        QTextCharFormat odd;
        odd.setForeground(QColor(1, 2, 3));
        c.mergeCharFormat(odd);
        select(form.Editor, 0, 3);
        QCOMPARE(checked(), QStringList{QStringLiteral("Red")});
        select(form.Editor, 4, 9);
        QCOMPARE(checked(), QStringList{QStringLiteral("Black")});
        select(form.Editor, 10, 15);
        QCOMPARE(checked(), QStringList{QStringLiteral("Automatic")});
        select(form.Editor, 16, 21);
        QCOMPARE(checked(), QStringList());
        select(form.Editor, 0, 3);
        form.ColorMenuItemClick(item(QStringLiteral("Automatic")));
        QCOMPARE(formatAt(form.Editor->document(), 1).foreground().style(), Qt::NoBrush);
        QCOMPARE(TEditorForm::ColorMenuCaption(QColor(0x80, 0, 0)), QStringLiteral("Maroon"));
        QCOMPARE(TEditorForm::ColorMenuCaption(QColor()), QStringLiteral("Automatic"));
    }

    // Dragging the ruler's markers: the paragraph changes once, on the
    // release, and not while the guide line follows the mouse. The first
    // line marker moves only the first line; the left marker far left
    // puts the following lines at the margin; the right marker beyond the
    // text's edge gives no right indent.
    void rulerIndents()
    {
        TEditorForm &form = composer(QString(QStringLiteral("word ")).repeated(60));
        QTextCursor c = form.Editor->textCursor();
        c.setPosition(3);
        form.Editor->setTextCursor(c);
        TEditorRuler *ruler = form.Ruler;
        const int origin = form.IndentToRulerX(0, false);
        QCOMPARE(ruler->markerCentre(TEditorRuler::First), origin);
        QCOMPARE(ruler->markerCentre(TEditorRuler::Left), origin);

        // First line 40 pixels right: 30 points; the other lines stay.
        const QPoint centre(ruler->FirstInd->width() / 2, 5);
        QTest::mousePress(ruler->FirstInd, Qt::LeftButton, Qt::NoModifier, centre);
        QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(40, 0)),
                         ruler->FirstInd->mapToGlobal(QPointF(centre + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(ruler->FirstInd, &move);
        QVERIFY(ruler->guideShown());
        QCOMPARE(form.Editor->mapTo(&form, QPoint(ruler->guideX(), 0)).x(),
                 ruler->mapTo(&form, QPoint(ruler->markerCentre(TEditorRuler::First), 0)).x());
        QCOMPARE(form.Adapter->paragraph().firstIndent, 0);
        QTest::mouseRelease(ruler->FirstInd, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(!ruler->guideShown());
        RichParagraph p = form.Adapter->paragraph();
        QCOMPARE(p.firstIndent, 30);
        QCOMPARE(p.firstIndent + p.leftIndent, 0);
        QCOMPARE(ruler->markerCentre(TEditorRuler::First), form.IndentToRulerX(30, false));

        // The left marker 20 pixels right: the following lines at 15 points.
        dragMarker(ruler->LeftInd, 20);
        p = form.Adapter->paragraph();
        QCOMPARE(p.firstIndent, 30);
        QCOMPARE(p.firstIndent + p.leftIndent, 15);
        const QTextLayout *layout = form.Editor->document()->firstBlock().layout();
        QVERIFY(layout->lineCount() > 1);
        QCOMPARE(qRound(layout->lineAt(0).x() * 3 / 4), 30);
        QCOMPARE(qRound(layout->lineAt(1).x() * 3 / 4), 15);

        // Far to the left: at the margin, not beyond it.
        dragMarker(ruler->LeftInd, -500);
        p = form.Adapter->paragraph();
        QCOMPARE(p.leftIndent, -30);
        // The right marker 30 pixels in, then beyond the edge.
        dragMarker(ruler->RightInd, -30);
        QCOMPARE(form.Adapter->paragraph().rightIndent, 22);
        dragMarker(ruler->RightInd, 500);
        QCOMPARE(form.Adapter->paragraph().rightIndent, 0);
        QVERIFY(ruler->RightInd->x() + ruler->RightInd->width() <= ruler->width() + 1);
    }

    // A click on the ruler sets a left tab stop there; dragged off the
    // ruler it goes. One undo step each.
    void rulerTabStops()
    {
        TEditorForm &form = composer(QStringLiteral("a\tb"));
        TEditorRuler *ruler = form.Ruler;
        const int x = form.IndentToRulerX(72, false);
        QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
        QCOMPARE(form.Adapter->paragraph().tabs, (QList<RichTabStop>{{72, 0, 0}}));
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo "));
        QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
        QTest::mouseMove(ruler, QPoint(x + 30, 60));
        QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(x + 30, 60));
        QVERIFY(form.Adapter->paragraph().tabs.isEmpty());
        form.Adapter->undo();
        QCOMPARE(form.Adapter->paragraph().tabs.size(), 1);
    }

    // Format > Tabs... and Paragraph...: the dialogs on the paragraph, the
    // focus back in the text.
    // The rich-text control's own keys format the selection, and the bar
    // follows: Ctrl+B, I, U switch their style on and off again; Ctrl+E,
    // R, J, L align; Ctrl+Shift+L switches bullets on and off.
    void formatKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("after");   // the state after the first press; "" for a style on
        const auto row = [](const char *name, int key, int modifiers, const char *button, const char *after) {
            QTest::newRow(name) << key << modifiers << QString::fromLatin1(button) << QString::fromLatin1(after);
        };
        row("Ctrl+B", Qt::Key_B, Qt::ControlModifier, "BoldBtn", "");
        row("Ctrl+I", Qt::Key_I, Qt::ControlModifier, "ItalicBtn", "");
        row("Ctrl+U", Qt::Key_U, Qt::ControlModifier, "UnderlineBtn", "");
        row("Ctrl+E", Qt::Key_E, Qt::ControlModifier, "CenterBtn", "a2");
        row("Ctrl+R", Qt::Key_R, Qt::ControlModifier, "RightBtn", "a1");
        row("Ctrl+J", Qt::Key_J, Qt::ControlModifier, "JustifyBtn", "a3");
        row("Ctrl+Shift+L", Qt::Key_L, int(Qt::ControlModifier | Qt::ShiftModifier), "BulletsBtn", "n1");
    }
    void formatKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, button);
        QFETCH(QString, after);
        TEditorForm &form = composer(QStringLiteral("one two\nthree"));
        select(form.Editor, 4, 7);
        auto *shown = form.findChild<QToolButton *>(button);
        QVERIFY(shown);
        QVERIFY(!shown->isChecked());
        QTest::keyClick(form.Editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(shown->isChecked());
        QTextDocument *doc = form.Editor->document();
        const RichParagraph p = form.Adapter->paragraph();
        if (after.isEmpty()) {
            const QTextCharFormat f = formatAt(doc, 5);
            QVERIFY(f.fontWeight() >= QFont::Bold || f.fontItalic() || f.fontUnderline());
            const auto styles = [](const QTextCharFormat &c) {
                return QList<int>{c.fontWeight() >= QFont::Bold, c.fontItalic(), c.fontUnderline()};
            };
            QCOMPARE(styles(formatAt(doc, 2)), QList<int>({0, 0, 0}));   // only the selection
            QCOMPARE(styles(formatAt(doc, 9)), QList<int>({0, 0, 0}));
            QTest::keyClick(form.Editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(styles(formatAt(doc, 5)), QList<int>({0, 0, 0}));
            QVERIFY(!shown->isChecked());
        } else if (after.startsWith(u'a')) {
            QCOMPARE(p.alignment, after.mid(1).toInt());
            QCOMPARE(doc->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
            QTest::keyClick(form.Editor, Qt::Key_L, Qt::ControlModifier);
            QCOMPARE(form.Adapter->paragraph().alignment, 0);
            QVERIFY(form.LeftBtn->isChecked() && !shown->isChecked());
        } else {
            QCOMPARE(p.numbering, 1);
            QVERIFY(doc->firstBlock().textList());
            QVERIFY(!doc->lastBlock().textList());
            QTest::keyClick(form.Editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QVERIFY(!doc->firstBlock().textList());
            QVERIFY(!shown->isChecked());
        }
        QCOMPARE(form.Editor->toPlainText(), QStringLiteral("one two\nthree"));
    }

    // Format > Font starts at the face that draws the selection, also when
    // the text names a face the system lacks; OK without another face keeps
    // the face the text names (only the style changes), another face chosen
    // replaces it.
    void fontDialogKeepsTheNamedFace()
    {
        const QString missing = QStringLiteral("Vantorell Missing Face");
        TEditorForm &form = composer(QStringLiteral("Heading"));
        QTextCursor all(form.Editor->document());
        all.select(QTextCursor::Document);
        QTextCharFormat face;
        face.setFontFamilies(QStringList{missing});
        all.mergeCharFormat(face);
        select(form.Editor, 0, 7);
        const QString drawn = QFontInfo(QFont(missing)).family();
        QVERIFY(drawn != missing);
        {
            ScriptedDialogs dialogs;
            QFont bold(drawn, 12);
            bold.setBold(true);
            dialogs.chooseFont(bold);
            form.FormatFontItem->trigger();
            QCOMPARE(dialogs.shown().size(), 1);
            QCOMPARE(dialogs.shown().first().font.family(), drawn);
        }
        QCOMPARE(formatAt(form.Editor->document(), 3).fontFamilies().toStringList(), QStringList{missing});
        QVERIFY(formatAt(form.Editor->document(), 3).fontWeight() >= QFont::Bold);
        QCOMPARE(form.Adapter->attributes(RichEditAdapter::Selection).name, missing);

        const QString other = drawn == QLatin1String("Serif") ? QStringLiteral("Monospace") : QStringLiteral("Serif");
        {
            ScriptedDialogs dialogs;
            dialogs.chooseFont(QFont(other, 12));
            form.FormatFontItem->trigger();
        }
        QCOMPARE(formatAt(form.Editor->document(), 3).fontFamilies().toStringList(), QStringList{other});
    }

    void formatMenu()
    {
        TEditorForm &form = composer(QStringLiteral("Heading"));
        {
            ScriptedDialogs dialogs;
            dialogs.modal([](QDialog &d) {
                return d.windowTitle() == QLatin1String("Paragraph") ? mrOk : mrCancel;
            });
            form.FormatParagraphItem->trigger();
        }
        QTRY_COMPARE(QApplication::focusWidget(), form.Editor);
        {
            ScriptedDialogs dialogs;
            dialogs.modal([](QDialog &d) { return d.windowTitle() == QLatin1String("Tabs") ? mrCancel : mrOk; });
            form.FormatTabsItem->trigger();
        }
        QCOMPARE(form.Adapter->paragraph().tabs.size(), 0);
    }
};

VANTORELL_TEST(TestEditorFormatting)
#include "tst_EditorFormatting.moc"
