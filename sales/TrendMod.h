#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Adjust Trend": the growth per year and the starting value of the
// forecast's trend, typed by the user (a tool window centred on its owner).
class TTrendModForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTrendModForm(QWidget *owner = nullptr);

    QLineEdit *Edit1;   // "Growth/Decline % per Year:"
    QLineEdit *Edit2;   // "Starting Value (Baseline):"
    QPushButton *OKButton;
    QPushButton *CancelButton;
};
