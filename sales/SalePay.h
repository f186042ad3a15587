#pragma once
#include "sales/PaymentAccount.h"
#include "sales/PaymentPosting.h"
#include "sales/PaymentTables.h"

#include "engine/Currency.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class RecordButtonBar;
class ScopedErrorReporter;
class TTendering;

namespace engine {
class Database;
class Table;
}

// The customer payments window ("Customer Payments"): for the customer
// chosen, the open items (opening balance and invoices with their balances,
// credits applied to the oldest balances) and the payments recorded. The
// user marks invoices, enters the tenders with "Pay It" (the tendering
// dialog) and saves; on the second page a recorded payment is edited,
// deleted or, once posted in the accounting product, reversed. The ledger
// work is Payments:: (one transaction each); the window keeps the controls.
class TSalePayWin : public QWidget
{
    Q_OBJECT

public:
    // `work`: where the tender table lies (default: the current folder on
    // the engine's default session).
    explicit TSalePayWin(QWidget *parent = nullptr, engine::Database *work = nullptr);
    ~TSalePayWin() override;

    QSize sizeHint() const override { return QSize(780, 420); }
    bool failedToOpen() const { return m_failed; }

    // Grid columns.
    enum InvoiceColumn { ColDue = 0, ColInvoice, ColAmount, ColBalance, ColIsDue, ColSelected, ColCurrency };
    enum PaidColumn { PaidDate = 0, PaidInvoice, PaidAmount, PaidMethod, PaidCurrency, PaidTransaction };

    void LoadAccount();
    double ConvertAmount(const QString &fromCode, const QString &toCode, double x);

    // Navigation and selection.
    void FirstButtonClick();
    void PriorButtonClick();
    void NextButtonClick();
    void LastButtonClick();
    void EditCustChange();
    void InvoiceGridDblClick(int row);
    void selectdueClick();
    void selectallClick();
    void clearselectClick();
    bool PageControl1Changing(int to);

    // Payment entry.
    void AddButtonClick();
    void SaveButtonClick();
    void CancelButtonClick();
    void EditButtonClick();
    void DelButtonClick();

    bool paymentInProgress() const;

    RecordButtonBar *Buttons = nullptr;
    QToolButton *AddButton = nullptr;     // "Pay It"
    QToolButton *EditButton = nullptr;
    QToolButton *DelButton = nullptr;
    QComboBox *EditCust = nullptr;
    QLabel *CustName = nullptr;
    QLabel *CustAddress = nullptr;
    QLabel *CustCity = nullptr;
    QLabel *CustCountry = nullptr;
    QLineEdit *SuppBalance = nullptr;
    QLineEdit *InvoiceToPay = nullptr;
    QLineEdit *AmountToPay = nullptr;
    QWidget *Panel3 = nullptr;
    QLabel *CreditAlert = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QTableWidget *InvoiceGrid = nullptr;
    QTableWidget *PaidGrid = nullptr;
    QPushButton *selectdue = nullptr;
    QPushButton *selectall = nullptr;
    QPushButton *clearselect = nullptr;

    std::unique_ptr<engine::Table> Customer;   // core + RA, by Customer

    // State.
    Payments::CustomerAccount Account;   // the lists last loaded
    QString CustomerCurrency;
    QString BalanceCurrency;
    double DisplayRate = 1;
    QString SelectedCurrency;
    double SelectedTotal = 0;
    bool NewPayment = false;
    double TotalTendered = 0;   // the tendering dialog's, in reference units
    Payments::PaymentRef EditedPayment;   // the payment being edited
    QString MoneySymbol;
    // Called at each point of a save, edit, deletion or reversal (tests).
    Payments::PaymentObserver Observer;

protected:
    // Space or Return on an invoice line picks it as a double click does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void openTables();
    void showCustomer();
    void updateNavigation();
    bool leaveCustomer(bool next, bool checkSelection);
    void makeCurrent(const QString &code);
    QString money(double units) const;
    void setSelected(int row, bool on, int *n);
    void finishSelection(int n);
    void enterPaymentEntry();
    void leavePaymentEntry();
    void prepareTendering(TTendering &dialog, const QString &currency);
    std::vector<Tender::TenderRow> tenders();
    void keepTenders(const std::vector<Tender::TenderRow> &rows);
    bool selectedPayment(Payments::PaymentRef *ref);
    double customerIdentity();
    void logPayment(double amount);

    engine::Database &accounts();
    engine::Database *m_work = nullptr;
    std::unique_ptr<ScopedErrorReporter> m_reporter;
    std::unique_ptr<Payments::CurrencyRates> m_rates;
    // The ledger tables saves write, kept open from one payment to the next.
    std::unique_ptr<Payments::PaymentTables> m_paymentTables;
    bool m_failed = false;
    bool m_entering = false;   // payment entry (Save and Cancel enabled)
    int m_lastPage = 0;
};

// The window while open.
extern TSalePayWin *SalePayWin;
