// The customer payments window: creation, the customer's account, moving
// between customers and choosing the invoices to pay.
#include "sales/SalePay.h"
#include "sales/LedgerDates.h"
#include "sales/LedgerMoney.h"
#include "sales/Logging.h"

#include "core/CRMData.h"
#include "core/CompanyTables.h"
#include "core/FormLook.h"
#include "core/MoneyText.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/Catalog.h"
#include "engine/CatalogStore.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/ErrorReporter.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/RecordButtonBar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// Shows one customer's open invoices and past payments in two grids and lets the user mark the
// invoices to pay. The customer table's current record decides what is shown: the navigation
// handlers move it, then LoadAccount clears the selection and refills both grids, then
// updateNavigation sets the buttons to the new position. The grid cells also hold working state,
// because the selection code reads balances, currencies and marks back from them, and the
// InvoiceToPay box holds the running count. SelectedTotal and SelectedCurrency must change
// together with those marks. While paymentInProgress is true, selecting rows and changing pages
// are refused.
TSalePayWin *SalePayWin = nullptr;

namespace Suffix = CompanyTables::Suffix;

namespace {

constexpr int HelpContext = 501200;
// Stands in the due date column for the opening balance row, which shows no date. It also keeps
// that cell from being empty, since an empty due cell marks a filler row.
const QString OpeningMarker = QStringLiteral("Opening");

// The grid starts with ten blank rows that have no items behind them. The parent given owns it,
// and titles and widths must follow the same column order.
QTableWidget *stringGrid(QWidget *parent, const char *name, const QStringList &titles, const QList<int> &widths)
{
    auto *g = new QTableWidget(10, int(titles.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are picked, never cells: Tab goes on to the next control.
    g->setTabKeyNavigation(false);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    g->setFont(font);
    for (int c = 0; c < widths.size(); ++c)
        g->setColumnWidth(c, widths[c]);
    return g;
}

// Amounts stand right-aligned in the columns given.
void setCell(QTableWidget *g, int row, int col, const QString &text, bool amount = false)
{
    // Cells have no item until first written, so one is made on demand and the grid takes
    // ownership of it. Later writes reuse the item and keep its alignment.
    auto *item = g->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(row, col, item);
    }
    item->setText(text);
    if (amount)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The widths given are the least; a column widens to show its texts whole.
void fitColumns(QTableWidget *g, const QList<int> &widths)
{
    // Contents are measured first and the stated width is then applied as a floor: a text needing
    // 95 in a column of 80 gives 95, one needing 60 gives 80. Hidden columns are left alone.
    for (int c = 0; c < widths.size(); ++c) {
        if (g->isColumnHidden(c))
            continue;
        g->resizeColumnToContents(c);
        g->setColumnWidth(c, std::max(widths[c], g->columnWidth(c)));
    }
}

// Both lists follow the order of the grids' titles and serve twice, as starting widths and as the
// minimum for fitColumns.
const QList<int> invoiceWidths{75, 77, 80, 79, 23, 22, 100};
const QList<int> paidWidths{78, 77, 80, 112, 100, 0};

// A cell never filled has no item and reads as an empty string, so callers can test filler rows
// without checking for null.
QString cell(const QTableWidget *g, int row, int col)
{
    const auto *item = g->item(row, col);
    return item ? item->text() : QString();
}

// Format "%11f": eleven wide, two decimals, no thousand separators.
QString fixed11(double v)
{
    return QStringLiteral("%1").arg(v, 11, 'f', 2);
}

// Follows the user's locale, so the text is for display and for the empty test only, not for
// comparing dates.
QString shortDate(int day)
{
    return QLocale().toString(Ledger::dateOf(day), QLocale::ShortFormat);
}

// Clearing deletes the items but keeps the headings. The row count returns to ten, so a short
// account doesn't inherit the length of a long one.
void resetGrid(QTableWidget *g)
{
    g->clearContents();
    g->setRowCount(10);
}

}

// The error reporter is set up before anything that can fail. A failure while opening the tables
// is caught here, so the window is still constructed, with m_failed set and the error reported.
TSalePayWin::TSalePayWin(QWidget *parent, engine::Database *work) : QWidget(parent), m_work(work)
{
    m_reporter = std::make_unique<ScopedErrorReporter>([](std::exception_ptr error) {
        engine::logCaughtFailure(lcSales(), "A payments window action");
        showErrorBox(exceptionMessage(error));
    });
    SalePayWin = this;
    setObjectName(QStringLiteral("SalePayWin"));
    setWindowTitle(QStringLiteral("Customer Payments"));
    buildControls();
    applyFormLook(this);
    try {
        openTables();
    } catch (...) {
        m_failed = true;
        engine::logCaughtFailure(lcSales(), "Opening the payments window's tables");
        reportException(std::current_exception());
    }
}

TSalePayWin::~TSalePayWin()
{
    // The global is cleared only if it still points here, because a window created later will have
    // replaced it with itself.
    if (SalePayWin == this)
        SalePayWin = nullptr;
}

// Needs CRMDataModule and its QZ2DB to exist already, as both are dereferenced without a test.
engine::Database &TSalePayWin::accounts()
{
    return *CRMDataModule->QZ2DB;
}

// Builds the controls from top to bottom, each with a Qt parent that deletes it. Signals are
// connected last, when every control their handlers touch exists.
void TSalePayWin::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Buttons = new RecordButtonBar(this);
    Buttons->setVisibleButtons(RecordButtonBar::navigationButtons() | RecordButtonBar::Add | RecordButtonBar::Edit
                               | RecordButtonBar::Delete | RecordButtonBar::Cancel | RecordButtonBar::Save
                               | RecordButtonBar::Close);
    Buttons->setQuestion(QStringLiteral("Payment in Progress!  Cancel Edit?"), mtConfirmation,
                         RecordButtonBar::First | RecordButtonBar::Prior | RecordButtonBar::Last
                             | RecordButtonBar::Close);
    Buttons->setQuestion(QStringLiteral("Payment in Progress!  Cancel Payment?"), mtConfirmation,
                         RecordButtonBar::Next);
    Buttons->addHelpButtons(HelpContext);
    // These three pointers are borrowed from the button bar, so that pages and selections can
    // show, hide or enable them directly.
    AddButton = Buttons->button(RecordButtonBar::Add);
    AddButton->setText(QStringLiteral("Pay It"));
    AddButton->setObjectName(QStringLiteral("AddButton"));
    EditButton = Buttons->button(RecordButtonBar::Edit);
    EditButton->setObjectName(QStringLiteral("EditButton"));
    DelButton = Buttons->button(RecordButtonBar::Delete);
    DelButton->setObjectName(QStringLiteral("DelButton"));
    Buttons->setAction(RecordButtonBar::First, [this] { FirstButtonClick(); });
    Buttons->setAction(RecordButtonBar::Prior, [this] { PriorButtonClick(); });
    Buttons->setAction(RecordButtonBar::Next, [this] { NextButtonClick(); });
    Buttons->setAction(RecordButtonBar::Last, [this] { LastButtonClick(); });
    Buttons->setAction(RecordButtonBar::Add, [this] { AddButtonClick(); });
    Buttons->setAction(RecordButtonBar::Edit, [this] { EditButtonClick(); });
    Buttons->setAction(RecordButtonBar::Delete, [this] { DelButtonClick(); });
    Buttons->setAction(RecordButtonBar::Save, [this] { SaveButtonClick(); });
    Buttons->setAction(RecordButtonBar::Cancel, [this] { CancelButtonClick(); });
    layout->addWidget(Buttons);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    grid->addWidget(new QLabel(QStringLiteral("Customer:"), body), 0, 0);
    EditCust = new PickLists::PickListComboBox(PickLists::PickListDelegate::Customers, body);
    EditCust->setObjectName(QStringLiteral("EditCust"));
    EditCust->setMinimumWidth(220);
    EditCust->view()->setMinimumWidth(270);
    Help::setWhatsThisContext(EditCust, 501205);
    grid->addWidget(EditCust, 0, 1);
    auto label = [&](const char *name, int row) {
        auto *l = new QLabel(body);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, 1);
        return l;
    };
    CustName = label("CustName", 1);
    CustAddress = label("CustAddress", 2);
    CustCity = label("CustCity", 3);
    CustCountry = label("CustCountry", 4);

    auto box = [&](const char *name, const QString &caption, int row, int help) {
        grid->addWidget(new QLabel(caption, body), row, 2);
        auto *e = new QLineEdit(body);
        e->setObjectName(QString::fromLatin1(name));
        // The box only displays figures set by code, so it is read-only and takes no focus, which
        // also keeps it out of the Tab order.
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFocusPolicy(Qt::NoFocus);
        Help::setWhatsThisContext(e, help);
        grid->addWidget(e, row, 3);
        return e;
    };
    SuppBalance = box("SuppBalance", QStringLiteral("Balance:"), 0, 501215);
    // More than a display: the selection handlers parse this text to get the current count, so it
    // must stay a plain integer.
    InvoiceToPay = box("InvoiceToPay", QStringLiteral("Invoices to Pay:"), 1, 501220);
    AmountToPay = box("AmountToPay", QStringLiteral("Amount to Pay:"), 2, 501220);
    Panel3 = new QWidget(body);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *p3 = new QHBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    CreditAlert = new QLabel(QStringLiteral("Credit Notes applied\nto oldest balances"), Panel3);
    CreditAlert->setObjectName(QStringLiteral("CreditAlert"));
    CreditAlert->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    Help::setWhatsThisContext(CreditAlert, 501210);
    p3->addWidget(CreditAlert);
    grid->addWidget(Panel3, 3, 2, 2, 2);
    grid->setColumnStretch(1, 1);
    layout->addWidget(body);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    InvoiceGrid = stringGrid(PageControl1, "InvoiceGrid",
                             {QStringLiteral("Due Date"), QStringLiteral("Invoice"), QStringLiteral("Inv. Amt."),
                              QStringLiteral("Balance Due"), QStringLiteral("Due"), QStringLiteral("Sel"),
                              QStringLiteral("Cur")},
                             invoiceWidths);
    Help::setWhatsThisContext(InvoiceGrid, 501225);
    PaidGrid = stringGrid(PageControl1, "PaidGrid",
                          {QStringLiteral("Date Paid"), QStringLiteral("Invoice"), QStringLiteral("Amt. Paid"),
                           QStringLiteral("Payment Method"), QStringLiteral("Cur"), QString()},
                          paidWidths);
    // The hidden column carries each payment's transaction number along with its row.
    PaidGrid->setColumnHidden(PaidTransaction, true);
    Help::setWhatsThisContext(PaidGrid, 501230);
    PageControl1->addTab(InvoiceGrid, QStringLiteral("Outstanding Invoices"));
    PageControl1->addTab(PaidGrid, QStringLiteral("Payments Listing"));
    layout->addWidget(PageControl1, 1);

    auto *below = new QHBoxLayout;
    below->setContentsMargins(6, 0, 6, 6);
    selectdue = new QPushButton(QStringLiteral("Select &Due/Overdue"), this);
    selectdue->setObjectName(QStringLiteral("selectdue"));
    selectall = new QPushButton(QStringLiteral("Select &All"), this);
    selectall->setObjectName(QStringLiteral("selectall"));
    clearselect = new QPushButton(QStringLiteral("C&lear Selection"), this);
    clearselect->setObjectName(QStringLiteral("clearselect"));
    Help::setWhatsThisContext(clearselect, 501235);
    Help::setWhatsThisContext(selectall, 501240);
    Help::setWhatsThisContext(selectdue, 501245);
    below->addWidget(selectdue);
    below->addWidget(selectall);
    below->addWidget(clearselect);
    below->addStretch();
    layout->addLayout(below);

    connect(selectdue, &QPushButton::clicked, this, guard([this] { selectdueClick(); }));
    connect(selectall, &QPushButton::clicked, this, guard([this] { selectallClick(); }));
    connect(clearselect, &QPushButton::clicked, this, guard([this] { clearselectClick(); }));
    connect(InvoiceGrid, &QTableWidget::cellDoubleClicked, this,
            guard([this](int row) { InvoiceGridDblClick(row); }));
    connect(PaidGrid, &QTableWidget::cellDoubleClicked, this, guard([this] { EditButtonClick(); }));
    // The filter sees key presses before the grid does, which lets eventFilter use Space and Enter
    // to toggle a row.
    InvoiceGrid->installEventFilter(this);
    // The activated signal comes only from a user's choice, so setting the index from code in
    // showCustomer doesn't load the account again.
    connect(EditCust, &QComboBox::activated, this, guard([this] { EditCustChange(); }));
    m_lastPage = 0;
    // Connected after both tabs are added, so adding the first one doesn't run it. The signal
    // arrives when the page has already changed, so a refusal must switch back: going from 0 to 1
    // during a payment sets the index to 0 again, with signals blocked so that the return isn't
    // handled as another change.
    connect(PageControl1, &QTabWidget::currentChanged, this, guard([this](int to) {
                if (to == m_lastPage)
                    return;
                if (!PageControl1Changing(to)) {
                    const QSignalBlocker block(PageControl1);
                    PageControl1->setCurrentIndex(m_lastPage);
                    return;
                }
                m_lastPage = to;
            }));
    // Matches the invoices page, which is shown first; PageControl1Changing swaps the buttons from
    // then on.
    EditButton->hide();
    DelButton->hide();
}

// Makes sure the indexes exist before the customer table is opened and the first account loaded.
// Without a work database from the caller, the default session's database for the current
// directory is used.
void TSalePayWin::openTables()
{
    const QString core = TolvaVars::AccountsFileCore;
    engine::Database &db = accounts();
    if (!m_work)
        m_work = &engine::Session::defaultSession().database(QDir::currentPath());
    // The indexes the window reads by; another user holding the table open
    // keeps a missing one from being added.
    const std::pair<QString, QString> indexes[] = {
        {core + Suffix::LedgerTransactions, QStringLiteral("Customer;Customer/Invoice")},
        {core + Suffix::InvoiceHeaders, QStringLiteral("Invoice")}};
    for (const auto &[table, fields] : indexes) {
        try {
            const engine::StoredTable stored = db.table(table);
            bool found = false;
            // Indexes are matched by their field list, ignoring case, and not by name, so an
            // equivalent index under another name is accepted.
            for (const engine::IndexDef &index : stored.info.indexes)
                found = found || index.fields.compare(fields, Qt::CaseInsensitive) == 0;
            if (!found) {
                engine::Table t(db, table);
                engine::IndexDef index;
                // A list with a semicolon gets the fixed name CustInvoice; the single field
                // Invoice serves as its own index name.
                index.name = fields.contains(QLatin1Char(';')) ? QStringLiteral("CustInvoice") : fields;
                index.fields = fields;
                t.addIndex(index);
            }
        } catch (const EDBISAMEngineError &) {
            engine::logCaughtFailure(lcSales(), "Preparing the payments window's indexes");
            Dialogs::showMessage(QStringLiteral("The Sales Invoice File is busy, try again later."));
            // Returning here leaves Customer null, which showCustomer, LoadAccount and
            // updateNavigation test for. Errors of other types pass on to the constructor's
            // handler.
            m_failed = true;
            return;
        }
    }

    // Read as the list is shown, never the whole customer table at open.
    if (CRMDataModule->CustRecs)
        static_cast<PickLists::PickListComboBox *>(EditCust)
            ->setLazyItems(PickLists::CustomerListModel(*CRMDataModule->CustRecs, EditCust));
    Customer = std::make_unique<engine::Table>(db, core + Suffix::LedgerCustomers);
    // This index sets the order in which the navigation buttons walk the customers, and it is the
    // key that findKey searches in EditCustChange.
    Customer->setIndexFieldNames(QStringLiteral("Customer"));
    Customer->open();
    Customer->first();
    m_rates = std::make_unique<Payments::CurrencyRates>(db, core);
    BalanceCurrency.clear();
    LoadAccount();
    updateNavigation();
}

// Uses the rates LoadAccount last read, so m_rates must have been created first.
double TSalePayWin::ConvertAmount(const QString &fromCode, const QString &toCode, double x)
{
    return m_rates->convert(fromCode, toCode, x);
}

// Adds the current symbol without converting, so MoneySymbol must already suit the amount passed.
QString TSalePayWin::money(double units) const
{
    return moneyText(units, MoneySymbol);
}

// The rate table is tried first and the core currency, at rate 1, is the fallback. A code found in
// neither leaves the previous symbol and rate in place.
void TSalePayWin::makeCurrent(const QString &code)
{
    QString symbol;
    double rate = 1;
    if (m_rates->find(code, &symbol, &rate)) {
        MoneySymbol = symbol;
        DisplayRate = rate;
    } else if (code == TolvaVars::CoreCurrency) {
        MoneySymbol = TolvaVars::CoreCurrencySymbol;
        DisplayRate = 1;
    }
}

void TSalePayWin::showCustomer()
{
    // With no open table or no customers, every text comes back empty and the pick list shows no
    // choice.
    const bool any = Customer && Customer->isActive() && !Customer->isEmpty();
    auto text = [&](const char *field) {
        return any ? Customer->fieldByName(QString::fromLatin1(field)).asString() : QString();
    };
    CustName->setText(text("Company").isEmpty() ? text("Name") : text("Company"));
    CustAddress->setText(text("Address"));
    CustCity->setText(text("City"));
    CustCountry->setText(text("Country"));
    // The pick list follows the customer.
    const QSignalBlocker block(EditCust);
    EditCust->setCurrentIndex(
        any ? static_cast<PickLists::PickListComboBox *>(EditCust)->findCustomerCode(text("Customer")) : -1);
}

// Everything shown or selected for the previous customer is cleared before the new record is read,
// so the early return for an empty table leaves nothing stale. The rates are read again on each
// load.
void TSalePayWin::LoadAccount()
{
    m_rates = std::make_unique<Payments::CurrencyRates>(accounts(), TolvaVars::AccountsFileCore);
    CreditAlert->hide();
    // The count, the amount, the total and its currency are reset together because the selection
    // handlers continue from them.
    InvoiceToPay->setText(QStringLiteral("0"));
    AmountToPay->setText(QStringLiteral("0"));
    SelectedTotal = 0;
    SelectedCurrency.clear();
    resetGrid(InvoiceGrid);
    resetGrid(PaidGrid);
    Account = {};
    showCustomer();
    if (!Customer || Customer->isEmpty()) {
        SuppBalance->setText(money(0));
        AddButton->setEnabled(false);
        return;
    }

    Payments::CustomerRow row;
    row.code = Customer->fieldByName(QStringLiteral("Customer")).asString();
    row.currency = Customer->fieldByName(QStringLiteral("Currency")).asString();
    row.beginningBalance = Customer->fieldByName(QStringLiteral("Beginning Balance")).asFloat();
    // Kept for setSelected, which converts to this currency when the selected invoices are in
    // different ones.
    CustomerCurrency = row.currency;
    Account = Payments::loadAccount(accounts(), TolvaVars::AccountsFileCore, row, *m_rates);

    CreditAlert->setVisible(Account.creditsApplied);
    const int today = int(Ledger::dayNumber(QDate::currentDate()));
    int r = 1;
    // At least ten rows: 3 items leave seven filler rows, 14 items give 14 rows.
    InvoiceGrid->setRowCount(std::max<int>(10, int(Account.items.size())));
    for (const Payments::OpenItem &item : Account.items) {
        // The counter starts at 1 and the grid at 0, so the first item goes to row 0 and the
        // counter moves on to 2.
        const int at = r++ - 1;
        setCell(InvoiceGrid, at, ColDue, item.isOpeningBalance() ? OpeningMarker : shortDate(item.dueDate));
        setCell(InvoiceGrid, at, ColInvoice, item.invoice);
        setCell(InvoiceGrid, at, ColAmount, fixed11(item.invAmount), true);
        setCell(InvoiceGrid, at, ColBalance, fixed11(item.balance), true);
        // The mark selectdueClick reads. An invoice due today counts as due, and so does an
        // opening balance whatever its date.
        setCell(InvoiceGrid, at, ColIsDue,
                item.isOpeningBalance() || item.dueDate <= today ? QStringLiteral("*") : QString());
        setCell(InvoiceGrid, at, ColSelected, QString());
        setCell(InvoiceGrid, at, ColCurrency, item.currency);
    }

    // On the payments page these two buttons stay disabled; PageControl1Changing enables them on
    // the way back.
    if (PageControl1->currentIndex() == 0) {
        selectall->setEnabled(true);
        selectdue->setEnabled(true);
    }
    // The symbol must be settled before the balance is formatted below, or the balance would carry
    // the previous customer's symbol.
    if (Account.hasBalanceCurrency) {
        QString symbol;
        double rate = 1;
        const QString &c = Account.balanceCurrency;
        if (m_rates->find(c, &symbol, &rate)) {
            BalanceCurrency = c;
            MoneySymbol = symbol;
            DisplayRate = rate;
        } else if (c == TolvaVars::CoreCurrency) {
            BalanceCurrency = c;
            MoneySymbol = TolvaVars::CoreCurrencySymbol;
            DisplayRate = 1;
        }
    }
    SuppBalance->setText(money(Account.balance));

    PaidGrid->setRowCount(std::max<int>(10, int(Account.paid.size())));
    int p = 0;
    // Filled from the back of the list: with five payments, the fifth goes to row 0 and the first
    // to row 4.
    for (auto it = Account.paid.rbegin(); it != Account.paid.rend(); ++it, ++p) {
        setCell(PaidGrid, p, PaidDate, shortDate(it->payDate));
        setCell(PaidGrid, p, PaidInvoice, it->invoice);
        setCell(PaidGrid, p, PaidAmount, fixed11(it->amount), true);
        setCell(PaidGrid, p, PaidMethod, it->method);
        setCell(PaidGrid, p, PaidCurrency, it->currency);
        setCell(PaidGrid, p, PaidTransaction, QString::number(it->transaction));
    }
    PaidGrid->scrollToTop();
    // Widths are fitted once both grids hold their texts, as they depend on the contents.
    fitColumns(InvoiceGrid, invoiceWidths);
    fitColumns(PaidGrid, paidWidths);
    AddButton->setEnabled(false);
}

// Moving between customers.

bool TSalePayWin::leaveCustomer(bool, bool checkSelection)
{
    // A payment in progress has been confirmed away by the button bar.
    if (checkSelection && SelectedTotal != 0) {
        Dialogs::messageDlg(QStringLiteral("Please clear the current selection\r before choosing another customer!"),
                            mtError, MsgDlgButtons(mbOK));
        // False stops the navigation handler before it moves the customer table, so the account
        // and the selection stay as they are.
        return false;
    }
    // Reached only when the move is allowed, so a refused move leaves the entry state untouched.
    leavePaymentEntry();
    return true;
}

// Reads the table's current position, so it has to run after every move. With no customers all
// four buttons are disabled.
void TSalePayWin::updateNavigation()
{
    const bool any = Customer && Customer->isActive() && !Customer->isEmpty();
    const bool before = any && Customer->hasRowBefore();
    const bool after = any && Customer->hasRowAfter();
    Buttons->setButtonEnabled(RecordButtonBar::First, before);
    Buttons->setButtonEnabled(RecordButtonBar::Prior, before);
    Buttons->setButtonEnabled(RecordButtonBar::Next, after);
    Buttons->setButtonEnabled(RecordButtonBar::Last, after);
}

// The four navigation handlers keep one order: ask to leave, move the table, load, refresh the
// buttons. LoadAccount reads the current record, so the move must come before it.
void TSalePayWin::FirstButtonClick()
{
    if (!leaveCustomer(false, true))
        return;
    Customer->first();
    LoadAccount();
    updateNavigation();
}

void TSalePayWin::PriorButtonClick()
{
    if (!leaveCustomer(false, true))
        return;
    Customer->prior();
    LoadAccount();
    updateNavigation();
}

void TSalePayWin::NextButtonClick()
{
    if (!leaveCustomer(true, true))
        return;
    Customer->next();
    LoadAccount();
    updateNavigation();
}

void TSalePayWin::LastButtonClick()
{
    if (!leaveCustomer(false, true))
        return;
    Customer->last();
    LoadAccount();
    updateNavigation();
}

void TSalePayWin::EditCustChange()
{
    if (paymentInProgress()) {
        if (Dialogs::messageDlg(QStringLiteral("Payment in Progress!  Cancel Edit?"), mtConfirmation, mbYes | mbNo)
            != mrYes) {
            // The box already shows the new choice when the user answers No, so it is set back to
            // the customer the table still stands on.
            showCustomer();
            return;
        }
        CancelButtonClick();
    }
    leavePaymentEntry();
    // The list text is turned into the customer code, which is the key of the table's active
    // index.
    const QString code = PickLists::CustomerCode(EditCust->currentText());
    Customer->findKey({code});
    LoadAccount();
    updateNavigation();
}

// Selecting invoices.

void TSalePayWin::setSelected(int row, bool on, int *n)
{
    // The balance comes from the cell's text, so it has two decimals; the padding is trimmed
    // before parsing.
    const double lineBalance = cell(InvoiceGrid, row, ColBalance).trimmed().toDouble();
    const QString lineCurrency = cell(InvoiceGrid, row, ColCurrency);
    setCell(InvoiceGrid, row, ColSelected, on ? QStringLiteral("*") : QString());
    if (on) {
        // Nothing here checks the row's earlier mark, so callers must pass a real change;
        // selecting a selected row would count and add it twice.
        ++*n;
        if (lineCurrency == SelectedCurrency || SelectedCurrency.isEmpty()) {
            SelectedCurrency = lineCurrency;
            SelectedTotal += lineBalance;
        } else {
            // A second currency turns the whole total into the customer's currency. If 100
            // selected in B converts to 200 in the customer's A, adding a line of 50 in A gives
            // 250, and SelectedCurrency becomes A.
            SelectedTotal = ConvertAmount(SelectedCurrency, CustomerCurrency, SelectedTotal)
                            + ConvertAmount(lineCurrency, CustomerCurrency, lineBalance);
            SelectedCurrency = CustomerCurrency;
        }
    } else {
        --*n;
        // A line in another currency is converted before it is taken off: removing the 100 in B
        // from 250 in A subtracts 200 and leaves 50.
        SelectedTotal -= lineCurrency == SelectedCurrency ? lineBalance
                                                          : ConvertAmount(lineCurrency, SelectedCurrency, lineBalance);
        // With no rows left, the next one selected brings its own currency instead of being
        // converted to an old one.
        if (*n == 0)
            SelectedCurrency.clear();
    }
}

// Called once after a batch of setSelected calls. It writes the count back to the box the next
// handler reads, and allows paying only when at least one row is selected.
void TSalePayWin::finishSelection(int n)
{
    if (n <= 0) {
        AddButton->setEnabled(false);
        SelectedCurrency.clear();
    } else {
        AddButton->setEnabled(true);
    }
    InvoiceToPay->setText(QString::number(n));
    AmountToPay->setText(money(SelectedTotal));
}

bool TSalePayWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == InvoiceGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool pick = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Shift is not in the mask, so Shift with Space still toggles, while Ctrl, Alt and Meta
        // combinations go on to the grid.
        if (pick && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && InvoiceGrid->currentRow() >= 0) {
            // This call doesn't come through a connected signal with its own guard, so it is
            // guarded here. Returning true then keeps the grid from handling the key as well.
            guarded([this] { InvoiceGridDblClick(InvoiceGrid->currentRow()); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Toggles one row, from the mouse or from eventFilter. Filler rows are recognised by their empty
// due cell and ignored.
void TSalePayWin::InvoiceGridDblClick(int row)
{
    if (paymentInProgress() || row < 0 || cell(InvoiceGrid, row, ColDue).isEmpty())
        return;
    int n = InvoiceToPay->text().toInt();
    setSelected(row, cell(InvoiceGrid, row, ColSelected).isEmpty(), &n);
    // Must come before finishSelection, which formats the amount with the symbol chosen here.
    makeCurrent(SelectedCurrency);
    finishSelection(n);
}

void TSalePayWin::selectdueClick()
{
    if (paymentInProgress())
        return;
    int n = InvoiceToPay->text().toInt();
    for (int row = 0; row < InvoiceGrid->rowCount(); ++row) {
        if (cell(InvoiceGrid, row, ColDue).isEmpty())
            continue;
        const bool due = !cell(InvoiceGrid, row, ColIsDue).isEmpty();
        const bool selected = !cell(InvoiceGrid, row, ColSelected).isEmpty();
        // Leaves exactly the due rows selected, whatever was marked before. With a due row
        // unmarked, a later one marked and a due one marked, the count goes from 2 to 3, back to
        // 2, and the last row is not touched.
        if (!due && selected)
            setSelected(row, false, &n);
        else if (due && !selected)
            setSelected(row, true, &n);
    }
    finishSelection(n);
}

void TSalePayWin::selectallClick()
{
    if (paymentInProgress())
        return;
    int n = InvoiceToPay->text().toInt();
    for (int row = 0; row < InvoiceGrid->rowCount(); ++row) {
        // Only adds: rows already marked are skipped so they aren't counted twice, and filler rows
        // have no balance text.
        if (!cell(InvoiceGrid, row, ColBalance).isEmpty() && cell(InvoiceGrid, row, ColSelected).isEmpty())
            setSelected(row, true, &n);
    }
    finishSelection(n);
}

void TSalePayWin::clearselectClick()
{
    if (paymentInProgress())
        return;
    // Set directly and not row by row through setSelected, so no conversion or rounding remains
    // and the total is exactly zero, which is what leaveCustomer compares with.
    SelectedTotal = 0;
    SelectedCurrency.clear();
    for (int row = 0; row < InvoiceGrid->rowCount(); ++row) {
        // Filler rows have no item, and the test keeps setCell from creating one for them.
        if (InvoiceGrid->item(row, ColSelected))
            setCell(InvoiceGrid, row, ColSelected, QString());
    }
    InvoiceToPay->setText(QStringLiteral("0"));
    AmountToPay->setText(QStringLiteral("0"));
    AddButton->setEnabled(false);
}

// Page 1 is the payments listing. A refusal comes before any control is changed, so the caller
// only has to restore the tab. The selection itself is kept while the other page is shown.
bool TSalePayWin::PageControl1Changing(int to)
{
    if (paymentInProgress())
        return false;
    const bool listing = to == 1;
    selectdue->setEnabled(!listing);
    selectall->setEnabled(!listing);
    clearselect->setEnabled(!listing);
    AddButton->setVisible(!listing);
    Panel3->setVisible(!listing);
    EditButton->setVisible(listing);
    DelButton->setVisible(listing);
    return true;
}

bool TSalePayWin::paymentInProgress() const
{
    return m_entering;
}
