/*
 * Drives the currency rate window and its posting rules against a company test database, checking
 * both what the grid shows and what the table holds afterwards. The rule tests call EuroRateRules
 * directly. The window tests build TEuroRate over a ProgramDb, pick a row, press Edit or Add,
 * write cells, press Save, Cancel, Delete or Close, and then read the table back through rateOf or
 * valueOf. They share the program settings in TolvaVars, set before each test and cleared after
 * it. Where a step raises a message, its ScriptedDialogs answer has to be in place first, because
 * the message comes up inside that very call.
 */
#include "sales/EuroRate.h"
#include "sales/EuroRateRules.h"
#include "tests/sales/TaxCurrencyWorld.h"

#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace TaxCurrencyTest;

namespace {

const QString euTable = stub + QStringLiteral("EU");

double rateOf(engine::Database &db, const QString &code, const char *field = "Conversion Rate")
{
    return valueOf(db, euTable, code, QString::fromLatin1(field)).toDouble();
}

// Chooses the grid row of a code, as a click does.
void chooseRow(TEuroRate &w, const QString &code)
{
    // The code is matched exactly, case included, and the current cell is moved only once, to the
    // first match. QFAIL returns from this helper, not from the test that called it, so after a
    // missing row the caller runs on with whatever row was current before.
    for (int r = 0; r < w.Grid->rowCount(); ++r)
        if (w.Grid->item(r, TEuroRate::CodeColumn)->text() == code) {
            w.Grid->setCurrentCell(r, TEuroRate::CodeColumn);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no row for ") + code));
}

// Types into a cell of the row being edited and leaves the box.
void type(TEuroRate &w, int column, const QString &text)
{
    // setText makes the grid report a changed item, which is how the window learns of the new
    // value without real key presses. A current row with an item in that column is required, so
    // chooseRow or Add comes first.
    w.Grid->item(w.Grid->currentRow(), column)->setText(text);
}

}

// QTest runs a slot once for each row its "_data" partner adds, with init and cleanup around each
// of those runs, so no row sees the settings left by the one before.
class TestEuroRate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { homeGbpReferenceEuro(); }
    void cleanup() { TolvaVars::ClearVars(); }

    // The checks before each post, in their order.
    void postChecks_data()
    {
        // Code, rate and reverse go into checkRow; verdict, forced, home and posted are what must
        // come out, posted being the conversion rate left in the row.
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("reverse");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("home");
        QTest::addColumn<double>("posted");
        using C = EuroRateRules::PostCheck;
        QTest::newRow("short code") << "US" << 1.2 << 0.8 << int(C::InvalidCode) << false << false << 1.2;
        // The reference currency's rate is put back to 1 and the change is flagged, yet the
        // verdict is still Post: 1.2 goes in, 1.0 is posted.
        QTest::newRow("reference at 1.2") << "EUR" << 1.2 << 1.0 << int(C::Post) << true << false << 1.0;
        // The comparison with 1 has no tolerance: being off by 0.0000001 already counts as forced.
        QTest::newRow("reference a hair off") << "EUR" << 1.0000001 << 1.0 << int(C::Post) << true << false << 1.0;
        QTest::newRow("reference at 1") << "EUR" << 1.0 << 1.0 << int(C::Post) << false << false << 1.0;
        // Forcing comes before the zero check. In the other order this row would end as ZeroRate
        // instead of being posted with 1.
        QTest::newRow("reference at 0") << "EUR" << 0.0 << 1.0 << int(C::Post) << true << false << 1.0;
        QTest::newRow("lower case is not the reference") << "eur" << 1.2 << 0.8 << int(C::Post) << false << false << 1.2;
        // For other currencies a 0 in either rate, or a negative conversion rate, stops the post,
        // and the row keeps the value it came with.
        QTest::newRow("rate 0 refused") << "USD" << 0.0 << 0.0 << int(C::ZeroRate) << false << false << 0.0;
        QTest::newRow("reverse 0 refused") << "USD" << 1.2 << 0.0 << int(C::ZeroRate) << false << false << 1.2;
        QTest::newRow("negative refused") << "USD" << -1.2 << 0.8 << int(C::ZeroRate) << false << false << -1.2;
        QTest::newRow("home") << "GBP" << 0.6 << 1.6 << int(C::Post) << false << true << 0.6;
    }
    void postChecks()
    {
        QFETCH(QString, code);
        QFETCH(double, rate);
        QFETCH(double, reverse);
        QFETCH(int, verdict);
        QFETCH(bool, forced);
        QFETCH(bool, home);
        QFETCH(double, posted);
        // The row is not const because checkRow writes a forced rate back into it; that is why its
        // conversion rate is compared after the call.
        EuroRateRules::RowValues row{code, rate, reverse};
        const EuroRateRules::PostCheck c = EuroRateRules::checkRow(row, QStringLiteral("EUR"), QStringLiteral("GBP"));
        QCOMPARE(int(c.verdict), verdict);
        QCOMPARE(c.referenceRateForced, forced);
        QCOMPARE(c.isHome, home);
        QCOMPARE(row.conversionRate, posted);
    }

    void shortestRateText()
    {
        // The text has just enough digits to read back as the same double: 0.6 stays "0.6", while
        // a third needs sixteen digits. The decimal sign follows the locale, and 0.0000005 is
        // written out in full, not as 5e-7.
        QCOMPARE(EuroRateRules::shortestRateText(0.6, QLocale::c()), QStringLiteral("0.6"));
        QCOMPARE(EuroRateRules::shortestRateText(2, QLocale::c()), QStringLiteral("2"));
        QCOMPARE(EuroRateRules::shortestRateText(1.0 / 3, QLocale::c()), QStringLiteral("0.3333333333333333"));
        QCOMPARE(EuroRateRules::shortestRateText(1.25, QLocale(QLocale::German)), QStringLiteral("1,25"));
        QCOMPARE(EuroRateRules::shortestRateText(0.0000005, QLocale::c()), QStringLiteral("0.0000005"));
    }

    // A table made before the reverse rate existed gains the field when the
    // window opens; its rows stay, each with the inverse of its rate (a rate
    // that cannot divide leaves it empty).
    void olderTableGainsTheReverseRate_data() { CompanyTestDb::addBackendRows(); }
    void olderTableGainsTheReverseRate()
    {
        COMPANY_TEST_DB(t);
        {
            // This table object lives in its own block, so it is gone before the window opens the
            // same table. Its field list stops at the conversion rate, which is what makes it an
            // older table.
            engine::Table old(t->db(), euTable);
            old.fieldDefs() = {{QStringLiteral("Code"), engine::FieldType::String, 3},
                               {QStringLiteral("Symbol"), engine::FieldType::String, 1},
                               {QStringLiteral("Currency"), engine::FieldType::String, 30},
                               {QStringLiteral("Conversion Rate"), engine::FieldType::Float}};
            old.createTable();
            old.open();
            // The first pair is spelled out so that the compiler can deduce the element type for
            // the bare braces after it. USD checks a real inverse, EUR the value 1 and XXX the
            // rate that cannot divide.
            for (const auto &[code, rate] : {std::pair{"EUR", 1.0}, {"USD", 1.25}, {"XXX", 0.0}}) {
                old.append();
                old.fieldByName(QStringLiteral("Code")).setValue(QString::fromLatin1(code));
                old.fieldByName(QStringLiteral("Conversion Rate")).setValue(rate);
                old.post();
            }
        }
        ProgramDb program(*t);
        // The field is added and filled while the window is being built; no button is pressed
        // before the checks. For USD the result is 1 / 1.25 = 0.8.
        TEuroRate w(nullptr, &program.db);
        QCOMPARE(w.Grid->rowCount(), 3);
        QCOMPARE(rateOf(t->db(), "USD", "Reverse Rate"), 0.8);
        QCOMPARE(rateOf(t->db(), "EUR", "Reverse Rate"), 1.0);
        // valueOf is used here because rateOf would show an empty field as 0.
        QVERIFY(valueOf(t->db(), euTable, "XXX", "Reverse Rate").isNull());
        QCOMPARE(rateOf(t->db(), "USD"), 1.25);
        QCOMPARE(w.Grid->horizontalHeaderItem(TEuroRate::ReverseColumn)->text(), QStringLiteral("No. of EUR Per"));
    }

    // Editing the home currency's rate posts it with its inverse and
    // publishes it to the accounting product's settings (never to
    // "Tolva.Ini"), with the recalculate option.
    void homeRatePublished_data() { CompanyTestDb::addBackendRows(); }
    void homeRatePublished()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TEuroRate w(nullptr, &program.db);
        QVERIFY(w.RecalcNo->isChecked());
        chooseRow(w, QStringLiteral("GBP"));
        w.EditButton->click();
        QVERIFY(w.SaveButton->isEnabled());
        QVERIFY(!w.AddButton->isEnabled());
        type(w, TEuroRate::RateColumn, QStringLiteral("0.8"));   // leaving the box sets the reverse rate
        QCOMPARE(w.Grid->item(w.Grid->currentRow(), TEuroRate::ReverseColumn)->text(), QStringLiteral("1.25"));
        // The option is chosen before saving, since saving is what publishes it together with the
        // rate.
        w.RecalcYes->setChecked(true);
        QVERIFY(w.SaveButtonClick());

        QCOMPARE(rateOf(t->db(), "GBP"), 0.8);
        QCOMPARE(rateOf(t->db(), "GBP", "Reverse Rate"), 1.25);
        // One save reaches three places: the table, the variables in memory and the settings file,
        // where the rate is stored as the text "0.8" and the option as "1".
        QCOMPARE(TolvaVars::CurrencyRate, 0.8);
        const IniFile borvane(SettingsFiles::borvaneIni());
        QCOMPARE(borvane.readString("Currency", "Conv"), QStringLiteral("0.8"));
        QCOMPARE(borvane.readString("Currency", "RecalcOnEdit"), QStringLiteral("1"));
        QVERIFY(TolvaVars::RecalcOnEdit);
        QVERIFY(!IniFile(SettingsFiles::tolvaIni()).sectionExists("Currency"));
        QVERIFY(w.AddButton->isEnabled());

        // Another currency's rate publishes nothing.
        chooseRow(w, QStringLiteral("USD"));
        w.EditButton->click();
        // The two boxes work both ways: a reverse rate of 0.5 gives a rate of 1 / 0.5 = 2. The
        // published rate must still be 0.8 afterwards, as USD is not the home currency.
        type(w, TEuroRate::ReverseColumn, QStringLiteral("0.5"));   // sets the rate from the reverse
        QVERIFY(w.SaveButtonClick());
        QCOMPARE(rateOf(t->db(), "USD"), 2.0);
        QCOMPARE(borvane.readString("Currency", "Conv"), QStringLiteral("0.8"));
    }

    // The reference currency keeps rate 1 (with a warning); a rate of 0 is
    // refused before anything is posted, and Cancel leaves the row as it was.
    void referenceAndZeroRates_data() { CompanyTestDb::addBackendRows(); }
    void referenceAndZeroRates()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TEuroRate w(nullptr, &program.db);
        chooseRow(w, QStringLiteral("EUR"));
        w.EditButton->click();
        type(w, TEuroRate::RateColumn, QStringLiteral("1.2"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk)
                .textContains(QStringLiteral("The EUR is the central currency\nused in the triangulation process"))
                .buttons(mbOK);
            // The message is of the error kind, but the save still succeeds, with 1 posted in
            // place of the typed 1.2.
            QVERIFY(w.SaveButtonClick());
        }
        QCOMPARE(rateOf(t->db(), "EUR"), 1.0);

        chooseRow(w, QStringLiteral("USD"));
        w.EditButton->click();
        type(w, TEuroRate::RateColumn, QStringLiteral("0"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("rate of 0"));
            // This time the save reports failure and the row stays in edit, so the user can
            // correct the rate or cancel.
            QVERIFY(!w.SaveButtonClick());
        }
        QVERIFY(w.editing());
        QCOMPARE(rateOf(t->db(), "USD"), 1.2);
        w.CancelButton->click();
        QVERIFY(!w.editing());
        QCOMPARE(rateOf(t->db(), "USD"), 1.2);
        // Cancel must restore the grid as well as leave the table alone: the cell held "0" and
        // shows the stored 1.2 again.
        QCOMPARE(w.Grid->item(w.Grid->currentRow(), TEuroRate::RateColumn)->text(), QStringLiteral("1.2"));
    }

    // Add refuses a code shorter than three letters and keeps the row in
    // the edit state; Delete asks first.
    void addAndDelete_data() { CompanyTestDb::addBackendRows(); }
    void addAndDelete()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TEuroRate w(nullptr, &program.db);
        w.AddButton->click();
        // Add puts the new row at the end and makes it current. The index stays usable below
        // because the refused save does not end the edit.
        const int row = w.Grid->rowCount() - 1;
        QCOMPARE(w.Grid->currentRow(), row);
        w.Grid->item(row, TEuroRate::CodeColumn)->setText(QStringLiteral("CH"));
        w.Grid->item(row, TEuroRate::SymbolColumn)->setText(QStringLiteral("F"));
        w.Grid->item(row, TEuroRate::CurrencyColumn)->setText(QStringLiteral("Swiss Franc"));
        w.Grid->item(row, TEuroRate::RateColumn)->setText(QStringLiteral("1.6"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrCancel).text(QStringLiteral("Invalid Currency Code!")).buttons(mbCancel);
            QVERIFY(!w.SaveButtonClick());
        }
        QVERIFY(w.editing());
        // Only the code is corrected. The other cells keep what was typed before the refusal, and
        // the reverse rate comes out as 1 / 1.6 = 0.625.
        w.Grid->item(row, TEuroRate::CodeColumn)->setText(QStringLiteral("CHF"));
        QVERIFY(w.SaveButtonClick());
        QCOMPARE(rateOf(t->db(), "CHF"), 1.6);
        QCOMPARE(rateOf(t->db(), "CHF", "Reverse Rate"), 0.625);
        QCOMPARE(valueOf(t->db(), euTable, "CHF", "Currency").toString(), QStringLiteral("Swiss Franc"));

        // The row is looked up by its code again, so the test does not depend on where the save
        // leaves it in the grid.
        chooseRow(w, QStringLiteral("CHF"));
        const QString warning = QStringLiteral("********** WARNING **********\r\nDeleting a currency can have an\r\n"
                                               "unpredictable impact if entries\r\nhave been made for that currency\r\n"
                                               "in any module!\r\n\r\nDo you want to proceed?");
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(warning).buttons(mbYesNo);
            w.DeleteButton->click();
        }
        // An invalid value means that no such row exists, so this shows that No kept the currency;
        // the same call after Yes must find nothing.
        QVERIFY(valueOf(t->db(), euTable, "CHF", "Code").isValid());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(warning);
            w.DeleteButton->click();
        }
        QVERIFY(!valueOf(t->db(), euTable, "CHF", "Code").isValid());
        QCOMPARE(w.Grid->rowCount(), 3);
    }

    // Closing during an edit asks; No keeps the edit, Yes cancels it and
    // closes the window and its table.
    void closeDuringEditAsks_data()
    {
        // The test names its one backend here instead of calling addBackendRows, so it runs once.
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void closeDuringEditAsks()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TEuroRate w(nullptr, &program.db);
        chooseRow(w, QStringLiteral("USD"));
        w.EditButton->click();
        type(w, TEuroRate::RateColumn, QStringLiteral("3"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Edit in Progress!  Cancel Edit?")).buttons(mbYesNo);
            w.CloseButton->click();
        }
        // After No the window is still editing, which is what lets the second click on Close ask
        // the same question again.
        QVERIFY(w.editing());
        QCOMPARE(w.result(), 0);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            w.CloseButton->click();
        }
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.Table1->isActive());
        // The typed 3 was never posted, so the table still holds 1.2.
        QCOMPARE(rateOf(t->db(), "USD"), 1.2);
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in this source
// and not in a header.
VANTORELL_TEST(TestEuroRate)
#include "tst_EuroRate.moc"
