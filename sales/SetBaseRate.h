#pragma once
#include <QDialog>
#include <QString>

class GradientPanel;
class QComboBox;
class QLabel;
class QPushButton;

namespace engine {
class Database;
}

// The base currencies dialog ("Base Currencies"): the home currency and the
// reference currency, chosen from the ledger-side currency table
// (AccountsFileCore + EU on the accounting database: the linked company's
// when there is a link). Changing the reference currency can rebase every
// rate of that table (in one transaction). Writes "Borvane.Ini" [Currency].
class TSetBaseRate : public QDialog
{
    Q_OBJECT

public:
    // `db`: the accounting database (CRMDataModule's QZ2DB when not given).
    explicit TSetBaseRate(QWidget *owner = nullptr, engine::Database *db = nullptr);
    ~TSetBaseRate() override;

    // Handlers.
    void FormCreate();
    void ComboBox1Change();   // home currency chosen
    void ComboBox2Change();   // reference currency chosen
    void CancelButtonClick();
    // True when the choice was stored (false: abandoned at a question).
    bool SaveButtonClick();
    void CloseButtonClick();
    void HelpButtonClick();

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *HelpButton = nullptr;
    QComboBox *ComboBox1 = nullptr;   // home currency
    QComboBox *ComboBox2 = nullptr;   // reference currency
    QLabel *HomeName = nullptr;
    QLabel *ReferenceName = nullptr;

protected:
    void reject() override;

private:
    void build();
    // The name of a code: its row's `Currency`, else the reference name when
    // it is the reference code, else empty.
    QString nameOf(const QString &code);
    void setChanged(bool on);
    void showValues();
    // Shows a code in a box without running its handler.
    void choose(QComboBox *box, const QString &code);

    engine::Database &m_db;
    QString m_table;
    bool m_showing = false;
    QString m_shownHome;        // the codes the handlers last saw
    QString m_shownReference;
};
