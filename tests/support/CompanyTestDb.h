#pragma once
// For tests that link the engine (through core or engine): header only, so
// that test_support itself stays free of the engine.
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A fresh, empty database on one back end for a test: a temporary folder
// ("sqlite") or a new named database on the test PostgreSQL server
// ("postgres", reached through VANTORELL_PG_HOST, VANTORELL_PG_PORT and
// VANTORELL_PG_USER), removed again at the end. The fixture has a session of
// its own on it, as another user would; point the program's own sessions and
// databases at the same place with pointSession and pointDatabase.
//
// Tests take one row per back end (addBackendRows) and start with
// COMPANY_TEST_DB(var). Without VANTORELL_PG_PORT the postgres rows skip;
// with it set, a server that cannot be used fails them.
class CompanyTestDb
{
public:
    static void addBackendRows()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgres") << QStringLiteral("postgres");
    }

    static engine::RemoteSettings serverSettings() { return TestServer::settings(); }

    // nullptr with *why set ("skip: ..." to skip, else the failure).
    static std::unique_ptr<CompanyTestDb> create(const QString &backend, QString *why)
    {
        static int counter = 0;
        const int n = ++counter;
        std::unique_ptr<CompanyTestDb> t(new CompanyTestDb);
        t->m_backend = backend;
        if (t->isServer() && !TestServer::configured()) {
            *why = QStringLiteral("skip: ") + TestServer::skipReason();
            return nullptr;
        }
        try {
            t->m_session = std::make_unique<engine::Session>(QStringLiteral("CompanyTestDb%1").arg(n));
            t->m_db = std::make_unique<engine::Database>(*t->m_session, QStringLiteral("CompanyTestDb"));
            if (t->isServer()) {
                t->m_location = QStringLiteral("CompanyTest%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
                engine::ServerAdmin(serverSettings())
                    .addDatabase(t->m_location, QStringLiteral("company test"),
                                 QStringLiteral("/company-tests/") + t->m_location);
            } else {
                if (!t->m_folder.isValid()) {
                    *why = QStringLiteral("cannot make a temporary folder");
                    return nullptr;
                }
                t->m_location = t->m_folder.path();
            }
            t->pointSession(*t->m_session);
            t->pointDatabase(*t->m_db);
            t->m_db->open();
        } catch (const EDBISAMEngineError &e) {
            *why = QStringLiteral("%1 back end unusable: %2 (%3)").arg(backend, e.Message).arg(e.ErrorCode);
            return nullptr;
        }
        return t;
    }

    ~CompanyTestDb()
    {
        m_db.reset();
        m_session.reset();
        if (isServer() && !m_location.isEmpty()) {
            try {
                engine::ServerAdmin(serverSettings()).removeDatabase(m_location, true);
            } catch (const std::exception &e) {
                qWarning("A test database could not be removed: %s", e.what());
            }
        }
    }

    QString backend() const { return m_backend; }
    bool isServer() const { return m_backend == QLatin1String("postgres"); }
    // The folder (sqlite) or the server database's name (postgres).
    QString location() const { return m_location; }

    engine::Session &session() { return *m_session; }
    engine::Database &db() { return *m_db; }

    // Session type and remote settings that reach this database; the session
    // must be closed.
    void pointSession(engine::Session &s) const
    {
        if (isServer()) {
            s.setSessionType(engine::SessionType::Remote);
            s.setRemoteSettings(serverSettings());
        } else {
            s.setSessionType(engine::SessionType::Local);
        }
    }
    // For a helper process given the backend ("sqlite" or "postgres") and
    // location of a fixture's database: points its session and database there.
    static void pointHelper(const QString &backend, const QString &location, engine::Session &s,
                            engine::Database &d)
    {
        if (backend == QLatin1String("postgres")) {
            s.setSessionType(engine::SessionType::Remote);
            s.setRemoteSettings(serverSettings());
            d.setRemoteDatabase(location);
        } else {
            d.setDirectory(location);
        }
    }

    // Folder or server database; the database must not be connected.
    void pointDatabase(engine::Database &d) const
    {
        if (isServer())
            d.setRemoteDatabase(m_location);
        else
            d.setDirectory(m_location);
    }

private:
    CompanyTestDb() = default;

    QString m_backend;
    QTemporaryDir m_folder;
    QString m_location;
    std::unique_ptr<engine::Session> m_session;
    std::unique_ptr<engine::Database> m_db;
};

// Another user of a test's database: a session and a database of their own,
// pointed at the same place (the database is not opened yet).
struct OtherUserSession {
    OtherUserSession(const CompanyTestDb &t, const QString &name) : session(name)
    {
        t.pointSession(session);
        db = std::make_unique<engine::Database>(session, name + QStringLiteral("DB"));
        t.pointDatabase(*db);
    }
    engine::Session session;
    std::unique_ptr<engine::Database> db;
};

// `var`: a std::unique_ptr<CompanyTestDb> of the row's back end; the test
// skips or fails when none can be had.
#define COMPANY_TEST_DB(var)                                                                     \
    std::unique_ptr<CompanyTestDb> var;                                                          \
    {                                                                                            \
        QFETCH(QString, backend);                                                                \
        QString why_;                                                                            \
        var = CompanyTestDb::create(backend, &why_);                                             \
        if (!var && why_.startsWith(QLatin1String("skip: ")))                                    \
            QSKIP(qPrintable(why_.mid(6)));                                                      \
        if (!var)                                                                                \
            QFAIL(qPrintable(why_));                                                             \
    }
