/*
 * Shows the activities of one customer, or of one of its contacts, beside cards with both their
 * details, and opens an activity window on a double click. Moving in the customers table signals
 * CustomerChanged, which reopens the contacts, then the activities, then the statistics; stepping
 * to another contact reopens the activities only in contact mode. The datasets belong to
 * CRMDataModule, which must exist before the window is made. While m_customerChanging is set,
 * signals raised by these reloads are ignored, so one move does not load the same data twice.
 */
#include "contacts/EventHistory.h"

#include "contacts/ActivityHooks.h"
#include "contacts/ActivityParts.h"
#include "contacts/EventEntry.h"
#include "contacts/EventHistoryStats.h"
#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "core/UserRights.h"
#include "engine/CloseAtEnd.h"
#include "engine/DataSource.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DbBinding.h"
#include "widgets/DbEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/GradientPanel.h"
#include "widgets/RefreshOnActivate.h"
#include "widgets/RecordButtonBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TEventHistory *EventHistory = nullptr;

namespace {

// This and the next two functions hand out the data module's own datasets, not copies. Position,
// parameters and query text set here hold for all code that uses the same objects.
engine::Table &customers()
{
    return *CRMDataModule->CustRecs;
}

engine::Query &contactsQuery()
{
    return *CRMDataModule->EventsContactsQry;
}

engine::Query &activities()
{
    return *CRMDataModule->EventsQuery;
}

// SetContactMode recognises the line by comparing the whole text, so it must be inserted and
// looked for in exactly this form. The parameter CustContact exists in the query only while the
// line is there.
const QString ContactClause = QStringLiteral("and (ContactID =:CustContact)");

// Clicks on a read-only box (the contact's phone and e-mail).
class ClickWatch : public QObject
{
public:
    // The watched box becomes the parent and frees this object, so callers need not keep the
    // pointer.
    ClickWatch(QWidget *box, std::function<void()> click) : QObject(box), m_click(std::move(click))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            guarded(m_click);
        // The event is passed on, so the box still handles the click itself, for instance to place
        // the cursor.
        return false;
    }

private:
    std::function<void()> m_click;
};

}

TEventHistory::TEventHistory(QWidget *owner)
    : QWidget(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    FormCreate();
}

TEventHistory::~TEventHistory()
{
    guarded([this] {
        // Changes to a contact still being edited are posted while its query is open; closing
        // comes second.
        postUserFields();
        closeQueries();
        // The contacts table stays open for the activities' contact names
        // while the window lives.
        if (m_openedContacts && CRMDataModule && CRMDataModule->VpContacts)
            CRMDataModule->VpContacts->close();
        if (m_openedResources && CRMDataModule && CRMDataModule->VpResources)
            CRMDataModule->VpResources->close();
    });
    if (EventHistory == this)
        EventHistory = nullptr;
}

void TEventHistory::build()
{
    setObjectName(QStringLiteral("EventHistory"));
    setWindowTitle(QStringLiteral("Event History"));
    m_valuesInHome = TolvaVars::UseHomeCurrency;

    CustSource = new engine::DataSource(&customers(), this);
    ContactsSource = new engine::DataSource(&contactsQuery(), this);
    EventsSource = new engine::DataSource(&activities(), this);
    SalesSource = new engine::DataSource(CRMDataModule->SalesHistoryQry.get(), this);

    Buttons = new RecordButtonBar(this);
    Buttons->setDataSource(CustSource);
    Buttons->setVisibleButtons(RecordButtonBar::navigationButtons() | RecordButtonBar::Close);
    QToolButton *help = Buttons->addButton(QStringLiteral("Help"));
    GoToButton = Buttons->addButton(QStringLiteral("Go to..."));
    GoToButton->setObjectName(QStringLiteral("GoToButton"));
    QToolButton *explain = Buttons->addButton(QStringLiteral("Explain"));
    connect(help, &QToolButton::clicked, this, guard([this] { Help::showContext(helpContext()); }));
    connect(explain, &QToolButton::clicked, this, guard([] { Help::enterWhatsThisMode(); }));
    connect(GoToButton, &QToolButton::clicked, this, guard([this] { GoToClick(); }));
    EditCust = new PickLists::PickListComboBox(PickLists::PickListDelegate::Customers, Buttons);
    EditCust->setObjectName(QStringLiteral("EditCust"));
    EditCust->setMaxVisibleItems(12);
    EditCust->view()->setMinimumWidth(270);
    EditCust->setMinimumWidth(160);
    Buttons->buttonLayout()->addWidget(EditCust);
    // Only a choice by the user gives this signal. When CustomerChanged selects the current
    // customer in the list, no second search starts.
    connect(EditCust, &QComboBox::activated, this, guard([this](int index) { EditCustChange(index); }));

    Body = new GradientPanel(this);
    ByCustomer = new QRadioButton(QStringLiteral("By Customer"), Body);
    ByContact = new QRadioButton(QStringLiteral("By Contact"), Body);
    // Checked before the signals are connected: SetContactMode would otherwise run now and reach
    // for PageControl1, which is not set up until buildTabs.
    ByCustomer->setChecked(true);
    // Switching makes both buttons signal, one going off and one coming on. Testing for on makes
    // each switch act once.
    connect(ByCustomer, &QRadioButton::toggled, this, guard([this](bool on) {
                if (on)
                    SetContactMode(false);
            }));
    connect(ByContact, &QRadioButton::toggled, this, guard([this](bool on) {
                if (on)
                    SetContactMode(true);
            }));
    buildTabs();

    auto *radios = new QHBoxLayout;
    radios->addWidget(ByCustomer);
    radios->addWidget(ByContact);
    radios->addStretch();
    auto *body = new QVBoxLayout(Body);
    body->addWidget(buildCards());
    body->addLayout(radios);
    body->addWidget(PageControl1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Buttons);
    layout->addWidget(Body, 1);
    resize(900, 640);

    // Only a signal without a field means a possible change of customer; a change to a single
    // field does not reload the queries.
    connect(CustSource, &engine::DataSource::dataChanged, this, guard([this](engine::Field *f) {
                if (!f)
                    CustomerChanged();
            }));
    connect(ContactsSource, &engine::DataSource::dataChanged, this, guard([this](engine::Field *f) {
                if (!f)
                    ContactChanged();
            }));
    ActivityParts::minimiseOnCloseBox(this);
    RefreshOnActivate::install(this, [this] { Reread(); });
}

QWidget *TEventHistory::buildCards()
{
    auto *cards = new QWidget(Body);
    auto edit = [](QWidget *parent, engine::DataSource *source, const QString &fieldName) {
        auto *e = new DbEdit(parent);
        e->setDataSource(source);
        e->setDataField(fieldName);
        // The cards are for reading only; this keeps their boxes from changing the customer or
        // contact.
        e->binding().setReadOnly(true);
        return e;
    };
    // Adds one line to a card and returns its label, so that a caller can later hide it together
    // with its box. A null text gives a line without a label, as for the city below the address,
    // and returns null. A second box shares the column with the first. The label has no parent
    // until the grid takes it in.
    auto row = [](QGridLayout *g, int r, const char *text, QWidget *a, QWidget *b = nullptr) {
        QLabel *label = text ? new QLabel(QString::fromLatin1(text)) : nullptr;
        if (label)
            g->addWidget(label, r, 0);
        if (b) {
            auto *pair = new QHBoxLayout;
            pair->addWidget(a);
            pair->addWidget(b);
            g->addLayout(pair, r, 1);
        } else {
            g->addWidget(a, r, 1);
        }
        return label;
    };

    CustomerCard = new QGroupBox(QStringLiteral("Customer"), cards);
    auto *c = new QGridLayout(CustomerCard);
    c->setVerticalSpacing(1);
    auto cust = [&](const char *name) { return edit(CustomerCard, CustSource, QString::fromLatin1(name)); };
    // These two are kept because FormCreate may bind them to the other currency or hide them; the
    // remaining customer boxes need no later access.
    LimitEdit = cust("Limit");
    BalanceEdit = cust("Balance");
    row(c, 0, "ID Code:", cust("Customer"));
    row(c, 1, "Company:", cust("Company"));
    row(c, 2, "Address", cust("Address"));
    row(c, 3, nullptr, cust("City"));
    row(c, 4, nullptr, cust("Country"));
    row(c, 5, "Post Code:", cust("Zip Code"));
    row(c, 6, "Currency:", cust("Currency"));
    LimitLabel = row(c, 7, "Credit Limit:", LimitEdit);
    row(c, 8, "Due Days:", cust("Due Days"));
    BalanceLabel = row(c, 9, "A/c Balance:", BalanceEdit);
    row(c, 10, "Comments", cust("Comments"));

    ContactCard = new QGroupBox(QStringLiteral("Contacts"), cards);
    auto *k = new QGridLayout(ContactCard);
    k->setVerticalSpacing(1);
    auto contact = [&](const char *name) { return edit(ContactCard, ContactsSource, QString::fromLatin1(name)); };
    PhoneEdit = contact("Phone1");
    PhoneEdit->setObjectName(QStringLiteral("PhoneEdit"));
    PhoneEdit->setCursor(Qt::PointingHandCursor);
    PhoneEdit->setToolTip(QStringLiteral("Click to call"));
    EmailEdit = contact("Email");
    EmailEdit->setObjectName(QStringLiteral("EmailEdit"));
    EmailEdit->setCursor(Qt::PointingHandCursor);
    EmailEdit->setToolTip(QStringLiteral("Click to send e-mail"));
    new ClickWatch(PhoneEdit, [this] { PhoneClick(); });
    new ClickWatch(EmailEdit, [this] { EmailClick(); });
    row(k, 0, "Name:", contact("LastName"), contact("FirstName"));
    row(k, 1, "Title:", contact("Title"));
    row(k, 2, "Position:", contact("Job_Position"));
    row(k, 3, "Phone:", PhoneEdit);
    row(k, 4, "Fax:", contact("Phone3"));
    row(k, 5, "E-mail:", EmailEdit);
    row(k, 6, "Address", contact("Address"));
    row(k, 7, nullptr, contact("City"), contact("State"));
    row(k, 8, "Birthday:", contact("BirthDate"));
    row(k, 9, "Anniversary:", contact("Anniversary"));
    // The card steps through the customer's contacts.
    PriorContact = new QToolButton(ContactCard);
    PriorContact->setText(QStringLiteral("<"));
    PriorContact->setToolTip(QStringLiteral("Previous contact"));
    NextContact = new QToolButton(ContactCard);
    NextContact->setText(QStringLiteral(">"));
    NextContact->setToolTip(QStringLiteral("Next contact"));
    auto *steps = new QHBoxLayout;
    steps->addStretch();
    steps->addWidget(PriorContact);
    steps->addWidget(NextContact);
    k->addLayout(steps, 10, 1);
    // Stepping moves the query behind the card, and its signal reaches ContactChanged. In contact
    // mode the activities then follow the contact.
    connect(PriorContact, &QToolButton::clicked, this, guard([] {
                if (contactsQuery().isActive())
                    contactsQuery().prior();
            }));
    connect(NextContact, &QToolButton::clicked, this, guard([] {
                if (contactsQuery().isActive())
                    contactsQuery().next();
            }));

    auto *h = new QHBoxLayout(cards);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(CustomerCard, 1);
    h->addWidget(ContactCard, 1);
    return cards;
}

void TEventHistory::FormCreate()
{
    applyFormLook(this);
    engine::Table &t = customers();
    // The table may already be open in the data module, in which case it is used as it stands.
    if (!t.isActive())
        t.open();
    // The contact names of the activities are looked up in the contacts
    // table: kept open while the window lives, each lookup is one read.
    if (!CRMDataModule->VpContacts->isActive()) {
        CRMDataModule->VpContacts->open();
        m_openedContacts = true;
    }
    // The Owner lookup reads the users (planner resources) the same way.
    if (!CRMDataModule->VpResources->isActive()) {
        CRMDataModule->VpResources->open();
        m_openedResources = true;
    }
    EditCust->setLazyItems(PickLists::CustomerListModel(t, EditCust));
    EditCust->setCurrentIndex(-1);

    const bool values = TolvaVars::ShowSalesValues;
    if (!values) {
        // The labels go with the values they name.
        for (QWidget *hidden : {static_cast<QWidget *>(LimitLabel), static_cast<QWidget *>(LimitEdit),
                                static_cast<QWidget *>(BalanceLabel), static_cast<QWidget *>(BalanceEdit)})
            hidden->hide();
        Stats->hideMoney();
    }
    // build bound these boxes to the home currency fields; here they get the ones for the currency
    // in use, for example ELimit in place of Limit.
    LimitEdit->setDataField(m_valuesInHome ? QStringLiteral("Limit") : QStringLiteral("ELimit"));
    BalanceEdit->setDataField(m_valuesInHome ? QStringLiteral("Balance") : QStringLiteral("EBalance"));
    Stats->setValuesInHome(m_valuesInHome);
    for (int tab : {AllHistory, ContactHistory, Opportunities}) {
        DbGrid *grid = activityGrid(tab);
        const QList<DbGridColumn> columns = grid->gridModel()->columns();
        // The amount column is found by its title, so its place may differ between the grids. A
        // column renamed from Value would no longer be hidden from users without the right to see
        // amounts.
        for (int i = 0; i < columns.size(); ++i)
            if (columns.at(i).title == QLatin1String("Value"))
                grid->setColumnHidden(i, !values);
    }
    DisplayCurrency->setCurrentIndex(m_valuesInHome ? 1 : 2);
    // Called directly, because setting an index that is already current gives no change signal.
    // The same goes for PageChanged below, as no tab has been switched yet.
    DisplayCurrencyChange(DisplayCurrency->currentIndex());

    PageChanged(PageControl1->currentIndex());
    t.first();
    // Loads the first customer even when the table already stood on it and moving there signalled
    // nothing.
    CustomerChanged();
    Buttons->updateNavigation();
    QApplication::restoreOverrideCursor();
}

int TEventHistory::helpContext() const
{
    const int tab = PageControl1->currentIndex();
    // The first tab has a number of its own; the others count up in tens. Tab 1 gives 500820 and
    // tab 3 gives 500840, while 500810 is not used.
    return tab == 0 ? 500800 : 500810 + 10 * tab;
}

void TEventHistory::GoToClick()
{
    if (EditCust->view()->isVisible())
        EditCust->hidePopup();
    else
        EditCust->showPopup();
}

void TEventHistory::EditCustChange(int index)
{
    if (index < 0)
        return;
    // Moving the table is enough: its signal brings CustomerChanged, which loads everything else.
    // The item's text is first reduced to the customer code, since that is what the field holds.
    customers().locate(QStringLiteral("Customer"), PickLists::CustomerCode(EditCust->itemText(index)));
}

void TEventHistory::postUserFields()
{
    engine::Query &q = contactsQuery();
    if (q.isActive() && engine::isEditing(q)) {
        // Text still sitting in the bound boxes is handed to the row first; posting without this
        // could leave out what was typed last.
        DbBinding::updateRecord(ContactsSource);
        q.post();
    }
}

void TEventHistory::reopenContacts()
{
    engine::Query &q = contactsQuery();
    // Edits to the old contact are posted before the query is closed and its row is gone.
    postUserFields();
    q.close();
    const engine::Table &t = customers();
    // Here CustCo takes the company name. The activities query has a parameter of the same name
    // that takes the customer's Status number instead, so the two must not be mixed up.
    q.params().setValue(QStringLiteral("CustCo"), t.isEmpty() ? QVariant() : QVariant(t.fieldByName(QStringLiteral("Company")).asString()));
    q.open();
}

void TEventHistory::reopenActivities()
{
    engine::Query &q = activities();
    // The query is closed before its parameters change and opened again below only if the current
    // tab needs it.
    q.close();
    const engine::Table &t = customers();
    q.params().setValue(QStringLiteral("CustCo"),
                        t.isEmpty() ? QVariant() : QVariant(t.fieldByName(QStringLiteral("Status")).asInteger()));
    if (m_byContact) {
        const engine::Query &c = contactsQuery();
        // The parameter is set only in contact mode, when the clause that uses it is in the query.
        // Without a contact it is empty, and by the rules of SQL a comparison with null matches no
        // row, so the list stays empty.
        q.params().setValue(QStringLiteral("CustContact"),
                            c.isActive() && !c.isEmpty() ? c.fieldByName(QStringLiteral("ContactID")).value() : QVariant());
    }
    const int tab = PageControl1->currentIndex();
    // On the sales, statistics and user fields tabs the query stays closed, but its parameters are
    // already those of the current customer.
    if (tab != SalesHistory && tab != Statistics && tab != UserFields)
        q.open();
}

void TEventHistory::CustomerChanged()
{
    if (m_customerChanging || !customers().isActive())
        return;
    // Reopening the contacts signals ContactChanged, which in contact mode would reopen the
    // activities before the call below does so again. The flag stops that and is restored on every
    // way out, exceptions included.
    const QScopedValueRollback<bool> changing(m_customerChanging, true);
    const engine::Table &t = customers();
    EditCust->setCurrentIndex(
        t.isEmpty() ? -1 : EditCust->findCustomerCode(t.fieldByName(QStringLiteral("Customer")).asString()));
    // Contacts go before activities, because in contact mode the activities take their ContactID
    // from the current contact.
    reopenContacts();
    reopenActivities();
    Stats->refresh();
}

void TEventHistory::ContactChanged()
{
    // By customer, the activities do not depend on the contact, so stepping through the card
    // reloads nothing.
    if (m_customerChanging || !m_byContact)
        return;
    const QScopedValueRollback<bool> changing(m_customerChanging, true);
    reopenActivities();
}

void TEventHistory::Reread()
{
    engine::Table &t = customers();
    if (!t.isActive())
        return;
    postUserFields();
    // These are the three values the rest of the window hangs on: Customer selects the list entry,
    // Company chooses the contacts and Status the activities. If a company is renamed, the
    // contacts query still carries the old name and must be reopened, not just refreshed.
    auto identity = [&t] {
        return t.isEmpty() ? QVariantList()
                           : QVariantList{t.fieldByName(QStringLiteral("Customer")).value(),
                                          t.fieldByName(QStringLiteral("Company")).value(),
                                          t.fieldByName(QStringLiteral("Status")).value()};
    };
    const QVariantList before = identity();
    {
        // The refresh may signal a change even when the customer is the same, so the signal is
        // ignored and the values are compared afterwards. The flag must be released at the end of
        // this block, or CustomerChanged below would return at once.
        const QScopedValueRollback<bool> changing(m_customerChanging, true);
        t.refresh();
    }
    Buttons->updateNavigation();
    if (identity() != before) {
        // Another customer now, or its company or identity changed: its
        // contacts and activities are chosen afresh.
        CustomerChanged();
        return;
    }
    // Same customer, same parameters: what is open is read again in place. The flag keeps the
    // refreshed contacts from reopening the activities in between.
    const QScopedValueRollback<bool> changing(m_customerChanging, true);
    for (engine::Dataset *d : std::initializer_list<engine::Dataset *>{
             &contactsQuery(), &activities(), CRMDataModule->SalesHistoryQry.get()})
        if (d && d->isActive())
            d->refresh();
    Stats->refresh();
}

void TEventHistory::SetContactMode(bool byContact)
{
    engine::Query &q = activities();
    // The query is closed before its text is changed.
    q.close();
    m_byContact = byContact;
    if (byContact) {
        // The query outlives this window, so the clause may still be in it from before. Testing
        // first avoids inserting it twice, and in the other branch avoids deleting some other
        // line.
        if (q.line(2) != ContactClause)
            q.insertLine(2, ContactClause);
    } else if (q.line(2) == ContactClause) {
        q.deleteLine(2);
    }
    showContactColumns();
    const QScopedValueRollback<bool> changing(m_customerChanging, true);
    reopenActivities();
}

int TEventHistory::orderLineIndex() const
{
    return m_byContact ? 3 : 2;
}

void TEventHistory::closeEvent(QCloseEvent *event)
{
    // Posts at the moment of closing; the destructor, which does the same, runs later.
    guarded([this] { postUserFields(); });
    QWidget::closeEvent(event);
}

void TEventHistory::PhoneClick()
{
    const engine::Query &c = contactsQuery();
    // Without a current contact, or when no dialling function has been installed, the click does
    // nothing.
    if (!c.isActive() || c.isEmpty() || !EventHistoryHooks.dialContact)
        return;
    auto text = [&c](const char *name) { return c.fieldByName(QString::fromLatin1(name)).asString(); };
    EventHistoryHooks.dialContact(text("LastName") + QStringLiteral(", ") + text("FirstName"), text("Phone1"),
                                  c.fieldByName(QStringLiteral("ContactID")).asInteger());
}

void TEventHistory::EmailClick()
{
    const engine::Query &c = contactsQuery();
    if (!c.isActive() || c.isEmpty() || !EventHistoryHooks.composeMail)
        return;
    EventHistoryHooks.composeMail(c.fieldByName(QStringLiteral("Email")).asString());
}

void TEventHistory::GridDblClick(int tab, bool onDataRow)
{
    const engine::Query &q = activities();
    // A double click outside the rows, or with no activity listed, gives 0, which OpenEvent takes
    // as a request for a new activity.
    const int id = onDataRow && q.isActive() && !q.isEmpty() ? q.fieldByName(QStringLiteral("EventID")).asInteger() : 0;
    if (!UserRights::mayStart(QStringLiteral("Event")))
        return;
    auto *entry = new TEventEntry;
    entry->EntryMode = tab == ContactHistory ? 2 : 0;
    entry->EventID = id;
    // Inside an MDI area the new window becomes a sibling of this one; otherwise it opens as a
    // window of its own.
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (QMdiArea *area = frame ? frame->mdiArea() : nullptr) {
        QMdiSubWindow *child = area->addSubWindow(entry);
        // The frame is freed when closed, and does not remain behind in the area without its
        // content.
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
    } else {
        entry->show();
    }
    // An earlier activity window may still be open; it merely loses the pointer, and its
    // destructor checks for that.
    EventEntry = entry;
    // Comes last: the mode and number must be set, and the window shown, before the row is loaded
    // and a box is given the focus.
    entry->OpenEvent();
}
