#pragma once
#include "sales/TenderRules.h"

#include <QDialog>
#include <exception>
#include <array>
#include <memory>

namespace engine {
class Database;
class Table;
}
class DateBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The tendering dialog: how a customer pays, one or more tenders in cash, by
// cheque, credit or debit card, voucher or transfer, each in a currency of
// the currency table and, with an accounts link, into a cash or bank account
// of the linked company. Each confirmed tender becomes a row of the tender
// table "TempPay" of the user (sales/TempPay.h); the payments window prepares the dialog,
// shows it through the dialog service and posts the rows when it returns OK.
// The rules live in Tender::TenderBook; the dialog holds the controls.
class TTendering : public QDialog
{
    Q_OBJECT

public:
    // `accounts`: the ledger-side database (currency table and, with a link,
    // the cash and bank accounts under AccountsFileCore); `work`: where the
    // tender table lies (the current folder on the default session).
    TTendering(QWidget *owner, engine::Database &accounts, engine::Database &work);
    ~TTendering() override;

    // Set by the caller before showing: what remains to be tendered (reference
    // units) and the rate of the currency shown.
    Tender::TenderBook Book;
    int AmountWidth = 16;
    QString MoneySymbol;   // the symbol of the tender currency; kept after closing
    int CreditTypesLoaded = 0;
    int DebitTypesLoaded = 0;
    double TotalTendered() const { return Book.totalTendered(); }

    // Handlers.
    void FormCreate();
    void CurrencyComboChange();
    void Confirm(int page);   // ConfirmCashClick .. ConfirmEFTClick
    void LMDButton6Click();   // Cancel on any page
    void LMDButton18Click();  // Close
    bool PageControl1Changing(int from);
    void PageControl1Change();
    void AmountEnter(int page);
    void AmountExit(int page);
    void CardTypeComboCExit();
    void CardTypeComboDExit();
    void FormClose();

    DateBox *DateCtlS = nullptr;
    QComboBox *CurrencyCombo = nullptr;
    QLineEdit *BalanceEdit = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QPushButton *LMDButton18 = nullptr;   // Close
    // Per page (Cash, Cheque, Cr. Card, Deb. Card, Voucher, EFT).
    QLineEdit *CashTendered = nullptr, *ChequeTendered = nullptr, *CreditTendered = nullptr,
              *DebitTendered = nullptr, *VoucherTendered = nullptr, *EFTTendered = nullptr;
    QComboBox *CashCombo1 = nullptr, *CashCombo2 = nullptr, *BankCombo1 = nullptr, *BankCombo2 = nullptr,
              *CashCombo3 = nullptr, *BankCombo3 = nullptr;
    QLineEdit *ChequeCardNumber = nullptr;
    QComboBox *CardTypeComboC = nullptr, *CardTypeComboD = nullptr;
    QLineEdit *CreditCardNumber = nullptr, *CreditCardExpiry = nullptr, *CreditAuthorisation = nullptr;
    QLineEdit *DebitCardNumber = nullptr, *DebitCardExpiry = nullptr, *DebitAuthorisation = nullptr;
    std::array<QLineEdit *, Tender::TypeCount> AmountBoxes{};
    std::array<QComboBox *, Tender::TypeCount> AccountBoxes{};
    std::array<QLabel *, Tender::TypeCount> AccountLabels{};
    std::array<QPushButton *, Tender::TypeCount> ConfirmButtons{};
    std::array<QPushButton *, Tender::TypeCount> CancelButtons{};

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildPage(int page);
    bool anyAmountTyped() const;
    Tender::TenderRow enteredTender(int page) const;
    // Shows a typed amount that is not a number (once) and hands the box
    // back to the user.
    void refuseAmount(int page, std::exception_ptr why);

    engine::Database &m_accounts;
    std::unique_ptr<engine::Table> m_tempPay;   // TempPOSP
    int m_shownPage = 0;
    bool m_closing = false;
};
