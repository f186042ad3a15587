/*
 * Each send turns its message into wire form, sets up a libcurl easy handle and has a worker
 * thread perform the transfer while the calling thread waits in a nested event loop. The handle
 * carries the open connection and is kept in m_curl only between calls: a worker holds it
 * meanwhile and gives it back after a success or destroys it after a failure. That event loop can
 * run code that destroys the sender, so each waiting function holds its own copy of m_alive and
 * checks it before it touches a member again. m_busy turns away overlapping calls, and m_cancel
 * stops a running transfer from the destructor.
 */
#include "messaging/net/SmtpSender.h"

#include "messaging/net/Logging.h"
#include "messaging/net/MailErrors.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace mailnet {

namespace {

void initCurlOnce()
{
    // libcurl's global set-up must run once per process, before any handle is made. The
    // constructor calls this, so it is done before a worker thread can exist.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The address in the angle brackets an envelope command takes, also from a
// display form such as "Bob <bob@example.com>".
QByteArray angleAddress(const QString &address)
{
    QString a = address.trimmed();
    // The last pair of brackets is taken, so a "<" inside the display name does no harm. Text
    // without a pair is used whole, and an empty address gives "<>", the null sender.
    const qsizetype open = a.lastIndexOf(u'<');
    const qsizetype close = a.lastIndexOf(u'>');
    if (open >= 0 && close > open)
        a = a.mid(open + 1, close - open - 1).trimmed();
    return (u'<' + a + u'>').toUtf8();
}

}

// What one send hands its worker thread and gets back.
struct SmtpSender::Transfer {
    QByteArray data;
    size_t offset = 0;
    // Shared with the sender and atomic: the destructor sets it on one thread while the worker
    // reads it on another.
    std::shared_ptr<std::atomic_bool> cancel;
    CURLcode result = CURLE_OK;
    char error[CURL_ERROR_SIZE] = {};

    static size_t read(char *buffer, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<Transfer *>(self);
        // Copies no more than is left. With 100000 bytes of data and a buffer of 65536, the calls
        // return 65536, then 34464, then 0, which tells libcurl that the message is complete.
        const size_t n = std::min(size * count, size_t(t->data.size()) - t->offset);
        std::memcpy(buffer, t->data.constData() + t->offset, n);
        t->offset += n;
        return n;
    }
    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // A value other than 0 makes curl_easy_perform() stop with CURLE_ABORTED_BY_CALLBACK.
        return static_cast<Transfer *>(self)->cancel->load() ? 1 : 0;
    }
};

SmtpSender::SmtpSender(QObject *parent)
    : QObject(parent), m_alive(std::make_shared<bool>(true)),
      m_cancel(std::make_shared<std::atomic_bool>(false))
{
    initCurlOnce();
}

SmtpSender::~SmtpSender()
{
    *m_alive = false;
    // The order matters: the flag makes a running transfer give up, so the wait for the worker can
    // end, and only then is the nested loop told to quit. runOnWorker() then finds *alive false
    // and throws without touching the sender.
    m_cancel->store(true);
    if (m_worker)
        m_worker->wait();
    if (m_loop)
        m_loop->quit();
    // Set only while no worker holds the handle, so it is not cleaned up twice.
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
}

// Returns or throws only after the worker has finished, so a job may refer to the caller's local
// variables.
void SmtpSender::runOnWorker(const std::function<void()> &job)
{
    const auto alive = m_alive;
    std::unique_ptr<QThread> worker(QThread::create(job));
    QEventLoop loop;
    // The signal is emitted on the worker and queued to this thread, so a job that ends before
    // exec() starts still ends the loop.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    m_worker = worker.get();
    m_loop = &loop;
    worker->start();
    loop.exec();
    // When the sender went meanwhile, its destructor stopped the transfer
    // and waited for the worker.
    worker->wait();
    if (!*alive)
        throw EIdSocketError(QStringLiteral("The mail connection was closed."));
    m_worker = nullptr;
    m_loop = nullptr;
}

void SmtpSender::close()
{
    if (m_busy)
        throw MailError(QStringLiteral("The mail connection is busy with another message."));
    if (!m_curl)
        return;
    CURL *curl = static_cast<CURL *>(m_curl);
    // Taken out of the member first, so that a destructor running during the wait does not clean
    // up the same handle.
    m_curl = nullptr;
    m_busy = true;
    const auto alive = m_alive;
    const auto unbusy = qScopeGuard([this, alive] {
        if (*alive)
            m_busy = false;
    });
    runOnWorker([curl] { curl_easy_cleanup(curl); }); // sends QUIT on a live connection
}

// Works line by line and accepts LF or CR LF. "Bcc: a", " b", "To: c", an empty line and "Hi"
// without a line end become "To: c", an empty line and "Hi", each but the last ended by CR LF.
QByteArray SmtpSender::transmittedForm(const QByteArray &message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 40);
    bool inHeader = true;
    bool droppingBcc = false;
    qsizetype pos = 0;
    while (pos < message.size()) {
        const qsizetype nl = message.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? message.size() : nl;
        QByteArrayView line(message.constData() + pos, end - pos);
        pos = nl < 0 ? message.size() : nl + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (inHeader) {
            if (line.isEmpty()) {
                // The first empty line ends the header section, so a body line that starts with
                // "bcc:" is kept.
                inHeader = false;
                droppingBcc = false;
            } else if (line.startsWith(' ') || line.startsWith('\t')) {
                if (droppingBcc)
                    continue; // a folded line of the Bcc field
            } else {
                droppingBcc = line.size() >= 4 && qstrnicmp(line.data(), "bcc:", 4) == 0;
                if (droppingBcc)
                    continue;
            }
        }
        out.append(line);
        if (nl >= 0)
            out.append("\r\n");
    }
    return out;
}

QStringList SmtpSender::envelopeOf(const QStringList &recipients)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &r : recipients) {
        const QString address = r.trimmed();
        if (address.isEmpty())
            continue;
        // Only the key for the comparison is folded; the address itself goes out as it was
        // written.
        const QString key = address.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out << address;
    }
    return out;
}

void SmtpSender::send(const QString &from, const QStringList &recipients, const QByteArray &message)
{
    if (m_busy)
        throw MailError(QStringLiteral("The mail connection is busy with another message."));
    const QStringList envelope = envelopeOf(recipients);
    if (envelope.isEmpty())
        throw MailError(QStringLiteral("The message has no recipient."));
    // Set only after the checks above: a call refused as busy must not clear the flag of the send
    // that is running.
    m_busy = true;
    const auto alive = m_alive;
    const auto unbusy = qScopeGuard([this, alive] {
        if (*alive)
            m_busy = false;
    });

    // A literal IPv6 address needs brackets, else its colons would run into the port: "::1"
    // becomes "[::1]".
    QString hostPart = host.contains(u':') ? u'[' + host + u']' : host;
    QString helo = QSysInfo::machineHostName();
    if (helo.isEmpty())
        helo = QStringLiteral("localhost");
    // libcurl takes the path of an SMTP URL as the name to give in EHLO, hence the machine name
    // after the port.
    const QByteArray url = (security == Security::ImplicitTls ? QByteArrayLiteral("smtps://")
                                                              : QByteArrayLiteral("smtp://"))
                           + hostPart.toUtf8() + ':' + QByteArray::number(port) + '/' + helo.toUtf8();
    const QByteArray mailFrom = angleAddress(from);
    const QByteArray user = username.toUtf8();
    const QByteArray pass = password.toUtf8();
    const QByteArray caFile = caCertificatesFile.toLocal8Bit();
    curl_slist *rcpt = nullptr;
    for (const QString &r : envelope)
        rcpt = curl_slist_append(rcpt, angleAddress(r).constData());
    // libcurl keeps a pointer to this list instead of copying it, so it must live until the worker
    // is done. The guard frees it on a return and on an exception.
    const auto freeRcpt = qScopeGuard([&] { curl_slist_free_all(rcpt); });
    // Rounded up to whole seconds and at least 1: 1500 ms gives 2, and 0 gives 1, since a
    // low-speed time of 0 would turn that check off.
    const long seconds = std::max(1L, long((timeoutMs + 999) / 1000));
    const bool withAuth = authenticate && !username.isEmpty();

    const auto setOptions = [&](CURL *curl, Transfer *transfer) {
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Transfer::read);
        curl_easy_setopt(curl, CURLOPT_READDATA, transfer);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(transfer->data.size()));
        // Without this libcurl would not call the progress function, and a cancel would go
        // unnoticed.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer->error);
        // Keeps libcurl from using signals for its timeouts, which does not go together with
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
        if (!caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        if (withAuth) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, pass.constData());
            if (m_preferLogin)
                curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        }
    };

    // LOGIN is asked for first; a server that does not offer it gets the
    // best mechanism it offers, on a second connection, and so do the
    // sender's later messages.
    CURLcode code = CURLE_OK;
    long reply = 0;
    std::unique_ptr<Transfer> transfer;
    for (;;) {
        if (!m_curl)
            m_curl = curl_easy_init();
        if (!m_curl)
            throw MailError(QStringLiteral("The SMTP library could not start."));
        CURL *curl = static_cast<CURL *>(m_curl);
        m_curl = nullptr; // the worker owns the handle until it is done
        // The reset also clears every option, so setOptions() must run for each attempt.
        curl_easy_reset(curl); // keeps the open connection
        // A fresh Transfer for each attempt, so that a second one reads the message from offset 0
        // again.
        transfer = std::make_unique<Transfer>();
        transfer->data = transmittedForm(message);
        transfer->cancel = m_cancel;
        setOptions(curl, transfer.get());

        Transfer *t = transfer.get();
        reply = 0;
        runOnWorker([curl, t, &reply] {
            t->result = curl_easy_perform(curl);
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
            // The connection's state is unknown after a failure, and a sender
            // that went needs it no more: end it here, off the user-interface
            // thread; the next send starts afresh.
            if (t->result != CURLE_OK || t->cancel->load())
                curl_easy_cleanup(curl);
        });
        code = t->result;
        if (code == CURLE_OK) {
            m_curl = curl;
            return;
        }
        // Refused before any AUTH was sent: LOGIN is not offered.
        if (code == CURLE_LOGIN_DENIED && reply < 400 && withAuth && m_preferLogin) {
            m_preferLogin = false;
            continue;
        }
        break;
    }
    Transfer *t = transfer.get();
    const QString detail = QString::fromUtf8(t->error[0] ? t->error : curl_easy_strerror(code));
    qCWarning(lcMailNet).noquote() << "SMTP" << host << port << "failed:" << detail << "reply" << reply;
    const QString replyText = reply ? QString::number(reply) : QString();
    // These codes go before the test of the reply: a log-in refused with 535 must raise
    // MailAuthError, not MailReplyError.
    switch (code) {
    case CURLE_LOGIN_DENIED:
        throw MailAuthError(QStringLiteral("The mail server refused the log-in of %1: %2").arg(username, detail),
                            replyText);
    case CURLE_OPERATION_TIMEDOUT:
        throw MailTimeoutError(QStringLiteral("The mail server %1 did not answer in time.").arg(host));
    case CURLE_ABORTED_BY_CALLBACK:
        throw MailError(QStringLiteral("Sending was stopped."));
    default:
        break;
    }
    // libcurl can report a refused sender or recipient as CURLE_SEND_ERROR. With a reply such as
    // 550 that is a refusal by the server, so the reply is tested before the codes for a lost
    // connection.
    if (reply >= 400)
        throw MailReplyError(QStringLiteral("The mail server refused the message: %1").arg(detail), replyText);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_PARTIAL_FILE:
        throw EIdSocketError(QStringLiteral("Cannot reach the mail server %1:%2 (%3).").arg(host).arg(port).arg(detail));
    default:
        throw MailReplyError(QStringLiteral("The mail server refused the message: %1").arg(detail), replyText);
    }
}

}
