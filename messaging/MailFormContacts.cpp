// The mail window's contacts pane: the company's contacts that have a mail
// address and its users, for starting new mail.
#include "messaging/Logging.h"
#include "messaging/MailForm.h"
#include "messaging/MailIcons.h"

#include "core/CRMData.h"
#include "engine/CloseAtEnd.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Table.h"

#include <algorithm>

namespace {

constexpr int AddressRole = Qt::UserRole;
constexpr int IconRole = Qt::UserRole + 1;

QTreeWidgetItem *entry(QTreeWidget *list, const QString &caption, const QString &address, int icon)
{
    auto *item = new QTreeWidgetItem(list, QStringList{caption});
    item->setIcon(0, MailIcons::icon(icon));
    item->setData(0, AddressRole, address);
    item->setData(0, IconRole, icon);
    if (!address.isEmpty())
        item->setToolTip(0, address);
    return item;
}

}

void TMainMailForm::fillContacts()
{
    ContactsList->clear();
    if (!CRMDataModule)
        return;
    try {
        engine::Table &contacts = *CRMDataModule->VpContacts;
        contacts.open();
        const engine::CloseAtEnd closeContacts(contacts);
        for (contacts.first(); !contacts.eof(); contacts.next()) {
            const engine::Field &mail = contacts.fieldByName(QStringLiteral("Email"));
            if (mail.isNull())
                continue;
            entry(ContactsList,
                  contacts.fieldByName(QStringLiteral("LastName")).asString() + QLatin1Char(' ')
                      + contacts.fieldByName(QStringLiteral("FirstName")).asString(),
                  mail.asString(), MailIcons::Contact);
        }
        engine::Table &resources = *CRMDataModule->VpResources;
        engine::Table &mailUsers = *CRMDataModule->MailUsers;
        resources.setFiltered(false);
        resources.open();
        const engine::CloseAtEnd closeResources(resources);
        const engine::CloseAtEnd closeMailUsers(mailUsers);
        for (resources.first(); !resources.eof(); resources.next()) {
            const engine::Field &description = resources.fieldByName(QStringLiteral("Description"));
            if (description.isNull())
                continue;
            mailUsers.close();
            mailUsers.setFilter(QStringLiteral("ResourceID = %1")
                                    .arg(resources.fieldByName(QStringLiteral("ResourceID")).asInteger()));
            mailUsers.setFiltered(true);
            mailUsers.open();
            const QString address =
                mailUsers.isEmpty() ? QString() : mailUsers.fieldByName(QStringLiteral("UserName")).asString();
            entry(ContactsList, description.asString(), address, MailIcons::User);
        }
        mailUsers.close();
        mailUsers.setFiltered(false);
        mailUsers.setFilter(QString());
    } catch (...) {
        // The pane stays as far as it was filled; the window works without it.
        engine::logCaughtFailure(lcMessaging(), "Filling the contacts pane");
        CRMDataModule->MailUsers->setFiltered(false);
        CRMDataModule->MailUsers->setFilter(QString());
    }
    SortContacts(ContactSortMode);
}

void TMainMailForm::SortContacts(int mode)
{
    ContactSortMode = mode;
    QList<QTreeWidgetItem *> items;
    while (ContactsList->topLevelItemCount() > 0)
        items << ContactsList->takeTopLevelItem(0);
    const auto key = [mode](const QTreeWidgetItem *i) {
        switch (mode) {
        case 1:
            return i->data(0, AddressRole).toString();
        case 2:
            return QString::number(i->data(0, IconRole).toInt());
        default:
            return i->text(0);
        }
    };
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return key(a).compare(key(b), Qt::CaseInsensitive) < 0;
    });
    ContactsList->addTopLevelItems(items);
}
