#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A small chat server for the tests, on a free loopback port, run on the
// test's own event loop. It speaks the chat line protocol as a peer would:
// a connection's first line is its name; "@CLIENTS:REQUEST" is answered with
// "@CLIENTS:" and the names online, comma-separated; "@WHOAMI:..." is kept;
// "Logging off" takes the name off the list; any other line is relayed to
// every connection as name + ":" + line. Everything each connection sent is
// kept as it came, bytes and all. The test may also send bytes of its own to
// every connection, and drop every connection at once.
class ChatTestServer : public QObject
{
public:
    struct Peer
    {
        QPointer<QTcpSocket> socket;
        QString name;            // empty until the first line
        QByteArray received;     // every byte, as it came
        QStringList lines;       // the lines (without CR LF)
        bool loggedOff = false;
        bool closed = false;     // the client closed its end
    };

    ChatTestServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                const qsizetype index = m_peers.size();
                m_peers.append(Peer{s, {}, {}, {}, false, false});
                connect(s, &QTcpSocket::readyRead, this, [this, index] { read(index); });
                connect(s, &QTcpSocket::disconnected, this, [this, index] {
                    read(index);
                    m_peers[index].closed = true;
                });
            }
        });
    }

    ~ChatTestServer() override
    {
        for (Peer &p : m_peers)
            if (p.socket) {
                QObject::disconnect(p.socket, nullptr, this, nullptr);
                delete p.socket;
            }
    }

    // Listens on a free loopback port, or on the one given.
    bool start(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }

    const QList<Peer> &peers() const { return m_peers; }
    // The names online, in the order they came.
    QStringList online() const
    {
        QStringList names;
        for (const Peer &p : m_peers)
            if (!p.name.isEmpty() && !p.loggedOff && !p.closed)
                names << p.name;
        return names;
    }

    // Bytes of the test's own to every open connection, as they are.
    void sendRaw(const QByteArray &bytes)
    {
        for (Peer &p : m_peers)
            if (p.socket && p.socket->state() == QAbstractSocket::ConnectedState) {
                p.socket->write(bytes);
                p.socket->flush();
            }
    }

    // Closes every connection and stops listening: the server has gone.
    void drop()
    {
        m_server.close();
        for (Peer &p : m_peers)
            if (p.socket) {
                p.socket->flush();
                p.socket->disconnectFromHost();
            }
    }

private:
    void read(qsizetype index)
    {
        Peer &p = m_peers[index];
        if (!p.socket)
            return;
        while (p.socket->canReadLine()) {
            const QByteArray raw = p.socket->readLine();
            p.received += raw;
            QByteArray line = raw;
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            const QString text = QString::fromLatin1(line);
            p.lines << text;
            handle(m_peers[index], text);
        }
    }

    void handle(Peer &p, const QString &line)
    {
        if (p.name.isEmpty()) {
            p.name = line;
            return;
        }
        if (line.startsWith(QLatin1String("@WHOAMI:")))
            return;
        if (line == QLatin1String("@CLIENTS:REQUEST")) {
            p.socket->write("@CLIENTS:" + online().join(u',').toLatin1() + "\r\n");
            return;
        }
        if (line == QLatin1String("Logging off")) {
            p.loggedOff = true;
            return;
        }
        sendRaw((p.name + u':' + line).toLatin1() + "\r\n");
    }

    QTcpServer m_server;
    QList<Peer> m_peers;
};
