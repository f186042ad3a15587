/*
 * Shows the tax codes of a company table as lines of description and rate and lets the user change
 * them in an explicit edit mode. Opening the dialog loads the rows and locks the boxes; Edit
 * unlocks them, and Save checks all lines before it writes any, then refreshes the program's
 * shared tax rates and locks them again. Which mode is on is read from the Save button's enabled
 * state, and every way of closing passes through reject, which asks first while editing.
 */
#include "sales/VATTable.h"

#include "core/CRMData.h"
#include "core/CRMPrjConst.h"
#include "core/CompanyTables.h"
#include "core/FormLook.h"
#include "core/TaxNames.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Logging.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "sales/Logging.h"
#include "sales/VATTableRules.h"
#include "widgets/GradientPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Without a database the one of CRMDataModule is used. It is dereferenced at once, in the
// constructor's initialiser list, so the data module must exist by then.
engine::Database &companyDatabase(engine::Database *db)
{
    return db ? *db : *CRMDataModule->CRMDB;
}

// Every "VAT" in any letter case becomes Tax1Name, unless Tax1Name is "VAT".
QString taxName(const QString &text)
{
    // With Tax1Name set to "GST", "VAT Code" becomes "GST Code", so the captions in this file can
    // all be written with "VAT".
    const QString vat = CRMPrjConst::text(CRMPrjConst::VAT);
    if (TolvaVars::Tax1Name == vat)
        return text;
    return TaxNames::replaceText(text, vat, TolvaVars::Tax1Name, TaxNames::Scope::All, Qt::CaseInsensitive);
}

// At most `limit` characters are typed into a box; a longer text stored
// before is shown whole and kept unless the user shortens it (a maximum
// length on the box would cut it when shown and so on the next save).
void limitTyping(QLineEdit *box, int limit)
{
    QObject::connect(box, &QLineEdit::textEdited, box, [box, limit](const QString &text) {
        const QString before = box->property("limitTyping.before").toString();
        if (text.size() > limit && text.size() > before.size()) {
            // setText moves the cursor to the end, so its place is worked out first: with 10
            // characters before and an eleventh typed at position 4, the cursor stands at 5 and
            // returns to 5 - 1 = 4.
            const int cursor = box->cursorPosition() - int(text.size() - before.size());
            box->setText(before);
            box->setCursorPosition(std::max(0, cursor));
            return;
        }
        box->setProperty("limitTyping.before", text);
    });
    // textEdited is not emitted for text set from code, so this second signal is needed. setText
    // clears the modified flag, which is how a text put in by load() is recognised and becomes the
    // one to compare with.
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString &text) {
        if (!box->isModified())
            box->setProperty("limitTyping.before", text);
    });
}

constexpr int TypedDescriptionLength = 10;

}

TVATTable::TVATTable(QWidget *owner, engine::Database *db)
    : QDialog(owner), m_db(companyDatabase(db)),
      m_tableName(CompanyTables::StubTable(CompanyTables::Suffix::TaxCodes))
{
    build();
    FormCreate();
}

TVATTable::~TVATTable() = default;

void TVATTable::build()
{
    setObjectName(QStringLiteral("VATTable"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    TopPanel = new GradientPanel(this);
    CloseButton = new QPushButton(QStringLiteral("&Close"), TopPanel);
    EditButton = new QPushButton(QStringLiteral("&Edit"), TopPanel);
    SaveButton = new QPushButton(QStringLiteral("&Save"), TopPanel);
    HelpButton = new QPushButton(QStringLiteral("&Help"), TopPanel);
    auto *top = new QHBoxLayout(TopPanel);
    // None of the buttons may become the default, or Return in a description or rate box would
    // press one of them.
    for (QPushButton *b : {EditButton, SaveButton, CloseButton, HelpButton}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addStretch();

    BodyPanel = new GradientPanel(this);
    auto *grid = new QGridLayout(BodyPanel);
    CodeHeading = new QLabel(BodyPanel);
    grid->addWidget(CodeHeading, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Description"), BodyPanel), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Rate %"), BodyPanel), 0, 2);
    // All lines are created once and load() shows as many as there are codes. Grid row 0 holds the
    // headings, hence i + 1.
    for (int i = 0; i < Lines; ++i) {
        CodeLabels[size_t(i)] = new QLabel(BodyPanel);
        CodeLabels[size_t(i)]->setAlignment(Qt::AlignCenter);
        DescriptionEdits[size_t(i)] = new QLineEdit(BodyPanel);
        limitTyping(DescriptionEdits[size_t(i)], TypedDescriptionLength);
        RateEdits[size_t(i)] = new QLineEdit(BodyPanel);
        RateEdits[size_t(i)]->setAlignment(Qt::AlignRight);
        // Sizes the box for the sample text in the current font plus 12 pixels. This is only its
        // width; the range of a rate is checked on saving.
        RateEdits[size_t(i)]->setFixedWidth(RateEdits[size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("99999.9")) + 12);
        grid->addWidget(CodeLabels[size_t(i)], i + 1, 0);
        grid->addWidget(DescriptionEdits[size_t(i)], i + 1, 1);
        grid->addWidget(RateEdits[size_t(i)], i + 1, 2);
    }
    grid->setColumnStretch(1, 1);
    // Tab order follows the lines: description, then rate.
    for (int i = 0; i < Lines; ++i) {
        setTabOrder(DescriptionEdits[size_t(i)], RateEdits[size_t(i)]);
        if (i + 1 < Lines)
            setTabOrder(RateEdits[size_t(i)], DescriptionEdits[size_t(i) + 1]);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    resize(360, 380);

    connect(EditButton, &QPushButton::clicked, this, guard([this] { EditButtonClick(); }));
    connect(SaveButton, &QPushButton::clicked, this, guard([this] { SaveButtonClick(); }));
    connect(CloseButton, &QPushButton::clicked, this, guard([this] { CloseButtonClick(); }));
    connect(HelpButton, &QPushButton::clicked, this, guard([this] { HelpButtonClick(); }));
}

void TVATTable::FormCreate()
{
    applyFormLook(this);
    setWindowTitle(taxName(QStringLiteral("VAT Table Maintenance")));
    CodeHeading->setText(taxName(QStringLiteral("VAT Code")));
    EditButton->setToolTip(taxName(QStringLiteral("Edit the VAT table")));
    for (int i = 0; i < Lines; ++i) {
        DescriptionEdits[size_t(i)]->setToolTip(taxName(QStringLiteral("Description of VAT Code")));
        RateEdits[size_t(i)]->setToolTip(taxName(QStringLiteral("Percentage VAT rate")));
    }
    load();
    setEditing(false);
}

// Rows and lines are matched by position alone. m_rows is the count that saving later runs to, and
// it indexes the box arrays, so it must not exceed Lines.
void TVATTable::load()
{
    const std::vector<VATTableRules::TaxCodeRow> rows = VATTableRules::readTaxCodes(m_db, m_tableName);
    m_rows = int(rows.size());
    for (int i = 0; i < Lines; ++i) {
        const bool shown = i < m_rows;
        CodeLabels[size_t(i)]->setVisible(shown);
        DescriptionEdits[size_t(i)]->setVisible(shown);
        RateEdits[size_t(i)]->setVisible(shown);
        if (!shown)
            continue;
        CodeLabels[size_t(i)]->setText(rows[size_t(i)].code);
        DescriptionEdits[size_t(i)]->setText(rows[size_t(i)].description);
        RateEdits[size_t(i)]->setText(VATTableRules::shownRate(rows[size_t(i)].rate));
    }
}

// There is no separate flag for the mode: enabling or disabling SaveButton anywhere but in
// setEditing would change what this returns.
bool TVATTable::editing() const
{
    return SaveButton->isEnabled();
}

void TVATTable::setEditing(bool on)
{
    SaveButton->setEnabled(on);
    EditButton->setEnabled(!on);
    // Disabling the panel disables every box on it, so the lines need no handling of their own.
    BodyPanel->setEnabled(on);
}

void TVATTable::EditButtonClick()
{
    setEditing(true);
    // A disabled box cannot take the focus, so this has to follow setEditing(true). With no rows
    // the first box is hidden and is left alone.
    if (m_rows > 0)
        DescriptionEdits[0]->setFocus();
}

bool TVATTable::SaveButtonClick()
{
    // All lines are prepared before anything is written: one rate out of range ends the save with
    // the table untouched and edit mode still on, and the focus goes to that rate. The lines stay
    // in row order, as both the writing and the loop after it rely on position.
    std::vector<VATTableRules::PreparedLine> lines;
    for (int i = 0; i < m_rows; ++i) {
        VATTableRules::PreparedLine p = VATTableRules::prepareLine(
            {DescriptionEdits[size_t(i)]->text(), RateEdits[size_t(i)]->text()});
        if (!p.fits) {
            // The field holds three characters: 0.0 to 99.9 percent.
            Dialogs::messageDlg(QStringLiteral("The rate of code %1 must lie between 0.0 and 99.9 percent.")
                                    .arg(CodeLabels[size_t(i)]->text()),
                                mtError, mbOK);
            RateEdits[size_t(i)]->setFocus();
            return false;
        }
        lines.push_back(p);
    }
    VATTableRules::writeTaxCodes(m_db, m_tableName, lines);
    // Reached only when the write has not thrown, so the shared rates do not run ahead of the
    // table. They are held in tenths of a percent: 17.5 becomes 175. A rate text that was no
    // number is replaced by 0.0 on screen.
    for (int i = 0; i < m_rows; ++i) {
        if (!lines[size_t(i)].wasNumber)
            RateEdits[size_t(i)]->setText(QStringLiteral("0.0"));
        TolvaVars::TaxRates[size_t(i)] = lines[size_t(i)].tenths;
    }
    setEditing(false);
    return true;
}

bool TVATTable::mayClose()
{
    if (!editing())
        return true;
    // Only a clear Yes lets the dialog go; any other answer keeps the edit open.
    return Dialogs::messageDlg(CRMPrjConst::text(CRMPrjConst::EditInProgressCancelEdit), mtConfirmation, mbYesNo)
           == mrYes;
}

void TVATTable::CloseButtonClick()
{
    reject();
}

// Close, Escape and the close box all end here; while editing they ask first.
void TVATTable::reject()
{
    // Starts as false so that an exception in mayClose leaves the dialog open instead of dropping
    // the edit.
    bool may = false;
    guarded([&] { may = mayClose(); });
    if (!may)
        return;
    setEditing(false);   // asked once: nothing asks again on the way out
    QDialog::reject();
}

void TVATTable::HelpButtonClick()
{
    Help::showContext(19016);
}
