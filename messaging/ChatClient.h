#pragma once
#include "messaging/ChatProtocol.h"

#include <QObject>
#include <QString>

class QTcpSocket;

// One connection to a chat server, run on the calling thread's event loop:
// nothing waits. Lines are handed on as they become whole, in order. A
// connection the other side (or the network) ends hands on every line
// received before the end, then says it is lost; one this side ends
// (logOff) says it is closed.
class ChatClient : public QObject
{
    Q_OBJECT

public:
    enum class State { Disconnected, Connecting, Connected };

    explicit ChatClient(QObject *parent = nullptr);
    // Logs off when connected.
    ~ChatClient() override;

    // Starts a connection; connected() or connectFailed() follows. Ignored
    // unless disconnected.
    void connectTo(const QString &host, quint16 port);
    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    // Sends one line (line breaks inside it go as blanks). Nothing when not
    // connected.
    void sendLine(const QString &line);
    // Sends "Logging off" and closes the connection; closed() follows.
    // Nothing when not connected.
    void logOff();

Q_SIGNALS:
    void connected();
    void connectFailed(const QString &reason);
    void lineReceived(const QString &line);
    void lost(const QString &reason);
    void closed();

private:
    void readAvailable();
    void onDisconnected();
    void onError();
    void finish(bool byUs);

    QTcpSocket *m_socket = nullptr;
    ChatProtocol::LineSplitter m_splitter;
    State m_state = State::Disconnected;
    bool m_closing = false;
};
