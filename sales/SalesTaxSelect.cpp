/*
 * Builds a dialog that collects a tax model and up to four short texts, and hands them back as a
 * SalesTaxChoice without storing anything. The constructor creates and connects the widgets first
 * and then selects the single model, so the handler that sets the captions is already in place.
 * After that, each change of model rewords the labels, shows or hides the boxes that only the dual
 * model uses, and refills some boxes from TolvaVars. A caller fills the dialog with setChoice,
 * shows it, and reads choice once it is accepted.
 */
#include "sales/SalesTaxSelect.h"

#include "core/CRMPrjConst.h"
#include "core/FormLook.h"
#include "core/SalesTaxSettings.h"
#include "core/TolvaVars.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/GradientPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString message(CRMPrjConst::Id id)
{
    return CRMPrjConst::text(id);
}

// Labels show a doubled ampersand as one, as captions with mnemonics do.
QString labelText(CRMPrjConst::Id id)
{
    // For example, "State && Federal" is shown as "State & Federal".
    return message(id).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Only an empty value takes the fallback; one made of spaces is kept.
QString orDefault(const QString &value, CRMPrjConst::Id fallback)
{
    return value.isEmpty() ? message(fallback) : value;
}

}

TSalesTaxSelect::TSalesTaxSelect(QWidget *owner) : QDialog(owner)
{
    build();
    FormCreate();
}

// The widgets are children of the dialog or of its panels, and Qt deletes children with their
// parent, so there is nothing to free here.
TSalesTaxSelect::~TSalesTaxSelect() = default;

void TSalesTaxSelect::build()
{
    setObjectName(QStringLiteral("SalesTaxSelect"));
    setWindowTitle(QStringLiteral("Sales Tax Selection"));

    TopPanel = new GradientPanel(this);
    SaveButton = new QPushButton(QStringLiteral("Save"), TopPanel);
    SaveButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), TopPanel);
    HelpButton = new QPushButton(QStringLiteral("Help"), TopPanel);
    auto *top = new QHBoxLayout(TopPanel);
    top->addStretch();
    top->addWidget(SaveButton);
    top->addWidget(CancelButton);
    top->addWidget(HelpButton);

    BodyPanel = new GradientPanel(this);
    ModelGroup = new QGroupBox(BodyPanel);
    ModelGroup->setToolTip(QStringLiteral("Choose the tax model"));
    RadioButton7 = new QRadioButton(QStringLiteral("Single Tax - e.g. VAT, Turnover Tax, etc."), ModelGroup);
    // The doubled ampersand stays in this text, because a button would take a single one as the
    // mark of a shortcut key.
    RadioButton8 = new QRadioButton(QStringLiteral("Dual Tax - e.g. State Tax && Federal Tax"), ModelGroup);
    Help::setWhatsThisContext(RadioButton7, 501890);
    Help::setWhatsThisContext(RadioButton8, 501895);
    auto *models = new QVBoxLayout(ModelGroup);
    models->addWidget(RadioButton7);
    models->addWidget(RadioButton8);

    Label1 = new QLabel(BodyPanel);
    Label1->setWordWrap(true);
    Label3 = new QLabel(BodyPanel);
    Label8 = new QLabel(QStringLiteral("Sales Tax 2 Abbreviation:"), BodyPanel);
    Label2 = new QLabel(BodyPanel);
    NoteLabel = new QLabel(QStringLiteral("NOTE: These are global settings and apply to all companies."), BodyPanel);
    NoteLabel->setWordWrap(true);

    // Each box is as wide as four capital Ws plus 12 pixels whatever its length limit, so the two
    // rows of boxes line up.
    auto box = [this](int maxLength, const QString &hint, int context) {
        auto *edit = new QLineEdit(BodyPanel);
        edit->setMaxLength(maxLength);
        edit->setToolTip(hint);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 12);
        Help::setWhatsThisContext(edit, context);
        return edit;
    };
    // The limits also cut text set by the program: a stored name of "ABCD" would appear in this
    // box, and come back from choice(), as "ABC".
    Edit1 = box(3, QStringLiteral("3 letter abbreviation"), 501915);
    Edit5 = box(2, QStringLiteral("2 letter abbreviation"), 501905);
    Edit4 = box(3, QStringLiteral("3 letter abbreviation"), 501915);
    Edit6 = box(2, QStringLiteral("2 letter abbreviation"), 501905);

    auto *rows = new QGridLayout;
    rows->addWidget(Label3, 0, 0);
    rows->addWidget(Edit1, 0, 1);
    rows->addWidget(Edit5, 0, 2);
    rows->addWidget(Label8, 1, 0);
    rows->addWidget(Edit4, 1, 1);
    rows->addWidget(Edit6, 1, 2);
    // The empty fourth column takes the spare width, which keeps the boxes next to their captions.
    rows->setColumnStretch(3, 1);

    auto *body = new QVBoxLayout(BodyPanel);
    body->addWidget(ModelGroup);
    body->addWidget(Label1);
    body->addLayout(rows);
    body->addWidget(Label2);
    body->addStretch();
    body->addWidget(NoteLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    resize(430, 300);

    connect(SaveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, guard([this] { HelpButtonClick(); }));
    // A button's handler runs when it becomes checked, by a click or by a caller.
    connect(RadioButton7, &QRadioButton::toggled, this, guard([this](bool on) {
                if (on)
                    RadioButton7Click();
            }));
    connect(RadioButton8, &QRadioButton::toggled, this, guard([this](bool on) {
                if (on)
                    RadioButton8Click();
            }));
}

void TSalesTaxSelect::FormCreate()
{
    applyFormLook(this);
    Edit1->setText(TolvaVars::Tax1Name);
    // The single model is where the dialog starts; its handler sets the
    // captions and hides the dual model's boxes.
    if (RadioButton7->isChecked())
        RadioButton7Click();
    else
        RadioButton7->setChecked(true);
}

// Hides the boxes of the dual model without clearing them, so choice() still returns their text.
// The tax name is set from TolvaVars again, which replaces anything typed in that box before the
// switch.
void TSalesTaxSelect::RadioButton7Click()
{
    Label1->setText(message(CRMPrjConst::SingleTaxInstruction));
    Label3->setText(message(CRMPrjConst::SingleTaxAbbrevCaption));
    // The casts give the list one element type, which could not be deduced from a mix of label and
    // edit pointers.
    for (QWidget *w : {static_cast<QWidget *>(Label8), static_cast<QWidget *>(Edit4), static_cast<QWidget *>(Edit5),
                       static_cast<QWidget *>(Edit6)})
        w->setVisible(false);
    Label2->setText(labelText(CRMPrjConst::SingleTaxExample));
    Edit1->setText(TolvaVars::Tax1Name);
}

// Fills the two abbreviations from TolvaVars, or from the built-in defaults where those are empty,
// each time the dual model becomes checked. Abbreviations typed before a switch to single and back
// are therefore replaced.
void TSalesTaxSelect::RadioButton8Click()
{
    Label1->setText(message(CRMPrjConst::DualTaxInstruction));
    Label3->setText(message(CRMPrjConst::DualTax1AbbrevCaption));
    Edit5->setText(orDefault(TolvaVars::Tax1Abbrev, CRMPrjConst::Tax1AbbrevDefault));
    Edit6->setText(orDefault(TolvaVars::Tax2Abbrev, CRMPrjConst::Tax2AbbrevDefault));
    for (QWidget *w : {static_cast<QWidget *>(Label8), static_cast<QWidget *>(Edit4), static_cast<QWidget *>(Edit5),
                       static_cast<QWidget *>(Edit6)})
        w->setVisible(true);
    Label2->setText(labelText(CRMPrjConst::DualTaxExample));
    // The three-letter boxes keep the names the caller filled in (or the user
    // typed): they are names, and the two-letter defaults do not belong there.
}

void TSalesTaxSelect::HelpButtonClick()
{
    Help::showContext(501875);
}

// Checking a button runs its handler only if the model changes. On a new dialog the single model
// is already checked, so a single choice keeps the texts just set, while a dual choice runs
// RadioButton8Click, which fills the abbreviation boxes itself.
void TSalesTaxSelect::setChoice(const SalesTaxChoice &c)
{
    Edit1->setText(c.tax1Name);
    Edit5->setText(c.tax1Abbrev);
    Edit4->setText(c.tax2Name);
    Edit6->setText(c.tax2Abbrev);
    (c.dualTax ? RadioButton8 : RadioButton7)->setChecked(true);
}

SalesTaxChoice TSalesTaxSelect::choice() const
{
    // The values are matched to the fields by position: name and abbreviation of tax 1, then of
    // tax 2. The box numbers do not follow that order, so a new field in SalesTaxChoice means
    // checking this list.
    return SalesTaxChoice{Edit1->text(), Edit5->text(), Edit4->text(), Edit6->text(), RadioButton8->isChecked()};
}
