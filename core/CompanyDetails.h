#pragma once
#include <QDialog>

class DbEdit;
class GradientPanel;
class QLabel;
class QPushButton;

namespace engine {
class DataSource;
class Table;
}

// The company details window ("Company Details"): edits the one row of the
// open company's `Company` table through the data module's table
// CRMDataModule->Company, with data-aware edits. Browse state (Edit enabled,
// Cancel and Save disabled) and edit state (the reverse); the table entering
// edit or insert by any route, typing into an edit included, switches to the
// edit state. Saving also refreshes CompanyMailDomain and CompanyMailServer.
// Closing always leaves the table closed.
class TCompanyMaintain : public QDialog
{
    Q_OBJECT

public:
    explicit TCompanyMaintain(QWidget *owner = nullptr);
    // The same window over another `Company` table (tests and tools).
    explicit TCompanyMaintain(engine::Table &company, QWidget *owner = nullptr);
    ~TCompanyMaintain() override;

    // Handlers.
    void FormCreate();
    void EditButtonClick(QObject *sender);
    void DataSource1StateChange();
    void CancelButtonClick();
    void SaveButtonClick();
    void DBEdit7Exit();
    void SpeedButton1Click();     // Close
    // True when the window may close (cancelling a pending edit after asking).
    bool FormCloseQuery();
    void SpeedButton7Click();     // Help

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QPushButton *SpeedButton1 = nullptr;   // Close
    QPushButton *EditButton = nullptr;
    QPushButton *SpeedButton7 = nullptr;   // Help
    QPushButton *CancelButton = nullptr;
    QPushButton *SaveButton = nullptr;
    engine::DataSource *DataSource1 = nullptr;
    DbEdit *DBEdit1 = nullptr;    // CoName
    DbEdit *DBEdit2 = nullptr;    // Address1 .. Address4
    DbEdit *DBEdit3 = nullptr;
    DbEdit *DBEdit4 = nullptr;
    DbEdit *DBEdit5 = nullptr;
    DbEdit *DBEdit10 = nullptr;   // Phone
    DbEdit *DBEdit11 = nullptr;   // Fax
    DbEdit *DBEdit6 = nullptr;    // VatNum
    DbEdit *DBEdit7 = nullptr;    // eMailFull
    DbEdit *DBEdit8 = nullptr;    // eMailStub: the mail domain
    DbEdit *DBEdit9 = nullptr;    // CommsServer: the company mail server
    QLabel *VatLabel = nullptr;   // "VAT Reg. No.:"

    // The window is in its edit state.
    bool editing() const;

public Q_SLOTS:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void setEditState(bool editing);

    engine::Table &m_company;
};
