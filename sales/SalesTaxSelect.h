#pragma once
#include <QDialog>

struct SalesTaxChoice;
class GradientPanel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The sales-tax model dialog ("Sales Tax Selection"): single or dual tax and
// the names of the taxes. It only presents and collects: its callers (start-up
// when no tax name is stored, and Sales Tax Setup) fill its boxes before it is
// shown and store what it returns (core/SalesTaxSettings.h).
class TSalesTaxSelect : public QDialog
{
    Q_OBJECT

public:
    explicit TSalesTaxSelect(QWidget *owner = nullptr);
    ~TSalesTaxSelect() override;

    // Fills the four boxes, then checks the model's button (checking the
    // dual-tax button runs its handler).
    void setChoice(const SalesTaxChoice &choice);
    // The boxes as they stand and the dual-tax button's state.
    SalesTaxChoice choice() const;

    // Handlers.
    void FormCreate();
    void RadioButton7Click();   // single model chosen
    void RadioButton8Click();   // dual model chosen
    void HelpButtonClick();

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QGroupBox *ModelGroup = nullptr;
    QRadioButton *RadioButton7 = nullptr;   // single tax
    QRadioButton *RadioButton8 = nullptr;   // dual tax
    QLabel *Label1 = nullptr;               // instruction
    QLabel *Label3 = nullptr;               // tax 1 row caption
    QLabel *Label8 = nullptr;               // tax 2 row caption
    QLabel *Label2 = nullptr;               // examples
    QLabel *NoteLabel = nullptr;
    QLineEdit *Edit1 = nullptr;             // tax 1 name (three letters)
    QLineEdit *Edit5 = nullptr;             // tax 1 abbreviation (two letters)
    QLineEdit *Edit4 = nullptr;             // tax 2 name
    QLineEdit *Edit6 = nullptr;             // tax 2 abbreviation
    QPushButton *SaveButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *HelpButton = nullptr;

private:
    void build();
};
