#pragma once
#include "sales/BorvaneLinkSetup.h"

#include <QDialog>
#include <memory>
#include <vector>

class GradientPanel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TCRMDataModule;

namespace engine {
class Database;
class Session;
}

// The accounts-link wizard ("Setup Borvane Link"): page 1 locates the
// accounting product's folder, page 2 lists the accounting companies found
// (through the product's registry files, or the server's databases when
// "Borvane.Ini" says the product runs on the database server) and lets the
// user pick one. Finishing checks the chosen company first, then replaces
// the link table in one transaction, switches the data module's accounting
// side over and copies the product's tax and currency settings into
// "Tolva.Ini"; a failure keeps the old link.
class TBorvaneLink : public QDialog
{
    Q_OBJECT

public:
    // `crmDb` and `dm`: the company database and the data module
    // (CRMDataModule's when not given; a null module is not switched over).
    explicit TBorvaneLink(QWidget *owner = nullptr, engine::Database *crmDb = nullptr,
                          TCRMDataModule *dm = nullptr);
    ~TBorvaneLink() override;

    // Handlers.
    void FormCreate();
    void Scan();                 // lists the companies of the folder in the box
    void BrowseButtonClick();
    void NextButtonClick();      // Next on page 1, Finish on page 2
    void BackButtonClick();
    void HelpButtonClick();
    void StringGrid1Click();     // a row chosen

    // The companies listed by the last scan.
    const std::vector<BorvaneLinkSetup::Candidate> &candidates() const { return m_candidates; }
    int page() const;
    // The grid row chosen (1-based, as the heading counts as row 0); 0 for none.
    int chosenRow() const;

    GradientPanel *TopPanel = nullptr;
    QStackedWidget *Pages = nullptr;
    QLineEdit *FolderEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QLabel *FolderCaption = nullptr;     // "Borvane Root Folder: "
    QLabel *StatusLabel = nullptr;
    QLabel *NoteLabel = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QPushButton *HelpButton = nullptr;
    QPushButton *BackButton = nullptr;
    QPushButton *NextButton = nullptr;
    QPushButton *CancelButton = nullptr;

    std::unique_ptr<engine::Session> FindQZSession;

private:
    void build();
    void fillGrid();
    void showPage(int index);
    void finish();

    engine::Database &m_crmDb;
    TCRMDataModule *m_dm;
    std::vector<BorvaneLinkSetup::Candidate> m_candidates;
};
