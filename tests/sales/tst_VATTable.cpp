#include "sales/VATTable.h"
#include "sales/VATTableRules.h"
#include "tests/sales/TaxCurrencyWorld.h"

#include "core/TolvaVars.h"
#include "engine/EngineError.h"
#include "platform/DialogService.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/GradientPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace TaxCurrencyTest;

namespace {

QString storedRate(engine::Database &db, const QString &code)
{
    return valueOf(db, stub + QStringLiteral("VAT"), code, QStringLiteral("VAT Rate")).toString();
}

}

class TestVATTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { homeGbpReferenceEuro(); }
    void cleanup() { TolvaVars::ClearVars(); }

    // What Save makes of a typed rate: the stored text, the TaxRates entry,
    // and whether the box was a number the field can hold.
    void typedRates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("tenths");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("fits");
        QTest::newRow("17.5") << "17.5" << "175" << 175 << true << true;
        QTest::newRow("5 is padded") << "5" << " 50" << 50 << true << true;
        QTest::newRow("zero") << "0" << "  0" << 0 << true << true;
        QTest::newRow("blanks around") << " 8.0 " << " 80" << 80 << true << true;
        QTest::newRow("comma is no number") << "17,5" << "  0" << 0 << false << true;
        QTest::newRow("empty is no number") << "" << "  0" << 0 << false << true;
        QTest::newRow("half up to even") << "17.55" << "176" << 176 << true << true;
        QTest::newRow("half down to even") << "17.45" << "174" << 174 << true << true;
        QTest::newRow("below a half") << "8.249" << " 82" << 82 << true << true;
        QTest::newRow("highest") << "99.9" << "999" << 999 << true << true;
        QTest::newRow("100 does not fit") << "100" << "  0" << 0 << true << false;
        QTest::newRow("rounds past 99.9") << "99.96" << "  0" << 0 << true << false;
        QTest::newRow("negative") << "-1" << "  0" << 0 << true << false;
    }
    void typedRates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(int, tenths);
        QFETCH(bool, number);
        QFETCH(bool, fits);
        const VATTableRules::PreparedLine p = VATTableRules::prepareLine({QStringLiteral("x"), typed});
        QCOMPARE(p.stored, stored);
        QCOMPARE(p.tenths, tenths);
        QCOMPARE(p.wasNumber, number);
        QCOMPARE(p.fits, fits);
    }

    void shownRates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("175") << "175" << "17.5";
        QTest::newRow("padded 50") << " 50" << "5.0";
        QTest::newRow("seeded 000") << "000" << "0.0";
        QTest::newRow("seeded 015") << "015" << "1.5";
        QTest::newRow("not a number") << "ab" << "0.0";
        QTest::newRow("empty") << "" << "0.0";
    }
    void shownRates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(VATTableRules::shownRate(stored), shown);
    }

    // Edit, type, Save: the rows hold the new texts, TaxRates follows at
    // once, a box that was no number shows 0.0, and the window shows the
    // saved rates when opened again.
    void editAndSave_data() { CompanyTestDb::addBackendRows(); }
    void editAndSave()
    {
        COMPANY_TEST_DB(t);
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TVATTable w(nullptr, &program.db);
        QCOMPARE(w.windowTitle(), QStringLiteral("VAT Table Maintenance"));
        QCOMPARE(w.CodeLabels[2]->text(), QStringLiteral("C"));
        QCOMPARE(w.DescriptionEdits[2]->text(), QStringLiteral("Service Std."));
        QCOMPARE(w.RateEdits[2]->text(), QStringLiteral("13.5"));
        QCOMPARE(w.CodeLabels[9]->text(), QStringLiteral("S"));
        QVERIFY(!w.BodyPanel->isEnabled());
        QVERIFY(!w.SaveButton->isEnabled());

        w.EditButton->click();
        QVERIFY(w.BodyPanel->isEnabled());
        QVERIFY(!w.EditButton->isEnabled());
        w.RateEdits[0]->setText(QStringLiteral("17.5"));
        w.RateEdits[2]->setText(QStringLiteral("17,5"));
        w.RateEdits[3]->setText(QStringLiteral("5"));
        w.DescriptionEdits[3]->setText(QStringLiteral("Goods"));
        // Ten characters are typed at most; a longer stored text stays whole.
        w.DescriptionEdits[4]->setText(QStringLiteral("ABCDEFGHIJ"));
        QTest::keyClicks(w.DescriptionEdits[4], QStringLiteral("K"));
        QCOMPARE(w.DescriptionEdits[4]->text(), QStringLiteral("ABCDEFGHIJ"));
        QTest::keyClick(w.DescriptionEdits[4], Qt::Key_Backspace);
        QCOMPARE(w.DescriptionEdits[4]->text(), QStringLiteral("ABCDEFGHI"));
        QVERIFY(w.SaveButtonClick());
        QCOMPARE(valueOf(t->db(), stub + "VAT", "C", "Description").toString(), QStringLiteral("Service Std."));
        QCOMPARE(valueOf(t->db(), stub + "VAT", "E", "Description").toString(), QStringLiteral("ABCDEFGHI"));

        QCOMPARE(storedRate(t->db(), "A"), QStringLiteral("175"));
        QCOMPARE(storedRate(t->db(), "C"), QStringLiteral("  0"));
        QCOMPARE(storedRate(t->db(), "D"), QStringLiteral(" 50"));
        QCOMPARE(storedRate(t->db(), "H"), QStringLiteral(" 15"));   // every line is written back as shown
        QCOMPARE(valueOf(t->db(), stub + "VAT", "D", "Description").toString(), QStringLiteral("Goods"));
        QCOMPARE(w.RateEdits[2]->text(), QStringLiteral("0.0"));
        QCOMPARE(TolvaVars::TaxRates[TolvaVars::TaxCodeA], 175);
        QCOMPARE(TolvaVars::TaxRates[TolvaVars::TaxCodeC], 0);
        QCOMPARE(TolvaVars::TaxRates[TolvaVars::TaxCodeH], 15);
        QVERIFY(!w.BodyPanel->isEnabled());
        QVERIFY(w.EditButton->isEnabled());

        TVATTable again(nullptr, &program.db);
        QCOMPARE(again.RateEdits[0]->text(), QStringLiteral("17.5"));
        QCOMPARE(again.RateEdits[3]->text(), QStringLiteral("5.0"));
    }

    // A rate the field cannot hold is refused at Save before anything is
    // written; the window stays in the edit state.
    void rateOutOfRangeRefused()
    {
        COMPANY_TEST_DB(t);
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TVATTable w(nullptr, &program.db);
        w.EditButton->click();
        w.RateEdits[0]->setText(QStringLiteral("12.5"));
        w.RateEdits[4]->setText(QStringLiteral("120"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("The rate of code E must lie between 0.0 and 99.9 percent."));
            QVERIFY(!w.SaveButtonClick());
        }
        QCOMPARE(storedRate(t->db(), "A"), QStringLiteral("000"));
        QVERIFY(w.editing());
    }
    void rateOutOfRangeRefused_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }

    // The ten rows are written in one transaction: when a later row is held
    // by another user, the rows before it keep their old values too.
    void saveIsOneTransaction_data() { CompanyTestDb::addBackendRows(); }
    void saveIsOneTransaction()
    {
        COMPANY_TEST_DB(t);
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TVATTable w(nullptr, &program.db);
        w.EditButton->click();
        w.RateEdits[0]->setText(QStringLiteral("20"));
        w.RateEdits[6]->setText(QStringLiteral("7"));
        {
            const HeldRow held(t->db(), stub + QStringLiteral("VAT"), QStringLiteral("F"));
            bool raised = false;
            try {
                w.SaveButtonClick();
            } catch (const EDBISAMEngineError &e) {
                raised = true;
                QCOMPARE(e.ErrorCode, 10258);
            }
            QVERIFY(raised);
        }
        QCOMPARE(storedRate(t->db(), "A"), QStringLiteral("000"));
        QCOMPARE(storedRate(t->db(), "G"), QStringLiteral("050"));
        QCOMPARE(TolvaVars::TaxRates[TolvaVars::TaxCodeA], 0);
        QVERIFY(w.editing());
        // Once the row is free the same Save goes through.
        QVERIFY(w.SaveButtonClick());
        QCOMPARE(storedRate(t->db(), "A"), QStringLiteral("200"));
        QCOMPARE(storedRate(t->db(), "G"), QStringLiteral(" 70"));
    }

    // The name of tax 1 replaces "VAT" in the captions and hints, unless it
    // is "VAT" itself.
    void captionsCarryTheTaxName_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("name");
        QTest::newRow("GST") << QStringLiteral("sqlite") << QStringLiteral("GST");
        QTest::newRow("VAT") << QStringLiteral("sqlite") << QStringLiteral("VAT");
    }
    void captionsCarryTheTaxName()
    {
        QFETCH(QString, name);
        COMPANY_TEST_DB(t);
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TolvaVars::Tax1Name = name;
        TVATTable w(nullptr, &program.db);
        QCOMPARE(w.windowTitle(), name + QStringLiteral(" Table Maintenance"));
        QCOMPARE(w.CodeHeading->text(), name + QStringLiteral(" Code"));
        QCOMPARE(w.EditButton->toolTip(), QStringLiteral("Edit the %1 table").arg(name));
        QCOMPARE(w.DescriptionEdits[5]->toolTip(), QStringLiteral("Description of %1 Code").arg(name));
        QCOMPARE(w.RateEdits[5]->toolTip(), QStringLiteral("Percentage %1 rate").arg(name));
    }

    // Closing while editing asks; No keeps the edit, Yes closes without
    // saving. Closing while browsing asks nothing.
    void closeWhileEditingAsks_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void closeWhileEditingAsks()
    {
        COMPANY_TEST_DB(t);
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TVATTable w(nullptr, &program.db);
        w.EditButton->click();
        w.RateEdits[0]->setText(QStringLiteral("9"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Edit in Progress!  Cancel Edit?")).buttons(mbYesNo);
            w.CloseButton->click();
        }
        QVERIFY(w.editing());
        QCOMPARE(w.result(), 0);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            w.CloseButton->click();
        }
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(storedRate(t->db(), "A"), QStringLiteral("000"));

        TVATTable browsing(nullptr, &program.db);
        ScriptedDialogs none;
        browsing.CloseButton->click();
        QCOMPARE(browsing.result(), int(QDialog::Rejected));
    }
};

VANTORELL_TEST(TestVATTable)
#include "tst_VATTable.moc"
