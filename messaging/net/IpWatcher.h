#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Watches the machine's local IP address on a timer of the thread it lives on
// (the user-interface thread): the machine counts as online while it has a
// local address other than "127.0.0.1". Each address the machine takes is
// added to a history kept in "iphist.dat".
//
// The history file is text, one address a line, oldest first, at most
// maxHistoryEntries lines (the oldest go first); an address is added when it
// differs from the newest one listed. Lines that are not addresses are
// skipped when it is read. It is read when the watcher becomes active and
// written (replacing the file whole) each time an address is added.
class IpWatcher : public QObject
{
    Q_OBJECT
public:
    explicit IpWatcher(QObject *parent = nullptr);

    // The file of the history; a relative name lies in the start-up directory.
    QString historyFileName = QStringLiteral("iphist.dat");
    bool historyEnabled = true;
    int maxHistoryEntries = 25;

    // Polling interval in milliseconds (takes effect at the next start).
    int interval = 500;
    // Where the current address comes from; by default the first IPv4
    // address of an interface that is up and not a loopback one, else
    // "127.0.0.1". Tests set their own.
    std::function<QString()> addressSource;

    // Active: reads the history, checks at once and then on every tick.
    void setActive(bool active);
    bool isActive() const { return m_timer.isActive(); }

    bool isOnline() const { return m_online; }
    QString currentIp() const { return m_current; }
    QString previousIp() const { return m_previous; }
    QStringList ipHistory() const { return m_history; }

    // One check of the address now.
    void check();
    void loadHistory();
    void saveHistory() const;
    QString historyPath() const;

    static QString machineAddress();

Q_SIGNALS:
    // The online state changed (also on the first check after activation).
    void statusChanged(bool online, const QString &oldIp, const QString &newIp);

private:
    void addToHistory(const QString &ip);

    QTimer m_timer;
    bool m_online = false;
    bool m_checked = false;
    QString m_current;
    QString m_previous;
    QStringList m_history;
};
