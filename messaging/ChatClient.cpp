/*
 * Drives one QTcpSocket through the states Disconnected, Connecting and Connected and turns its
 * signals into the client's own. Received bytes pass through m_splitter, which gives back whole
 * lines for lineReceived. An attempt gets a socket of its own, and m_socket is null again before
 * connectFailed, lost or closed is emitted, so a slot of these can call connectTo at once. Slots
 * may also delete the client, so after an emit no member is touched unless a QPointer shows it is
 * still there.
 */
#include "messaging/ChatClient.h"

#include <QPointer>
#include <QTcpSocket>

ChatClient::ChatClient(QObject *parent) : QObject(parent) {}

ChatClient::~ChatClient()
{
    if (!m_socket)
        return;
    // Otherwise closing the socket below would call onDisconnected and emit signals from a client
    // being destroyed.
    QObject::disconnect(m_socket, nullptr, this, nullptr);
    if (m_state == State::Connected) {
        // What is still to go (the log-off line last) goes to the system's
        // buffer before the connection is closed behind it.
        if (!m_closing)
            m_socket->write(ChatProtocol::encodeLine(ChatProtocol::logOffLine()));
        m_socket->flush();
        m_socket->disconnectFromHost();
    }
    m_socket->abort();
}

void ChatClient::connectTo(const QString &host, quint16 port)
{
    if (m_state != State::Disconnected)
        return;
    m_state = State::Connecting;
    m_closing = false;
    // Half a line left from the last connection must not be put in front of the first new one.
    m_splitter = ChatProtocol::LineSplitter();
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_state = State::Connected;
        Q_EMIT connected();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &ChatClient::readAvailable);
    connect(m_socket, &QTcpSocket::disconnected, this, &ChatClient::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &ChatClient::onError);
    m_socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void ChatClient::sendLine(const QString &line)
{
    if (m_state != State::Connected || m_closing)
        return;
    m_socket->write(ChatProtocol::encodeLine(line));
}

void ChatClient::logOff()
{
    if (m_state != State::Connected || m_closing)
        return;
    // Set before disconnectFromHost, which can emit disconnected at once: finish() would then
    // report lost instead of closed.
    m_closing = true;
    m_socket->write(ChatProtocol::encodeLine(ChatProtocol::logOffLine()));
    m_socket->disconnectFromHost();   // after what is still to be written
}

void ChatClient::readAvailable()
{
    if (!m_socket)
        return;
    QPointer<ChatClient> self(this);
    QTcpSocket *socket = m_socket;
    // A slot can end the connection as well as delete the client; the lines left of the batch are
    // then dropped.
    while (self && m_socket == socket && socket->bytesAvailable() > 0) {
        const QList<QByteArray> lines = m_splitter.feed(socket->readAll());
        for (const QByteArray &line : lines) {
            Q_EMIT lineReceived(ChatProtocol::decodeLine(line));
            if (!self || m_socket != socket)
                return;
        }
    }
}

void ChatClient::onDisconnected()
{
    // One ending can arrive both from the socket's signal and through onError; only the first is
    // reported.
    if (m_state == State::Disconnected)
        return;
    if (m_state == State::Connected && !m_closing) {
        // Every line that came before the end is shown before the end is.
        QPointer<ChatClient> self(this);
        readAvailable();
        if (!self)
            return;
        if (m_splitter.hasRest()) {
            Q_EMIT lineReceived(ChatProtocol::decodeLine(m_splitter.takeRest()));
            if (!self)
                return;
        }
    }
    finish(m_closing);
}

void ChatClient::onError()
{
    if (!m_socket)
        return;
    if (m_state == State::Connecting) {
        const QString reason = m_socket->errorString();
        m_state = State::Disconnected;
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        // Deleted later because the socket is still emitting the signal that led here.
        m_socket->deleteLater();
        m_socket = nullptr;
        Q_EMIT connectFailed(reason);
        return;
    }
    // A connection that ended with the error (and did not say so itself).
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        onDisconnected();
}

void ChatClient::finish(bool byUs)
{
    const QString reason = m_socket ? m_socket->errorString() : QString();
    m_state = State::Disconnected;
    m_closing = false;
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (byUs)
        Q_EMIT closed();
    else
        Q_EMIT lost(reason);
}
