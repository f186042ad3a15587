#pragma once
#include "messaging/MailCompose.h"

namespace mime {
class MailMessage;
}

// Answering and forwarding a message of the mail window: the composer
// request for it. previewText is the plain text the window's preview shows
// for the message, which is what gets quoted (for a header-only row, the
// notice that only the headers were fetched).
namespace mailreply {

// To the sender; with toAll also to the message's Cc and Bcc lists (its To
// list is not copied). Subject "Re: " + the subject.
MailComposeRequest replyRequest(const mime::MailMessage &message, const QString &previewText, bool toAll);

// No recipients; subject "Fw: " + the subject. withAttachments (the preview
// lists attachments): the message goes along, and its file attachments
// with it.
MailComposeRequest forwardRequest(const mime::MailMessage &message, const QString &previewText,
                                  bool withAttachments);

// The header block of a quoted message: From, To, Sent (the message's date
// as the locale's short date and time) and Subject.
QStringList quoteHeader(const mime::MailMessage &message);

}
