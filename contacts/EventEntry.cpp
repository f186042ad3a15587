/*
 * Runs the window in which one activity is shown, added, changed or deleted. Text boxes are bound
 * to the row through DataSource1, while the lists, the date and the time are not: ShowRow copies
 * the row into them and SaveButtonClick copies them back just before it posts. Add and Edit take
 * the table out of Browse and enable the lists; Save and Cancel bring it back. The table's signals
 * call ShowRow, which does nothing outside Browse, so choices not yet saved survive. OpenEvent
 * must come after EventID and EntryMode are set, since it reads both once.
 */
#include "contacts/EventEntry.h"

#include "contacts/ActivityImages.h"
#include "contacts/ActivityParts.h"
#include "core/ActivityFigures.h"
#include "core/CRMData.h"
#include "core/EventsUpDate.h"
#include "core/FormLook.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/Currency.h"
#include "engine/DataSource.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "widgets/DateBox.h"
#include "widgets/DbBinding.h"
#include "widgets/DbEdit.h"
#include "widgets/DbMemo.h"
#include "widgets/GradientPanel.h"
#include "widgets/RefreshOnActivate.h"
#include "widgets/RecordButtonBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

TEventEntry *EventEntry = nullptr;

namespace {

constexpr int HelpContext = 500900;

engine::Field &field(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QString::fromLatin1(name));
}

}

TEventEntry::TEventEntry(QWidget *owner)
    : QWidget(owner)
{
    // Its Close button frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The order matters: FormCreate binds, fills and disables widgets that build has to create
    // first.
    build();
    FormCreate();
}

TEventEntry::~TEventEntry()
{
    // A row still being added or edited when the window goes is dropped, not posted.
    guarded([this] {
        if (Events && engine::isEditing(*Events))
            Events->cancel();
    });
    // A later window may have taken over the pointer, and then it must stay. Only the window it
    // still names clears it.
    if (EventEntry == this)
        EventEntry = nullptr;
}

void TEventEntry::build()
{
    setObjectName(QStringLiteral("EventEntry"));
    setWindowTitle(QStringLiteral("Event Maintenance"));
    Events = ActivityParts::activitiesTable();
    EventsContactsQry = ActivityParts::companyContactsQuery();

    Buttons = new RecordButtonBar(this);
    Buttons->addHelpButtons(HelpContext);
    Body = new GradientPanel(this);
    DataSource1 = new engine::DataSource(Events.get(), this);
    // The boxes change the row only after Add or Edit.
    DbBinding::setAutoEdit(DataSource1, false);

    auto edit = [this](const char *fieldName) {
        auto *e = new DbEdit(Body);
        e->setDataSource(DataSource1);
        e->setDataField(QString::fromLatin1(fieldName));
        return e;
    };
    auto label = [this](const char *text) { return new QLabel(QString::fromLatin1(text), Body); };

    // None of these lists, nor the date and time boxes, has a data source. A new one needs a line
    // in ShowRow, in SaveButtonClick and in setListsEnabled, or it will show stale data, not be
    // stored, or stay open to changes while browsing.
    ComboBox1 = new PickLists::PickListComboBox(PickLists::PickListDelegate::Customers, Body);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->view()->setMinimumWidth(270);
    Label14 = new QLabel(Body);
    Label14->setObjectName(QStringLiteral("Label14"));
    LMDComboBox2 = new PickLists::PickListComboBox(PickLists::PickListDelegate::Named, Body);
    LMDComboBox2->setObjectName(QStringLiteral("LMDComboBox2"));
    LMDComboBox3 = new PickLists::PickListComboBox(PickLists::PickListDelegate::Named, Body);
    LMDComboBox3->setObjectName(QStringLiteral("LMDComboBox3"));
    JvImageComboBox1 = new QComboBox(Body);
    JvImageComboBox1->setObjectName(QStringLiteral("JvImageComboBox1"));
    // Positions in this list and in the stage list are the stored codes: ShowRow uses EventType
    // and Status as indexes, and saving writes the current index back. Reordering the items would
    // change the meaning of rows already stored.
    ActivityImages::fillTypes(JvImageComboBox1);
    JvImageComboBox2 = new QComboBox(Body);
    JvImageComboBox2->setObjectName(QStringLiteral("JvImageComboBox2"));
    ActivityImages::fillStages(JvImageComboBox2);
    DateTimePicker1 = new DateBox(Body);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker2 = new QTimeEdit(Body);
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    DescriptionEdit = edit("Description");
    ProductEdit = edit("Product");
    ProbabilityEdit = edit("Probability");
    ReferrerEdit = edit("Referrer");
    // Left without a data source here, because FormCreate decides which currency field it shows,
    // or none at all.
    ValueEdit = new DbEdit(Body);
    ValueEdit->setObjectName(QStringLiteral("ValueEdit"));
    ValueEdit->setAlignment(Qt::AlignRight);
    FollowupMemo = new DbMemo(Body);
    FollowupMemo->setDataSource(DataSource1);
    FollowupMemo->setDataField(QStringLiteral("Followup"));

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    grid->addWidget(label("Customer:"), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(Label14, 0, 2, 1, 2);
    grid->addWidget(label("Contact:"), 1, 0);
    grid->addWidget(LMDComboBox2, 1, 1);
    grid->addWidget(label("Sales Person:"), 1, 2);
    grid->addWidget(LMDComboBox3, 1, 3);
    grid->addWidget(label("Date:"), 2, 0);
    grid->addWidget(DateTimePicker1, 2, 1);
    grid->addWidget(label("Time:"), 2, 2);
    grid->addWidget(DateTimePicker2, 2, 3);
    grid->addWidget(label("Event Type:"), 3, 0);
    grid->addWidget(JvImageComboBox1, 3, 1);
    grid->addWidget(label("Status:"), 3, 2);
    grid->addWidget(JvImageComboBox2, 3, 3);
    grid->addWidget(label("Description:"), 4, 0);
    grid->addWidget(DescriptionEdit, 4, 1, 1, 3);
    grid->addWidget(label("Follow-up:"), 5, 0, Qt::AlignTop);
    grid->addWidget(FollowupMemo, 5, 1, 1, 3);
    grid->addWidget(label("Product:"), 6, 0);
    grid->addWidget(ProductEdit, 6, 1);
    grid->addWidget(label("Value:"), 6, 2);
    grid->addWidget(ValueEdit, 6, 3);
    grid->addWidget(label("Probability %:"), 7, 0);
    grid->addWidget(ProbabilityEdit, 7, 1);
    grid->addWidget(label("Referrer:"), 7, 2);
    grid->addWidget(ReferrerEdit, 7, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto *body = new QVBoxLayout(Body);
    body->addLayout(grid);

    QList<QWidget *> order{ComboBox1, LMDComboBox2, LMDComboBox3, DateTimePicker1, DateTimePicker2,
                           JvImageComboBox1, JvImageComboBox2, DescriptionEdit, FollowupMemo, ProductEdit,
                           ValueEdit, ProbabilityEdit, ReferrerEdit};
    // Each pass links a box to the one before it, so the loop starts at 1. Without this, Tab would
    // follow the order of creation, in which the value box comes after the referrer.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Buttons);
    layout->addWidget(Body, 1);
    resize(620, 400);

    Buttons->setDataSource(DataSource1);
    Buttons->setQuestion(QStringLiteral("Edit in Progress!  Cancel Edit?"), mtConfirmation,
                         RecordButtonBar::navigationButtons() | RecordButtonBar::Close);
    Buttons->setAction(RecordButtonBar::Add, [this] { AddButtonClick(); });
    Buttons->setAction(RecordButtonBar::Edit, [this] { EditButtonClick(); });
    Buttons->setAction(RecordButtonBar::Cancel, [this] { CancelButtonClick(); });
    Buttons->setAction(RecordButtonBar::Save, [this] { SaveButtonClick(); });
    Buttons->setAction(RecordButtonBar::Delete, [this] { DelButtonClick(); });
    connect(Buttons, &RecordButtonBar::editingChanged, this, [this](bool on) { showButtons(on); });

    // The activated signal comes only from a choice by the user. Setting the index in ShowRow or
    // AddButtonClick therefore does not run the handler.
    connect(ComboBox1, &QComboBox::activated, this, guard([this] { ComboBox1Change(); }));
    // A signal that names a field concerns that field alone and is passed over; one without a
    // field refills the unbound boxes.
    connect(DataSource1, &engine::DataSource::dataChanged, this, guard([this](engine::Field *f) {
                if (!f)
                    ShowRow();
            }));
    // This brings the unbound boxes back in step with the row once a post or cancel returns the
    // table to Browse.
    connect(DataSource1, &engine::DataSource::stateChanged, this, guard([this] { ShowRow(); }));
    ActivityParts::minimiseOnCloseBox(this);
    // Back in front, the activity shown is read again as stored (not while
    // it is being added or edited here).
    RefreshOnActivate::install(this, [this] {
        if (Events->isActive() && !editing())
            Events->refresh();
    });
}

void TEventEntry::FormCreate()
{
    applyFormLook(this);
    // The box shows Value when amounts are kept in home currency, else EValue. SaveButtonClick
    // computes the other one from it, so both places must test the same setting. Without the right
    // to see values the box stays unbound and disabled, and no amount appears.
    if (TolvaVars::ShowSalesValues) {
        ValueEdit->setDataSource(DataSource1);
        ValueEdit->setDataField(TolvaVars::UseHomeCurrency ? QStringLiteral("Value") : QStringLiteral("EValue"));
    } else {
        ValueEdit->setEnabled(false);
    }
    ActivityParts::fillCustomers(ComboBox1);
    LMDComboBox3->addItems(PickLists::UserItems(*CRMDataModule->VpResources));
    // Filling an empty combo box selects its first item. Clearing that keeps the first user from
    // passing as the chosen sales person.
    LMDComboBox3->setCurrentIndex(-1);
    setListsEnabled(false);
    showButtons(false);
    QApplication::restoreOverrideCursor();
}

void TEventEntry::OpenEvent()
{
    // The table has to be open before a row can be appended or located. A negative EventID does
    // neither and leaves the table where it opened.
    Events->open();
    if (EventID == 0)
        AddButtonClick();
    else if (EventID > 0)
        Events->locate(QStringLiteral("EventID"), EventID);
    if (EntryMode > 0) {
        // Removal runs from the highest position down, because taking out 3 first would turn the
        // old 4 into 3. Items 0 to 2 keep their positions and so still match their stored codes.
        for (int item : {5, 4, 3})
            JvImageComboBox1->removeItem(item);
        // Removing items can disturb the selection made when the table was opened or positioned,
        // so the row is shown again. While adding, the defaults just set are left alone.
        if (!editing())
            ShowRow();
    }
    Buttons->updateNavigation();
    // Typing goes into the window: the customer list while adding, else the
    // first box that can take the focus.
    ActivityParts::focusFirstBox(this, {ComboBox1, DescriptionEdit}, true);
}

bool TEventEntry::editing() const
{
    return Events && engine::isEditing(*Events);
}

void TEventEntry::setListsEnabled(bool on)
{
    // The bound text boxes are not listed: with auto-edit off they follow the state of the table
    // by themselves.
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBox1, LMDComboBox2, LMDComboBox3, JvImageComboBox1,
                                                      JvImageComboBox2, DateTimePicker1, DateTimePicker2})
        w->setEnabled(on);
}

// The argument hides the method of the same name, so the buttons follow what the caller says and
// not the state of the table.
void TEventEntry::showButtons(bool editing)
{
    for (auto b : {RecordButtonBar::Add, RecordButtonBar::Delete, RecordButtonBar::Edit})
        Buttons->button(b)->setVisible(!editing);
    for (auto b : {RecordButtonBar::Cancel, RecordButtonBar::Save})
        Buttons->button(b)->setVisible(editing);
}

void TEventEntry::ShowRow()
{
    engine::Table &t = *Events;
    // While a row is added or edited, the unbound boxes hold choices the row does not have yet.
    // Refilling them from the row would lose those choices.
    if (!t.isActive() || t.state() != engine::DatasetState::Browse)
        return;
    const bool empty = t.isEmpty();
    // An empty table yields an invalid value for each name, which leaves the lists without a
    // selection. Date and time fall back to today and 00:00 below.
    auto value = [&](const char *name) { return empty ? QVariant() : field(t, name).value(); };
    // The customer comes first because the contact list belongs to it; the contact can be selected
    // only once that list is in place.
    ActivityParts::showCustomer(ComboBox1, Label14, *EventsContactsQry, LMDComboBox2, value("CustomerID"));
    // When the row's customer is not in the list, the company and contacts of the row shown before
    // must not stay on view.
    if (ComboBox1->currentIndex() < 0) {
        Label14->clear();
        LMDComboBox2->clear();
    }
    ActivityParts::selectNumbered(LMDComboBox2, value("ContactID"));
    DateTimePicker1->setDate(empty ? QDate::currentDate() : field(t, "Date").asDate());
    DateTimePicker2->setTime(empty ? QTime(0, 0) : field(t, "Time").asTime());
    const QVariant type = value("EventType");
    // A code at or past the end of the list selects nothing. With three items left by OpenEvent,
    // type 2 selects the third item and type 4 gives -1.
    JvImageComboBox1->setCurrentIndex(type.isValid() && type.toInt() < JvImageComboBox1->count() ? type.toInt() : -1);
    const QVariant stage = value("Status");
    JvImageComboBox2->setCurrentIndex(stage.isValid() && stage.toInt() < JvImageComboBox2->count() ? stage.toInt() : -1);
    ActivityParts::selectNumbered(LMDComboBox3, value("Sales Person"));
}

void TEventEntry::ComboBox1Change()
{
    ActivityParts::customerChosen(ComboBox1, Label14, *EventsContactsQry, LMDComboBox2);
}

void TEventEntry::startEditing()
{
    setListsEnabled(true);
    showButtons(true);
}

void TEventEntry::AddButtonClick()
{
    // Appending first takes the table out of Browse, so signals that arrive later cannot make
    // ShowRow overwrite the defaults set below. Those defaults live in the boxes only and reach
    // the row when it is saved.
    Events->append();
    ComboBox1->setCurrentIndex(-1);
    Label14->clear();
    LMDComboBox2->clear();
    startEditing();
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setTime(QTime::currentTime());
    JvImageComboBox1->setCurrentIndex(0);
    // Preselects the tenth stage, which is stored as Status 9 if left alone. The stage list must
    // keep at least ten items for this.
    JvImageComboBox2->setCurrentIndex(9);
    ActivityParts::selectNumbered(LMDComboBox3, TolvaVars::UserResourceID);
    ActivityParts::focusFirstBox(this, {ComboBox1});
}

void TEventEntry::EditButtonClick()
{
    // The boxes need no refill here, since ShowRow filled them from this row while it was in
    // Browse.
    Events->edit();
    startEditing();
    ActivityParts::focusFirstBox(this, {ComboBox1}, true);
}

void TEventEntry::CancelButtonClick()
{
    // Text typed into bound boxes is discarded before the row is cancelled, so that the boxes do
    // not hold on to it afterwards.
    for (DbEdit *e : findChildren<DbEdit *>())
        e->binding().reset();
    FollowupMemo->binding().reset();
    // The row may have left editing already. Only the cancel depends on that; the steps after it
    // run anyway, so the window ends up in its browsing look.
    if (editing())
        Events->cancel();
    setListsEnabled(false);
    showButtons(false);
    ShowRow();
}

void TEventEntry::DelButtonClick()
{
    Events->deleteRecord();
}

void TEventEntry::SaveButtonClick()
{
    // A date still being typed is taken as typed, or refused (said once)
    // and nothing is saved.
    if (!DateTimePicker1->acceptTyped())
        return;
    engine::Table &t = *Events;
    const std::optional<int> customer = ActivityParts::chosenCustomer(ComboBox1);
    if (!customer) {
        Dialogs::showMessage(QStringLiteral("A customer must be specified"));
        return;
    }
    const std::optional<int> salesPerson = ActivityParts::chosenNumber(LMDComboBox3);
    if (!salesPerson) {
        // With nothing chosen the message quotes an empty text: '' is not a valid integer value.
        const QString text = LMDComboBox3->currentIndex() < 0 ? QString() : LMDComboBox3->currentText();
        Dialogs::messageDlg(QStringLiteral("'%1' is not a valid integer value").arg(text), mtError, mbOK);
        return;
    }
    field(t, "CustomerID").setValue(*customer);
    // No chosen contact is stored as -1, while a missing type or stage below is stored as an empty
    // value.
    field(t, "ContactID").setValue(ActivityParts::chosenNumber(LMDComboBox2).value_or(-1));
    // Written on each save, so an activity changed by another user takes that user's number. The
    // sales person is kept apart from it.
    field(t, "ResourceID").setValue(TolvaVars::UserResourceID);
    field(t, "EventType").setValue(JvImageComboBox1->currentIndex() < 0 ? QVariant() : QVariant(JvImageComboBox1->currentIndex()));
    field(t, "Date").setValue(DateTimePicker1->date());
    field(t, "Time").setValue(DateTimePicker2->time());
    field(t, "Status").setValue(JvImageComboBox2->currentIndex() < 0 ? QVariant() : QVariant(JvImageComboBox2->currentIndex()));
    field(t, "Sales Person").setValue(*salesPerson);
    // The other currency follows the one values are kept in.
    engine::Field &value = field(t, "Value");
    engine::Field &reference = field(t, "EValue");
    // The derived field is overwritten every time. With home currency on, EValue is computed from
    // Value; otherwise Value is computed from EValue, the field the value box is then bound to.
    if (TolvaVars::UseHomeCurrency)
        reference.setAsCurrency(ActivityFigures::referenceFromHome(value.asCurrency(), TolvaVars::CurrencyRate));
    else
        value.setAsCurrency(ActivityFigures::homeFromReference(reference.asCurrency(), TolvaVars::CurrencyRate));
    // Should post throw, the lines after it do not run: the lists stay enabled and Save stays
    // visible for another try.
    t.post();
    setListsEnabled(false);
    showButtons(false);
}
