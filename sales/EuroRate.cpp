/*
 * Edits the company's currency table in a grid, one row at a time. Table1's cursor and the grid's
 * current row are kept in step through m_rows, which holds one bookmark per loaded row. Add and
 * Edit open a row, leaving a rate cell works out its counterpart, and Save checks the row before
 * posting it; after Save, Cancel or Delete the grid is loaded afresh. Two flags steer the signals:
 * m_filling marks changes made by the program, and m_loading marks the opening of the window.
 */
#include "sales/EuroRate.h"

#include "core/CRMData.h"
#include "core/CRMPrjConst.h"
#include "core/CompanyTables.h"
#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TaxNames.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "sales/EuroRateRules.h"
#include "sales/Logging.h"
#include "widgets/GradientPanel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Without a database of its own the dialog uses the data module's, so CRMDataModule must exist by
// then.
engine::Database &companyDatabase(engine::Database *db)
{
    return db ? *db : *CRMDataModule->CRMDB;
}

const QString CodeField = QStringLiteral("Code");
const QString SymbolField = QStringLiteral("Symbol");
const QString CurrencyField = QStringLiteral("Currency");
const QString RateField = QStringLiteral("Conversion Rate");
const QString ReverseField = QStringLiteral("Reverse Rate");

// A rate typed with the machine's decimal separator or a point.
double readRate(const QString &text)
{
    // The machine's locale is tried first and the plain form second: where the decimal sign is a
    // comma, "1,25" is read at the first attempt. Text that neither accepts, an empty cell
    // included, counts as 0.
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

}

TEuroRate::TEuroRate(QWidget *owner, engine::Database *db) : QDialog(owner), m_db(companyDatabase(db))
{
    build();
    FormCreate();
}

TEuroRate::~TEuroRate() = default;

void TEuroRate::build()
{
    setObjectName(QStringLiteral("EuroRate"));
    setWindowTitle(QStringLiteral("Currency Conversion Table"));

    TopPanel = new GradientPanel(this);
    AddButton = new QPushButton(QStringLiteral("&Add"), TopPanel);
    DeleteButton = new QPushButton(QStringLiteral("&Delete"), TopPanel);
    EditButton = new QPushButton(QStringLiteral("&Edit"), TopPanel);
    CancelButton = new QPushButton(QStringLiteral("Ca&ncel"), TopPanel);
    SaveButton = new QPushButton(QStringLiteral("&Save"), TopPanel);
    CloseButton = new QPushButton(QStringLiteral("&Close"), TopPanel);
    HelpButton = new QPushButton(QStringLiteral("&Help"), TopPanel);
    auto *top = new QHBoxLayout(TopPanel);
    for (QPushButton *b : {AddButton, DeleteButton, EditButton, CancelButton, SaveButton, CloseButton, HelpButton}) {
        // Keeps Return, pressed to end a cell's edit, from pressing a button of the dialog as
        // well.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addStretch();

    BodyPanel = new GradientPanel(this);
    Grid = new QTableWidget(0, ColumnCount, BodyPanel);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->setWordWrap(false);   // a long rate is cut at the right, on one line
    // Starting widths only; FormCreate widens a column whose heading needs more room.
    const int widths[ColumnCount] = {43, 53, 147, 106, 106};
    const char *hints[ColumnCount] = {"Currency Code|Three letters e.g. GBP, USD, etc",
                                      "The currency symbol|Single character e.g. \u00a3, $, F, etc",
                                      "Description of the currency", "Rate versus Reference Currency",
                                      "Inverse of Conversion Rate column"};
    for (int c = 0; c < ColumnCount; ++c) {
        auto *heading = new QTableWidgetItem;
        // The short hint before "|" is the tooltip; the long one follows it.
        heading->setToolTip(QString::fromUtf8(hints[c]).section(u'|', 0, 0));
        Grid->setHorizontalHeaderItem(c, heading);
        Grid->setColumnWidth(c, widths[c]);
    }
    // Leaves room for the heading and six rows, however small the window is made.
    Grid->setMinimumHeight(Grid->horizontalHeader()->sizeHint().height() + 6 * Grid->verticalHeader()->defaultSectionSize()
                           + 4);

    auto *option = new QGroupBox(BodyPanel);
    auto *question = new QLabel(QStringLiteral("Recalculate currency conversions when editing transactions?"), option);
    auto *note = new QLabel(QStringLiteral("(This applies to Sales Invoice and Payment transactions.)"), option);
    RecalcNo = new QRadioButton(QStringLiteral("No"), option);
    RecalcNo->setToolTip(QStringLiteral("Use saved exchange rate when editing"));
    RecalcYes = new QRadioButton(QStringLiteral("Yes"), option);
    RecalcYes->setToolTip(QStringLiteral("Use current exchange rate when editing"));
    auto *optionLayout = new QVBoxLayout(option);
    optionLayout->addWidget(question);
    optionLayout->addWidget(note);
    auto *choices = new QHBoxLayout;
    choices->addWidget(RecalcNo);
    choices->addWidget(RecalcYes);
    choices->addStretch();
    optionLayout->addLayout(choices);

    auto *body = new QVBoxLayout(BodyPanel);
    body->addWidget(Grid, 1);
    body->addWidget(option);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    resize(560, 360);

    connect(AddButton, &QPushButton::clicked, this, guard([this] { AddButtonClick(); }));
    connect(DeleteButton, &QPushButton::clicked, this, guard([this] { DeleteButtonClick(); }));
    connect(EditButton, &QPushButton::clicked, this, guard([this] { EditButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(SaveButton, &QPushButton::clicked, this, guard([this] { SaveButtonClick(); }));
    connect(CloseButton, &QPushButton::clicked, this, guard([this] { CloseButtonClick(); }));
    connect(HelpButton, &QPushButton::clicked, this, guard([this] { HelpButtonClick(); }));
    connect(Grid, &QTableWidget::currentCellChanged, this, guard([this](int row) { rowChosen(row); }));
    // A cell's edit ends when its box is left.
    connect(Grid, &QTableWidget::cellChanged, this, guard([this](int row, int column) {
                // Without the first test, the rate written by the program would count as typed and
                // set off the opposite calculation, which would write again. The second leaves out
                // rows that are not being edited.
                if (m_filling || row != m_editRow)
                    return;
                if (column == RateColumn)
                    RateExit();
                else if (column == ReverseColumn)
                    ReverseRateExit();
            }));
}

void TEuroRate::FormCreate()
{
    const QScopedValueRollback loading(m_loading, true);
    applyFormLook(this);
    const char *headings[ColumnCount] = {"Code", "Symbol", "Currency", "Conversion Rate", "No. of EUR Per"};
    for (int c = 0; c < ColumnCount; ++c) {
        QString text = QString::fromLatin1(headings[c]);
        // Only the first "EUR" is replaced by the reference currency's code: with USD the heading
        // reads "No. of USD Per".
        if (c == ReverseColumn)
            text = TaxNames::replaceText(text, u"EUR", TolvaVars::CoreCurrency, TaxNames::Scope::First,
                                         Qt::CaseInsensitive);
        Grid->horizontalHeaderItem(c)->setText(text);
        // Wide enough for its heading in the font in use.
        Grid->setColumnWidth(c, std::max(Grid->columnWidth(c), Grid->horizontalHeader()->sectionSizeHint(c)));
    }
    Table1 = std::make_unique<engine::Table>(m_db, CompanyTables::StubTable(CompanyTables::Suffix::Currencies));
    // Runs while the table is still closed, and before fillGrid, which reads the reverse rate of
    // every row and needs the field to exist.
    upgrade();
    Table1->open();
    Table1->first();
    fillGrid();
    (TolvaVars::RecalcOnEdit ? RecalcYes : RecalcNo)->setChecked(true);
    setEditState(false);
}

void TEuroRate::upgrade()
{
    // A table made before the reverse rate existed gets it, each row the
    // inverse of its rate.
    if (EuroRateRules::addReverseRate(m_db, Table1->tableName()))
        qCInfo(lcSales) << "Added the reverse rate to" << Table1->tableName();
    // Called even when the field was there already, so rows that were left without a reverse rate
    // get one each time the window opens.
    EuroRateRules::fillEmptyReverseRates(m_db, Table1->tableName());
}

void TEuroRate::fillGrid()
{
    const QScopedValueRollback filling(m_filling, true);
    // Taken before the loop moves the cursor, so that the same record can be made current again
    // afterwards.
    const engine::Bookmark current = Table1->bookmark();
    m_rows.clear();
    Grid->setRowCount(0);
    int currentRowIndex = -1;
    for (Table1->first(); !Table1->eof(); Table1->next()) {
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        // Entry i belongs to grid row i; rowChosen and currentRow depend on this, so both lists
        // must grow together.
        m_rows.push_back(Table1->bookmark());
        if (m_rows.back().recordId == current.recordId)
            currentRowIndex = row;
        const QString texts[ColumnCount] = {
            Table1->fieldByName(CodeField).asString(), Table1->fieldByName(SymbolField).asString(),
            Table1->fieldByName(CurrencyField).asString(),
            EuroRateRules::shortestRateText(Table1->fieldByName(RateField).asFloat(), QLocale()),
            EuroRateRules::shortestRateText(Table1->fieldByName(ReverseField).asFloat(), QLocale())};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // Cells are read-only until makeRowEditable opens the row. Loading the grid again is
            // also what locks an edited row.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            Grid->setItem(row, c, item);
        }
    }
    if (m_rows.empty())
        return;
    if (currentRowIndex < 0)
        currentRowIndex = 0;
    // The loop has left the cursor at the end of the table. It is set here explicitly because
    // rowChosen ignores the grid's signal while m_filling is on. If the former record is not in
    // the list, the first row is taken.
    Table1->gotoBookmark(m_rows[size_t(currentRowIndex)]);
    Grid->setCurrentCell(currentRowIndex, 0);
}

void TEuroRate::rowChosen(int row)
{
    // While a row is edited the cursor has to stay on its record, even if the user clicks another
    // row. The range test covers the row being added, which has no bookmark yet, and -1 for no
    // row.
    if (m_filling || editing() || row < 0 || row >= int(m_rows.size()))
        return;
    Table1->gotoBookmark(m_rows[size_t(row)]);
}

int TEuroRate::currentRow() const
{
    // Looks up the table's record rather than the grid's selection, since Edit works on the record
    // at the cursor. An empty table gives -1.
    const engine::Bookmark b = Table1->bookmark();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].recordId == b.recordId)
            return int(i);
    return -1;
}

bool TEuroRate::editing() const
{
    // The Save button's state is the only record of an edit in progress, so it should be changed
    // through setEditState alone.
    return SaveButton->isEnabled();
}

void TEuroRate::setEditState(bool on)
{
    // Entering the edit state while the window opens leaves the buttons.
    if (m_loading && on)
        return;
    AddButton->setEnabled(!on);
    DeleteButton->setEnabled(!on);
    EditButton->setEnabled(!on);
    CancelButton->setEnabled(on);
    SaveButton->setEnabled(on);
    // With no edit row, a late cell change no longer calculates anything and Save refuses to run.
    if (!on)
        m_editRow = -1;
}

void TEuroRate::makeRowEditable(int row)
{
    const QScopedValueRollback filling(m_filling, true);
    for (int c = 0; c < ColumnCount; ++c) {
        QTableWidgetItem *item = Grid->item(row, c);
        // A row just inserted by Add has no items yet. After this loop each cell exists, which
        // setCellRate relies on.
        if (!item) {
            item = new QTableWidgetItem;
            Grid->setItem(row, c, item);
        }
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_editRow = row;
    // Done while m_filling is still set: editing() is not true yet at this point, so rowChosen
    // would otherwise act on the move.
    Grid->setCurrentCell(row, CodeColumn);
}

void TEuroRate::AddButtonClick()
{
    Table1->append();
    // The count before the insertion is the index of the new last row: with four rows, 4. That row
    // has no entry in m_rows until the grid is filled again.
    const int row = Grid->rowCount();
    {
        const QScopedValueRollback filling(m_filling, true);
        Grid->insertRow(row);
    }
    // The row is prepared before the buttons change, as setEditState(true) leaves m_editRow alone
    // and expects it to be set.
    makeRowEditable(row);
    setEditState(true);
    Grid->editItem(Grid->item(row, CodeColumn));
}

void TEuroRate::EditButtonClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    Table1->edit();
    makeRowEditable(row);
    setEditState(true);
}

void TEuroRate::DeleteButtonClick()
{
    if (m_rows.empty())
        return;
    const QString question = QStringList{QStringLiteral("********** WARNING **********"),
                                         QStringLiteral("Deleting a currency can have an"),
                                         QStringLiteral("unpredictable impact if entries"),
                                         QStringLiteral("have been made for that currency"),
                                         QStringLiteral("in any module!"), QString(),
                                         QStringLiteral("Do you want to proceed?")}
                                 .join(QStringLiteral("\r\n"));
    if (Dialogs::messageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    Table1->deleteRecord();
    // The bookmarks in m_rows still include the deleted record, so the whole list is made anew.
    fillGrid();
}

void TEuroRate::CancelButtonClick()
{
    // The record is given up before the grid is filled, so the typed values vanish and a row begun
    // with Add disappears.
    Table1->cancel();
    setEditState(false);
    fillGrid();
}

double TEuroRate::cellRate(int row, int column) const
{
    const QTableWidgetItem *item = Grid->item(row, column);
    return item ? readRate(item->text()) : 0.0;
}

void TEuroRate::setCellRate(int row, int column, double rate)
{
    const QScopedValueRollback filling(m_filling, true);
    // The text is written in the same locale that readRate tries first, so a calculated rate can
    // be read back. The cell must exist.
    Grid->item(row, column)->setText(EuroRateRules::shortestRateText(rate, QLocale()));
}

void TEuroRate::RateExit()
{
    // Typing 0.8 as the rate puts 1.25 into the reverse column. The cell is written under
    // m_filling, so the answer does not trigger ReverseRateExit.
    if (m_editRow >= 0)
        setCellRate(m_editRow, ReverseColumn, EuroRateRules::inverseRate(cellRate(m_editRow, RateColumn)));
}

void TEuroRate::ReverseRateExit()
{
    // The same in the other direction: a reverse rate of 4 gives a rate of 0.25. Whichever of the
    // two was changed last therefore decides both.
    if (m_editRow >= 0)
        setCellRate(m_editRow, RateColumn, EuroRateRules::inverseRate(cellRate(m_editRow, ReverseColumn)));
}

bool TEuroRate::SaveButtonClick()
{
    // The result is true only when the row was posted; each refusal returns false and leaves the
    // edit open, so the user can correct the row.
    if (!editing() || m_editRow < 0)
        return false;
    // A box still being typed in is left first, as a click on Save leaves it.
    SaveButton->setFocus();
    const int row = m_editRow;
    auto text = [this, row](int column) {
        const QTableWidgetItem *item = Grid->item(row, column);
        return item ? item->text().trimmed() : QString();
    };
    // Read only after the focus has moved, so that the text of a box just left, and the rate
    // calculated from it, are included.
    EuroRateRules::RowValues values{text(CodeColumn), cellRate(row, RateColumn), cellRate(row, ReverseColumn)};
    const EuroRateRules::PostCheck check =
        EuroRateRules::checkRow(values, TolvaVars::CoreCurrency, TolvaVars::BaseCurrency);
    if (check.verdict == EuroRateRules::PostCheck::InvalidCode) {
        Dialogs::messageDlg(QStringLiteral("Invalid Currency Code!"), mtError, mbCancel);
        return false;
    }
    // Unlike the other two findings this one does not stop the save: the corrected rate is shown
    // in the grid, the user is told, and the work goes on with it.
    if (check.referenceRateForced) {
        setCellRate(row, RateColumn, values.conversionRate);
        Dialogs::messageDlg(EuroRateRules::referenceRateWarning(TolvaVars::CoreCurrency), mtError, mbOK);
    }
    if (check.verdict == EuroRateRules::PostCheck::ZeroRate) {
        Dialogs::messageDlg(QStringLiteral("A conversion rate of 0 cannot be used: every conversion divides by it."),
                            mtError, mbOK);
        return false;
    }
    // The record gets its values only after the checks, so a refused row has changed nothing in
    // it.
    Table1->fieldByName(CodeField).setValue(values.code);
    Table1->fieldByName(SymbolField).setValue(text(SymbolColumn));
    Table1->fieldByName(CurrencyField).setValue(text(CurrencyColumn));
    Table1->fieldByName(RateField).setValue(values.conversionRate);
    Table1->fieldByName(ReverseField).setValue(values.reverseRate);
    // Comes before the settings below, so an error in posting leaves "Borvane.Ini" as it was.
    Table1->post();

    IniFile borvane(SettingsFiles::borvaneIni());
    // Only the home currency's rate is also kept in the settings; saving another currency leaves
    // the published one alone.
    if (check.isHome)
        EuroRateRules::publishHomeRate(values.conversionRate, borvane);
    // The answer to the recalculation question is stored along with a saved row, whichever
    // currency that row holds.
    EuroRateRules::storeRecalcOnEdit(RecalcYes->isChecked(), borvane);
    setEditState(false);
    fillGrid();
    return true;
}

void TEuroRate::CloseButtonClick()
{
    // Takes the same way out as Escape and the window's own close button, which QDialog also sends
    // through reject, so the question about an open edit is asked in each case.
    reject();
}

void TEuroRate::reject()
{
    // Declared outside because the function passed to guarded can only return from itself; the
    // decision to stay open has to be made after it.
    bool may = true;
    guarded([&] {
        if (editing()) {
            // Yes gives up the edit and closes the window; No keeps both the window and the typed
            // values.
            may = Dialogs::messageDlg(CRMPrjConst::text(CRMPrjConst::EditInProgressCancelEdit), mtConfirmation,
                                      mbYesNo)
                  == mrYes;
            if (may) {
                Table1->cancel();
                setEditState(false);
            }
        }
    });
    if (!may)
        return;
    // Reached only when no edit is left open or the user has agreed to drop it.
    guarded([&] { Table1->close(); });
    // The base class is named explicitly, as a plain reject() would call this method again.
    QDialog::reject();
}

void TEuroRate::HelpButtonClick()
{
    Help::showContext(20910);
}
