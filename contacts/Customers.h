#pragma once
#include <QWidget>
#include <memory>

class DbCheckBox;
class DbEdit;
class GradientPanel;
class QGroupBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class RecordButtonBar;

namespace engine {
class DataSource;
class Table;
}
namespace PickLists {
class PickListComboBox;
}

// The customers window: adds, edits and deletes the ledger customers (the
// data module's CustRecs) and keeps each customer's own contact row, whose
// ContactID the customer keeps in Status as its identity, in step.
class TCustomerEntry : public QWidget
{
    Q_OBJECT

public:
    explicit TCustomerEntry(QWidget *owner = nullptr);
    ~TCustomerEntry() override;

    // The record buttons' handlers.
    void AddButtonClick();
    void EditButtonClick(bool clicked = true);
    void CancelButtonClick();
    void SaveButtonClick();
    void DelButtonClick();

    // Leaving the code box, the currency list, an amount box.
    void EditVendorExit();
    void CurrencyEditExit();
    void AmountExit(QLineEdit *box);
    // Choosing from the pick list.
    void EditCustChange(int index);

    // Whether the window is adding or editing; whether of an existing row.
    bool editing() const;
    bool editingExistingRow() const { return m_existingRow; }
    // The window could not be opened (the transactions index was busy) and
    // closes itself.
    bool failedToOpen() const { return m_failedToOpen; }

    RecordButtonBar *Buttons = nullptr;
    GradientPanel *Body = nullptr;
    PickLists::PickListComboBox *EditCust = nullptr;
    DbEdit *EditVendor = nullptr;
    DbEdit *DBEdit1 = nullptr;          // the currency, while browsing
    QComboBox *CurrencyEdit = nullptr;  // the currency, while adding or editing
    QLineEdit *LimitEdit = nullptr;
    QLineEdit *BalanceEdit = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *BusinessButton = nullptr;
    QRadioButton *PersonalButton = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    DbCheckBox *T1Box = nullptr;
    DbCheckBox *T2Box = nullptr;
    QTabWidget *AddressPages = nullptr;
    DbEdit *CompanyEdit = nullptr;
    DbEdit *TitleEdit = nullptr;
    DbEdit *FNameEdit = nullptr;
    DbEdit *SNameEdit = nullptr;
    DbEdit *AddressEdit = nullptr;
    DbEdit *CityEdit = nullptr;
    DbEdit *CountryEdit = nullptr;
    DbEdit *ZipEdit = nullptr;
    DbEdit *Ship1Edit = nullptr;
    DbEdit *Ship2Edit = nullptr;
    DbEdit *Ship3Edit = nullptr;
    DbEdit *PhoneEdit = nullptr;
    DbEdit *FaxEdit = nullptr;
    DbEdit *EmailEdit = nullptr;
    DbEdit *CommentsEdit = nullptr;
    DbEdit *DueDaysEdit = nullptr;

    engine::DataSource *DataSource1 = nullptr;   // CRMDataModule->CustRecs
    std::unique_ptr<engine::Table> Table2;       // second view of the customers, for the duplicate check
    std::unique_ptr<engine::Table> EuroCurr;     // the currency table

    // The designed height, and the height with two sales taxes.
    static constexpr int DesignedHeight = 400;
    static constexpr int DualTaxHeight = 430;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void FormCreate();
    bool ensureCustomerIndex();
    void ShowRow();
    void setEditLayout(bool editing);
    // The code box holds a code (and, for a new row, one not on file);
    // otherwise says so and puts the focus back in the box.
    bool codeAccepted();
    void storeAmount(QLineEdit *box, const char *field);
    bool hasTransactions(const QString &code);
    void closeWindow();

    bool m_creating = true;
    bool m_existingRow = false;
    int m_editPosition = -1;
    bool m_failedToOpen = false;
    QString m_currencySymbol;
};

// The window while open (set by whoever creates it).
extern TCustomerEntry *CustomerEntry;
