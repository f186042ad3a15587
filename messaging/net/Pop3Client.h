#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QEventLoop;
class QSslSocket;

namespace mailnet {

// A POP3 client (RFC 1939) for one session across many commands. Each call
// sends its command and returns once the whole reply is in; while it waits
// the calling (user-interface) thread runs a local event loop, so timers and
// clicks are served. Every reply is checked: "-ERR" where the command needs
// "+OK" raises MailReplyError, a line that is neither raises MailReplyError,
// a lost connection raises EIdSocketError and a silent server MailTimeoutError
// (both close the connection without QUIT, so the server carries out none of
// the session's deletions). One call at a time: a call made while another is
// waiting (from the local event loop) raises MailError.
//
// Message numbers are valid only inside the session that listed them. A number
// kept from an earlier session must be confirmed with identityOf() before RETR
// or DELE: retrieveIfSame() and deleteIfSame() do that.
class Pop3Client : public QObject
{
    Q_OBJECT
public:
    enum class Security { None, ImplicitTls };

    explicit Pop3Client(QObject *parent = nullptr);
    ~Pop3Client() override;

    QString host;
    int port = 110;
    QString username;
    QString password;
    Security security = Security::None;
    // A PEM file of certificate authorities trusted instead of the system's
    // (a company server with a certificate of its own). A certificate that
    // does not verify always ends the connection.
    QString caCertificatesFile;
    // Milliseconds allowed for connecting and for each wait for data.
    int timeoutMs = 60000;

    // Connects, reads the greeting, asks CAPA (a server without it is fine)
    // and logs in with USER and PASS when a user name is set. A refused log-in
    // raises MailAuthError and closes the connection.
    void connectToServer();
    bool isConnected() const;
    // Sends QUIT (the server then carries out the session's deletions) and
    // closes. Does nothing when not connected. A refused QUIT (deletions not
    // carried out) raises MailReplyError after the connection is closed. A
    // QUIT whose reply never comes (the line went after it was sent) ends the
    // session too, without an error: false, since the server may or may not
    // have carried the deletions out. True otherwise.
    bool disconnectFromServer();
    // Closes at once without QUIT: the server forgets the session's deletions.
    // (Destroying an idle connected client sends QUIT without awaiting its
    // reply; one destroyed in the middle of a command ends without.)
    void abort();

    // Capabilities named by CAPA, upper-cased first words ("UIDL", "TOP", ...).
    QStringList capabilities() const { return m_capabilities; }

    struct Stat {
        int count = 0;
        qint64 size = 0;
    };
    Stat stat();                                // STAT
    int messageCount() { return stat().count; } // STAT's count
    qint64 listSize(int n);                     // LIST n
    QByteArray retrieveHeaders(int n);          // TOP n 0: the header section
    // RETR n, dot-unstuffed, with CR LF line ends as the server sent them.
    // std::nullopt when the server refuses; other failures raise.
    std::optional<QByteArray> retrieve(int n);
    void deleteMessage(int n); // DELE n

    struct UidEntry {
        int number = 0;
        QByteArray uid;
    };
    std::vector<UidEntry> uidList(); // UIDL
    QByteArray uid(int n);           // UIDL n
    // Whether the server offers UIDL (named by CAPA, else probed once).
    bool supportsUidl();

    // What identifies message n beyond this session: its UIDL when the server
    // offers it, else "H:" + a digest of its header section (TOP n 0).
    QByteArray identityOf(int n);
    enum class Checked { Done, Refused, NotTheSame };
    // RETR n only when message n still has the given identity.
    Checked retrieveIfSame(int n, const QByteArray &identity, QByteArray &message);
    // DELE n only when message n still has the given identity.
    Checked deleteIfSame(int n, const QByteArray &identity);
    // The number the message of that identity has in this session, when it
    // is still on the server (one UIDL, or TOP n 0 of each message).
    std::optional<int> numberOf(const QByteArray &identity);

    // Sends one raw command line and returns the server's one-line reply
    // unchecked (an empty text when the connection ends before it).
    QByteArray sendRawCommand(const QByteArray &line);

private:
    struct Reply {
        bool ok = false;
        QByteArray text; // after "+OK " or "-ERR "
        QByteArray line;
    };
    Reply command(const QByteArray &line, bool secret = false);
    Reply expectOk(const QByteArray &line, const char *what, bool secret = false);
    QByteArray readLine();
    QByteArray readMultiline();
    void writeLine(const QByteArray &line);
    void waitForData();
    [[noreturn]] void failSocket(const QString &what);
    [[noreturn]] void failTimeout();
    void requireConnected() const;
    static Reply parseReply(const QByteArray &line);

    class CallGuard;

    QSslSocket *m_socket = nullptr;
    QByteArray m_buffer;
    QStringList m_capabilities;
    std::optional<bool> m_uidl;
    bool m_busy = false;
    QEventLoop *m_loop = nullptr;
    std::shared_ptr<bool> m_alive;
};

}
