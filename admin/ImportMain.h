#pragma once
#include "admin/ImportCopy.h"

#include <QColor>
#include <QDialog>

#include <memory>
#include <vector>

class GradientPanel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace engine {
class Database;
class Session;
class Table;
}

// What the import window works on: the open company and the importing user.
struct ImportContext {
    engine::Session *session = nullptr;    // the session the company's database is reached on
    QString companyDatabase;               // folder or server database name
    QString fileStub;
    int userResourceId = 0;
    engine::Database *customersDb = nullptr;   // ledger customers for events and notes (accounts link)
    QString customersTable;
    QColor gradientStart = Qt::white;
    QColor gradientEnd = Qt::white;
    bool themesDisabled = false;
    // The program's currency settings; the import uses "Borvane.Ini" [Currency]
    // when it can read it, these otherwise, and changes neither.
    QString coreCurrency = QStringLiteral("EUR");
    double currencyRate = 1;
};

// "Vantorell CRM Data Import Utility": the user confirms the backup warning,
// picks one of the ten import kinds, sees its file format, loads a file
// through the import wizard into the kind's staging table in "Memory" and
// copies it into the company, or writes a CSV template.
class TImportForm : public QDialog
{
    Q_OBJECT

public:
    explicit TImportForm(const ImportContext &context, QWidget *parent = nullptr);
    ~TImportForm() override;

    int ImportKind = 0;
    // The currency values the import uses.
    double CurrencyRate = 1;
    QString CoreCurrency;

    // Start page.
    QLabel *Label8 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *Button4 = nullptr;
    // The three bars and their items, kinds 1 to 10 in order.
    std::vector<QToolButton *> KindItems;
    // The page describing the import file (its destination, fields and notes).
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *labFieldCount = nullptr;
    QLabel *labSysFields = nullptr;
    QLabel *labUserFields = nullptr;
    QLabel *labMaxRecords = nullptr;
    QTableWidget *ValueListEditor1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;   // Continue
    QPushButton *Button2 = nullptr;   // Create Template
    QPushButton *Button5 = nullptr;   // Help
    QPushButton *Button3 = nullptr;   // Quit

    void chooseKind(int kind);
    void Button1Click();
    void Button2Click();
    void CopyTempToReal();
    // The staging table of the chosen kind (open), or null before a choice.
    engine::Table *ImportTable() const { return m_staging.get(); }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void readCurrencySettings(const ImportContext &context);
    // The help topic of each part of the window (its what's-this text).
    void setHelpContexts(QWidget *strip);
    void leaveStartPage();
    void dropStaging();
    Import::CopySettings copySettings() const;

    ImportContext m_context;
    QString m_baseCaption;
    GradientPanel *m_body = nullptr;
    QWidget *m_layoutPage = nullptr;
    std::unique_ptr<engine::Database> m_destDb;
    std::unique_ptr<engine::Table> m_staging;
    std::vector<int> m_fileRows;
};
