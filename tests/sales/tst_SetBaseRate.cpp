/*
 * Checks the dialog that changes the reference and home currencies, the rebasing of rates that
 * goes with it, and the dialog that picks the working currency. Every test starts with the pound
 * as home currency and the euro as reference. A typical one creates the tables, scripts the
 * answers to the messages it expects, chooses a code and saves, then compares the rates in the
 * table, the [Currency] keys in "Borvane.Ini" and the TolvaVars globals. The failure tests break
 * the save with a held row, an unwritable file or a killed process, and check that these places
 * still agree. Answers have to be scripted before the step that raises the message.
 */
#include "sales/DefaultCurrency.h"
#include "sales/SetBaseRate.h"
#include "sales/SetBaseRateRules.h"
#include "tests/sales/TaxCurrencyWorld.h"

#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/EngineError.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace TaxCurrencyTest;

namespace {

const QString euTable = stub + QStringLiteral("EU");
// Just the openings of the two messages, matched with textContains, so the rest of their wording
// can change without breaking these tests.
const QString referenceWarningStart = QStringLiteral("***  !! WARNING !! WARNING !! WARNING !! WARNING !! WARNING !!  ***");
const QString rebaseQuestionStart = QStringLiteral("You have chosen to change the Reference Currency.");

double rateOf(engine::Database &db, const QString &code)
{
    // Looks the rate up in the table by currency code, so it shows what was stored and not what
    // the dialog displays.
    return valueOf(db, euTable, code, QStringLiteral("Conversion Rate")).toDouble();
}

// Types a code into a box and leaves it.
void chooseCode(QComboBox *box, const QString &code)
{
    box->setEditText(code);
    // setEditText does not emit editingFinished, which a user causes by pressing Enter or leaving
    // the box. The dialog reacts to that signal, and a change of reference currency raises its
    // warning here, before any save.
    Q_EMIT box->lineEdit()->editingFinished();
}

QString currencyKey(const char *key)
{
    return IniFile(SettingsFiles::borvaneIni()).readString("Currency", QString::fromLatin1(key), "<none>");
}

}

class TestSetBaseRate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { homeGbpReferenceEuro(); }
    void cleanup() { TolvaVars::ClearVars(); }

    void rebasedRates_data()
    {
        QTest::addColumn<double>("rate");
        // The divisor, which is the old rate of the new reference currency. The result is rate / b
        // rounded to six decimals: 1.0 / 1.2 gives 0.833333.
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("rebased");
        QTest::newRow("EUR on USD") << 1.0 << 1.2 << 0.833333;
        QTest::newRow("USD on USD") << 1.2 << 1.2 << 1.0;
        QTest::newRow("GBP on USD") << 0.6 << 1.2 << 0.5;
        QTest::newRow("EUR on GBP") << 1.0 << 0.6 << 1.666667;
        QTest::newRow("USD on GBP") << 1.2 << 0.6 << 2.0;
        // This row and the next pin rounding to the nearest value: 1/3 goes down to 0.333333 and
        // 2/3 up to 0.666667, where cutting off would give 0.666666.
        QTest::newRow("a third, down") << 1.0 << 3.0 << 0.333333;
        QTest::newRow("two thirds, up") << 2.0 << 3.0 << 0.666667;
        // A zero divisor returns the rate unchanged, so a currency without a usable rate cannot
        // fill the table with infinities.
        QTest::newRow("b that cannot divide") << 1.2 << 0.0 << 1.2;
    }
    void rebasedRates()
    {
        QFETCH(double, rate);
        QFETCH(double, b);
        QFETCH(double, rebased);
        // QCOMPARE allows doubles a relative difference of about 1e-12, so an unrounded
        // 0.8333333333 would fail against 0.833333.
        QCOMPARE(SetBaseRateRules::rebasedRate(rate, b), rebased);
    }

    // The reference currency goes from EUR to GBP, the home currency: the
    // warning and the rebasing question are answered Yes; every rate is
    // rebased on the pound and "Borvane.Ini" gets the new currencies, with
    // home = reference giving Conv "1" and the pound's symbol. "Tolva.Ini"
    // is not written.
    void rebaseFromEuroToPound_data() { CompanyTestDb::addBackendRows(); }
    void rebaseFromEuroToPound()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        // The dialog works on program.db while the checks read through t->db(), so a rate seen by
        // the checks has gone beyond the dialog's own connection.
        ProgramDb program(*t);
        TSetBaseRate d(nullptr, &program.db);
        QCOMPARE(d.ComboBox1->count(), 3);
        QCOMPARE(d.ComboBox1->itemText(0), QStringLiteral("EUR"));
        QCOMPARE(d.ComboBox1->currentText(), QStringLiteral("GBP"));
        QCOMPARE(d.HomeName->text(), QStringLiteral("Pound Sterling"));
        QCOMPARE(d.ComboBox2->currentText(), QStringLiteral("EUR"));
        // Nothing has been changed yet, so there is nothing to save. Save becomes available once
        // the new reference is accepted.
        QVERIFY(!d.SaveButton->isEnabled());
        {
            // The block limits this script to the choice of the code. The rebasing question
            // belongs to the save and gets a script of its own.
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrYes).textContains(referenceWarningStart).buttons(mbYesNo);
            chooseCode(d.ComboBox2, QStringLiteral("GBP"));
        }
        QVERIFY(d.SaveButton->isEnabled());
        QCOMPARE(d.ReferenceName->text(), QStringLiteral("Pound Sterling"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).textContains(rebaseQuestionStart).buttons(mbYes | mbNo | mbAbort);
            QVERIFY(d.SaveButtonClick());
        }
        // The divisor is the pound's old rate, 0.6: the euro becomes 1.0 / 0.6 = 1.666667, the
        // dollar 1.2 / 0.6 = 2.0 and the pound 0.6 / 0.6 = 1.0.
        QCOMPARE(rateOf(t->db(), "EUR"), 1.666667);
        QCOMPARE(rateOf(t->db(), "USD"), 2.0);
        QCOMPARE(rateOf(t->db(), "GBP"), 1.0);
        QCOMPARE(valueOf(t->db(), euTable, "USD", "Reverse Rate").toDouble(), 0.83333);   // not touched
        // Built from its code point, so the comparison does not depend on the encoding of the
        // source file.
        const QString pound(QChar(0x00A3));
        // Keys starting with Core describe the reference currency; Base, Description, Conv and
        // Symbol describe the home currency. Here both sets name the pound.
        QCOMPARE(currencyKey("Core"), QStringLiteral("GBP"));
        QCOMPARE(currencyKey("CoreDescription"), QStringLiteral("Pound Sterling"));
        QCOMPARE(currencyKey("CoreSymbol"), pound);
        QCOMPARE(currencyKey("Base"), QStringLiteral("GBP"));
        QCOMPARE(currencyKey("Description"), QStringLiteral("Pound Sterling"));
        QCOMPARE(currencyKey("Conv"), QStringLiteral("1"));
        QCOMPARE(currencyKey("Symbol"), pound);
        // The globals have to move together with the file, or the running program would go on
        // converting with the old rate of 0.6.
        QCOMPARE(TolvaVars::CoreCurrency, QStringLiteral("GBP"));
        QCOMPARE(TolvaVars::CurrencyRate, 1.0);
        QCOMPARE(TolvaVars::BaseCurrencySymbol, pound);
        QVERIFY(!IniFile(SettingsFiles::tolvaIni()).sectionExists("Currency"));
        // A completed save leaves no pending change, so the button is disabled again.
        QVERIFY(!d.SaveButton->isEnabled());
    }

    // No to the rebasing question still changes the reference currency but
    // keeps the rates; Abort abandons the save.
    void rebasingDeclined_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << QStringLiteral("sqlite") << int(mrNo);
        QTest::newRow("Abort") << QStringLiteral("sqlite") << int(mrAbort);
    }
    void rebasingDeclined()
    {
        QFETCH(int, answer);
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TSetBaseRate d(nullptr, &program.db);
        // One script serves both steps: the warning is answered while the code is chosen, the
        // question during the save.
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrYes).textContains(referenceWarningStart);
        dialogs.message(mtConfirmation, ModalResult(answer)).textContains(rebaseQuestionStart);
        chooseCode(d.ComboBox2, QStringLiteral("USD"));
        // SaveButtonClick returns whether the save went through: true for No, which only skips the
        // rebasing, and false for Abort.
        QCOMPARE(d.SaveButtonClick(), answer == mrNo);
        // Neither answer may touch the table. Rebasing on the dollar would have given 0.6 / 1.2 =
        // 0.5 for the pound and 1.0 for the dollar.
        QCOMPARE(rateOf(t->db(), "GBP"), 0.6);
        QCOMPARE(rateOf(t->db(), "USD"), 1.2);
        if (answer == mrNo) {
            QCOMPARE(currencyKey("Core"), QStringLiteral("USD"));
            QCOMPARE(currencyKey("CoreSymbol"), QStringLiteral("$"));
            QCOMPARE(currencyKey("Conv"), QStringLiteral("0.6"));   // the pound's row, not rebased
        } else {
            // After Abort the file has no such key and the global keeps the old reference. The
            // choice is still pending in the dialog, so Save stays enabled.
            QCOMPARE(currencyKey("Core"), QStringLiteral("<none>"));
            QCOMPARE(TolvaVars::CoreCurrency, QStringLiteral("EUR"));
            QVERIFY(d.SaveButton->isEnabled());
        }
    }

    // A reference code missing from the table rebases by 1 (rates stay) and
    // leaves the reference symbol empty.
    void referenceNotInTheTable_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void referenceNotInTheTable()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TSetBaseRate d(nullptr, &program.db);
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrYes).textContains(referenceWarningStart);
        dialogs.message(mtConfirmation, mrYes).textContains(rebaseQuestionStart);
        // The box accepts a typed code that is not among its items. With no row to look up, the
        // name beside it stays empty.
        chooseCode(d.ComboBox2, QStringLiteral("JPY"));
        QCOMPARE(d.ReferenceName->text(), QString());
        QVERIFY(d.SaveButtonClick());
        QCOMPARE(rateOf(t->db(), "USD"), 1.2);
        QCOMPARE(rateOf(t->db(), "EUR"), 1.0);
        QCOMPARE(currencyKey("Core"), QStringLiteral("JPY"));
        QCOMPARE(currencyKey("CoreSymbol"), QString());
    }

    // Declining the reference warning puts the reference back; changing the
    // home currency asks before saving; Cancel puts every value back.
    void homeCurrencyAndCancel_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void homeCurrencyAndCancel()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TSetBaseRate d(nullptr, &program.db);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrNo).textContains(referenceWarningStart);
            chooseCode(d.ComboBox2, QStringLiteral("USD"));
        }
        // Refusing the warning restores both the code and the name, and leaves nothing pending to
        // save.
        QCOMPARE(d.ComboBox2->currentText(), QStringLiteral("EUR"));
        QCOMPARE(d.ReferenceName->text(), QStringLiteral("Euro"));
        QVERIFY(!d.SaveButton->isEnabled());

        // No script is set up for this step: choosing another home currency raises no message,
        // because its warning comes with the save.
        chooseCode(d.ComboBox1, QStringLiteral("USD"));
        QCOMPARE(d.HomeName->text(), QStringLiteral("US Dollar"));
        QVERIFY(d.CancelButton->isEnabled());
        const QString homeWarning = QStringLiteral("********** WARNING **********\r\nChanging the Home Currency can\r\n"
                                                   "have an unpredictable impact if\r\nany ledger entries have been\r\n"
                                                   "made in another currency\r\n\r\nDo you want to proceed?");
        {
            ScriptedDialogs dialogs;
            // text() is given the whole message here, line breaks included, where the other
            // warnings are matched by their opening.
            dialogs.message(mtConfirmation, mrNo).text(homeWarning).buttons(mbYesNo);
            QVERIFY(!d.SaveButtonClick());
        }
        // The refused save must not have written anything. The dialog still shows the dollar until
        // Cancel restores the pound.
        QCOMPARE(currencyKey("Base"), QStringLiteral("<none>"));
        d.CancelButton->click();
        QCOMPARE(d.ComboBox1->currentText(), QStringLiteral("GBP"));
        QCOMPARE(d.HomeName->text(), QStringLiteral("Pound Sterling"));
        QVERIFY(!d.SaveButton->isEnabled());

        // Chosen a second time because Cancel has put the pound back.
        chooseCode(d.ComboBox1, QStringLiteral("USD"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(homeWarning);
            QVERIFY(d.SaveButtonClick());
        }
        QCOMPARE(currencyKey("Base"), QStringLiteral("USD"));
        // The home rate is now the dollar's own row, 1.2. The reference is still the euro, so no
        // rebasing question is scripted and the rates are not divided.
        QCOMPARE(currencyKey("Conv"), QStringLiteral("1.2"));
        QCOMPARE(currencyKey("Symbol"), QStringLiteral("$"));
        QCOMPARE(currencyKey("Description"), QStringLiteral("US Dollar"));
        // Changing just the home currency leaves the reference keys unwritten.
        QCOMPARE(currencyKey("Core"), QStringLiteral("<none>"));
        QCOMPARE(TolvaVars::CurrencyRate, 1.2);
    }

    // The rates are rebased in one transaction: a row held by another user
    // stops the save and every rate stays as it was, nothing written.
    void rebaseIsOneTransaction_data() { CompanyTestDb::addBackendRows(); }
    void rebaseIsOneTransaction()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        TSetBaseRate d(nullptr, &program.db);
        ScriptedDialogs dialogs;
        // Both answers are Yes, so the save gets as far as updating the rates and meets the held
        // row there.
        dialogs.message(mtError, mrYes).textContains(referenceWarningStart);
        dialogs.message(mtConfirmation, mrYes).textContains(rebaseQuestionStart);
        chooseCode(d.ComboBox2, QStringLiteral("USD"));
        {
            // The row is held through t->db(), a different connection from the dialog's, so it
            // acts as the other user. The hold lasts for this block, and the rates are read after
            // it ends.
            const HeldRow held(t->db(), euTable, QStringLiteral("USD"));
            bool raised = false;
            try {
                d.SaveButtonClick();
            } catch (const EDBISAMEngineError &e) {
                // The error code is checked as well as the type: an engine error of another kind
                // leaves raised false and fails the test.
                raised = e.ErrorCode == 10258;
            }
            QVERIFY(raised);
        }
        // The euro and the pound are not the held row, so they could have been updated before the
        // save stopped. Finding 1.0 and 0.6, and not 0.833333 and 0.5, shows that such updates
        // were undone.
        QCOMPARE(rateOf(t->db(), "EUR"), 1.0);
        QCOMPARE(rateOf(t->db(), "GBP"), 0.6);
        QCOMPARE(currencyKey("Core"), QStringLiteral("<none>"));
        QCOMPARE(TolvaVars::CoreCurrency, QStringLiteral("EUR"));
    }

    // A settings file that cannot be written stops the save: the rebasing is
    // rolled back, so the table, the settings and the globals all stay on
    // the old reference currency.
    void unwritableSettingsKeepTheTable_data() { CompanyTestDb::addBackendRows(); }
    void unwritableSettingsKeepTheTable()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        ProgramDb program(*t);
        // A folder where the file should be: nothing can replace it.
        QVERIFY(QDir().mkpath(folders.iniDir() + QStringLiteral("/Borvane.Ini")));
        TSetBaseRate d(nullptr, &program.db);
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrYes).textContains(referenceWarningStart);
        dialogs.message(mtConfirmation, mrYes).textContains(rebaseQuestionStart);
        chooseCode(d.ComboBox2, QStringLiteral("USD"));
        // The error has to leave SaveButtonClick, so the caller learns that the save failed.
        QVERIFY_THROWS_EXCEPTION(IniFileError, d.SaveButtonClick());
        // The table was open to change here, unlike the settings file. Rebased on the dollar,
        // these rates would read 0.833333, 1.0 and 0.5.
        QCOMPARE(rateOf(t->db(), "EUR"), 1.0);
        QCOMPARE(rateOf(t->db(), "USD"), 1.2);
        QCOMPARE(rateOf(t->db(), "GBP"), 0.6);
        QCOMPARE(TolvaVars::CoreCurrency, QStringLiteral("EUR"));
        QCOMPARE(TolvaVars::CurrencyRate, 0.6);
        // The rollback must be finished, not merely pending: a transaction left open would take in
        // whatever this connection does next.
        QVERIFY(!program.db.inTransaction());
        // The new choice is kept in the dialog, so the save can be tried again once the file can
        // be written.
        QVERIFY(d.SaveButton->isEnabled());
    }

    // A helper process changing the reference currency back and forth
    // (rebasing each time) is killed at random points; after each kill the
    // company is opened again (the interrupted rebasing completed) and the
    // table and the settings agree on the reference currency: its rates,
    // the home rate and every key.
    void killedRebaseLeavesTableAndSettingsAgreed_data() { CompanyTestDb::addBackendRows(); }
    void killedRebaseLeavesTableAndSettingsAgreed()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        createTaxAndCurrencyTables(t->db());
        const QString iniPath = folders.iniDir() + QStringLiteral("/Borvane.Ini");
        const QString euro(QChar(0x20AC));
        const QString pound(QChar(0x00A3));
        const auto key = [](const char *k, const QString &v) {
            return IniFile::Change{QStringLiteral("Currency"), QString::fromLatin1(k), v};
        };
        // The settings are first made to match the table: reference euro, home rate 0.6. A kill
        // may come before the helper has changed anything, and the checks after it need a full set
        // of keys even then.
        IniFile(iniPath).writeAll({key("Core", "EUR"), key("CoreDescription", "Euro"), key("CoreSymbol", euro),
                                   key("Base", "GBP"), key("Description", "Pound Sterling"), key("Conv", "0.6"),
                                   key("Symbol", pound)});
        // Counted for the final report and not asserted, since how many kills land inside a
        // rebasing depends on timing.
        int completed = 0;
        QSet<QString> seen;
        for (int kill = 0; kill < 100; ++kill) {
            QProcess helper;
            // The helper program is looked for in the same folder as the test program.
            helper.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/sales_currency_helper"));
            helper.setArguments({t->backend(), t->location(), iniPath});
            helper.start();
            QByteArray out;
            // A helper that cannot open the company within a minute is
            // waiting on something the last kill left behind: fail with
            // what it said instead of waiting for the test's own time-out.
            QDeadlineTimer opening(60000);
            // The loop ends when the helper says it is ready, when it exits early or when the
            // minute is over. Waiting 200 ms at a time lets all three be looked at again, and the
            // output is gathered because the word may arrive in pieces.
            while (!out.contains("ready") && helper.state() != QProcess::NotRunning && !opening.hasExpired()) {
                helper.waitForReadyRead(200);
                out += helper.readAllStandardOutput();
            }
            // A failing QVERIFY2 returns from the test at once, so a helper that is still running
            // is killed first.
            if (!out.contains("ready"))
                helper.kill();
            QVERIFY2(out.contains("ready"), qPrintable(QStringLiteral("kill %1: the helper did not open the company: %2")
                                                           .arg(kill)
                                                           .arg(QString::fromLocal8Bit(helper.readAllStandardError()))));
            // The upper bound is exclusive, so the delay is 1 to 199 ms. Varying it spreads the
            // kills over different steps of the helper's work.
            QTest::qSleep(int(QRandomGenerator::global()->bounded(1, 200)));
            helper.kill();
            // The process must really be gone before the table and the settings are read, or it
            // could still be changing them.
            QVERIFY(helper.waitForFinished(10000));
            // CrashExit shows that the kill ended the helper. A normal exit would mean that it had
            // stopped by itself and the round had interrupted nothing.
            QVERIFY2(helper.exitStatus() == QProcess::CrashExit, helper.readAllStandardError().constData());

            IniFile settings(iniPath);
            // This has to come before the checks, because an interrupted rebasing may have left
            // the table and the settings apart. It returns true when there was one to complete.
            completed += SetBaseRateRules::finishInterruptedRebase(t->db(), euTable, settings) ? 1 : 0;
            const QString core = settings.readString(QStringLiteral("Currency"), QStringLiteral("Core"));
            seen.insert(core);
            // Either currency is a correct outcome. What matters is that everything below belongs
            // to the same one, so each expected value is chosen from this flag.
            const bool onEuro = core == QLatin1String("EUR");
            QVERIFY2(onEuro || core == QLatin1String("USD"), qPrintable(core));
            const QString where = QStringLiteral("kill %1, reference %2").arg(kill).arg(core);
            // Exact comparison works because rates are rounded to six decimals at every change.
            // Going back from the dollar divides by 0.833333: the pound's 0.5 gives 0.60000024,
            // stored as 0.6, and the dollar's 1.0 gives 1.20000048, stored as 1.2. Repeated
            // changes therefore do not drift.
            QVERIFY2(rateOf(t->db(), "EUR") == (onEuro ? 1.0 : 0.833333), qPrintable(where));
            QVERIFY2(rateOf(t->db(), "USD") == (onEuro ? 1.2 : 1.0), qPrintable(where));
            QVERIFY2(rateOf(t->db(), "GBP") == (onEuro ? 0.6 : 0.5), qPrintable(where));
            QCOMPARE(settings.readString(QStringLiteral("Currency"), QStringLiteral("CoreDescription")),
                     onEuro ? QStringLiteral("Euro") : QStringLiteral("US Dollar"));
            QCOMPARE(settings.readString(QStringLiteral("Currency"), QStringLiteral("CoreSymbol")),
                     onEuro ? euro : QStringLiteral("$"));
            // The home currency is the pound throughout, so this key must equal the pound's rate
            // in the table, while the symbol below stays the same on either reference.
            QCOMPARE(settings.readFloat(QStringLiteral("Currency"), QStringLiteral("Conv")), onEuro ? 0.6 : 0.5);
            QCOMPARE(settings.readString(QStringLiteral("Currency"), QStringLiteral("Symbol")), pound);
            QVERIFY(!settings.sectionExists(QStringLiteral("CurrencyRebase")));
        }
        // Had one code been seen in all rounds, the kills might never have met a completed change,
        // and the agreement checked above would prove little.
        QCOMPARE(seen.size(), qsizetype(2));   // the kills came while it changed the currency
        qInfo("%d of 100 kills left a rebasing to complete", completed);
    }

    // The working currency: the items are the two currency names; the
    // confirm button stores the choice in "Tolva.Ini" [Currency] Home,
    // Cancel stores nothing.
    void workingCurrency_data()
    {
        QTest::addColumn<bool>("useHome");
        QTest::addColumn<bool>("chooseHome");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("to the reference") << true << false << true;
        QTest::newRow("to the home currency") << false << true << true;
        // The choice differs from the stored setting, so a dialog that saved on Cancel would be
        // caught.
        QTest::newRow("cancelled") << true << false << false;
    }
    void workingCurrency()
    {
        QFETCH(bool, useHome);
        QFETCH(bool, chooseHome);
        QFETCH(bool, confirm);
        const TempFolders folders;
        // Set before the dialog is built, because the dialog takes its initially checked item from
        // this global.
        TolvaVars::UseHomeCurrency = useHome;
        TDefaultCurrency d;
        QCOMPARE(d.HomeItem->text(), QStringLiteral("Pound Sterling"));
        QCOMPARE(d.CoreItem->text(), QStringLiteral("Euro"));
        QCOMPARE(d.HomeItem->isChecked(), useHome);
        (chooseHome ? d.HomeItem : d.CoreItem)->setChecked(true);
        ScriptedDialogs dialogs;
        if (confirm) {
            // Confirming shows a message, so its answer is scripted before the click. Cancel has
            // none scripted.
            dialogs.message(mtInformation, mrOk).text(QStringLiteral("Default Currency has been updated"));
            d.OKButton->click();
            QCOMPARE(d.result(), int(mrOk));
        } else {
            d.CancelButton->click();
            QCOMPARE(d.result(), int(mrCancel));
        }
        const QString stored = IniFile(SettingsFiles::tolvaIni()).readString("Currency", "Home", "<none>");
        // The choice is stored as "1" for the home currency and "0" for the reference. After
        // Cancel the key is absent, which the default tells apart from a stored "0".
        QCOMPARE(stored, confirm ? QString(chooseHome ? "1" : "0") : QStringLiteral("<none>"));
        // In the cancelled row the reference item was checked, yet the global has to keep its
        // earlier value, true.
        QCOMPARE(TolvaVars::UseHomeCurrency, confirm ? chooseHome : useHome);
    }

    // Every caption of the working-currency dialog says what it is: the
    // confirm button reads OK, and a choice without a currency name (no home
    // currency chosen yet) or with the name of the other is told apart.
    void workingCurrencyCaptions_data()
    {
        QTest::addColumn<QString>("homeName");
        QTest::addColumn<QString>("homeCode");
        QTest::addColumn<QString>("homeItem");
        QTest::addColumn<QString>("coreItem");
        QTest::newRow("names") << "Pound Sterling" << "GBP" << "Pound Sterling" << "Euro";
        // The home caption uses the name, then the code, then a fixed text: an empty name with
        // code GBP shows GBP, and with both empty it shows Home Currency.
        QTest::newRow("a code, no name") << "" << "GBP" << "GBP" << "Euro";
        QTest::newRow("no home currency") << "" << "" << "Home Currency" << "Euro";
        // Both names are Euro here, so each caption gets its role added.
        QTest::newRow("home is the reference") << "Euro" << "EUR" << "Euro (Home Currency)"
                                               << "Euro (Reference Currency)";
    }
    void workingCurrencyCaptions()
    {
        QFETCH(QString, homeName);
        QFETCH(QString, homeCode);
        QFETCH(QString, homeItem);
        QFETCH(QString, coreItem);
        // Replaces the home currency set by init. The reference stays the euro, which is why the
        // other caption reads Euro in the first three rows.
        TolvaVars::BaseCurrencyName = homeName;
        TolvaVars::BaseCurrency = homeCode;
        TDefaultCurrency d;
        d.show();
        // The layout gives the buttons their final widths when the window is shown, so comparing
        // them with sizeHint() earlier would measure provisional sizes.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.HomeItem->text(), homeItem);
        QCOMPARE(d.CoreItem->text(), coreItem);
        // The ampersand marks the keyboard shortcut letter and is part of what text() returns.
        QCOMPARE(d.OKButton->text(), QStringLiteral("&OK"));
        // Shown whole, from their start.
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(d.HomeItem), static_cast<QAbstractButton *>(d.CoreItem),
                                   static_cast<QAbstractButton *>(d.OKButton)})
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
    }
};

VANTORELL_TEST(TestSetBaseRate)
#include "tst_SetBaseRate.moc"
