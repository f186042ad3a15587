#pragma once
#include <QString>
#include <stdexcept>

namespace mailnet {

// Every failure of a mail connection is a MailError carrying its text.
class MailError : public std::runtime_error
{
public:
    explicit MailError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The server cannot be reached, or the connection broke (refused, host not
// found, closed by the server mid-reply). The mail window's exception hook
// shows its connection error box for this class and for no other.
class EIdSocketError : public MailError
{
public:
    using MailError::MailError;
};

// The server did not answer within the time-out. The connection is closed,
// since its state is unknown after a lost reply.
class MailTimeoutError : public MailError
{
public:
    using MailError::MailError;
};

// The server answered, but refused (POP3 "-ERR", an SMTP error code) or gave
// a reply that is not one of the protocol's. reply() is the server's line.
class MailReplyError : public MailError
{
public:
    MailReplyError(const QString &message, const QString &reply)
        : MailError(message), m_reply(reply)
    {
    }
    QString reply() const { return m_reply; }

private:
    QString m_reply;
};

// A log-in was refused (wrong user name or password).
class MailAuthError : public MailReplyError
{
public:
    using MailReplyError::MailReplyError;
};

}
