/*
 * Runs a data-entry window over the customer table shared through the data module, covering
 * browsing, adding, editing, cancelling and closing. The constructor builds the widgets first and
 * then prepares the index, tables and lists they show. Boxes with a field name are bound to the
 * row through DataSource1; the pick list, currency list, customer type and amounts are not, so
 * ShowRow and the button handlers load them and other handlers write them back. setEditLayout
 * swaps the controls between browsing and editing. Lookups open a table for one step if it is not
 * open yet, and an edit still open when the window goes is cancelled.
 */
#include "contacts/Customers.h"

#include "contacts/Logging.h"
#include "contacts/RecordEditLock.h"
#include "core/CRMData.h"
#include "core/CompanyTables.h"
#include "core/FormLook.h"
#include "core/PickLists.h"
#include "core/TaxNames.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DbBinding.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/LeavingCheck.h"
#include "widgets/GradientPanel.h"
#include "widgets/RecordButtonBar.h"
#include "widgets/RefreshOnActivate.h"
#include "widgets/UpperCaseValidator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

TCustomerEntry *CustomerEntry = nullptr;

namespace {

constexpr int HelpContext = 500600;

// The table belongs to the data module and is shared, so moving or editing it here affects its
// other users. Callers need the data module to exist: Q_ASSERT_X stops a debug build and does
// nothing in a release build. The closing paths test the pointers themselves instead of calling
// this.
engine::Table &customers()
{
    Q_ASSERT_X(CRMDataModule && CRMDataModule->CustRecs, "TCustomerEntry", "the data module exists");
    return *CRMDataModule->CustRecs;
}

engine::Field &field(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QString::fromLatin1(name));
}

// Amounts are stored as hundredths: 12345 becomes "123.45" and 0 becomes "0.00". QString::number
// writes a point as the decimal sign whatever the locale.
QString amountText(double hundredths)
{
    return QString::number(hundredths / 100.0, 'f', 2);
}

// Opens a table for a step and closes it again when the step opened it.
class OpenedHere
{
public:
    explicit OpenedHere(engine::Table &t) : m_t(t)
    {
        // A table that is already open belongs to someone else's work, so m_opened stays false and
        // the destructor leaves it open.
        if (!m_t.isActive()) {
            m_t.open();
            m_opened = true;
        }
    }
    ~OpenedHere()
    {
        // An exception leaving a destructor would end the program, so the close runs inside
        // guarded.
        if (m_opened)
            guarded([this] { m_t.close(); });
    }
    // A copy would close the same table a second time.
    OpenedHere(const OpenedHere &) = delete;
    OpenedHere &operator=(const OpenedHere &) = delete;

private:
    // Held by reference: the table must outlive this object.
    engine::Table &m_t;
    bool m_opened = false;
};

}

// build comes first because FormCreate fills and resizes the widgets it makes. m_creating stays
// true until both are done, which keeps EditCustChange from moving the shared table meanwhile.
TCustomerEntry::TCustomerEntry(QWidget *owner)
    : QWidget(owner)
{
    build();
    FormCreate();
    m_creating = false;
}

// The table outlives the window, so an unfinished add or edit must not stay open on it. After a
// normal close closeEvent has cancelled already and the test finds nothing to do. The global
// pointer is cleared only if it still points to this window, not to a newer one.
TCustomerEntry::~TCustomerEntry()
{
    guarded([] {
        if (CRMDataModule && CRMDataModule->CustRecs && isEditing(*CRMDataModule->CustRecs))
            CRMDataModule->CustRecs->cancel();
    });
    if (CustomerEntry == this)
        CustomerEntry = nullptr;
}

// Creates, binds and places the widgets, then connects the handlers. It reads no rows, but
// DataSource1 needs the data module's table object, so the data module must exist before the
// window does.
void TCustomerEntry::build()
{
    setObjectName(QStringLiteral("CustomerEntry"));
    setWindowTitle(QStringLiteral("Customer Record Maintenance"));

    Buttons = new RecordButtonBar(this);
    Buttons->addHelpButtons(HelpContext);

    Body = new GradientPanel(this);
    DataSource1 = new engine::DataSource(&customers(), this);
    // The boxes change the row only after Add or Edit.
    DbBinding::setAutoEdit(DataSource1, false);

    auto edit = [this](const char *fieldName) {
        auto *e = new DbEdit(Body);
        e->setDataSource(DataSource1);
        e->setDataField(QString::fromLatin1(fieldName));
        return e;
    };
    auto label = [this](const char *text) { return new QLabel(QString::fromLatin1(text), Body); };

    EditCust = new PickLists::PickListComboBox(PickLists::PickListDelegate::Customers, Body);
    EditCust->setObjectName(QStringLiteral("EditCust"));
    EditCust->view()->setMinimumWidth(270);
    EditVendor = edit("Customer");
    EditVendor->setObjectName(QStringLiteral("EditVendor"));
    EditVendor->setValidator(new UpperCaseValidator(EditVendor));
    DBEdit1 = edit("Currency");
    // Shows the currency while browsing; during an add or edit CurrencyEdit takes its place.
    DBEdit1->binding().setReadOnly(true);
    CurrencyEdit = new QComboBox(Body);
    CurrencyEdit->setObjectName(QStringLiteral("CurrencyEdit"));

    CompanyEdit = edit("Company");
    TitleEdit = edit("Title");
    FNameEdit = edit("FName");
    SNameEdit = edit("SName");
    AddressEdit = edit("Address");
    CityEdit = edit("City");
    CountryEdit = edit("Country");
    ZipEdit = edit("Zip Code");
    Ship1Edit = edit("Shipping Address1");
    Ship2Edit = edit("Shipping Address2");
    Ship3Edit = edit("Shipping Address3");
    PhoneEdit = edit("Phone");
    FaxEdit = edit("Fax");
    EmailEdit = edit("Email");
    CommentsEdit = edit("Comments");
    DueDaysEdit = edit("Due Days");

    LimitEdit = new QLineEdit(QStringLiteral("0.00"), Body);
    BalanceEdit = new QLineEdit(QStringLiteral("0.00"), Body);
    for (QLineEdit *box : {LimitEdit, BalanceEdit}) {
        box->setAlignment(Qt::AlignRight);
        // eventFilter selects the whole amount when the box gets the focus.
        box->installEventFilter(this);
        LeavingCheck::watch(box, [this, box] { AmountExit(box); });
    }
    LimitEdit->setObjectName(QStringLiteral("LimitEdit"));
    BalanceEdit->setObjectName(QStringLiteral("BalanceEdit"));

    RadioGroup1 = new QGroupBox(QStringLiteral("Customer Type"), Body);
    BusinessButton = new QRadioButton(QStringLiteral("Business"), RadioGroup1);
    PersonalButton = new QRadioButton(QStringLiteral("Personal"), RadioGroup1);
    BusinessButton->setChecked(true);
    auto *radios = new QVBoxLayout(RadioGroup1);
    radios->addWidget(BusinessButton);
    radios->addWidget(PersonalButton);

    GroupBox1 = new QGroupBox(QStringLiteral("Sales Tax"), Body);
    T1Box = new DbCheckBox(QStringLiteral("VAT"), GroupBox1);
    T2Box = new DbCheckBox(QStringLiteral("ST2"), GroupBox1);
    T1Box->setDataSource(DataSource1);
    T1Box->setDataField(QStringLiteral("T1"));
    T2Box->setDataSource(DataSource1);
    T2Box->setDataField(QStringLiteral("T2"));
    auto *taxes = new QHBoxLayout(GroupBox1);
    taxes->setContentsMargins(6, 2, 6, 2);
    taxes->addWidget(T1Box);
    taxes->addWidget(T2Box);
    // Stays hidden unless FormCreate finds two sales taxes in use.
    GroupBox1->hide();

    AddressPages = new QTabWidget(Body);
    // Each entry gives label, box, row, column and span. The label goes in the given column and
    // the box in the next one: Zip Code with row 1, column 2 puts its label in column 2 and its
    // box in column 3. A span of 3 from column 1 fills the row. A null label leaves its cell
    // empty, as for the second and third delivery lines. Adding a box to the page's layout also
    // moves it from Body to the page.
    auto page = [this](std::initializer_list<std::tuple<const char *, QWidget *, int, int, int>> boxes) {
        auto *w = new QWidget(AddressPages);
        auto *g = new QGridLayout(w);
        g->setContentsMargins(6, 4, 6, 4);
        g->setVerticalSpacing(2);
        for (const auto &[text, box, row, column, span] : boxes) {
            if (text)
                g->addWidget(new QLabel(QString::fromLatin1(text), w), row, column);
            g->addWidget(box, row, column + 1, 1, span);
        }
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        return w;
    };
    AddressPages->addTab(page({{"Address:", AddressEdit, 0, 0, 3}, {"City:", CityEdit, 1, 0, 1},
                               {"Zip Code:", ZipEdit, 1, 2, 1}, {"Country:", CountryEdit, 2, 0, 1}}),
                         QStringLiteral("Invoice To:"));
    AddressPages->addTab(page({{"Address:", Ship1Edit, 0, 0, 3}, {nullptr, Ship2Edit, 1, 0, 3}, {nullptr, Ship3Edit, 2, 0, 3}}),
                         QStringLiteral("Deliver To:"));

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    // EditCust and EditVendor share this cell, as DBEdit1 and CurrencyEdit share the currency
    // cell. setEditLayout shows one of each pair, so the visible one takes the space.
    auto *code = new QHBoxLayout;
    code->addWidget(EditCust, 1);
    code->addWidget(EditVendor, 1);
    grid->addWidget(label("Customer Code:"), 0, 0);
    grid->addLayout(code, 0, 1);
    auto *currency = new QHBoxLayout;
    currency->addWidget(DBEdit1);
    currency->addWidget(CurrencyEdit);
    grid->addWidget(label("Currency:"), 0, 2);
    grid->addLayout(currency, 0, 3);
    grid->addWidget(label("Company:"), 1, 0);
    grid->addWidget(CompanyEdit, 1, 1, 1, 3);
    grid->addWidget(label("Title:"), 2, 0);
    grid->addWidget(TitleEdit, 2, 1);
    grid->addWidget(RadioGroup1, 2, 2, 2, 2);
    grid->addWidget(label("First Name:"), 3, 0);
    grid->addWidget(FNameEdit, 3, 1);
    grid->addWidget(label("Surname:"), 4, 0);
    grid->addWidget(SNameEdit, 4, 1);
    grid->addWidget(GroupBox1, 4, 2, 2, 2);
    grid->addWidget(AddressPages, 6, 0, 1, 4);
    grid->addWidget(label("Phone:"), 7, 0);
    grid->addWidget(PhoneEdit, 7, 1);
    grid->addWidget(label("Fax:"), 7, 2);
    grid->addWidget(FaxEdit, 7, 3);
    grid->addWidget(label("E-mail:"), 8, 0);
    grid->addWidget(EmailEdit, 8, 1);
    grid->addWidget(label("Comments:"), 8, 2);
    grid->addWidget(CommentsEdit, 8, 3);
    grid->addWidget(label("Credit Limit:"), 9, 0);
    grid->addWidget(LimitEdit, 9, 1);
    grid->addWidget(label("Due Days:"), 9, 2);
    grid->addWidget(DueDaysEdit, 9, 3);
    grid->addWidget(label("Opening Balance:"), 10, 0);
    grid->addWidget(BalanceEdit, 10, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto *body = new QVBoxLayout(Body);
    body->addLayout(grid);
    body->addStretch();

    // Tab follows the layout, top to bottom and left to right: the name
    // boxes before the customer type and sales tax groups beside them, the
    // address pages' tabs before the boxes of the page shown (Shift+Tab
    // takes the same road back).
    QList<QWidget *> order;
    for (QWidget *w : std::initializer_list<QWidget *>{
             EditCust, EditVendor, DBEdit1, CurrencyEdit, CompanyEdit, TitleEdit, FNameEdit, SNameEdit,
             BusinessButton, PersonalButton, T1Box, T2Box, AddressPages->tabBar(), AddressEdit, CityEdit, ZipEdit,
             CountryEdit, Ship1Edit, Ship2Edit, Ship3Edit, PhoneEdit, FaxEdit, EmailEdit, CommentsEdit, LimitEdit,
             DueDaysEdit, BalanceEdit})
        order << w;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Buttons);
    layout->addWidget(Body, 1);
    // The size is fixed, so FormCreate has to set a new one when the sales tax group needs more
    // height.
    setFixedSize(600, DesignedHeight);

    Buttons->setDataSource(DataSource1);
    Buttons->setQuestion(QStringLiteral("Add or edit in progress!\r\nCancel add/edit?"), mtWarning,
                         RecordButtonBar::navigationButtons());
    Buttons->setAction(RecordButtonBar::Add, [this] { AddButtonClick(); });
    Buttons->setAction(RecordButtonBar::Edit, [this] { EditButtonClick(true); });
    Buttons->setAction(RecordButtonBar::Cancel, [this] { CancelButtonClick(); });
    Buttons->setAction(RecordButtonBar::Save, [this] { SaveButtonClick(); });
    Buttons->setAction(RecordButtonBar::Delete, [this] { DelButtonClick(); });

    LeavingCheck::watch(EditVendor, [this] { EditVendorExit(); });
    LeavingCheck::watch(CurrencyEdit, [this] { CurrencyEditExit(); });
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so ShowRow can
    // select the current customer without causing another locate.
    connect(EditCust, &QComboBox::activated, this, guard([this](int index) { EditCustChange(index); }));
    // A change of one field passes that field and is ignored here; null means the row as a whole,
    // and then the unbound boxes have to be loaded again.
    connect(DataSource1, &engine::DataSource::dataChanged, this, guard([this](engine::Field *f) {
                if (!f)
                    ShowRow();
            }));
    connect(DataSource1, &engine::DataSource::stateChanged, this, guard([this] { ShowRow(); }));
    // Connected to clicked, which setChecked does not emit, so ShowRow can set the buttons without
    // writing to the row. SaveButtonClick sets State from the buttons once more.
    auto typeChosen = [this] {
        engine::Table &t = customers();
        if (isEditing(t))
            field(t, "State").setValue(PersonalButton->isChecked() ? QStringLiteral("P") : QStringLiteral("B"));
    };
    connect(BusinessButton, &QRadioButton::clicked, this, guard(typeChosen));
    connect(PersonalButton, &QRadioButton::clicked, this, guard(typeChosen));
    // Back in front, the customer shown is read again as stored (not while
    // it is being added or edited here).
    RefreshOnActivate::install(this, [] {
        engine::Table &t = customers();
        if (t.isActive() && !isEditing(t))
            t.refresh();
    });
}

// Prepares the data behind the widgets. The index of the ledger comes first because
// hasTransactions searches by it; if it cannot be prepared, the window gives up before opening any
// table itself.
void TCustomerEntry::FormCreate()
{
    QApplication::restoreOverrideCursor();
    applyFormLook(this);
    engine::Table &t = customers();

    // Read as the list is shown, never the whole customer table at open.
    EditCust->setLazyItems(PickLists::CustomerListModel(t, EditCust));

    if (!ensureCustomerIndex()) {
        m_failedToOpen = true;
        QApplication::restoreOverrideCursor();
        Dialogs::showMessage(QStringLiteral("The Sales Invoices File is busy, try again later."));
        // The constructor is still running here, so the close waits for the event loop. Until then
        // Table2 and EuroCurr are null, and failedToOpen tells the creator about it.
        QTimer::singleShot(0, this, [this] { closeWindow(); });
        return;
    }

    if (TolvaVars::UseDualTax) {
        GroupBox1->show();
        T1Box->setText(TaxNames::withTax1Name(T1Box->text(), TaxNames::Scope::First, Qt::CaseInsensitive));
        T2Box->setText(TaxNames::withTax2Name(T2Box->text(), TaxNames::Scope::First, Qt::CaseInsensitive));
        setFixedSize(width(), DualTaxHeight);
    }

    if (!t.isActive())
        t.open();
    // These tables have cursors of their own, so a search for a duplicate code or a currency does
    // not move the shared table off the row being added or edited. They are set up here but stay
    // closed between uses.
    Table2 = std::make_unique<engine::Table>();
    EuroCurr = std::make_unique<engine::Table>();
    for (engine::Table *view : {Table2.get(), EuroCurr.get()}) {
        view->setSessionName(QStringLiteral("QZSession"));
        view->setDatabaseName(QStringLiteral("QZ2DB"));
    }
    Table2->setTableName(CompanyTables::CoreTable(CompanyTables::Suffix::LedgerCustomers));
    EuroCurr->setTableName(CompanyTables::CoreTable(CompanyTables::Suffix::Currencies));
    {
        // Open for this block only; CurrencyEdit keeps its own copy of the codes.
        OpenedHere currencies(*EuroCurr);
        for (EuroCurr->first(); !EuroCurr->eof(); EuroCurr->next())
            CurrencyEdit->addItem(field(*EuroCurr, "Code").asString());
    }
    // The shared table may already be in an edit when the window is created, so the layout follows
    // its state instead of assuming browsing.
    setEditLayout(isEditing(t));
    ShowRow();
}

// Adds the Customer index to the ledger if the stored table lacks it, then selects it. An engine
// error while looking or adding is logged and gives false; other exceptions pass through. The
// index must exist before setIndexName names it, so the order matters.
bool TCustomerEntry::ensureCustomerIndex()
{
    engine::Table &trans = *CRMDataModule->CustTrans;
    const QString name = QStringLiteral("Customer");
    try {
        const engine::StoredTable stored = CRMDataModule->QZ2DB->table(trans.tableName());
        if (!stored.info.index(name)) {
            engine::IndexDef index;
            index.name = name;
            index.fields = QStringLiteral("Customer");
            trans.addIndex(index);
        }
    } catch (const EDBISAMEngineError &) {
        engine::logCaughtFailure(lcContacts(), "Preparing the customer index of the ledger");
        return false;
    }
    trans.setIndexName(name);
    return true;
}

// Inside an MDI area the parent is the frame, and that is what has to close; standing alone, the
// widget closes itself.
void TCustomerEntry::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// Unlike customers(), this accepts a missing data module and then answers false.
bool TCustomerEntry::editing() const
{
    return CRMDataModule && CRMDataModule->CustRecs && isEditing(*CRMDataModule->CustRecs);
}

// Changes the controls and not the table's state, so callers put the table in or out of editing
// themselves. The customer type and amounts are unbound, so they have to be locked here while
// browsing.
void TCustomerEntry::setEditLayout(bool editing)
{
    EditVendor->setVisible(editing);
    CurrencyEdit->setVisible(editing);
    EditCust->setVisible(!editing);
    DBEdit1->setVisible(!editing);
    RadioGroup1->setEnabled(editing);
    LimitEdit->setReadOnly(!editing);
    BalanceEdit->setReadOnly(!editing);
    // EditButtonClick may have locked the code of a customer with ledger records. Without this
    // release the next Add would start with a box that takes no new code.
    if (!editing)
        EditVendor->binding().setReadOnly(false);
}

// Loads the unbound controls from the current row. An empty table gives no selection, Business and
// "0.00" in both amounts.
void TCustomerEntry::ShowRow()
{
    engine::Table &t = customers();
    if (!t.isActive())
        return;
    // During an add or edit the type and amounts may hold input that is not stored yet, so they
    // are left alone and just the pick list selection is cleared.
    if (isEditing(t)) {
        EditCust->setCurrentIndex(-1);
        return;
    }
    const bool empty = t.isEmpty();
    const QString code = empty ? QString() : field(t, "Customer").asString();
    EditCust->setCurrentIndex(empty ? -1 : EditCust->findCustomerCode(code));
    // Any State other than "P", an empty one included, shows as Business.
    const bool personal = !empty && field(t, "State").asString() == QLatin1String("P");
    (personal ? PersonalButton : BusinessButton)->setChecked(true);
    LimitEdit->setText(amountText(empty ? 0 : field(t, "Credit Limit").asFloat()));
    BalanceEdit->setText(amountText(empty ? 0 : field(t, "Beginning Balance").asFloat()));
}

void TCustomerEntry::EditCustChange(int index)
{
    if (m_creating || index < 0)
        return;
    // The item text carries more than the code (SaveButtonClick builds it from code, company and
    // contact number), so the code is taken out before the search.
    customers().locate(QStringLiteral("Customer"), PickLists::CustomerCode(EditCust->itemText(index)));
}

// Starts a new row with its defaults. The append must come before the field values, which would
// otherwise go to the customer shown before.
void TCustomerEntry::AddButtonClick()
{
    engine::Table &t = customers();
    EditCust->hide();
    DBEdit1->hide();
    EditVendor->show();
    CurrencyEdit->show();
    t.append();
    // No home currency chosen yet (a new installation): values are then in
    // the reference currency, which is what a new customer gets.
    const QString currency = TolvaVars::UseHomeCurrency && !TolvaVars::BaseCurrency.isEmpty()
                                 ? TolvaVars::BaseCurrency
                                 : TolvaVars::CoreCurrency;
    field(t, "Currency").setValue(currency);
    CurrencyEdit->setCurrentIndex(CurrencyEdit->findText(currency));
    field(t, "State").setValue(QStringLiteral("B"));
    field(t, "Due Days").setValue(QStringLiteral("30"));
    // With one sales tax its box is hidden: a new customer is charged it.
    if (!TolvaVars::UseDualTax)
        field(t, "T1").setValue(true);
    // May still be true from an earlier edit. False makes codeAccepted look for a duplicate and
    // SaveButtonClick append a new contact row.
    m_existingRow = false;
    setEditLayout(true);
    // ShowRow leaves these controls alone during an add, so the previous customer's type and
    // amounts have to be cleared by hand.
    BusinessButton->setChecked(true);
    LimitEdit->setText(QStringLiteral("0.00"));
    BalanceEdit->setText(QStringLiteral("0.00"));
    EditVendor->setFocus();
}

void TCustomerEntry::EditButtonClick(bool clicked)
{
    engine::Table &t = customers();
    // Taken before the lock, because once the table is editing ShowRow sets the selection to -1.
    // SaveButtonClick uses the position to replace the customer's old item in the list.
    m_editPosition = EditCust->currentIndex();
    const QString code = field(t, "Customer").asString();
    // Without the lock nothing has changed yet but m_editPosition, and the window stays in its
    // browsing layout.
    if (!lockRecordForEditing(t, "Locking a customer for editing"))
        return;
    m_existingRow = true;
    setEditLayout(true);
    CurrencyEdit->setCurrentIndex(CurrencyEdit->findText(field(t, "Currency").asString()));
    // A customer with ledger records keeps its code: they are booked against it.
    EditVendor->binding().setReadOnly(hasTransactions(code));
    if (clicked)
        EditVendor->setFocus();
}

void TCustomerEntry::CancelButtonClick()
{
    // findChildren searches all levels, so the boxes on the address pages are reached too.
    for (DbEdit *e : findChildren<DbEdit *>())
        e->binding().reset();
    engine::Table &t = customers();
    if (isEditing(t))
        t.cancel();
    setEditLayout(false);
    // Puts back the stored type, amounts and pick list selection, which cancelling the row does
    // not do for unbound controls.
    ShowRow();
}

// True when the ledger holds at least one record under this code. It guards both the code box in
// EditButtonClick and the deletion in DelButtonClick.
bool TCustomerEntry::hasTransactions(const QString &code)
{
    engine::Table &trans = *CRMDataModule->CustTrans;
    OpenedHere open(trans);
    // findKey searches by the selected index, and the ledger table is shared, so the index is
    // selected again before each search.
    trans.setIndexName(QStringLiteral("Customer"));
    return trans.findKey({code});
}

// Reads an amount from its box and stores it in the row as whole hundredths: "1250.5" is stored as
// 125050 and later shown as "1250.50". An empty box counts as "0.00". The row must be in an add or
// edit, which AmountExit checks.
void TCustomerEntry::storeAmount(QLineEdit *box, const char *fieldName)
{
    QString text = box->text().trimmed();
    if (text.isEmpty()) {
        text = QStringLiteral("0.00");
        box->setText(text);
    }
    bool ok = false;
    const double units = QLocale().toDouble(text, &ok);
    const double value = ok ? units : text.toDouble(&ok);
    if (!ok) {
        Dialogs::messageDlg(QStringLiteral("'%1' is not a valid floating point value").arg(text), mtError, mbOK);
        // The row was not touched, so its stored value replaces the unreadable text.
        box->setText(amountText(field(customers(), fieldName).asFloat()));
        box->setFocus();
        return;
    }
    // Rounded because a product such as 0.29 * 100 can fall just beside 29 in binary, and the
    // field should get a whole number.
    field(customers(), fieldName).setValue(double(std::nearbyintl(static_cast<long double>(value) * 100)));
}

void TCustomerEntry::AmountExit(QLineEdit *box)
{
    // While browsing, the boxes can still be entered and left, but the row is not open for
    // writing.
    if (!editing())
        return;
    storeAmount(box, box == LimitEdit ? "Credit Limit" : "Beginning Balance");
}

void TCustomerEntry::EditVendorExit()
{
    engine::Table &t = customers();
    // Leaving the box checks new rows only; a changed code on an existing row waits for
    // SaveButtonClick.
    if (t.state() != engine::DatasetState::Insert || m_existingRow)
        return;
    codeAccepted();
}

// Used on leaving the code box and again by SaveButtonClick. Spaces around the code do not count,
// so a box of spaces is empty and " AB1 " is looked up as "AB1". On failure the row stays in its
// add or edit, so the user can correct the code.
bool TCustomerEntry::codeAccepted()
{
    // During a save the code box may never have been left, so its text is passed on to the row
    // before the checks.
    EditVendor->binding().updateRecord();
    const QString code = EditVendor->text().trimmed();
    if (code.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("CUSTOMER ID CODE MUST BE ENTERED"), mtInformation, mbOK);
        EditVendor->setFocus();
        return false;
    }
    // An existing row's changed code that collides is refused by the table.
    if (m_existingRow)
        return true;
    // The row being added is not posted yet, so a match in Table2 is a different customer.
    OpenedHere open(*Table2);
    if (Table2->locate(QStringLiteral("Customer"), code)) {
        Dialogs::messageDlg(QStringLiteral("CUSTOMER CODE ALREADY EXISTS!"), mtWarning, mbOK);
        EditVendor->setFocus();
        return false;
    }
    return true;
}

void TCustomerEntry::CurrencyEditExit()
{
    if (!editing())
        return;
    OpenedHere open(*EuroCurr);
    const QString code = CurrencyEdit->currentText();
    // The reference currency is accepted without a lookup, so it need not have a row in the
    // currency table.
    if (code == TolvaVars::CoreCurrency)
        return;
    if (EuroCurr->locate(QStringLiteral("Code"), code)) {
        m_currencySymbol = field(*EuroCurr, "Symbol").asString();
    } else {
        Dialogs::messageDlg(QStringLiteral("Currency Code does not exist!"), mtError, mbCancel);
        CurrencyEdit->setFocus();
    }
}

bool TCustomerEntry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == LimitEdit || watched == BalanceEdit)) {
        auto *box = static_cast<QLineEdit *>(watched);
        // A mouse click that brings the focus goes on to place the cursor, which would undo a
        // selection made now. The zero timer selects after that click is handled. With the box as
        // context, the call is dropped if the box is destroyed first.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Cancels an open add or edit before the window closes, so the shared table is back to browsing
// even if the widget itself is deleted later or kept.
void TCustomerEntry::closeEvent(QCloseEvent *event)
{
    // The button bar has asked its question already (No ignores the close).
    guarded([] {
        if (CRMDataModule && CRMDataModule->CustRecs && isEditing(*CRMDataModule->CustRecs))
            CRMDataModule->CustRecs->cancel();
    });
    QWidget::closeEvent(event);
}
