/*
 * Builds the composer's request for a reply or a forward. Both start from one shared request
 * holding the quoted header block and the preview text, then add their own recipients, subject or
 * attached message.
 */
#include "messaging/MailReply.h"
#include "messaging/MimeMessage.h"

#include <QLocale>

namespace mailreply {

QStringList quoteHeader(const mime::MailMessage &message)
{
    const QDateTime date = message.date();
    // An invalid date leaves "Sent: " with nothing after it, so the block has four lines in the
    // same order for any message.
    return {QStringLiteral("From: ") + message.fromText(), QStringLiteral("To: ") + message.toText(),
            QStringLiteral("Sent: ") + (date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::ShortFormat) : QString()),
            QStringLiteral("Subject: ") + message.subject()};
}

namespace {

MailComposeRequest quoting(const mime::MailMessage &message, const QString &previewText)
{
    MailComposeRequest r;
    r.quoteHeader = quoteHeader(message);
    r.quotedText = previewText;
    // A body the composer filled itself is a change: closing it untouched
    // asks whether to save it.
    r.modified = true;
    return r;
}

}

MailComposeRequest replyRequest(const mime::MailMessage &message, const QString &previewText, bool toAll)
{
    MailComposeRequest r = quoting(message, previewText);
    r.to = message.fromText();
    if (toAll) {
        r.cc = message.ccText();
        r.bcc = message.bccText();
    }
    // The prefix goes on whatever the subject already holds: "Re: Offer" is answered as "Re: Re:
    // Offer".
    r.subject = QStringLiteral("Re: ") + message.subject();
    return r;
}

MailComposeRequest forwardRequest(const mime::MailMessage &message, const QString &previewText, bool withAttachments)
{
    MailComposeRequest r = quoting(message, previewText);
    // The recipients stay unset here, for the user to fill in.
    r.subject = QStringLiteral("Fw: ") + message.subject();
    if (withAttachments)
        r.forwardedMessage = message.save();
    return r;
}

}
