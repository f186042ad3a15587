#pragma once
#include <QDialog>
#include <memory>

class DbEdit;
class GradientPanel;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace engine {
class DataSource;
class Table;
}

// The invoice settings dialog ("Invoice Settings"): the next sales invoice
// number (the second row of `DocNums` on the accounting database) and the
// printing options of [INVOICING] in "Tolva.Ini": the logo file, plain or
// pre-printed paper, and whether invoices are mailed as PDF or TIFF.
class TInvoiceParams : public QDialog
{
    Q_OBJECT

public:
    explicit TInvoiceParams(QWidget *owner = nullptr);
    ~TInvoiceParams() override;

    void FormCreate();
    void RadioGroup1Click();     // either option group: the number row goes into edit
    void SaveButtonClick();
    void CancelButtonClick();
    void SpeedButton2Click();    // help
    void BrowseLogoClick();

    GradientPanel *TopPanel = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    DbEdit *DBEdit1 = nullptr;           // Prefix
    DbEdit *DBEdit2 = nullptr;           // Number
    QLineEdit *JvFilenameEdit1 = nullptr;
    QToolButton *BrowseButton = nullptr;
    QGroupBox *RadioGroup1Box = nullptr;
    QGroupBox *RadioGroup2Box = nullptr;
    QButtonGroup *RadioGroup1 = nullptr;  // "Plain Paper" 0, "Pre-printed" 1
    QButtonGroup *RadioGroup2 = nullptr;  // "PDF File" 0, "TIFF Image" 1

    std::unique_ptr<engine::Table> Table1;   // DocNums
    std::unique_ptr<engine::DataSource> DataSource1;

protected:
    void reject() override;

private:
    void build();
    bool m_closing = false;
};
