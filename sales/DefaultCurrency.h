#pragma once
#include <QDialog>

class GradientPanel;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The working currency dialog ("Set Working Currency"): whether values are
// entered and shown in the home currency or in the reference currency.
// Writes "Tolva.Ini" [Currency] Home.
class TDefaultCurrency : public QDialog
{
    Q_OBJECT

public:
    explicit TDefaultCurrency(QWidget *owner = nullptr);
    ~TDefaultCurrency() override;

    // Handlers.
    void FormCreate();
    void OKButtonClick();
    void CancelButtonClick();
    void HelpButtonClick();

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QGroupBox *RadioGroup1 = nullptr;   // "Set working currency to:"
    QRadioButton *HomeItem = nullptr;   // BaseCurrencyName
    QRadioButton *CoreItem = nullptr;   // CoreCurrencyName
    QPushButton *OKButton = nullptr;    // hint " Make the change"
    QPushButton *CancelButton = nullptr;
    QPushButton *HelpButton = nullptr;

private:
    void build();
};
