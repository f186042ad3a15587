/*
 * Lets the user pick the home and reference currency codes, warns about the effects, and hands the
 * result to SetBaseRateRules to be stored. Input from either box passes through one filter that
 * drops repeated and programmatic changes, then reaches that box's change handler, which looks up
 * the name and enables Save and Cancel. The enabled state of those two buttons is the dialog's
 * only record of unsaved changes, so saving, cancelling and closing all reset it. The stored codes
 * live in the TolvaVars globals, and the boxes are filled from them again whenever a choice is
 * dropped.
 */
#include "sales/SetBaseRate.h"

#include "core/CRMData.h"
#include "core/CRMPrjConst.h"
#include "core/CompanyTables.h"
#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "sales/SetBaseRateRules.h"
#include "widgets/GradientPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// The result is a reference that the dialog keeps for its whole life, so the database must outlive
// the dialog. Without an argument, CRMDataModule has to exist already, because it is dereferenced
// here.
engine::Database &accountsDatabase(engine::Database *db)
{
    return db ? *db : *CRMDataModule->QZ2DB;
}

QString lines(const QStringList &l)
{
    return l.join(QStringLiteral("\r\n"));
}

}

// The table name is fixed once here, so every later read and the save work on the same table.
// build() has to come before FormCreate(), which fills the widgets that build() creates.
TSetBaseRate::TSetBaseRate(QWidget *owner, engine::Database *db)
    : QDialog(owner), m_db(accountsDatabase(db)), m_table(CompanyTables::CoreTable(CompanyTables::Suffix::Currencies))
{
    build();
    FormCreate();
}

TSetBaseRate::~TSetBaseRate() = default;

void TSetBaseRate::build()
{
    setObjectName(QStringLiteral("SetBaseRate"));
    setWindowTitle(QStringLiteral("Base Currencies"));

    TopPanel = new GradientPanel(this);
    CloseButton = new QPushButton(QStringLiteral("&Close"), TopPanel);
    CancelButton = new QPushButton(QStringLiteral("Ca&ncel"), TopPanel);
    SaveButton = new QPushButton(QStringLiteral("&Save"), TopPanel);
    HelpButton = new QPushButton(QStringLiteral("&Help"), TopPanel);
    auto *top = new QHBoxLayout(TopPanel);
    for (QPushButton *b : {SaveButton, CancelButton, CloseButton, HelpButton}) {
        // Push buttons in a QDialog are auto-default, so without this, Enter pressed after typing
        // a code could also click one of them.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addStretch();

    BodyPanel = new GradientPanel(this);
    ComboBox1 = new QComboBox(BodyPanel);
    ComboBox2 = new QComboBox(BodyPanel);
    HomeName = new QLabel(BodyPanel);
    ReferenceName = new QLabel(BodyPanel);
    auto *homeLabel = new QLabel(QStringLiteral("&Home Currency:"), BodyPanel);
    homeLabel->setBuddy(ComboBox1);
    auto *referenceLabel = new QLabel(QStringLiteral("&Reference Currency:"), BodyPanel);
    referenceLabel->setBuddy(ComboBox2);
    auto *grid = new QGridLayout(BodyPanel);
    grid->addWidget(homeLabel, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(HomeName, 0, 2);
    grid->addWidget(referenceLabel, 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(ReferenceName, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    resize(400, 160);

    connect(CloseButton, &QPushButton::clicked, this, guard([this] { CloseButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(SaveButton, &QPushButton::clicked, this, guard([this] { SaveButtonClick(); }));
    connect(HelpButton, &QPushButton::clicked, this, guard([this] { HelpButtonClick(); }));
    // A code is chosen from the list or typed (a code the table lacks may be
    // typed); each handler runs once per new code.
    for (QComboBox *box : {ComboBox1, ComboBox2}) {
        box->setEditable(true);
        // A typed code stays in the edit field only. The list goes on showing just the codes read
        // from the table.
        box->setInsertPolicy(QComboBox::NoInsert);
        const auto chosen = [this, box] {
            // While the dialog itself fills the boxes, nothing here may count as a choice by the
            // user.
            if (m_showing)
                return;
            QString &shown = box == ComboBox1 ? m_shownHome : m_shownReference;
            const QString code = box->currentText().trimmed();
            // Picking an entry and later leaving the box can report the same text twice, through
            // textActivated and then editingFinished. Comparing with the last code seen keeps the
            // reference warning from being asked again.
            if (code == shown)
                return;
            // Recorded before the handler runs, because ComboBox2Change may put the old code back
            // through choose(), which sets this same field. Storing it afterwards would overwrite
            // that reset.
            shown = code;
            box == ComboBox1 ? ComboBox1Change() : ComboBox2Change();
        };
        connect(box, &QComboBox::textActivated, this, guard(chosen));
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, guard(chosen));
    }
}

void TSetBaseRate::FormCreate()
{
    applyFormLook(this);
    {
        // Adding the first item to an empty box makes that item current, which is not a choice.
        // showValues() must therefore follow the filling, to replace it with the stored codes.
        const QScopedValueRollback showing(m_showing, true);
        for (const SetBaseRateRules::CurrencyRow &row : SetBaseRateRules::readCurrencies(m_db, m_table)) {
            ComboBox1->addItem(row.code);
            ComboBox2->addItem(row.code);
        }
    }
    showValues();
    setChanged(false);
}

// Also updates the last code seen, so that a user who enters a refused code a second time is
// treated as making a new choice and is warned again.
void TSetBaseRate::choose(QComboBox *box, const QString &code)
{
    const QScopedValueRollback showing(m_showing, true);
    const int at = box->findText(code);
    // A code that is not in the list gives index -1, which clears the text. The edit text is
    // therefore set after the index, so that such a code still shows.
    box->setCurrentIndex(at);
    box->setEditText(code);
    (box == ComboBox1 ? m_shownHome : m_shownReference) = code;
}

void TSetBaseRate::showValues()
{
    // choose() sets the same flag and restores the value it found, so the flag stays true here
    // until both boxes are done.
    const QScopedValueRollback showing(m_showing, true);
    choose(ComboBox1, TolvaVars::BaseCurrency);
    HomeName->setText(TolvaVars::BaseCurrencyName);
    choose(ComboBox2, TolvaVars::CoreCurrency);
    ReferenceName->setText(TolvaVars::CoreCurrencyName);
}

// Reads the table afresh on each call, so a name edited elsewhere while the dialog is open is
// picked up. A typed code without a row gives an empty name unless it is the current reference
// code.
QString TSetBaseRate::nameOf(const QString &code)
{
    const std::vector<SetBaseRateRules::CurrencyRow> rows = SetBaseRateRules::readCurrencies(m_db, m_table);
    if (const SetBaseRateRules::CurrencyRow *row = SetBaseRateRules::findCurrency(rows, code))
        return row->name;
    return code == TolvaVars::CoreCurrency ? TolvaVars::CoreCurrencyName : QString();
}

void TSetBaseRate::setChanged(bool on)
{
    SaveButton->setEnabled(on);
    CancelButton->setEnabled(on);
}

void TSetBaseRate::ComboBox1Change()
{
    const QString code = ComboBox1->currentText();
    HomeName->setText(nameOf(code));
    if (code != TolvaVars::BaseCurrency)
        setChanged(true);
}

// The name is shown before the question, so the user sees what was picked while deciding. Yes only
// enables Save, and nothing is stored yet. Any other answer puts back the stored code and its
// name, but leaves the buttons alone, since a changed home currency may still be waiting to be
// saved.
void TSetBaseRate::ComboBox2Change()
{
    const QString code = ComboBox2->currentText();
    ReferenceName->setText(nameOf(code));
    if (code == TolvaVars::CoreCurrency)
        return;
    const QString warning = lines({QStringLiteral("***  !! WARNING !! WARNING !! WARNING !! WARNING !! WARNING !!  ***"),
                                   QString(),
                                   QStringLiteral("Changing the Reference currency will COMPREHENSIVELY distort your "
                                                  "accounts"),
                                   QStringLiteral("if ANY transaction entries have been made in ANY module of Borvane "
                                                  "Accounts."),
                                   QString(),
                                   QStringLiteral("Please think carefully about the consequences before proceeding."),
                                   QString(), QStringLiteral("Do you REALLY want to proceed wih this operation?")});
    if (Dialogs::messageDlg(warning, mtError, mbYesNo) == mrYes) {
        setChanged(true);
        return;
    }
    choose(ComboBox2, TolvaVars::CoreCurrency);
    ReferenceName->setText(TolvaVars::CoreCurrencyName);
}

void TSetBaseRate::CancelButtonClick()
{
    showValues();
    setChanged(false);
}

// Puts all its questions before the first write, so giving up at one of them changes nothing and
// leaves Save and Cancel enabled. An exception from saveChoice() also skips the reset of the
// buttons, so the edit still counts as unsaved.
bool TSetBaseRate::SaveButtonClick()
{
    const QString home = ComboBox1->currentText().trimmed();
    const QString reference = ComboBox2->currentText().trimmed();
    // With no home currency stored yet, there is nothing to change away from, so the first choice
    // is saved without this question.
    if (!TolvaVars::BaseCurrency.isEmpty() && TolvaVars::BaseCurrency != home) {
        const QString question = lines({QStringLiteral("********** WARNING **********"),
                                        QStringLiteral("Changing the Home Currency can"),
                                        QStringLiteral("have an unpredictable impact if"),
                                        QStringLiteral("any ledger entries have been"),
                                        QStringLiteral("made in another currency"), QString(),
                                        QStringLiteral("Do you want to proceed?")});
        if (Dialogs::messageDlg(question, mtConfirmation, mbYesNo) != mrYes)
            return false;
    }
    const bool referenceChanged = reference != TolvaVars::CoreCurrency;
    bool rebaseTable = false;
    if (referenceChanged) {
        const QString question = lines({QStringLiteral("You have chosen to change the Reference Currency."),
                                        QStringLiteral("Unless you have already adjusted the exchange rates for"),
                                        QStringLiteral("each currency in the currency table, the exchange rates"),
                                        QStringLiteral("will now be incorrect. Do you want to have them updated"),
                                        QStringLiteral("automatically for this company?")});
        const ModalResult answer = Dialogs::messageDlg(question, mtConfirmation, mbYes | mbNo | mbAbort);
        // Yes and No both save and differ only in whether the rates are recalculated. Abort, or
        // closing the box in another way, stops the save.
        if (answer != mrYes && answer != mrNo)
            return false;
        rebaseTable = answer == mrYes;
    }
    // The names come from the labels, so they are right only if the change handlers have run for
    // the codes now in the boxes.
    const SetBaseRateRules::Choice choice{home, HomeName->text(), reference, ReferenceName->text()};
    IniFile borvane(SettingsFiles::borvaneIni());
    SetBaseRateRules::saveChoice(m_db, m_table, choice, rebaseTable, borvane);
    setChanged(false);
    return true;
}

void TSetBaseRate::CloseButtonClick()
{
    reject();
}

// Escape and the window's close button reach QDialog::reject() as well as the Close button, so the
// question about unsaved changes sits here rather than in CloseButtonClick(). Returning without
// calling the base class keeps the dialog open.
void TSetBaseRate::reject()
{
    bool may = true;
    if (CancelButton->isEnabled())
        guarded([&] {
            may = Dialogs::messageDlg(CRMPrjConst::text(CRMPrjConst::EditInProgressCancelEdit), mtConfirmation,
                                      mbYesNo)
                  == mrYes;
        });
    if (!may)
        return;
    setChanged(false);
    QDialog::reject();
}

void TSetBaseRate::HelpButtonClick()
{
    Help::showContext(20920);
}
