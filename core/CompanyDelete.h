#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class GradientPanel;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace engine {
class Database;
}

// Deleting the open company's tables: the 24 tables of the company (never
// those of a linked accounting company) go together or not at all.
namespace CompanyDelete {

// The company's tables in the order they are deleted: DocNums, Dunning,
// Staff, Company, GroupAppt, GroupLink, RecordIDs, then stub + UD, MC, CO, EV,
// VE, VR, TK, MU, IM, VAT, EU, RA, RT, RF, ST, SI, SF.
QStringList tablesInDeletionOrder(const QString &stub);

// The deletion gauge runs from 0 to this value: one step per table and two
// more after Dunning.
inline constexpr int GaugeMaximum = 26;
// The gauge position once the table at index i of tablesInDeletionOrder is done.
int gaugeAfter(int index);

enum class Outcome {
    Deleted,       // every table of the company is gone
    TablesInUse,   // a table is open elsewhere: nothing was deleted
};

// Deletes the company's tables from db. First every table is opened
// exclusively and held, so that a table open in another session (another
// user, another process) stops the deletion before anything is deleted; then
// all tables are deleted in one transaction, committed only when each one
// went. Tables that do not exist are passed over. progress receives the gauge
// position after each table. Engine failures other than a table in use
// raise, with nothing deleted.
Outcome deleteCompanyTables(engine::Database &db, const QString &stub,
                            const std::function<void(int gauge)> &progress = {});

// Removes the registry file named stub + ".Con" (any letter case) from the
// start-up directory. False when there was none or it could not be removed.
bool deleteRegistryFile(const QString &startupDir, const QString &stub);

// The boxes shown after a deletion.
QString inUseMessage();
QString serverCompanyDeletedMessage();
// Names the company's folder under programDir, with a trailing separator,
// for removal by hand.
QString folderCompanyDeletedMessage(const QString &programDir, const QString &stub);

}

// The deletion dialog ("Delete Current Company"): asks once more, then
// deletes the open company (CurrentFileStub, CompanyName) from the company
// database and, for a folder company, its registry file, and tells the user
// what is left to remove by hand. Yes ends with mrYes when the company was
// deleted, and with mrAbort when it was not (a table in use, or another
// failure); No ends with mrNo.
class TDeleteCo : public QDialog
{
    Q_OBJECT

public:
    explicit TDeleteCo(engine::Database &companyDatabase, QWidget *owner = nullptr);
    ~TDeleteCo() override;

    // Handlers.
    void FormCreate();
    void YesBtnClick();
    void NoBtnClick();
    void HelpBtnClick();

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QPushButton *NoBtn = nullptr;
    QPushButton *YesBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QWidget *ProgressPanel = nullptr;
    QLabel *CompanyLabel = nullptr;
    QProgressBar *Gauge1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void setGauge(int position);
    // Runs the deletion and the closing boxes; the dialog's result.
    int deleteCompany();

    engine::Database &m_database;
    bool m_deleting = false;
};
