// The customer payments window: paying, saving and cancelling a payment,
// and editing, deleting and reversing a recorded one.
#include "sales/SalePay.h"
#include "sales/LedgerDates.h"
#include "sales/LedgerMoney.h"
#include "sales/Logging.h"
#include "sales/Tendering.h"
#include "sales/TempPay.h"

#include "core/CRMData.h"
#include "core/CompanyTables.h"
#include "core/EventsUpDate.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/IniFile.h"
#include "sales/AccountsCompany.h"
#include "widgets/DateBox.h"
#include "widgets/RecordButtonBar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace Suffix = CompanyTables::Suffix;

// Opens the state in which SaveButtonClick acts: it returns at once unless m_entering is set,
// while AddButtonClick, EditButtonClick and DelButtonClick return at once when it is. The invoice
// grid is locked because SaveButtonClick reads the marked rows from it again, so the marks must
// stay as they were when the tenders were entered.
void TSalePayWin::enterPaymentEntry()
{
    m_entering = true;
    Buttons->setEditing(true);
    AddButton->setEnabled(false);
    EditButton->setEnabled(false);
    InvoiceGrid->setEnabled(false);
}

// Undoes enterPaymentEntry after a save, a refusal or a cancel. NewPayment is cleared too, since
// SaveButtonClick takes it as the choice between posting a new payment and changing EditedPayment.
// SelectedTotal is left alone; the callers that finish a payment zero it themselves.
void TSalePayWin::leavePaymentEntry()
{
    m_entering = false;
    NewPayment = false;
    Buttons->setEditing(false);
    InvoiceGrid->setEnabled(true);
    EditButton->setEnabled(true);
    // An empty or non-numeric count reads as 0 through toInt, so "Pay It" comes back only while at
    // least one invoice is counted.
    AddButton->setEnabled(InvoiceToPay->text().toInt() > 0);
    updateNavigation();
}

// The currency list, the account lists and the card types, as "Pay It" and
// Edit fill them.
void TSalePayWin::prepareTendering(TTendering &dialog, const QString &currency)
{
    if (TolvaVars::AccountsLinkActive) {
        // Cash accounts on the cash, cheque and voucher pages, bank accounts
        // on the card and transfer pages and the cheque page; the first of
        // the payment's currency (petty cash aside) is proposed.
        QStringList cash, bank;
        // -1 means no account of that currency was found, and setCurrentIndex(-1) then leaves the
        // box with nothing chosen.
        int cashChoice = -1, bankChoice = -1;
        for (const AccountsCompany::CashBankAccount &a :
             AccountsCompany::cashBankAccounts(accounts(), TolvaVars::AccountsFileCore)) {
            const bool ours = a.currency == BalanceCurrency;
            if (a.isCash()) {
                // The size is taken before the account is appended, so it is the index the account
                // is about to get. With bank accounts in USD, EUR and EUR and a BalanceCurrency of
                // EUR, bankChoice becomes 1 and the third account no longer changes it.
                if (ours && cashChoice < 0 && a.accountNo != AccountsCompany::PettyCash)
                    cashChoice = int(cash.size());
                cash << a.accountNo;
            } else {
                if (ours && bankChoice < 0)
                    bankChoice = int(bank.size());
                bank << a.accountNo;
            }
        }
        for (QComboBox *box : {dialog.CashCombo1, dialog.CashCombo2, dialog.CashCombo3}) {
            box->addItems(cash);
            box->setCurrentIndex(cashChoice);
        }
        // The bank accounts go in after the cash accounts, so the cash index chosen above still
        // points at the same entry.
        dialog.CashCombo2->addItems(bank);
        for (QComboBox *box : {dialog.BankCombo1, dialog.BankCombo2, dialog.BankCombo3}) {
            box->addItems(bank);
            box->setCurrentIndex(bankChoice);
        }
    }

    const IniFile ini(SettingsFiles::borvaneIni());
    const QStringList credit = AccountsSettings::readCardTypes(ini, AccountsSettings::CreditCardsSection);
    const QStringList debit = AccountsSettings::readCardTypes(ini, AccountsSettings::DebitCardsSection);
    dialog.CardTypeComboC->addItems(credit);
    dialog.CardTypeComboD->addItems(debit);
    dialog.CreditTypesLoaded = int(credit.size());
    dialog.DebitTypesLoaded = int(debit.size());

    engine::Table eu(accounts(), TolvaVars::AccountsFileCore + Suffix::Currencies);
    eu.setFieldNames({QStringLiteral("Code")});
    eu.open();
    QStringList codes;
    for (eu.first(); !eu.eof(); eu.next())
        codes << eu.fieldByName(QStringLiteral("Code")).asString();
    eu.close();
    // Choosing the currency (last, once the account lists are filled) sets
    // the dialog's rate, money symbol and default accounts.
    dialog.CurrencyCombo->addItems(codes);
    // Filling an empty combo box can already select its first code. Emptying the text first makes
    // the next line a real change even when the payment's currency is that first code, so the
    // dialog's handling of a currency change still runs.
    dialog.CurrencyCombo->setEditText(QString());
    dialog.CurrencyCombo->setCurrentText(currency);
    dialog.Book.setRate(m_rates->rateOf(currency));
}

// Runs the tendering dialog for the marked invoices. Nothing is posted here: on OK the window only
// enters payment entry, and SaveButtonClick later reads the tenders back from the work table
// through tenders().
void TSalePayWin::AddButtonClick()
{
    if (m_entering || InvoiceToPay->text().toInt() <= 0)
        return;
    NewPayment = true;
    InvoiceGrid->setEnabled(false);
    const int w = Tender::amountWidth(MoneySymbol);
    TTendering dialog(this, accounts(), *m_work);
    dialog.DateCtlS->setDate(QDate::currentDate());
    // The book works in reference units while the box below shows the payment's currency, so only
    // this figure is divided by the rate. A SelectedTotal of 150 at a DisplayRate of 1.5 gives a
    // book balance of 100, and the box shows 150.
    dialog.Book.setBalance(SelectedTotal / DisplayRate);
    prepareTendering(dialog, SelectedCurrency);
    dialog.AmountWidth = w;
    dialog.BalanceEdit->setText(Tender::formatAmount(MoneySymbol, w, static_cast<long double>(SelectedTotal)));
    const ModalResult result = Dialogs::showModal(dialog);
    TotalTendered = dialog.TotalTendered();
    if (result == mrOk) {
        enterPaymentEntry();
    } else {
        // The dialog was dismissed, so the two things set before it opened are put back.
        NewPayment = false;
        InvoiceGrid->setEnabled(true);
    }
}

// Reads the tenders waiting in the work database. A table that does not exist gives an empty list
// instead of a failed open, and SaveButtonClick refuses to save an empty list.
std::vector<Tender::TenderRow> TSalePayWin::tenders()
{
    engine::Table t(*m_work, TempPay::ownTableName());
    if (!t.exists())
        return {};
    t.open();
    return TempPay::readAll(t);
}

// Writes the given tenders to the work table once it has been prepared. With an empty list only
// the preparation runs, which is how SaveButtonClick finishes an edited payment.
void TSalePayWin::keepTenders(const std::vector<Tender::TenderRow> &rows)
{
    engine::Table t(*m_work, TempPay::ownTableName());
    TempPay::prepare(t);
    for (const Tender::TenderRow &row : rows)
        TempPay::append(t, row);
}

// The number comes from the Status field of the current customer record, or is 0 when the table is
// not there or has no record.
double TSalePayWin::customerIdentity()
{
    return Customer && !Customer->isEmpty() ? Customer->fieldByName(QStringLiteral("Status")).asFloat() : 0;
}

void TSalePayWin::logPayment(double amount)
{
    TEventsUpDate logger;
    // The global points at a local object for the length of the call only. It must be cleared
    // before this method returns, or it would be left pointing at a destroyed logger.
    EventsUpDate = &logger;
    guarded([&] { logger.LogPayment(customerIdentity(), amount); });
    EventsUpDate = nullptr;
}

// Saves the payment entered, new or edited, in stages: gather the marked invoices and the tenders,
// check them, write, log, then reload. A success or a PaymentRefused ends payment entry and
// reloads the account; the other early exits after the first test leave m_entering set and the
// grid locked, so the same entry can be tried again.
void TSalePayWin::SaveButtonClick()
{
    if (!m_entering)
        return;
    const QString customer = Customer->fieldByName(QStringLiteral("Customer")).asString();
    const std::vector<Tender::TenderRow> rows = tenders();
    const QDate today = QDate::currentDate();
    const bool adding = NewPayment;
    const QString notSaved = adding ? QStringLiteral("The payment has not been saved!")
                                    : QStringLiteral("The payment has not been modified!");
    std::vector<Payments::SelectedInvoice> chosen;
    // An edit skips the loop and leaves the list empty, because EditedPayment already says which
    // payment is changed.
    for (int row = 0; adding && row < InvoiceGrid->rowCount(); ++row) {
        const auto *sel = InvoiceGrid->item(row, ColSelected);
        if (!sel || sel->text() != QLatin1String("*"))
            continue;
        chosen.push_back({InvoiceGrid->item(row, ColInvoice)->text(),
                          InvoiceGrid->item(row, ColBalance)->text().trimmed().toDouble(),
                          InvoiceGrid->item(row, ColCurrency)->text()});
    }
    // Checked again before anything is written: tenders to post, and the
    // invoices still due as they were chosen (another user may have paid
    // one since). The entry stays, so that Cancel or another Save follows.
    if (rows.empty()) {
        Dialogs::messageDlg(notSaved, mtWarning, MsgDlgButtons(mbOK));
        return;
    }
    if (adding) {
        Payments::CustomerRow row;
        row.code = customer;
        row.currency = CustomerCurrency;
        row.beginningBalance = Customer->fieldByName(QStringLiteral("Beginning Balance")).asFloat();
        // The account is loaded afresh with its own rates instead of using the Account kept by the
        // window, which dates from the last load and could not show a change made since.
        Payments::CurrencyRates rates(accounts(), TolvaVars::AccountsFileCore);
        const QString changed =
            Payments::changedInvoice(Payments::loadAccount(accounts(), TolvaVars::AccountsFileCore, row, rates), chosen);
        if (!changed.isEmpty()) {
            Dialogs::messageDlg(QStringLiteral("The balance of invoice %1 has changed since it was chosen.\r").arg(changed)
                                    + notSaved,
                                mtWarning, MsgDlgButtons(mbOK));
            return;
        }
    }
    try {
        const Payments::PaymentSettings settings = Payments::PaymentSettings::current();
        if (adding) {
            // The ledger tables stay open between payments and are rebuilt only when the current
            // settings name a different core. Settings are read once per save, so the tables and
            // the posting agree on it.
            if (!m_paymentTables || m_paymentTables->core() != settings.core)
                m_paymentTables = std::make_unique<Payments::PaymentTables>(accounts(), settings.core);
            const Payments::PostedPayment posted =
                Payments::postPayment(*m_paymentTables, settings, customer, chosen, rows, today, Observer);
            // Tenders that the posting hands back as remaining go into the work table again; an
            // edit keeps none.
            keepTenders(posted.remaining);
        } else {
            Payments::editPayment(accounts(), settings, EditedPayment, rows, today, Observer);
            keepTenders({});
        }
    } catch (const Payments::PaymentRefused &refused) {
        // Another user changed the payment: nothing was written; the list
        // shows it as it stands now.
        qCInfo(lcSales) << "Saving an edited payment refused:" << refused.what();
        Dialogs::messageDlg(Payments::refusalText(refused.reason()), mtWarning, MsgDlgButtons(mbOK));
        SelectedTotal = 0;
        leavePaymentEntry();
        LoadAccount();
        return;
    } catch (...) {
        // Nothing was written and the tenders are as they were: the user
        // may save again or cancel.
        engine::logCaughtFailure(lcSales(), adding ? "Saving a payment" : "Saving an edited payment");
        Dialogs::messageDlg(notSaved, mtWarning, MsgDlgButtons(mbOK));
        return;
    }
    // Reached only after a successful write, for new and edited payments alike. The amount is what
    // the dialog reported when it closed, in reference units.
    logPayment(TotalTendered);
    Dialogs::messageDlg(adding ? QStringLiteral("PAYMENT HAS BEEN ADDED!") : QStringLiteral("PAYMENT HAS BEEN MODIFIED!"),
                        mtInformation, MsgDlgButtons(mbOK));
    SelectedTotal = 0;
    leavePaymentEntry();
    LoadAccount();
}

// Ends payment entry without touching the ledger, since nothing is posted before SaveButtonClick.
// This method leaves the invoice marks and SelectedTotal as they are, so "Pay It" can be used
// again on the same selection.
void TSalePayWin::CancelButtonClick()
{
    leavePaymentEntry();
}

// Fills the reference for the payment on the current row, or returns false and leaves it untouched
// when there is no row, or one without a date. On success it also switches BalanceCurrency to the
// payment's currency, which prepareTendering later matches accounts against.
bool TSalePayWin::selectedPayment(Payments::PaymentRef *ref)
{
    const int row = PaidGrid->currentRow();
    if (row < 0 || !PaidGrid->item(row, PaidDate) || PaidGrid->item(row, PaidDate)->text().isEmpty())
        return false;
    // The grid lists payments in the reverse order of Account.paid. With 5 payments, row 0 is
    // element 4 and row 4 is element 0; row 5 gives -1 and is rejected below, which needs the
    // signed type, as an unsigned size would wrap.
    const auto index = qsizetype(Account.paid.size()) - 1 - row;
    if (index < 0 || index >= qsizetype(Account.paid.size()))
        return false;
    const Payments::PaidItem &paid = Account.paid[size_t(index)];
    ref->payDate = paid.payDate;
    ref->transaction = double(paid.transaction);
    ref->invoice = paid.invoice;
    ref->amount = paid.amount;
    ref->currency = paid.currency;
    ref->customer = Customer->fieldByName(QStringLiteral("Customer")).asString();
    BalanceCurrency = paid.currency;
    makeCurrent(BalanceCurrency);
    return true;
}

// Reopens a recorded payment in the tendering dialog with its date, currency, method and amount
// filled in. On OK, SaveButtonClick does the writing, through EditedPayment and with NewPayment
// false.
void TSalePayWin::EditButtonClick()
{
    if (m_entering)
        return;
    Payments::PaymentRef ref;
    if (!selectedPayment(&ref))
        return;
    // The state is asked of the ledger, not taken from the grid, which may be out of date. A
    // missing or locked payment ends the action without a message.
    const Payments::PaymentState state = Payments::paymentState(accounts(), TolvaVars::AccountsFileCore, ref);
    if (state == Payments::PaymentState::Missing || state == Payments::PaymentState::Locked)
        return;
    if (state == Payments::PaymentState::Posted || state == Payments::PaymentState::Reversed) {
        Dialogs::messageDlg(QStringLiteral("THIS PAYMENT HAS BEEN POSTED!\rIT CANNOT BE EDITED"), mtError,
                            MsgDlgButtons(mbOK));
        return;
    }
    NewPayment = false;
    const int w = Tender::amountWidth(MoneySymbol);
    TTendering dialog(this, accounts(), *m_work);
    dialog.DateCtlS->setDate(Ledger::dateOf(ref.payDate));
    prepareTendering(dialog, ref.currency);

    // What is still due on the invoice plus this payment.
    double dueEuro = 0;
    {
        engine::Table st(accounts(), TolvaVars::AccountsFileCore + Suffix::InvoiceHeaders);
        st.setIndexFieldNames(QStringLiteral("Invoice"));
        st.open();
        // An invoice that is not found leaves the due amount at 0, so the balance offered is this
        // payment alone.
        if (st.findKey({ref.invoice}))
            dueEuro = st.fieldByName(QStringLiteral("DR Amount AR Euro")).asFloat();
    }
    const long double d = ref.amount;
    // The due amount is held in hundredths of a reference unit and the payment in its own
    // currency, so each is converted before adding. With 5000 due, a payment of 25 and a
    // DisplayRate of 1.25, the book gets 50 + 20 = 70.
    dialog.Book.setBalance(double(dueEuro / 100 + d / DisplayRate));
    dialog.AmountWidth = w;
    // The same sum in the payment's currency: 25 + 6250 / 100 = 87.50 for those figures, which is
    // 70 times 1.25. Rounding is applied to the hundredths, before the division.
    dialog.BalanceEdit->setText(
        Tender::formatAmount(MoneySymbol, w, d + Ledger::round(static_cast<long double>(dueEuro) * DisplayRate) / 100));
    const int page = Payments::tenderTypeOf(
        PaidGrid->item(PaidGrid->currentRow(), PaidMethod) ? PaidGrid->item(PaidGrid->currentRow(), PaidMethod)->text()
                                                           : QString());
    // A method text that matches no tender type gives a negative page; the dialog then keeps its
    // own page and no amount is filled in.
    if (page >= 0) {
        dialog.PageControl1->setCurrentIndex(page);
        dialog.AmountBoxes[size_t(page)]->setText(Tender::formatAmount(MoneySymbol, w, d));
    }
    EditedPayment = ref;
    const ModalResult result = Dialogs::showModal(dialog);
    TotalTendered = dialog.TotalTendered();
    if (result == mrOk)
        enterPaymentEntry();
}

// Removes a payment in the way its state allows: an unposted one is deleted, while a posted one
// stays and is reversed with a reason. Both paths ask for confirmation first and reload the
// account after the attempt, whether it succeeds or fails.
void TSalePayWin::DelButtonClick()
{
    if (m_entering)
        return;
    Payments::PaymentRef ref;
    if (!selectedPayment(&ref))
        return;
    const Payments::PaymentState state = Payments::paymentState(accounts(), TolvaVars::AccountsFileCore, ref);
    if (state == Payments::PaymentState::Missing || state == Payments::PaymentState::Locked)
        return;
    if (state == Payments::PaymentState::Reversed) {
        Dialogs::messageDlg(Payments::refusalText(Payments::PaymentRefused::AlreadyReversed), mtWarning,
                            MsgDlgButtons(mbOK));
        return;
    }
    // The record as it stands when the change is written decides: another
    // user may have changed, posted or reversed it meanwhile.
    const auto refused = [this](const Payments::PaymentRefused &refusal) {
        qCInfo(lcSales) << "Changing a payment refused:" << refusal.what();
        LoadAccount();
        Dialogs::messageDlg(Payments::refusalText(refusal.reason()), mtWarning, MsgDlgButtons(mbOK));
    };

    if (state == Payments::PaymentState::Unposted) {
        if (Dialogs::messageDlg(QStringLiteral("ABOUT TO DELETE PAYMENT!  CONFIRM DELETION?"), mtWarning, mbYes | mbNo)
            != mrYes)
            return;
        try {
            Payments::deletePayment(accounts(), Payments::PaymentSettings::current(), ref, Observer);
        } catch (const Payments::PaymentRefused &refusal) {
            refused(refusal);
            return;
        } catch (...) {
            engine::logCaughtFailure(lcSales(), "Deleting a payment");
            LoadAccount();
            Dialogs::messageDlg(QStringLiteral("The payment has not been deleted!"), mtWarning, MsgDlgButtons(mbOK));
            return;
        }
        LoadAccount();
        Dialogs::messageDlg(QStringLiteral("PAYMENT HAS BEEN DELETED"), mtInformation, MsgDlgButtons(mbOK));
        return;
    }

    if (Dialogs::messageDlg(QStringLiteral("THIS PAYMENT HAS BEEN POSTED!\rCREATE A DEBIT ENTRY?"), mtWarning,
                            mbYes | mbNo)
        != mrYes)
        return;
    // The text goes in as the proposed reason and comes back as the user left it, so accepting the
    // box unchanged records the default.
    QString reason = Payments::DefaultReversalReason;
    if (!Dialogs::inputQuery(QStringLiteral("Reason Code"), QStringLiteral("Reason for Reversal"), reason)) {
        Dialogs::messageDlg(QStringLiteral("OPERATION CANCELLED!"), mtInformation, MsgDlgButtons(mbOK));
        return;
    }
    try {
        Payments::reversePayment(accounts(), Payments::PaymentSettings::current(), ref, reason, Observer);
    } catch (const Payments::PaymentRefused &refusal) {
        refused(refusal);
        return;
    } catch (...) {
        engine::logCaughtFailure(lcSales(), "Reversing a payment");
        LoadAccount();
        Dialogs::messageDlg(QStringLiteral("The payment has not been reversed!"), mtWarning, MsgDlgButtons(mbOK));
        return;
    }
    LoadAccount();
    Dialogs::messageDlg(QStringLiteral("PAYMENT HAS BEEN REVERSED!"), mtInformation, MsgDlgButtons(mbOK));
}
