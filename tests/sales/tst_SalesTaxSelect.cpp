/*
 * Drives the sales tax dialog by setting its boxes and clicking its buttons, then checks the
 * boxes, the labels and the choice it returns. The dialog reads stored names and abbreviations
 * from the TolvaVars globals, so a test that needs them sets them before building the dialog.
 * salesTaxPrefill turns the globals into a choice, setChoice puts that choice into the dialog, and
 * choice() reads the boxes back. The globals are shared by the whole process and are cleared
 * around every test.
 */
#include "core/SalesTaxSettings.h"
#include "core/TolvaVars.h"
#include "platform/DialogService.h"
#include "sales/SalesTaxSelect.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The order is tax 1 name, tax 1 abbreviation, tax 2 name, tax 2 abbreviation, so the box numbers
// run 1, 5, 4, 6. Expected lists have to follow it.
QStringList boxes(const TSalesTaxSelect &d)
{
    return {d.Edit1->text(), d.Edit5->text(), d.Edit4->text(), d.Edit6->text()};
}

// Which of the dual model's parts the dialog shows.
QList<bool> dualPartsShown(const TSalesTaxSelect &d)
{
    // isHidden() is used because the tests that call this never show the dialog: isVisible() would
    // be false for every child of an unshown window.
    return {!d.Label8->isHidden(), !d.Edit4->isHidden(), !d.Edit5->isHidden(), !d.Edit6->isHidden()};
}

// Named lists keep both sides of QCOMPARE the same type and keep the commas in the braces away
// from the macro's argument list.
const QList<bool> none{false, false, false, false};
const QList<bool> all{true, true, true, true};

const QString singleInstruction = QStringLiteral(
    "Please confirm the three-character abbreviation that will be used for sales tax, or change it, if necessary:");
const QString dualInstruction = QStringLiteral(
    "Please confirm, or change, the two and three character abbreviations that will be used for sales taxes:");

}

class TestSalesTaxSelect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TolvaVars::ClearVars(); }
    void cleanup() { TolvaVars::ClearVars(); }

    void startsWithTheSingleModel()
    {
        // No setChoice call follows, so the GST expected in Edit1 can come only from building the
        // dialog.
        TolvaVars::Tax1Name = "GST";
        TSalesTaxSelect d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Sales Tax Selection"));
        QVERIFY(d.RadioButton7->isChecked());
        QVERIFY(!d.RadioButton8->isChecked());
        QCOMPARE(d.Edit1->text(), QStringLiteral("GST"));
        QCOMPARE(dualPartsShown(d), none);
        QCOMPARE(d.Label1->text(), singleInstruction);
        QCOMPARE(d.Label3->text(), QStringLiteral("Sales Tax Abbreviation:"));
        QCOMPARE(d.Label2->text(), QStringLiteral("(e.g. VAT, GST, TVA, Tax, etc.)"));
        QCOMPARE(d.NoteLabel->text(), QStringLiteral("NOTE: These are global settings and apply to all companies."));
    }

    void switchingToDual_data()
    {
        QTest::addColumn<QString>("tax1Abbrev");
        QTest::addColumn<QString>("tax2Abbrev");
        QTest::addColumn<QString>("box5");
        QTest::addColumn<QString>("box6");
        QTest::newRow("nothing stored") << "" << "" << "%1" << "%2";
        // Each abbreviation falls back on its own: T1 is kept while the empty second one becomes
        // the literal text "%2".
        QTest::newRow("stored tax 1 abbreviation") << "T1" << "" << "T1" << "%2";
        QTest::newRow("both stored") << "G1" << "P2" << "G1" << "P2";
    }
    void switchingToDual()
    {
        QFETCH(QString, tax1Abbrev);
        QFETCH(QString, tax2Abbrev);
        QFETCH(QString, box5);
        QFETCH(QString, box6);
        TolvaVars::Tax1Name = "GST";
        TolvaVars::Tax1Abbrev = tax1Abbrev;
        TolvaVars::Tax2Abbrev = tax2Abbrev;
        TSalesTaxSelect d;
        d.setChoice(salesTaxPrefill(SalesTaxChoiceUse::FirstRun));
        // The junk text shows that the click rewrites both boxes. Without it, values left there by
        // setChoice would pass as well.
        d.Edit5->setText("xx");
        d.Edit6->setText("yy");
        d.RadioButton8->click();
        QCOMPARE(d.Edit5->text(), box5);
        QCOMPARE(d.Edit6->text(), box6);
        QCOMPARE(dualPartsShown(d), all);
        QCOMPARE(d.Label1->text(), dualInstruction);
        QCOMPARE(d.Label3->text(), QStringLiteral("Sales Tax 1 Abbreviation:"));
        QCOMPARE(d.Label8->text(), QStringLiteral("Sales Tax 2 Abbreviation:"));
        QCOMPARE(d.Label2->text(), QStringLiteral("(e.g. %1 & TX1, %2 & TX2, or T1 & ST1, T2 & ST2, etc.)"));
    }

    // The names the caller filled in (or the user typed) stay in the
    // three-letter boxes when the dual model is chosen.
    void dualKeepsTheNames()
    {
        TSalesTaxSelect d;
        d.setChoice(salesTaxPrefill(SalesTaxChoiceUse::FirstRun));
        // With the globals cleared, the first-run prefill supplies VAT and ST1 as the names.
        QCOMPARE(boxes(d), (QStringList{"VAT", "%1", "ST1", "%2"}));
        d.Edit1->setText("TVA");
        d.RadioButton8->click();
        QCOMPARE(boxes(d), (QStringList{"TVA", "%1", "ST1", "%2"}));
    }

    void backToSingleShowsTheStoredName()
    {
        TolvaVars::Tax1Name = "GST";
        TSalesTaxSelect d;
        d.RadioButton8->click();
        // Unlike the switch to dual, the switch back reloads Edit1 from Tax1Name, so this typed
        // name is lost and GST returns.
        d.Edit1->setText("TVA");
        d.RadioButton7->click();
        QCOMPARE(d.Edit1->text(), QStringLiteral("GST"));
        QCOMPARE(dualPartsShown(d), none);
        QCOMPARE(d.Label1->text(), singleInstruction);
    }

    // A caller that checks the dual button runs its handler before showing.
    void setChoiceWithDualModel()
    {
        TolvaVars::UseDualTax = true;
        TolvaVars::Tax1Name = "GST";
        TolvaVars::Tax1Abbrev = "G1";
        // Tax2Abbrev is left empty on purpose of the last check: three boxes show stored values
        // and the fourth falls back to "%2".
        TolvaVars::Tax2Name = "PST";
        TSalesTaxSelect d;
        d.setChoice(salesTaxPrefill(SalesTaxChoiceUse::Setup));
        QVERIFY(d.RadioButton8->isChecked());
        QCOMPARE(dualPartsShown(d), all);
        QCOMPARE(d.Label1->text(), dualInstruction);
        QCOMPARE(boxes(d), (QStringList{"GST", "G1", "PST", "%2"}));
    }

    void choiceReturnsTheBoxes_data()
    {
        QTest::addColumn<bool>("dual");
        QTest::newRow("single") << false;
        QTest::newRow("dual") << true;
    }
    void choiceReturnsTheBoxes()
    {
        QFETCH(bool, dual);
        TSalesTaxSelect d;
        (dual ? d.RadioButton8 : d.RadioButton7)->click();
        // The boxes are filled after the click because choosing a model rewrites some of them.
        d.Edit1->setText("AAA");
        d.Edit5->setText("BB");
        d.Edit4->setText("CCC");
        d.Edit6->setText("DD");
        const SalesTaxChoice c = d.choice();
        // All four texts come back under the single model too, although three of the boxes are
        // hidden then; dualTax is what tells the two cases apart.
        QCOMPARE((QStringList{c.tax1Name, c.tax1Abbrev, c.tax2Name, c.tax2Abbrev}),
                 (QStringList{"AAA", "BB", "CCC", "DD"}));
        QCOMPARE(c.dualTax, dual);
    }

    void typingLimits_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("kept");
        QTest::newRow("tax 1 name") << 1 << "ABC";
        QTest::newRow("tax 1 abbreviation") << 5 << "AB";
        QTest::newRow("tax 2 name") << 4 << "ABC";
        QTest::newRow("tax 2 abbreviation") << 6 << "AB";
    }
    void typingLimits()
    {
        QFETCH(int, box);
        QFETCH(QString, kept);
        TSalesTaxSelect d;
        QLineEdit *edit = box == 1 ? d.Edit1 : box == 5 ? d.Edit5 : box == 4 ? d.Edit4 : d.Edit6;
        // Emptied first, so that prefilled text does not use up the limit. Of the five keys typed,
        // a name box keeps ABC and an abbreviation box AB.
        edit->clear();
        QTest::keyClicks(edit, "ABCDE");
        QCOMPARE(edit->text(), kept);
    }

    // Save gives OK, Cancel gives Cancel; the dialog itself stores nothing.
    void buttons_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<int>("result");
        QTest::newRow("Save") << true << int(mrOk);
        QTest::newRow("Cancel") << false << int(mrCancel);
    }
    void buttons()
    {
        QFETCH(bool, save);
        QFETCH(int, result);
        TempFolders folders;
        TSalesTaxSelect d;
        ScriptedDialogs dialogs;
        dialogs.modal<TSalesTaxSelect>([&](TSalesTaxSelect &shown) {
            shown.Edit1->setText("NEW");
            (save ? shown.SaveButton : shown.CancelButton)->click();
            // The script gives no result of its own, so the one compared below comes from the
            // button clicked.
            return mrNone;
        });
        QCOMPARE(int(Dialogs::showModal(d)), result);
        QVERIFY(TolvaVars::Tax1Name.isEmpty());
        QVERIFY(QDir(folders.iniDir()).isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
VANTORELL_TEST(TestSalesTaxSelect)
#include "tst_SalesTaxSelect.moc"
