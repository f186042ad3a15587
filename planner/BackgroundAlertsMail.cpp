// The background mail exchange of the alert timer's mail tick and what the
// user sees of it: the mail window shown again, the new-mail alert.
#include "planner/BackgroundAlerts.h"

#include "messaging/MailForm.h"
#include "messaging/MailTransfer.h"
#include "messaging/net/IpWatcher.h"
#include "engine/Table.h"

#include <QPointer>
#include <QTreeWidget>

void TBackgroundAlerts::ExchangeMailForUser()
{
    QPointer<TBackgroundAlerts> self(this);
    const mailtransfer::ExchangeOutcome outcome = mailtransfer::exchangeMail(IdIPWatch1->isOnline(), this);
    if (!self || !outcome.ran || outcome.stopped)
        return;   // nothing to announce to a user who left
    if (outcome.changed && MainMailForm) {
        if (MainMailForm->Mailbox->isActive())
            MainMailForm->Mailbox->refresh();
        MainMailForm->FolderTreeChange(MainMailForm->FolderTree->currentItem());
    }
    AnnounceNewMail(outcome.newMail);
}
