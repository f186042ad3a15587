/*
 * Builds a small two-field dialog by hand and leaves the result in its public boxes: OK and Cancel
 * only set the dialog's result, and the texts are neither read nor checked here.
 */
#include "sales/TrendMod.h"

#include "core/FormLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTrendModForm::TTrendModForm(QWidget *owner) : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("TrendModForm"));
    setWindowTitle(QStringLiteral("Adjust Trend"));
    auto *grid = new QGridLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The sign carries the direction: a decline of 3 percent a year is typed as -3, growth of 3
    // percent as 3.
    Edit1->setToolTip(QStringLiteral("Enter growth as positive, decline as negative."));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setToolTip(QStringLiteral("Base from which to gro/decline"));
    auto *label1 = new QLabel(QStringLiteral("Growth/Decline % per Year:"), this);
    label1->setBuddy(Edit1);
    auto *label2 = new QLabel(QStringLiteral("Starting Value (Baseline):"), this);
    label2->setBuddy(Edit2);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    auto *buttons = new QHBoxLayout;
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    // Return in either box therefore works as OK.
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    // The button row sits below both fields and spans the label column and the box column.
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    applyFormLook(this);
}
