// The outgoing message on GMime. GMime's objects live only inside this file.
#include "messaging/OutgoingMessage.h"

#include "messaging/MimeMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gmime/gmime.h>

#include <mutex>

namespace mime {

namespace {

// Must run before any GMime object is made, which is why buildOutgoingMessage() calls it first.
// The once flag keeps concurrent builds from initialising twice.
void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one reference of a GObject.
template <class T>
class Ref
{
public:
    // Takes over the caller's reference and adds none, so a freshly created object needs no
    // further release.
    explicit Ref(T *object) : m_p(object) {}
    ~Ref()
    {
        if (m_p)
            g_object_unref(m_p);
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *get() const { return m_p; }

private:
    T *m_p;
};

QString takeString(char *s)
{
    QString text = QString::fromUtf8(s ? s : "");
    g_free(s);
    return text;
}

// "%0.2f" with the user's decimal separator (and no group separators).
QString twoDecimals(double value)
{
    // QString::number() writes a point in every locale, so there is exactly one to replace: 1.5
    // gives "1.50", or "1,50" where the comma is used.
    QString text = QString::number(value, 'f', 2);
    return text.replace(u'.', QLocale().decimalPoint());
}

// Appends the entries of an address-list text to one of the message's lists.
void addAddresses(GMimeMessage *msg, GMimeAddressType type, const QString &text)
{
    InternetAddressList *target = g_mime_message_get_addresses(msg, type);
    // Each entry is parsed by itself, so one that the parser rejects does not spoil its
    // neighbours.
    for (const QString &entry : splitAddressText(text)) {
        const QByteArray utf8 = entry.toUtf8();
        InternetAddressList *parsed = internet_address_list_parse(nullptr, utf8.constData());
        if (parsed && internet_address_list_length(parsed) > 0) {
            // The target list takes its own references to the addresses, so the parsed list can be
            // released below.
            internet_address_list_append(target, parsed);
        } else {
            // Not an address the parser knows: keep the text as a bare address,
            // so that the server, not the build, refuses it.
            InternetAddress *bare = internet_address_mailbox_new(nullptr, utf8.constData());
            internet_address_list_add(target, bare);
            g_object_unref(bare);
        }
        if (parsed)
            g_object_unref(parsed);
    }
}

void collectAddresses(InternetAddressList *list, QStringList &out)
{
    if (!list)
        return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress *a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
            const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
            // Empty addresses are left out, because this list becomes the recipients of the
            // message.
            if (addr && *addr)
                out << QString::fromUtf8(addr);
        } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
            collectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
        }
    }
}

QString listText(InternetAddressList *list)
{
    QStringList entries;
    const int n = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < n; ++i)
        entries << takeString(internet_address_to_string(internet_address_list_get_address(list, i), nullptr, FALSE));
    return entries.join(QStringLiteral(", "));
}

void setContent(GMimePart *part, const QByteArray &bytes, GMimeContentEncoding encoding)
{
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    // DEFAULT says that the stream holds plain, not yet encoded bytes. The encoding set on the
    // part below is applied when the message is written; giving it to the wrapper would declare
    // the bytes as already encoded.
    Ref<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_part_set_content_encoding(part, encoding);
}

// Plain ASCII in lines SMTP carries as they stand.
bool fitsSevenBit(const QByteArray &text)
{
    qsizetype lineLength = 0;
    for (const char c : text) {
        // The cast is needed because char may be signed, and bytes from 0x80 up would then compare
        // as negative.
        if (static_cast<unsigned char>(c) > 0x7e || c == '\0')
            return false;
        if (c == '\n')
            lineLength = 0;
        else if (++lineLength > 998)
            return false;
    }
    return true;
}

// Line breaks as LF only: the writer turns them into CR LF.
QByteArray unixLines(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // The pairs must go first: replacing single CRs before them would turn each CR LF into two
    // line breaks. "a\r\nb\rc" becomes "a\nb\nc".
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    return bytes;
}

GMimeObject *textPart(const char *subtype, const QString &text, bool alwaysQuoted)
{
    GMimeTextPart *part = g_mime_text_part_new_with_subtype(subtype);
    const QByteArray bytes = unixLines(text);
    // Text that does not fit, for example with an accented letter or an overlong line, is sent as
    // quoted-printable. With alwaysQuoted set the content is not examined at all. The caller owns
    // the part returned.
    const bool sevenBit = !alwaysQuoted && fitsSevenBit(bytes);
    setContent(GMIME_PART(part), bytes,
               sevenBit ? GMIME_CONTENT_ENCODING_7BIT : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_text_part_set_charset(part, "utf-8");
    return GMIME_OBJECT(part);
}

GMimeObject *picturePart(const OutgoingPicture &picture)
{
    GMimePart *part = g_mime_part_new_with_type("image", "gif");
    setContent(part, picture.gif, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), "inline");
    // Number 3 gives "image3.gif", so the HTML has to name that picture as "cid:image3.gif".
    const QByteArray id = "image" + QByteArray::number(picture.number) + ".gif";
    g_mime_object_set_content_id(GMIME_OBJECT(part), id.constData());
    return GMIME_OBJECT(part);
}

QByteArray attachmentBytes(const AttachmentEntry &entry)
{
    // An entry taken from a received mail brings its bytes along, and its file is then just a name
    // that need not exist on disk.
    if (entry.hasContent)
        return entry.content;
    QFile file(entry.file);
    if (!file.open(QIODevice::ReadOnly))
        throw OutgoingMessageError(QStringLiteral("Cannot open file \"%1\". %2").arg(entry.file, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got so far when reading fails, so without this check a truncated
    // file would be sent.
    if (file.error() != QFileDevice::NoError)
        throw OutgoingMessageError(QStringLiteral("Cannot read file \"%1\". %2").arg(entry.file, file.errorString()));
    return bytes;
}

GMimeObject *attachmentPart(const AttachmentEntry &entry, const QByteArray &bytes)
{
    GMimePart *part = g_mime_part_new_with_type("application", "octet-stream");
    setContent(part, bytes, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
    // The name in the message is the last component of the entry's file.
    QString name = entry.file;
    // With one kind of separator left, section(-1) gives the last component: "C:\docs\a.pdf"
    // becomes "a.pdf", and the sender's folders stay out of the message.
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    g_mime_part_set_filename(part, name.toUtf8().constData());
    // The size is the text noted when the entry was made, not a count of the bytes passed in.
    g_mime_object_set_content_disposition_parameter(GMIME_OBJECT(part), "size", entry.sizeText.toUtf8().constData());
    return GMIME_OBJECT(part);
}

GDateTime *gDateOf(const QDateTime &date)
{
    // The header shows the user's local time and offset, whatever zone the date came in. Fractions
    // of a second are dropped.
    const QDateTime local = date.toLocalTime();
    GTimeZone *tz = g_time_zone_new_offset(local.offsetFromUtc());
    const QDate d = local.date();
    const QTime t = local.time();
    GDateTime *result = g_date_time_new(tz, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    // The new date holds its own reference to the zone. The caller has to release the date.
    g_time_zone_unref(tz);
    return result;
}

QByteArray encoded(GMimeMessage *msg)
{
    GMimeFormatOptions *options = g_mime_format_options_new();
    // Mail needs CR LF line ends, while the text parts were stored with LF alone.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(msg), options, out.get());
    g_mime_format_options_free(options);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return bytes ? QByteArray(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len)) : QByteArray();
}

}

QString attachCaption(const QString &fileName, qint64 size)
{
    // Always in KB, without a space before the unit, unlike listedSizeText(): 512 bytes of a.txt
    // give "a.txt (0.50KB)".
    return fileName + QStringLiteral(" (") + twoDecimals(double(size) / 1024.0) + QStringLiteral("KB)");
}

QString listedSizeText(qint64 size)
{
    if (size < 1024)
        return QStringLiteral(" (%1 bytes)").arg(size);
    // The unit is chosen before rounding, so 1048575 bytes show as 1024.00 KB and one byte more as
    // 1.00 MB.
    if (size < 1048576)
        return QStringLiteral(" (") + twoDecimals(double(size) / 1024.0) + QStringLiteral(" KB)");
    return QStringLiteral(" (") + twoDecimals(double(size) / 1048576.0) + QStringLiteral(" MB)");
}

AttachmentEntry fileAttachment(const QString &path)
{
    const QFileInfo info(path);
    // A missing file is no error here: it is listed with size 0, and attachmentBytes() throws when
    // the message is built. The content is not read yet either.
    const qint64 size = info.exists() ? info.size() : 0;
    AttachmentEntry entry;
    entry.caption = attachCaption(info.fileName(), size);
    entry.file = info.absoluteFilePath();
    entry.sizeText = QString::number(size);
    return entry;
}

QList<AttachmentEntry> listAttachments(const MailMessage &message)
{
    QList<AttachmentEntry> out;
    for (const MimePart &part : message.parts()) {
        if (part.kind != PartKind::Attachment)
            continue;
        // The disposition type, compared as it stands.
        if (part.disposition.section(u';', 0, 0).trimmed() == QLatin1String("inline"))
            continue;
        AttachmentEntry entry;
        entry.caption = part.fileName + listedSizeText(part.content.size());
        entry.file = part.fileName;
        entry.sizeText = QString::number(part.content.size());
        // The bytes travel with the entry, so the attachment can be sent on without a file on
        // disk.
        entry.content = part.content;
        entry.hasContent = true;
        out << entry;
    }
    return out;
}

// Splits at commas and semicolons that stand outside quotes and angle brackets. "Doe, Jane" <j@x>;
// bob@y gives two entries, because the comma is quoted. An unclosed quote or bracket makes the
// rest of the text one entry.
QStringList splitAddressText(const QString &text)
{
    QStringList out;
    QString current;
    bool quoted = false;
    int angle = 0;
    const auto flush = [&] {
        const QString entry = current.trimmed();
        // Empty entries vanish, so "a;;b" and a trailing separator do no harm.
        if (!entry.isEmpty())
            out << entry;
        current.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes a backslash and the character after it are copied together, so an escaped
        // quote does not end the quoted name.
        if (quoted && c == u'\\' && i + 1 < text.size()) {
            current += c;
            current += text.at(++i);
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            ++angle;
        else if (!quoted && c == u'>' && angle > 0)
            --angle;
        else if (!quoted && angle == 0 && (c == u';' || c == u',')) {
            flush();
            continue;
        }
        current += c;
    }
    // The last entry has no separator behind it and would be lost without this call.
    flush();
    return out;
}

// Builds from the inside out: alternative texts, then a related container if there are pictures,
// then the top container with the attachments. A local pointer gives up its reference once a
// container or the message holds the object.
OutgoingMessage buildOutgoingMessage(const OutgoingContent &content)
{
    initGMime();
    // Every file is read before anything is built: a missing one builds nothing.
    QList<QByteArray> attachmentData;
    for (const AttachmentEntry &entry : content.attachments)
        attachmentData << attachmentBytes(entry);

    Ref<GMimeMessage> msg(g_mime_message_new(TRUE));
    GMimeMessage *m = msg.get();
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_FROM, content.fromName.toUtf8().constData(),
                               content.fromAddress.toUtf8().constData());
    if (!content.organisation.isEmpty())
        g_mime_object_set_header(GMIME_OBJECT(m), "Organization", content.organisation.toUtf8().constData(), "utf-8");
    addAddresses(m, GMIME_ADDRESS_TYPE_REPLY_TO, content.replyTo);
    addAddresses(m, GMIME_ADDRESS_TYPE_TO, content.to);
    addAddresses(m, GMIME_ADDRESS_TYPE_CC, content.cc);
    addAddresses(m, GMIME_ADDRESS_TYPE_BCC, content.bcc);
    g_mime_message_set_subject(m, content.subject.toUtf8().constData(), "utf-8");
    const QDateTime date = content.date.isValid() ? content.date : QDateTime::currentDateTime();
    GDateTime *gdate = gDateOf(date);
    g_mime_message_set_date(m, gdate);
    g_date_time_unref(gdate);
    // A value outside 0 to 4 counts as 2, and 2 writes no header. Others are written one higher,
    // so 0 becomes "1" and 4 becomes "5"; priorityOf() reverses this on reading.
    const int priority = (content.priority >= 0 && content.priority <= 4) ? content.priority : 2;
    if (priority != 2)
        g_mime_object_set_header(GMIME_OBJECT(m), "X-Priority", QByteArray::number(priority + 1).constData(), nullptr);

    GMimeMultipart *alternative = g_mime_multipart_new_with_subtype("alternative");
    {
        Ref<GMimeObject> plain(textPart("plain", content.plainText, false));
        Ref<GMimeObject> html(textPart("html", content.html, true));
        // Plain text goes first because readers show the last alternative they understand. The
        // container takes its own references, and the two Refs release theirs at the end of the
        // block.
        g_mime_multipart_add(alternative, plain.get());
        g_mime_multipart_add(alternative, html.get());
    }
    GMimeObject *body = GMIME_OBJECT(alternative);
    if (!content.pictures.isEmpty()) {
        GMimeMultipart *related = g_mime_multipart_new_with_subtype("related");
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(related), "type", "multipart/alternative");
        // The texts come before the pictures because the first part of a related container is its
        // root. body then passes to the new container, so it holds one reference to release in
        // either case.
        g_mime_multipart_add(related, body);
        g_object_unref(body);
        for (const OutgoingPicture &picture : content.pictures) {
            Ref<GMimeObject> part(picturePart(picture));
            g_mime_multipart_add(related, part.get());
        }
        body = GMIME_OBJECT(related);
    }
    GMimeMultipart *top = nullptr;
    if (!content.attachments.isEmpty())
        top = g_mime_multipart_new_with_subtype("mixed");
    else if (!content.pictures.isEmpty())
        top = g_mime_multipart_new_with_subtype("relative");
    else
        top = g_mime_multipart_new_with_subtype("alternative");
    g_mime_multipart_add(top, body);
    g_object_unref(body);
    for (qsizetype i = 0; i < content.attachments.size(); ++i) {
        // Both lists were filled in the same order, so one index fits an entry and its bytes.
        Ref<GMimeObject> part(attachmentPart(content.attachments.at(i), attachmentData.at(i)));
        g_mime_multipart_add(top, part.get());
    }
    g_mime_message_set_mime_part(m, GMIME_OBJECT(top));
    g_object_unref(top);

    OutgoingMessage out;
    out.bytes = encoded(m);
    // To, Cc and Bcc go into one list in this order, with groups replaced by their members. An
    // address given twice appears twice.
    collectAddresses(g_mime_message_get_addresses(m, GMIME_ADDRESS_TYPE_TO), out.recipients);
    collectAddresses(g_mime_message_get_addresses(m, GMIME_ADDRESS_TYPE_CC), out.recipients);
    collectAddresses(g_mime_message_get_addresses(m, GMIME_ADDRESS_TYPE_BCC), out.recipients);
    out.fromAddress = content.fromAddress;
    out.toText = listText(g_mime_message_get_addresses(m, GMIME_ADDRESS_TYPE_TO));
    out.subject = content.subject;
    out.priority = priority;
    // Pictures count as well, so a message with only inline pictures has this set.
    out.hasAttachmentParts = !content.pictures.isEmpty() || !content.attachments.isEmpty();
    // Going through whole seconds drops the milliseconds, so the date equals the one in the
    // header.
    out.date = QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch());
    return out;
}

}
