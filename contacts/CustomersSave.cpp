// The customers window: Save, which keeps the customer's own contact row in
// step, and Delete.
#include "contacts/Customers.h"

#include "contacts/Logging.h"
#include "core/CRMData.h"
#include "core/PickLists.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "widgets/DbEdit.h"

#include <QComboBox>
#include <cmath>
#include <utility>
#include <vector>
#include <QLineEdit>
#include <QRadioButton>

namespace {

engine::Field &field(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QString::fromLatin1(name));
}

// Phone types of a customer's own new contact row: Work, Home, Work Fax,
// Mobile, Assistant.
constexpr int NewRowPhoneTypes[5] = {15, 4, 16, 7, 0};

}

void TCustomerEntry::SaveButtonClick()
{
    engine::Table &t = *CRMDataModule->CustRecs;
    // Amounts typed but not yet left are part of what is saved.
    AmountExit(LimitEdit);
    AmountExit(BalanceEdit);

    // 1. Type and name.
    const QString title = field(t, "Title").asString();
    const QString first = field(t, "FName").asString();
    const QString surname = field(t, "SName").asString();
    const QString company = field(t, "Company").asString();
    const bool personal = PersonalButton->isChecked();
    if (personal) {
        field(t, "State").setValue(QStringLiteral("P"));
        field(t, "Name").setValue((title.isEmpty() ? QString() : title + QLatin1Char(' ')) + first
                                  + QLatin1Char(' ') + surname);
    } else {
        field(t, "State").setValue(QStringLiteral("B"));
        field(t, "Name").setValue(company);
    }

    // 2. Checks; the edit stays open. The code is checked here too: a box
    // that was never left ran no check.
    if (!codeAccepted())
        return;
    if (!personal && company.isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("Company name must be entered for business customers"), mtWarning, mbOK);
        CompanyEdit->setFocus();
        return;
    }
    if (personal && (first.isEmpty() || surname.isEmpty())) {
        Dialogs::messageDlg(QStringLiteral("Contact details must be entered for personal customers"), mtWarning,
                            mbOK);
        (first.isEmpty() ? FNameEdit : SNameEdit)->setFocus();
        return;
    }

    engine::Table &contacts = *CRMDataModule->VpContacts;
    int appendedContact = 0;   // a contact row this save appended
    int changedContact = 0;    // an existing contact row this save changed
    std::vector<std::pair<const char *, QVariant>> earlierValues;   // that row's values before the save
    try {
        // 3. The customer's own contact row.
        if (!contacts.isActive())
            contacts.open();
        bool located = false;
        if (m_existingRow) {
            const int identity = int(std::nearbyint(field(t, "Status").asFloat()));
            located = !field(t, "Status").isNull()
                      && contacts.locate(QStringLiteral("ContactID"), identity);
        }
        if (located)
            contacts.edit();
        else
            contacts.append();
        const bool newContact = !located;
        auto set = [&](const char *contactField, const QVariant &value) {
            if (located)
                earlierValues.emplace_back(contactField, field(contacts, contactField).value());
            field(contacts, contactField).setValue(value);
        };
        set("ResourceID", 0);
        set("Category", 1);
        set("FirstName", first);
        set("LastName", surname);
        set("Title", title);
        set("Company", company);
        set("Address", field(t, "Address").asString());
        set("City", field(t, "City").asString());
        set("Zip", field(t, "Zip Code").asString());
        set("Phone1", field(t, "Phone").asString());
        set("Phone3", field(t, "Fax").asString());
        set("Email", field(t, "Email").asString());
        set("Note", field(t, "Comments").asString());
        if (newContact) {
            for (int i = 0; i < 5; ++i)
                field(contacts, QStringLiteral("PhoneType%1").arg(i + 1).toLatin1().constData())
                    .setValue(NewRowPhoneTypes[i]);
        }
        try {
            contacts.post();
        } catch (...) {
            if (isEditing(contacts))
                contacts.cancel();
            throw;
        }
        const int contactId = field(contacts, "ContactID").asInteger();
        if (newContact)
            appendedContact = contactId;
        else
            changedContact = contactId;

        // 5. The customer row.
        field(t, "Currency").setValue(CurrencyEdit->currentText());
        field(t, "Status").setValue(contactId);
        const QString code = EditVendor->text().trimmed();
        t.post();

        // 4. The pick list, once the customer is saved.
        const QString item = PickLists::CustomerItem(code, company, contactId);
        if (m_existingRow && m_editPosition >= 0 && m_editPosition < EditCust->count())
            EditCust->removeItem(m_editPosition);
        EditCust->setCurrentIndex(EditCust->addSortedItem(item));
    } catch (...) {
        // A failed save leaves the data as it was: no contact row is left
        // behind for a customer that was not saved, and a changed one gets
        // its earlier values back (it lives on another connection, outside
        // the customer row's write).
        engine::logCaughtFailure(lcContacts(), "Saving a customer");
        guarded([&] {
            if (isEditing(t))
                t.cancel();
        });
        if (appendedContact != 0) {
            guarded([&] {
                if (contacts.locate(QStringLiteral("ContactID"), appendedContact))
                    contacts.deleteRecord();
            });
        }
        if (changedContact != 0) {
            guarded([&] {
                if (!contacts.locate(QStringLiteral("ContactID"), changedContact))
                    return;
                contacts.edit();
                for (const auto &[name, value] : earlierValues)
                    field(contacts, name).setValue(value);
                contacts.post();
            });
        }
        for (DbEdit *e : findChildren<DbEdit *>())
            e->binding().reset();
        setEditLayout(false);
        ShowRow();
        Dialogs::messageDlg(QStringLiteral("Your changes have not been saved!"), mtWarning, mbOK);
        return;
    }

    // 6. Browse.
    setEditLayout(false);
    ShowRow();
}

void TCustomerEntry::DelButtonClick()
{
    engine::Table &t = *CRMDataModule->CustRecs;
    if (!t.isActive() || t.isEmpty())
        return;
    if (field(t, "Beginning Balance").asFloat() != 0) {
        Dialogs::messageDlg(QStringLiteral("OPENING BALANCE MUST BE ZERO BEFORE DELETING"), mtError, mbOK);
        return;
    }
    const QString code = field(t, "Customer").asString();
    if (hasTransactions(code)) {
        Dialogs::messageDlg(QStringLiteral("TRANSACTIONS EXIST FOR THIS ACCOUNT\rIT CANNOT BE DELETED!"), mtError, mbOK);
        return;
    }
    if (Dialogs::messageDlg(QStringLiteral("Do you really want to delete this Customer record"), mtConfirmation,
                            mbYesNo)
        != mrYes)
        return;
    try {
        t.deleteRecord();
    } catch (const EDBISAMEngineError &e) {
        engine::logCaughtFailure(lcContacts(), "Deleting a customer");
        if (e.ErrorCode == engine::RecordLocked)
            Dialogs::showMessage(
                QStringLiteral("This record is being edited by another\ruser and cannot be deleted at this time."));
        else if (e.ErrorCode == engine::AccessDenied)
            Dialogs::messageDlg(QStringLiteral("You do not have authorisation to delete Customer records."), mtError,
                                mbOK);
        else
            Dialogs::showMessage(QStringLiteral("Cannot lock record for deleting"));
        return;
    } catch (...) {
        // Other failures of the deletion leave the table as the engine left it.
        engine::logCaughtFailure(lcContacts(), "Deleting a customer");
        return;
    }
    const int at = EditCust->findCustomerCode(code);
    if (at >= 0)
        EditCust->removeItem(at);
    ShowRow();
}
