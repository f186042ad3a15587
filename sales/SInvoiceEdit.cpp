// The sales invoice window: adding and editing (the edit buffer and its line
// rules), saving, cancelling and deleting.
#include "sales/SInvoice.h"
#include "sales/LedgerDates.h"
#include "sales/LedgerFlags.h"
#include "sales/LedgerMoney.h"
#include "sales/LedgerNumbers.h"
#include "sales/Logging.h"

#include "core/CRMData.h"
#include "core/CRMPrjConst.h"
#include "core/CompanyTables.h"
#include "core/CurrencySettings.h"
#include "core/EventsUpDate.h"
#include "core/PickLists.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "engine/TableAccess.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/IniFile.h"
#include "platform/ScopedFlag.h"
#include "widgets/DateBox.h"
#include "widgets/DbGrid.h"
#include "widgets/RecordButtonBar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// The buffer's column names, shared by the loading in EditButtonClick, the line rules and
// bufferLines, so they must match the names the buffer table was created with.
const QString fLine = QStringLiteral("Line");
const QString fDescription = QStringLiteral("Item/Description");
const QString fQty = QStringLiteral("Qty");
const QString fVat = QStringLiteral("VAT");
const QString fT2 = QStringLiteral("T2");
const QString fUnit = QStringLiteral("Unit Cost");
const QString fTotal = QStringLiteral("Total Cost");
// The invoice number as ST, SI and RT keep it (`Invoice` String 10).
constexpr int InvoiceNumberLength = 10;


// Dereferences the data module and its database without a test, so both must exist before any
// method here runs.
engine::Database &accounts()
{
    return *CRMDataModule->QZ2DB;
}

// Wait cursor for the length of a scope. Qt stacks override cursors, so nested ones undo
// themselves in turn. Inside a try block, unwinding destroys it before the catch part runs, so the
// messages shown there appear under the normal cursor.
class Hourglass
{
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

bool editingRow(engine::Dataset &d)
{
    return engine::isEditing(d);
}

// Whether this user may add invoices: the header table must take new rows.
// Not finding out is logged and lets the Add go on (its save will tell).
bool mayAddInvoices()
{
    try {
        return engine::mayAppendRows(accounts(), TolvaVars::AccountsFileCore + CompanyTables::Suffix::InvoiceHeaders);
    } catch (...) {
        engine::logCaughtFailure(lcSales(), "Finding out whether invoices may be added");
        return true;
    }
}

}

// Add needs nothing but browse mode, while Edit and Delete also need an invoice to work on: a
// null, closed or empty RTran leaves both disabled. Cancel and Save are the exact opposite of Add.
void TSalesInvoice::setEditButtons(bool editing)
{
    const bool shown = !editing && RTran && RTran->isActive() && !RTran->isEmpty();
    Buttons->setButtonEnabled(RecordButtonBar::Add, !editing);
    Buttons->setButtonEnabled(RecordButtonBar::Edit, shown);
    Buttons->setButtonEnabled(RecordButtonBar::Delete, shown);
    Buttons->setButtonEnabled(RecordButtonBar::Cancel, editing);
    Buttons->setButtonEnabled(RecordButtonBar::Save, editing);
    updatePrintButtons(editing);
}

// Starts an edit with an empty buffer. The remembered lines go as well: bufferLines returns them
// while a row is being typed, and would otherwise hand out the previous invoice's lines during the
// first new one.
void TSalesInvoice::openBuffer()
{
    m_postedLines.clear();
    Temp->close();
    Temp->emptyTable();
    Temp->open();
}

// Add and Edit both pass through here once their own state is set, and leaveEditMode is the
// counterpart: a control unlocked here has to be locked again there. The edit flag is set before
// BindLineGrid, just as it is cleared before that call on the way out.
void TSalesInvoice::enterEditControls()
{
    m_editMode = true;
    // Must come before the length limit, because a combo box has no line edit, and lineEdit()
    // returns null, until it is editable.
    InvoiceEdit->setEditable(true);
    // As long as the stored number may be: a longer one would be cut short.
    InvoiceEdit->lineEdit()->setMaxLength(InvoiceNumberLength);
    for (QLineEdit *e : {Person, DBEditGRN, terms})
        e->setReadOnly(false);
    BindLineGrid();
    DBGrid1->setReadOnly(false);
    DBGrid1->setFocusPolicy(Qt::StrongFocus);
    // Disabling the parent widget disables the sort buttons inside it, so the order of the
    // invoices cannot be switched during an edit. Add and Edit choose the first button before they
    // get here.
    RadioGroup1->button(0)->parentWidget()->setEnabled(false);
    setEditButtons(true);
}

void TSalesInvoice::readRates()
{
    // The home rate as the shared settings file holds it now (the currency
    // windows and the accounting product write it there); a file without a
    // usable rate leaves the rate in force.
    rereadCurrencyRate(IniFile(SettingsFiles::borvaneIni()));
    LoadVATCodes();
    EuroCurr->close();
    EuroCurr->open();
    // The choice is kept by its text, since refilling the list can move the indexes. A currency
    // that is no longer listed gives -1 from findText and leaves nothing selected.
    const QString shown = CurrencyEdit->currentText();
    FillCurrencyList();
    CurrencyEdit->setCurrentIndex(CurrencyEdit->findText(shown));
}

// Prepares an empty invoice: permission, present rates, first sort order, empty buffer, then blank
// boxes. Nothing is written to the accounts here; that waits for SaveButtonClick.
void TSalesInvoice::AddButtonClick()
{
    if (!mayAddInvoices()) {
        Dialogs::messageDlg(QStringLiteral("You are not authorised to add transactions"), mtError, {mbOK});
        return;
    }
    // The tax and currency rates as they stand now, not as the window
    // found them when it opened: another user may have changed them.
    readRates();
    RadioGroup1->button(0)->setChecked(true);
    RadioGroup1Click();
    // Focus moves while m_editMode and m_adding are still false, so the invoice box's enter and
    // leave rules return at once instead of proposing a number or complaining about an empty one.
    EditCust->setFocus();
    {
        // With signals blocked, emptying the box does not count as the user choosing a customer.
        const QSignalBlocker block(EditCust);
        EditCust->setCurrentIndex(-1);
    }
    m_adding = true;
    m_editing = false;
    // The first new line is counted up to 1. The remembered line number below starts at -1, which
    // no line can have, so no old description can match.
    m_lineCounter = 0;
    m_lastDescription.clear();
    m_lastDescriptionLine = -1;
    openBuffer();
    enterEditControls();
    Buttons->setButtonEnabled(RecordButtonBar::First, true);
    Buttons->setButtonEnabled(RecordButtonBar::Prior, true);
    Buttons->setButtonEnabled(RecordButtonBar::Last, false);
    Buttons->setButtonEnabled(RecordButtonBar::Next, false);
    SDetail->close();
    {
        const QSignalBlocker block(DateCtl);
        DateCtl->setDate(QDate::currentDate());
    }
    // Until a customer is chosen the due date is simply today; EditCustExit then replaces it with
    // the invoice date plus the customer's due days.
    DewDate->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    InvoiceEdit->setCurrentIndex(-1);
    // The box has to be really empty, because InvoiceEditEnter proposes a number only when it
    // finds no text.
    InvoiceEdit->setEditText(QString());
    CurrencyEdit->setCurrentIndex(-1);
    // No currency is in force yet, so amounts are taken at rate 1 until CurrencyEditExit selects
    // one.
    m_currencyCode.clear();
    m_currencyRate = 1;
    Person->setText(TolvaVars::LogonUserID);
    DBEditGRN->clear();
    terms->clear();
    for (QLineEdit *e : {CustName, CustAddress, CustCity, CustCountry})
        e->clear();
    for (QLabel *l : {NetTotal, VATTotal, Label22, GrandTotal, AmtPaid, BalDue})
        l->clear();
    // A new invoice has no stored records to point to. SaveButtonClick passes these values on only
    // when m_editing is set.
    m_editMainDate = 0;
    m_editMainTransaction = 0;
    m_editHeaderTransaction = 0;
}

// An invoice posted in the accounts is changed there only, by a credit note.
bool TSalesInvoice::refusePosted()
{
    // Returns true when the action must stop, the user having been told. Edit calls it before
    // locking the header and Delete before asking for confirmation, so a posted invoice is left
    // untouched.
    if (!Ledger::isPostedInAccounts(RTran->fieldByName(QStringLiteral("Posted or Freq")).asString()))
        return false;
    Dialogs::messageDlg(QStringLiteral("THIS INVOICE HAS BEEN POSTED!") + CRMPrjConst::CR.toString()
                            + QStringLiteral("(Enter a Credit Note to reverse)"),
                        mtInformation, {mbOK});
    return true;
}

// Locks the stored header, remembers what identifies the invoice, copies its lines into the buffer
// and works out the rates it was stored at. From the lock onward, a failure has to end in
// leaveEditMode, which releases it.
void TSalesInvoice::EditButtonClick()
{
    if (!RTran->isActive() || RTran->isEmpty() || !STran->isActive() || STran->isEmpty())
        return;
    if (refusePosted())
        return;
    readRates();
    RadioGroup1->button(0)->setChecked(true);
    RadioGroup1Click();
    try {
        Hourglass busy;
        // Putting the header row in edit state takes its lock, which is held through the whole
        // edit and still during postInvoice. The row itself is not posted from here: leaveEditMode
        // cancels it, both after a save and after a cancel.
        STran->edit();
    } catch (const EDBISAMEngineError &e) {
        engine::logCaughtFailure(lcSales(), "Locking the invoice for an edit");
        // A lock held elsewhere gets its own message, as the user can simply try again later;
        // other engine errors get the general one. In both cases the window is still browsing.
        if (e.ErrorCode == engine::RecordLocked)
            Dialogs::showMessage(CRMPrjConst::joinLines({CRMPrjConst::RecordLockedLine1,
                                                         CRMPrjConst::RecordLockedEditLine2},
                                                        CRMPrjConst::CR));
        else
            Dialogs::showMessage(CRMPrjConst::text(CRMPrjConst::CannotLockForEdit));
        return;
    } catch (...) {
        engine::logCaughtFailure(lcSales(), "Locking the invoice for an edit");
        return;
    }
    Hourglass busy;
    // What the invoice is now, before any box can be left: the invoice box's
    // check lets its own number pass.
    m_editInvoice = RTran->fieldByName(QStringLiteral("Invoice")).asString();
    m_editCurrency = RTran->fieldByName(QStringLiteral("Currency")).asString();
    openBuffer();
    m_adding = false;
    m_lineCounter = 0;
    m_lastDescription.clear();
    m_lastDescriptionLine = -1;
    // These values find the stored records again at save time and travel to postInvoice in
    // draft.edited. The header's transaction is kept unrounded, and its group selects the lines
    // loaded below.
    m_editMainDate = Ledger::round(RTran->fieldByName(QStringLiteral("Date")).asFloat());
    m_editMainTransaction = Ledger::round(RTran->fieldByName(QStringLiteral("Transaction")).asFloat());
    m_editHeaderTransaction = STran->fieldByName(QStringLiteral("Transaction")).asFloat();
    enterEditControls();
    // While this flag is up the line rules stay silent. Otherwise TempNewRecord would number the
    // rows too, TempBeforePost would rework stored prices and ask about stored zero-value lines,
    // and TempAfterPost would total after each row.
    ScopedFlag loading(m_loading);
    try {
        for (const Invoicing::InvoiceLine &l : Invoicing::storedLines(
                 accounts(), TolvaVars::AccountsFileCore, Ledger::transactionGroup(m_editHeaderTransaction))) {
            // Lines are numbered afresh from 1 in the order they are read. Three stored lines
            // become 1, 2 and 3, the counter stays at 3, and the next line added gets 4.
            ++m_lineCounter;
            Temp->append();
            Temp->fieldByName(fLine).setValue(m_lineCounter);
            Temp->fieldByName(fDescription).setValue(l.description);
            Temp->fieldByName(fQty).setValue(l.quantity);
            Temp->fieldByName(fVat).setValue(l.vat);
            Temp->fieldByName(fT2).setValue(l.t2);
            Temp->fieldByName(fUnit).setAsCurrency(l.unitCost);
            Temp->fieldByName(fTotal).setAsCurrency(l.totalCost);
            Temp->post();
        }
    } catch (...) {
        // The edit ends without a word, the lock released, the window browsing.
        engine::logCaughtFailure(lcSales(), "Loading the invoice's lines for an edit");
        loading.restore();
        // No refresh is asked for, because nothing stored has changed. m_editing is still false at
        // this point, since it is set only after the lines are in.
        guarded([this] { leaveEditMode(false); });
        return;
    }
    loading.restore();
    Temp->first();
    EditCust->setFocus();
    // Works out the rates this entry was stored with from its own rate and amount fields, with the
    // present rates passed along as the second argument. The result goes to postInvoice with the
    // edited invoice, so it must be taken before the user changes anything.
    m_storedRates = Ledger::storedRates(
        Ledger::StoredEntry{RTran->fieldByName(QStringLiteral("ThisRate")).asFloat(),
                            RTran->fieldByName(QStringLiteral("BaseRate")).asFloat(),
                            RTran->fieldByName(QStringLiteral("Amount1")).asFloat(),
                            RTran->fieldByName(QStringLiteral("BaseAmount1")).asFloat(),
                            RTran->fieldByName(QStringLiteral("EurAmount1")).asFloat()},
        Ledger::Rates{m_currencyRate, TolvaVars::CurrencyRate});
    m_currencyCode = m_editCurrency;
    // Set once the loading has succeeded and before the totals are shown, so showTotals sees the
    // complete edit state.
    m_editing = true;
    showTotals();
}

// Any answer but Yes, including closing the question, keeps the edit and its lock.
void TSalesInvoice::CancelButtonClick()
{
    if (!m_editMode)
        return;
    if (Dialogs::messageDlg(QStringLiteral("Really cancel this edit?"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    leaveEditMode(true);
    EditCust->setFocus();
}

// The one way out of edit mode, for cancel, save and a failed load. Open work is dropped before
// the flags change: first the cell editor, then the buffer row, then the header lock. Pass refresh
// as true when the caller does not read RTran again itself; SaveButtonClick does, so it passes
// false.
void TSalesInvoice::leaveEditMode(bool refresh)
{
    // A cell editor left open would outlive the buffer it edits.
    DBGrid1->discardEditing();
    if (Temp->isActive() && editingRow(*Temp))
        Temp->cancel();
    // This releases the header lock taken in EditButtonClick. An invoice being added holds none,
    // and the test skips it.
    if (STran->isActive() && editingRow(*STran))
        STran->cancel();
    m_editMode = false;
    Temp->close();
    m_adding = false;
    m_editing = false;
    InvoiceEdit->setEditable(false);
    for (QLineEdit *e : {Person, DBEditGRN, terms})
        e->setReadOnly(true);
    DBGrid1->setReadOnly(true);
    DBGrid1->setFocusPolicy(Qt::ClickFocus);
    BindLineGrid();
    RadioGroup1->button(0)->parentWidget()->setEnabled(true);
    setEditButtons(false);
    if (refresh) {
        // The flag covers just the re-read. It is down again before the move to a main record, as
        // the refreshed cursor may stand on a record that is not one.
        ScopedFlag suppressing(m_suppress);
        RTran->refresh();
        suppressing.restore();
        landOnMainForward();
    }
    showRecord();
    updateNavigation();
}

// Reads the buffer by walking its cursor, then puts the cursor back. A null or closed buffer gives
// an empty list. While a row is being typed the result is the previous reading, so a caller that
// needs the final lines must post or cancel that row first, as SaveButtonClick does.
std::vector<Invoicing::InvoiceLine> TSalesInvoice::bufferLines()
{
    std::vector<Invoicing::InvoiceLine> lines;
    if (!Temp || !Temp->isActive())
        return lines;
    // Walking would post the line being typed: it counts once posted, and
    // meanwhile the lines as last read stand.
    if (editingRow(*Temp))
        return m_postedLines;
    const engine::Bookmark at = Temp->bookmark();
    // Keeps the grid from following the walk row by row. It must be paired with enableControls
    // below, after the cursor is back in place.
    Temp->disableControls();
    for (Temp->first(); !Temp->eof(); Temp->next()) {
        Invoicing::InvoiceLine l;
        l.line = Temp->fieldByName(fLine).asInteger();
        l.description = Temp->fieldByName(fDescription).asString();
        l.quantity = Temp->fieldByName(fQty).asFloat();
        l.vat = Temp->fieldByName(fVat).asString();
        l.t2 = Temp->fieldByName(fT2).asString();
        l.unitCost = Temp->fieldByName(fUnit).asCurrency();
        l.totalCost = Temp->fieldByName(fTotal).asCurrency();
        lines.push_back(l);
    }
    if (at.isValid())
        Temp->gotoBookmark(at);
    Temp->enableControls();
    // This copy is what the next call returns if a row is then being typed.
    m_postedLines = lines;
    return lines;
}

// Line rules ------------------------------------------------------------

void TSalesInvoice::TempNewRecord()
{
    // The loader in EditButtonClick numbers its rows itself.
    if (m_loading)
        return;
    // Tested before counting, so a refused line leaves the counter as it was; the exception stops
    // the append.
    if (m_lineCounter >= Ledger::MaxSequence)
        throw EDBISAMEngineError(engine::InvalidOperation, QStringLiteral("Maximum number of lines per invoice is 99"));
    ++m_lineCounter;
    Temp->fieldByName(fLine).setValue(m_lineCounter);
    DBGrid1->selectColumn(1);
}

// A new line at the end of the buffer: what the open cell holds goes into
// the line being typed, which is posted, and the lines in view are read
// while the buffer still browses.
void TSalesInvoice::appendLine()
{
    DBGrid1->finishEditing();
    // Down or Insert in a quantity or price cell leaves the line as moving
    // up or down does.
    LeaveLineRow(DBGrid1->currentIndex().column());
    // A new line nothing was typed into is dropped, not stored blank.
    if (editingRow(*Temp)) {
        // If TempBeforePost refuses the row, its exception leaves this method here and no new line
        // is started.
        if (Temp->isModified())
            Temp->post();
        else
            Temp->cancel();
    }
    DBGrid1->readVisibleRows();
    Temp->append();
}

// Makes price and total agree before a row is stored, with the total leading. With a quantity of 4
// and a total of 10.00, the price is worked out again from those two, whatever was typed. A row
// with neither quantity nor total passes unchanged, which is how a plain text line gets through.
void TSalesInvoice::TempBeforePost()
{
    if (m_loading)
        return;
    const engine::Currency total = Temp->fieldByName(fTotal).asCurrency();
    const double qty = Temp->fieldByName(fQty).asFloat();
    if (total.count() != 0) {
        Temp->fieldByName(fUnit).setAsCurrency(Invoicing::unitPriceOfTotal(total, qty));
    } else if (qty != 0) {
        // Reached with a quantity but no total. Any answer but Yes throws, which stops the post
        // and whatever action caused it. After Yes the price is zeroed too, so a line of quantity
        // 3 and price 5.00 is not stored with a total of 0.
        if (Dialogs::messageDlg(QStringLiteral("CONFIRM ZERO VALUE LINE!"), mtConfirmation, {mbYes, mbNo}) != mrYes)
            throw Invoicing::LineRefused();
        Temp->fieldByName(fTotal).setValue(0.0);
        Temp->fieldByName(fUnit).setValue(0.0);
    }
}

void TSalesInvoice::TempAfterPost()
{
    // Bulk posts are totalled once by whoever raised the flag: EditButtonClick after loading,
    // TempAfterDelete after renumbering.
    if (m_loading)
        return;
    showTotals();
}

void TSalesInvoice::TempAfterDelete()
{
    if (m_saving || m_loading)
        return;
    // Renumbering comes first so that the lines read for the totals already carry their new
    // numbers.
    renumberBuffer();
    showTotals();
}

void TSalesInvoice::renumberBuffer()
{
    const engine::Bookmark at = Temp->bookmark();
    Temp->disableControls();
    int n = 0;
    for (Temp->first(); !Temp->eof(); Temp->next()) {
        ++n;
        if (Temp->fieldByName(fLine).asInteger() != n) {
            // Without the flag, posting a zero-value line would ask for confirmation again, and
            // totalling after the post would start in the middle of this walk. The rollback
            // restores the earlier value even if the post throws.
            const QScopedValueRollback<bool> loading(m_loading, true);
            Temp->edit();
            Temp->fieldByName(fLine).setValue(n);
            Temp->post();
        }
    }
    m_lineCounter = n;
    if (at.isValid())
        Temp->gotoBookmark(at);
    Temp->enableControls();
}

// Applies only to a row being typed, so moving through stored rows changes nothing. A refusal is
// thrown as LineRefused, after the message, so that the grid's action stops too.
void TSalesInvoice::LeaveLineColumn(int column)
{
    if (!m_editMode || !Temp->isActive() || !editingRow(*Temp))
        return;
    switch (column) {
    case 1: {
        // Remembered together with its line number, because the quantity rule may have to write
        // this text back into the same line.
        m_lastDescription = Temp->fieldByName(fDescription).asString();
        m_lastDescriptionLine = Temp->fieldByName(fLine).asInteger();
        if (m_lastDescription.isEmpty()) {
            Dialogs::messageDlg(QStringLiteral("An item number or description must be entered"), mtWarning, {mbOK});
            DBGrid1->selectColumn(1);
            throw Invoicing::LineRefused();
        }
        break;
    }
    case 2: {
        const double qty = Temp->fieldByName(fQty).asFloat();
        // A price of 12.50 and a quantity of 3 give 37.50. The total is replaced even when the
        // price is still zero; it then stays zero until a price or a total is entered.
        if (qty != 0) {
            Temp->fieldByName(fTotal).setAsCurrency(Temp->fieldByName(fUnit).asCurrency().times(qty));
        } else {
            // The text typed last belongs to this line only when it was typed
            // on it: another line's description is never copied here.
            if (m_lastDescriptionLine == Temp->fieldByName(fLine).asInteger() && !m_lastDescription.isEmpty())
                Temp->fieldByName(fDescription).setValue(m_lastDescription);
            // A zero quantity marks a text line: no price, no total and not taxable. With both
            // quantity and total at zero, TempBeforePost lets it through without a question.
            Temp->fieldByName(fUnit).setValue(0.0);
            Temp->fieldByName(fTotal).setValue(0.0);
            Temp->fieldByName(fVat).setValue(QStringLiteral("N"));
            // In a new invoice a text line leads straight to another new line. In an existing one
            // the cursor goes on to the line that follows, so that stepping through does not
            // insert lines.
            if (m_adding) {
                appendLine();
            } else {
                Temp->post();
                Temp->next();
                DBGrid1->selectColumn(1);
            }
        }
        break;
    }
    case 5: {
        const engine::Currency unit = Temp->fieldByName(fUnit).asCurrency();
        // A zero price leaves the total alone, so a total typed directly survives and
        // TempBeforePost works the price out from it.
        if (unit.count() != 0)   // the exact price times the quantity
            Temp->fieldByName(fTotal).setAsCurrency(unit.times(Temp->fieldByName(fQty).asFloat()));
        break;
    }
    default:
        break;
    }
}

// The arithmetic of LeaveLineColumn without its checks: no message, no refusal and no special
// handling of a zero quantity. Both values must be nonzero, as 4 and 2.50 giving 10.00; otherwise
// a typed total stands. Other columns change nothing, so passing through them does not overwrite
// it.
void TSalesInvoice::LeaveLineRow(int column)
{
    if (!m_editMode || !Temp->isActive() || !editingRow(*Temp))
        return;
    const double qty = Temp->fieldByName(fQty).asFloat();
    const engine::Currency unit = Temp->fieldByName(fUnit).asCurrency();
    if ((column == 2 || column == 5) && qty != 0 && unit.count() != 0)
        Temp->fieldByName(fTotal).setAsCurrency(unit.times(qty));
}

// Header entry ------------------------------------------------------------

void TSalesInvoice::InvoiceEditEnter()
{
    // A number already typed, or that of an existing invoice, is never replaced by a proposal.
    if (!m_adding || !InvoiceEdit->currentText().isEmpty())
        return;
    engine::Table docNums;
    docNums.setSessionName(QStringLiteral("QZSession"));
    docNums.setDatabaseName(QStringLiteral("QZ2DB"));
    docNums.setTableName(QStringLiteral("DocNums"));
    docNums.open();
    // The number comes from the second row of DocNums, so the table's row order matters. The row
    // is only read and nothing is reserved: whether the number is still free is decided by
    // invoiceNumberFree, at the latest when saving.
    docNums.first();
    docNums.next();
    InvoiceEdit->setEditText(Ledger::proposedDocumentNumber(docNums.fieldByName(QStringLiteral("Prefix")).asString(),
                                                            docNums.fieldByName(QStringLiteral("Number")).asString()));
    // The proposal stands selected, so that a number the user types takes
    // its place; also after the click that brought the focus here has put
    // the cursor.
    if (QLineEdit *line = InvoiceEdit->lineEdit()) {
        line->selectAll();
        // Passing the line edit as context ties the delayed call to its life: if the box stops
        // being editable first, its line edit is deleted and the call is dropped.
        QTimer::singleShot(0, line, [line] {
            if (line->hasFocus())
                line->selectAll();
        });
    }
}

void TSalesInvoice::InvoiceEditExit()
{
    if (!m_editMode)
        return;
    const QString number = InvoiceEdit->currentText();
    if (number.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("AN INVOICE NUMBER MUST BE ENTERED"), mtError, {mbOK});
        InvoiceEdit->setFocus();
        return;
    }
    // The result is not needed here, because the check itself tells the user and returns the
    // focus. The answer that counts is the one headerAccepted gets at Save.
    invoiceNumberFree(number);
}

bool TSalesInvoice::invoiceNumberFree(const QString &number)
{
    // An invoice being edited keeps its own number without a lookup, which would find the invoice
    // itself. In Add the number is looked up whatever it is.
    if (!m_adding && number == m_editInvoice)
        return true;
    // Opened for this one lookup and closed again, so no cursor is kept on it between checks.
    GRNSearch->open();
    const bool used = GRNSearch->findKey({number});
    GRNSearch->close();
    if (used) {
        InvoiceEdit->setFocus();
        Dialogs::messageDlg(QStringLiteral("INVOICE NUMBER HAS ALREADY BEEN USED!"), mtWarning, {mbOK});
    }
    return !used;
}

QString TSalesInvoice::chosenCustomerCode() const
{
    const QString text = EditCust->currentText();
    // A picked entry has a colon and yields its code part; text without one is taken as a typed
    // code with outer spaces removed.
    return text.contains(QLatin1Char(':')) ? PickLists::CustomerCodePart(text) : text.trimmed();
}

// Stops at the first refusal, so the user sees one message at a time. On success Addresses stands
// on the chosen customer.
bool TSalesInvoice::headerAccepted()
{
    if (!invoiceNumberFree(InvoiceEdit->currentText()))
        return false;
    const QString code = chosenCustomerCode();
    if (code.isEmpty()) {
        EditCust->setFocus();
        Dialogs::messageDlg(QStringLiteral("CUSTOMER CODE MUST BE ENTERED"), mtError, {mbOK});
        return false;
    }
    if (!Addresses->locate(QStringLiteral("Customer"), code)) {
        EditCust->setFocus();
        Dialogs::messageDlg(QStringLiteral("CUSTOMER CODE IS NOT ON FILE"), mtWarning, {mbOK});
        return false;
    }
    const QString currency = CurrencyEdit->currentText();
    // The core currency is accepted without needing a row in EuroCurr; an empty or unknown code is
    // refused.
    if (currency != TolvaVars::CoreCurrency && !EuroCurr->locate(QStringLiteral("Code"), currency)) {
        CurrencyEdit->setFocus();
        Dialogs::messageDlg(QStringLiteral("Currency Code does not exist!"), mtError, {mbCancel});
        return false;
    }
    return true;
}

void TSalesInvoice::EditCustExit()
{
    const QString text = EditCust->currentText();
    const QString code = text.contains(QLatin1Char(':')) ? PickLists::CustomerCodePart(text) : text.trimmed();
    if (code.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("CUSTOMER CODE MUST BE ENTERED"), mtError, {mbOK});
        return;
    }
    // In edit mode the lookup also shows the address; while browsing it only finds the row. The
    // due days and currency below come from the current row of Addresses, so the lookup has to
    // leave it on this customer.
    if (!(m_editMode ? showCustomerAddress(code) : Addresses->locate(QStringLiteral("Customer"), code))) {
        EditCust->setFocus();
        Dialogs::messageDlg(QStringLiteral("CUSTOMER CODE IS NOT ON FILE"), mtWarning, {mbOK});
        return;
    }
    if (m_editMode) {
        const double dueDays = Addresses->fieldByName(QStringLiteral("Due Days")).asFloat();
        // Counted from the invoice date, not from today, in whole days: a stored 30.5 counts as
        // 30.
        DewDate->setText(DateCtl->date().addDays(qint64(dueDays)).toString(QStringLiteral("dd/MM/yyyy")));
    }
    // The customer's currency is taken over only for a new invoice; one being edited keeps the
    // currency it has. The leave rule is called directly because choosing an entry from code does
    // not move the focus.
    if (m_adding) {
        const QString currency = Addresses->fieldByName(QStringLiteral("Currency")).asString();
        if (!currency.isEmpty()) {
            CurrencyEdit->setCurrentIndex(CurrencyEdit->findText(currency));
            CurrencyEditExit();
        }
    }
}

void TSalesInvoice::CurrencyEditExit()
{
    const QString code = CurrencyEdit->currentText();
    // The lookup runs before the comparison, so EuroCurr stands on the currency's row when there
    // is one, even for the core currency.
    if (EuroCurr->locate(QStringLiteral("Code"), code) || code == TolvaVars::CoreCurrency) {
        selectCurrency(code);
        if (m_editMode)
            showTotals();
        return;
    }
    Dialogs::messageDlg(QStringLiteral("Currency Code does not exist!"), mtError, {mbCancel});
    CurrencyEdit->setFocus();
}

// Handles the window's mouse and key shortcuts. Returning true swallows the event; false or the
// base call lets the watched control have it as well.
bool TSalesInvoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ExchangeRate1 && event->type() == QEvent::MouseButtonRelease) {
        m_referenceForm = !m_referenceForm;
        guarded([this] { ShowExchangeRates(); });
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        if (auto *box = qobject_cast<QComboBox *>(watched)) {
            box->showPopup();
            return true;
        }
    }
    if (watched == DBGrid1 && !m_editMode && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert && SDetail->isActive()) {
        guarded([this] { SDetail->append(); });   // stored lines change only through Edit
        return true;
    }
    if (watched == DBGrid1 && m_editMode && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Down on the last line and Tab on its last cell start the next line
        // in the grid itself.
        if (key->key() == Qt::Key_Insert) {
            guarded([this] { appendLine(); });
            return true;
        }
        // Typing into the grid of an invoice with no lines yet starts the
        // first line, and the key goes into its description: there is no
        // row yet for the key to land in.
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint()
                            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // The second test matters while the first line is still unposted: the buffer may count as
        // empty then, and each further key would start another line.
        if (typing && Temp->isEmpty() && !editingRow(*Temp)) {
            guarded([this] { appendLine(); });
            return false;   // the grid opens the description's editor with the key
        }
        if (key->key() == Qt::Key_Delete && key->modifiers().testFlag(Qt::ControlModifier)) {
            guarded([this] {
                // An unposted first line can be deleted too, though the buffer may still count as
                // empty. Plain Delete, without Ctrl, is left to the grid.
                if (!Temp->isEmpty() || editingRow(*Temp))
                    Temp->deleteRecord();
            });
            return true;
        }
    }
    // Item views receive mouse events through their viewport, so the grid itself would not see
    // this double click.
    if (watched == DBGrid1->viewport() && m_editMode && event->type() == QEvent::MouseButtonDblClick
        && Temp->isEmpty() && !editingRow(*Temp)) {
        guarded([this] { appendLine(); });
        return true;
    }
    // Not swallowed, so the box still takes the focus in the usual way.
    if (event->type() == QEvent::FocusIn && watched == InvoiceEdit)
        guarded([this] { InvoiceEditEnter(); });
    return QWidget::eventFilter(watched, event);
}

// Saving and deleting -------------------------------------------------------

void TSalesInvoice::SaveButtonClick()
{
    // Checks and the last typed line come first, then the posting, then the window returns to
    // browsing. Each early return before leaveEditMode keeps the buffer and, for an existing
    // invoice, its lock.
    if (!m_editMode)
        return;
    // A date still being typed is taken as typed, or refused (said once)
    // and nothing is saved.
    if (!DateCtl->acceptTyped())
        return;
    const QString invoice = InvoiceEdit->currentText();
    if (invoice.isEmpty()) {
        Dialogs::showMessage(QStringLiteral("An Invoice Number is required!"));
        InvoiceEdit->setFocus();
        return;
    }
    // The checks of the header boxes again: a box typed into last and never
    // left ran none, and nothing may be stored under a used number or for a
    // customer not on file.
    if (!headerAccepted())
        return;
    // The buffer keeps every line and the window stays in edit mode after a
    // failure, so the user can correct what failed and save again.
    const auto notSaved = [] {
        Dialogs::messageDlg(CRMPrjConst::text(CRMPrjConst::InvoiceNotSaved), mtWarning, {mbOK});
    };
    // The line being typed is kept when it has a description; one its rules
    // refuse is not saved, nor is the invoice.
    try {
        // The open cell's text has to reach the row first, or the description test below would
        // judge the row without it.
        DBGrid1->finishEditing();
        if (editingRow(*Temp)) {
            if (Temp->fieldByName(fDescription).asString().isEmpty())
                Temp->cancel();
            else
                Temp->post();
        }
    } catch (...) {
        engine::logCaughtFailure(lcSales(), "Keeping the invoice line being typed");
        notSaved();
        return;
    }
    Invoicing::InvoiceDraft draft;
    draft.invoice = invoice;
    draft.customer = chosenCustomerCode();
    draft.salesPerson = Person->text();
    draft.reference = DBEditGRN->text().toUpper();
    draft.terms = terms->text();
    draft.currency = CurrencyEdit->currentText();
    draft.date = DateCtl->date();
    // While the flag is up, a deletion in the buffer neither renumbers nor totals. It is lowered
    // on both the failing and the successful path.
    ScopedFlag saving(m_saving);
    draft.lines = bufferLines();
    // Left unset for a new invoice, which is how postInvoice can tell an edit from an addition.
    if (m_editing)
        draft.edited = Invoicing::EditedInvoice{m_editHeaderTransaction, m_editMainDate, m_editMainTransaction,
                                                m_editCurrency, m_storedRates};
    Invoicing::PostedInvoice posted;
    try {
        Hourglass busy;
        posted = Invoicing::postInvoice(accounts(), Invoicing::PostingSettings::current(), draft);
    } catch (...) {
        engine::logCaughtFailure(lcSales(), "Saving the invoice");
        saving.restore();
        notSaved();
        return;
    }
    saving.restore();
    // Taken before leaveEditMode, which clears m_adding and shows a stored record in the boxes
    // again.
    const bool adding = m_adding;
    const QString currency = CurrencyEdit->currentText();
    leaveEditMode(false);
    ScopedFlag suppressing(m_suppress);
    RTran->refresh();
    FillInvoiceList();
    // The saved invoice becomes the shown one.
    RTran->first();
    // The records of one entry share a transaction group, so this stops at the first record of the
    // saved one, or at the end if it is not in the list. The backward move then settles on a main
    // record in either case.
    while (!RTran->eof() && Ledger::transactionGroup(RTran->fieldByName(QStringLiteral("Transaction")).asFloat())
                                != posted.entryBase)
        RTran->next();
    suppressing.restore();
    landOnMainBackward();
    showRecord();
    updateNavigation();
    // Only additions are logged here. By now the invoice is stored and the window is browsing, so
    // a failure to log loses nothing of the invoice.
    if (adding) {
        TEventsUpDate logger;
        // The global points to a local object, so it must be cleared on both paths before logger
        // goes out of scope.
        EventsUpDate = &logger;
        try {
            logger.LogSaleInvoice(invoice, currency, posted.customerIdentity, posted.invoiceTotal, posted.tax1,
                                  posted.tax2);
        } catch (...) {
            EventsUpDate = nullptr;
            throw;
        }
        EventsUpDate = nullptr;
    }
}

void TSalesInvoice::DelButtonClick()
{
    if (!RTran->isActive() || RTran->isEmpty() || !atMainRecord())
        return;
    if (refusePosted())
        return;
    const QString customerInvoice = RTran->fieldByName(QStringLiteral("Customer/Invoice")).asString();
    // Looked up by the combined customer and invoice text, before the user is asked to confirm, so
    // a paid invoice never gets as far as the question.
    if (Invoicing::hasPayment(accounts(), TolvaVars::AccountsFileCore, customerInvoice)) {
        Dialogs::messageDlg(QStringLiteral("   INVOICE CANNOT BE DELETED!") + CRMPrjConst::CR.toString()
                                + QStringLiteral("  A PAYMENT HAS BEEN RECEIVED") + CRMPrjConst::CR.toString()
                                + QStringLiteral("  (Enter a Credit Note to reverse)"),
                            mtInformation, {mbOK});
        return;
    }
    if (Dialogs::messageDlg(QStringLiteral("REALLY DELETE THIS TRANSACTION?"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Everything that identifies the invoice is copied now, because STran is closed before the
    // deletion. A header that is missing or not open is passed as -1.
    Invoicing::StoredInvoiceRef ref;
    ref.invoice = RTran->fieldByName(QStringLiteral("Invoice")).asString();
    ref.customer = RTran->fieldByName(QStringLiteral("Customer")).asString();
    ref.mainDate = RTran->fieldByName(QStringLiteral("Date")).asFloat();
    ref.mainTransaction = RTran->fieldByName(QStringLiteral("Transaction")).asFloat();
    ref.headerTransaction = STran->isActive() && !STran->isEmpty()
        ? STran->fieldByName(QStringLiteral("Transaction")).asFloat()
        : -1;
    // Kept for the activity log, which runs after the deletion. The customer's identity is also
    // read beforehand and stays 0 when the customer is not on file.
    const QString invoiceText = InvoiceEdit->currentText();
    const QString currencyText = CurrencyEdit->currentText();
    double identity = 0;
    if (Addresses->locate(QStringLiteral("Customer"), ref.customer))
        identity = Addresses->fieldByName(QStringLiteral("Status")).asFloat();
    SDetail->close();
    STran->close();
    try {
        Hourglass busy;
        Invoicing::deleteInvoice(accounts(), TolvaVars::AccountsFileCore, ref);
    } catch (...) {
        engine::logCaughtFailure(lcSales(), "Deleting the invoice");
        // The header and line queries were closed for the attempt, so the invoice is shown again
        // before the message.
        showRecord();
        Dialogs::messageDlg(CRMPrjConst::text(CRMPrjConst::InvoiceNotDeleted), mtWarning, {mbOK});
        return;
    }
    // The sale activity goes only once the invoice is really gone.
    {
        TEventsUpDate logger;
        EventsUpDate = &logger;
        // A deletion is logged with zero for the total and both taxes, using the same call that
        // records a new invoice.
        guarded([&] { logger.LogSaleInvoice(invoiceText, currencyText, identity, 0, 0, 0); });
        EventsUpDate = nullptr;
    }
    ScopedFlag suppressing(m_suppress);
    if (!RTran->line(4).isEmpty()) {
        RTran->replaceLine(4, QString());
        SortLabel->setText(QStringLiteral("Sorted by Date"));
        RTran->open();
    } else {
        RTran->refresh();
    }
    FillInvoiceList();
    RTran->first();
    // Stops at the first record dated on or after the deleted one. With day numbers 5, 7 and 9,
    // deleting 7 lands on 9; deleting 9 runs to the end, and the move goes back to the last main
    // record instead.
    while (!RTran->eof() && RTran->fieldByName(QStringLiteral("Date")).asFloat() < ref.mainDate)
        RTran->next();
    suppressing.restore();
    if (RTran->eof())
        landOnMainBackward();
    else
        landOnMainForward();
    showRecord();
    updateNavigation();
}
