// The MIME message object over GMime. GMime's objects live only inside the
// functions of this file: everything a caller sees is copied into Qt types.
#include "messaging/MimeMessage.h"

#include <gmime/gmime.h>

#include <algorithm>

#include <mutex>

namespace mime {

namespace {

void initGMime()
{
    // The flag lets g_mime_init() run once even when several threads parse their first message at
    // the same moment.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one reference of a GObject.
template <class T>
struct Ref {
    T *p = nullptr;
    explicit Ref(T *object) : p(object) {}
    ~Ref()
    {
        if (p)
            g_object_unref(p);
    }
    // A copy would release the same reference twice. parse() can still return a Ref by value
    // because the object is built directly in the caller's place.
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// A string GMime allocated for the caller.
QString takeString(char *s)
{
    QString text = QString::fromUtf8(s ? s : "");
    g_free(s);
    return text;
}

// For strings that GMime still owns: they are copied and not freed, unlike those given to
// takeString(). A null pointer gives an empty text.
QString utf8(const char *s)
{
    return QString::fromUtf8(s ? s : "");
}

Ref<GMimeMessage> parse(const QByteArray &bytes)
{
    initGMime();
    // Empty input yields a null Ref, which load() reports as false and readHeaderFields() turns
    // into default fields.
    if (bytes.isEmpty())
        return Ref<GMimeMessage>(nullptr);
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    return Ref<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

// An address list as text: each entry in its display form, joined by ", ".
QString listText(InternetAddressList *list)
{
    if (!list || internet_address_list_length(list) == 0)
        return QString();
    QStringList entries;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        // FALSE asks for the readable form, so a name with accents is not turned into an encoded
        // word. The returned string is ours to free, while the address itself still belongs to the
        // list.
        entries << takeString(internet_address_to_string(a, nullptr, FALSE));
    }
    return entries.join(QStringLiteral(", "));
}

// A group adds no entry of its own: its members are collected in its place, however deeply groups
// are nested. Entries are appended, so the caller must start with an empty list if it wants only
// these.
void collectAddresses(InternetAddressList *list, QStringList &out)
{
    if (!list)
        return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            out << utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
        else if (INTERNET_ADDRESS_IS_GROUP(a))
            collectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
    }
}

QString headerValue(GMimeObject *object, const char *name)
{
    const char *value = g_mime_object_get_header(object, name);
    return utf8(value).trimmed();
}

HeaderFields fieldsOf(GMimeMessage *msg)
{
    HeaderFields f;
    f.to = listText(g_mime_message_get_to(msg));
    f.from = listText(g_mime_message_get_from(msg));
    f.cc = listText(g_mime_message_get_cc(msg));
    f.bcc = listText(g_mime_message_get_bcc(msg));
    f.subject = utf8(g_mime_message_get_subject(msg));
    f.organisation = headerValue(GMIME_OBJECT(msg), "Organization");
    // GLib gives the offset in microseconds, Qt wants seconds: +0200 is 7200000000 / 1000000 =
    // 7200. The sender's own offset is kept, not changed to local time.
    if (GDateTime *d = g_mime_message_get_date(msg))
        f.date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(d), Qt::OffsetFromUTC,
                                               int(g_date_time_get_utc_offset(d) / G_TIME_SPAN_SECOND));
    const char *importance = g_mime_object_get_header(GMIME_OBJECT(msg), "Importance");
    // The second header is consulted only when Importance is missing. An Importance with an
    // unknown word still hides it.
    if (!importance)
        importance = g_mime_object_get_header(GMIME_OBJECT(msg), "X-MSMail-Priority");
    // A missing header is a null pointer, which makes an empty QByteArray, so priorityOf() passes
    // on to the next source.
    f.priority = priorityOf(QByteArray(g_mime_object_get_header(GMIME_OBJECT(msg), "X-Priority")),
                            QByteArray(importance));
    return f;
}

QString mimeTypeOf(GMimeObject *object)
{
    GMimeContentType *type = g_mime_object_get_content_type(object);
    if (!type)
        return QStringLiteral("text/plain");
    return takeString(g_mime_content_type_get_mime_type(type));
}

// The byte array belongs to the stream, so it is copied here before the caller's Ref releases the
// stream.
QByteArray streamBytes(GMimeStream *stream)
{
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return bytes ? QByteArray(reinterpret_cast<const char *>(bytes->data), int(bytes->len)) : QByteArray();
}

QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return QByteArray();
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    // Writing the wrapper, and not the part, undoes base64 or quoted-printable and leaves out the
    // part's headers. objectBytes() does the opposite: headers are included and encodings stay.
    g_mime_data_wrapper_write_to_stream(content, out.get());
    return streamBytes(out.get());
}

QByteArray objectBytes(GMimeObject *object)
{
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, nullptr, out.get());
    return streamBytes(out.get());
}

bool isTextLeaf(GMimeObject *object)
{
    if (!GMIME_IS_TEXT_PART(object))
        return false;
    // A file name alone makes a text part an attachment, even when its disposition is "inline".
    if (g_mime_part_get_filename(GMIME_PART(object)))
        return false;
    const char *disposition = g_mime_object_get_disposition(object);
    return !(disposition && g_ascii_strcasecmp(disposition, "attachment") == 0);
}

// Copies one GMime object into Qt types without descending into it; flatten() does the descending.
// A container keeps its type and headers but has no content, and an object of no known class stays
// Other.
MimePart partOf(GMimeObject *object, int parent)
{
    MimePart p;
    p.parentIndex = parent;
    p.contentType = mimeTypeOf(object);
    p.disposition = utf8(g_mime_object_get_disposition(object));
    p.contentId = headerValue(object, "Content-ID");
    if (GMIME_IS_MULTIPART(object)) {
        p.kind = PartKind::Other;
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        p.kind = PartKind::Attachment;
        // An enclosed mail is one attachment holding the whole inner message as bytes. Its own
        // parts do not appear in the list.
        if (GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
            p.content = objectBytes(GMIME_OBJECT(inner));
        p.fileName = safeFileName(utf8(g_mime_object_get_content_disposition_parameter(object, "filename")));
    } else if (GMIME_IS_PART(object)) {
        GMimePart *part = GMIME_PART(object);
        p.fileName = safeFileName(utf8(g_mime_part_get_filename(part)));
        p.content = decodedContent(part);
        if (isTextLeaf(object)) {
            p.kind = PartKind::Text;
            // A text part carries both forms: content has the bytes in the sender's character set,
            // text has them converted.
            p.text = takeString(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
        } else {
            p.kind = PartKind::Attachment;
        }
    }
    return p;
}

void flatten(GMimeMultipart *multipart, int parent, QList<MimePart> &out)
{
    const int n = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < n; ++i) {
        GMimeObject *child = g_mime_multipart_get_part(multipart, i);
        // The index is taken before the append, so it is the place the child will have, and the
        // child's own parts can name it as parent. A mixed holding an alternative (plain, html)
        // and a PDF gives alternative 0, plain 1, html 2, PDF 3, with parents -1, 0, 0, -1.
        const int index = int(out.size());
        out.append(partOf(child, parent));
        if (GMIME_IS_MULTIPART(child))
            flatten(GMIME_MULTIPART(child), index, out);
    }
}

}

QString safeFileName(const QString &received)
{
    if (received.isEmpty())
        return received;
    QString name = received;
    // Both separators count, whatever the platform. Without one, slash is -1 and mid(0) keeps the
    // whole name.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(slash + 1);
    // Invisible format characters go too, since one that reverses text direction can disguise an
    // extension. This comes before the trimming, so a leading dot hidden behind such a character
    // is still found.
    name.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || c.category() == QChar::Other_Format;
    });
    qsizetype from = 0;
    while (from < name.size() && (name.at(from) == u'.' || name.at(from).isSpace()))
        ++from;
    qsizetype to = name.size();
    while (to > from && (name.at(to - 1) == u'.' || name.at(to - 1).isSpace()))
        --to;
    name = name.mid(from, to - from);
    // At most 255 bytes, cut between characters.
    while (name.toUtf8().size() > 255) {
        // chop() removes one UTF-16 unit. If that was the second half of a surrogate pair, the
        // first half must follow, or an invalid character would remain.
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return name.isEmpty() ? QStringLiteral("attachment") : name;
}

QByteArray headerSection(const QByteArray &raw)
{
    // The first empty line: CR LF CR LF, LF LF, or a line break at the very start.
    if (raw.startsWith("\r\n") || raw.startsWith('\n'))
        return QByteArray();
    const qsizetype lf = raw.indexOf("\n\n");
    const qsizetype crlf = raw.indexOf("\n\r\n");
    qsizetype end = -1;
    // With mixed line endings the earlier empty line wins. The + 1 keeps the LF that ends the last
    // header line: in "A: b\r\n\r\nhi" the match is at 5, so the first 6 bytes are kept.
    if (lf >= 0 && (crlf < 0 || lf < crlf))
        end = lf + 1;
    else if (crlf >= 0)
        end = crlf + 1;
    return end < 0 ? raw : raw.left(end);
}

int priorityOf(const QByteArray &xPriority, const QByteArray &importance)
{
    const QByteArray x = xPriority.trimmed();
    // Only the first character is read, so "3 (Normal)" gives 2. A usable X-Priority wins over the
    // importance.
    if (!x.isEmpty() && x.at(0) >= '1' && x.at(0) <= '5')
        return x.at(0) - '1';
    const QByteArray i = importance.trimmed().toLower();
    if (i == "high")
        return 1;
    if (i == "low")
        return 3;
    return 2;
}

HeaderFields readHeaderFields(const QByteArray &raw)
{
    const Ref<GMimeMessage> msg = parse(headerSection(raw));
    return msg ? fieldsOf(msg.get()) : HeaderFields();
}

MailMessage::MailMessage() = default;
MailMessage::~MailMessage() = default;

// Puts back the same values a new object has, including the "text/plain" default, so nothing of an
// earlier message survives a second load().
void MailMessage::clear()
{
    m_raw.clear();
    m_headersOnly = false;
    m_headers = HeaderFields();
    m_fromAddress.clear();
    m_toAddresses.clear();
    m_contentType = QStringLiteral("text/plain");
    m_body.clear();
    m_parts.clear();
}

bool MailMessage::load(const QByteArray &raw, bool headersOnly)
{
    clear();
    m_headersOnly = headersOnly;
    // Stored before parsing, so save() returns the bytes even when load() returns false.
    m_raw = headersOnly ? headerSection(raw) : raw;
    const Ref<GMimeMessage> msg = parse(m_raw);
    if (!msg)
        return false;
    m_headers = fieldsOf(msg.get());
    QStringList from;
    collectAddresses(g_mime_message_get_from(msg.get()), from);
    // value(0) gives an empty string when there is no sender; a second From address is ignored.
    m_fromAddress = from.value(0);
    collectAddresses(g_mime_message_get_to(msg.get()), m_toAddresses);
    GMimeObject *top = g_mime_message_get_mime_part(msg.get());
    if (!top)
        return true;
    m_contentType = mimeTypeOf(top);
    if (headersOnly)
        return true;
    // The top container itself is not listed, only what lies below it. A plain text message leaves
    // the part list empty, and bodyOf() relies on that to fall back to body().
    if (GMIME_IS_MULTIPART(top)) {
        flatten(GMIME_MULTIPART(top), -1, m_parts);
    } else if (isTextLeaf(top)) {
        m_body = takeString(g_mime_text_part_get_text(GMIME_TEXT_PART(top)));
    } else {
        // A message that is one file (or a message/rfc822) keeps it as its one part.
        m_parts.append(partOf(top, -1));
    }
    return true;
}

bool MailMessage::hasAttachments() const
{
    // Of headers alone, only the kind of message tells.
    if (m_headersOnly)
        return m_contentType.compare(QLatin1String("multipart/mixed"), Qt::CaseInsensitive) == 0;
    // An inline picture is also of kind Attachment, so it makes this true although
    // listedAttachments() leaves it out.
    for (const MimePart &p : m_parts)
        if (p.kind == PartKind::Attachment)
            return true;
    return false;
}

int MailMessage::findContentId(const QString &contentId) const
{
    for (int i = 0; i < m_parts.size(); ++i) {
        const MimePart &p = m_parts.at(i);
        // Parts without a Content-ID are passed over, so an empty search text finds nothing.
        if (p.kind == PartKind::Attachment && !p.contentId.isEmpty()
            && p.contentId.compare(contentId, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int MailMessage::findAttachment(const QString &fileName) const
{
    for (int i = 0; i < m_parts.size(); ++i) {
        const MimePart &p = m_parts.at(i);
        // An attachment without a name has an empty fileName, so an empty search text finds the
        // first such one.
        if (p.kind == PartKind::Attachment && p.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

}
