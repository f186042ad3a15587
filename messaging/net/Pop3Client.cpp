/*
 * Runs a POP3 session with blocking calls that wait in a local event loop, so the rest of the
 * program keeps running meanwhile. A command goes out through writeLine(); its answer is gathered
 * by waitForData() into m_buffer, from which readLine() takes the status line and readMultiline()
 * the body. Replies are matched to commands by order alone, so a body must be read to its end
 * before the next command. CallGuard keeps calls from overlapping, and abort() drops the session's
 * state. Messages are addressed by number, and the identity methods check that a number still
 * means the expected message.
 */
#include "messaging/net/Pop3Client.h"

#include "messaging/net/Logging.h"
#include "messaging/net/MailErrors.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <functional>

namespace mailnet {

namespace {

// Latin-1 maps each byte to one character, so no server reply can fail to convert.
QString text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// A status line is short; one longer than this is not POP3.
constexpr qsizetype maxReplyLine = 64 * 1024;

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// Reads a decimal number that must be all of word; -1 when it is not one.
qint64 number(const QByteArray &word)
{
    bool ok = false;
    const qint64 value = word.toLongLong(&ok);
    // Negative input is refused as well, which leaves -1 free as the error value: "320" gives 320,
    // while "-5" and an empty word give -1.
    return ok && value >= 0 ? value : -1;
}

}

// Marks the client busy for one call, refusing a second call made from the
// local event loop of the first; survives the client's destruction while
// the call waits.
class Pop3Client::CallGuard
{
public:
    explicit CallGuard(Pop3Client *client) : m_client(client), m_alive(client->m_alive)
    {
        // Throwing here means the destructor does not run, so the flag of the outer call stays
        // set.
        if (client->m_busy)
            throw MailError(QStringLiteral("The mail connection is busy with another command."));
        client->m_busy = true;
    }
    ~CallGuard()
    {
        if (*m_alive)
            m_client->m_busy = false;
    }
    // A copy would clear the busy flag when it went away, while the first guard's call was still
    // running.
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;

private:
    Pop3Client *m_client;
    // Shared with the client, so it can be read after the client is gone; m_client may be used
    // only while it holds true.
    std::shared_ptr<bool> m_alive;
};

Pop3Client::Pop3Client(QObject *parent) : QObject(parent), m_alive(std::make_shared<bool>(true)) {}

Pop3Client::~Pop3Client()
{
    *m_alive = false;
    // Wakes a call still waiting in pumpUntil(), which then sees the cleared alive flag and leaves
    // by an exception.
    if (m_loop)
        m_loop->quit();
    // An idle session ends with QUIT, so the server carries out its
    // deletions; the reply is not awaited. One cut off in the middle of a
    // command is dropped without.
    if (m_socket && !m_busy && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write("QUIT\r\n");
        // Hands the line to the system now, as the abort() below discards whatever is still
        // unsent.
        m_socket->flush();
        m_socket->disconnectFromHost();
    }
    if (m_socket)
        m_socket->abort();
}

bool Pop3Client::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void Pop3Client::requireConnected() const
{
    if (!isConnected())
        throw EIdSocketError(QStringLiteral("Not connected to the mail server."));
}

// Ends the session without QUIT and forgets all that belongs to it. Bytes left in m_buffer would
// otherwise be read as the next session's greeting, and m_uidl would answer for another server.
// m_busy is not touched; it belongs to the CallGuard of the running call.
void Pop3Client::abort()
{
    if (m_socket) {
        m_socket->abort();
        // Deleted later rather than at once, since pumpUntil() may still hold this pointer further
        // up the stack.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_buffer.clear();
    m_capabilities.clear();
    m_uidl.reset();
}

// Always throws. The socket's own error text has to be fetched before abort(), which sets m_socket
// to null.
void Pop3Client::failSocket(const QString &what)
{
    const QString detail = m_socket ? m_socket->errorString() : QString();
    abort();
    qCWarning(lcMailNet).noquote() << "POP3" << host << port << what << detail;
    throw EIdSocketError(detail.isEmpty() ? what : what + QStringLiteral(" (") + detail + u')');
}

void Pop3Client::failTimeout()
{
    abort();
    qCWarning(lcMailNet).noquote() << "POP3" << host << port << "timed out";
    throw MailTimeoutError(QStringLiteral("The mail server %1 did not answer in time.").arg(host));
}

// Runs a local event loop until done() holds, the connection ends or the
// time-out passes (false, timedOut set). Raises EIdSocketError when the
// client is destroyed while it waits, touching nothing of it (alive is a
// copy for that reason).
namespace {
bool pumpUntil(QSslSocket *socket, int timeoutMs, QEventLoop *&loopSlot,
               std::shared_ptr<bool> alive, const std::function<bool()> &done, bool &timedOut)
{
    // One timer covers the whole wait: signals that wake the loop without fulfilling done() do not
    // extend it.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(timeoutMs);
    timedOut = false;
    // done() is asked before the socket state, so a reply that arrived just before the server
    // closed the connection is still delivered.
    while (!done()) {
        if (socket->state() == QAbstractSocket::UnconnectedState)
            return false;
        QEventLoop loop;
        QObject::connect(socket, &QAbstractSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QAbstractSocket::stateChanged, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Lets the client's destructor end this loop. loopSlot refers to a member of the client,
        // so after exec() it may be written only once alive has been checked.
        loopSlot = &loop;
        loop.exec();
        if (!*alive)
            throw EIdSocketError(QStringLiteral("The mail connection was closed."));
        loopSlot = nullptr;
        if (!timer.isActive() && !done()) {
            timedOut = true;
            return false;
        }
    }
    return true;
}
}

// Appends whatever has arrived, at least one byte, to m_buffer or throws. Each call starts a new
// time-out, so a long message may take longer than timeoutMs in total as long as data keeps
// coming.
void Pop3Client::waitForData()
{
    if (!m_socket)
        throw EIdSocketError(QStringLiteral("Not connected to the mail server."));
    bool timedOut = false;
    QSslSocket *socket = m_socket;
    const bool got = pumpUntil(socket, timeoutMs, m_loop, m_alive,
                               [socket] { return socket->bytesAvailable() > 0; }, timedOut);
    if (!got && timedOut)
        failTimeout();
    if (!got)
        failSocket(QStringLiteral("The mail server closed the connection."));
    m_buffer += m_socket->readAll();
}

// Returns one line with its line end and leaves the rest in m_buffer: from "+OK\r\nabc" it takes
// "+OK\r\n" and keeps "abc" for the next read.
QByteArray Pop3Client::readLine()
{
    for (;;) {
        const qsizetype nl = m_buffer.indexOf('\n');
        if (nl >= 0) {
            QByteArray line = m_buffer.left(nl + 1);
            m_buffer.remove(0, nl + 1);
            return line;
        }
        // Reached only when the buffer holds no line end, so a long body behind a complete status
        // line does not count against the limit.
        if (m_buffer.size() > maxReplyLine) {
            const QByteArray start = m_buffer.left(80);
            abort();
            throw MailReplyError(QStringLiteral("The mail server sent a reply line without end."),
                                 QString::fromLatin1(start));
        }
        waitForData();
    }
}

// Collects a reply body up to the line holding a single dot, which is consumed but not returned.
// Line ends are kept as received.
QByteArray Pop3Client::readMultiline()
{
    QByteArray out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype nl = m_buffer.indexOf('\n', pos);
        if (nl < 0) {
            // Finished lines are dropped only when more data is needed, not one by one, which
            // spares moving the buffer for each line. An incomplete last line stays and is
            // searched again from its start.
            m_buffer.remove(0, pos);
            pos = 0;
            waitForData();
            continue;
        }
        // Points into m_buffer, so it must be appended to out before the buffer changes.
        QByteArrayView line(m_buffer.constData() + pos, nl + 1 - pos);
        pos = nl + 1;
        if (line == ".\r\n" || line == ".\n") {
            m_buffer.remove(0, pos);
            return out;
        }
        // The server doubles a dot at the start of a body line: "..x" becomes ".x". The end marker
        // has to be tested first, or it would lose its dot here.
        if (line.startsWith('.'))
            line = line.sliced(1);
        out.append(line);
    }
}

void Pop3Client::writeLine(const QByteArray &line)
{
    requireConnected();
    m_socket->write(line + "\r\n");
}

// Splits a status line into its indicator and the text after the first space: "+OK 2 320" gives ok
// and "2 320". "-ERR" is a normal result with ok false; only a line with neither indicator throws.
Pop3Client::Reply Pop3Client::parseReply(const QByteArray &raw)
{
    const QByteArray line = withoutLineEnd(raw);
    Reply r;
    r.line = line;
    auto indicator = [&](const char *word) {
        const qsizetype n = qstrlen(word);
        // The word must end there or be followed by a space, so "+OKAY" is not taken for "+OK".
        return line.startsWith(word) && (line.size() == n || line.at(n) == ' ');
    };
    if (indicator("+OK"))
        r.ok = true;
    else if (indicator("-ERR"))
        r.ok = false;
    else
        throw MailReplyError(QStringLiteral("The mail server sent a reply that POP3 does not know: \"%1\"")
                                 .arg(text(line.left(200))),
                             text(line));
    const qsizetype space = line.indexOf(' ');
    r.text = space < 0 ? QByteArray() : line.mid(space + 1);
    return r;
}

// Sends one line and reads its status line. A refusal comes back with ok false and the session
// open; the caller of a multi-line command must still read the body. secret keeps the line itself
// out of the log.
Pop3Client::Reply Pop3Client::command(const QByteArray &line, bool secret)
{
    writeLine(line);
    qCDebug(lcMailNet).noquote() << "POP3 C:" << (secret ? QByteArray("PASS ****") : line);
    const QByteArray raw = readLine();
    qCDebug(lcMailNet).noquote() << "POP3 S:" << withoutLineEnd(raw);
    try {
        return parseReply(raw);
    } catch (const MailReplyError &) {
        abort(); // what follows a garbled reply cannot be trusted
        throw;
    }
}

// Turns a refusal into MailReplyError but leaves the connection open, unlike a garbled reply.
// Callers tell the two apart with isConnected().
Pop3Client::Reply Pop3Client::expectOk(const QByteArray &line, const char *what, bool secret)
{
    Reply r = command(line, secret);
    if (!r.ok)
        throw MailReplyError(QStringLiteral("The mail server refused %1: %2").arg(QLatin1String(what), text(r.text)),
                             text(r.line));
    return r;
}

void Pop3Client::connectToServer()
{
    CallGuard guard(this);
    // A session still open is dropped without QUIT.
    abort();
    m_socket = new QSslSocket(this);
    QSslSocket *socket = m_socket;
    const bool tls = security == Security::ImplicitTls;
    if (tls && !caCertificatesFile.isEmpty()) {
        QSslConfiguration config = socket->sslConfiguration();
        // Replaces the list of accepted authorities with those of the file; it has to be set
        // before the connection starts, as the handshake uses it.
        config.setCaCertificates(QSslCertificate::fromPath(caCertificatesFile));
        socket->setSslConfiguration(config);
    }
    if (tls)
        socket->connectToHostEncrypted(host, quint16(port));
    else
        socket->connectToHost(host, quint16(port));
    bool timedOut = false;
    const bool up = pumpUntil(socket, timeoutMs, m_loop, m_alive, [socket, tls] {
        // With TLS the socket is in ConnectedState before the handshake is done, so encryption is
        // awaited as well.
        return socket->state() == QAbstractSocket::ConnectedState && (!tls || socket->isEncrypted());
    }, timedOut);
    if (!up && timedOut)
        failTimeout();
    if (!up)
        failSocket(QStringLiteral("Cannot connect to the mail server %1:%2.").arg(host).arg(port));

    const QByteArray greeting = readLine();
    Reply hello;
    try {
        hello = parseReply(greeting);
    } catch (const MailReplyError &) {
        abort();
        throw;
    }
    if (!hello.ok) {
        abort();
        throw MailReplyError(QStringLiteral("The mail server refused the connection: %1").arg(text(hello.text)),
                             text(hello.line));
    }

    // A server may refuse CAPA. m_uidl then stays unset, and supportsUidl() finds out by trying
    // the command.
    const Reply capa = command("CAPA");
    if (capa.ok) {
        const QList<QByteArray> lines = readMultiline().split('\n');
        for (const QByteArray &l : lines) {
            // Only the first word of a capability is kept, in capitals: "SASL PLAIN" is stored as
            // "SASL".
            const QByteArray word = withoutLineEnd(l).trimmed().split(' ').value(0).toUpper();
            if (!word.isEmpty())
                m_capabilities << text(word);
        }
        m_uidl = m_capabilities.contains(QStringLiteral("UIDL")); // else asked when needed
    }

    // Without a user name the connection stays open but not logged in.
    if (username.isEmpty())
        return;
    const Reply user = command("USER " + username.toUtf8());
    // If USER is refused, its reply stands in for that of PASS and the password is not sent.
    const Reply pass = user.ok ? command("PASS " + password.toUtf8(), true) : user;
    if (!pass.ok) {
        const QByteArray reason = pass.text;
        const QByteArray line = pass.line;
        abort();
        throw MailAuthError(QStringLiteral("The mail server refused the log-in of %1: %2").arg(username, text(reason)),
                            text(line));
    }
}

// True when the server confirmed QUIT or no connection was open, false when no reply came. A
// refusal throws, after the connection has been closed.
bool Pop3Client::disconnectFromServer()
{
    if (!isConnected()) {
        abort();
        return true;
    }
    CallGuard guard(this);
    Reply r;
    try {
        r = command("QUIT");
    } catch (const EIdSocketError &e) {
        // QUIT went out; whether the server carried the deletions out before
        // the line went is not known. The session is over all the same.
        qCWarning(lcMailNet).noquote() << "POP3" << host << port << "no reply to QUIT:" << e.what();
        abort();
        return false;
    } catch (const MailTimeoutError &e) {
        qCWarning(lcMailNet).noquote() << "POP3" << host << port << "no reply to QUIT:" << e.what();
        abort();
        return false;
    }
    abort();
    if (!r.ok)
        throw MailReplyError(QStringLiteral("The mail server could not end the session: %1").arg(text(r.text)),
                             text(r.line));
    return true;
}

Pop3Client::Stat Pop3Client::stat()
{
    CallGuard guard(this);
    const Reply r = expectOk("STAT", "STAT");
    const QList<QByteArray> words = r.text.split(' ');
    Stat s;
    // value() gives an empty word when one is missing, which number() turns into -1. "2 320" gives
    // count 2 and size 320.
    s.count = int(number(words.value(0)));
    s.size = words.size() > 1 ? number(words.value(1)) : -1;
    if (s.count < 0 || s.size < 0) {
        abort();
        throw MailReplyError(QStringLiteral("The mail server's STAT reply is malformed: %1").arg(text(r.line)),
                             text(r.line));
    }
    return s;
}

qint64 Pop3Client::listSize(int n)
{
    CallGuard guard(this);
    const Reply r = expectOk("LIST " + QByteArray::number(n), "LIST");
    const QList<QByteArray> words = r.text.split(' ');
    // The reply must repeat the number asked for: for n = 2, "2 200" gives 200 and "3 200" is
    // malformed.
    const qint64 size = words.size() > 1 && number(words.value(0)) == n ? number(words.value(1)) : -1;
    if (size < 0)
        throw MailReplyError(QStringLiteral("The mail server's LIST reply is malformed: %1").arg(text(r.line)),
                             text(r.line));
    return size;
}

QByteArray Pop3Client::retrieveHeaders(int n)
{
    CallGuard guard(this);
    // Asks for the headers and zero lines of the body.
    expectOk("TOP " + QByteArray::number(n) + " 0", "TOP");
    return readMultiline();
}

// An empty optional means the server refused; a lost connection or a time-out throws instead.
std::optional<QByteArray> Pop3Client::retrieve(int n)
{
    CallGuard guard(this);
    const Reply r = command("RETR " + QByteArray::number(n));
    if (!r.ok) {
        qCInfo(lcMailNet).noquote() << "POP3 RETR" << n << "refused:" << r.line;
        return std::nullopt;
    }
    return readMultiline();
}

void Pop3Client::deleteMessage(int n)
{
    CallGuard guard(this);
    expectOk("DELE " + QByteArray::number(n), "DELE");
}

std::vector<Pop3Client::UidEntry> Pop3Client::uidList()
{
    CallGuard guard(this);
    expectOk("UIDL", "UIDL");
    std::vector<UidEntry> out;
    // The whole list is read before it is parsed, so a malformed line throws without leaving the
    // rest in m_buffer for the next command.
    const QByteArray body = readMultiline();
    for (const QByteArray &l : body.split('\n')) {
        const QByteArray line = withoutLineEnd(l);
        if (line.isEmpty())
            continue;
        const QList<QByteArray> words = line.split(' ');
        const qint64 num = number(words.value(0));
        if (words.size() != 2 || num <= 0 || words.value(1).isEmpty())
            throw MailReplyError(QStringLiteral("The mail server's UIDL list is malformed: %1").arg(text(line)),
                                 text(line));
        out.push_back({int(num), words.value(1)});
    }
    m_uidl = true;
    return out;
}

QByteArray Pop3Client::uid(int n)
{
    CallGuard guard(this);
    const Reply r = expectOk("UIDL " + QByteArray::number(n), "UIDL");
    const QList<QByteArray> words = r.text.split(' ');
    if (words.size() != 2 || number(words.value(0)) != n || words.value(1).isEmpty())
        throw MailReplyError(QStringLiteral("The mail server's UIDL reply is malformed: %1").arg(text(r.line)),
                             text(r.line));
    return words.value(1);
}

// Asks the server at most once per session, as m_uidl keeps the answer until abort().
bool Pop3Client::supportsUidl()
{
    if (!m_uidl) {
        // Ends with this block, so that the caller can go on to uid(), which takes a guard of its
        // own.
        CallGuard guard(this);
        const Reply r = command("UIDL");
        if (r.ok)
            readMultiline();
        m_uidl = r.ok;
    }
    return *m_uidl;
}

// The server's unique id, or else "H:" and the SHA-1 of the headers in hex, which spares fetching
// the body. An identity is comparable only with one formed the same way.
QByteArray Pop3Client::identityOf(int n)
{
    if (supportsUidl())
        return uid(n);
    const QByteArray headers = retrieveHeaders(n);
    return "H:" + QCryptographicHash::hash(headers, QCryptographicHash::Sha1).toHex();
}

// message is written only when the result is Done. No guard is held here, because identityOf() and
// retrieve() take their own and would find the client busy.
Pop3Client::Checked Pop3Client::retrieveIfSame(int n, const QByteArray &identity, QByteArray &message)
{
    QByteArray now;
    try {
        now = identityOf(n);
    } catch (const MailReplyError &) {
        // A refusal leaves the connection open and means the message is gone; a closed connection
        // means the reply was garbled, and that error goes on to the caller.
        if (!isConnected())
            throw;
        return Checked::NotTheSame; // no message of that number any more
    }
    if (now != identity)
        return Checked::NotTheSame;
    std::optional<QByteArray> got = retrieve(n);
    if (!got)
        return Checked::Refused;
    message = std::move(*got);
    return Checked::Done;
}

Pop3Client::Checked Pop3Client::deleteIfSame(int n, const QByteArray &identity)
{
    QByteArray now;
    try {
        now = identityOf(n);
    } catch (const MailReplyError &) {
        if (!isConnected())
            throw;
        return Checked::NotTheSame;
    }
    if (now != identity)
        return Checked::NotTheSame;
    // Taken only after identityOf(), whose calls need the guard themselves.
    CallGuard guard(this);
    return command("DELE " + QByteArray::number(n)).ok ? Checked::Done : Checked::Refused;
}

// Finds the current number of a message, or nothing when no message matches. With UIDL one list is
// enough; without it the headers of each message are fetched in turn until one matches.
std::optional<int> Pop3Client::numberOf(const QByteArray &identity)
{
    if (supportsUidl()) {
        for (const UidEntry &e : uidList())
            if (e.uid == identity)
                return e.number;
        return std::nullopt;
    }
    const int count = stat().count;
    for (int n = 1; n <= count; ++n)
        if (identityOf(n) == identity)
            return n;
    return std::nullopt;
}

// Returns the status line unparsed, "-ERR" included, or an empty one if the connection breaks
// before the reply. Only one line is read, so the command must not have a multi-line answer. A
// time-out, or a missing connection at the start, still throws.
QByteArray Pop3Client::sendRawCommand(const QByteArray &line)
{
    CallGuard guard(this);
    writeLine(line);
    try {
        return withoutLineEnd(readLine());
    } catch (const EIdSocketError &e) {
        // No reply is an answer the caller checks like any other.
        qCWarning(lcMailNet()) << "No reply to a raw command:" << e.what();
        return {};
    }
}

}
