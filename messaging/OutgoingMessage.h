#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Building the message the composer sends, stores or saves: one MIME
// message, in its encoded form, from what the user wrote. Window-free; GMime
// stays inside OutgoingMessage.cpp.
//
// The part tree:
//   no pictures, no attachments   multipart/alternative
//                                   multipart/alternative (text/plain, text/html)
//   pictures, no attachments      multipart/relative
//                                   multipart/related; type="multipart/alternative"
//                                     multipart/alternative (text/plain, text/html)
//                                     image/gif, inline, Content-ID <imageK.gif> ...
//   attachments                   multipart/mixed
//                                   the alternative or the related container
//                                   application/octet-stream, attachment ...
// Text parts are UTF-8: the plain text 7bit when it is plain ASCII in short
// lines, else quoted-printable; the HTML quoted-printable. Header words that
// are not ASCII (subject, names, organisation, file names) are encoded.
namespace mime {

// One entry of the composer's attachment strip.
struct AttachmentEntry {
    QString caption;          // what the strip shows: "report.pdf (12.34KB)"
    QString file;             // the file to attach: a full path, or a bare name in the current directory
    QString sizeText;         // the size in bytes as decimal text (the disposition's size parameter)
    // An attachment listed from a loaded message keeps its content here (its
    // file may lie nowhere); an entry with content is never read from a file.
    QByteArray content;
    bool hasContent = false;
};

// The caption of a file picked with Attach: its name, " (", size / 1024 with
// two decimals, "KB)".
QString attachCaption(const QString &fileName, qint64 size);
// The size text of an attachment listed from a loaded message: " (n bytes)",
// " (x.xx KB)" from 1024 bytes, " (x.xx MB)" from 1,048,576 bytes.
QString listedSizeText(qint64 size);
// An entry for a file on disk (caption, full path, size; size 0 when the
// file cannot be listed).
AttachmentEntry fileAttachment(const QString &path);

class MailMessage;
// The entries of a loaded message's file attachments whose disposition type
// is not "inline", in order, each with its content.
QList<AttachmentEntry> listAttachments(const MailMessage &message);

// A picture of the body, as a GIF; the K of its Content-ID <imageK.gif> and
// of the body's reference cid:imageK.gif.
struct OutgoingPicture {
    int number = 1;
    QByteArray gif;
};

// What the message is built from.
struct OutgoingContent {
    QString fromName;
    QString fromAddress;
    QString organisation;
    QString replyTo;          // address lists: addresses separated by ";" or ","
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    int priority = 2;         // 0 Highest .. 4 Lowest; 2 Normal writes no X-Priority
    QString plainText;
    QString html;             // pictures referred to as cid:imageK.gif
    QList<OutgoingPicture> pictures;
    QList<AttachmentEntry> attachments;
    QDateTime date;           // the Date header; now when invalid
};

// An attachment's file could not be read: nothing was built.
class OutgoingMessageError : public std::runtime_error
{
public:
    explicit OutgoingMessageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The built message and what its store and send need of it.
struct OutgoingMessage {
    QByteArray bytes;         // the whole encoded message, CR LF line ends; Bcc included
    QStringList recipients;   // the bare addresses of To, Cc and Bcc, in that order
    QString fromAddress;
    QString toText;           // the To list as text: each address in its display form, joined by ", "
    QString subject;
    int priority = 2;
    bool hasAttachmentParts = false;   // a picture or an attachment
    QDateTime date;
};

// Builds the message. Raises OutgoingMessageError when an attachment's file
// cannot be read.
OutgoingMessage buildOutgoingMessage(const OutgoingContent &content);

// The entries of an address-list text: split at ";" and "," outside quotes
// and angle brackets, blanks trimmed, empty entries dropped.
QStringList splitAddressText(const QString &text);

}
