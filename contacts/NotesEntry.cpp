/*
 * Browses and edits activity rows through one table: the memo is bound to its note field, while
 * the customer, contact and stage boxes are filled and read by hand. The constructor builds the
 * widgets and fills the customer list; OpenNote then opens the table and adds or looks for a
 * record. ShowRow copies a stored row into the boxes. Add, Edit, Cancel and Save move the table
 * between browsing and editing, with setEditLayout to match, and Save writes the boxes back to the
 * fields before it posts.
 */
#include "contacts/NotesEntry.h"

#include "contacts/ActivityImages.h"
#include "contacts/ActivityParts.h"
#include "core/CRMData.h"
#include "core/EventsUpDate.h"
#include "core/FormLook.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "widgets/DbBinding.h"
#include "widgets/DbMemo.h"
#include "widgets/GradientPanel.h"
#include "widgets/RefreshOnActivate.h"
#include "widgets/RecordButtonBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TNotesEntry *NotesEntry = nullptr;

namespace {

constexpr int HelpContext = 501000;
constexpr int NoteType = 3;

engine::Field &field(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QString::fromLatin1(name));
}

}

TNotesEntry::TNotesEntry(QWidget *owner)
    : QWidget(owner)
{
    // Its Close button frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    FormCreate();
}

TNotesEntry::~TNotesEntry()
{
    // An open edit is cancelled before the table goes with the members. A destructor may not let
    // an exception out, so the cancel runs inside guarded.
    guarded([this] {
        if (Events && engine::isEditing(*Events))
            Events->cancel();
    });
    // The global may name another window by now, so it is cleared just when it names this one.
    if (NotesEntry == this)
        NotesEntry = nullptr;
}

void TNotesEntry::build()
{
    setObjectName(QStringLiteral("NotesEntry"));
    setWindowTitle(QStringLiteral("Notes Maintenance"));
    Events = ActivityParts::activitiesTable();
    EventsContactsQry = ActivityParts::companyContactsQuery();

    Buttons = new RecordButtonBar(this);
    Buttons->addHelpButtons(HelpContext);
    Body = new GradientPanel(this);
    DataSource1 = new engine::DataSource(Events.get(), this);
    // Typing in the memo does not start an edit by itself: Add or Edit must, so the record's state
    // and the button layout change together.
    DbBinding::setAutoEdit(DataSource1, false);

    ComboBox1 = new PickLists::PickListComboBox(PickLists::PickListDelegate::Customers, Body);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->view()->setMinimumWidth(270);
    Label14 = new QLabel(Body);
    Label14->setObjectName(QStringLiteral("Label14"));
    LMDComboBox2 = new PickLists::PickListComboBox(PickLists::PickListDelegate::Named, Body);
    LMDComboBox2->setObjectName(QStringLiteral("LMDComboBox2"));
    JvImageComboBox2 = new QComboBox(Body);
    JvImageComboBox2->setObjectName(QStringLiteral("JvImageComboBox2"));
    ActivityImages::fillStages(JvImageComboBox2);
    DBMemo1 = new DbMemo(Body);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataSource(DataSource1);
    DBMemo1->setDataField(QStringLiteral("Note"));

    auto label = [this](const char *text) { return new QLabel(QString::fromLatin1(text), Body); };
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    grid->addWidget(label("Customer:"), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(Label14, 0, 2);
    grid->addWidget(label("Contact:"), 1, 0);
    grid->addWidget(LMDComboBox2, 1, 1);
    grid->addWidget(label("Status:"), 2, 0);
    grid->addWidget(JvImageComboBox2, 2, 1);
    grid->addWidget(label("Note:"), 3, 0, Qt::AlignTop);
    grid->addWidget(DBMemo1, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    auto *body = new QVBoxLayout(Body);
    body->addLayout(grid);
    setTabOrder(ComboBox1, LMDComboBox2);
    setTabOrder(LMDComboBox2, JvImageComboBox2);
    setTabOrder(JvImageComboBox2, DBMemo1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Buttons);
    layout->addWidget(Body, 1);
    resize(560, 360);

    Buttons->setDataSource(DataSource1);
    Buttons->setQuestion(QStringLiteral("Edit in Progress!  Cancel Edit?"), mtConfirmation,
                         RecordButtonBar::navigationButtons() | RecordButtonBar::Close);
    Buttons->setAction(RecordButtonBar::Add, [this] { AddButtonClick(); });
    Buttons->setAction(RecordButtonBar::Edit, [this] { EditButtonClick(); });
    Buttons->setAction(RecordButtonBar::Cancel, [this] { CancelButtonClick(); });
    Buttons->setAction(RecordButtonBar::Save, [this] { SaveButtonClick(); });
    Buttons->setAction(RecordButtonBar::Delete, [this] { DelButtonClick(); });
    connect(Buttons, &RecordButtonBar::editingChanged, this, [this](bool on) { setEditLayout(on); });

    // activated comes from a user's choice, not from setCurrentIndex, so ShowRow and
    // AddButtonClick can set the box without running ComboBox1Change.
    connect(ComboBox1, &QComboBox::activated, this, guard([this] { ComboBox1Change(); }));
    connect(DataSource1, &engine::DataSource::dataChanged, this, guard([this](engine::Field *f) {
                if (!f)
                    ShowRow();
            }));
    connect(DataSource1, &engine::DataSource::stateChanged, this, guard([this] { ShowRow(); }));
    ActivityParts::minimiseOnCloseBox(this);
    // Back in front, the activity shown is read again as stored (not while
    // it is being added or edited here).
    RefreshOnActivate::install(this, [this] {
        if (Events->isActive() && !editing())
            Events->refresh();
    });
}

// The customer list must be filled before OpenNote, since ShowRow selects the customer from it.
// restoreOverrideCursor takes off one override cursor and does nothing when none is set.
void TNotesEntry::FormCreate()
{
    applyFormLook(this);
    ActivityParts::fillCustomers(ComboBox1);
    setEditLayout(false);
    QApplication::restoreOverrideCursor();
}

// NoteID must be set before the call. A negative value opens the table without adding or
// searching, so the window stays on the row that the open gives.
void TNotesEntry::OpenNote()
{
    Events->open();
    if (NoteID == 0)
        AddButtonClick();
    else if (NoteID > 0)
        Events->locate(QStringLiteral("EventID"), NoteID);
    Buttons->updateNavigation();
    // Typing goes into the window: the customer list while adding, else the
    // note.
    ActivityParts::focusFirstBox(this, {ComboBox1, DBMemo1}, true);
}

bool TNotesEntry::editing() const
{
    return Events && engine::isEditing(*Events);
}

void TNotesEntry::setEditLayout(bool editing)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBox1, LMDComboBox2, JvImageComboBox2})
        w->setEnabled(editing);
    for (auto b : {RecordButtonBar::Add, RecordButtonBar::Delete, RecordButtonBar::Edit})
        Buttons->button(b)->setVisible(!editing);
    for (auto b : {RecordButtonBar::Cancel, RecordButtonBar::Save})
        Buttons->button(b)->setVisible(editing);
}

// Returns unless the table is in Browse, because copying stored values during an insert or edit
// would overwrite choices not yet saved. An empty table gives an invalid QVariant for each value,
// so the stage box, for one, goes blank.
void TNotesEntry::ShowRow()
{
    engine::Table &t = *Events;
    if (!t.isActive() || t.state() != engine::DatasetState::Browse)
        return;
    const bool empty = t.isEmpty();
    auto value = [&](const char *name) { return empty ? QVariant() : field(t, name).value(); };
    ActivityParts::showCustomer(ComboBox1, Label14, *EventsContactsQry, LMDComboBox2, value("CustomerID"));
    if (ComboBox1->currentIndex() < 0) {
        Label14->clear();
        LMDComboBox2->clear();
    }
    ActivityParts::selectNumbered(LMDComboBox2, value("ContactID"));
    const QVariant stage = value("Status");
    // The stored number serves as the list index: with 10 stages, 9 selects the last and 10 gives
    // -1, no selection.
    JvImageComboBox2->setCurrentIndex(stage.isValid() && stage.toInt() < JvImageComboBox2->count() ? stage.toInt() : -1);
}

void TNotesEntry::ComboBox1Change()
{
    ActivityParts::customerChosen(ComboBox1, Label14, *EventsContactsQry, LMDComboBox2);
}

// The boxes are not bound to the table, so the previous row's customer and contact would stay in
// view if they were not cleared here. Stage index 9 is preselected, and Save stores 9 when it is
// left alone.
void TNotesEntry::AddButtonClick()
{
    Events->append();
    ComboBox1->setCurrentIndex(-1);
    Label14->clear();
    LMDComboBox2->clear();
    JvImageComboBox2->setCurrentIndex(9);
    setEditLayout(true);
    ActivityParts::focusFirstBox(this, {ComboBox1});
}

// If edit throws, for instance on a locked record, setEditLayout is not reached and the window
// keeps its browse layout.
void TNotesEntry::EditButtonClick()
{
    Events->edit();
    setEditLayout(true);
    ActivityParts::focusFirstBox(this, {ComboBox1}, true);
}

// The cancel must come before ShowRow, which ignores a table that is still in edit. The editing
// check lets the handler run when no edit is open.
void TNotesEntry::CancelButtonClick()
{
    DBMemo1->binding().reset();
    if (editing())
        Events->cancel();
    setEditLayout(false);
    ShowRow();
}

void TNotesEntry::DelButtonClick()
{
    Events->deleteRecord();
}

// Without a customer nothing is written and the edit stays open for the user to choose one. The
// note text is not set here, as the memo is bound to that field. If post throws, the edit layout
// stays.
void TNotesEntry::SaveButtonClick()
{
    engine::Table &t = *Events;
    const std::optional<int> customer = ActivityParts::chosenCustomer(ComboBox1);
    if (!customer) {
        Dialogs::showMessage(QStringLiteral("A customer must be specified"));
        return;
    }
    field(t, "CustomerID").setValue(*customer);
    // No chosen contact is stored as -1, while no chosen stage is stored below as an invalid
    // QVariant.
    field(t, "ContactID").setValue(ActivityParts::chosenNumber(LMDComboBox2).value_or(-1));
    field(t, "ResourceID").setValue(TolvaVars::UserResourceID);
    // Only a new note is stamped: an activity edited here keeps its kind and time.
    if (t.state() == engine::DatasetState::Insert) {
        field(t, "EventType").setValue(NoteType);
        field(t, "Date").setValue(QDate::currentDate());
        field(t, "Time").setValue(QTime::currentTime());
    }
    field(t, "Status").setValue(JvImageComboBox2->currentIndex() < 0 ? QVariant() : QVariant(JvImageComboBox2->currentIndex()));
    t.post();
    setEditLayout(false);
}
