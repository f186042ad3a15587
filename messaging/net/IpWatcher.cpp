/*
 * Polls the machine's address and turns changes into a signal and a short history on disk.
 * setActive() loads the history, starts the timer and runs check(), which every tick repeats.
 * check() hands a new online address to addToHistory() and emits statusChanged() when the online
 * state differs from the last one reported.
 */
#include "messaging/net/IpWatcher.h"

#include "messaging/net/Logging.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSaveFile>

namespace {
const QString loopback = QStringLiteral("127.0.0.1");
}

IpWatcher::IpWatcher(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &IpWatcher::check);
}

QString IpWatcher::machineAddress()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        }
    }
    // A machine with only IPv6 addresses ends here too and so counts as offline.
    return loopback;
}

QString IpWatcher::historyPath() const
{
    return QDir::isAbsolutePath(historyFileName) ? historyFileName
                                                 : QDir(Paths::startupDir()).filePath(historyFileName);
}

void IpWatcher::setActive(bool active)
{
    if (active == isActive())
        return;
    if (!active) {
        m_timer.stop();
        return;
    }
    if (historyEnabled)
        loadHistory();
    // Makes the check() below emit even when the state is the same as before the stop. The timer
    // starts first, so isActive() is already true in slots of that signal.
    m_checked = false;
    m_timer.start(interval);
    check();
}

void IpWatcher::check()
{
    const QString ip = addressSource ? addressSource() : machineAddress();
    const bool online = !ip.isEmpty() && ip != loopback;
    if (ip != m_current) {
        m_previous = m_current;
        m_current = ip;
        if (online)
            addToHistory(ip);
    }
    // A move from one online address to another updates the fields but emits nothing; losing
    // address A emits false with A as the old address.
    if (online != m_online || !m_checked) {
        m_checked = true;
        m_online = online;
        Q_EMIT statusChanged(online, m_previous, m_current);
    }
}

void IpWatcher::addToHistory(const QString &ip)
{
    // Only the newest entry is compared: A, B, A gives three entries, while A, offline, A adds
    // nothing the second time.
    if (!m_history.isEmpty() && m_history.last() == ip)
        return;
    m_history << ip;
    while (m_history.size() > std::max(0, maxHistoryEntries))
        m_history.removeFirst();
    if (historyEnabled)
        saveHistory();
}

void IpWatcher::loadHistory()
{
    m_history.clear();
    QFile f(historyPath());
    if (!f.open(QIODevice::ReadOnly))
        return; // no history yet
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (!line.isEmpty() && !QHostAddress(line).isNull())
            m_history << line;
    }
    while (m_history.size() > std::max(0, maxHistoryEntries))
        m_history.removeFirst();
}

void IpWatcher::saveHistory() const
{
    QSaveFile f(historyPath());
    if (f.open(QIODevice::WriteOnly)) {
        for (const QString &ip : m_history)
            f.write(ip.toLatin1() + "\r\n");
        // commit() also fails after a failed write, so the writes need no check of their own; the
        // old file then stays as it was.
        if (f.commit())
            return;
    }
    qCWarning(lcMailNet).noquote() << "Writing the IP history" << historyPath() << "failed:" << f.errorString();
}
