#pragma once
// A tiny line-protocol server that replays a scripted dialogue, for the
// replies a real mail server does not give. One step a line:
//   "S: text"   the server sends text + CR LF
//   "S~ text"   the server sends text alone (a line cut short)
//   "C: text"   the line the client must send next
//   "C* text"   the next client line must begin with text
//   "C..."      the client sends message data: lines up to and including "."
//   "X"         the server closes the connection
//   "N"         the rest is for the client's next connection
// What the server says first is the script's steps before its first "C".
// A client's "QUIT" that the script does not expect next is let pass (a
// client may end politely after a failure). Connections are served one
// after the other, on the thread the server lives on.
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class ScriptedServer : public QObject
{
public:
    explicit ScriptedServer(const QByteArray &script)
    {
        for (const QByteArray &l : script.split('\n'))
            if (!l.isEmpty())
                m_steps << l;
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            if (m_peer)
                m_peer->disconnect(this);
            m_peer = m_server.nextPendingConnection();
            connect(m_peer, &QTcpSocket::readyRead, this, &ScriptedServer::onRead);
            if (m_next < m_steps.size() && m_steps[m_next] == "N")
                ++m_next;
            play();
        });
    }
    int port() const { return m_server.serverPort(); }
    // The message data the client sent at "C..." steps, CR LF kept.
    QByteArray data() const { return m_data; }
    // What went against the script; empty when the client kept to it.
    QStringList faults() const
    {
        QStringList f = m_faults;
        for (qsizetype i = m_next; i < m_steps.size(); ++i)
            if (m_steps[i].startsWith("C"))
                f << QStringLiteral("never sent: ") + QString::fromLatin1(m_steps[i]);
        return f;
    }

private:
    void play()
    {
        while (m_peer && m_next < m_steps.size() && !m_steps[m_next].startsWith("C") && m_steps[m_next] != "N") {
            const QByteArray step = m_steps[m_next++];
            if (step.startsWith("S: "))
                m_peer->write(step.mid(3) + "\r\n");
            else if (step.startsWith("S~ "))
                m_peer->write(step.mid(3));
            else if (step == "X")
                m_peer->disconnectFromHost();
        }
    }
    void onRead()
    {
        while (m_peer && m_peer->canReadLine()) {
            const QByteArray raw = m_peer->readLine();
            QByteArray line = raw;
            line.chop(line.endsWith("\r\n") ? 2 : 1);
            if (line == "QUIT" && (m_next >= m_steps.size() || m_steps[m_next] != "C: QUIT"))
                continue;
            if (m_next >= m_steps.size() || m_steps[m_next] == "N") {
                m_faults << QStringLiteral("unexpected: ") + QString::fromLatin1(line);
                continue;
            }
            const QByteArray step = m_steps[m_next];
            if (step == "C...") {
                if (line == ".")
                    ++m_next;
                else
                    m_data += raw;
                if (line == ".")
                    play();
                continue;
            }
            ++m_next;
            const QByteArray expected = step.mid(3);
            const bool ok = step.startsWith("C* ") ? line.startsWith(expected) : line == expected;
            if (!ok)
                m_faults << QStringLiteral("sent \"%1\" instead of \"%2\"")
                                .arg(QString::fromLatin1(line), QString::fromLatin1(step));
            play();
        }
    }

    QTcpServer m_server;
    QTcpSocket *m_peer = nullptr;
    QList<QByteArray> m_steps;
    qsizetype m_next = 0;
    QByteArray m_data;
    QStringList m_faults;
};
