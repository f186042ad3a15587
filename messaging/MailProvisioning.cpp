/*
 * Reads a mail-settings row into values, which can become the logged-on user's own settings or be
 * sent to a mail server as one command line. The way to the server is valuesOf, buildLine, then
 * send. send passes on the line it is given, so the caller must check Line::ok first. Failures
 * come back as text, and an empty text means success.
 */
#include "messaging/MailProvisioning.h"

#include "core/TolvaVars.h"
#include "engine/Dataset.h"
#include "engine/Field.h"
#include "messaging/net/MailErrors.h"
#include "messaging/net/Pop3Client.h"

#include <QStringList>

namespace MailProvisioning {

namespace {

QString text(const engine::Dataset &d, const char *field)
{
    return d.fieldByName(QLatin1String(field)).asString();
}

// Keeps null apart from a stored 0; the callers decide later what null stands for.
std::optional<int> integer(const engine::Dataset &d, const char *field)
{
    const engine::Field &f = d.fieldByName(QLatin1String(field));
    return f.isNull() ? std::nullopt : std::optional<int>(f.asInteger());
}

std::optional<bool> flag(const engine::Dataset &d, const char *field)
{
    const engine::Field &f = d.fieldByName(QLatin1String(field));
    return f.isNull() ? std::nullopt : std::optional<bool>(f.asBoolean());
}

QString port(const std::optional<int> &p)
{
    return QString::number(p.value_or(0));
}

// Three states go out: an empty word for null, otherwise True or False.
QString flagWord(const std::optional<bool> &b)
{
    if (!b)
        return QString();
    return *b ? QStringLiteral("True") : QStringLiteral("False");
}

}

MailUserValues valuesOf(const engine::Dataset &mu)
{
    MailUserValues v;
    v.userName = text(mu, "UserName");
    v.password = text(mu, "Password");
    v.popServer = text(mu, "POPServer");
    v.popPort = integer(mu, "POPPort");
    v.popUserName = text(mu, "POPUserName");
    v.popPassword = text(mu, "POPPassword");
    v.smtpServer = text(mu, "SMTPServer");
    v.smtpPort = integer(mu, "SMTPPort");
    v.smtpUserName = text(mu, "SMTPUserName");
    v.smtpPassword = text(mu, "SMTPPassword");
    v.allowRelay = flag(mu, "AllowRelay");
    v.smtpAuth = flag(mu, "SMTPAuth");
    v.replyAdd = text(mu, "ReplyAdd");
    return v;
}

// Password and AllowRelay are not taken over. SendProvisioningLine logs on with the POP3 values
// set here, so a call before it changes the account that is used.
void useAsOwnSettings(const MailUserValues &v)
{
    using namespace TolvaVars;
    UserMailAddress = v.userName;
    UserReplyAddress = v.replyAdd;
    UserPOPServer = v.popServer;
    UserPOPPort = v.popPort.value_or(0);
    UserPOPUserName = v.popUserName;
    UserPOPPassword = v.popPassword;
    UserSMTPServer = v.smtpServer;
    UserSMTPPort = v.smtpPort.value_or(0);
    UserSMTPUserName = v.smtpUserName;
    UserSMTPPassword = v.smtpPassword;
    UserSMTPAuth = v.smtpAuth.value_or(false);
}

bool sendable(const QString &value)
{
    // An empty value passes, as the loop finds nothing to object to. The test covers more than the
    // ordinary blank: a tab or a no-break space is refused too.
    for (const QChar c : value) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

Line buildLine(QChar kind, int resourceNumber, const MailUserValues &v)
{
    Line line;
    if (kind != u'A' && kind != u'U') {
        line.refusal = QStringLiteral("kind");
        return line;
    }
    // The order is the order on the wire, where only the position tells the server which value it
    // reads. The names are not sent; they serve to report a refusal.
    const std::pair<const char *, QString> words[] = {
        {"UserName", v.userName},
        {"Password", v.password},
        {"POPServer", v.popServer},
        {"POPPort", port(v.popPort)},
        {"POPUserName", v.popUserName},
        {"POPPassword", v.popPassword},
        {"SMTPServer", v.smtpServer},
        {"SMTPPort", port(v.smtpPort)},
        {"SMTPUserName", v.smtpUserName},
        {"SMTPPassword", v.smtpPassword},
        {"AllowRelay", flagWord(v.allowRelay)},
        {"SMTPAuth", flagWord(v.smtpAuth)},
        {"ReplyAdd", v.replyAdd},
    };
    // Three leading words and thirteen values make 16 words with 15 blanks between them. Kind 'A'
    // and number 7 start the line with "ANUR A 7 ".
    QStringList out{QStringLiteral("ANUR"), QString(kind), QString::number(resourceNumber)};
    for (const auto &[field, value] : words) {
        if (!sendable(value)) {
            // The first unsendable value ends the work with text still empty, so no partial line
            // gets out.
            line.refusal = QLatin1String(field);
            return line;
        }
        out << value;
    }
    line.text = out.join(u' ').toUtf8();
    return line;
}

QString send(const Server &server, const QByteArray &line)
{
    mailnet::Pop3Client pop;
    pop.host = server.host;
    pop.port = server.port;
    pop.username = server.userName;
    pop.password = server.password;
    pop.timeoutMs = server.timeoutMs;
    try {
        pop.connectToServer();
        const QByteArray reply = pop.sendRawCommand(line);
        QString refused;
        if (reply.isEmpty())
            refused = QStringLiteral("the server gave no reply to the line");
        else if (reply != "+OK" && !reply.startsWith("+OK "))
            refused = QStringLiteral("the server answered: ") + QString::fromLatin1(reply.left(200));
        // A connection lost after the reply is a failure even if the reply was "+OK", but a
        // refusal already noted takes precedence.
        if (!pop.isConnected())
            return refused.isEmpty() ? QStringLiteral("the connection was lost") : refused;
        // A MailError thrown here also lands in the catch below, so an accepted line is then
        // reported as failed.
        pop.disconnectFromServer();
        return refused;
    } catch (const mailnet::MailError &e) {
        return e.message();
    }
}

}
