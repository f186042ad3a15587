#include "sales/Tendering.h"
#include "sales/TempPay.h"
#include "tests/support/AccountingCompany.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"

#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using engine::Currency;

namespace {

Currency money(const char *text)
{
    return *Currency::parse(QString::fromLatin1(text));
}

// A linked accounting company on the row's back end, the tender table in a
// folder of its own, and private INI folders.
struct TenderWorld {
    TempFolders folders;
    std::unique_ptr<CompanyTestDb> accounts;
    QTemporaryDir workDir;
    engine::Session workSession{QStringLiteral("TenderWork")};
    engine::Database work{workSession, QStringLiteral("TenderWorkDB")};

    explicit TenderWorld(std::unique_ptr<CompanyTestDb> db, bool linked) : accounts(std::move(db))
    {
        AccountingCompany::build(accounts->db());
        work.setDirectory(workDir.path());
        TolvaVars::ClearVars();
        TolvaVars::AccountsLinkActive = linked;
        TolvaVars::AccountsFileCore = AccountingCompany::core;
    }
    ~TenderWorld() { TolvaVars::ClearVars(); }

    // The dialog as the payments window prepares it: balance, currency list
    // and currency, and with a link the account lists without a selection.
    std::unique_ptr<TTendering> prepare(const char *balance, const QString &currency)
    {
        auto d = std::make_unique<TTendering>(nullptr, accounts->db(), work);
        d->Book.setBalance(QByteArray(balance).toDouble());
        d->CurrencyCombo->addItems({"EUR", "USD", "GBP"});
        for (int page = 0; page < Tender::TypeCount; ++page) {
            for (const auto &a : AccountingCompany::accounts) {
                if (QString::fromLatin1(a.group) == Tender::accountGroup(page))
                    d->AccountBoxes[page]->addItem(QString::fromLatin1(a.accountNo));
            }
            d->AccountBoxes[page]->setCurrentIndex(-1);
        }
        d->CurrencyCombo->setEditText(QString());
        d->CurrencyCombo->setCurrentText(currency);
        return d;
    }

    std::vector<Tender::TenderRow> tenders()
    {
        engine::Table t(work, TempPay::ownTableName());
        t.open();
        return TempPay::readAll(t);
    }
};

std::unique_ptr<TenderWorld> world(std::unique_ptr<CompanyTestDb> db, bool linked)
{
    return std::make_unique<TenderWorld>(std::move(db), linked);
}

// A world over a fresh folder company, unlinked (null, and why, when none
// can be made).
std::unique_ptr<TenderWorld> folderWorld(QString *why)
{
    std::unique_ptr<CompanyTestDb> db = CompanyTestDb::create(QStringLiteral("sqlite"), why);
    return db ? world(std::move(db), false) : nullptr;
}

}

class TestTendering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Balance 100 in the reference currency: an empty amount is refused, 60
    // leaves 40, 50 is capped at 40 and closes the dialog with OK.
    void tendersUntilTheBalanceIsPaid_data() { CompanyTestDb::addBackendRows(); }
    void tendersUntilTheBalanceIsPaid()
    {
        COMPANY_TEST_DB(db);
        auto w = world(std::move(db), false);
        auto d = w->prepare("100", QStringLiteral("EUR"));
        const QString euro(QChar(0x20AC));
        QCOMPARE(d->BalanceEdit->text(), euro + QStringLiteral("       100.00"));
        QVERIFY(d->CashCombo1->isHidden());

        ScriptedDialogs dialogs;
        dialogs.modal<TTendering>([&](TTendering &t) {
            t.ConfirmButtons[Tender::Cash]->click();   // nothing typed
            t.CashTendered->setText(QStringLiteral("60"));
            t.ConfirmButtons[Tender::Cash]->click();
            if (t.BalanceEdit->text() != euro + QStringLiteral("        40.00") || !t.CashTendered->text().isEmpty())
                return mrAbort;
            t.CashTendered->setText(QStringLiteral("50"));
            t.ConfirmButtons[Tender::Cash]->click();
            return mrNone;   // closed by itself
        });
        dialogs.message(mtError, mrCancel).text(QStringLiteral("Please enter a payment amount!"));
        QCOMPARE(Dialogs::showModal(*d), mrOk);

        QCOMPARE(d->TotalTendered(), 110.0);
        const auto rows = w->tenders();
        QCOMPARE(rows.size(), 2u);
        QCOMPARE(rows[0].amount, money("60"));
        QCOMPARE(rows[0].baseAmount, 60.0);
        QCOMPARE(rows[1].amount, money("40"));
        QCOMPARE(rows[1].baseAmount, 40.0);
        QCOMPARE(rows[1].type, int(Tender::Cash));
        QCOMPARE(rows[1].currency, QStringLiteral("EUR"));
        QCOMPARE(rows[1].date, QDate::currentDate());
    }

    // With a link: a card tender in dollars (rate 1.2) goes to the dollar bank
    // account proposed for the currency; a transfer in pounds has no bank
    // account to go to and is refused. A typed card type is kept.
    void cardTenderInAForeignCurrency_data() { CompanyTestDb::addBackendRows(); }
    void cardTenderInAForeignCurrency()
    {
        COMPANY_TEST_DB(db);
        auto w = world(std::move(db), true);
        auto d = w->prepare("100", QStringLiteral("EUR"));
        d->show();
        d->PageControl1->setCurrentIndex(Tender::CreditCard);
        QCOMPARE(d->height(), 335);
        d->CurrencyCombo->setCurrentText(QStringLiteral("USD"));
        QCOMPARE(d->BalanceEdit->text(), QStringLiteral("$       120.00"));
        QCOMPARE(d->BankCombo1->currentText(), QStringLiteral("BANK-USD"));
        QCOMPARE(d->BankCombo3->currentText(), QStringLiteral("BANK-USD"));
        // Chosen for euros while the Cash page was shown; a bank page leaves it.
        QCOMPARE(d->CashCombo1->currentText(), QStringLiteral("CASH-EUR"));

        d->CardTypeComboC->setEditText(QStringLiteral("Visa"));
        d->CardTypeComboCExit();
        d->CreditCardNumber->setText(QStringLiteral("4111111111111111"));
        d->CreditCardExpiry->setText(QStringLiteral("12/27"));
        d->CreditAuthorisation->setText(QStringLiteral("A77"));
        d->CreditTendered->setText(QStringLiteral("$ 60.00"));
        d->Confirm(Tender::CreditCard);
        QCOMPARE(d->BalanceEdit->text(), QStringLiteral("$        60.00"));

        d->PageControl1->setCurrentIndex(Tender::EFT);
        QCOMPARE(d->height(), 257);
        d->CurrencyCombo->setCurrentText(QStringLiteral("GBP"));
        d->BankCombo3->setCurrentIndex(-1);
        d->EFTTendered->setText(QStringLiteral("10"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrCancel).text(QStringLiteral("Please select a Bank Account."));
            d->Confirm(Tender::EFT);
        }

        const std::vector<Tender::TenderRow> expected{{QDate::currentDate(), Tender::CreditCard, "USD", money("60"),
                                                       50.0, "BANK-USD", "4111111111111111", "Visa",
                                                       "12/27", "A77"}};
        QCOMPARE(w->tenders(), expected);

        d->EFTTendered->clear();
        d->LMDButton18Click();
        QCOMPARE(d->result(), int(mrOk));   // a tender was confirmed, though a balance remains
        IniFile ini(SettingsFiles::borvaneIni());
        QCOMPARE(ini.readSectionValues(QStringLiteral("CREDIT CARDS")), QStringList{"Visa=0"});
        QVERIFY(!ini.sectionExists(QStringLiteral("DEBIT CARDS")));
    }

    // Close asks while an amount is typed; without a tender it cancels. A page
    // cannot be left with an amount typed. Known card types are not rewritten.
    void closingAndLeavingAPage()
    {
        QString why;
        auto w = folderWorld(&why);
        QVERIFY2(w, qPrintable(why));
        IniFile ini(SettingsFiles::borvaneIni());
        ini.writeInteger(QStringLiteral("CREDIT CARDS"), QStringLiteral("Amex"), 0);
        const QString before = ini.readString(QStringLiteral("CREDIT CARDS"), QStringLiteral("Amex"));
        auto d = w->prepare("100", QStringLiteral("EUR"));
        d->CardTypeComboC->addItem(QStringLiteral("Visa"));   // as the caller loads them
        d->CreditTypesLoaded = 1;
        d->show();

        ScriptedDialogs dialogs;
        d->VoucherTendered->setText(QStringLiteral("5"));
        dialogs.message(mtWarning, mrCancel).text(QStringLiteral("Please Cancel or Confirm payment first."));
        d->PageControl1->setCurrentIndex(Tender::DebitCard);
        QCOMPARE(d->PageControl1->currentIndex(), int(Tender::Cash));

        dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Cancel payment entry?"));
        d->LMDButton18->click();
        QVERIFY(d->isVisible());

        d->CancelButtons[Tender::Voucher]->click();
        QVERIFY(d->VoucherTendered->text().isEmpty());
        d->PageControl1->setCurrentIndex(Tender::DebitCard);
        QCOMPARE(d->height(), 308);

        d->LMDButton18->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(w->tenders().empty());
        // One type loaded, one type held: nothing written.
        QCOMPARE(ini.readSection(QStringLiteral("CREDIT CARDS")), QStringList{"Amex"});
        QCOMPARE(ini.readString(QStringLiteral("CREDIT CARDS"), QStringLiteral("Amex")), before);
    }

    // Letters in an amount box never trap the user: leaving the box by Tab
    // or confirming shows the conversion error once and hands the box back
    // with the letters; a message box (or another window) taking the focus
    // and giving it back shows nothing more; Cancel by its key clears the
    // box without a word; Escape closes.
    void lettersInAnAmountNeverTrapTheUser_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Tab to the next box") << int(Qt::Key_Tab) << int(Qt::NoModifier) << true;
        QTest::newRow("Return: Confirm") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+O: Confirm") << int(Qt::Key_O) << int(Qt::AltModifier) << true;
        QTest::newRow("Alt+A: Cancel") << int(Qt::Key_A) << int(Qt::AltModifier) << false;
    }
    void lettersInAnAmountNeverTrapTheUser()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, refused);
        QString why;
        auto w = folderWorld(&why);
        QVERIFY2(w, qPrintable(why));
        auto d = w->prepare("100", QStringLiteral("EUR"));
        d->PageControl1->setCurrentIndex(Tender::Cheque);
        d->show();
        QApplication::setActiveWindow(d.get());
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QLineEdit *box = d->ChequeTendered;
        box->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, QStringLiteral("abc"));
        {
            ScriptedDialogs dialogs;
            if (refused)
                dialogs.message(mtError, mrOk).text(QStringLiteral("'abc' is not a valid floating point value"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            if (refused) {
                QTRY_COMPARE(dialogs.shown().size(), 1);
                QCOMPARE(QApplication::focusWidget(), box);
                QCOMPARE(box->text(), QStringLiteral("abc"));
            } else {
                QTRY_VERIFY(box->text().isEmpty());
            }
            // What a message box does to the focus: takes it and gives it back.
            QWidget other;
            other.show();
            QApplication::setActiveWindow(&other);
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QApplication::setActiveWindow(d.get());
            QVERIFY(QTest::qWaitForWindowActive(d.get()));
            QTest::qWait(150);   // an Alt key's click would have come by now
            QCOMPARE(dialogs.shown().size(), refused ? 1 : 0);
        }
        QVERIFY(w->tenders().empty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!d->isVisible());
    }

    // A date of payment is kept only as typed: an impossible one ("31/02/2026"
    // in the box's own format) still being typed when Confirm is pressed is
    // refused once, nothing is tendered, the box shows its date as it was and
    // the amount stays for another try; a possible one is the date tendered.
    void typedDateOfPaymentIsKeptOnlyAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("tendered");   // none: refused
        QTest::newRow("31 February") << "2/31/26" << QDate();
        QTest::newRow("28 February") << "2/28/26" << QDate(2026, 2, 28);
    }
    void typedDateOfPaymentIsKeptOnlyAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, tendered);
        QString why;
        auto w = folderWorld(&why);
        QVERIFY2(w, qPrintable(why));
        auto d = w->prepare("100", QStringLiteral("EUR"));
        d->show();
        QApplication::setActiveWindow(d.get());
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        const QString format = QStringLiteral("M/d/yy");   // the machine's short date format
        QCOMPARE(d->DateCtlS->displayFormat(), format);
        const QDate today = QDate::currentDate();
        d->CashTendered->setText(QStringLiteral("60"));
        // Entered as by Shift+Tab from the currency box: the whole date selected.
        d->CurrencyCombo->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(d->CurrencyCombo->hasFocus());
        d->DateCtlS->setFocus(Qt::BacktabFocusReason);
        QTRY_VERIFY(d->DateCtlS->hasFocus());
        for (const QChar c : typed)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        {
            ScriptedDialogs dialogs;
            if (!tendered.isValid())
                dialogs.message(mtError, mrOk).text(QStringLiteral("'%1' is not a valid date").arg(typed));
            d->ConfirmButtons[Tender::Cash]->click();
        }
        const std::vector<Tender::TenderRow> rows = w->tenders();
        if (tendered.isValid()) {
            QCOMPARE(rows.size(), 1u);
            QCOMPARE(rows[0].date, tendered);
            QCOMPARE(rows[0].amount, money("60"));
            return;
        }
        QVERIFY(rows.empty());
        QVERIFY(d->isVisible());
        QCOMPARE(d->DateCtlS->date(), today);
        QCOMPARE(d->DateCtlS->findChild<QLineEdit *>()->text(), today.toString(format));
        QCOMPARE(d->CashTendered->text(), QStringLiteral("60"));
    }

    // On entering, an amount box shows the plain number; on leaving, money.
    void amountBoxesOnEnteringAndLeaving()
    {
        QString why;
        auto w = folderWorld(&why);
        QVERIFY2(w, qPrintable(why));
        auto d = w->prepare("100", QStringLiteral("USD"));
        d->ChequeTendered->setText(QStringLiteral("1234.5"));
        d->AmountExit(Tender::Cheque);
        QCOMPARE(d->ChequeTendered->text(), QStringLiteral("$     1,234.50"));
        d->AmountEnter(Tender::Cheque);
        QCOMPARE(d->ChequeTendered->text(), QStringLiteral("1234.5"));
        d->ChequeTendered->setText(QStringLiteral("$ 0.00"));
        d->AmountEnter(Tender::Cheque);
        QVERIFY(d->ChequeTendered->text().isEmpty());
        d->ChequeTendered->setText(QStringLiteral("twelve"));
        QVERIFY_THROWS_EXCEPTION(Tender::AmountError, d->AmountExit(Tender::Cheque));
    }
};

VANTORELL_TEST(TestTendering)
#include "tst_Tendering.moc"
