#pragma once
#include <QDialog>
#include <QString>
#include <array>

class GradientPanel;
class QLabel;
class QLineEdit;
class QPushButton;

namespace engine {
class Database;
}

// The tax-code table window ("VAT Table Maintenance", with the stored name of
// tax 1 in place of "VAT"): a description and a rate per code for the ten
// codes of the company's own table (CurrentFileStub + VAT, on the company
// database). Saving writes the ten rows in one transaction and refreshes
// TaxRates.
class TVATTable : public QDialog
{
    Q_OBJECT

public:
    // `db`: the company database (CRMDataModule's CRMDB when not given).
    explicit TVATTable(QWidget *owner = nullptr, engine::Database *db = nullptr);
    ~TVATTable() override;

    static constexpr int Lines = 10;

    // Handlers.
    void FormCreate();
    void EditButtonClick();
    // Saves the lines; false when a rate was refused (nothing written then).
    bool SaveButtonClick();
    void CloseButtonClick();
    void HelpButtonClick();

    bool editing() const;

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *HelpButton = nullptr;
    QLabel *CodeHeading = nullptr;          // "VAT Code"
    std::array<QLabel *, Lines> CodeLabels{};
    std::array<QLineEdit *, Lines> DescriptionEdits{};
    std::array<QLineEdit *, Lines> RateEdits{};

    QString tableName() const { return m_tableName; }

protected:
    void reject() override;

private:
    void build();
    void load();
    void setEditing(bool on);
    // While editing asks "Edit in Progress!  Cancel Edit?"; true when the
    // window may close.
    bool mayClose();

    engine::Database &m_db;
    QString m_tableName;
    int m_rows = 0;   // table rows shown (ten in a company the program made)
};
