// The mail window's Reply, Reply All and Forward: a composer request made
// from the current message and the text its preview shows.
#include "messaging/MailEditor.h"
#include "messaging/MailForm.h"
#include "messaging/MailReply.h"
#include "messaging/MimeMessage.h"

#include "engine/Table.h"

namespace {

void compose(const MailComposeRequest &request)
{
    // The program connects the opener at start-up; a window used on its own
    // opens the composer itself.
    if (mailComposeHook())
        composeMail(request);
    else
        OpenEditorForm(request);
}

}

void TMainMailForm::ReplyClick(bool toAll)
{
    if (!CurrentMessage || !Mailbox->isActive() || Mailbox->isEmpty())
        return;
    compose(mailreply::replyRequest(*CurrentMessage, htmlLite1->toPlainText(), toAll));
}

void TMainMailForm::ForwardClick()
{
    if (!CurrentMessage || !Mailbox->isActive() || Mailbox->isEmpty())
        return;
    compose(mailreply::forwardRequest(*CurrentMessage, htmlLite1->toPlainText(),
                                      lvMessageParts->topLevelItemCount() > 0));
}
