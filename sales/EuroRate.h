#pragma once
#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "engine/Dataset.h"

class GradientPanel;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace engine {
class Database;
class Table;
}

// The currency table window ("Currency Conversion Table"): code, symbol,
// name and the rates of each currency of the company's own table
// (CurrentFileStub + EU, on the company database) against the reference
// currency. A table made before the reverse rate existed gets the field when
// the window opens. Every post passes the checks of EuroRateRules; the home
// currency's rate is published to "Borvane.Ini" [Currency] Conv once posted.
class TEuroRate : public QDialog
{
    Q_OBJECT

public:
    // `db`: the company database (CRMDataModule's CRMDB when not given).
    explicit TEuroRate(QWidget *owner = nullptr, engine::Database *db = nullptr);
    ~TEuroRate() override;

    // The grid's columns.
    enum Column { CodeColumn, SymbolColumn, CurrencyColumn, RateColumn, ReverseColumn, ColumnCount };

    // Handlers.
    void FormCreate();
    void AddButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();
    void CancelButtonClick();
    // Posts the row; false when a check refused it (the row stays in edit).
    bool SaveButtonClick();
    void CloseButtonClick();
    void HelpButtonClick();
    // Leaving a rate box while adding or editing sets the other rate.
    void RateExit();
    void ReverseRateExit();

    bool editing() const;
    // The grid row of the table's current row.
    int currentRow() const;

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *HelpButton = nullptr;
    QTableWidget *Grid = nullptr;
    QRadioButton *RecalcNo = nullptr;
    QRadioButton *RecalcYes = nullptr;

    std::unique_ptr<engine::Table> Table1;

protected:
    void reject() override;

private:
    void build();
    void upgrade();
    void fillGrid();
    void setEditState(bool on);
    void makeRowEditable(int row);
    void rowChosen(int row);
    double cellRate(int row, int column) const;
    void setCellRate(int row, int column, double rate);

    engine::Database &m_db;
    bool m_loading = false;
    bool m_filling = false;
    int m_editRow = -1;
    std::vector<engine::Bookmark> m_rows;   // one per grid row
};
