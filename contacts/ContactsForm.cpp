/*
 * Lists contacts as cards, filtered by category, and runs the adding, editing and deleting of
 * them. The list model owns one table, which carries the filter and is also used to search for a
 * letter; each edit or delete opens a further table, so the list's row and filter stay out of it.
 * Rows are carried across these tables and across a re-read as bookmarks, since row numbers shift.
 * After a change the list is restarted first and the wanted card selected afterwards. The ticked
 * boxes are read from the settings at the start and written back on closing.
 */
#include "contacts/ContactsForm.h"

#include "contacts/ContactCards.h"
#include "contacts/ContactEdit.h"
#include "contacts/ContactFields.h"
#include "contacts/RecordEditLock.h"
#include "contacts/Logging.h"
#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/DbLazyListModel.h"
#include "widgets/GradientPanel.h"
#include "widgets/RefreshOnActivate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int HelpContext = 500700;
const QString Section = QStringLiteral("Contacts");

// The cast is right only because build gives the model the table from contactsByName; a model on
// another kind of dataset must not be passed here.
engine::Table &cardsTable(DbLazyListModel *cards)
{
    return static_cast<engine::Table &>(*cards->dataset());
}

}

TContactsForm::TContactsForm(QWidget *owner) : QWidget(owner)
{
    // Qt deletes the window once it has closed, so it has to be created with new, and a pointer
    // kept to it goes stale then.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    // The settings come after build because they set its boxes and end in FilterChanged, which
    // needs the card model.
    guarded([this] { readSettings(); });
}

TContactsForm::~TContactsForm() = default;

void TContactsForm::build()
{
    setObjectName(QStringLiteral("ContactsForm"));
    setWindowTitle(QStringLiteral("Contacts"));
    Body = new GradientPanel(this);

    const auto box = [this](const char *name, const char *text) {
        auto *b = new QCheckBox(QString::fromLatin1(text), Body);
        b->setObjectName(QString::fromLatin1(name));
        // Ticked before the signal is connected, so that FilterChanged does not run while Cards is
        // still null.
        b->setChecked(true);
        connect(b, &QCheckBox::toggled, this, [this] { guarded([this] { FilterChanged(); }); });
        return b;
    };
    CheckBox1 = box("CheckBox1", "Business");
    CheckBox2 = box("CheckBox2", "Clients");
    CheckBox3 = box("CheckBox3", "Other");
    CheckBox4 = box("CheckBox4", "Personal");
    CheckBox5 = box("CheckBox5", "Family");

    const auto button = [this](const char *name, const char *text, void (TContactsForm::*click)()) {
        auto *b = new QPushButton(QString::fromLatin1(text), Body);
        b->setObjectName(QString::fromLatin1(name));
        // A null click leaves the button unconnected. The Close button uses this and is tied to
        // QWidget::close instead, which leads through closeEvent and so saves the settings.
        if (click)
            connect(b, &QPushButton::clicked, this, [this, click] { guarded([this, click] { (this->*click)(); }); });
        return b;
    };
    AddButton = button("AddButton", "&Add", &TContactsForm::AddButtonClick);
    EditButton = button("EditButton", "&Edit", &TContactsForm::EditButtonClick);
    DeleteButton = button("DeleteButton", "&Delete", &TContactsForm::DeleteButtonClick);
    CloseButton = button("CloseButton", "&Close", nullptr);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    VpContactGrid1 = new ContactCardView(Body);
    VpContactGrid1->setObjectName(QStringLiteral("VpContactGrid1"));
    Alphabet = new AlphabetBar(Body);
    Alphabet->setObjectName(QStringLiteral("Alphabet"));
    Cards = new DbLazyListModel(this);
    Cards->setDataset(ContactFields::contactsByName());
    Cards->setSearchField(QStringLiteral("LastName"));
    // One card is one item text with its lines separated by \n; DeleteButtonClick splits it there
    // again to get the name.
    Cards->setItemText([](engine::Dataset &d) { return ContactFields::cardLines(d).join(u'\n'); });
    VpContactGrid1->setCards(Cards);
    connect(VpContactGrid1, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { EditButtonClick(); }); });
    connect(VpContactGrid1, &ContactCardView::searchTyped, this,
            [this](const QString &text) { guarded([this, &text] { JumpTo(text); }); });
    connect(Alphabet, &AlphabetBar::letterClicked, this,
            [this](const QString &letter) { guarded([this, &letter] { JumpTo(letter); }); });

    auto *boxes = new QHBoxLayout;
    for (QCheckBox *b : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        boxes->addWidget(b);
    boxes->addStretch(1);
    for (QPushButton *b : {AddButton, EditButton, DeleteButton, CloseButton})
        boxes->addWidget(b);
    auto *cards = new QHBoxLayout;
    cards->addWidget(VpContactGrid1, 1);
    cards->addWidget(Alphabet);
    auto *body = new QVBoxLayout(Body);
    body->addLayout(boxes);
    body->addLayout(cards, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Body);
    resize(720, 460);

    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { Help::showContext(HelpContext); });
    applyFormLook(this);
    // Back in front, the cards are read again as stored, the current one
    // staying current while it is still listed.
    RefreshOnActivate::install(this, [this] {
        const int row = selectedRow();
        // Taken before the restart, which makes the row number meaningless. With no card selected
        // the bookmark stays invalid and nothing is selected afterwards.
        const engine::Bookmark current = row < 0 ? engine::Bookmark() : Cards->bookmarkAt(row);
        Cards->restart();
        if (current.isValid())
            selectBookmark(current);
    });
}

void TContactsForm::readSettings()
{
    {
        // Each setChecked that changes a box fires toggled, which would read the cards again up to
        // five times; the flag makes FilterChanged return at once. The inner block matters: it
        // ends the flag before the single call below, which would otherwise do nothing.
        const QScopedValueRollback<bool> loading(m_loading, true);
        const IniFile ini(SettingsFiles::tolvaIni());
        CheckBox1->setChecked(ini.readBool(Section, QStringLiteral("ShowBusiness"), true));
        CheckBox2->setChecked(ini.readBool(Section, QStringLiteral("ShowClients"), true));
        CheckBox3->setChecked(ini.readBool(Section, QStringLiteral("ShowOther"), true));
        CheckBox4->setChecked(ini.readBool(Section, QStringLiteral("ShowPersonal"), true));
        CheckBox5->setChecked(ini.readBool(Section, QStringLiteral("ShowFamily"), true));
    }
    FilterChanged();
}

void TContactsForm::writeSettings()
{
    // The keys go by category and not by box number: CheckBox3 is Other and CheckBox5 is Family.
    // They must stay the same as in readSettings.
    IniFile ini(SettingsFiles::tolvaIni());
    ini.writeBool(Section, QStringLiteral("ShowBusiness"), CheckBox1->isChecked());
    ini.writeBool(Section, QStringLiteral("ShowClients"), CheckBox2->isChecked());
    ini.writeBool(Section, QStringLiteral("ShowOther"), CheckBox3->isChecked());
    ini.writeBool(Section, QStringLiteral("ShowPersonal"), CheckBox4->isChecked());
    ini.writeBool(Section, QStringLiteral("ShowFamily"), CheckBox5->isChecked());
}

QString TContactsForm::categoryList() const
{
    // An unticked box puts in 9, which is no category, so the list has five entries even with
    // nothing ticked and the IN clause stays valid. With only Business and Other ticked the result
    // is "(0,9,9,3,9)".
    const auto value = [](const QCheckBox *b, char v) { return QString(QChar::fromLatin1(b->isChecked() ? v : '9')); };
    return u'(' + value(CheckBox1, '0') + u',' + value(CheckBox5, '2') + u',' + value(CheckBox2, '1') + u','
           + value(CheckBox3, '3') + u',' + value(CheckBox4, '4') + u')';
}

void TContactsForm::FilterChanged()
{
    if (m_loading)
        return;
    const QString list = categoryList();
    // The data module's contact query says the same for whoever reads it.
    if (CRMDataModule && CRMDataModule->VpContactsQuery) {
        engine::Query &q = *CRMDataModule->VpContactsQuery;
        // The query is closed before its text is replaced and is left closed; whoever needs it
        // opens it with the new text.
        q.close();
        q.setSql({QStringLiteral("Select * from ") + TolvaVars::CurrentFileStub + QStringLiteral("CO"),
                  QStringLiteral("where [Category] in ") + list});
    }
    engine::Table &t = cardsTable(Cards);
    // The filter is set on the list's own table before the restart, so that the cards are read
    // through it.
    t.setFilter(QStringLiteral("Category IN ") + list);
    t.setFiltered(true);
    Cards->restart();
}

void TContactsForm::JumpTo(const QString &letter)
{
    engine::Table &t = cardsTable(Cards);
    // The search needs an open table. It runs on the list's own one, so hidden categories are
    // skipped and the row found is one the list can show.
    if (!t.isActive())
        t.open();
    if (t.isEmpty())
        return;
    if (letter == QLatin1String("#"))
        t.first();
    else
        t.findNearest({letter});
    VpContactGrid1->showRow(Cards->rowOfBookmark(t.bookmark()));
}

int TContactsForm::selectedRow() const
{
    const QModelIndex current = VpContactGrid1->currentIndex();
    // A view can keep a current index that is not selected; such a card does not count, so that
    // Edit and Delete act only on a card the user sees marked.
    return current.isValid() && VpContactGrid1->selectionModel()->isSelected(current) ? current.row() : -1;
}

bool TContactsForm::selectBookmark(const engine::Bookmark &b)
{
    // The row is looked up by bookmark each time, as it depends on the present filter and on what
    // has been read. A negative row leaves the selection as it is.
    const int row = Cards->rowOfBookmark(b);
    if (row < 0)
        return false;
    VpContactGrid1->showRow(row);
    return true;
}

void TContactsForm::AddButtonClick()
{
    editContact(nullptr);
}

void TContactsForm::EditButtonClick()
{
    const int row = selectedRow();
    if (row < 0) {
        Dialogs::messageDlg(QStringLiteral("Please select the contact you wish to edit."), mtInformation, mbOK);
        return;
    }
    // Held in a local variable because editContact takes a pointer, with null meaning a new
    // contact.
    const engine::Bookmark b = Cards->bookmarkAt(row);
    editContact(&b);
}

void TContactsForm::editContact(const engine::Bookmark *existing)
{
    // The dialog works on this table, which has no category filter, so a contact whose category is
    // changed to a hidden one can still be saved.
    std::unique_ptr<engine::Table> t = ContactFields::contactsByName();
    t->open();
    if (existing) {
        if (!t->gotoBookmark(*existing)) {   // another user deleted it
            // The list still showed the missing contact, so it is read again and no dialog opens.
            Cards->restart();
            return;
        }
        // The row has to be held for editing before the dialog is shown; without that the method
        // ends and the list is left untouched.
        if (!lockRecordForEditing(*t, "Locking a contact for editing"))
            return;
    } else {
        t->append();
        // These values are set on the new row before the dialog is made, since its load copies
        // them into the boxes. ResourceID has no box and is set only here.
        t->fieldByName(QStringLiteral("ResourceID")).setValue(TolvaVars::UserResourceID);
        for (int n = 1; n <= 5; ++n)
            t->fieldByName(QStringLiteral("PhoneType%1").arg(n)).setValue(ContactFields::defaultPhoneType(n));
        // The first category shown, so that the new card is listed.
        const QCheckBox *boxes[] = {CheckBox1, CheckBox2, CheckBox5, CheckBox3, CheckBox4};
        int category = 0;
        for (int value = 0; value < 5; ++value) {
            if (boxes[value]->isChecked()) {
                category = value;
                break;
            }
        }
        t->fieldByName(QStringLiteral("Category")).setValue(category);
    }
    // Declared after the table, so it is destroyed first; it keeps a reference to the table.
    TContactEditForm dialog(*t, this);
    const ModalResult result = Dialogs::showModal(dialog);
    if (engine::isEditing(t->state())) {   // the dialog did not post
        t->cancel();
        return;
    }
    // After Cancel the dialog has already ended the edit, so the state test above does not catch
    // it and the result has to.
    if (result != mrOk)
        return;
    // Read while the table is still open and on the posted row. The name may have changed, so the
    // card can turn up at another place in the list.
    const engine::Bookmark saved = t->bookmark();
    t->close();
    Cards->restart();
    // The result is ignored: a contact saved under an unticked category is simply not selected.
    selectBookmark(saved);
}

void TContactsForm::DeleteButtonClick()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The first line of the card is the display name, "LastName, FirstName".
    const QString name = Cards->textAt(row).section(u'\n', 0, 0);
    if (Dialogs::messageDlg(QStringLiteral("Delete contact %1?").arg(name), mtConfirmation, mbYesNo) != mrYes)
        return;
    // The card after it (else before it) is current once it has gone.
    const engine::Bookmark next = Cards->bookmarkAt(row + 1).isValid() ? Cards->bookmarkAt(row + 1)
                                                                        : Cards->bookmarkAt(row - 1);
    std::unique_ptr<engine::Table> t = ContactFields::contactsByName();
    t->open();
    // The list has not been re-read since the selection, so the row still means the same card. If
    // the contact has already gone, the deletion is skipped and the list is refreshed all the
    // same.
    if (t->gotoBookmark(Cards->bookmarkAt(row))) {
        try {
            t->deleteRecord();
        } catch (const EDBISAMEngineError &e) {
            engine::logCaughtFailure(lcContacts(), "Deleting a contact");
            // A lock held elsewhere gets its own message, as the user can try again later. After
            // either message the list stays as it was, with the card still selected.
            Dialogs::showMessage(e.ErrorCode == engine::RecordLocked
                                     ? QStringLiteral("This record is being edited by another\ruser and cannot be "
                                                      "deleted at this time.")
                                     : QStringLiteral("Cannot lock record for deleting"));
            return;
        }
    }
    t->close();
    Cards->restart();
    // Invalid when the deleted card was the only one, with no neighbour on either side.
    if (next.isValid())
        selectBookmark(next);
}

void TContactsForm::closeEvent(QCloseEvent *event)
{
    // Written before the base class handles the event, while the boxes still exist; once closed,
    // the window is deleted.
    guarded([this] { writeSettings(); });
    QWidget::closeEvent(event);
}
