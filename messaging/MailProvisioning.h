#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace engine {
class Dataset;
}

// The provisioning line that tells the company mail server about a person's
// mail settings: "ANUR", the kind ('A' a new mail user, 'U' a changed one),
// the resource number, then the thirteen values of the mail-settings row,
// joined by single blanks. The server splits the line at blanks and reads it
// up to its line end, so a value holding a blank or any control character
// (CR and LF above all) would shift the fields or start another command: such
// a line is never built. The line goes as one extra command of a POP3
// session logged on with the logged-on user's own account.
// Window-free; SendProvisioningLine (MailProvisioningNotice.h) adds the
// warning box.
namespace MailProvisioning {

// The values of one mail-settings row (stub + "MU"), nulls kept.
struct MailUserValues {
    QString userName;   // the mail address
    QString password;
    QString popServer;
    std::optional<int> popPort;
    QString popUserName;
    QString popPassword;
    QString smtpServer;
    std::optional<int> smtpPort;
    QString smtpUserName;
    QString smtpPassword;
    std::optional<bool> allowRelay;
    std::optional<bool> smtpAuth;
    QString replyAdd;
};

// The values of the dataset's current row as they stand (unposted changes
// included).
MailUserValues valuesOf(const engine::Dataset &mailUsers);

// Makes the values the logged-on user's mail settings, which every transfer
// reads (a null port reads 0, a null flag false).
void useAsOwnSettings(const MailUserValues &values);

struct Line {
    QByteArray text;   // without line end; empty when refused
    QString refusal;   // why no line was built: the field whose value cannot be sent
    bool ok() const { return refusal.isEmpty(); }
};

// The line for kind 'A' or 'U'. A null port gives "0", a null flag an empty
// word, an empty value two blanks in a row.
Line buildLine(QChar kind, int resourceNumber, const MailUserValues &values);

// Whether a value can stand as one word of the line: no blank or other white
// space, no control character.
bool sendable(const QString &value);

// The POP3 account the line travels on.
struct Server {
    QString host;
    int port = 110;
    QString userName;
    QString password;
    int timeoutMs = 30000;
};

// One POP3 session: log on, the line, its one reply, QUIT. Empty when the
// server answered "+OK"; else why not (unreachable, log-on refused, the
// line refused, the connection lost).
QString send(const Server &server, const QByteArray &line);

}
