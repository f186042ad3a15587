/*
 * Shows one row of a contacts table in a dialog and writes it back on OK. The constructor lays out
 * the boxes and then copies the row into them, so the table must already stand on the wanted row,
 * in insert or edit, and must outlive the dialog. Nothing reaches the row until accept, which runs
 * the two checks, copies the boxes to the fields and posts; reject cancels the pending edit
 * instead. The company box is fed by a list model over a second table, but its choice is saved as
 * plain text, without the customer's key.
 */
#include "contacts/ContactEdit.h"

#include "contacts/ContactFields.h"
#include "contacts/Logging.h"
#include "core/CRMData.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "widgets/DbLazyListModel.h"
#include "widgets/LeavingCheck.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The company texts of the customer table, a page at a time, through a
// table of their own (the data module's customers keep their row).
DbLazyListModel *companyList(QObject *parent)
{
    // The data module and its customer table must exist before a dialog is made: session, database
    // and table name are all copied from there.
    const engine::Table &customers = *CRMDataModule->CustRecs;
    auto table = std::make_unique<engine::Table>();
    table->setSessionName(customers.sessionName());
    // The database is given by name where there is one, otherwise as the object the customer table
    // itself uses.
    if (!customers.databaseName().isEmpty())
        table->setDatabaseName(customers.databaseName());
    else
        table->setDatabase(customers.database());
    table->setTableName(customers.tableName());
    // The table is limited to these two fields; an item text that shows another one needs it added
    // here.
    table->setFieldNames({QStringLiteral("Customer"), QStringLiteral("Company")});
    auto *model = new DbLazyListModel(parent);
    // The model takes over the table, and the parent owns the model, so neither is deleted by
    // hand.
    model->setDataset(std::move(table));
    model->setSearchField(QStringLiteral("Company"));
    model->setItemText([](engine::Dataset &d) { return d.fieldByName(QStringLiteral("Company")).asString().trimmed(); });
    return model;
}

// The parent owns the box. The limit holds for text set from code too: setText cuts what is
// longer, and OK would write the shortened text back, so a limit must not be smaller than the
// field it serves.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

}

TContactEditForm::TContactEditForm(engine::Table &contacts, QWidget *parent) : QDialog(parent), m_contacts(contacts)
{
    // The order matters: load writes into the boxes that build creates, and a combo box that is
    // given its model later may select an entry and replace the company text.
    build();
    load();
}

TContactEditForm::~TContactEditForm() = default;

void TContactEditForm::build()
{
    setObjectName(QStringLiteral("ContactEditForm"));
    setWindowTitle(QStringLiteral("Contact"));

    FirstNameEdit = lineEdit(this, "FirstNameEdit", 50);
    LastNameEdit = lineEdit(this, "LastNameEdit", 50);
    TitleEdit = lineEdit(this, "TitleEdit", 50);
    CompanyEdit = new QComboBox(this);
    CompanyEdit->setObjectName(QStringLiteral("CompanyEdit"));
    CompanyEdit->setEditable(true);
    // Enter in an editable combo box would otherwise try to insert the typed text into the model,
    // which here is a list read from the customer table.
    CompanyEdit->setInsertPolicy(QComboBox::NoInsert);
    CompanyEdit->lineEdit()->setMaxLength(50);
    PositionEdit = lineEdit(this, "PositionEdit", 30);
    AddressEdit = lineEdit(this, "AddressEdit", 100);
    CityEdit = lineEdit(this, "CityEdit", 50);
    StateEdit = lineEdit(this, "StateEdit", 25);
    ZipEdit = lineEdit(this, "ZipEdit", 10);
    CountryEdit = lineEdit(this, "CountryEdit", 25);
    CategoryCombo = new QComboBox(this);
    CategoryCombo->setObjectName(QStringLiteral("CategoryCombo"));
    CategoryCombo->addItems(ContactFields::categoryNames());
    EmailEdit = lineEdit(this, "EmailEdit", 100);
    NoteEdit = lineEdit(this, "NoteEdit", 255);

    // Each label's & letter becomes the Alt shortcut of the box beside it. The two forms share one
    // window, so the letters differ across both: F, L, I, O, P, T, E, N here and A, C, S, Z, U for
    // the address. A new row needs another letter.
    auto *person = new QFormLayout;
    person->addRow(QStringLiteral("&First name:"), FirstNameEdit);
    person->addRow(QStringLiteral("&Last name:"), LastNameEdit);
    person->addRow(QStringLiteral("T&itle:"), TitleEdit);
    person->addRow(QStringLiteral("C&ompany:"), CompanyEdit);
    person->addRow(QStringLiteral("&Position:"), PositionEdit);
    person->addRow(QStringLiteral("Ca&tegory:"), CategoryCombo);
    person->addRow(QStringLiteral("&E-mail:"), EmailEdit);
    person->addRow(QStringLiteral("&Note:"), NoteEdit);

    auto *address = new QFormLayout;
    address->addRow(QStringLiteral("&Address:"), AddressEdit);
    address->addRow(QStringLiteral("&City:"), CityEdit);
    address->addRow(QStringLiteral("&State:"), StateEdit);
    address->addRow(QStringLiteral("&Zip:"), ZipEdit);
    address->addRow(QStringLiteral("Co&untry:"), CountryEdit);

    auto *phones = new QGroupBox(QStringLiteral("Phones"), this);
    auto *phoneGrid = new QGridLayout(phones);
    // The arrays count from 0, the object names and table fields from 1: PhoneEdit[0] is named
    // "PhoneEdit1" and holds the field Phone1.
    for (int i = 0; i < 5; ++i) {
        PhoneTypeCombo[i] = new QComboBox(phones);
        PhoneTypeCombo[i]->setObjectName(QStringLiteral("PhoneTypeCombo%1").arg(i + 1));
        // The names are added in the order of their stored values, so a combo index is the value
        // itself. Sorting the box would break load and store.
        PhoneTypeCombo[i]->addItems(ContactFields::phoneTypeNames());
        PhoneEdit[i] = lineEdit(phones, "", 25);
        PhoneEdit[i]->setObjectName(QStringLiteral("PhoneEdit%1").arg(i + 1));
        phoneGrid->addWidget(PhoneTypeCombo[i], i, 0);
        phoneGrid->addWidget(PhoneEdit[i], i, 1);
    }
    phoneGrid->setColumnStretch(1, 1);

    auto *right = new QVBoxLayout;
    right->addLayout(address);
    right->addWidget(phones);
    auto *columns = new QHBoxLayout;
    columns->addLayout(person, 1);
    columns->addLayout(right, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TContactEditForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TContactEditForm::reject);
    // Cancel drops the edit whatever a box says; OK runs every check itself.
    LeavingCheck::skipChecks(buttons->button(QDialogButtonBox::Cancel));
    LeavingCheck::skipChecks(buttons->button(QDialogButtonBox::Ok));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // Tab follows the layout: the left column down, then the address, then
    // each phone's type and number, then the buttons.
    QList<QWidget *> order{FirstNameEdit, LastNameEdit, TitleEdit, CompanyEdit, PositionEdit, CategoryCombo,
                           EmailEdit, NoteEdit, AddressEdit, CityEdit, StateEdit, ZipEdit, CountryEdit};
    for (int i = 0; i < 5; ++i)
        order << PhoneTypeCombo[i] << PhoneEdit[i];
    order << buttons->button(QDialogButtonBox::Ok) << buttons->button(QDialogButtonBox::Cancel);
    // Each call links one pair, so the chain starts at the second widget and must run in list
    // order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    m_companies = companyList(this);
    CompanyEdit->setModel(m_companies);
    DbLazyListModel::attach(m_companies, CompanyEdit);

    // The results are dropped here, as the checks show their own message and move the focus. Only
    // accept acts on the returned value.
    LeavingCheck::watch(LastNameEdit, [this] { checkLastName(); });
    LeavingCheck::watch(EmailEdit, [this] { checkEmail(); });
}

// Copies the row into the boxes and changes nothing in the table. A field added here needs its
// counterpart in store, or the user's change to it is lost.
void TContactEditForm::load()
{
    engine::Table &t = m_contacts;
    const auto text = [&t](const QString &name) { return t.fieldByName(name).asString(); };
    FirstNameEdit->setText(text(QStringLiteral("FirstName")));
    LastNameEdit->setText(text(QStringLiteral("LastName")));
    TitleEdit->setText(text(QStringLiteral("Title")));
    // Clearing the choice also empties the edit text, so it has to come before the stored company
    // is put in. The text need not match any customer.
    CompanyEdit->setCurrentIndex(-1);
    CompanyEdit->setEditText(text(QStringLiteral("Company")));
    PositionEdit->setText(text(QStringLiteral("Job_Position")));
    AddressEdit->setText(text(QStringLiteral("Address")));
    CityEdit->setText(text(QStringLiteral("City")));
    StateEdit->setText(text(QStringLiteral("State")));
    ZipEdit->setText(text(QStringLiteral("Zip")));
    CountryEdit->setText(text(QStringLiteral("Country")));
    for (int i = 0; i < 5; ++i) {
        PhoneEdit[i]->setText(text(QStringLiteral("Phone%1").arg(i + 1)));
        const engine::Field &type = t.fieldByName(QStringLiteral("PhoneType%1").arg(i + 1));
        // A type never set shows the default for that phone: with PhoneType2 null the box shows 4,
        // Home. OK then stores the 4, even when the user has not touched the box.
        PhoneTypeCombo[i]->setCurrentIndex(type.isNull() ? ContactFields::defaultPhoneType(i + 1) : type.asInteger());
    }
    const engine::Field &category = t.fieldByName(QStringLiteral("Category"));
    CategoryCombo->setCurrentIndex(category.isNull() ? 0 : category.asInteger());
    EmailEdit->setText(text(QStringLiteral("Email")));
    NoteEdit->setText(text(QStringLiteral("Note")));
}

void TContactEditForm::store()
{
    engine::Table &t = m_contacts;
    // Text that is empty after trimming is stored as null rather than as an empty string, so a box
    // holding only spaces clears its field.
    const auto set = [&t](const QString &name, const QString &value) {
        engine::Field &f = t.fieldByName(name);
        if (value.isEmpty())
            f.clear();
        else
            f.setValue(value);
    };
    set(QStringLiteral("FirstName"), FirstNameEdit->text().trimmed());
    set(QStringLiteral("LastName"), LastNameEdit->text().trimmed());
    set(QStringLiteral("Title"), TitleEdit->text().trimmed());
    set(QStringLiteral("Company"), CompanyEdit->currentText().trimmed());
    set(QStringLiteral("Job_Position"), PositionEdit->text().trimmed());
    set(QStringLiteral("Address"), AddressEdit->text().trimmed());
    set(QStringLiteral("City"), CityEdit->text().trimmed());
    set(QStringLiteral("State"), StateEdit->text().trimmed());
    set(QStringLiteral("Zip"), ZipEdit->text().trimmed());
    set(QStringLiteral("Country"), CountryEdit->text().trimmed());
    for (int i = 0; i < 5; ++i) {
        set(QStringLiteral("Phone%1").arg(i + 1), PhoneEdit[i]->text().trimmed());
        // A combo box without a current entry reports -1, which is no valid type; it is stored as
        // 0. The category below is treated the same way.
        t.fieldByName(QStringLiteral("PhoneType%1").arg(i + 1)).setValue(std::max(0, PhoneTypeCombo[i]->currentIndex()));
    }
    // Unlike the texts, the category and the phone types are written in every case, so a null
    // becomes a number on the first OK.
    t.fieldByName(QStringLiteral("Category")).setValue(std::max(0, CategoryCombo->currentIndex()));
    set(QStringLiteral("Email"), EmailEdit->text().trimmed());
    set(QStringLiteral("Note"), NoteEdit->text().trimmed());
}

bool TContactEditForm::checkLastName()
{
    // Trimmed as in store, so that a name of spaces does not pass here and then end up null.
    if (!LastNameEdit->text().trimmed().isEmpty())
        return true;
    Dialogs::messageDlg(QStringLiteral("A contact must have a last name."), mtWarning, mbOK);
    LastNameEdit->setFocus();
    return false;
}

bool TContactEditForm::checkEmail()
{
    const QString address = EmailEdit->text().trimmed();
    const qsizetype at = address.indexOf(u'@');
    // An empty address is allowed. Otherwise the first @ needs a character on both sides and there
    // may be no space: "a@b" has it at 1, between 0 and the last position 2, and passes; "@b" (0)
    // and "ab@" (2, the last position) fail.
    if (address.isEmpty() || (at > 0 && at < address.size() - 1 && !address.contains(u' ')))
        return true;
    Dialogs::messageDlg(QStringLiteral("'%1' is not a valid e-mail address.").arg(address), mtWarning, mbOK);
    EmailEdit->setFocus();
    return false;
}

void TContactEditForm::accept()
{
    // The first failing check ends the attempt, so the user gets one message at a time and the
    // focus stays on the box it is about.
    if (!checkLastName() || !checkEmail())
        return;
    // The base accept closes the dialog, so it runs only after the post has succeeded. On a
    // failure the boxes keep their text; a further OK copies all of them to the row again.
    try {
        store();
        m_contacts.post();
    } catch (...) {
        engine::logCaughtFailure(lcContacts(), "Saving a contact");
        Dialogs::messageDlg(QStringLiteral("The contact has not been saved!"), mtWarning, mbOK);
        return;
    }
    QDialog::accept();
}

void TContactEditForm::reject()
{
    guarded([this] {
        // The state is tested because cancel only has a meaning while an insert or edit is
        // pending. It is done before the dialog closes, so the caller gets the table back out of
        // edit.
        if (engine::isEditing(m_contacts.state()))
            m_contacts.cancel();
    });
    QDialog::reject();
}
