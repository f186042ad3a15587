// The tab-stop dialog on its own and on the paragraphs of a rich-text
// editor.
#include "messaging/TabStopUnits.h"
#include "messaging/TabsForm.h"

#include "tests/support/AppFontSize.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

QStringList listed(const TTabsForm &form)
{
    QStringList out;
    for (int i = 0; i < form.lsbTabStopPositions->count(); ++i)
        out << form.lsbTabStopPositions->item(i)->text();
    return out;
}

void chooseUnit(TTabsForm &form, const QString &name)
{
    form.cmbMeasurementUnits->setCurrentIndex(form.cmbMeasurementUnits->findText(name));
}

void typeAndSet(TTabsForm &form, const QString &text)
{
    form.edtTabStopPosition->setText(text);
    form.btnSet->click();
}

RichParagraph withStops(const QList<RichTabStop> &tabs)
{
    RichParagraph p;
    p.tabs = tabs;
    return p;
}

}

class TestTabsForm : public QObject
{
    Q_OBJECT

    QLocale m_saved;

private Q_SLOTS:
    void init()
    {
        m_saved = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    void cleanup() { QLocale::setDefault(m_saved); }

    // The dialog is as large as its captions need in the screen's font:
    // every caption shows whole ("4 ____" with its line), the radio
    // buttons of a group stand apart, and it is never smaller than drawn.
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
        TTabsForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.width() >= 288 && form.height() >= 319);
        for (QWidget *w : form.findChildren<QWidget *>()) {
            if ((!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w)) || !w->isVisible())
                continue;
            const QString what = w->objectName() + u' ' + w->property("text").toString();
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(what));
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(what));
        }
        const QList<QRadioButton *> groups[] = {
            QList<QRadioButton *>(form.FAlignmentButtons, form.FAlignmentButtons + 5),
            {form.FLeaderButtons[0], form.FLeaderButtons[1], form.FLeaderButtons[2], form.FLeaderButtons[3],
             form.FLeaderButtons[5]}};
        for (const QList<QRadioButton *> &group : groups)
            for (qsizetype i = 1; i < group.size(); ++i)
                QVERIFY2(!group[i]->geometry().intersects(group[i - 1]->geometry()), qPrintable(group[i]->text()));
    }

    // A paragraph without stops: an empty entry, None and Left checked,
    // Set and Clear off; the units sorted by name, Centimeters chosen.
    void opensEmpty()
    {
        TTabsForm form;
        form.LoadTabsFrom(RichParagraph());
        QVERIFY(form.edtTabStopPosition->text().isEmpty());
        QVERIFY(form.FLeaderButtons[0]->isChecked());
        QVERIFY(form.FAlignmentButtons[0]->isChecked());
        QVERIFY(!form.btnSet->isEnabled());
        QVERIFY(!form.btnClear->isEnabled());
        QVERIFY(form.btnClearAll->isEnabled());
        QStringList units;
        for (int i = 0; i < form.cmbMeasurementUnits->count(); ++i)
            units << form.cmbMeasurementUnits->itemText(i);
        QCOMPARE(units, (QStringList{"Centimeters", "Inches", "Millimeters", "Picas", "Points"}));
        QCOMPARE(form.cmbMeasurementUnits->currentText(), QStringLiteral("Centimeters"));
        form.edtTabStopPosition->setText(QStringLiteral("1"));
        QVERIFY(form.btnSet->isEnabled());
        QVERIFY(form.btnClear->isEnabled());
    }

    // Typed positions in any unit land on one stop in points, listed in
    // the chosen unit; a position already listed changes that stop's
    // alignment and leader only; the list stays sorted.
    void settingStops()
    {
        TTabsForm form;
        form.LoadTabsFrom(RichParagraph());
        chooseUnit(form, QStringLiteral("Inches"));
        typeAndSet(form, QStringLiteral("2.54 cm"));
        QCOMPARE(listed(form), QStringList{QStringLiteral("1 in")});
        QCOMPARE(form.edtTabStopPosition->text(), QStringLiteral("1 in"));
        for (const char *same : {"1in", "1 IN", "72pt"})
            typeAndSet(form, QLatin1String(same));
        QCOMPARE(form.Stops(), (QList<RichTabStop>{{72, 0, 0}}));
        form.FAlignmentButtons[2]->setChecked(true);
        form.FLeaderButtons[1]->setChecked(true);
        typeAndSet(form, QStringLiteral("72 pt"));
        QCOMPARE(form.Stops(), (QList<RichTabStop>{{72, 2, 1}}));
        chooseUnit(form, QStringLiteral("Centimeters"));
        QCOMPARE(listed(form), QStringList{QStringLiteral("2.54 cm")});
        form.FAlignmentButtons[0]->setChecked(true);
        form.FLeaderButtons[0]->setChecked(true);
        typeAndSet(form, QStringLiteral("3"));
        typeAndSet(form, QStringLiteral("0.5"));
        QCOMPARE(form.Stops(), (QList<RichTabStop>{{14, 0, 0}, {72, 2, 1}, {85, 0, 0}}));
        QCOMPARE(listed(form), (QStringList{"0.49 cm", "2.54 cm", "3 cm"}));
        QCOMPARE(form.lsbTabStopPositions->currentRow(), 0);
    }

    // A position that is no number: the message, and nothing changes.
    void refusedPosition()
    {
        TTabsForm form;
        form.LoadTabsFrom(withStops({{72, 0, 0}}));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("This is not a valid tab stop."));
            typeAndSet(form, QStringLiteral("3 px"));
        }
        QCOMPARE(form.Stops(), (QList<RichTabStop>{{72, 0, 0}}));
        QCOMPARE(form.edtTabStopPosition->text(), QStringLiteral("3 px"));
    }

    // Clear removes the stop selected in the list, whatever the entry
    // holds; then the next stop, or the new last one, is selected. With
    // nothing selected it removes nothing and clears the entry.
    void clearing()
    {
        TTabsForm form;
        form.LoadTabsFrom(withStops({{36, 0, 0}, {72, 1, 0}, {108, 2, 0}}));
        form.SelectTab(1);
        form.edtTabStopPosition->setText(QStringLiteral("5 in"));
        form.btnClear->click();
        QCOMPARE(form.Stops(), (QList<RichTabStop>{{36, 0, 0}, {108, 2, 0}}));
        QCOMPARE(form.lsbTabStopPositions->currentRow(), 1);
        QCOMPARE(form.edtTabStopPosition->text(), QStringLiteral("3.81 cm"));
        QVERIFY(form.FAlignmentButtons[2]->isChecked());
        form.btnClear->click();
        QCOMPARE(form.Stops(), (QList<RichTabStop>{{36, 0, 0}}));
        QCOMPARE(form.lsbTabStopPositions->currentRow(), 0);
        form.SelectTab(-1);
        form.edtTabStopPosition->setText(QStringLiteral("2"));
        form.btnClear->click();
        QCOMPARE(form.Stops(), (QList<RichTabStop>{{36, 0, 0}}));
        QVERIFY(form.edtTabStopPosition->text().isEmpty());
        form.edtTabStopPosition->setText(QStringLiteral("2"));
        form.btnClearAll->click();
        QVERIFY(form.Stops().isEmpty());
        QCOMPARE(form.lsbTabStopPositions->count(), 0);
        QVERIFY(form.edtTabStopPosition->text().isEmpty());
    }

    // Up and Down in the entry walk the list and stop at its ends; Bar
    // switches the leaders off, another alignment on again.
    void keysAndBar()
    {
        TTabsForm form;
        form.LoadTabsFrom(withStops({{36, 0, 0}, {72, 4, 0}}));
        QTest::keyClick(form.edtTabStopPosition, Qt::Key_Down);
        QCOMPARE(form.lsbTabStopPositions->currentRow(), 1);
        QVERIFY(form.FAlignmentButtons[4]->isChecked());
        for (QRadioButton *b : form.FLeaderButtons)
            if (b)
                QVERIFY(!b->isEnabled());
        QTest::keyClick(form.edtTabStopPosition, Qt::Key_Down);
        QCOMPARE(form.lsbTabStopPositions->currentRow(), 1);
        QTest::keyClick(form.edtTabStopPosition, Qt::Key_Up);
        QCOMPARE(form.lsbTabStopPositions->currentRow(), 0);
        QTest::keyClick(form.edtTabStopPosition, Qt::Key_Up);
        QCOMPARE(form.lsbTabStopPositions->currentRow(), 0);
        QVERIFY(form.FAlignmentButtons[0]->isChecked());
        for (QRadioButton *b : form.FLeaderButtons)
            if (b)
                QVERIFY(b->isEnabled());
    }

    // A stop stands where its position says from the left edge, also in
    // an indented paragraph, and stays there when the indent changes; a
    // paragraph taken out of a bulleted list is back at the margin.
    void stopsFromTheLeftEdge()
    {
        QTextEdit edit;
        edit.resize(500, 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        RichEditAdapter adapter(&edit);
        edit.setPlainText(QStringLiteral("a\tb\na\tb\nlisted"));
        const auto xOfB = [&edit](int block) {
            QTextCursor c(edit.document()->findBlockByNumber(block));
            c.movePosition(QTextCursor::EndOfBlock);
            c.movePosition(QTextCursor::PreviousCharacter);
            return edit.cursorRect(c).x();
        };
        const auto at = [&edit](int block) {
            edit.setTextCursor(QTextCursor(edit.document()->findBlockByNumber(block)));
        };
        RichParagraph p;
        p.tabs = {{72, 0, 0}};
        for (int block : {0, 1}) {
            at(block);
            adapter.setParagraph(p, RichEditAdapter::Tabs);
        }
        at(1);
        p.firstIndent = 36;
        adapter.setParagraph(p, RichEditAdapter::Indents);
        QCOMPARE(xOfB(1), xOfB(0));
        p.firstIndent = 12;
        adapter.setParagraph(p, RichEditAdapter::Indents);
        QCOMPARE(xOfB(1), xOfB(0));
        QCOMPARE(adapter.paragraph().tabs, (QList<RichTabStop>{{72, 0, 0}}));

        at(2);
        const int plainX = edit.cursorRect().x();
        RichParagraph bullets;
        bullets.numbering = 1;
        adapter.setParagraph(bullets, RichEditAdapter::Numbering);
        QVERIFY(edit.cursorRect().x() > plainX);
        bullets.numbering = 0;
        adapter.setParagraph(bullets, RichEditAdapter::Numbering);
        QCOMPARE(edit.cursorRect().x(), plainX);
    }

    // Shown modally: Enter in the entry sets the typed stop and the dialog
    // stays open; OK writes the sorted stops to the editor's paragraphs;
    // Cancel writes nothing; OK with an emptied list removes every stop.
    void onTheEditor()
    {
        QTextEdit edit;
        RichEditAdapter adapter(&edit);
        edit.setPlainText(QStringLiteral("a\tb\tc\nsecond"));
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTabsForm>([](TTabsForm &form) {
                chooseUnit(form, QStringLiteral("Points"));
                form.edtTabStopPosition->setFocus();
                for (const char *typed : {"144", "72"}) {
                    form.edtTabStopPosition->clear();
                    QTest::keyClicks(form.edtTabStopPosition, QLatin1String(typed));
                    form.FAlignmentButtons[qstrcmp(typed, "72") == 0 ? 2 : 0]->setChecked(true);
                    QTest::keyClick(form.edtTabStopPosition, Qt::Key_Return);
                    if (!form.isVisible())
                        return ModalResult(mrNone);
                }
                form.btnOK->click();
                return ModalResult(mrNone);
            });
            QVERIFY(EditTabStops(adapter));
        }
        QCOMPARE(adapter.paragraph().tabs, (QList<RichTabStop>{{72, 2, 0}, {144, 0, 0}}));
        // Qt lays the first stop out as a right tab at 96 pixels.
        const QList<QTextOption::Tab> laid = edit.document()->firstBlock().blockFormat().tabPositions();
        QCOMPARE(laid.size(), 2);
        QCOMPARE(laid.at(0).type, QTextOption::RightTab);
        QCOMPARE(laid.at(0).position, 96.0);
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTabsForm>([](TTabsForm &form) {
                form.btnClearAll->click();
                return mrCancel;
            });
            QVERIFY(!EditTabStops(adapter));
        }
        QCOMPARE(adapter.paragraph().tabs.size(), 2);
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTabsForm>([](TTabsForm &form) {
                if (form.Stops().size() != 2)
                    return mrCancel;
                form.btnClearAll->click();
                form.btnOK->click();
                return ModalResult(mrNone);
            });
            QVERIFY(EditTabStops(adapter));
        }
        QVERIFY(adapter.paragraph().tabs.isEmpty());
        QVERIFY(edit.document()->firstBlock().blockFormat().tabPositions().isEmpty());
    }
};

VANTORELL_TEST(TestTabsForm)
#include "tst_TabsForm.moc"
