#pragma once
#include "engine/Connection.h"

#include <QString>
#include <memory>
#include <vector>

// Sessions: the named scope of a set of databases, local (folder databases on
// this machine) or remote (named databases on a database server), with the
// lock retry settings every dataset of the session uses. Sessions register by
// name; datasets name their session and database by name ("CRMSession",
// "CRMDB"). The default session always exists; every session has the
// database "Memory" (the process-wide in-memory database).
namespace engine {

class Database;

enum class SessionType { Local, Remote };
enum class LockProtocol { Pessimistic, Optimistic };

class Session
{
public:
    // Registers the session under `name` (case-blind); an empty name or one
    // already taken raises.
    explicit Session(const QString &name);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    static Session &defaultSession();
    // A registered session by name without regard to case; an empty name gives
    // the default session; nullptr when there is none of that name.
    static Session *find(const QString &name);
    static Session &byName(const QString &name);   // raises InvalidOperation when missing

    QString sessionName() const { return m_name; }

    // Connection settings: changing them while the session is active raises
    // (setting the value it already has is accepted).
    SessionType sessionType() const { return m_type; }
    void setSessionType(SessionType type);
    const RemoteSettings &remoteSettings() const { return m_remote; }
    void setRemoteHost(const QString &host);
    void setRemoteAddress(const QString &address);
    void setRemotePort(int port);
    void setRemoteUser(const QString &user);
    void setRemotePassword(const QString &password);
    void setRemoteEncryption(bool on);
    void setRemoteEncryptionPassword(const QString &password);
    void setRemoteCompression(int level);
    void setRemoteSettings(const RemoteSettings &settings);

    // Record lock retries: a lock held by another session is tried
    // lockRetryCount more times, lockWaitTime milliseconds apart.
    int lockRetryCount() const { return m_lockRetryCount; }
    void setLockRetryCount(int count) { m_lockRetryCount = count < 0 ? 0 : count; }
    int lockWaitTime() const { return m_lockWaitTime; }
    void setLockWaitTime(int ms) { m_lockWaitTime = ms < 0 ? 0 : ms; }

    // Held for the program; the engine's behaviour does not depend on them.
    QString engineVersion() const { return QStringLiteral("4.16"); }
    LockProtocol lockProtocol() const { return m_lockProtocol; }
    void setLockProtocol(LockProtocol p) { m_lockProtocol = p; }
    int progressSteps() const { return m_progressSteps; }
    void setProgressSteps(int steps) { m_progressSteps = steps; }
    int remoteTimeout() const { return m_remoteTimeout; }
    void setRemoteTimeout(int seconds) { m_remoteTimeout = seconds; }
    bool remotePing() const { return m_remotePing; }
    void setRemotePing(bool on) { m_remotePing = on; }
    int remotePingInterval() const { return m_remotePingInterval; }
    void setRemotePingInterval(int seconds) { m_remotePingInterval = seconds; }
    bool remoteTrace() const { return m_remoteTrace; }
    void setRemoteTrace(bool on) { m_remoteTrace = on; }
    QString privateDir() const { return m_privateDir; }
    void setPrivateDir(const QString &dir) { m_privateDir = dir; }

    // A remote session checks on open that the server answers; a local one
    // cannot fail. Closing closes every database of the session.
    bool isActive() const { return m_active; }
    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }

    Database &memoryDatabase();
    // The database of this session named `name` (case-blind), "Memory"
    // included; nullptr when none is registered.
    Database *findDatabase(const QString &name) const;
    // What a dataset's database name reaches: a registered database, the
    // memory database, or else an implicit database owned by the session: the
    // folder `name` on a local session, the server database `name` on a
    // remote one.
    Database &database(const QString &name);
    // Registered database names (without "Memory" and implicit ones).
    QStringList databaseNames() const;

private:
    friend class Database;
    void attach(Database *db);
    void detach(Database *db);
    void checkInactive(bool changing) const;

    QString m_name;
    SessionType m_type = SessionType::Local;
    RemoteSettings m_remote;
    int m_lockRetryCount = 15;
    int m_lockWaitTime = 100;
    LockProtocol m_lockProtocol = LockProtocol::Pessimistic;
    int m_progressSteps = 20;
    int m_remoteTimeout = 300;
    bool m_remotePing = false;
    int m_remotePingInterval = 60;
    bool m_remoteTrace = false;
    QString m_privateDir;
    bool m_active = false;
    std::vector<Database *> m_databases;                 // registered by their owners
    std::vector<std::unique_ptr<Database>> m_owned;      // "Memory" and implicit databases
};

}
