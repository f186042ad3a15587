// The history window's tabs: the activity grids and their order, the sales
// history with its date filter and display currency, the notes and the
// contacts' user fields.
#include "contacts/EventHistory.h"

#include "contacts/ActivityImages.h"
#include "contacts/EventHistoryStats.h"
#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/Guarded.h"
#include "widgets/DateBox.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbMemo.h"
#include "widgets/GradientPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The activity grids and the notes share this one query, so a change to its text or its current
// row shows on whichever tab is attached to it.
engine::Query &activities()
{
    return *CRMDataModule->EventsQuery;
}

// The field a column of an activity grid sorts by: the stored one behind a
// shown text.
QString storedField(const QString &shown)
{
    // These four columns sort by what is stored: a sort on Contact follows ContactID and not the
    // names on screen.
    if (shown == QLatin1String("Contact Type"))
        return QStringLiteral("EventType");
    if (shown == QLatin1String("Contact"))
        return QStringLiteral("ContactID");
    if (shown == QLatin1String("Owner"))
        return QStringLiteral("ResourceID");
    if (shown == QLatin1String("Category"))
        return QStringLiteral("Status");
    return shown;
}

// The sales grid leaves a zero debit or credit blank.
class BlankZero : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only text that parses as a number equal to zero is blanked: 0.00 disappears, while 0.50 and
    // plain words go on to the usual formatting.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        bool ok = false;
        const double v = value.toString().toDouble(&ok);
        if (ok && v == 0)
            return QString();
        return QStyledItemDelegate::displayText(value, locale);
    }
};

// Ledger day numbers count from 1 January 1600: day 109571 is 30 December 1899.
qint64 ledgerDay(const QDate &d)
{
    // 1 January 2024 is 45292 days after 30 December 1899, so its ledger day is 45292 + 109571 =
    // 154863.
    return QDate(1899, 12, 30).daysTo(d) + 109571;
}

}

// Builds one activity grid without a data source; PageChanged attaches that when the tab is shown.
// PageControl1 has to exist already, as it lends the font and the style, and m_valuesInHome has to
// be settled, as the value column is chosen here.
DbGrid *TEventHistory::makeActivityGrid(int tab)
{
    const QString value = m_valuesInHome ? QStringLiteral("Value") : QStringLiteral("EValue");
    QList<DbGridColumn> columns;
    auto add = [&columns](const QString &field, const char *title = nullptr, int width = 0) {
        columns << DbGridColumn{field, title ? QString::fromLatin1(title) : QString(), width, true};
    };
    // The type's picture and text, the date and the time fit their columns
    // whole, in the grid's own font.
    const QFontMetrics metrics(PageControl1->font());
    const int cellMargins = 2 * (PageControl1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 8;
    const auto fit = [&](const QString &widest, int extra = 0) {
        return metrics.horizontalAdvance(widest) + cellMargins + extra;
    };
    // The 20 extra pixels leave room for the picture. 80 is a floor: a fit of 92 gives 92, a fit
    // of 70 stays at 80.
    add(QStringLiteral("Contact Type"), "Event Type", std::max(80, fit(QStringLiteral("Meeting"), 20)));
    add(QStringLiteral("Date"), "Date", std::max(80, fit(QStringLiteral("0000-00-00"))));
    // Without Time, the later columns of the opportunities move one place to the left, which
    // showContactColumns has to allow for.
    if (tab != Opportunities)
        add(QStringLiteral("Time"), "Time", std::max(60, fit(QStringLiteral("00:00:00"))));
    add(QStringLiteral("Contact"), "Contact", 110);
    add(QStringLiteral("Owner"), "Owner", 90);
    add(QStringLiteral("Description"), "Description", 150);
    add(QStringLiteral("Followup"), "Followup", 120);
    add(QStringLiteral("Category"), "Status", 90);
    add(QStringLiteral("Product"), "Product");
    add(value, "Value");
    add(QStringLiteral("Probability"), "Probability");
    if (tab != Opportunities)
        add(QStringLiteral("Sales Person"), "Sales Person");
    add(QStringLiteral("Referrer"), "Referrer");

    auto *grid = new DbGrid(PageControl1);
    grid->setObjectName(QStringLiteral("ActivityGrid%1").arg(tab));
    grid->setReadOnly(true);
    grid->setColumns(columns);
    grid->setItemDelegateForColumn(0, new ActivityImages::TypeColumnDelegate(grid));
    QHeaderView *header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // A first click on a column sorts ascending, a second on the same column of the same tab
    // descending, a third ascending again.
    connect(header, &QHeaderView::sectionClicked, this, guard([this, tab](int column) {
                const bool descending = m_sortTab == tab && m_sortColumn == column && !m_sortDescending;
                SortBy(tab, column, descending);
            }));
    if (tab != Opportunities) {
        connect(grid, &QAbstractItemView::doubleClicked, this,
                guard([this, tab](const QModelIndex &index) { GridDblClick(tab, index.isValid()); }));
        connect(header, &QHeaderView::sectionDoubleClicked, this, guard([this, tab] { GridDblClick(tab, false); }));
    }
    return grid;
}

// Other tabs give nullptr, so a caller tests the result, as SortBy does, or passes only the three
// grid tabs, as PageChanged does.
DbGrid *TEventHistory::activityGrid(int tab) const
{
    switch (tab) {
    case AllHistory: return AllGrid;
    case ContactHistory: return ContactGrid;
    case Opportunities: return OpportunityGrid;
    default: return nullptr;
    }
}

// Makes the contents of the tabs first, then adds the pages, and connects the tab change last.
// Body and the sales, events and contacts sources have to be set before the call, since the
// controls are given them here.
void TEventHistory::buildTabs()
{
    PageControl1 = new QTabWidget(Body);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    AllGrid = makeActivityGrid(AllHistory);
    ContactGrid = makeActivityGrid(ContactHistory);
    OpportunityGrid = makeActivityGrid(Opportunities);

    // Sales history.
    auto *sales = new QWidget(PageControl1);
    SalesGrid = new DbGrid(sales);
    SalesGrid->setObjectName(QStringLiteral("SalesGrid"));
    SalesGrid->setReadOnly(true);
    SalesGrid->setDataSource(SalesSource);
    auto *blank = new BlankZero(SalesGrid);
    // Columns 2 and 3 are debit and credit in the order DisplayCurrencyChange sets; a zero balance
    // in column 4 keeps its text.
    SalesGrid->setItemDelegateForColumn(2, blank);
    SalesGrid->setItemDelegateForColumn(3, blank);
    DateFilter = new QCheckBox(QStringLiteral("Filter by Date Range"), sales);
    FromDate = new DateBox(QDate::currentDate().addMonths(-1), sales);
    ToDate = new DateBox(QDate::currentDate(), sales);
    FromDate->setCalendarPopup(true);
    ToDate->setCalendarPopup(true);
    DisplayCurrency = new QComboBox(sales);
    DisplayCurrency->setObjectName(QStringLiteral("DisplayCurrency"));
    DisplayCurrency->addItems({QStringLiteral("Account"), QStringLiteral("Local"), QStringLiteral("Reference")});
    auto *side = new QGridLayout;
    side->addWidget(DateFilter, 0, 0, 1, 2);
    side->addWidget(new QLabel(QStringLiteral("From:"), sales), 1, 0);
    side->addWidget(FromDate, 1, 1);
    side->addWidget(new QLabel(QStringLiteral("To:"), sales), 2, 0);
    side->addWidget(ToDate, 2, 1);
    side->addWidget(new QLabel(QStringLiteral("Display Currency:"), sales), 3, 0, 1, 2);
    side->addWidget(DisplayCurrency, 4, 0, 1, 2);
    side->setRowStretch(5, 1);
    auto *salesLayout = new QHBoxLayout(sales);
    salesLayout->addWidget(SalesGrid, 1);
    salesLayout->addLayout(side);
    connect(DateFilter, &QCheckBox::toggled, this, guard([this](bool on) { DateFilterClick(on); }));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so code that
    // sets the box itself has to call DisplayCurrencyChange too.
    connect(DisplayCurrency, &QComboBox::activated, this, guard([this](int index) { DisplayCurrencyChange(index); }));

    // Notes: one activity at a time.
    auto *notes = new QWidget(PageControl1);
    auto bound = [](QWidget *parent, engine::DataSource *source, const char *name, bool readOnly) {
        auto *e = new DbEdit(parent);
        e->setDataSource(source);
        e->setDataField(QString::fromLatin1(name));
        e->binding().setReadOnly(readOnly);
        return e;
    };
    FollowupMemo = new DbMemo(notes);
    FollowupMemo->setDataSource(EventsSource);
    FollowupMemo->setDataField(QStringLiteral("Followup"));
    FollowupMemo->binding().setReadOnly(true);
    NoteMemo = new DbMemo(notes);
    NoteMemo->setDataSource(EventsSource);
    NoteMemo->setDataField(QStringLiteral("Note"));
    NoteMemo->binding().setReadOnly(true);
    auto *prior = new QToolButton(notes);
    prior->setText(QStringLiteral("<"));
    auto *next = new QToolButton(notes);
    next->setText(QStringLiteral(">"));
    // The edits and memos of this tab are bound to EventsSource, so moving the query's current row
    // is enough to step through the notes. The query can be closed, hence the test.
    connect(prior, &QToolButton::clicked, this, guard([] {
                if (activities().isActive())
                    activities().prior();
            }));
    connect(next, &QToolButton::clicked, this, guard([] {
                if (activities().isActive())
                    activities().next();
            }));
    auto *left = new QGridLayout;
    left->addWidget(new QLabel(QStringLiteral("Date:"), notes), 0, 0);
    left->addWidget(bound(notes, EventsSource, "Date", true), 0, 1);
    left->addWidget(new QLabel(QStringLiteral("Contact:"), notes), 1, 0);
    left->addWidget(bound(notes, EventsSource, "Contact", true), 1, 1);
    left->addWidget(new QLabel(QStringLiteral("Owner:"), notes), 2, 0);
    left->addWidget(bound(notes, EventsSource, "Owner", true), 2, 1);
    auto *steps = new QHBoxLayout;
    steps->addWidget(prior);
    steps->addWidget(next);
    left->addLayout(steps, 3, 1);
    left->setRowStretch(4, 1);
    auto memo = [notes](const char *title, DbMemo *m) {
        auto *v = new QVBoxLayout;
        v->addWidget(new QLabel(QString::fromLatin1(title), notes));
        v->addWidget(m, 1);
        return v;
    };
    auto *notesLayout = new QHBoxLayout(notes);
    notesLayout->addLayout(left);
    notesLayout->addLayout(memo("Follow-up:", FollowupMemo), 1);
    notesLayout->addLayout(memo("General Note:", NoteMemo), 1);

    // Has to exist before PageChanged can run, as closeQueries uses Stats without a test.
    Stats = new TEventHistoryStats(PageControl1);

    // The current contact's user fields.
    auto *user = new QWidget(PageControl1);
    auto *u = new QGridLayout(user);
    u->addWidget(new QLabel(QStringLiteral("Name:"), user), 0, 0);
    u->addWidget(bound(user, ContactsSource, "LastName", true), 0, 1);
    for (int i = 1; i <= 4; ++i) {
        u->addWidget(new QLabel(QStringLiteral("User Field %1:").arg(i), user), i, 0);
        // The bytes from toLatin1 live until the end of this statement, which is long enough, as
        // bound turns the name into a QString before it returns. These fields, Custom1 to Custom4,
        // are left open to editing.
        DbEdit *e = bound(user, ContactsSource, QStringLiteral("Custom%1").arg(i).toLatin1().constData(), false);
        e->setObjectName(QStringLiteral("Custom%1").arg(i));
        e->setMaxLength(100);
        u->addWidget(e, i, 1);
    }
    // This is the contact's own note, not set read-only here, while the memo on the notes tab
    // shows an activity's field of the same name.
    auto *contactNote = new DbMemo(user);
    contactNote->setDataSource(ContactsSource);
    contactNote->setDataField(QStringLiteral("Note"));
    u->addWidget(new QLabel(QStringLiteral("Contact-specific Notes:"), user), 5, 0, Qt::AlignTop);
    u->addWidget(contactNote, 5, 1);
    u->setColumnStretch(1, 1);

    // The order has to match the Tab enum, because PageChanged takes the page index as a Tab
    // value: SalesHistory is 2, so it is the third page.
    PageControl1->addTab(AllGrid, QStringLiteral("All History"));
    PageControl1->addTab(ContactGrid, QStringLiteral("Contact History"));
    PageControl1->addTab(sales, QStringLiteral("Sales History"));
    PageControl1->addTab(OpportunityGrid, QStringLiteral("Opportunities"));
    PageControl1->addTab(notes, QStringLiteral("Notes"));
    PageControl1->addTab(Stats, QStringLiteral("Statistics"));
    PageControl1->addTab(user, QStringLiteral("User Fields"));
    // Connected only now because the first addTab already makes a page current and emits
    // currentChanged, which would run PageChanged on half-built tabs.
    connect(PageControl1, &QTabWidget::currentChanged, this, guard([this](int tab) { PageChanged(tab); }));
}

// Closes the activity, sales and statistics queries together, so PageChanged need not know which
// tab was left.
void TEventHistory::closeQueries()
{
    if (!CRMDataModule)
        return;
    activities().close();
    CRMDataModule->SalesHistoryQry->close();
    Stats->closeQueries();
}

// Closes what the last tab used, then opens only what the new one shows. The activity tabs go on
// to reopenActivities at the end; sales, statistics and user fields return before it.
void TEventHistory::PageChanged(int tab)
{
    closeQueries();
    // The three grids share one source, so only the shown grid gets it; on the other tabs all
    // three are detached.
    for (int t : {AllHistory, ContactHistory, Opportunities})
        activityGrid(t)->setDataSource(t == tab ? EventsSource : nullptr);
    const bool radios = tab != SalesHistory && tab != Statistics && tab != UserFields;
    ByCustomer->setVisible(radios);
    ByContact->setVisible(radios);
    engine::Query &q = activities();
    switch (tab) {
    case AllHistory:
        q.replaceLine(1, QStringLiteral("where (CustomerID =:CustCo)"));
        break;
    // Both ends count: types 0, 1 and 2 pass, 3 does not.
    case ContactHistory:
        q.replaceLine(1, QStringLiteral("where (CustomerID =:CustCo) and (EventType between 0 and 2)"));
        break;
    case Opportunities:
        q.replaceLine(1, QStringLiteral("where (CustomerID =:CustCo) and (Status < 5)"));
        break;
    case Notes:
        q.replaceLine(1, QStringLiteral("where (CustomerID =:CustCo) and ((Followup <> Null) or (Note <> Null))"));
        break;
    case SalesHistory:
        CRMDataModule->SalesHistoryQry->open();
        return;
    case Statistics:
        Stats->open();
        return;
    default:
        return;
    }
    reopenActivities();
}

// The opportunities grid has no Time column, hence 2 there against 3. A hidden column keeps its
// index, so the column numbers SortBy works with hold in both modes.
void TEventHistory::showContactColumns()
{
    // The Contact column: the fourth of the two history grids, the third of
    // the opportunities.
    AllGrid->setColumnHidden(3, m_byContact);
    ContactGrid->setColumnHidden(3, m_byContact);
    OpportunityGrid->setColumnHidden(2, m_byContact);
}

// Rewrites the query's order line and runs it again. Column 3 of All History, Contact, with
// descending false gives Order by [ContactID] Ascending. On a tab without an activity grid nothing
// changes.
void TEventHistory::SortBy(int tab, int column, bool descending)
{
    DbGrid *grid = activityGrid(tab);
    if (!grid)
        return;
    engine::Query &q = activities();
    q.close();
    const int at = orderLineIndex();
    // An earlier sort left its line at this place; removing it first keeps a single Order by. The
    // count is tested before the line is read, as there may be none yet.
    if (q.lineCount() > at && q.line(at).startsWith(QLatin1String("Order by"), Qt::CaseInsensitive))
        q.deleteLine(at);
    const QString field = storedField(grid->gridModel()->columnField(column));
    // The brackets hold a name with a space together, as in [Sales Person].
    q.insertLine(at, QStringLiteral("Order by [") + field
                         + (descending ? QStringLiteral("] Descending") : QStringLiteral("] Ascending")));
    // The header's click handler works out the next direction from these three.
    m_sortTab = tab;
    m_sortColumn = column;
    m_sortDescending = descending;
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    reopenActivities();
}

// Limits the sales through the query's filter and leaves its text alone, so switching off only has
// to drop the filter.
void TEventHistory::DateFilterClick(bool on)
{
    engine::Query &q = *CRMDataModule->SalesHistoryQry;
    if (!on) {
        q.setFiltered(false);
        return;
    }
    // A date still being typed is taken as typed, or refused (said once)
    // and the sales stay unfiltered.
    if (!FromDate->acceptTyped() || !ToDate->acceptTyped()) {
        // Without the blocker, clearing the box would emit toggled and call this method again.
        const QSignalBlocker block(DateFilter);
        DateFilter->setChecked(false);
        return;
    }
    // Both days are included: January 2024 becomes (Date >= 154863) and (Date <= 154893). A From
    // date later than the To date matches no sale.
    q.setFilter(QStringLiteral("(Date >= %1) and (Date <= %2)").arg(ledgerDay(FromDate->date())).arg(ledgerDay(ToDate->date())));
    q.setFiltered(true);
}

void TEventHistory::DisplayCurrencyChange(int index)
{
    struct Choice {
        const char16_t *symbol;
        const char *debit, *credit, *balance;
    };
    // One entry for each item of the DisplayCurrency box, in the same order: index 1, Local, shows
    // BDebit, BCredit and TBB with the dollar sign.
    static const Choice choices[] = {
        {u"\u00A3", "Debit", "Credit", "TLB"},
        {u"$", "BDebit", "BCredit", "TBB"},
        {u"\u20AC", "EDebit", "ECredit", "TEB"},
    };
    // A combo box has index -1 when nothing is chosen, so the range is tested before the array is
    // read.
    if (index < 0 || index > 2)
        return;
    const Choice &c = choices[index];
    m_moneySymbol = QString::fromUtf16(c.symbol);
    const bool values = TolvaVars::ShowSalesValues;
    // Titles and positions stay the same for each currency and only the fields behind columns 2 to
    // 4 change, so the delegates set on 2 and 3 still fit.
    SalesGrid->setColumns({
        {QStringLiteral("TranDate"), QStringLiteral("Date"), 80, true},
        {QStringLiteral("Description1"), QStringLiteral("Description"), 200, true},
        {QString::fromLatin1(c.debit), QStringLiteral("Debit"), 90, true},
        {QString::fromLatin1(c.credit), QStringLiteral("Credit"), 90, true},
        {QString::fromLatin1(c.balance), QStringLiteral("Balance"), 100, true},
    });
    // Done after setColumns, so that it applies to the columns just set; date and description stay
    // visible.
    for (int column : {2, 3, 4})
        SalesGrid->setColumnHidden(column, !values);
    Stats->setMoneySymbol(m_moneySymbol);
}
