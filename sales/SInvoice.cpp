// The sales invoice window: creation, datasets, browsing and searching.
#include "sales/SInvoice.h"
#include "sales/InvoiceTotals.h"
#include "sales/LedgerDates.h"
#include "sales/LedgerFlags.h"
#include "sales/LedgerMoney.h"
#include "sales/LedgerNumbers.h"
#include "sales/Logging.h"

#include "core/CRMData.h"
#include "core/CompanyTables.h"
#include "core/FormLook.h"
#include "core/MoneyText.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/Catalog.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/ErrorReporter.h"
#include "platform/Guarded.h"
#include "platform/ScopedFlag.h"
#include "widgets/DbGrid.h"
#include "widgets/DbLazyListModel.h"
#include "widgets/UpperCaseValidator.h"
#include "widgets/GradientPanel.h"
#include "widgets/LeavingCheck.h"
#include "widgets/RecordButtonBar.h"
#include "widgets/RefreshOnActivate.h"
#include "widgets/DateBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// The window last made; the pointer owns nothing. The destructor clears it only while it still
// points to the window going away, so the entry of a newer window survives the end of an older
// one.
TSalesInvoice *SalesInvoice = nullptr;

namespace Suffix = CompanyTables::Suffix;
using engine::FieldType;

namespace {

constexpr int HelpContext = 501100;

// The home currency as the window names it: its code, or "Home" while none
// has been chosen (its rate may differ from the reference currency's all the
// same: an imported invoice carries the rate it was entered with).
QString homeCurrencyName()
{
    return TolvaVars::BaseCurrency.isEmpty() ? QStringLiteral("Home") : TolvaVars::BaseCurrency;
}

// The display-currency choice's captions for the home and the reference
// currency: their codes; where the two would read alike (the home currency is
// the reference one) each says which it is.
std::pair<QString, QString> displayCurrencyCaptions()
{
    const QString home = homeCurrencyName();
    const QString reference = TolvaVars::CoreCurrency;
    if (home != reference)
        return {home, reference};
    return {QStringLiteral("Home (%1)").arg(home), QStringLiteral("Reference (%1)").arg(reference)};
}

// Until a home currency has been chosen (a new installation) values are kept
// in the reference currency's money format.
QString homeCurrencySymbol()
{
    return TolvaVars::BaseCurrency.isEmpty() ? TolvaVars::CoreCurrencySymbol : TolvaVars::BaseCurrencySymbol;
}

engine::FieldDef fieldDef(const QString &name, FieldType type, int size = 0, bool required = false,
                          bool upperCase = false)
{
    engine::FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.required = required;
    f.upperCase = upperCase;
    return f;
}
// Reads a small result to its end, so that no half-read statement keeps a
// read snapshot of the database open (on a folder database such a snapshot
// would make the next save fail once another connection has written).
void readWhole(engine::Query &q)
{
    q.last();
    q.first();
}
// The invoice's line grid: Down on the last line, and Tab (or Enter's next
// cell) on its last cell, start the next line as Insert does; the window
// says how (nextLine, run once the key's own work is over).
class LineGrid : public DbGrid
{
public:
    using DbGrid::DbGrid;
    std::function<void()> nextLine;

protected:
    // With no line to show as current yet (a new invoice), the grid shows
    // that it has the focus by a frame round its lines.
    void paintEvent(QPaintEvent *event) override
    {
        DbGrid::paintEvent(event);
        if (!hasFocus() || currentIndex().isValid())
            return;
        QPainter painter(viewport());
        // Drawn after the base class so that the frame lies on top. The pen is two pixels wide, so
        // the rectangle runs one pixel inside the viewport's edge; on the edge itself half of it
        // would be cut off.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
    void focusInEvent(QFocusEvent *event) override
    {
        DbGrid::focusInEvent(event);
        // The frame depends on the focus, so the whole viewport is painted again when the focus
        // comes or goes.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        DbGrid::focusOutEvent(event);
        viewport()->update();
    }
    // Catches the moves that would leave the last line: Down in any column, Next only from the
    // last visible one. With five lines, Down on row index 4 asks for a new line, on row index 3
    // it just moves. While read-only, or without a current cell, the base class decides.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex at = currentIndex();
        if (nextLine && !readOnly() && at.isValid() && at.row() == model()->rowCount() - 1
            && (action == MoveDown || (action == MoveNext && at.column() == lastShownColumn()))) {
            // Queued, so that the line is appended only after the view has finished with the key;
            // rows should not change in the middle of moveCursor. By then the edit may be over,
            // hence the second check.
            QMetaObject::invokeMethod(this, [this] {
                if (nextLine && !readOnly())
                    nextLine();
            }, Qt::QueuedConnection);
            return QModelIndex();
        }
        return DbGrid::moveCursor(action, modifiers);
    }

private:
    // Searched from the right because columns may be hidden, as the second tax's is when one tax
    // is in use. With every column hidden the result is -1, which no valid cell's column equals.
    int lastShownColumn() const
    {
        for (int c = model()->columnCount() - 1; c >= 0; --c)
            if (!isColumnHidden(c))
                return c;
        return -1;
    }
};

// The tax-code columns: a pick list of the tax codes; the code (the text's
// first letter) goes into the cell.
class TaxCodeDelegate : public QStyledItemDelegate
{
public:
    // Keeps the pointer, not a copy: the list is the window's m_taxItems, so reloaded tax codes
    // show in the next editor opened.
    TaxCodeDelegate(const QStringList *items, QObject *parent) : QStyledItemDelegate(parent), m_items(items) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(*m_items);
        box->view()->setMinimumWidth(220);
        return box;
    }
    // The cell is two characters wide: the open box is as wide as it takes
    // to show a code beside its drop-down button.
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        // "W: W" reserves room for a wide code letter, the colon and the start of the text. The
        // style adds the frame and the drop-down button; a cell already wider than the result
        // keeps its width.
        const QSize text(box->fontMetrics().horizontalAdvance(QStringLiteral("W: W")), box->fontMetrics().height());
        const QSize needed = box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, box);
        QRect r = option.rect;
        r.setWidth(std::max(r.width(), needed.width()));
        editor->setGeometry(r);
    }
    // Selects the entry that begins with the cell's code and a colon: "N" selects "N: Not
    // Taxable". The colon keeps a code from matching the mere start of another text. An empty or
    // unknown code selects nothing, and the box stays on its first entry.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        const QString code = index.data(Qt::EditRole).toString();
        for (int i = 0; i < box->count(); ++i) {
            if (!code.isEmpty() && box->itemText(i).startsWith(code + QLatin1Char(':')))
                box->setCurrentIndex(i);
        }
    }
    // Writes back only the first letter, so "N: Not Taxable" is stored as "N". Codes are therefore
    // one character long, like the buffer's VAT and T2 fields.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText().left(1).toUpper());
    }

private:
    const QStringList *m_items;
};

QString core()
{
    return TolvaVars::AccountsFileCore;
}
}

// Works in a fixed order: the error reporter comes before anything that can fail, and the controls
// before the datasets, since createDatasets fills boxes, sets captions and connects signals on
// them. If the tables cannot be opened the window exists all the same, with m_failed set.
TSalesInvoice::TSalesInvoice(QWidget *parent) : QWidget(parent)
{
    // A line rule that refused a grid action has told the user already.
    m_reporter = std::make_unique<ScopedErrorReporter>([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Invoicing::LineRefused &) {
            engine::logCaughtFailure(lcSales(), "An invoice line");
        } catch (...) {
            engine::logCaughtFailure(lcSales(), "An invoice window action");
            showErrorBox(exceptionMessage(std::current_exception()));
        }
    });
    SalesInvoice = this;
    setObjectName(QStringLiteral("SalesInvoice"));
    setWindowTitle(QStringLiteral("Sales Invoice Inquiry & Maintenance"));
    TolvaVars::IncomeAccount = QStringLiteral("400000");
    buildControls();
    applyFormLook(this);
    try {
        createDatasets();
    } catch (...) {
        // The exception ends here instead of leaving the constructor. An object whose constructor
        // throws gets no destructor call, and a buffer table already made by createBuffer would
        // then stay in the memory database.
        m_failed = true;
        engine::logCaughtFailure(lcSales(), "Opening the invoice window's tables");
        reportException(std::current_exception());
    }
}

// Drops the buffer table from the memory database. Temp is null when createDatasets failed before
// createBuffer. An exception leaving a destructor would end the program, so a failure is only
// logged.
TSalesInvoice::~TSalesInvoice()
{
    if (SalesInvoice == this)
        SalesInvoice = nullptr;
    try {
        if (Temp) {
            Temp->close();
            if (Temp->exists())
                Temp->deleteTable();
        }
    } catch (...) {
        engine::logCaughtFailure(lcSales(), "Removing the invoice edit buffer");
    }
}

QString TSalesInvoice::bufferTableName() const
{
    return Temp ? Temp->tableName() : QString();
}

// Builds the widgets without touching a table. What depends on the company, such as the currency
// and tax captions and the contents of the lists, follows in createDatasets.
void TSalesInvoice::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Buttons = new RecordButtonBar(this);
    Buttons->setQuestion(QStringLiteral("Edit in Progress!  Cancel Edit?"));
    PrintButton = Buttons->addButton(QStringLiteral("Print"));
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    PrintButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PrintButton->setToolTip(QStringLiteral("Print this invoice (Ctrl+P)"));
    EmailButton = Buttons->addButton(QStringLiteral("E-mail"));
    EmailButton->setObjectName(QStringLiteral("EmailButton"));
    EmailButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    EmailButton->setToolTip(QStringLiteral("E-mail this invoice to the customer (Ctrl+M)"));
    connect(PrintButton, &QToolButton::clicked, this, guard([this] { PrintButtonClick(); }));
    connect(EmailButton, &QToolButton::clicked, this, guard([this] { EmailButtonClick(); }));
    Buttons->addHelpButtons(HelpContext);
    layout->addWidget(Buttons);

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    auto label = [&](const QString &text, int row, int col) {
        auto *l = new QLabel(text, body);
        grid->addWidget(l, row, col);
        return l;
    };
    auto edit = [&](const char *name, int row, int col, int span = 1) {
        auto *e = new QLineEdit(body);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        grid->addWidget(e, row, col, 1, span);
        return e;
    };
    label(QStringLiteral("Customer:"), 0, 0);
    // The customer items are drawn without their numbers, closed and open.
    EditCust = new PickLists::PickListComboBox(PickLists::PickListDelegate::Customers, body);
    EditCust->setObjectName(QStringLiteral("EditCust"));
    EditCust->setMinimumWidth(220);
    grid->addWidget(EditCust, 0, 1);
    label(QStringLiteral("Invoice:"), 0, 2);
    InvoiceEdit = new QComboBox(body);
    InvoiceEdit->setObjectName(QStringLiteral("InvoiceEdit"));
    grid->addWidget(InvoiceEdit, 0, 3);
    label(QStringLiteral("Date:"), 1, 2);
    DateCtl = new DateBox(QDate::currentDate(), body);
    DateCtl->setObjectName(QStringLiteral("DateCtl"));
    DateCtl->setCalendarPopup(true);
    DateCtl->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    grid->addWidget(DateCtl, 1, 3);
    label(QStringLiteral("Due Date:"), 2, 2);
    DewDate = edit("DewDate", 2, 3);
    label(QStringLiteral("Currency:"), 3, 2);
    CurrencyEdit = new QComboBox(body);
    CurrencyEdit->setObjectName(QStringLiteral("CurrencyEdit"));
    grid->addWidget(CurrencyEdit, 3, 3);
    CustName = edit("Name", 1, 1);
    CustAddress = edit("Address", 2, 1);
    CustCity = edit("City", 3, 1);
    CustCountry = edit("Country", 4, 1);
    label(QStringLiteral("Sales Person:"), 4, 2);
    Person = edit("Person", 4, 3);
    label(QStringLiteral("Order No:"), 5, 0);
    DBEditGRN = edit("DBEditGRN", 5, 1);
    label(QStringLiteral("Terms:"), 5, 2);
    terms = edit("terms", 5, 3);
    // As long as the header's fields hold.
    Person->setMaxLength(4);
    DBEditGRN->setMaxLength(10);
    DBEditGRN->setValidator(new UpperCaseValidator(DBEditGRN));
    terms->setMaxLength(8);

    auto *radio = new QGroupBox(QStringLiteral("Display Currency"), body);
    auto *radioLayout = new QHBoxLayout(radio);
    RadioGroup1 = new QButtonGroup(this);
    // The button ids serve throughout as the display choice: 0 the invoice's own currency, 1 the
    // home currency (the "Base" fields), 2 the reference currency (the "Euro" fields). Their order
    // must therefore stay. The captions are set in createDatasets.
    for (int i = 0; i < 3; ++i) {
        auto *b = new QRadioButton(radio);
        RadioGroup1->addButton(b, i);
        radioLayout->addWidget(b);
    }
    RadioGroup1->button(0)->setChecked(true);
    grid->addWidget(radio, 6, 0, 1, 2);
    SortLabel = new QLabel(QStringLiteral("Sorted by Date"), body);
    SortLabel->setObjectName(QStringLiteral("SortLabel"));
    grid->addWidget(SortLabel, 6, 2, 1, 2);
    layout->addWidget(body);

    auto *lines = new LineGrid(this);
    // The keys start a line only while editing. The grid calls this from a queued event, outside
    // any guarded slot, so it brings its own guarded().
    lines->nextLine = [this] { guarded([this] {
        if (m_editMode)
            appendLine();
    }); };
    DBGrid1 = lines;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(DBGrid1, 1);
    // The customer's address and the due date are only shown: Tab passes them.
    for (QLineEdit *shown : {CustName, CustAddress, CustCity, CustCountry, DewDate})
        shown->setFocusPolicy(Qt::ClickFocus);

    auto *totals = new QWidget(this);
    auto *tg = new QGridLayout(totals);
    auto total = [&](const QString &caption, const char *name, int row, QLabel **captionOut = nullptr) {
        auto *c = new QLabel(caption, totals);
        auto *v = new QLabel(totals);
        v->setObjectName(QLatin1String(name));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setMinimumWidth(110);
        tg->addWidget(c, row, 2);
        tg->addWidget(v, row, 3);
        if (captionOut)
            *captionOut = c;
        return v;
    };
    NetTotal = total(QStringLiteral("Net Amount:"), "NetTotal", 0);
    VATTotal = total(QStringLiteral("VAT Amount:"), "VATTotal", 1, &VATLabel);
    Label22 = total(QStringLiteral("ST2 Amount:"), "Label22", 2, &T2Label);
    GrandTotal = total(QStringLiteral("Invoice Total:"), "GrandTotal", 3);
    AmtPaid = total(QStringLiteral("Amount Received:"), "AmtPaid", 4);
    BalDue = total(QStringLiteral("Balance Due:"), "BalDue", 5);
    ExchangeRate1 = new QLabel(totals);
    ExchangeRate1->setObjectName(QStringLiteral("ExchangeRate1"));
    ExchangeRate1->setToolTip(QStringLiteral("Click to alternate"));
    ExchangeRate2 = new QLabel(totals);
    ExchangeRate2->setObjectName(QStringLiteral("ExchangeRate2"));
    ExchangeRate2->setToolTip(QStringLiteral("Click to alternate"));
    tg->addWidget(ExchangeRate1, 0, 0);
    tg->addWidget(ExchangeRate2, 1, 0);
    tg->setColumnStretch(1, 1);
    ExchangeRate1->installEventFilter(this);
    layout->addWidget(totals);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
}

QList<QWidget *> TSalesInvoice::tabOrder() const
{
    // Of the display-currency choice, the chosen one (the arrows move in it).
    QWidget *currency = RadioGroup1->checkedButton() ? RadioGroup1->checkedButton() : RadioGroup1->button(0);
    return {EditCust, InvoiceEdit, DateCtl, CurrencyEdit, Person, DBEditGRN, terms, currency, DBGrid1};
}

// Moves the focus along tabOrder(), wrapping at both ends and skipping widgets that are hidden,
// disabled or without the Tab focus flag. If none can take the focus it stays where it is. From a
// widget outside that order, Qt's own handling applies.
bool TSalesInvoice::focusNextPrevChild(bool next)
{
    // The order is kept here, not in the window's focus chain: the invoice
    // box's line box, made when the box becomes typeable, joins that chain
    // at its end, and Shift+Tab from the customer box went there.
    const QList<QWidget *> order = tabOrder();
    const QWidget *focus = QApplication::focusWidget();
    // The focus may lie on a child of a listed widget, such as a combo box's line edit or an open
    // cell editor, so ancestors count as well.
    const qsizetype at = std::find_if(order.cbegin(), order.cend(),
                                      [focus](const QWidget *w) { return w == focus || w->isAncestorOf(focus); })
        - order.cbegin();
    const qsizetype count = order.size();
    if (at == count)
        return QWidget::focusNextPrevChild(next);
    for (qsizetype step = 1; step < count; ++step) {
        // Going back one place is going forward count - 1 places, which keeps the remainder from
        // being taken of a negative number. With nine entries and the focus on the first,
        // Shift+Tab gives (0 + 9 - 1) % 9 = 8, the line grid.
        QWidget *w = order.at((at + (next ? step : count - step)) % count);
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

// Opens and wires the data behind the window, then shows the first invoice; the boxes' signals are
// connected after that, so filling them starts no search. If the invoice search cannot be prepared
// or the tax codes cannot be loaded it returns early with m_failed set. The main queries may then
// be null or closed, which is why other methods test them.
void TSalesInvoice::createDatasets()
{
    const QString c = core();
    // Customer list.
    FillCustomerList();
    createBuffer();

    VATCodes = std::make_unique<engine::Table>();
    VATCodes->setSessionName(QStringLiteral("QZSession"));
    VATCodes->setDatabaseName(QStringLiteral("QZ2DB"));
    VATCodes->setTableName(c + Suffix::TaxCodes);
    GRNSearch = std::make_unique<engine::Table>();
    GRNSearch->setSessionName(QStringLiteral("QZSession"));
    GRNSearch->setDatabaseName(QStringLiteral("QZ2DB"));
    GRNSearch->setTableName(c + Suffix::InvoiceHeaders);
    try {
        // Opened only to see whether the "Invoice" index exists, and closed before one is added.
        // The index is selected last, when it is sure to be there, and the table stays closed.
        // Only engine errors count as a busy file; other exceptions go to the constructor's
        // handler.
        GRNSearch->open();
        const bool hasIndex = GRNSearch->tableInfo()->index(QStringLiteral("Invoice")) != nullptr;
        if (!hasIndex) {
            GRNSearch->close();
            engine::IndexDef index;
            index.name = QStringLiteral("Invoice");
            index.fields = QStringLiteral("Invoice");
            GRNSearch->addIndex(index);
        }
        GRNSearch->close();
        GRNSearch->setIndexName(QStringLiteral("Invoice"));
    } catch (const EDBISAMEngineError &) {
        engine::logCaughtFailure(lcSales(), "Preparing the invoice search");
        Dialogs::messageDlg(QStringLiteral("The Sales Invoice File is busy, try again later."), mtError, {mbOK});
        m_failed = true;
        return;
    }

    EuroCurr = std::make_unique<engine::Table>();
    EuroCurr->setSessionName(QStringLiteral("QZSession"));
    EuroCurr->setDatabaseName(QStringLiteral("QZ2DB"));
    EuroCurr->setTableName(c + Suffix::Currencies);
    EuroCurr->open();
    FillCurrencyList();

    RTran = std::make_unique<engine::Query>();
    RTran->setSessionName(QStringLiteral("QZSession"));
    RTran->setDatabaseName(QStringLiteral("QZ2DB"));
    // The order of these lines counts: the empty fifth one, index 4, is where setSortLine puts the
    // ORDER BY text. A line added before it would shift that place.
    RTran->setSql({QStringLiteral("Select *"), QStringLiteral("from ") + engine::quoteIdentifier(c + Suffix::LedgerTransactions),
                   QStringLiteral("as RTran"),
                   QStringLiteral("where (RTran.\"Status\" = 0) and (RTran.\"Void Posted\"='S') and "
                                  "(RTran.\"Transaction Type\" = 'I')"),
                   QString()});
    RTran->setRequestLive(true);
    RTran->addCalculatedField(fieldDef(QStringLiteral("MainRecord"), FieldType::Integer));
    RTran->onCalcFields = [](engine::Dataset &d) {
        d.fieldByName(QStringLiteral("MainRecord"))
            .setValue(Ledger::transactionSequence(d.fieldByName(QStringLiteral("Transaction")).asFloat()));
    };
    // A move of the cursor fills the whole window again. Code that steps over several rows raises
    // m_suppress first and calls showRecord itself on arrival; otherwise each row passed would be
    // shown, with its header and lines queried.
    RTran->afterScroll = [this](engine::Dataset &) {
        if (!m_suppress)
            showRecord();
    };
    RTranSource = std::make_unique<engine::DataSource>(RTran.get());

    STran = std::make_unique<engine::Query>();
    STran->setSessionName(QStringLiteral("QZSession"));
    STran->setDatabaseName(QStringLiteral("QZ2DB"));
    STran->setSql({QStringLiteral("Select *"), QStringLiteral("from ") + engine::quoteIdentifier(c + Suffix::InvoiceHeaders),
                   QStringLiteral("as STran"), QStringLiteral("where (STran.\"Invoice\" = :Invoice)")});
    STran->setRequestLive(true);

    SDetail = std::make_unique<engine::Query>();
    SDetail->setSessionName(QStringLiteral("QZSession"));
    SDetail->setDatabaseName(QStringLiteral("QZ2DB"));
    SDetail->setSql({QStringLiteral("Select * "), QStringLiteral("From ") + engine::quoteIdentifier(c + Suffix::InvoiceLines),
                     QStringLiteral("as SDetail"), QStringLiteral("where"),
                     QStringLiteral("SDetail.\"Transaction\" > :Index1 and"),
                     QStringLiteral("SDetail.\"Transaction\" < :Index2")});
    SDetail->setRequestLive(true);
    SDetail->addCalculatedField(fieldDef(QStringLiteral("Line"), FieldType::String, 2));
    SDetail->addCalculatedField(fieldDef(QStringLiteral("UCost"), FieldType::Currency));
    SDetail->addCalculatedField(fieldDef(QStringLiteral("TCost"), FieldType::Currency));
    SDetail->addCalculatedField(fieldDef(QStringLiteral("PartNo"), FieldType::String, 14));
    SDetail->addCalculatedField(fieldDef(QStringLiteral("DescOnly"), FieldType::String, 50));
    SDetail->addCalculatedField(fieldDef(QStringLiteral("Qty"), FieldType::String, 20));
    // Calculates the grid's columns from the stored fields of the chosen display currency. Unit
    // prices are stored in thousandths and totals in hundredths: a stored price of 12500 becomes
    // 12.5, a stored total of 2500 becomes 25. The radio button is read at the time of
    // calculation, so a new choice needs a refresh.
    SDetail->onCalcFields = [this](engine::Dataset &d) {
        const double trans = d.fieldByName(QStringLiteral("Transaction")).asFloat();
        d.fieldByName(QStringLiteral("Line")).setValue(QString::number(Ledger::transactionSequence(trans)));
        const int shown = RadioGroup1->checkedId();
        const QString prefix = shown == 1 ? QStringLiteral("Base ") : shown == 2 ? QStringLiteral("Euro ") : QString();
        d.fieldByName(QStringLiteral("UCost")).setValue(d.fieldByName(prefix + QStringLiteral("Unit Price")).asFloat() / 1000);
        d.fieldByName(QStringLiteral("TCost")).setValue(d.fieldByName(prefix + QStringLiteral("Total Income")).asFloat() / 100);
        const QString description = d.fieldByName(QStringLiteral("Description")).asString();
        const double quantity = d.fieldByName(QStringLiteral("Quantity")).asFloat();
        const Invoicing::LineDescription split = Invoicing::splitLineDescription(description, quantity);
        d.fieldByName(QStringLiteral("DescOnly")).setValue(split.descOnly);
        if (!split.partNo.isEmpty())
            d.fieldByName(QStringLiteral("PartNo")).setValue(split.partNo);
        d.fieldByName(QStringLiteral("Qty")).setValue(quantity == 0 ? QString() : QString::number(quantity));
    };
    // While browsing, the grid shows SDetail itself, a live query, so an insert there would go to
    // the ledger's own table. The exception stops it; lines are added through the buffer, which
    // the grid shows while editing.
    SDetail->onNewRecord = [this](engine::Dataset &) {
        if (DBGrid1->dataSource() != TempSource.get())
            throw EDBISAMEngineError(engine::InvalidOperation, QStringLiteral("Click the EDIT button to modify this transaction"));
    };
    SDetail->afterOpen = [this](engine::Dataset &d) { showAsMoney(d, {QStringLiteral("UCost"), QStringLiteral("TCost")}); };
    SDetailSource = std::make_unique<engine::DataSource>(SDetail.get());

    Addresses = std::make_unique<engine::Table>();
    Addresses->setSessionName(QStringLiteral("QZSession"));
    Addresses->setDatabaseName(QStringLiteral("QZ2DB"));
    Addresses->setTableName(c + Suffix::LedgerCustomers);
    Addresses->open();

    // Tax captions.
    if (!TolvaVars::Tax1Name.isEmpty())
        VATLabel->setText(QStringLiteral("VAT Amount:").replace(0, 3, TolvaVars::Tax1Name));
    const bool dual = TolvaVars::UseDualTax;
    // The first three letters, "VAT", give way to the tax's name: "GST" gives "GST Amount:".
    // Caption and amount of the second tax show only when two taxes are in use.
    T2Label->setText(QStringLiteral("VAT Amount:").replace(0, 3, TolvaVars::Tax2Name));
    T2Label->setVisible(dual);
    Label22->setVisible(dual);
    if (dual)
        DBGrid1->horizontalHeader()->setFont(QFont(QStringLiteral("Arial"), 8));

    RadioGroup1->button(0)->setText(QStringLiteral("Original"));
    const auto [homeCaption, referenceCaption] = displayCurrencyCaptions();
    RadioGroup1->button(1)->setText(homeCaption);
    RadioGroup1->button(2)->setText(referenceCaption);

    try {
        LoadVATCodes();
    } catch (...) {
        engine::logCaughtFailure(lcSales(), "Loading the tax codes");
        Dialogs::messageDlg(QStringLiteral("Please setup the ") + TolvaVars::Tax1Name
                                + QStringLiteral(" Table before attempting to enter invoices"),
                            mtError, {mbOK});
        m_failed = true;
        return;
    }

    // While the flag is up, opening and rewinding RTran does not run showRecord through
    // afterScroll. The first row may be a continuation record, so landOnMainForward finds a main
    // record before the window is filled.
    ScopedFlag suppressing(m_suppress);
    RTran->open();
    FillInvoiceList();
    RTran->first();
    suppressing.restore();
    landOnMainForward();
    showRecord();
    BindLineGrid();
    updateNavigation();

    // Buttons.
    Buttons->setAction(RecordButtonBar::First, [this] { FirstButtonClick(); });
    Buttons->setAction(RecordButtonBar::Prior, [this] { PriorButtonClick(); });
    Buttons->setAction(RecordButtonBar::Next, [this] { NextButtonClick(); });
    Buttons->setAction(RecordButtonBar::Last, [this] { LastButtonClick(); });
    Buttons->setAction(RecordButtonBar::Add, [this] { AddButtonClick(); });
    Buttons->setAction(RecordButtonBar::Edit, [this] { EditButtonClick(); });
    Buttons->setAction(RecordButtonBar::Delete, [this] { DelButtonClick(); });
    Buttons->setAction(RecordButtonBar::Save, [this] { SaveButtonClick(); });
    Buttons->setAction(RecordButtonBar::Cancel, [this] { CancelButtonClick(); });
    Buttons->setEditing(false);
    setEditButtons(false);

    // activated and idClicked come only from the user's own choice, not from setCurrentIndex, so
    // showing a record starts no search. dateChanged does follow setDate, which is why showRecord
    // blocks it.
    connect(EditCust, &QComboBox::activated, this, guard([this] { EditCustChange(); }));
    connect(InvoiceEdit, &QComboBox::activated, this, guard([this] { InvoiceEditChange(); }));
    connect(DateCtl, &QDateEdit::dateChanged, this, guard([this] { DateCtlChange(); }));
    connect(RadioGroup1, &QButtonGroup::idClicked, this, guard([this] { RadioGroup1Click(); }));
    for (QWidget *w : {static_cast<QWidget *>(EditCust), static_cast<QWidget *>(InvoiceEdit),
                       static_cast<QWidget *>(CurrencyEdit)})
        w->installEventFilter(this);
    // The header boxes' checks while adding or editing.
    LeavingCheck::watch(InvoiceEdit, [this] {
        if (m_editMode)
            InvoiceEditExit();
    });
    LeavingCheck::watch(EditCust, [this] {
        if (m_editMode)
            EditCustExit();
    });
    LeavingCheck::watch(CurrencyEdit, [this] {
        if (m_editMode)
            CurrencyEditExit();
    });
    // Columns 3 and 4 are the two tax codes in both of BindLineGrid's layouts; these numbers must
    // follow if a column is added or moved there.
    DBGrid1->setItemDelegateForColumn(3, new TaxCodeDelegate(&m_taxItems, DBGrid1));
    DBGrid1->setItemDelegateForColumn(4, new TaxCodeDelegate(&m_taxItems, DBGrid1));
    DBGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    connect(DBGrid1, &DbGrid::columnExited, this, [this](int column) { guarded([&] { LeaveLineColumn(column); }); });
    connect(DBGrid1, &DbGrid::rowExited, this, [this](int column) { guarded([&] { LeaveLineRow(column); }); });
    // Back at the front, the invoice shows as stored now (paid meanwhile,
    // say, in the payments window).
    RefreshOnActivate::install(this, [this] { refreshShown(); });
}

void TSalesInvoice::FillCustomerList()
{
    // Read as the list is shown, never the whole customer table at open.
    EditCust->clear();
    if (CRMDataModule && CRMDataModule->CustRecs)
        static_cast<PickLists::PickListComboBox *>(EditCust)
            ->setLazyItems(PickLists::CustomerListModel(*CRMDataModule->CustRecs, EditCust));
}

void TSalesInvoice::FillCurrencyList()
{
    CurrencyEdit->clear();
    for (EuroCurr->first(); !EuroCurr->eof(); EuroCurr->next())
        CurrencyEdit->addItem(EuroCurr->fieldByName(QStringLiteral("Code")).asString());
}

// The numbers of the invoices of the ledger transactions table, in its order.
static DbLazyListModel *invoiceListModel(const QString &company, QObject *parent)
{
    auto table = std::make_unique<engine::Table>();
    table->setSessionName(QStringLiteral("QZSession"));
    table->setDatabaseName(QStringLiteral("QZ2DB"));
    table->setTableName(company + Suffix::LedgerTransactions);
    auto *model = new DbLazyListModel(parent);
    model->setDataset(std::move(table));
    model->setSearchField(QStringLiteral("Invoice"));
    // The rows of RTran's query that are an invoice's main record.
    model->setAccept([](engine::Dataset &d) {
        // These tests repeat the WHERE clause of RTran and must change with it: showRecord looks
        // up RTran's row in this list by bookmark, and a row accepted by only one of the two would
        // not be found.
        return d.fieldByName(QStringLiteral("Status")).asFloat() == 0
               && d.fieldByName(QStringLiteral("Void Posted")).asString() == QLatin1String("S")
               && d.fieldByName(QStringLiteral("Transaction Type")).asString() == QLatin1String("I")
               && Ledger::isMainRecord(d.fieldByName(QStringLiteral("Transaction")).asFloat());
    });
    return model;
}

void TSalesInvoice::FillInvoiceList()
{
    // The invoice numbers are read a page at a time as the list is shown or
    // searched, through a table of their own (RTran keeps its row): opening
    // the window costs the same with a hundred invoices or fifty thousand.
    auto *list = qobject_cast<DbLazyListModel *>(InvoiceEdit->model());
    // The first call finds the combo box's default model and replaces it; later calls, as from
    // refreshShown, keep the list and only restart it.
    if (!list) {
        list = invoiceListModel(core(), InvoiceEdit);
        InvoiceEdit->setModel(list);
        DbLazyListModel::attach(list, InvoiceEdit);
    }
    list->restart();
}

void TSalesInvoice::LoadVATCodes()
{
    // Reads the whole table and closes it before the count is checked, so a refusal does not leave
    // it open. Items and rates change only after the check: a table with eleven codes raises the
    // exception and leaves both as they were.
    VATCodes->open();
    std::vector<Invoicing::TaxCodeRow> rows;
    for (VATCodes->first(); !VATCodes->eof(); VATCodes->next())
        rows.push_back({VATCodes->fieldByName(QStringLiteral("Code")).asString(),
                        VATCodes->fieldByName(QStringLiteral("Description")).asString(),
                        VATCodes->fieldByName(QStringLiteral("VAT Rate")).asString()});
    VATCodes->close();
    // The codes' rates are kept for A to H, R and S: ten codes at the most.
    // An empty table leaves only "N: Not Taxable".
    if (rows.size() > Invoicing::TaxRateTable().size())
        throw std::runtime_error("The tax code table holds more than ten codes");
    m_taxItems = Invoicing::taxCodeItems(rows);
    m_taxRates = Invoicing::taxRatesByCode(rows);
    for (size_t i = 0; i < m_taxRates.size(); ++i)
        TolvaVars::TaxRates[i] = m_taxRates[i];
}

// Creates the in-memory table that the grid edits while an invoice is entered or changed, so
// typing does not touch the ledger's own lines. Its events lead to the window's Temp methods, and
// the destructor deletes it.
void TSalesInvoice::createBuffer()
{
    engine::Database &memory = engine::Session::defaultSession().memoryDatabase();
    Temp = std::make_unique<engine::Table>();
    Temp->setDatabase(&memory);
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    QString name;
    do {
        // bounded(101) gives 0 to 100, so the names run from SIMemDetail0 to SIMemDetail100. A
        // name in use is drawn again, which keeps two windows of one session from sharing a
        // buffer.
        name = QStringLiteral("SIMemDetail") + QString::number(random.bounded(101));
    } while (memory.tableExists(name));
    Temp->setTableName(name);
    Temp->fieldDefs() = {
        fieldDef(QStringLiteral("Line"), FieldType::Smallint, 0, true),
        fieldDef(QStringLiteral("Item/Description"), FieldType::String, 56),
        fieldDef(QStringLiteral("Qty"), FieldType::Float),
        fieldDef(QStringLiteral("VAT"), FieldType::String, 1, false, true),
        fieldDef(QStringLiteral("T2"), FieldType::String, 1, false, true),
        fieldDef(QStringLiteral("Unit Cost"), FieldType::Currency),
        fieldDef(QStringLiteral("Total Cost"), FieldType::Currency),
    };
    Temp->createTable();
    Temp->afterOpen = [this](engine::Dataset &d) {
        showAsMoney(d, {QStringLiteral("Unit Cost"), QStringLiteral("Total Cost")});
    };
    Temp->onNewRecord = [this](engine::Dataset &) { TempNewRecord(); };
    Temp->beforePost = [this](engine::Dataset &) { TempBeforePost(); };
    Temp->afterPost = [this](engine::Dataset &) { TempAfterPost(); };
    Temp->afterDelete = [this](engine::Dataset &) { TempAfterDelete(); };
    // A cancelled new line is not in the table, so the counter goes back to the lines held: with
    // three posted and a fourth cancelled, to 3. While lines are being loaded it is left alone.
    Temp->afterCancel = [this](engine::Dataset &) {
        if (m_lineCounter > 0 && !m_loading)
            m_lineCounter = int(Temp->recordCount());
    };
    TempSource = std::make_unique<engine::DataSource>(Temp.get());
}

// Points the grid at the buffer while editing and at the stored lines otherwise, so it has to run
// after a change of m_editMode. Both layouts keep the same seven columns in the same order, on
// which the tax-code delegates and the hiding of column 4 rely.
void TSalesInvoice::BindLineGrid()
{
    const bool dual = TolvaVars::UseDualTax;
    const QString t1 = dual ? TolvaVars::Tax1Abbrev : TolvaVars::Tax1Name;
    const QString t2 = TolvaVars::Tax2Abbrev;
    if (m_editMode) {
        DBGrid1->setDataSource(TempSource.get());
        // With two taxes the first two columns shrink from 36 + 262 = 298 to 30 + 234 = 264, which
        // frees 34 for the second tax's column of 28.
        DBGrid1->setColumns({{QStringLiteral("Line"), QStringLiteral("Line "), dual ? 30 : 36, true},
                             {QStringLiteral("Item/Description"), QStringLiteral("Item/Description "), dual ? 234 : 262},
                             {QStringLiteral("Qty"), QStringLiteral("Qty "), 60},
                             {QStringLiteral("VAT"), t1, 28},
                             {QStringLiteral("T2"), t2, 28},
                             {QStringLiteral("Unit Cost"), QStringLiteral("Price Per"), 100},
                             {QStringLiteral("Total Cost"), QStringLiteral("Total Price"), 100}});
    } else {
        DBGrid1->setDataSource(SDetailSource.get());
        DBGrid1->setColumns({{QStringLiteral("Line"), QStringLiteral("Line "), dual ? 30 : 36},
                             {QStringLiteral("Description"), QStringLiteral("Item/Description "), dual ? 234 : 262},
                             {QStringLiteral("Quantity"), QStringLiteral("Qty "), 60},
                             {QStringLiteral("VAT Code"), t1, 28},
                             {QStringLiteral("T2"), t2, 28},
                             {QStringLiteral("UCost"), QStringLiteral("Price Per"), 100},
                             {QStringLiteral("TCost"), QStringLiteral("Total Price"), 100}});
    }
    DBGrid1->setColumnHidden(4, !dual);
}

// Browsing --------------------------------------------------------------

bool TSalesInvoice::atMainRecord()
{
    // An invoice can take several ledger records, of which the main one stands for it. On an empty
    // result the answer is false, so a loop waiting for a main record needs an eof or bof test as
    // well.
    return !RTran->isEmpty() && Ledger::isMainRecord(RTran->fieldByName(QStringLiteral("Transaction")).asFloat());
}

// Stays put on a main record, else looks ahead and, with none ahead, back. From a last row that is
// a continuation record it thus returns to an earlier main record. The caller has to show the
// record, as afterScroll is silenced here.
void TSalesInvoice::landOnMainForward()
{
    if (RTran->isEmpty())
        return;
    const QScopedValueRollback<bool> suppressing(m_suppress, true);
    while (!atMainRecord() && !RTran->eof())
        RTran->next();
    if (!atMainRecord()) {
        while (!atMainRecord() && !RTran->bof())
            RTran->prior();
    }
}

// The mirror of landOnMainForward: back first, then ahead. It suits callers that have moved
// towards the end, where the wanted invoice lies behind the cursor.
void TSalesInvoice::landOnMainBackward()
{
    if (RTran->isEmpty())
        return;
    const QScopedValueRollback<bool> suppressing(m_suppress, true);
    while (!atMainRecord() && !RTran->bof())
        RTran->prior();
    if (!atMainRecord())
        while (!atMainRecord() && !RTran->eof())
            RTran->next();
}

// Sets the four buttons by trying the moves: it looks for a main record before the current row,
// returns by bookmark, looks after it, and returns again. m_suppress keeps the window still
// meanwhile. With no rows all four are disabled.
void TSalesInvoice::updateNavigation()
{
    bool hasBefore = false, hasAfter = false;
    if (RTran && RTran->isActive() && !RTran->isEmpty()) {
        const QScopedValueRollback<bool> suppressing(m_suppress, true);
        const engine::Bookmark at = RTran->bookmark();
        RTran->prior();
        while (!RTran->bof() && !atMainRecord())
            RTran->prior();
        // At the first row prior() cannot move and the cursor still stands where it started;
        // comparing record ids tells that apart from a real find. For rows main, continuation,
        // main with the cursor on the third, the search stops on the first, whose id differs, so
        // hasBefore is true; nothing follows the third, so hasAfter is false.
        hasBefore = !(RTran->bof() && RTran->bookmark().recordId == at.recordId) && atMainRecord()
            && RTran->bookmark().recordId != at.recordId;
        RTran->gotoBookmark(at);
        RTran->next();
        while (!RTran->eof() && !atMainRecord())
            RTran->next();
        hasAfter = atMainRecord() && RTran->bookmark().recordId != at.recordId;
        RTran->gotoBookmark(at);
    }
    Buttons->setButtonEnabled(RecordButtonBar::First, hasBefore);
    Buttons->setButtonEnabled(RecordButtonBar::Prior, hasBefore);
    Buttons->setButtonEnabled(RecordButtonBar::Next, hasAfter);
    Buttons->setButtonEnabled(RecordButtonBar::Last, hasAfter);
}

// Asked before a move to another invoice. True means the window may move, because nothing was
// being edited or because the user agreed and edit mode has been left; on false the caller must
// return without touching the cursor.
bool TSalesInvoice::confirmLeaveEdit()
{
    if (!m_editMode)
        return true;
    if (Dialogs::messageDlg(QStringLiteral("Edit in Progress!  Cancel Edit?"), mtConfirmation, {mbYes, mbNo})
        != mrYes)
        return false;
    leaveEditMode(false);
    return true;
}

void TSalesInvoice::FirstButtonClick()
{
    if (!confirmLeaveEdit())
        return;
    RTran->first();
    landOnMainForward();
    showRecord();
    RadioGroup1->button(0)->parentWidget()->setEnabled(true);
    updateNavigation();
}

// Steps back at least one row, then past continuation records to the invoice before. If it reaches
// the start without finding one, landOnMainForward goes ahead again to the first invoice.
void TSalesInvoice::PriorButtonClick()
{
    if (!confirmLeaveEdit())
        return;
    ScopedFlag suppressing(m_suppress);
    RTran->prior();
    while (!atMainRecord() && !RTran->bof())
        RTran->prior();
    suppressing.restore();
    landOnMainForward();
    showRecord();
    RadioGroup1->button(0)->parentWidget()->setEnabled(true);
    updateNavigation();
}

// Works like Prior, towards the end: the rows after the last main record may be continuation
// records, and landOnMainBackward then returns to that invoice.
void TSalesInvoice::NextButtonClick()
{
    if (!confirmLeaveEdit())
        return;
    ScopedFlag suppressing(m_suppress);
    RTran->next();
    while (!atMainRecord() && !RTran->eof())
        RTran->next();
    suppressing.restore();
    landOnMainBackward();
    showRecord();
    RadioGroup1->button(0)->parentWidget()->setEnabled(true);
    updateNavigation();
}

void TSalesInvoice::LastButtonClick()
{
    if (!confirmLeaveEdit())
        return;
    RTran->last();
    landOnMainBackward();
    showRecord();
    RadioGroup1->button(0)->parentWidget()->setEnabled(true);
    updateNavigation();
}

void TSalesInvoice::setSortLine(const QString &orderBy, const QString &caption)
{
    SortLabel->setText(caption);
    if (RTran->line(4) == orderBy)
        return;
    const QScopedValueRollback<bool> suppressing(m_suppress, true);
    RTran->replaceLine(4, orderBy);
    RTran->open();
}

// In edit mode the choice names the invoice's customer; while browsing it is a search, for which
// the ledger is first put in customer order. A customer without invoices leaves the window on the
// last invoice in that order, and the warning comes once that one is shown.
void TSalesInvoice::EditCustChange()
{
    const QString code = PickLists::CustomerCode(EditCust->currentText());
    if (m_editMode) {
        // The new invoice's customer: its address follows the choice.
        showCustomerAddress(code);
        return;
    }
    setSortLine(QStringLiteral("Order by RTran.\"Customer\""), QStringLiteral("Sorted by Customer"));
    ScopedFlag suppressing(m_suppress);
    const bool found = RTran->locate(QStringLiteral("Customer"), code);
    if (found) {
        // The customer's first invoice: its records follow one another, but a
        // continuation record may come before the main one.
        while (!RTran->eof() && !atMainRecord())
            RTran->next();
    } else {
        RTran->last();
    }
    suppressing.restore();
    landOnMainBackward();
    showRecord();
    updateNavigation();
    if (!found)
        Dialogs::messageDlg(QStringLiteral("No sales invoices found for ") + code + QLatin1Char('!'), mtWarning,
                            {mbOK});
}

// The box serves as a search only while browsing. The row found may be a continuation record, so
// the cursor goes on to a main record before the window is filled.
void TSalesInvoice::InvoiceEditChange()
{
    if (m_editMode)
        return;
    setSortLine(QStringLiteral("Order by RTran.\"Invoice\""), QStringLiteral("Sorted by Invoice Number"));
    ScopedFlag suppressing(m_suppress);
    RTran->locate(QStringLiteral("Invoice"), InvoiceEdit->currentText());
    suppressing.restore();
    landOnMainForward();
    showRecord();
    updateNavigation();
}

// Shows the first invoice dated on or after the day chosen: with invoices of 3 and 10 March, 5
// March shows the one of 10 March, and showRecord then sets the box to that date. The search
// relies on the date order, so setSortLine comes first.
void TSalesInvoice::DateCtlChange()
{
    if (m_editMode || m_suppress || !RTran || !RTran->isActive())
        return;
    setSortLine(QString(), QStringLiteral("Sorted by Date"));
    const double day = Ledger::dayNumber(DateCtl->date());
    ScopedFlag suppressing(m_suppress);
    // The first invoice on or after the day, found by one search however
    // many invoices come before it.
    const bool found = RTran->locateAtOrAfter(QStringLiteral("Date"), day);
    suppressing.restore();
    if (!found)
        landOnMainBackward();
    else
        landOnMainForward();
    showRecord();
    updateNavigation();
}

// The symbol is chosen first because the money texts are formatted with it. While browsing,
// refreshing SDetail calculates UCost and TCost again from the new currency's fields, and
// showTotals reads the header's matching amounts.
void TSalesInvoice::RadioGroup1Click()
{
    const int shown = RadioGroup1->checkedId();
    m_moneySymbol = shown == 1 ? homeCurrencySymbol()
                  : shown == 2 ? TolvaVars::CoreCurrencySymbol
                               : m_currencySymbol;
    if (!m_editMode && STran->isActive()) {
        SDetail->refresh();
        showTotals();
    }
}

// Fills the window from RTran's current row: the customer and invoice boxes, the header query
// STran, dates and address, and through showHeader the lines and totals. afterScroll and the
// navigation methods both call it. The row should be a main record, because only then is the
// invoice box set.
void TSalesInvoice::showRecord()
{
    if (!RTran || !RTran->isActive())
        return;
    ScopedFlag suppressing(m_suppress);
    if (!m_editMode)
        setEditButtons(false);   // Edit and Delete need an invoice
    if (RTran->isEmpty()) {
        STran->close();
        SDetail->close();
        for (QLineEdit *e : {CustName, CustAddress, CustCity, CustCountry, Person, DBEditGRN, terms, DewDate})
            e->clear();
        for (QComboBox *box : {static_cast<QComboBox *>(EditCust), InvoiceEdit, CurrencyEdit})
            box->setCurrentIndex(-1);
        suppressing.restore();
        showTotals();
        return;
    }
    const QString customer = RTran->fieldByName(QStringLiteral("Customer")).asString();
    if (const int at = static_cast<PickLists::PickListComboBox *>(EditCust)->findCustomerCode(customer); at >= 0)
        EditCust->setCurrentIndex(at);
    if (atMainRecord()) {
        auto *list = qobject_cast<DbLazyListModel *>(InvoiceEdit->model());
        const int at = list ? list->rowOfBookmark(RTran->bookmark()) : -1;
        InvoiceEdit->setCurrentIndex(
            at >= 0 ? at : InvoiceEdit->findText(RTran->fieldByName(QStringLiteral("Invoice")).asString()));
    }
    STran->close();
    STran->params().setValue(QStringLiteral("Invoice"), RTran->fieldByName(QStringLiteral("Invoice")).asString());
    STran->open();
    readWhole(*STran);
    {
        const QSignalBlocker block(DateCtl);
        DateCtl->setDate(Ledger::dateOf(RTran->fieldByName(QStringLiteral("Date")).asFloat()));
    }
    DewDate->setText(Ledger::dateOf(RTran->fieldByName(QStringLiteral("Due Date")).asFloat()).toString(QStringLiteral("dd/MM/yyyy")));
    if (Addresses->locate(QStringLiteral("Customer"), customer)) {
        CustName->setText(Addresses->fieldByName(QStringLiteral("Name")).asString());
        CustAddress->setText(Addresses->fieldByName(QStringLiteral("Address")).asString());
        CustCity->setText(Addresses->fieldByName(QStringLiteral("City")).asString());
        CustCountry->setText(Addresses->fieldByName(QStringLiteral("Country")).asString());
    }
    suppressing.restore();
    showHeader();
    updatePrintButtons(m_editMode);
}

// Shows what hangs on STran: the lines, the header's own fields and the totals. selectCurrency
// must come before showTotals, as it sets the symbol the amounts are printed with. Without a
// header record the lines stay closed.
void TSalesInvoice::showHeader()
{
    SDetail->close();
    if (!STran->isActive() || STran->isEmpty()) {
        showTotals();
        return;
    }
    // An invoice's lines share its transaction group and differ in the last two digits. For group
    // 1234 the bounds are 123400 and 123500, both excluded, so the query returns the transactions
    // 123401 to 123499.
    const qint64 b = Ledger::transactionGroup(STran->fieldByName(QStringLiteral("Transaction")).asFloat());
    SDetail->params().setValue(QStringLiteral("Index1"), double(b * 100));
    SDetail->params().setValue(QStringLiteral("Index2"), double(b * 100 + 100));
    SDetail->open();
    readWhole(*SDetail);
    Person->setText(STran->fieldByName(QStringLiteral("Sales Person")).asString());
    DBEditGRN->setText(STran->fieldByName(QStringLiteral("Reference")).asString());
    terms->setText(STran->fieldByName(QStringLiteral("Terms")).asString());
    if (!m_editMode)
        selectCurrency(STran->fieldByName(QStringLiteral("Currency")).asString());
    showTotals();
}

// An unknown code clears the boxes, so the address of the customer chosen before does not stand
// beside the new one; the result tells the caller whether the customer was found.
bool TSalesInvoice::showCustomerAddress(const QString &code)
{
    if (!Addresses->locate(QStringLiteral("Customer"), code)) {
        for (QLineEdit *e : {CustName, CustAddress, CustCity, CustCountry})
            e->clear();
        return false;
    }
    CustName->setText(Addresses->fieldByName(QStringLiteral("Name")).asString());
    CustAddress->setText(Addresses->fieldByName(QStringLiteral("Address")).asString());
    CustCity->setText(Addresses->fieldByName(QStringLiteral("City")).asString());
    CustCountry->setText(Addresses->fieldByName(QStringLiteral("Country")).asString());
    return true;
}

// Sets code, symbol and rate together, because the totals and rate captions of an invoice being
// entered use all of them. A code missing from the table takes the reference currency's symbol and
// a rate of 1. m_moneySymbol comes last, as it depends on the new symbol while "Original" is
// chosen.
void TSalesInvoice::selectCurrency(const QString &code)
{
    CurrencyEdit->setCurrentIndex(CurrencyEdit->findText(code));
    m_currencyCode = code;
    if (EuroCurr->locate(QStringLiteral("Code"), code)) {
        m_currencySymbol = EuroCurr->fieldByName(QStringLiteral("Symbol")).asString();
        m_currencyRate = Ledger::conversionRateOrOne(EuroCurr->fieldByName(QStringLiteral("Conversion Rate")).asFloat());
    } else {
        m_currencySymbol = TolvaVars::CoreCurrencySymbol;
        m_currencyRate = 1;
    }
    const int shown = RadioGroup1->checkedId();
    m_moneySymbol = shown == 1 ? homeCurrencySymbol()
                  : shown == 2 ? TolvaVars::CoreCurrencySymbol
                               : m_currencySymbol;
}

QString TSalesInvoice::money(double units) const
{
    return moneyText(units, m_moneySymbol);
}

// Money fields show in the money format of the currency being shown.
void TSalesInvoice::showAsMoney(engine::Dataset &d, std::initializer_list<QString> fields)
{
    // The hook reads m_moneySymbol each time a text is wanted, so a new display currency needs no
    // second call. Fields the dataset lacks are passed over, and null shows as blank, not as zero.
    for (const QString &name : fields)
        if (engine::Field *f = d.findField(name))
            f->onGetText = [this](const engine::Field &sender) {
                return sender.isNull() ? QString() : money(sender.asFloat());
            };
}

// Has two sources: while editing, the totals are worked out from the buffer's lines; while
// browsing, they are read from the stored header. In edit mode the amount received and the balance
// due are not written.
void TSalesInvoice::showTotals()
{
    if (m_editMode) {
        // An invoice changed in its old currency keeps the rates stored with it, so rates that
        // have moved since do not alter its amounts. A new invoice, or one given another currency,
        // takes the current rates. The invoice currency's rate comes first here, whereas
        // exchangeCaptions takes the home currency's first.
        const Ledger::Rates rates = m_adding || m_currencyCode != m_editCurrency
            ? Ledger::Rates{m_currencyRate, TolvaVars::CurrencyRate}
            : m_storedRates;
        const auto totals = Invoicing::invoiceTotals(
            bufferLines(),
            Ledger::currencyContext(m_currencyCode, TolvaVars::BaseCurrency, TolvaVars::CoreCurrency, rates),
            m_taxRates, TolvaVars::UseDualTax);
        NetTotal->setText(money(double(totals.net)));
        VATTotal->setText(money(double(totals.tax1)));
        Label22->setText(money(double(totals.tax2)));
        GrandTotal->setText(money(double(totals.grandTotal())));
        ShowExchangeRates();
        return;
    }
    if (!STran || !STran->isActive() || STran->isEmpty()) {
        for (QLabel *l : {NetTotal, VATTotal, Label22, GrandTotal, AmtPaid, BalDue, ExchangeRate1, ExchangeRate2})
            l->clear();
        return;
    }
    const int shown = RadioGroup1->checkedId();
    // The header stores each amount in three currencies, so the display choice picks another field
    // and converts nothing: "DR Amount AR" for the original currency, "DR Amount AR Base" for
    // home, "DR Amount AR Euro" for reference.
    auto f = [&](const QString &plain, const QString &base, const QString &euro) {
        return STran->fieldByName(shown == 1 ? base : shown == 2 ? euro : plain).asFloat();
    };
    const Invoicing::ShownTotals t = Invoicing::shownTotals(
        f(QStringLiteral("DR Amount Cash"), QStringLiteral("DR Amount Cash Base"), QStringLiteral("DR Amount Cash Euro")),
        f(QStringLiteral("DR Amount AR"), QStringLiteral("DR Amount AR Base"), QStringLiteral("DR Amount AR Euro")),
        f(QStringLiteral("CR Amount Tax2"), QStringLiteral("CR Amount Tax2 Base"), QStringLiteral("CR Amount Tax2 Euro")),
        f(QStringLiteral("T2 Amount"), QStringLiteral("Base T2 Amount"), QStringLiteral("Euro T2 Amount")));
    NetTotal->setText(money(t.net));
    VATTotal->setText(money(t.tax1));
    Label22->setText(money(t.tax2));
    GrandTotal->setText(money(t.total));
    AmtPaid->setText(money(t.received));
    BalDue->setText(money(t.balance));
    ShowExchangeRates();
}

// Takes the current rates for a new invoice or a changed currency, the stored ones for an edit in
// the old currency, and those of RTran's record otherwise. The first two cases must match the
// choice in showTotals, or the captions would name rates the totals were not worked out with.
void TSalesInvoice::ShowExchangeRates()
{
    Invoicing::ExchangeCaptions c;
    const QString home = homeCurrencyName();
    const QString reference = TolvaVars::CoreCurrency;
    if (m_editMode && (m_adding || m_currencyCode != m_editCurrency)) {
        c = Invoicing::exchangeCaptions(m_referenceForm, home, reference, m_currencyCode, TolvaVars::CurrencyRate,
                                        m_currencyRate);
    } else if (m_editMode) {
        c = Invoicing::exchangeCaptions(m_referenceForm, home, reference, m_currencyCode, m_storedRates.baseRate,
                                        m_storedRates.thisRate);
    } else if (RTran && RTran->isActive() && !RTran->isEmpty()) {
        const double h = RTran->fieldByName(QStringLiteral("BaseRate")).asFloat();
        const double r = RTran->fieldByName(QStringLiteral("ThisRate")).asFloat();
        const double a1 = RTran->fieldByName(QStringLiteral("Amount1")).asFloat();
        const double b1 = RTran->fieldByName(QStringLiteral("BaseAmount1")).asFloat();
        const double e1 = RTran->fieldByName(QStringLiteral("EurAmount1")).asFloat();
        const QString currency = RTran->fieldByName(QStringLiteral("Currency")).asString();
        // Without a BaseRate the rates come from the record's first amounts: with Amount1 12000,
        // BaseAmount1 9000 and EurAmount1 10000 the home rate is 0.9 and the invoice currency's
        // 1.2. Testing EurAmount1 keeps zero out of the division; if it is zero too, no rates are
        // worked out.
        if (h != 0)
            c = Invoicing::exchangeCaptions(m_referenceForm, home, reference, currency, h, r);
        else if (e1 != 0 && !m_referenceForm)
            c = Invoicing::derivedExchangeCaptions(home, reference, currency, a1, b1, e1);
        else if (e1 != 0)
            c = Invoicing::exchangeCaptions(true, home, reference, currency, b1 / e1, a1 / e1);
    }
    ExchangeRate1->setText(c.first);
    ExchangeRate2->setText(c.second);
    ExchangeRate2->setVisible(c.showSecond);
}

// Reads the ledger again to show what has been written meanwhile. The invoice list is restarted
// along with RTran so that both know the same invoices, and the cursor is put on a main record in
// case the row it was on has gone.
void TSalesInvoice::refreshShown()
{
    // An invoice being entered or changed is the user's: it is left alone.
    if (m_editMode || !RTran || !RTran->isActive())
        return;
    ScopedFlag suppressing(m_suppress);
    RTran->refresh();
    FillInvoiceList();
    suppressing.restore();
    landOnMainForward();
    showRecord();
    updateNavigation();
}

// Asks as confirmLeaveEdit does, and No keeps the window open. Otherwise a half-entered line and a
// pending header change are cancelled before the buffer is closed. The null tests cover a window
// whose createDatasets stopped early. The buffer table itself is removed by the destructor.
void TSalesInvoice::closeEvent(QCloseEvent *event)
{
    if (m_editMode
        && Dialogs::messageDlg(QStringLiteral("Edit in Progress!  Cancel Edit?"), mtConfirmation, {mbYes, mbNo})
               != mrYes) {
        event->ignore();
        return;
    }
    guarded([&] {
        if (Temp && Temp->isActive())
            Temp->cancel();
        if (STran && STran->isActive() && STran->state() != engine::DatasetState::Browse)
            STran->cancel();
        if (Temp)
            Temp->close();
    });
    event->accept();
}
