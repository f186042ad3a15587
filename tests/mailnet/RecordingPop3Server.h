#pragma once
#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// A POP3 server on loopback that keeps every byte its clients send. It greets,
// refuses CAPA, takes USER, answers PASS and every other command as told
// (an empty answer: it closes the connection instead), and ends the session
// at QUIT.
class RecordingPop3Server : public QObject
{
public:
    QByteArray passReply = "+OK logged in";
    QByteArray commandReply = "+OK user added";

    RecordingPop3Server()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *peer = m_server.nextPendingConnection();
            ++m_connections;
            peer->write("+OK ready\r\n");
            connect(peer, &QTcpSocket::readyRead, this, [this, peer] { serve(peer); });
        });
    }
    int port() const { return m_server.serverPort(); }
    QByteArray received() const { return m_received; }
    int connections() const { return m_connections; }

private:
    void serve(QTcpSocket *peer)
    {
        while (peer->canReadLine()) {
            const QByteArray raw = peer->readLine();
            m_received += raw;
            const QByteArray line = raw.trimmed();
            QByteArray reply;
            if (line == "CAPA")
                reply = "-ERR no capabilities";
            else if (line.startsWith("USER "))
                reply = "+OK";
            else if (line.startsWith("PASS "))
                reply = passReply;
            else if (line == "QUIT")
                reply = "+OK bye";
            else
                reply = commandReply;
            if (reply.isEmpty()) {
                peer->disconnectFromHost();
                return;
            }
            peer->write(reply + "\r\n");
            if (line == "QUIT")
                peer->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    QByteArray m_received;
    int m_connections = 0;
};
