#pragma once
// A TCP proxy on loopback in front of a line-protocol server (the test
// Dovecot's POP3 port) that cuts the line of its first connection at a
// chosen point, as a network that fails would. Commands are the client's
// lines, counted from 1:
//   BeforeCommand  command K never reaches the server; the line is cut
//   LoseReply      command K reaches the server, which answers it (and acts
//                  on it), but the line is cut before the reply gets back
//   HalfReply      the line is cut half-way through the first piece of the
//                  reply to command K
// Later connections are passed through whole. The proxy serves on the thread
// it lives on (the client's waits let that thread's event loop run).
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <utility>
#include <vector>

class CuttingProxy : public QObject
{
public:
    enum class Cut { None, BeforeCommand, LoseReply, HalfReply };

    CuttingProxy(int upstreamPort, Cut cut, int command) : m_upstreamPort(upstreamPort), m_cut(cut), m_at(command)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                serve(client);
        });
    }
    int port() const { return m_server.serverPort(); }
    // Whether the line was cut.
    bool cut() const { return m_done; }
    // The commands the first connection's client sent (up to the cut).
    QList<QByteArray> commands() const { return m_commands; }

private:
    struct Pipe {
        QTcpSocket *client = nullptr;     // both owned by the proxy
        QTcpSocket *upstream = nullptr;
        QByteArray toServer;        // client bytes waiting for the upstream connection
        QByteArray partialLine;     // the client's unfinished line
        bool cutting = false;       // this connection is the one cut
        bool withholding = false;   // the reply to the command K is awaited, to be cut
    };

    void serve(QTcpSocket *client)
    {
        m_pipes.push_back(std::make_unique<Pipe>());
        Pipe *pipe = m_pipes.back().get();
        client->setParent(this);
        pipe->client = client;
        pipe->cutting = !m_firstSeen && m_cut != Cut::None;
        m_firstSeen = true;
        auto *upstream = new QTcpSocket(this);
        pipe->upstream = upstream;
        connect(upstream, &QTcpSocket::connected, this, [pipe] {
            pipe->upstream->write(std::exchange(pipe->toServer, {}));
        });
        connect(upstream, &QTcpSocket::readyRead, this, [this, pipe] { fromServer(pipe); });
        connect(client, &QTcpSocket::readyRead, this, [this, pipe] { fromClient(pipe); });
        connect(upstream, &QTcpSocket::disconnected, this, [pipe] { pipe->client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, this, [pipe] { pipe->upstream->disconnectFromHost(); });
        upstream->connectToHost(QHostAddress::LocalHost, quint16(m_upstreamPort));
    }

    void toServer(Pipe *pipe, const QByteArray &bytes)
    {
        if (pipe->upstream->state() == QAbstractSocket::ConnectedState)
            pipe->upstream->write(bytes);
        else
            pipe->toServer += bytes;
    }

    void fromClient(Pipe *pipe)
    {
        QByteArray data = pipe->client->readAll();
        if (!pipe->cutting) {
            toServer(pipe, data);
            return;
        }
        data = pipe->partialLine + data;
        pipe->partialLine.clear();
        qsizetype at = 0;
        while (at < data.size()) {
            const qsizetype nl = data.indexOf('\n', at);
            if (nl < 0) {
                pipe->partialLine = data.mid(at);
                return;
            }
            const QByteArray line = data.mid(at, nl + 1 - at);
            at = nl + 1;
            m_commands << line.trimmed();
            if (m_commands.size() == m_at) {
                if (m_cut == Cut::BeforeCommand) {
                    cutLine(pipe);
                    return;
                }
                pipe->withholding = true;
            }
            toServer(pipe, line);
        }
    }

    void fromServer(Pipe *pipe)
    {
        const QByteArray data = pipe->upstream->readAll();
        if (!pipe->withholding) {
            pipe->client->write(data);
            return;
        }
        if (m_cut == Cut::HalfReply && data.size() > 1) {
            pipe->client->write(data.left(data.size() / 2));
            pipe->client->flush();
        }
        cutLine(pipe);
    }

    void cutLine(Pipe *pipe)
    {
        m_done = true;
        pipe->cutting = pipe->withholding = false;
        // The client's side goes once what it was given has left; the
        // server's at once (it forgets the session's deletions unless it
        // has already answered a QUIT).
        pipe->upstream->abort();
        pipe->client->disconnectFromHost();
    }

    QTcpServer m_server;
    std::vector<std::unique_ptr<Pipe>> m_pipes;
    int m_upstreamPort;
    Cut m_cut;
    int m_at;
    bool m_firstSeen = false;
    bool m_done = false;
    QList<QByteArray> m_commands;
};
