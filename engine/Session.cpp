/*
 * Keeps the list of named sessions and, for each, the databases its datasets reach by name. A
 * session enters a shared registry when constructed and leaves it when destroyed, and find() and
 * byName() search there. Connection settings are stored while the session is inactive, and open()
 * then uses them to try the server. database() turns a name into a registered database, the memory
 * database or one that the session makes and owns. close() closes all of them but destroys only
 * the implicit ones.
 */
#include "engine/Session.h"
#include "engine/Logging.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<Session *> &registry()
{
    // Made at the first call, at the latest by a session's constructor, so it is there for a
    // session that is itself a static object and is destroyed after it.
    static std::vector<Session *> sessions;
    return sessions;
}

const QString defaultSessionName = QStringLiteral("Default");
}

Session::Session(const QString &name) : m_name(name.trimmed())
{
    if (m_name.isEmpty())
        raise(InvalidOperation, QStringLiteral("A session needs a name"));
    for (Session *s : registry())
        if (s->m_name.compare(m_name, Qt::CaseInsensitive) == 0)
            raise(InvalidOperation, QStringLiteral("A session named %1 already exists").arg(m_name));
    registry().push_back(this);
}

Session::~Session()
{
    try {
        close();
    } catch (...) {
        logCaughtFailure(lcEngine(), "Closing a session that goes");
    }
    m_owned.clear();
    // A database that outlives its session (it should not) must not reach
    // back into it when it goes.
    for (Database *db : m_databases)
        db->m_registered = false;
    auto &r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Session &Session::defaultSession()
{
    // Held by a pointer that is not deleted, so the default session is still there for static
    // objects that go at the end of the program.
    static auto *session = new Session(defaultSessionName);
    return *session;
}

Session *Session::find(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return &defaultSession();
    // Tested before the registry is searched, as the default session registers only when
    // defaultSession() first runs.
    if (n.compare(defaultSessionName, Qt::CaseInsensitive) == 0)
        return &defaultSession();
    for (Session *s : registry())
        if (s->m_name.compare(n, Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

Session &Session::byName(const QString &name)
{
    Session *s = find(name);
    if (!s)
        raise(InvalidOperation, QStringLiteral("There is no session named %1").arg(name));
    return *s;
}

void Session::checkInactive(bool changing) const
{
    // Callers pass whether the new value differs and call this before storing it, so a refused
    // change leaves the old value.
    if (changing && m_active)
        raise(InvalidOperation,
              QStringLiteral("The connection settings of the session %1 cannot change while it is active").arg(m_name));
}

void Session::setSessionType(SessionType type)
{
    checkInactive(type != m_type);
    m_type = type;
}

void Session::setRemoteHost(const QString &host)
{
    checkInactive(host != m_remote.host);
    m_remote.host = host;
}

void Session::setRemoteAddress(const QString &address)
{
    checkInactive(address != m_remote.address);
    m_remote.address = address;
}

void Session::setRemotePort(int port)
{
    checkInactive(port != m_remote.port);
    m_remote.port = port;
}

void Session::setRemoteUser(const QString &user)
{
    checkInactive(user != m_remote.user);
    m_remote.user = user;
}

void Session::setRemotePassword(const QString &password)
{
    checkInactive(password != m_remote.password);
    m_remote.password = password;
}

void Session::setRemoteEncryption(bool on)
{
    checkInactive(on != m_remote.encryption);
    m_remote.encryption = on;
}

void Session::setRemoteEncryptionPassword(const QString &password)
{
    checkInactive(password != m_remote.encryptionPassword);
    m_remote.encryptionPassword = password;
}

void Session::setRemoteCompression(int level)
{
    checkInactive(level != m_remote.compression);
    m_remote.compression = level;
}

void Session::setRemoteSettings(const RemoteSettings &s)
{
    const RemoteSettings &r = m_remote;
    // A field added to RemoteSettings must be compared here too, or it could change on an active
    // session.
    checkInactive(s.host != r.host || s.address != r.address || s.port != r.port || s.user != r.user
                  || s.password != r.password || s.encryption != r.encryption
                  || s.encryptionPassword != r.encryptionPassword || s.compression != r.compression);
    m_remote = s;
}

void Session::open()
{
    if (m_active)
        return;
    if (m_type == SessionType::Remote) {
        // Reaching the server is what opening a remote session means; a user
        // without administration rights is still connected.
        try {
            ServerAdmin admin(m_remote);
            admin.databaseNames();
        } catch (const EDBISAMEngineError &e) {
            // Both errors come from a server that has answered, so the session counts as
            // connected; any other goes to the caller and m_active stays false.
            if (e.ErrorCode != AdminRefused && e.ErrorCode != AccessDenied)
                throw;
        }
    }
    m_active = true;
}

void Session::close()
{
    for (Database *db : m_databases)
        db->close();
    // The memory database is closed but stays owned, so references to it remain good; references
    // to implicit databases end when they are erased below.
    for (auto &db : m_owned)
        db->close();
    // Implicit databases are made again when next named.
    m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(), [](const auto &db) { return !db->isMemory(); }),
                  m_owned.end());
    m_active = false;
}

Database &Session::memoryDatabase()
{
    for (auto &db : m_owned)
        if (db->isMemory())
            return *db;
    m_owned.push_back(std::unique_ptr<Database>(new Database(*this, Database::Memory{})));
    return *m_owned.back();
}

Database *Session::findDatabase(const QString &name) const
{
    const QString n = name.trimmed();
    // Tested first, so a database registered as "Memory" is not reached; the cast is there because
    // the first request makes the memory database.
    if (n.compare(QLatin1String("Memory"), Qt::CaseInsensitive) == 0)
        return &const_cast<Session *>(this)->memoryDatabase();
    for (Database *db : m_databases)
        if (db->databaseName().compare(n, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

Database &Session::database(const QString &name)
{
    if (Database *db = findDatabase(name))
        return *db;
    const QString n = name.trimmed();
    if (n.isEmpty())
        raise(InvalidOperation, QStringLiteral("No database given"));
    // Implicit names are compared exactly: "Data" and "data" make two databases, while registered
    // names match without regard to case.
    for (auto &db : m_owned)
        if (!db->isMemory() && db->databaseName() == n)
            return *db;
    auto db = std::unique_ptr<Database>(new Database(*this, n, true));
    if (m_type == SessionType::Local)
        db->m_directory = n;
    else
        db->m_remoteDatabase = n;
    m_owned.push_back(std::move(db));
    return *m_owned.back();
}

QStringList Session::databaseNames() const
{
    QStringList names;
    for (Database *db : m_databases)
        names << db->databaseName();
    return names;
}

void Session::attach(Database *db) { m_databases.push_back(db); }

void Session::detach(Database *db)
{
    m_databases.erase(std::remove(m_databases.begin(), m_databases.end(), db), m_databases.end());
}

}
