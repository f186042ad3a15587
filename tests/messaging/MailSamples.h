#pragma once
#include <QByteArray>

// Mail texts the mail tests store and read, as a server would deliver them.
namespace MailSamples {

// A 1x1 PNG picture.
inline QByteArray pngBytes()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

// multipart/mixed: an alternative (plain, then HTML that shows an inline
// picture by its Content-ID), the picture (inline), and a PDF attachment.
inline QByteArray richMessage(const QByteArray &picture = pngBytes())
{
    return QByteArray(
        "From: \"Ann Lee\" <ann@example.com>\r\n"
        "To: bob@example.com, \"Carl, Jr.\" <carl@example.com>\r\n"
        "Cc: dora@example.com\r\n"
        "Subject: =?UTF-8?Q?Caf=C3=A9_plans?=\r\n"
        "Organization: Acme Ltd\r\n"
        "Date: Tue, 03 Mar 2026 10:15:00 +0100\r\n"
        "X-Priority: 1\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
        "\r\n"
        "--outer\r\n"
        "Content-Type: multipart/alternative; boundary=\"alt\"\r\n"
        "\r\n"
        "--alt\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "\r\n"
        "Plain words\r\n"
        "--alt\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "\r\n"
        "<html><body><p>Rich <b>words</b></p><img src=\"cid:Logo@Acme\"></body></html>\r\n"
        "--alt--\r\n"
        "--outer\r\n"
        "Content-Type: image/png; name=\"logo.png\"\r\n"
        "Content-Disposition: inline; filename=\"logo.png\"\r\n"
        "Content-ID: <logo@acme>\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "\r\n")
        + picture.toBase64() + QByteArray(
        "\r\n"
        "--outer\r\n"
        "Content-Type: application/pdf; name=\"Invoice 12.pdf\"\r\n"
        "Content-Disposition: attachment; filename=\"Invoice 12.pdf\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "\r\n"
        "JVBERi0xLjQKJeLjz9MK\r\n"
        "--outer--\r\n");
}

// A plain message with the given subject, sender and recipient.
inline QByteArray plainMessage(const QByteArray &from, const QByteArray &to, const QByteArray &subject,
                               const QByteArray &body = "Hello\r\n")
{
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject
           + "\r\nDate: Mon, 02 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
             "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body;
}

}
