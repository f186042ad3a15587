#pragma once
#include "core/CompanyRegistry.h"

#include <QDialog>
#include <QString>
#include <functional>

class GradientPanel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace CompanySchema {
struct CompanyDetails;
}

namespace engine {
class Database;
class Session;
}

// The creation dialog ("Create New Company"): makes new companies, each with
// its database (a folder "CRMData" + n beside the program, or a named
// database on the database server beside the server database "PFX"), its 24
// tables with their seed rows and, for a folder company, its registry file.
// Several companies may be created in one showing. The dialog opens nothing:
// the caller reads NewCompanyDatabase after an mrOk result.
//
// createDatabase is the main window's creation database ("CRMCreate"); its
// session is the main session, whose kind (local or remote) decides how
// companies are made. adminSession gives the server's administration
// settings for server companies.
class TCreateComp : public QDialog
{
    Q_OBJECT

public:
    TCreateComp(engine::Database &createDatabase, engine::Session *adminSession, QWidget *owner = nullptr);
    ~TCreateComp() override;

    // Empty until a company has been created in this dialog; then the last
    // one's database: its data folder (local) or server database name (remote).
    QString NewCompanyDatabase;
    // The company number of the last company created (0 before).
    int lastCompanyNumber() const { return m_lastNumber; }

    // Handlers.
    void FormCreate();
    void FormShow();
    void CompanyEditExit();        // any of the eight edits was left
    void SpeedButton1Click();      // Create
    void SpeedButton2Click();      // Close
    void SpeedButton3Click();      // Cancel
    void HelpBtnClick();
    // Reads the registry files into the two lists of existing companies.
    void ScanLocalCompanies();
    // Creates the company's tables in the creation database (already pointed
    // at the new company), advancing the gauge to 26.
    void CreateCompanyTables(const QString &stub);

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QPushButton *SpeedButton2 = nullptr;   // Close
    QPushButton *SpeedButton1 = nullptr;   // Create
    QPushButton *SpeedButton3 = nullptr;   // Cancel
    QPushButton *HelpBtn = nullptr;
    QLineEdit *CompanyEdit = nullptr;
    QLineEdit *Edit1 = nullptr;            // address lines
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit5 = nullptr;            // phone
    QLineEdit *Edit6 = nullptr;            // fax
    QLineEdit *Edit7 = nullptr;            // e-mail address
    QLineEdit *Edit4 = nullptr;            // tax number
    QLabel *VatLabel = nullptr;            // "VAT Registration No:"
    QListWidget *ListBox1 = nullptr;       // existing companies, sorted
    QCheckBox *CheckBox1 = nullptr;        // Open company on exit
    QProgressBar *Gauge1 = nullptr;

    // The lists ScanLocalCompanies reads (databases and names).
    const CompanyRegistry::CompanyList &companyList() const { return m_list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void listExistingCompanies();
    CompanySchema::CompanyDetails details() const;
    // The two ways of making the database; each returns the new company's
    // database as the data module opens it.
    QString createLocalCompany();
    QString createServerCompany();
    void setGauge(int position);
    // Return presses this one of Create and Close.
    void makeDefault(QPushButton *button);
    // Whether the list of existing companies holds this name (blanks around
    // it and case aside).
    bool nameExists(const QString &name) const;

    engine::Database &m_createDatabase;
    engine::Session *m_adminSession;
    CompanyRegistry::CompanyList m_list;
    int m_lastNumber = 0;
    bool m_creating = false;
};

// The one box every failure of company creation shows.
QString companyCreationFailedMessage();
