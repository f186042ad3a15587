#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Opening a new message composer from any window of the program. Windows of
// libraries that do not link the mail windows (invoices, history) include
// this header only: the main window connects the hook at start-up to the
// composer, which then opens as a working window of its own.
struct MailComposeRequest {
    QString to;                 // addresses separated by ";" (or ",")
    QString cc;
    QString bcc;
    QString subject;
    // Lines appended to the body, one paragraph each.
    QStringList bodyLines;
    // Files to attach, full paths: each becomes an entry of the attachment
    // strip; the file is read when the message is built (sent or stored),
    // so it must still exist then.
    QStringList attachments;
    // The body counts as changed ("Modified" shown, the save question asked
    // on closing); false leaves a fresh composer unmodified.
    bool modified = false;
    // A message quoted below the body lines (Reply, Forward): an empty line,
    // "----- Original Message -----", the header lines in blue, an empty
    // line, then every line of quotedText with "> " before it. Nothing is
    // quoted while quoteHeader is empty.
    QStringList quoteHeader{};
    QString quotedText{};
    // The bytes of a message whose file attachments go along (Forward): the
    // composer keeps it as its message and lists those attachments, each
    // with its content (no file is read for them).
    QByteArray forwardedMessage{};
};

// The opener the main window connects; unset, nothing opens.
inline std::function<void(const MailComposeRequest &)> &mailComposeHook()
{
    static std::function<void(const MailComposeRequest &)> hook;
    return hook;
}

// Opens a composer filled from request and shows it. Returns at once: the
// composer then stores or sends the message by itself.
inline void composeMail(const MailComposeRequest &request)
{
    if (const auto &hook = mailComposeHook())
        hook(request);
}
