#pragma once
#include "sales/InvoicePosting.h"
#include "sales/LedgerRates.h"

#include <QWidget>
#include <initializer_list>
#include <memory>
#include <stdexcept>

class DateBox;
class DbGrid;
class ScopedErrorReporter;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class RecordButtonBar;

namespace engine {
class DataSource;
class Dataset;
class Query;
class Table;
}

namespace Invoicing {
// A line rule of the edit buffer refused the grid's action (the user has
// been told already); it stops only that action.
struct LineRefused : std::runtime_error {
    LineRefused() : std::runtime_error("The line was not accepted") {}
};
}

// The sales invoice window ("Sales Invoice Inquiry & Maintenance"): browses
// the invoices this system keeps in the ledger (main RT records written by
// it), and adds or edits one invoice at a time in an edit buffer in the
// "Memory" database. Saving and deleting go through Invoicing (one
// transaction on the accounting database), then the sale activity is logged.
class TSalesInvoice : public QWidget
{
    Q_OBJECT

public:
    explicit TSalesInvoice(QWidget *parent = nullptr);
    ~TSalesInvoice() override;

    QSize sizeHint() const override { return QSize(760, 560); }

    bool isEditMode() const { return m_editMode; }
    bool isAdding() const { return m_adding; }
    bool isEditing() const { return m_editing; }
    // Creation failed (no invoice index, no tax table): the window closes itself.
    bool failedToOpen() const { return m_failed; }
    QString bufferTableName() const;
    // The tax-code cells' pick list ("N: Not Taxable" last).
    QStringList taxCodeItems() const { return m_taxItems; }

    // Buttons and events (public for the main window and tests).
    void FirstButtonClick();
    void PriorButtonClick();
    void NextButtonClick();
    void LastButtonClick();
    void AddButtonClick();
    void EditButtonClick();
    void DelButtonClick();
    void SaveButtonClick();
    void CancelButtonClick();
    void EditCustChange();
    void EditCustExit();
    void InvoiceEditEnter();
    void InvoiceEditChange();
    void InvoiceEditExit();
    void CurrencyEditExit();
    void DateCtlChange();
    void RadioGroup1Click();
    // Print previews the shown invoice; E-mail writes it as a PDF or TIFF
    // file and opens the composer with it (InvoicePrintCommand.cpp).
    void PrintButtonClick();
    void EmailButtonClick();

    // The line-entry rules of the grid's columns, run when a column is left:
    // 1 description, 2 quantity, 5 unit price.
    void LeaveLineColumn(int column);
    // Leaving a line by moving up or down: a quantity or price typed last is
    // worked out into the line's total, as leaving its column does.
    void LeaveLineRow(int column);

    RecordButtonBar *Buttons = nullptr;
    QToolButton *PrintButton = nullptr;
    QToolButton *EmailButton = nullptr;
    QComboBox *EditCust = nullptr;
    QComboBox *InvoiceEdit = nullptr;
    QComboBox *CurrencyEdit = nullptr;
    DateBox *DateCtl = nullptr;
    QLineEdit *DewDate = nullptr;
    QLineEdit *CustName = nullptr;
    QLineEdit *CustAddress = nullptr;
    QLineEdit *CustCity = nullptr;
    QLineEdit *CustCountry = nullptr;
    QLineEdit *Person = nullptr;
    QLineEdit *DBEditGRN = nullptr;
    QLineEdit *terms = nullptr;
    QButtonGroup *RadioGroup1 = nullptr;
    QLabel *SortLabel = nullptr;
    QLabel *NetTotal = nullptr;
    QLabel *VATLabel = nullptr;
    QLabel *VATTotal = nullptr;
    QLabel *T2Label = nullptr;
    QLabel *Label22 = nullptr;
    QLabel *GrandTotal = nullptr;
    QLabel *AmtPaid = nullptr;
    QLabel *BalDue = nullptr;
    QLabel *ExchangeRate1 = nullptr;
    QLabel *ExchangeRate2 = nullptr;
    DbGrid *DBGrid1 = nullptr;

    std::unique_ptr<engine::Query> RTran;
    std::unique_ptr<engine::Query> STran;
    std::unique_ptr<engine::Query> SDetail;
    std::unique_ptr<engine::Table> Temp;
    std::unique_ptr<engine::Table> Addresses;
    std::unique_ptr<engine::Table> EuroCurr;
    std::unique_ptr<engine::Table> GRNSearch;
    std::unique_ptr<engine::Table> VATCodes;
    std::unique_ptr<engine::DataSource> RTranSource;
    std::unique_ptr<engine::DataSource> SDetailSource;
    std::unique_ptr<engine::DataSource> TempSource;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab go along the layout (tabOrder()), round the window.
    bool focusNextPrevChild(bool next) override;

private:
    void buildControls();
    // The boxes Tab goes through, in reading order, to the lines.
    QList<QWidget *> tabOrder() const;
    void createDatasets();
    void FillCustomerList();
    void FillCurrencyList();
    void FillInvoiceList();
    void LoadVATCodes();
    // The tax codes and currencies read again (Add and Edit).
    void readRates();
    // Browsing: the shown invoice and the list read again as stored (the
    // window came back to the front).
    void refreshShown();
    void BindLineGrid();
    void createBuffer();
    void openBuffer();

    void showRecord();       // RTranCalcFields' display work
    void showHeader();       // STranCalcFields
    void showTotals();
    void ShowExchangeRates();
    void TempNewRecord();
    void appendLine();
    bool refusePosted();
    void TempBeforePost();
    void TempAfterPost();
    void TempAfterDelete();
    void renumberBuffer();
    void setEditButtons(bool editing);
    // Print and E-mail: shown in browse mode; Print enabled on an invoice,
    // E-mail when the shown customer has an e-mail address.
    void updatePrintButtons(bool editing);
    void printOrMail(bool mail);

    bool atMainRecord();
    void landOnMainForward();
    void landOnMainBackward();
    void updateNavigation();
    void setSortLine(const QString &orderBy, const QString &caption);
    bool confirmLeaveEdit();
    void leaveEditMode(bool refresh);
    void enterEditControls();
    std::vector<Invoicing::InvoiceLine> bufferLines();
    void selectCurrency(const QString &code);
    // The header checks that protect what is stored (the number not used,
    // the customer on file, the currency known), run again at Save; each
    // refusal says so and puts the focus in its box.
    bool headerAccepted();
    bool invoiceNumberFree(const QString &number);
    QString chosenCustomerCode() const;
    bool showCustomerAddress(const QString &code);
    Ledger::Rates shownRates(bool *usable);
    QString money(double units) const;   // in the currency shown
    void showAsMoney(engine::Dataset &d, std::initializer_list<QString> fields);

    bool m_editMode = false;
    bool m_adding = false;
    bool m_editing = false;
    bool m_failed = false;
    bool m_loading = false;
    bool m_suppress = false;
    bool m_saving = false;
    bool m_referenceForm = false;
    int m_lineCounter = 0;
    QString m_lastDescription;
    int m_lastDescriptionLine = -1;   // the line the description was typed on
    std::vector<Invoicing::InvoiceLine> m_postedLines;   // the buffer as last read
    QString m_editCurrency;
    QString m_editInvoice;
    Ledger::Rates m_storedRates;
    double m_editMainDate = 0;
    double m_editMainTransaction = 0;
    double m_editHeaderTransaction = 0;
    double m_currencyRate = 1;
    QString m_currencySymbol;
    QString m_currencyCode;
    QString m_moneySymbol;
    Invoicing::TaxRateTable m_taxRates{};
    std::unique_ptr<ScopedErrorReporter> m_reporter;
    QStringList m_taxItems;
    QString m_lastLayoutFile;   // the layout file printed with last
};

// The window while open (set by whoever creates it).
extern TSalesInvoice *SalesInvoice;
