#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

// The mail program's MIME message object, read with GMime. A message is
// loaded from the bytes of a stored or fetched mail, whole or headers only,
// and keeps those bytes exactly as they came: saving a message that was
// loaded gives back the same bytes, whatever GMime made of them, so a
// malformed mail is never damaged by being read. Reading never throws and
// never refuses input: what cannot be understood is left empty.
//
// The parts are flattened in the order they appear in the message: every
// part below the top-level one, containers (multipart/alternative, ...)
// included, each with the index of its container (-1 below the top level).
// A leaf is a text part when its type is text/* and it is neither named as a
// file nor marked as an attachment; every other leaf is an attachment.
namespace mime {

enum class PartKind { Text, Attachment, Other };

struct MimePart {
    PartKind kind = PartKind::Other;
    QString contentType;      // "type/subtype" as the part gives it ("text/html")
    QString disposition;      // "inline", "attachment" or empty, as given
    QString contentId;        // the Content-ID header as it stands ("<logo@x>")
    QString fileName;         // the name given, made safe (safeFileName)
    int parentIndex = -1;
    QByteArray content;       // the decoded bytes (transfer encoding undone)
    QString text;             // text parts: the content in its character set
};

// The header values the mail window shows for a row.
struct HeaderFields {
    QString to;               // address-list texts (below)
    QString from;
    QString cc;
    QString bcc;
    QString subject;
    QString organisation;
    QDateTime date;           // invalid when the Date header is missing or unreadable
    int priority = 2;         // 0 Highest .. 4 Lowest, 2 when none is given
};

// Reads the header fields of the header section of raw (the bytes up to the
// first empty line; the whole of raw when there is none).
HeaderFields readHeaderFields(const QByteArray &raw);

// The priority of X-Priority ("1" .. "5"), else of Importance or
// X-MSMail-Priority ("high", "low"), as 0 Highest .. 4 Lowest; 2 otherwise.
int priorityOf(const QByteArray &xPriority, const QByteArray &importance);

// A file name received in a message reduced to a bare name that is safe to
// save under: the last component of any path (after "/" or "\\"), without
// control characters, without leading dots and blanks or trailing ones, at
// most 255 bytes of UTF-8. A name that is nothing but such characters gives
// "attachment"; an empty one stays empty.
QString safeFileName(const QString &received);

// The header section of raw: up to and including the line break that ends
// the last header line (raw itself when it has no empty line).
QByteArray headerSection(const QByteArray &raw);

class MailMessage
{
public:
    MailMessage();
    ~MailMessage();
    MailMessage(const MailMessage &) = delete;
    MailMessage &operator=(const MailMessage &) = delete;

    // Replaces the content. headersOnly keeps (and reads) only the header
    // section. False when GMime found no message at all in the bytes (empty
    // input, say); the bytes are kept all the same.
    bool load(const QByteArray &raw, bool headersOnly = false);
    void clear();
    // The bytes as loaded (the header section for a headers-only load).
    QByteArray save() const { return m_raw; }
    bool headersOnly() const { return m_headersOnly; }
    bool isEmpty() const { return m_raw.isEmpty(); }

    const HeaderFields &headers() const { return m_headers; }
    QString subject() const { return m_headers.subject; }
    QString fromText() const { return m_headers.from; }
    QString toText() const { return m_headers.to; }
    QString ccText() const { return m_headers.cc; }
    QString bccText() const { return m_headers.bcc; }
    QString organisation() const { return m_headers.organisation; }
    QDateTime date() const { return m_headers.date; }
    int priority() const { return m_headers.priority; }
    // The sender's bare address, and the bare addresses of the To list.
    QString fromAddress() const { return m_fromAddress; }
    QStringList toAddresses() const { return m_toAddresses; }

    // The top-level content type ("text/plain" when none is given) and, for
    // a message that is not multipart, its body as text.
    QString contentType() const { return m_contentType; }
    QString body() const { return m_body; }

    const QList<MimePart> &parts() const { return m_parts; }
    int partCount() const { return int(m_parts.size()); }
    // Whether it has an attachment; of a headers-only load, whether it is
    // multipart/mixed.
    bool hasAttachments() const;
    // The first attachment whose Content-ID, without regard to case, equals
    // contentId (angle brackets included: "<logo@x>"); -1 when none does.
    int findContentId(const QString &contentId) const;
    // The first attachment whose file name equals fileName without regard to
    // case; -1 when none does.
    int findAttachment(const QString &fileName) const;

private:
    QByteArray m_raw;
    bool m_headersOnly = false;
    HeaderFields m_headers;
    QString m_fromAddress;
    QStringList m_toAddresses;
    QString m_contentType = QStringLiteral("text/plain");
    QString m_body;
    QList<MimePart> m_parts;
};

}
