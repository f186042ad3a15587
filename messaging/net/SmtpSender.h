#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QEventLoop;
class QThread;

namespace mailnet {

// Sends messages by SMTP through libcurl, one mail transaction per message to
// all its recipients, over one connection that lives until close() (QUIT) or
// the sender's end. Each transfer runs on a worker thread while the calling
// (user-interface) thread waits in a local event loop, so the window keeps
// turning. One send at a time: a send started from that event loop raises
// MailError. Failures raise the classes of MailErrors.h: EIdSocketError when
// the server cannot be reached or the line drops, MailTimeoutError,
// MailAuthError for a refused log-in, MailReplyError for a refused sender,
// recipient or message. A line that drops after the message's data went out
// cannot tell whether the server took it: callers treat such a send as not
// done (the message stays queued).
class SmtpSender : public QObject
{
    Q_OBJECT
public:
    enum class Security { None, ImplicitTls };

    explicit SmtpSender(QObject *parent = nullptr);
    ~SmtpSender() override;

    QString host;
    int port = 25;
    // Authentication runs when authenticate is set, the user name is not
    // empty and the server offers a mechanism in its EHLO reply (LOGIN when
    // offered, else the best one offered); otherwise the message goes
    // without AUTH.
    bool authenticate = false;
    QString username;
    QString password;
    Security security = Security::None;
    // A PEM file of certificate authorities trusted instead of the system's
    // (a company server with a certificate of its own). A certificate that
    // does not verify always ends the connection.
    QString caCertificatesFile;
    // Milliseconds allowed for connecting and for each server reply.
    int timeoutMs = 60000;

    // One transaction: MAIL FROM from, RCPT TO each recipient of the
    // envelope (every one must be accepted, else nothing is sent), DATA the
    // message in its transmitted form.
    void send(const QString &from, const QStringList &recipients, const QByteArray &message);
    // Ends the connection with QUIT, when there is one, while the user
    // interface keeps turning. (Destroying the sender with a connection open
    // sends QUIT too, but waits for its reply on the calling thread.)
    void close();

    // What goes on the wire for message: CR LF line ends and no Bcc header
    // field (its recipients get the message through the envelope only).
    static QByteArray transmittedForm(const QByteArray &message);
    // The envelope of a recipient list: each address once (compared without
    // regard to case, the first spelling kept, blanks around it dropped), in
    // the order first named; empty entries left out. A recipient named in To
    // and Bcc gets one copy.
    static QStringList envelopeOf(const QStringList &recipients);

private:
    struct Transfer;
    // Runs job on a worker thread while this thread waits in a local event
    // loop; raises EIdSocketError when the sender is destroyed meanwhile.
    void runOnWorker(const std::function<void()> &job);
    void *m_curl = nullptr;
    bool m_busy = false;
    bool m_preferLogin = true;
    QEventLoop *m_loop = nullptr;
    QThread *m_worker = nullptr;
    std::shared_ptr<bool> m_alive;
    std::shared_ptr<std::atomic_bool> m_cancel;
};

}
