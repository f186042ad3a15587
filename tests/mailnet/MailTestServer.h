#pragma once
// The test mail servers the test command starts (scripts/mail-start.sh), as
// its environment names them: Dovecot's POP3 and submission listeners, the
// SMTP server behind them, the test users' Maildirs and their password.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QString>
#include <QtGlobal>

namespace MailTestServer {

inline bool configured()
{
    return !qEnvironmentVariableIsEmpty("VANTORELL_POP3_PORT");
}

inline QString skipReason()
{
    return QStringLiteral("VANTORELL_POP3_PORT is not set (no test mail servers; see scripts/mail-start.sh)");
}

inline QString host()
{
    return qEnvironmentVariable("VANTORELL_MAIL_HOST", QStringLiteral("127.0.0.1"));
}
inline int pop3Port() { return qEnvironmentVariableIntValue("VANTORELL_POP3_PORT"); }
inline int submissionPort() { return qEnvironmentVariableIntValue("VANTORELL_SUBMISSION_PORT"); }
inline int pop3sPort() { return qEnvironmentVariableIntValue("VANTORELL_POP3S_PORT"); }
inline int submissionsPort() { return qEnvironmentVariableIntValue("VANTORELL_SUBMISSIONS_PORT"); }
// The certificate of the TLS listeners (self-signed).
inline QString certificateFile() { return qEnvironmentVariable("VANTORELL_MAIL_CA"); }
inline QString password() { return qEnvironmentVariable("VANTORELL_MAIL_PASSWORD"); }
inline QString domain() { return qEnvironmentVariable("VANTORELL_MAIL_DOMAIN", QStringLiteral("example.test")); }
inline QString address(const QString &user) { return user + u'@' + domain(); }

inline QString maildir(const QString &user)
{
    return qEnvironmentVariable("VANTORELL_MAIL_DIR") + u'/' + user + QStringLiteral("/Maildir");
}

// The files of a user's mailbox (new and cur), sorted by name.
inline QStringList messageFiles(const QString &user)
{
    QStringList out;
    for (const char *sub : {"new", "cur"}) {
        QDir d(maildir(user) + u'/' + QLatin1String(sub));
        for (const QString &f : d.entryList(QDir::Files, QDir::Name))
            out << d.filePath(f);
    }
    return out;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Empties a user's mailbox, Dovecot's index and UID list included.
inline void clearMailbox(const QString &user)
{
    const QString root = maildir(user);
    for (const char *sub : {"new", "cur", "tmp"}) {
        QDir d(root + u'/' + QLatin1String(sub));
        for (const QString &f : d.entryList(QDir::Files))
            d.remove(f);
    }
    QDir d(root);
    for (const QString &f : d.entryList({QStringLiteral("dovecot*")}, QDir::Files))
        d.remove(f);
}

// Puts a message (LF line ends, as Maildir keeps them) into a user's
// mailbox; the messages of one mailbox are listed in the order put.
inline void putMessage(const QString &user, const QByteArray &message)
{
    static int serial = 0;
    ++serial;
    const QString name = QStringLiteral("%1.M%2P%3.test")
                             .arg(1700000000 + serial)
                             .arg(serial)
                             .arg(QCoreApplication::applicationPid());
    QFile f(maildir(user) + QStringLiteral("/new/") + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(message);
}

// Waits (up to 20 seconds) until a user's mailbox holds count messages and
// returns the messages it holds.
inline QList<QByteArray> delivered(const QString &user, int count)
{
    QStringList files;
    QDeadlineTimer deadline(20000);
    while ((files = messageFiles(user)).size() < count && !deadline.hasExpired())
        QTest::qWait(50);
    QList<QByteArray> out;
    for (const QString &f : files)
        out << readFile(f);
    return out;
}

// Ends every open session of a user on the server, as a server that goes
// away does.
inline bool kick(const QString &user)
{
    QProcess p;
    p.start(QStringLiteral("doveadm"),
            {QStringLiteral("-c"), qEnvironmentVariable("VANTORELL_DOVECOT_CONF"), QStringLiteral("kick"), user});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// A message's text with CR LF line ends, as POP3 returns it.
inline QByteArray crlf(QByteArray lf)
{
    lf.replace("\r\n", "\n");
    lf.replace("\n", "\r\n");
    return lf;
}

}
