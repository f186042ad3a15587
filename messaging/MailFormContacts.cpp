// The mail window's contacts pane: the company's contacts that have a mail
// address and its users, for starting new mail. The contacts are read on
// demand as the pane shows them (MailContactsModel).
#include "messaging/MailForm.h"
#include "messaging/MailFormContactsModel.h"

#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Table.h"

void TMainMailForm::fillContacts()
{
    if (!CRMDataModule || TolvaVars::CurrentFileStub.isEmpty()) {
        ContactsModel->load(nullptr, QString(), QString(), QString());
        return;
    }
    ContactsModel->load(CRMDataModule->CRMDB.get(), CRMDataModule->VpContacts->tableName(),
                        CRMDataModule->VpResources->tableName(), CRMDataModule->MailUsers->tableName());
}

void TMainMailForm::SortContacts(int mode)
{
    ContactSortMode = mode;
    ContactsModel->setSortMode(mode);
}

void TMainMailForm::ContactsListDblClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString address = ContactsModel->addressAt(index.row());
    const QString to = address.isEmpty() ? ContactsModel->captionAt(index.row()) : address;
    if (ComposeTo)
        ComposeTo(to);
}
