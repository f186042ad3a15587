#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace mime {
class MailMessage;
}

// What the mail window's preview and the message viewer show of a message
// fetched whole: the body, the attachments listed, the pictures the body
// names, and the size text of an attachment.
namespace messageshown {

struct Body {
    QString text;
    bool html = false;
};
// A message without parts: its own body (HTML when its content type is
// text/html, without regard to case). Else the last text part (the same
// rule); none: an empty plain text.
Body bodyOf(const mime::MailMessage &m);

// The indexes of the file attachments listed: those whose disposition is
// not exactly "inline" (an "Inline" one is listed).
QList<int> listedAttachments(const mime::MailMessage &m);

// The picture a body names by "cid:..." (the first four characters are
// taken as the scheme, whatever they are): the content of the first file
// attachment whose Content-ID equals "<" + the rest + ">" without regard to
// case. Empty when none does.
QByteArray pictureOf(const mime::MailMessage &m, const QString &source);

// " (n bytes)" below 1024, else " (x.xx KB)" below 1048576, else
// " (x.xx MB)"; the locale's decimal separator.
QString attachmentSizeText(qint64 n);

}
