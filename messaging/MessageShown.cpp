/*
 * Chooses what to display from an already parsed message by scanning its flat part list. The
 * functions keep no state, and each one makes its own pass over the parts.
 */
#include "messaging/MessageShown.h"
#include "messaging/MimeMessage.h"

#include <QLocale>

namespace messageshown {

namespace {

bool isHtml(const QString &contentType)
{
    return contentType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0;
}

}

Body bodyOf(const mime::MailMessage &m)
{
    if (m.partCount() == 0)
        return {m.body(), isHtml(m.contentType())};
    Body shown;
    // There is no early exit, so a later text part replaces an earlier one. In a
    // multipart/alternative the richest form comes last, so HTML wins over plain text.
    for (const mime::MimePart &p : m.parts())
        if (p.kind == mime::PartKind::Text)
            shown = {p.text, isHtml(p.contentType)};
    return shown;
}

QList<int> listedAttachments(const mime::MailMessage &m)
{
    QList<int> out;
    for (int i = 0; i < m.partCount(); ++i) {
        const mime::MimePart &p = m.parts().at(i);
        if (p.kind == mime::PartKind::Attachment && p.disposition != QLatin1String("inline"))
            out << i;
    }
    return out;
}

QByteArray pictureOf(const mime::MailMessage &m, const QString &source)
{
    // "cid:Logo@x" becomes "<logo@x>", the bracketed form a Content-ID header has.
    const QString id = (QLatin1Char('<') + source.mid(4) + QLatin1Char('>')).toLower();
    for (const mime::MimePart &p : m.parts())
        if (p.kind == mime::PartKind::Attachment && p.contentId.toLower() == id)
            return p.content;
    return QByteArray();
}

QString attachmentSizeText(qint64 n)
{
    const QLocale locale;
    if (n < 1024)
        return QStringLiteral(" (%1 bytes)").arg(n);
    // 1536 gives " (1.50 KB)" where the decimal separator is a point.
    if (n < 1048576)
        return QStringLiteral(" (%1 KB)").arg(locale.toString(double(n) / 1024.0, 'f', 2));
    return QStringLiteral(" (%1 MB)").arg(locale.toString(double(n) / 1048576.0, 'f', 2));
}

}
